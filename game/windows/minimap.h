#pragma once
// The minimap: a square view of the world around the local player near the
// screen's top-right corner (its disc and ring whole on the screen), built from the world's minimap images
// over a whole disc of the world map's background (what lies past the world's edge), with
// the hour of day the sky shows (the zones' clock, which F8 runs fast) and the current zone's name above it, markers for the
// visible blueprints and the other players near the player, and an arrow
// for the player. Plus and minus zoom while held (the shown half side stays
// within 10..150 world units); the open button opens the world map. Its
// two frames are heads-up display images: frame A is drawn always, frame B
// also while the window is hidden (so it fades out after `hide`).
//
// The game cursor is chosen here too (`updateCursor`): the text cursor
// over a text line, the arrow elsewhere. Each cursor image is turned into
// a window-system icon once, with its hot spot, and the mouse makes its
// system cursor from that icon's pixels; a window system with no cursors
// (SDL's offscreen driver) makes none and says so in the log once.
//
// What lies beyond the windows (the blueprints, the world map) comes
// through `MinimapSeam`; unset, there are none. Main thread only.

#include "core/mem_c.h"
#include "core/str.h"
#include "game/windows/game_window.h"
#include "game/windows/hud.h"
#include "game/windows/hud_assets.h"
#include "gui/button.h"
#include "gui/text.h"
#include "image/image.h"

namespace gui {

struct minimapMarker {
  ZR::Vec2 pos{0, 0};           // world x, z
  ZR::Image* image = nullptr;   // the blueprint's own marker
};

// The visible blueprints' and the other players' markers, as the minimap
// and the world map both draw them: each at the screen point `place` gives
// for its world x, z (false: that point is not marked), in the minimap's
// sizes. The form with a callable is the one callers use.
void DrawMapMarkers(ZR::Bool (*place)(const void* context, const ZR::Vec2& xz, ZR::Vec2& screen), const void* context);
template <typename Place> void DrawMapMarkers(const Place& place) {
  DrawMapMarkers([](const void* c, const ZR::Vec2& xz, ZR::Vec2& screen) { return (*static_cast<const Place*>(c))(xz, screen); },
                 &place);
}

struct MinimapHooks {
  void (*blueprints)(ZR::Memc<minimapMarker>& out) = nullptr;  // the visible blueprints
  void (*openWorldMap)() = nullptr;                            // the world map, travel off
};
extern MinimapHooks MinimapSeam;

class minimapClass : public gameWindow {
 public:
  static constexpr ZR::Flt StartRange = 64, MinRange = 10, MaxRange = 150;
  static constexpr ZR::Flt Side = hudAssets::MinimapSide;  // the map square's side, screen units
  // The square stands Inset in from the screen's top-right corner, its disc
  // and frame A's ring round it whole on the screen (hud_assets.h); the
  // window's header panel stands PanelGap under the ring.
  static constexpr ZR::Flt Inset = hudAssets::MinimapDiscInset - Side / 2;
  static constexpr ZR::Flt RingReach = hudAssets::MinimapDiscRadius + hudAssets::MinimapRingWidth;
  static constexpr ZR::Flt PanelGap = 0.015f;
  static constexpr ZR::Flt MarkedWithin = 0.8f;     // of the range: nearer points get a marker
  static constexpr ZR::Flt BlueprintHalf = 0.02f, PeerHalf = 0.015f, ArrowSize = 0.05f;

  ZR::Flt range = StartRange;  // half the shown square's side, world units
  ZR::ImagePtr arrow;
  ZR::Bool created = false;
  ZR::Bool shown = false;
  ZR::Button* plus = nullptr;
  ZR::Button* minus = nullptr;
  ZR::Button* open = nullptr;
  ZR::Text* header = nullptr;
  hudElement frameA, frameB;

  void create();       // once, at the game's start; hidden
  void setupFrames();  // the frames and the window's place for the current screen size
  void show();
  void hide();
  void updateFrames();
  void draw(const ZR::Vec2& player);  // the local avatar's x and z
  void openWorldMap();
  void release();      // as the program starts: nothing loaded, the range kept

  // "9h03 - Zone": the hour without, the minute with a leading zero.
  static ZR::Str HeaderText(ZR::Int hour, ZR::Int minute, const ZR::Str& zone);
  // The header's text for an hour of day (0..24, as the zones' clock keeps
  // it): the minute begun, as a clock shows it.
  static ZR::Str HeaderText(ZR::Flt hour, const ZR::Str& zone);
  // The map square for the current screen size.
  static ZR::Rect MapRect();
  ZR::Vec2 WindowPlace() const;  // the window's top-left corner for the current screen size
  // Whether a point gets a marker: nearer the player than 0.8 x range.
  ZR::Bool marked(const ZR::Vec2& point, const ZR::Vec2& player) const;

 private:
  void zoom();
  void drawAreas(const ZR::Vec2& player, const ZR::Rect& square);
  void drawMarkers(const ZR::Vec2& player, const ZR::Rect& square);
};
extern minimapClass minimap;

// The game cursor, chosen every frame by each application state's update.
struct gameCursorClass {
  struct Choice {
    ZR::ImagePtr image;
    ZR::OsIcon* icon = nullptr;  // made once; holds the cursor where the window system makes one
    ZR::IntVec2 hotSpot{0, 0};
  };
  Choice text, arrow;
  ZR::Bool reported = false;  // the missing window-system cursor was logged

  void update();
  void release();  // the icons given back, the cursor unset
};
extern gameCursorClass gameCursor;

void updateCursor();

} // namespace gui
