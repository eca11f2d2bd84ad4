// The heads-up display, the minimap, the game cursor and the notifications
// on the game's content: the HUD's modes as one table, its fading, drifting
// and clamping, what its draw draws (draw counters) and in which order
// around the GUI, the minimap's zoom, header, markers, areas without an
// image (the maps' background) and frames (pixels), the cursor chosen over a text line, and the
// notifications' stack and clicks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/game_hooks.h"
#include "game/client/net_handlers.h"
#include "game/client/player_statistics.h"
#include "game/client/zone_manager.h"
#include "game/windows/account_windows.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/hud.h"
#include "game/windows/hud_assets.h"
#include "game/windows/minimap.h"
#include "game/windows/notifications.h"
#include "game/windows/world_map.h"
#include "game/windows/world_screen_assets.h"
#include "game_harness.h"
#include "world/game/world.h"

namespace ZR {
namespace {

using namespace gui;

// The fixture's lambdas capture nothing, so what they record goes to this shared list. SetUp
// empties it, and a test empties it again just before the step whose calls it compares.
std::vector<std::string> Calls;  // what the seams were asked, in order

std::string Text(const Str& s) { return std::string(Str8(s)()); }

// Only the title and the icon are set; the other fields keep the record's defaults.
notificationRecord Note(Int icon) {
  notificationRecord n;
  n.title = u"Title";
  n.icon = icon;
  return n;
}

class Hud : public GameTest::Harness {
 protected:
  // Pixel tests take a colour near this purple as "nothing was drawn here", so nothing they look
  // for may come close to it.
  Hud() { background = Color(60, 20, 90, 255); }

  // A fatal failure in the base SetUp only returns from that function, hence the check before the
  // windows are created. The seams are filled before a test can call init or setMode, because
  // setting a mode calls them.
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Calls.clear();
    HudSeam.buildMenuOpen = [] { Calls.push_back("build menu open"); };
    HudSeam.buildMenuHide = [] { Calls.push_back("build menu hide"); };
    HudSeam.questEditorShow = [] { Calls.push_back("quest editor show"); };
    HudSeam.questEditorHide = [] { Calls.push_back("quest editor hide"); };
    minimap.create();
    notifications.create();
  }
  // The HUD, the minimap, the zones and the player's statistics are globals that outlive a test,
  // so whatever a test changed is put back here. The level must return to 0, for instance: the
  // level-five test expects the minimap hidden right after init. zoneManager.clock is not among
  // them; a test that sets it restores it itself.
  void release() override {
    gameCursor.release();
    notifications.release();
    minimap.release();
    // The zoom test leaves the range at a limit, while the marker test derives its distances from
    // the range it finds.
    minimap.range = minimapClass::StartRange;
    hud.reset();
    HudSeam = HudHooks();
    MinimapSeam = MinimapHooks();
    NotificationSeam = NotificationHooks();
    GameMenuSeam = GameMenuHook();
    GameAvatars.localPlayer = nullptr;
    playerStatistics.level = 0;
    zoneManager.zones.clear();
    zoneManager.current = 0;
    World.miniMap.del();
    loginWindow.release();
    runNotifications = drawMinimap = false;
  }
  // Both flags start false, so queued notifications stay queued and the minimap's frames stand
  // still until a test asks for them.
  void afterGuiUpdate() override {
    if (runNotifications) notifications.update();
    if (drawMinimap) minimap.updateFrames();  // as the heads-up display's update moves them
  }
  // The player's position is the world point at the centre of the map.
  void drawUnderGui() override {
    if (drawMinimap) minimap.draw(player);
  }
  // The HUD's draw alone into the cleared target, counted.
  ULong hudDraws() {
    // The clear comes before the mark and so stays out of the count; ending the batch before
    // reading the counter brings in the images still held in it.
    bind();
    clear(background);
    mark();
    hud.draw();
    Batcher.end();
    return draws();
  }
  // hud.draw draws the GUI as well, so this count is the base the HUD's own images are added to.
  ULong guiDraws() {
    bind();
    clear(background);
    mark();
    GUI.draw();
    Batcher.end();
    return draws();
  }
  void settle(Int frames = 40) { settleFrames(frames); }

