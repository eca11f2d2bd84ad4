#include "app/gui_seam.h"
#include "shell_fixture.h"

namespace ZR::test {
namespace {

// Screen coordinates are 0.01 per pixel from the window's centre (the display double).
struct MouseTest : ShellTest {
  MouseTest() { with_display = true; }
  void SetUp() override {
    ShellTest::SetUp();
    activate();
  }
  Byte click(Uint8 button, Int frames_before = 0) {
    for (Int i = 0; i < frames_before; i++) frame();
    PushButton(button, true);
    PushButton(button, false);
    begin();
    Byte state = Mouse.buttons[button == SDL_BUTTON_RIGHT ? 1 : 0];
    end();
    return state;
  }
};

TEST_F(MouseTest, LeftReleaseAndPushInOneFrameAreSeenInTwoFrames) {
  PushButton(SDL_BUTTON_LEFT, true);
  frame();
  PushButton(SDL_BUTTON_LEFT, false);
  PushButton(SDL_BUTTON_LEFT, true);
  begin();
  EXPECT_EQ(Mouse.buttons[0] & (KS_ON | KS_PUSHED | KS_RELEASED), KS_RELEASED);
  end();
  begin();
  EXPECT_EQ(Mouse.buttons[0] & (KS_ON | KS_PUSHED | KS_RELEASED), KS_ON | KS_PUSHED);
  end();

  // Another button has no such rule.
  PushButton(SDL_BUTTON_RIGHT, true);
  frame();
  PushButton(SDL_BUTTON_RIGHT, false);
  PushButton(SDL_BUTTON_RIGHT, true);
  begin();
  EXPECT_EQ(Mouse.buttons[1] & (KS_ON | KS_PUSHED | KS_RELEASED), KS_ON | KS_PUSHED | KS_RELEASED);
  end();
}

TEST_F(MouseTest, DoubleClickAndTap) {
  EXPECT_EQ(click(SDL_BUTTON_LEFT), KS_PUSHED | KS_RELEASED | KS_TAPPED);
  EXPECT_EQ(click(SDL_BUTTON_LEFT, 11), KS_PUSHED | KS_RELEASED | KS_TAPPED | KS_DOUBLE);  // 0.2 s later
  EXPECT_EQ(click(SDL_BUTTON_LEFT, 2), KS_PUSHED | KS_RELEASED | KS_TAPPED);              // a first click again
  EXPECT_EQ(click(SDL_BUTTON_RIGHT, 2), KS_PUSHED | KS_RELEASED | KS_TAPPED);             // another button
  EXPECT_EQ(click(SDL_BUTTON_LEFT, 20), KS_PUSHED | KS_RELEASED | KS_TAPPED);             // 0.35 s: too late

  // Held 0.3 s: no tap.
  PushButton(SDL_BUTTON_LEFT, true);
  for (Int i = 0; i < 18; i++) frame();
  PushButton(SDL_BUTTON_LEFT, false);
  begin();
  EXPECT_EQ(Mouse.buttons[0], KS_RELEASED);
  end();
}

// A person's double click as a slow frame loop (0.3 s a frame) receives it:
// the four events split over one or two frames in every way. The first
// click is a click, the second a double click, and the button is up after.
TEST_F(MouseTest, DoubleClickAtAFewFramesASecond) {
  struct Case {
    CChar8* frames;  // P press, R release, | a frame's end
  } cases[] = {{"PRPR"}, {"P|RPR"}, {"PR|PR"}, {"PRP|R"}, {"P|RP|R"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    Int pushes = 0, doubles = 0, releases = 0;
    auto take = [&] {
      begin(300);
      if (Mouse.pushed(0)) pushes++;
      if (Mouse.doubleClicked(0)) doubles++;
      if (Mouse.released(0)) releases++;
      end();
    };
    for (CChar8* f = c.frames; *f; f++) {
      if (*f == '|') take();
      else PushButton(SDL_BUTTON_LEFT, *f == 'P');
    }
    take();
    take();
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(releases, 2);
    EXPECT_FALSE(Mouse.on(0));
    for (Int i = 0; i < 5; i++) frame(300);  // the next case's first click stands alone
  }
}

TEST_F(MouseTest, DragFromTheDistanceAndHoldFromTheTime) {
  PushMotion(100, 100);
  frame();
  PushButton(SDL_BUTTON_LEFT, true, 100, 100);
  frame();
  PushMotion(101, 100);  // 0.01: not yet
  frame();
  EXPECT_FALSE(Mouse.dragged);
  PushMotion(102, 100);  // 0.02
  frame();
  EXPECT_TRUE(Mouse.dragged);
  EXPECT_FALSE(Mouse.drag_held);
  for (Int i = 0; i < 10; i++) frame();
  EXPECT_TRUE(Mouse.drag_held);
  PushButton(SDL_BUTTON_LEFT, false, 102, 100);
  begin();
  EXPECT_EQ(Mouse.buttons[0], KS_RELEASED);  // dragged: no tap
  EXPECT_TRUE(Mouse.dragged);                // still known in the frame of the release
  end();
  frame();
  EXPECT_FALSE(Mouse.dragged);
  EXPECT_FALSE(Mouse.drag_held);
}

TEST_F(MouseTest, PositionMotionAndWheel) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = WindowId();
  e.wheel.y = -2;
  e.wheel.preciseY = -2;  // two notches towards the user
  e.wheel.preciseX = 0.5f;
  Push(e);
  PushMotion(200, 60, 10, 4);
  PushMotion(210, 50, 10, -10);
  begin();
  EXPECT_FLOAT_EQ(Mouse.wheel.y, -2);
  EXPECT_FLOAT_EQ(Mouse.wheel.x, 0.5f);
  EXPECT_EQ(Mouse.pixel.x, 210);
  EXPECT_EQ(Mouse.pixel.y, 50);
  EXPECT_FLOAT_EQ(Mouse.position.x, 0.5f);
  EXPECT_FLOAT_EQ(Mouse.position.y, 0.7f);
  EXPECT_FLOAT_EQ(Mouse.counts.x, 20 * 0.005f);
  EXPECT_FLOAT_EQ(Mouse.counts.y, 6 * 0.005f);  // y up
  EXPECT_TRUE(Mouse.moved);
  EXPECT_TRUE(Mouse.in_client);
  end();
  EXPECT_EQ(Mouse.wheel.y, 0);
  begin();
  EXPECT_FALSE(Mouse.moved);
  EXPECT_EQ(Mouse.counts.x, 0);
  end();

  // Outside the display's resolution the cursor is not in the client area.
  PushMotion(400, 10);
  frame();
  EXPECT_FALSE(Mouse.in_client);
}

TEST_F(MouseTest, ConfinedOnlyWhileActive) {
  RectI r;
  Mouse.confine(nullptr, 1);
  ASSERT_TRUE(InputMouseConfined(Application.window, r));
  EXPECT_EQ(r.min.x, 0);
  EXPECT_EQ(r.max.x, 320);
  EXPECT_EQ(r.max.y, 240);

  Rect clip(-1.0f, -0.5f, 0.5f, 1.0f);  // pixels 60..210 across, 20..170 down
  Mouse.confine(&clip);
  ASSERT_TRUE(InputMouseConfined(Application.window, r));
  EXPECT_EQ(r.min.x, 60);
  EXPECT_EQ(r.min.y, 20);
  EXPECT_EQ(r.max.x, 211);
  EXPECT_EQ(r.max.y, 171);

  // Frozen: one pixel where the cursor is, inside the clip rectangle.
  PushMotion(300, 10);
  frame();
  Mouse.freeze();
  frame();
  ASSERT_TRUE(InputMouseConfined(Application.window, r));
  EXPECT_EQ(r.min.x, 210);
  EXPECT_EQ(r.min.y, 20);
  EXPECT_EQ(r.max.x, 211);
  EXPECT_EQ(r.max.y, 21);
  frame();  // no new request: free of the freeze again
  ASSERT_TRUE(InputMouseConfined(Application.window, r));
  EXPECT_EQ(r.min.x, 60);

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  frame();
  EXPECT_FALSE(InputMouseConfined(Application.window, r));
  Mouse.confine(nullptr, 1);
  EXPECT_FALSE(InputMouseConfined(Application.window, r));
  activate();
  EXPECT_TRUE(InputMouseConfined(Application.window, r));
  Mouse.confine(nullptr, 0);
  EXPECT_FALSE(InputMouseConfined(Application.window, r));
}

// An image of the cursor, standing for itself. SDL's offscreen driver makes
// no system cursors: one asked for falls back to the engine's drawing.
Image* const CursorImage = reinterpret_cast<Image*>(0x40);

TEST_F(MouseTest, CursorShowsOnlyWhatIsWantedOverTheActiveWindow) {
  CursorImageHook.createCursor = [](Image*, const IntVec2& hot) {
    const Byte pixels[4 * 4 * 4] = {};
    return OsCursorCreate(pixels, 4, 4, 16, hot);
  };
  struct Case {
    Bool visible, image, system, active, over;
    Bool shown;
  } cases[] = {
      {true, false, false, true, true, true},    // the standard arrow
      {false, false, false, true, true, false},  // hidden
      {true, true, false, true, true, false},    // the engine draws the image instead
      {true, true, true, true, true, false},     // no system cursor could be made: drawn as well
      {false, false, false, false, true, true},  // inactive: the arrow, whatever is asked
      {true, true, false, true, false, true},    // outside the window as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.visible << c.image << c.system << c.active << c.over);
    Application.active = c.active;
    Mouse.in_client = c.over;
    Mouse.cursor(c.image ? CursorImage : nullptr, IntVec2(1, 1), c.system);
    Mouse.visible(c.visible);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE, c.shown);
    Mouse.cursor(nullptr, IntVec2(0, 0), false);
  }
  Application.active = true;
  Mouse.visible(true);
  CursorImageHook = CursorImageHooks{};
}

/******************************************************************************/
// Touches.

struct TouchTest : MouseTest {};

// A region with a vertical slide bar; the touch starts on a button in it.
GuiObj* const Region = reinterpret_cast<GuiObj*>(0x10);
GuiObj* const VBar = reinterpret_cast<GuiObj*>(0x20);
GuiObj* const ButtonInRegion = reinterpret_cast<GuiObj*>(0x30);
struct Scroll {
  GuiObj* bar;
  Flt delta;
  Bool immediate;
};
std::vector<Scroll> Scrolls;

void GuiDouble() {
  Scrolls.clear();
  GuiHook.objectAt = [](const Vec2&) { return ButtonInRegion; };
  GuiHook.type = [](GuiObj* o) -> Byte { return o == ButtonInRegion ? GO_BUTTON : o == Region ? GO_REGION : GO_SLIDEBAR; };
  GuiHook.scrollRegion = [](GuiObj* o) { return (o == ButtonInRegion || o == Region) ? Region : nullptr; };
  GuiHook.slideBar = [](GuiObj* region, Int axis) { return axis == 1 ? VBar : nullptr; };
  GuiHook.contains = [](GuiObj* obj, GuiObj* inner) { return obj == inner; };
  GuiHook.scroll = [](GuiObj* bar, Flt delta, Bool immediate) { Scrolls.push_back({bar, delta, immediate}); };
}

TEST_F(TouchTest, TapAndDoubleTap) {
  PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
  begin();
  ASSERT_EQ(Touches.elms(), 1);
  EXPECT_EQ(Touches[0].state, KS_ON | KS_PUSHED);
  EXPECT_EQ(Touches[0].pixel.x, 160);
  end();
  PushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f);
  begin();
  EXPECT_EQ(Touches[0].state, KS_RELEASED | KS_TAPPED);
  end();
  EXPECT_EQ(Touches.elms(), 0);  // lifted: gone at the frame's end

