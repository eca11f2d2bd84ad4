// Windows driven by real input: edges dragged and clamped, moves and
// resizes that stop at the parent's edges, Ctrl and the wheel, right-button resizing; fading and the
// fade composite read back in pixels; following the parent's edges; the
// file records of every version.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/gui_objs.h"
#include "gui/text_line.h"
#include "gui/window.h"
#include "image/render_target.h"
#include "gui_objs_round_trip.h"
#include "tools/gui/gui_objs_writer.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

constexpr Flt Eps = 1e-4f;

class Windows : public Harness {
 protected:
  // A window over target pixels [x0, x1) x [y0, y1) on the desktop.
  Window& add(Window& w, Int x0, Int y0, Int x1, Int y1, Byte flag = WindowFlag::Movable | WindowFlag::Resizable) {
    w.create(pxRect(x0, y0, x1, y1), u"Title");
    w.flag = flag;
    GUI.desktop->add(w);
    return w;
  }
  // Press at (x, y), move to (x2, y2), release; a frame after each.
  void drag(Int x, Int y, Int x2, Int y2, Uint8 b = SDL_BUTTON_LEFT) {
    move(x, y), frame();
    button(true, x, y, b), frame();
    move(x2, y2), frame();
    button(false, x2, y2, b), frame();
  }
};

// Dragging the left edge past the right one stops at the minimum width
// with the right edge fixed; a drag beyond the screen stops at its width.
TEST_F(Windows, EdgeDragsStopAtTheSizeLimits) {
  Window w;
  add(w, 64, 64, 192, 160);
  Flt right = w._rect.max.x;
  drag(64, 110, 250, 110);
  EXPECT_NEAR(w._rect.w(), 0.045f, Eps);
  EXPECT_FLOAT_EQ(w._rect.max.x, right);

  // The right edge dragged out as far as the pointer goes: never past the
  // parent's area less 0.03 on the other side, never wider than the screen.
  w.rect(pxRect(8, 64, 248, 160));
  drag(247, 110, 255, 110);
  EXPECT_LE(w._rect.w(), 2 * Display.w() + Eps);

  // A window already wider than the screen stays wider (the edge takes
  // the pointer's place when pressed) but never grows; dragged in, it
  // narrows.
  const Flt wide = 2 * Display.w() + 0.5f;
  w.rect(Rect(0.5f - wide, -0.4f, 0.5f, 0.4f));
  drag(191, 128, 240, 128);
  EXPECT_LE(w._rect.w(), wide);
  EXPECT_GT(w._rect.w(), wide - 0.01f);
  drag(191, 128, 160, 128);
  EXPECT_LT(w._rect.w(), wide - 0.2f);
}

// The hit area reaches 0.01 beyond a resizable window, so an edge can be
// taken from just outside; a fixed window is hit only on itself.
TEST_F(Windows, ResizableHitAreaGrowsBeyondTheEdges) {
  Window w;
  add(w, 64, 64, 192, 160);
  Vec2 outside(w._rect.min.x - 0.008f, w._rect.center().y);
  EXPECT_EQ(GUI.objAt(outside), &w);
  w.flag = WindowFlag::Movable;
  EXPECT_EQ(GUI.objAt(outside), GUI.desktop);
}

