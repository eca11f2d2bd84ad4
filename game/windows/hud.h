#pragma once
// The heads-up display: seventeen decorative images framing the world's
// screen, each anchored to an edge or corner. Every image (`hudElement`)
// fades toward a target opacity at 5 per second of game time, may pulse in
// opacity, sways its edges and may drift; one that drifts off the screen
// comes back from the other side, shifted by 2.2 screen half-sizes.
//
// Five modes set the targets and show or hide the windows of each way of
// playing: explore, create (building), story (writing quests), a quest
// dialogue, and hidden. The HUD also fixes the order in which the world's
// 2D layer is drawn: images, minimap, GUI, notice. It is no window: it
// draws its images itself, and draws nothing before `init` laid it out.
//
// What it shows or hides that is built elsewhere (the build menu, the quest
// editor) goes through `HudSeam`; unset, that part is absent. Main thread
// only.

#include "core/uid.h"
#include "math/color.h"
#include "math/rect.h"

namespace gui {

// A screen-anchored fading image. `setTarget` clamps to 0..1.
struct hudElement {
  ZR::UID image;                   // fetched from the image cache at each draw
  ZR::Rect base{0, 0, 0, 0};       // screen units, y up; moved by the drift
  ZR::Rect rect{0, 0, 0, 0};       // drawn this frame: base plus the sway
  ZR::Flt sway[4] = {0, 0, 0, 0};  // amplitudes of the top, bottom, left and right edges
  ZR::Color color{255, 255, 255, 255};  // white; the alpha follows opacity and pulse
  ZR::Flt target = 0;              // 0..1
  ZR::Flt opacity = 0;
  ZR::Flt pulseAmplitude = 0;
  ZR::Flt pulseFrequency = 0;      // radians per second
  ZR::Flt phase = 0;               // of the sway, random in 0..10
  ZR::Vec2 drift{0, 0};            // screen units per second

  void setup(const ZR::UID& image, const ZR::Rect& base);  // transparent, no sway, a new phase
  void setTarget(ZR::Flt t);
  void setPulse(ZR::Flt amplitude, ZR::Flt frequency) { pulseAmplitude = amplitude, pulseFrequency = frequency; }
  void setSway(ZR::Flt top, ZR::Flt bottom, ZR::Flt left, ZR::Flt right);
  void update();      // one frame: fade, alpha, drift, sway
  void draw() const;  // nothing while the alpha is 0
};

// What the HUD's modes reach that other windows own.
struct HudHooks {
  void (*buildMenuOpen)() = nullptr;
  void (*buildMenuHide)() = nullptr;
  void (*buildMenuLayout)() = nullptr;
  void (*buildMenuDrawDrag)() = nullptr;  // the icon being dragged, above everything
  void (*questEditorShow)() = nullptr;
  void (*questEditorHide)() = nullptr;
  void (*questEditorPlace)() = nullptr;   // its window placed for the screen size
};
extern HudHooks HudSeam;

class hudClass {
 public:
  enum Mode : ZR::Int { Explore, Create, Story, Dialogue, Hidden };
  static constexpr ZR::Int Elements = 17;
  static constexpr ZR::Flt FadeSpeed = 5;        // opacity per second of game time
  static constexpr ZR::Flt DriftWrap = 2.2f;     // screen half-sizes a drifting image jumps back
  static constexpr ZR::Int FirstFloating = 9, Floating = 5;  // elements 9..13
  static constexpr ZR::Int FirstTool = 14;                   // elements 14..16

  hudElement elements[Elements];
  ZR::Bool created = false;  // laid out: drawn from now on
  ZR::Int createMode = 0;    // 1 after the create mode, 0 after the explore mode
  Mode mode = Explore;       // the last mode set

  void init();    // layout, explore mode, created
  void layout();  // the images for the current screen size; the minimap's frames, build menu, quest editor
  void update();  // once a frame
  void draw();    // once a frame, the world's whole 2D layer

  void setExploreMode();
  void setCreateMode();
  void setStoryMode();
  void setDialogueMode();
  void setHiddenMode();
  void setMode(Mode m);

  // The tool images, which the building tool and sound-ball windows show
  // while they are open: element 14, 15 or 16 fades in or out.
  void showPart14(ZR::Bool on) { elements[14].setTarget(on ? 1.0f : 0.0f); }
  void showPart15(ZR::Bool on) { elements[15].setTarget(on ? 1.0f : 0.0f); }
  void showPart16(ZR::Bool on) { elements[16].setTarget(on ? 1.0f : 0.0f); }

  void reset();  // as the program starts: nothing laid out
};
extern hudClass hud;

} // namespace gui