  for (Int i = 0; i < 5; i++) frame();
  PushFinger(SDL_FINGERDOWN, 8, 0.52f, 0.5f);  // near the first, 0.1 s later
  begin();
  ASSERT_EQ(Touches.elms(), 1);
  EXPECT_EQ(Touches[0].state, KS_ON | KS_PUSHED | KS_DOUBLE);
  EXPECT_NE(Touches[0].id, 0);
  end();
  PushFinger(SDL_FINGERUP, 8, 0.52f, 0.5f);
  frame();

  // A double tap is no first tap; a far or late tap is none either.
  for (Int i = 0; i < 5; i++) frame();
  PushFinger(SDL_FINGERDOWN, 9, 0.52f, 0.5f);
  begin();
  EXPECT_EQ(Touches[0].state, KS_ON | KS_PUSHED);
  end();
  PushFinger(SDL_FINGERUP, 9, 0.52f, 0.5f);
  frame();
  for (Int i = 0; i < 25; i++) frame();
  PushFinger(SDL_FINGERDOWN, 10, 0.52f, 0.5f);
  begin();
  EXPECT_EQ(Touches[0].state, KS_ON | KS_PUSHED);
  end();
  PushFinger(SDL_FINGERUP, 10, 0.52f, 0.5f);
  frame();
}