// A window dragged by its body, by a mouse or by a finger, towards any
// side or corner stops at the desktop's edges, whole on the screen: the
// pointer goes on, the window stays. One that lies partly off already (a
// place given to it) goes no further off, and comes in as far as it is
// dragged in. Windows of several sizes, the whole screen's among them.
TEST_F(Windows, MovesStopAtTheParentsEdges) {
  const Rect screen = GUI.desktop->_rect;
  enum : Int { Left = 1, Right = 2, Bottom = 4, Top = 8 };
  struct Case {
    const char* what;
    Int from[4];  // the window, target pixels x0, y0, x1, y1
    Int to[2];    // the drag's end, from the window's middle
    Int touches;  // the screen's edges it ends on
  };
  const Case cases[] = {
      {"left", {40, 64, 140, 160}, {0, 112}, Left},
      {"right", {40, 64, 140, 160}, {255, 112}, Right},
      {"up", {40, 64, 140, 160}, {90, 0}, Top},
      {"down", {40, 64, 140, 160}, {90, 255}, Bottom},
      {"to the bottom-right corner", {40, 64, 140, 160}, {255, 255}, Right | Bottom},
      {"to the top-left corner", {100, 100, 250, 200}, {0, 0}, Left | Top},
      {"as large as the screen", {0, 0, 256, 256}, {250, 250}, Left | Right | Bottom | Top},
      {"a thin one left", {20, 120, 22, 124}, {0, 122}, Left},
  };
  for (Bool by_finger : {false, true})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (by_finger ? " (a finger)" : " (the mouse)"));
      Window w;
      add(w, k.from[0], k.from[1], k.from[2], k.from[3], WindowFlag::Movable);
      const Rect start = w._rect;
      Int cx = (k.from[0] + k.from[2]) / 2, cy = (k.from[1] + k.from[3]) / 2;
      if (by_finger) {
        test::PushFinger(SDL_FINGERDOWN, 1, cx / Flt(W), cy / Flt(H)), frame();
        test::PushFinger(SDL_FINGERMOTION, 1, k.to[0] / Flt(W), k.to[1] / Flt(H)), frame();
        test::PushFinger(SDL_FINGERUP, 1, k.to[0] / Flt(W), k.to[1] / Flt(H)), frame();
      } else {
        drag(cx, cy, k.to[0], k.to[1]);
      }
      const Rect& r = w._rect;
      EXPECT_TRUE(r.min.x >= screen.min.x - Eps && r.max.x <= screen.max.x + Eps && r.min.y >= screen.min.y - Eps &&
                  r.max.y <= screen.max.y + Eps)
          << "(" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y << ") leaves the screen";
      EXPECT_NEAR(r.w(), start.w(), Eps);
      EXPECT_NEAR(r.h(), start.h(), Eps);
      // On the edges it went to; an axis it did not go along stays.
      const Flt px = 2e-3f;
      if (k.touches & Left) { EXPECT_NEAR(r.min.x, screen.min.x, px); }
      if (k.touches & Right) { EXPECT_NEAR(r.max.x, screen.max.x, px); }
      if (k.touches & Bottom) { EXPECT_NEAR(r.min.y, screen.min.y, px); }
      if (k.touches & Top) { EXPECT_NEAR(r.max.y, screen.max.y, px); }
      if (!(k.touches & (Left | Right)) && k.to[0] == cx) { EXPECT_NEAR(r.min.x, start.min.x, px); }
      if (!(k.touches & (Bottom | Top)) && k.to[1] == cy) { EXPECT_NEAR(r.max.y, start.max.y, px); }
    }

  // Partly off on the left: further left it stays; 10 pixels right it
  // comes in by 10 pixels.
  Window w;
  add(w, 0, 64, 100, 160, WindowFlag::Movable);
  const Vec2 off(-pxRect(0, 0, 40, 1).w(), 0);
  w.move(off);
  const Rect placed = w._rect;
  drag(30, 112, 0, 112);
  EXPECT_FLOAT_EQ(w._rect.min.x, placed.min.x);
  drag(30, 112, 40, 112);
  EXPECT_NEAR(w._rect.min.x, placed.min.x + pxRect(0, 0, 10, 1).w(), 2e-3f);
}

// Edges dragged out, the right button's resize and Ctrl with the wheel stop
// at the desktop's edges as moves do.
TEST_F(Windows, ResizesStopAtTheParentsEdges) {
  const Rect screen = GUI.desktop->_rect;
  auto inside = [&](const Window& w) {
    return w._rect.min.x >= screen.min.x - Eps && w._rect.max.x <= screen.max.x + Eps &&
           w._rect.min.y >= screen.min.y - Eps && w._rect.max.y <= screen.max.y + Eps;
  };
  Window w;
  add(w, 64, 64, 192, 160);
  button(true, 100, 100, SDL_BUTTON_RIGHT), frame();
  test::PushMotion(100, 100, 400, 400), frame();  // far more than the room right and below
  button(false, 100, 100, SDL_BUTTON_RIGHT), frame();
  EXPECT_TRUE(inside(w)) << "the right button";
  EXPECT_NEAR(w._rect.max.x, screen.max.x, Eps);
  EXPECT_NEAR(w._rect.min.y, screen.min.y, Eps);

  w.rect(pxRect(64, 64, 192, 160));
  move(100, 100), frame();
  key(KB_LCTRL, true);
  for (Int i = 0; i < 10; i++) wheel(1), frame();
  key(KB_LCTRL, false), frame();
  EXPECT_TRUE(inside(w)) << "Ctrl and the wheel";
  EXPECT_GT(w._rect.w(), pxRect(64, 64, 192, 160).w());
}