  Bool runNotifications = false, drawMinimap = false;
  Vec2 player{0, 0};
};

/******************************************************************************/
// The heads-up display

TEST_F(Hud, ModesSetTheTargetsPulsesAndWindowsOfTheTable) {
  // No real target can be -1, since setTarget clamps to 0..1.
  constexpr Flt K = -1;  // keeps the value the explore mode (and the tools) left
  struct Case {
    hudClass::Mode mode;
    Flt targets[17];
    Flt pulse0, pulse1;  // amplitudes of elements 0 and 1
    Bool floating;       // 9..13 at 0.5 with a pulse and a rightward drift
    Int createMode;
    Bool minimap;
    CChar8* calls;
  } cases[] = {
      {hudClass::Explore, {0.3f, 0.5f, 0.4f, 0.2f, 0.5f, 0.3f, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.3f, 0.4f, false, 0, true,
       "build menu hide,quest editor hide"},
      {hudClass::Create, {0, 0.2f, K, K, 0, 0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, K, K, K}, 0, 0, true, 1, false,
       "build menu open,quest editor hide"},
      {hudClass::Story, {0, 0.2f, K, K, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, false, 0, false,
       "build menu hide,quest editor show"},
      {hudClass::Dialogue, {0, 0.2f, K, K, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0}, 0, 0, true, 0, false,
       "build menu hide,quest editor hide"},
      {hudClass::Hidden, {0, 0.2f, K, K, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, false, 0, false,
       "build menu hide"},
  };
  // Below level five the explore mode would leave the minimap hidden, and the first case expects
  // it shown.
  playerStatistics.level = 5;
  hud.init();
  for (const Case& c : cases) {
    SCOPED_TRACE(Int(c.mode));
    // Each case starts from the explore mode, so the values a mode keeps are known whatever the
    // case before it left.
    hud.setExploreMode();
    // The explore mode has just set these to 0. At 1, a mode that keeps them (Create) can be told
    // from one that clears them (Story).
    for (Int i = 14; i < 17; i++) hud.elements[i].setTarget(1);  // the tool windows open
    Calls.clear();
    hud.setMode(c.mode);
    // Read only where the table has K. In Create, element 2 must still be at the explore mode's
    // 0.4 and element 14 at the 1 set above; in Story, element 2 is kept but element 14 must be 0.
    const Flt kept[17] = {0, 0, 0.4f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    for (Int i = 0; i < 17; i++) EXPECT_FLOAT_EQ(hud.elements[i].target, c.targets[i] == K ? kept[i] : c.targets[i]) << i;
    EXPECT_FLOAT_EQ(hud.elements[0].pulseAmplitude, c.pulse0);
    EXPECT_FLOAT_EQ(hud.elements[1].pulseAmplitude, c.pulse1);
    for (Int i = 9; i <= 13; i++) {
      const hudElement& e = hud.elements[i];
      if (c.floating) {
        EXPECT_FLOAT_EQ(e.pulseAmplitude, 0.5f);
        // Frequency and drift are checked as ranges, not as fixed values; only the amplitude is
        // exact.
        EXPECT_GE(e.pulseFrequency, 0.2f);
        EXPECT_LE(e.pulseFrequency, 0.4f);
        EXPECT_GE(e.drift.x, 0.005f);
        EXPECT_LE(e.drift.x, 0.02f);
        EXPECT_EQ(e.drift.y, 0);
      } else {
        EXPECT_EQ(e.pulseAmplitude, 0);
      }
    }
    if (c.mode == hudClass::Explore) {
      EXPECT_FLOAT_EQ(hud.elements[5].sway[0], 0.24f);
    }
    EXPECT_EQ(hud.createMode, c.createMode);
    EXPECT_EQ(minimap.shown, c.minimap);
    // Joined in call order, so a swapped, missing or additional call fails the comparison.
    std::string calls;
    for (const std::string& s : Calls) calls += (calls.empty() ? "" : ",") + s;
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(Hud, ExploreShowsTheMinimapOnlyFromLevelFive) {
  hud.init();
  EXPECT_FALSE(minimap.shown);
  // Passing through the create mode makes the return to the explore mode a real change: createMode
  // has to go back from 1 to 0.
  hud.setCreateMode();
  playerStatistics.level = 5;
  hud.setExploreMode();
  EXPECT_TRUE(minimap.shown);
  EXPECT_EQ(hud.createMode, 0);
}

TEST_F(Hud, OpacityFollowsTheTargetAtFivePerSecondAndStopsOnIt) {
  // A frame has to run first, so that Time.d() holds a frame's length.
  frame();
  hudElement e;
  e.setup(hudAssets::hudImages[0], Rect(0, 0, 1, 1));
  e.setTarget(1);
  e.update();
  // From 0, one update adds five times the frame's length: 20 ms would give 0.1, and an alpha of
  // 25, since 25.5 is cut and not rounded.
  EXPECT_FLOAT_EQ(e.opacity, 5 * Time.d());
  EXPECT_EQ(e.color.a, Byte(Int(e.opacity * 255)));
  // One step from 0.99 overshoots 1 in any frame longer than 2 ms; the opacity must land exactly
  // on the target and not swing around it. The same holds for 0.01 going down.
  e.opacity = 0.99f;
  e.update();
  EXPECT_EQ(e.opacity, 1);
  e.setTarget(0);
  e.opacity = 0.01f;
  e.update();
  EXPECT_EQ(e.opacity, 0);
  EXPECT_EQ(e.color.a, 0);
}

TEST_F(Hud, TargetsAreClampedToZeroAndOne) {
  hudElement e;
  e.setTarget(1.5f);
  EXPECT_EQ(e.target, 1);
  e.setTarget(-0.5f);
  EXPECT_EQ(e.target, 0);
  hud.showPart15(true);
  EXPECT_EQ(hud.elements[15].target, 1);
}

TEST_F(Hud, ADriftingImageLeavingTheScreenComesBackShiftedByTwoPointTwoHalfSizes) {
  frame();
  // These are half sizes: the screen runs from -w to w and from -h to h.
  Flt w = Display.w(), h = Display.h();
  struct Case {
    Vec2 drift;
    Rect base;
    // With w = 1.6, an image whose right edge is at 1.9 moves by -3.52 to -1.62, just outside the
    // left edge, from where its drift carries it in again.
    Vec2 shift;  // of both edges along the drift's axis, beyond the drift itself
  } cases[] = {
      {{0.01f, 0}, {w + 0.001f, 0, w + 0.3f, 0.1f}, {-2.2f * w, 0}},
      {{-0.01f, 0}, {-w - 0.3f, 0, -w - 0.001f, 0.1f}, {2.2f * w, 0}},
      {{0, 0.01f}, {0, h + 0.001f, 0.1f, h + 0.3f}, {0, -2.2f * h}},
      {{0, -0.01f}, {0, -h - 0.3f, 0.1f, -h - 0.001f}, {0, 2.2f * h}},
      {{0.01f, 0}, {w - 0.5f, 0, w - 0.2f, 0.1f}, {0, 0}},  // still on the screen
  };
  for (const Case& c : cases) {
    hudElement e;
    e.setup(hudAssets::hudImages[9], c.base);
    e.drift = c.drift;
    e.update();
    // Drift is scaled by Time.frameTime(), whereas the fade uses Time.d(). Both edges must move by
    // the same amount, or the image would change its size.
    Vec2 moved = c.drift * Time.frameTime() + c.shift;
    EXPECT_NEAR(e.base.min.x, c.base.min.x + moved.x, 1e-5f);
    EXPECT_NEAR(e.base.max.x, c.base.max.x + moved.x, 1e-5f);
    EXPECT_NEAR(e.base.min.y, c.base.min.y + moved.y, 1e-5f);
    EXPECT_NEAR(e.base.max.y, c.base.max.y + moved.y, 1e-5f);
  }
}

TEST_F(Hud, DrawsOnlyImagesAboveZeroAlphaAndOnlyTheGuiWhileTheMenuShows) {
  // Taken before the HUD is laid out, as the number the later counts are compared with.
  ULong gui = guiDraws();
  EXPECT_EQ(hudDraws(), 0u);  // not laid out: nothing at all
  // Layout without init places the elements but sets no mode, so every target is still 0.
  hud.layout();
  hud.created = true;
  frame();
  hud.update();
  EXPECT_EQ(hudDraws(), gui);  // every alpha 0
  // Opacity and target are set together; with the target left at 0 the next update would start
  // fading the image out. The update then carries the opacity into the alpha the draw goes by.
  for (Int i : {0, 1, 8}) hud.elements[i].opacity = hud.elements[i].target = 1;
  hud.update();
  EXPECT_EQ(hudDraws(), gui + 3);
  // Elements 6 and 7 from level 2 on.
  for (Int i : {6, 7}) hud.elements[i].opacity = hud.elements[i].target = 1;
  hud.update();
  EXPECT_EQ(hudDraws(), gui + 3);
  playerStatistics.level = 2;
  // No update runs between the level change and this count: the draw itself reads the level.
  EXPECT_EQ(hudDraws(), gui + 5);
  // The three images and elements 6 and 7 all drop out, and the GUI's own draws remain.
  GameMenuSeam.visible = [] { return true; };
  EXPECT_EQ(hudDraws(), gui);
}

// Element 6 is drawn under the GUI and element 7 over it: over an opaque
// picture on the desktop covering both, only element 7 shows.
TEST_F(Hud, ElementSixIsDrawnUnderTheGuiAndSevenOverIt) {
  hud.layout();
  hud.created = true;
  playerStatistics.level = 2;
  const Rect& r6 = hud.elements[6].base;
  const Rect& r7 = hud.elements[7].base;
  // One cover can hide both elements only if they share the same rectangle.
  ASSERT_TRUE(r6.min.x == r7.min.x && r6.min.y == r7.min.y && r6.max.x == r7.max.x && r6.max.y == r7.max.y);
  ImagePtr opaque;
  opaque.require(assetIds::zoneCloseUp(1));  // flat colours, no alpha
  GuiImage cover;
  cover.create(opaque).rect(hud.elements[6].base);
  GUI.desktop->add(cover);
  // Lights the given element alone; -1 lights neither. The cover is in all three pictures, so a
  // difference between two of them comes from the elements.
  auto drawnWith = [&](Int lit) {
    for (Int i : {6, 7}) hud.elements[i].opacity = hud.elements[i].target = i == lit;
    hud.update();
    bind();
    clear(background);
    hud.draw();
    Batcher.end();
    return pixels();
  };
  Memc<Color> neither = drawnWith(-1), six = drawnWith(6), seven = drawnWith(7);
  EXPECT_EQ(differing(neither, six), 0);
  EXPECT_GT(differing(neither, seven), 1000);
  cover.del();
}

TEST_F(Hud, AfterEntryTheExploreImagesFadeInAndShow) {
  hud.init();
  settle(30);
  // The fixture's frames don't update the HUD, so it is updated here by hand. The highest target
  // among elements 0 to 5 is 0.5, reached after 0.1 s at five per second. Elements 0 and 1 pulse,
  // yet their opacity must still equal the target.
  for (Int i = 0; i < 40; i++) hud.update();
  for (Int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(hud.elements[i].opacity, hud.elements[i].target) << i;
  bind();
  clear(background);
  hud.draw();
  Batcher.end();
  Memc<Color> with = pixels();
  Int changed = 0;
  for (const Color& c : with) changed += !GuiTest::Within(c, background, 8);
  EXPECT_GT(changed, 5000);
  shot("Hud");
}

/******************************************************************************/
// The minimap

TEST_F(Hud, HoldingZoomButtonsStopsAtOneHundredFiftyAndTen) {
  ASSERT_TRUE(minimap.window && minimap.minus && minimap.plus);
  minimap.show();
  drawMinimap = true;
  settle(20);
  // Minus widens the range and plus narrows it. Plus starts from the maximum that minus left, so
  // it crosses the whole span.
  for (Button* b : {minimap.minus, minimap.plus}) {
    IntVec2 p = pixel(b->screenRect().center());
    move(p.x, p.y);
    frame();
    button(true, p.x, p.y);
    // Six seconds of holding; the exact comparison below shows that the range stops on its limit.
    for (Int i = 0; i < 60; i++) frame(100);
    EXPECT_EQ(minimap.range, b == minimap.minus ? minimapClass::MaxRange : minimapClass::MinRange);
    button(false, p.x, p.y);
    frame();
  }
}

// The header's clock is the zones' clock, the hour the sky shows.
TEST_F(Hud, HeaderShowsTheSkysHourTheMinuteWithTwoDigitsAndTheZone) {
  zoneManager.zones.clear();
  zoneManager.zones.New().name = u"Harbour";
  zoneManager.current = 0;
  minimap.show();
  drawMinimap = true;
  // Minutes are cut, not rounded: 59.5 gives 59, never 60. As a float 6.35 lies slightly below
  // 6h21 and must still read 21, and 24 wraps to 0h.
  struct Case {
    Flt clock;
    CChar8* text;
  } cases[] = {{10 + 5 / 60.f, "10h05 - Harbour"}, {9 + 3 / 60.f, "9h03 - Harbour"}, {0, "0h00 - Harbour"},
               {23 + 59.5f / 60, "23h59 - Harbour"}, {6.35f, "6h21 - Harbour"}, {24, "0h00 - Harbour"}};
  // The fixture's release does not reset the clock.
  const Flt kept = zoneManager.clock;
  for (const Case& c : cases) {
    zoneManager.clock = c.clock;
    frame();
    ASSERT_TRUE(minimap.header);
    EXPECT_EQ(Text(minimap.header->text), c.text) << c.clock;
  }
  zoneManager.clock = kept;
}

TEST_F(Hud, OnlyPointsNearerThanFourFifthsOfTheRangeAreMarked) {
  // Static, so that the lambda below can read it without a capture.
  static Vec2 At[2];
  Flt range = minimap.range;
  At[0] = Vec2(0.8f * range, 0);    // exactly 0.8 x range: none
  At[1] = Vec2(-0.79f * range, 0);  // slightly nearer: marked
  MinimapSeam.blueprints = [](Memc<minimapMarker>& out) {
    for (const Vec2& p : At) out.New() = {p, Images.get(hudAssets::minimapPeer, nullptr, false)};
  };
  minimap.show();
  drawMinimap = true;
  settle(20);
  Vec2 c = minimapClass::MapRect().center();
  // Half the map's side spans the range, so the marked point lies 0.79 x 0.5 = 0.395 of a side
  // left of the centre and the unmarked one 0.4 to the right, with the player at the origin.
  Flt scale = minimapClass::Side * 0.5f / range;
  IntVec2 unmarked = pixel(Vec2(c.x + At[0].x * scale, c.y)), marked = pixel(Vec2(c.x + At[1].x * scale, c.y));
  // No map image here: the disc shows the maps' background, and the marker on it.
  const Color map = worldMapClass::Background;
  EXPECT_TRUE(GuiTest::Near(at(unmarked.x, unmarked.y), map, 8));
  EXPECT_FALSE(GuiTest::Near(at(marked.x, marked.y), map, 8));
  // marked() must give the same answer as the pixels, including at the limit itself, which is
  // excluded.
  EXPECT_FALSE(minimap.marked(At[0], Vec2(0, 0)));
  EXPECT_TRUE(minimap.marked(At[1], Vec2(0, 0)));
}

// Where no map image lies (past the world's edge), the disc shows the maps'
// background: no hole onto what is drawn under the minimap.
TEST_F(Hud, AnAreaWithoutAMapImageShowsTheMapsBackground) {
  ASSERT_TRUE(World.miniMap.load(assetIds::miniMap));
  // The width in world units of one map image. Half of it as the second coordinate keeps the
  // centre away from the image's upper and lower edges.
  Flt a = World.miniMap.areasPerImage * World.miniMap.areaSize;
  ASSERT_GT(a, 0);
  player = Vec2(0, a * 0.5f);  // the left half of the square lies west of every image
  hud.layout();                // the frames too, for the picture
  minimap.show();
  drawMinimap = true;
  settle(20);
  Vec2 c = minimapClass::MapRect().center();
  IntVec2 west = pixel(Vec2(c.x - 0.15f, c.y + 0.05f)), east = pixel(Vec2(c.x + 0.15f, c.y + 0.05f));
  EXPECT_TRUE(GuiTest::Near(at(west.x, west.y), worldMapClass::Background, 8));
  EXPECT_FALSE(GuiTest::Near(at(east.x, east.y), worldMapClass::Background, 8));
  // Without this, a hole showing what lies under the minimap would also pass as "not the maps'
  // background".
  EXPECT_FALSE(GuiTest::Near(at(east.x, east.y), background, 8));
  shot("Minimap");
}

TEST_F(Hud, FrameBIsDrawnWhileTheWindowIsHiddenUntilItFadedOut) {
  hud.layout();
  minimap.show();
  drawMinimap = true;
  settle(20);
  // A pixel of frame B's glint along the disc's upper-left edge, where
  // frame A is clear.
  Vec2 c = minimapClass::MapRect().center();
  // 0.7071 is the cosine of 45 degrees: a radius of about 0.317 becomes 0.224 to the left and
  // 0.224 up.
  Flt d = (0.33f * 63 / 64 - 0.008f) * 0.70710678f;
  IntVec2 p = pixel(Vec2(c.x - d, c.y + d));
  EXPECT_FALSE(GuiTest::Near(at(p.x, p.y), background, 8));
  minimap.hide();
  frame();
  // The window may still count as visible while it fades, so visible is accepted as long as it is
  // hiding.
  EXPECT_FALSE(minimap.isVisible() && !minimap.window->hiding());
  EXPECT_FALSE(GuiTest::Near(at(p.x, p.y), background, 8));
  settle(30);
  EXPECT_TRUE(GuiTest::Near(at(p.x, p.y), background, 8));
}

/******************************************************************************/
// The game cursor

TEST_F(Hud, TheCursorIsTheTextCursorOverATextLineAndTheArrowElsewhere) {
  loginWindow.create();
  loginWindow.open();
  settle(20);
  ASSERT_TRUE(loginWindow.textlineLogin);
  struct Case {
    Vec2 at;
    const UID& image;
    IntVec2 hot;
  } cases[] = {{loginWindow.textlineLogin->screenRect().center(), hudAssets::textCursor, {25, 20}},
               {Vec2(-Display.w() + 0.02f, -Display.h() + 0.02f), hudAssets::arrowCursor, {10, 6}}};
  for (const Case& c : cases) {
    IntVec2 p = pixel(c.at);
    move(p.x, p.y);
    frame();
    // The choice depends on what lies under the mouse, so it follows the frame that took in the
    // move.
    updateCursor();
    EXPECT_EQ(Mouse.cursorImage(), Images.get(c.image, nullptr, false));
    EXPECT_EQ(Mouse.hot_spot.x, c.hot.x);
    EXPECT_EQ(Mouse.hot_spot.y, c.hot.y);
    EXPECT_TRUE(Mouse.system_cursor);
  }
  // Each image was turned into an icon once; the offscreen driver makes no cursor of it.
  ASSERT_TRUE(gameCursor.text.icon && gameCursor.arrow.icon);
  EXPECT_EQ(OsIconCursor(gameCursor.arrow.icon), nullptr);
  EXPECT_TRUE(gameCursor.reported);
  // The mouse makes its system cursors from those icons while the game cursor is in use.
  EXPECT_TRUE(CursorImageHook.createCursor);
  // The fixture's release calls this once more, so a second release has to do no harm.
  gameCursor.release();
  EXPECT_FALSE(CursorImageHook.createCursor);
  EXPECT_EQ(Mouse.cursorImage(), nullptr);
}

/******************************************************************************/
// Notifications

TEST_F(Hud, FourNotificationsFillTheThreeSlotsOnThreeFramesAndTheFourthWaits) {
  for (CChar* t : {u"one", u"two", u"three", u"four"}) notifications.add(t, u"text", 0, 0);
  runNotifications = true;
  // One waiting notification is placed in each update: after the first frame one window is active,
  // after the third all three.
  for (Int f = 0; f < 3; f++) {
    frame();
    for (Int i = 0; i < 3; i++) EXPECT_EQ(notificationWindows[i].active, i <= f) << f;
  }
  settle(10);
  EXPECT_EQ(notifications.queue.elms(), 1);
  // Closing the lowest: the two above slide down one slot, the closed one
  // goes to the top, where the fourth then shows.
  notifications.close(0);
  // The slots point into the fixed array of windows, and closing rotates the pointers: 0, 1, 2
  // becomes 1, 2, 0. The windows themselves keep their places in the array, so the index of a
  // window is not its slot.
  EXPECT_EQ(notifications.slots[0], &notificationWindows[1]);
  EXPECT_EQ(notifications.slots[1], &notificationWindows[2]);
  EXPECT_EQ(notifications.slots[2], &notificationWindows[0]);
  for (Int i = 0; i < 3; i++) EXPECT_EQ(notifications.slots[i]->slot, i);
  // Closing only frees the window; the waiting notification is handed out by the next update.
  frame();
  EXPECT_EQ(notifications.queue.elms(), 0);
  EXPECT_TRUE(notificationWindows[0].active);
  EXPECT_EQ(Text(notificationWindows[0].title->text), "four");
  settle(120);
  // The slides must have ended by now; a window rests by its top edge.
  for (notificationWindowClass* w : notifications.slots) EXPECT_NEAR(w->window->_rect.max.y, w->restTop(), 1e-4f);
  EXPECT_LT(notifications.slots[0]->window->_rect.max.y, notifications.slots[1]->window->_rect.max.y);
  EXPECT_EQ(notificationWindows[0].window->_rect.max.x, Display.w());
  shot("Notifications");
}

TEST_F(Hud, IconFiveKeepsTheIconShownBefore) {
  notificationWindowClass& w = notificationWindows[0];
  ASSERT_TRUE(w.icon);
  // Shown directly, past the queue, to give the window a known icon that the second call has to
  // leave alone.
  w.show(Note(1));
  Image* before = w.icon->image();
  EXPECT_EQ(before, Images.get(hudAssets::notificationIcons[1], nullptr, false));
  w.show(Note(5));
  EXPECT_EQ(w.icon->image(), before);
}

TEST_F(Hud, AClickOpensWhatTheNotificationIsAbout) {
  NotificationSeam.storyPage = [](Int page) { Calls.push_back("story page " + std::to_string(page)); };
  NotificationSeam.showDome = [](const netID& d) { Calls.push_back("dome " + std::to_string(d.gameID)); };
  NotificationSeam.achievements = [] { Calls.push_back("achievements"); };
  struct Case {
    Int kind;
    CChar8* call;
    Bool stays;
  } cases[] = {{5, "story page 5", false}, {14, "dome 77", true}, {15, "achievements", false}, {0, "", true}};
  runNotifications = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    notificationRecord n;
    n.title = u"Title";
    n.kind = c.kind;
    n.dome.gameID = 77;
    notifications.receive(n);
    // The click below is aimed at the window's rectangle, so the window has to stop sliding first.
    settle(60);
    // Every case leaves no active window behind, so the new notification gets the lowest slot.
    // Closing rotates the slots, so which window that is changes from case to case.
    notificationWindowClass& w = *notifications.slots[0];
    ASSERT_TRUE(w.active);
    Calls.clear();
    IntVec2 p = pixel(Vec2(w.window->_rect.min.x + 0.1f, w.window->_rect.min.y + 0.05f));
    click(p.x, p.y);
    settle(5);
    EXPECT_EQ(Calls.empty() ? std::string() : Calls[0], std::string(c.call));
    EXPECT_EQ(w.active, c.stays);
    // Its close button only closes.
    if (w.active) {
      // Forgets the call made by the click on the body, so that only the close button's effect is
      // checked.
      Calls.clear();
      clickOn(*w.close);
      settle(5);
      EXPECT_FALSE(w.active);
      EXPECT_TRUE(Calls.empty());
    }
  }
}

TEST_F(Hud, AServerNotificationOfKindFiveSetsLevelFiveOnArrival) {
  // Connects the message handler to the queue, so the record takes the whole way from the message
  // to the stack.
  GameWindows.notification = [](const notificationRecord& n) { notifications.receive(n); };
  notificationRecord n;
  n.title = u"Level 5";
  n.text = u"The map is yours.";
  n.icon = 0;
  n.kind = 5;
  File m;
  m.writeMem();
  n.write(m);
  // Back to the start: after the write the position is at the end, where there is nothing to read.
  m.pos(0);
  notificationByServer(m);
  // The fixture's release does not reset this hook.
  GameWindows.notification = nullptr;
  // No frame has run, so the level comes from the handler itself; the notification is still queued
  // and its window inactive until an update.
  EXPECT_EQ(playerStatistics.level, 5);
  EXPECT_EQ(notifications.queue.elms(), 1);
  EXPECT_FALSE(notificationWindows[0].active);
}

} // namespace
} // namespace ZR