// The middle of a pixel row of the 240-pixel window, as a finger position.
Flt Row(Int y) { return (y + 0.5f) / 240; }

TEST_F(TouchTest, DragScrollsTheRegionAndAFlingGoesOn) {
  GuiDouble();
  PushFinger(SDL_FINGERDOWN, 1, 0.5f, Row(120));
  frame();
  // Downwards on the screen (y grows downwards in pixels), 6 pixels a frame.
  for (Int i = 1; i <= 4; i++) {
    PushFinger(SDL_FINGERMOTION, 1, 0.5f, Row(120 + 6 * i));
    frame();
  }
  ASSERT_EQ(Touches.elms(), 1);
  const Touch& t = Touches[0];
  EXPECT_TRUE(t.dragged);
  EXPECT_TRUE(t.scrolled);
  EXPECT_EQ(t.scroll_axes, 2);
  EXPECT_EQ(t.gui_obj, Region);  // once dragged, a button gives its touch to the region
  ASSERT_GE(Scrolls.size(), 4u);
  for (const Scroll& s : Scrolls) {
    EXPECT_EQ(s.bar, VBar);
    EXPECT_TRUE(s.immediate);
    EXPECT_NEAR(s.delta, -0.06f, 1e-4f);
  }
  Scrolls.clear();
  PushFinger(SDL_FINGERUP, 1, 0.5f, Row(144));
  frame();
  ASSERT_EQ(Scrolls.size(), 1u);  // the fling: vertical only, smooth
  EXPECT_EQ(Scrolls[0].bar, VBar);
  EXPECT_FALSE(Scrolls[0].immediate);
  EXPECT_LT(Scrolls[0].delta, -0.15f);
  GuiHook = GuiHooks{};
}

TEST_F(TouchTest, TheGuisDraggingTouchDoesNotScroll) {
  GuiDouble();
  GuiHook.dragTouch = [] { return Touches.elms() ? Touches[0].id : 0; };
  PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  frame();
  for (Int i = 1; i <= 4; i++) {
    PushFinger(SDL_FINGERMOTION, 1, 0.5f, 0.5f + i * 0.025f);
    frame();
  }
  PushFinger(SDL_FINGERUP, 1, 0.5f, 0.6f);
  frame();
  EXPECT_TRUE(Scrolls.empty());
  GuiHook = GuiHooks{};
}

} // namespace
} // namespace ZR::test