// A quick hand on a slow frame: the motion to the window and the press
// arrive in one frame. The window stays where it was and the press is
// where it happened; only the motion after it drags.
TEST_F(Windows, AMoveAndAPressInOneFrameIsNoDrag) {
  Window w;
  add(w, 64, 64, 192, 160, WindowFlag::Movable);
  const Rect r = w._rect;
  move(10, 10), frame();
  move(100, 100), button(true, 100, 100), frame();
  EXPECT_EQ(GUI.ms, &w);
  EXPECT_FLOAT_EQ(w._rect.min.x, r.min.x);
  EXPECT_FLOAT_EQ(w._rect.max.y, r.max.y);
  EXPECT_FALSE(Mouse.dragged);
  EXPECT_TRUE(Mouse.press_position == Mouse.position);
  move(110, 100), frame();
  EXPECT_NEAR(w._rect.min.x - r.min.x, pxRect(100, 0, 110, 1).w(), 0.002f);
  button(false, 110, 100), frame();
}

// A slower frame still: the press and the first motion of a drag arrive
// together, the pointer already off the window when the frame reads it.
// The press is where it was made: the window takes it, and it is a drag.
TEST_F(Windows, APressAndTheMotionAfterItInOneFrameGoToWhatWasPressed) {
  Window w;
  add(w, 64, 64, 192, 160, WindowFlag::Movable);
  move(10, 10), frame();
  move(100, 100), button(true, 100, 100), move(230, 200), frame();
  EXPECT_EQ(GUI.ms, &w);
  EXPECT_EQ(GUI.msover, GUI.desktop);
  EXPECT_TRUE(Mouse.press_position == WindowPixelToScreen(IntVec2(100, 100)));
  EXPECT_TRUE(Mouse.dragged);
  button(false, 230, 200), frame();
}

// One Ctrl+wheel notch scales a resizable window by 1.1 about its top-left
// corner; one notch down by 1 / 1.1. The right button resizes with the
// cursor frozen.
TEST_F(Windows, CtrlWheelScalesAndRightButtonResizes) {
  Window w;
  add(w, 64, 64, 192, 160);
  Rect r = w._rect;
  move(100, 100), frame();
  key(KB_LCTRL, true);
  wheel(1), frame();
  EXPECT_NEAR(w._rect.w(), r.w() * 1.1f, Eps);
  EXPECT_NEAR(w._rect.h(), r.h() * 1.1f, Eps);
  EXPECT_FLOAT_EQ(w._rect.min.x, r.min.x);
  EXPECT_FLOAT_EQ(w._rect.max.y, r.max.y);
  wheel(-1), frame();
  EXPECT_NEAR(w._rect.w(), r.w(), Eps);
  key(KB_LCTRL, false), frame();

  button(true, 100, 100, SDL_BUTTON_RIGHT), frame();
  EXPECT_TRUE(Mouse.freeze_requested);  // held in place while the button resizes
  Flt before = w._rect.w();
  test::PushMotion(100, 100, 10, 0), frame();  // relative motion: the cursor stays
  EXPECT_GT(w._rect.w(), before);
  button(false, 100, 100, SDL_BUTTON_RIGHT), frame();
}

// Two fingers on a resizable window pinch it: each finger drives the edges
// on its side of the fingers' centre; moving apart or together resizes
// about the centre by the smaller movement, within the size limits; moving
// the same way shifts it; what is left moves one edge alone. On a window
// that only moves, two fingers move it by their average.
TEST_F(Windows, TwoFingersPinchWithinTheLimits) {
  const Byte both = WindowFlag::Movable | WindowFlag::Resizable;
  const Rect start = pxRect(64, 64, 192, 192);
  const Vec2 c = start.center();
  const Flt half_min = 0.045f / 2;
  struct Case {
    const char* what;
    Byte flag;
    Int from[2][2], to[2][2];  // the fingers in target pixels
    Rect expected;
  };
  const Case cases[] = {
      {"apart", both, {{96, 128}, {160, 128}}, {{80, 128}, {176, 128}}, pxRect(48, 64, 208, 192)},
      {"apart diagonally", both, {{96, 100}, {160, 156}}, {{80, 84}, {176, 172}}, pxRect(48, 48, 208, 208)},
      {"apart past the screen", both, {{96, 128}, {160, 128}}, {{1, 128}, {255, 128}}, pxRect(0, 64, 256, 192)},
      {"together past the minimum", both, {{96, 128}, {160, 128}}, {{160, 128}, {96, 128}},
       Rect(c.x - half_min, start.min.y, c.x + half_min, start.max.y)},
      {"the same way", both, {{96, 100}, {160, 156}}, {{106, 90}, {170, 146}}, pxRect(74, 54, 202, 182)},
      {"one finger still", both, {{96, 128}, {160, 128}}, {{76, 128}, {160, 128}}, pxRect(44, 64, 192, 192)},
      {"on a window that only moves", WindowFlag::Movable, {{96, 128}, {160, 128}}, {{112, 128}, {160, 128}},
       pxRect(72, 64, 200, 192)},
  };
  Window w;
  add(w, 64, 64, 192, 192);
  auto finger = [this](Uint32 type, Int id, const Int* px) { test::PushFinger(type, id, px[0] / Flt(W), px[1] / Flt(H)); };
  for (const Case& k : cases) {
    w.flag = k.flag;
    w.rect(start);
    for (Int i = 0; i < 2; i++) finger(SDL_FINGERDOWN, i + 1, k.from[i]);
    frame();
    ASSERT_EQ(Touches.elms(), 2) << k.what;
    EXPECT_EQ(Touches[0].gui_obj, &w) << k.what;
    for (Int i = 0; i < 2; i++) finger(SDL_FINGERMOTION, i + 1, k.to[i]);
    frame();
    const Flt px = 1e-3f;
    EXPECT_NEAR(w._rect.min.x, k.expected.min.x, px) << k.what;
    EXPECT_NEAR(w._rect.max.x, k.expected.max.x, px) << k.what;
    EXPECT_NEAR(w._rect.min.y, k.expected.min.y, px) << k.what;
    EXPECT_NEAR(w._rect.max.y, k.expected.max.y, px) << k.what;
    for (Int i = 0; i < 2; i++) finger(SDL_FINGERUP, i + 1, k.to[i]);
    frame();
  }
}

// fadeOut then fadeIn continues from the value reached; without window
// fading both act at once; a full window ignores fadeIn.
TEST_F(Windows, FadesReverseWithoutAJump) {
  Window w;
  add(w, 64, 64, 192, 160);
  w.fadeIn();
  EXPECT_EQ(w.fadeState, WindowFadeState::None);
  w.fadeOut();
  frame();
  Flt reached = w.fadeValue;
  EXPECT_LT(reached, 1);
  EXPECT_GT(reached, 0);
  w.fadeIn();
  EXPECT_EQ(w.fadeState, WindowFadeState::In);
  EXPECT_FLOAT_EQ(w.fadeValue, reached);
  for (Int i = 0; i < 10; i++) frame();
  EXPECT_FLOAT_EQ(w.fadeValue, 1);
  w.fadeOut();
  for (Int i = 0; i < 20; i++) frame();
  EXPECT_FALSE(w.visible());

  GUI.windowFade = false;
  w.fadeIn();
  EXPECT_TRUE(w.visible());
  EXPECT_FLOAT_EQ(w.fadeAlpha, 1);
  w.fadeOut();
  EXPECT_FALSE(w.visible());
  GUI.windowFade = true;
}

// Hiding the active window activates the topmost remaining one that is
// not on its way out.
TEST_F(Windows, HidingTheActiveWindowActivatesTheTopmostLeft) {
  Window a, b, c;
  add(a, 0, 0, 64, 64), add(b, 64, 0, 128, 64), add(c, 128, 0, 192, 64);
  c.activate();
  b.fadeOut();
  c.hide();
  EXPECT_EQ(GUI.window, &a);
}

// The keyboard and the fades. A window fading out gives the focus up as
// the fade starts: what is typed meanwhile reaches neither its text field
// nor any window that opened by itself, and the one called back before the
// fade ends takes the focus again. A window that opens by itself comes to
// the front and leaves the focus where it was, with the world or with a
// text field being typed in.
// A press of the pointer on a widget that only clicks (a button; a check
// box that may hold the keyboard) acts and brings its window forward, but
// the keyboard stays with the window: the key that would press it again
// (Enter; Space) goes on to the program. Tab gives the button the
// keyboard, and Enter then presses it.
class WindowKeys : public Windows {
 protected:
  // Whether the key was still pushed when the GUI's update was done with it.
  void afterGuiUpdate() override { left = Keyboard.pushed(watched); }
  Byte watched = 0;
  Bool left = false;
};

TEST_F(WindowKeys, APressOfThePointerLeavesAButtonNoKeyboardButTabGivesIt) {
  static Int Acts;
  Window w;
  add(w, 0, 0, 256, 128);
  TextLine line;
  line.create();
  line.rect(Rect(0.02f, -0.08f, 0.3f, -0.02f));
  w.add(line);
  Button b;
  b.create(u"Zoom");
  b.rect(Rect(0.02f, -0.2f, 0.2f, -0.1f));
  b.func([](Ptr) { Acts++; });
  w.add(b);
  CheckBox c;
  c.type = GO_CHECKBOX, c._visible = true, c.kbFocus = true;
  c.rect(Rect(0.25f, -0.2f, 0.3f, -0.15f));
  c.func([](Ptr) { Acts++; });
  w.add(c);
  struct Case {
    const char* name;
    GuiObj* widget;
    Byte key;
  } cases[] = {{"button", &b, KB_ENTER}, {"check box", &c, KB_SPACE}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(k.widget->focusable());
    line.activate();
    Acts = 0;
    Vec2 mid = k.widget->screenRect().center();
    RectI at = RendererSeam.screenToPixel(Rect(mid, mid));
    click(at.min.x, at.min.y);
    EXPECT_EQ(Acts, 1);
    EXPECT_EQ(GUI.kb, &w);
    watched = k.key;
    key(k.key, true), frame();
    EXPECT_TRUE(left) << "left for the program";
    key(k.key, false), frame();
    EXPECT_EQ(Acts, 1);
  }

  // Tab from the line to the button; Enter presses it.
  line.activate();
  Acts = 0;
  key(KB_TAB, true), frame(), key(KB_TAB, false), frame();
  ASSERT_EQ(GUI.kb, &b);
  key(KB_ENTER, true), frame(), key(KB_ENTER, false), frame();
  EXPECT_EQ(Acts, 1);
}

TEST_F(Windows, OnlyAWindowThatTakesTheKeyboardHasItAndAFadingOneGivesItUpAtOnce) {
  Window typed_in, by_itself;
  add(typed_in, 0, 0, 128, 64);
  TextLine line;
  line.create();
  line.rect(Rect(0.02f, -0.08f, 0.3f, -0.02f));
  typed_in.add(line);
  add(by_itself, 128, 0, 256, 64);
  Button press;
  press.create(u"Like");
  press.rect(Rect(0.02f, -0.08f, 0.2f, -0.02f));
  by_itself.add(press);
  by_itself.takesKeyboard = false;
  by_itself.hide();
  ASSERT_TRUE(press.focusable());

  // With the world (nothing holds the keyboard) and while a field is typed
  // in, the window showing by itself leaves the focus alone, on top.
  for (Bool typing : {false, true}) {
    SCOPED_TRACE(typing ? "typing" : "the world");
    GuiObj* before = nullptr;
    if (typing) {
      line.activate();
      before = &line;
    } else {
      GUI.desktop->activate();
      before = GUI.kb;
    }
    by_itself.fadeIn();
    EXPECT_TRUE(by_itself.visible());
    EXPECT_EQ(GUI.kb, before);
    EXPECT_EQ(GUI.desktop->children.children.last(), &by_itself) << "on top";
    settleFrames(12);
    EXPECT_EQ(by_itself.fadeState, WindowFadeState::None);
    EXPECT_EQ(GUI.kb, before);
    by_itself.hide();
  }

  // The typed-in window fades out: at once the keys leave its field, and
  // they go to no window that opened by itself, shown or not.
  by_itself.fadeIn();
  line.clear();
  line.activate();
  frame();  // the keyboard types into the field from here
  typed_in.fadeOut();
  EXPECT_FALSE(typed_in.contains(GUI.kb));
  EXPECT_FALSE(by_itself.contains(GUI.kb));
  type("wasd");
  frame();
  EXPECT_EQ(line.text.length(), 0) << "typed into a window on its way out";
  // Called back before the fade ends, it takes the keyboard again.
  ASSERT_TRUE(typed_in.visible());
  ASSERT_EQ(typed_in.fadeState, WindowFadeState::Out);
  typed_in.fadeIn();
  EXPECT_TRUE(line.focused());
  EXPECT_EQ(typed_in.fadeState, WindowFadeState::In);

  // Hidden at once, the window with the focus hands it on, past the one
  // that opened by itself: with nothing else to take it, to nobody.
  typed_in.hide();
  EXPECT_FALSE(by_itself.contains(GUI.kb));
  EXPECT_FALSE(typed_in.contains(GUI.kb));
}

// When the parent's area changes: a window on its right edge follows it,
// one on both edges stays, one sticking out is pushed back in.
TEST_F(Windows, WindowsKeepToTheParentsEdges) {
  struct Case {
    const char* what;
    Rect window, old_area, new_area, expected;
  };
  const Rect O(-1, -1, 1, 1);
  const Case cases[] = {
      {"on the right edge", Rect(0.5f, 0, 1, 0.5f), O, Rect(-1, -1, 1.5f, 1), Rect(1, 0, 1.5f, 0.5f)},
      {"on both edges", Rect(-1, 0, 1, 0.5f), O, Rect(-1, -1, 1.5f, 1), Rect(-1, 0, 1, 0.5f)},
      {"near neither", Rect(0, 0, 0.5f, 0.5f), O, Rect(-1.5f, -1, 1.5f, 1), Rect(0, 0, 0.5f, 0.5f)},
      {"sticking out", Rect(0.5f, 0, 1, 0.5f), O, Rect(-0.8f, -1, 0.8f, 1), Rect(0.3f, 0, 0.8f, 0.5f)},
      {"on the top edge", Rect(0, 0.5f, 0.5f, 1), O, Rect(-1, -1, 1, 1.25f), Rect(0, 0.75f, 0.5f, 1.25f)},
  };
  for (const Case& c : cases) {
    Window w;
    w.create(c.window);
    w.flag = WindowFlag::Movable;
    w.parentClientRectChanged(&c.old_area, &c.new_area);
    EXPECT_NEAR(w._rect.min.x, c.expected.min.x, Eps) << c.what;
    EXPECT_NEAR(w._rect.max.x, c.expected.max.x, Eps) << c.what;
    EXPECT_NEAR(w._rect.min.y, c.expected.min.y, Eps) << c.what;
    EXPECT_NEAR(w._rect.max.y, c.expected.max.y, Eps) << c.what;
  }
}

// At fade 0.5 the window shows at half opacity, scaled about its centre
// by 0.925: its middle is half as bright as when opaque, a strip inside
// its edge shows the background. Only the fading frame takes the capture
// targets from the pool; the opaque ones draw straight to the screen.
TEST_F(Windows, FadingWindowDrawsHalfOpaqueAndScaled) {
  Window w;
  add(w, 64, 64, 192, 192);
  frame();
  frame();
  Int pooled = RenderTargets.elms();
  Color opaque = at(128, 140);
  ASSERT_GT(opaque.r + opaque.g + opaque.b, 90);
  GUI.windowFadeInSpeed = 0;  // held at 0.5
  w.fadeState = WindowFadeState::In;
  w.fadeValue = 0.5f;
  frame();
  EXPECT_GT(RenderTargets.elms(), pooled);
  save("WindowFade");
  Color half = at(128, 140);
  EXPECT_NEAR(half.r, opaque.r / 2, 3);
  EXPECT_NEAR(half.g, opaque.g / 2, 3);
  EXPECT_NEAR(half.b, opaque.b / 2, 3);
  EXPECT_EQ(at(66, 140), background);  // 0.925 of 128 pixels: about 5 cut from each side
  GUI.windowFadeInSpeed = 9;
}

/******************************************************************************/
// File records

// A writer-made window (version 4) loads with its fields and its buttons;
// hand-built records of versions 0 to 3 load theirs: versions 0 to 2 with
// the no-bar byte (1 here: no title bar), every edge resizable, and their
// title in the 8-bit and UTF-16 zero-terminated and the 32-bit counted
// forms; version 3 with its own resize mask and the title bar shown.
struct OldWindow : GuiObj {
  UInt version;
  explicit OldWindow(UInt v) : version(v) {
    type = GO_WINDOW;
    _visible = true;
    _rect = Rect(-0.5f, -0.5f, 0.5f, 0.5f);
  }
  // The zero-terminated forms: Int32 length n, then n + 1 units.
  template <typename Unit> static void PutZ(File& f, const char16_t* text) {
    Int n = Int(std::char_traits<char16_t>::length(text));
    f.put(n);
    for (Int i = 0; i <= n; i++) f.put(Unit(text[i]));
  }
  Bool save(File& f, const Str& path) const override {
    GuiObj::save(f, path);
    f.putVarUInt(version);
    f.putByte(WindowFlag::Resizable);
    if (version == 3) f.putByte(5);
    f.put(UInt(7));
    f.put(Rect(-0.49f, -0.49f, 0.49f, 0.45f));
    f.putByte(1);  // the no-bar byte before version 3, bar after
    f.putByte(0);
    if (version < 3) f.put(UInt(0));
    f.put(0.75f);
    if (version < 3) f.put(UInt(0));
    for (const char16_t* text : {u"Old", u"ignored"}) {
      if (version == 3) {
        f.putStr(Str(text)).putAsset(nullptr);  // the title, then no skin
        break;
      }
      if (version == 2) f.putStr32(Str(text));
      else if (version == 1) PutZ<Char>(f, text);
      else PutZ<Char8>(f, text);
    }
    Button b;
    b.create();
    for (Int i = 0; i < 3; i++) b.save(f, path);
    return f.ok();
  }
};

TEST(WindowRecord, EveryVersionLoads) {
  Window w;
  w.create(Rect(-0.5f, -0.25f, 0.5f, 0.25f), u"Options");
  w.flag = WindowFlag::Resizable;
  w.resizeMask = 5;
  w.alpha = 0.5f;
  w.button[2].show();
  OldWindow olds[4] = {OldWindow(0), OldWindow(1), OldWindow(2), OldWindow(3)};
  Memc<GuiTool::GuiObjsEntry> entries;
  entries.New() = {Str(u"window"), &w, -1, -1};
  for (Int v = 0; v < 4; v++) entries.New() = {Str(u"old") + v, &olds[v], -1, -1};
  GuiObjs set;
  ASSERT_TRUE(LoadBack(set, entries));
  Window& n = set.get<Window>(u"window", GO_WINDOW);
  EXPECT_EQ(test::U(n.title), u"Options");
  EXPECT_EQ(n.flag, WindowFlag::Resizable);
  EXPECT_EQ(n.resizeMask, 5);
  EXPECT_FLOAT_EQ(n.fadeAlpha, 0.5f);
  EXPECT_TRUE(n.button[2].visible());
  EXPECT_EQ(n.button[2].skinKind, ButtonSkinKind::WindowClose);
  EXPECT_EQ(n.button[2].parent, &n);

  for (Int v = 0; v < 4; v++) {
    Window& o = set.get<Window>(Str(u"old") + v, GO_WINDOW);
    EXPECT_EQ(o.bar, v == 3) << v;
    EXPECT_EQ(o.resizeMask, v == 3 ? 5 : 15) << v;
    EXPECT_EQ(o.flag, WindowFlag::Resizable) << v;
    EXPECT_EQ(o.orderNum, 7) << v;
    EXPECT_EQ(test::U(o.title), u"Old") << v;
    EXPECT_FLOAT_EQ(o.fadeValue, 0.75f) << v;
    EXPECT_FLOAT_EQ(o.alpha, 1) << v;
    EXPECT_EQ(o.button[2].parent, &o) << v;
  }

  // Cut inside the last button record: the set stays empty.
  File cut;
  cut.writeMem();
  GuiTool::WriteGuiObjs(cut, entries);
  Memc<Byte> bytes;
  cut.pos(0);
  bytes.setNum(Int(cut.size()) - 3);
  cut.get(bytes.data(), bytes.elms());
  File shorter(bytes.data(), bytes.elms());
  GuiObjs broken;
  EXPECT_FALSE(broken.load(shorter, Str()));
  EXPECT_EQ(broken.objects(GO_WINDOW), 0);
}

} // namespace
