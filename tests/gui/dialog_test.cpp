// Dialogs' layout and message boxes requested from any thread, opened by
// the GUI's update, closed by their OK button (at once or after fading
// out); and, end to end, a window set written by our tool used with the
// mouse while a message box from another thread opens above it.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/file.h"
#include "gui/check_box.h"
#include "gui/dialog.h"
#include "gui/gui_objs.h"
#include "gui/progress.h"
#include "gui/slider.h"
#include "gui_objs_round_trip.h"
#include "tools/gui/gui_objs_writer.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

class Dialogs : public Harness {
 protected:
  static Dialog& make(Dialog& d, const Str& title, const Str& text) {
    Memc<Str> ok;
    ok.New() = u"OK";
    return d.create(title, text, ok, TextStylePtr());
  }
  // The skin's frame padding without a title bar, as the layout adds it.
  static Vec2 pad(const Dialog& d) {
    Vec2 p(0, 0);
    if (const Panel* panel = d.framePanel(false)) panel->paddingSize(p);
    return p;
  }
};

// An empty title gives no bar; a short text keeps its natural width; a
// text shorter than "OK" makes the box the button plus 0.06 and the frame.
TEST_F(Dialogs, LayoutAroundShortTexts) {
  Dialog d;
  make(d, Str(), u"Invalid User Name.");
  EXPECT_FALSE(d.bar);
  TextStyle* ts = d.text.textStyle();
  ASSERT_TRUE(ts);
  EXPECT_NEAR(d.text._rect.w(), ts->textWidth(u"Invalid User Name."), 1e-4f);
  make(d, u"Error", u"Invalid User Name.");
  EXPECT_TRUE(d.bar);

  make(d, u"Error", u"!");
  Flt h = 0.06f, button = d.buttons[0].textWidth(&h) + 0.12f;
  EXPECT_NEAR(d._rect.w(), button + 0.06f + pad(d).x, 1e-4f);
  EXPECT_NEAR(d._rect.center().x, 0, 1e-4f);
}

// A long text is re-wrapped towards 2.5 : 1, never narrower than 17 line
// heights nor wider than the screen less 0.06.
TEST_F(Dialogs, LongTextApproachesTwoAndAHalfToOne) {
  Dialog d;
  std::u16string words;
  for (Int i = 0; i < 60; i++) words += u"sound ball ";
  make(d, u"Error", Str(words.c_str()));
  TextStyle* ts = d.text.textStyle();
  ASSERT_TRUE(ts);
  Flt line = ts->size.y * ts->lineSpacing, w = d.text._rect.w(), h = d.text._rect.h();
  Flt one_line_ratio = ts->textWidth(Str(words.c_str())) / line;
  EXPECT_GE(w, 17 * line - 1e-4f);
  EXPECT_LE(w, 2 * Display.w() - 0.06f + 1e-4f);
  Flt r = w / h, dist = r > 2.5f ? r / 2.5f : 2.5f / r;
  EXPECT_LT(dist, one_line_ratio / 2.5f);
  EXPECT_LT(dist, 2);
}

// Two equal requests in a frame open one box; none while it is open; one
// again after OK closed it.
TEST_F(Dialogs, EqualRequestsOpenOneBox) {
  GUI.msgBox(u"Error", u"Invalid User Name.", TextStylePtr());
  GUI.msgBox(u"Error", u"Invalid User Name.", TextStylePtr());
  frame();
  ASSERT_EQ(MsgBoxes.elms(), 1);
  EXPECT_EQ(MsgBoxes[0].parent, GUI.desktop);
  GUI.msgBox(u"Error", u"Invalid User Name.", TextStylePtr());
  frame();
  EXPECT_EQ(MsgBoxes.elms(), 1);
  MsgBoxes[0].buttons[0].push();
  frame(), frame();
  EXPECT_EQ(MsgBoxes.elms(), 0);
  GUI.msgBox(u"Error", u"Invalid User Name.", TextStylePtr());
  frame();
  EXPECT_EQ(MsgBoxes.elms(), 1);
}

// A box asked for but not yet opened goes with the GUI: the next GUI does
// not show it.
TEST_F(Dialogs, ABoxAskedOfADeletedGuiIsNotOpenedByTheNext) {
  GUI.msgBox(u"Error", u"Invalid Password.", TextStylePtr());
  GUI.del();
  GUI.create();
  frame();
  EXPECT_EQ(MsgBoxes.elms(), 0);
}

// With message-box fading the box fades in, and after OK fades out and is
// destroyed once its own update is done with it.
TEST_F(Dialogs, FadingBoxIsDestroyedAfterItsFadeOut) {
  GUI.msgBoxFade = true;
  GUI.msgBox(u"Note", u"Saved.", TextStylePtr());
  frame();
  ASSERT_EQ(MsgBoxes.elms(), 1);
  EXPECT_EQ(MsgBoxes[0].fadeState, WindowFadeState::In);
  for (Int i = 0; i < 10; i++) frame();
  EXPECT_FLOAT_EQ(MsgBoxes[0].fadeValue, 1);
  MsgBoxes[0].buttons[0].push();
  frame(), frame();
  ASSERT_EQ(MsgBoxes.elms(), 1);
  EXPECT_EQ(MsgBoxes[0].fadeState, WindowFadeState::Out);
  for (Int i = 0; i < 20; i++) frame();
  EXPECT_EQ(MsgBoxes.elms(), 0);
  GUI.msgBoxFade = false;
}

// Eight threads asking while the main thread runs frames: one box for each
// distinct request.
TEST_F(Dialogs, RequestsFromManyThreads) {
  std::atomic<Bool> go{false};
  std::vector<std::thread> threads;
  for (Int t = 0; t < 8; t++)
    threads.emplace_back([t, &go] {
      while (!go) std::this_thread::yield();
      for (Int i = 0; i < 50; i++) GUI.msgBox(u"Error", Str(u"Request ") + (t % 4), TextStylePtr());
    });
  go = true;
  for (Int i = 0; i < 5; i++) frame();
  for (std::thread& th : threads) th.join();
  frame();
  EXPECT_EQ(MsgBoxes.elms(), 4);
}

} // namespace

namespace {

// A new user's session: a window set written by our tool (a titled window
// with a check box, a slider and a progress bar, its close button shown)
// fades in; the mouse drags its title bar and its right edge and ticks the
// check box; a message box asked for by another thread opens above it and
// its OK button closes it.
TEST_F(Dialogs, WindowDialog) {
  Window w;
  w.create(pxRect(32, 48, 200, 208), u"Options");
  w.flag = WindowFlag::Movable | WindowFlag::Resizable;
  w.button[2].show();
  CheckBox check;
  check.type = GO_CHECKBOX, check._visible = true;
  check.rect(Rect(0.05f, -0.2f, 0.15f, -0.1f));
  Slider slider;
  slider.type = GO_SLIDER, slider._visible = true;
  slider.rect(Rect(0.05f, -0.45f, 1.0f, -0.35f));
  slider.value = 0.5f;
  Progress bar;
  bar.type = GO_PROGRESS, bar._visible = true, bar.mode = ProgressMode::Percent, bar.value = 0.4f;
  bar.rect(Rect(0.05f, -0.7f, 1.0f, -0.6f));
  Memc<GuiTool::GuiObjsEntry> entries;
  entries.New() = {Str(u"window"), &w, -1, -1};
  entries.New() = {Str(u"check"), &check, 0, -1};
  entries.New() = {Str(u"slider"), &slider, 0, -1};
  entries.New() = {Str(u"bar"), &bar, 0, -1};
  GuiObjs set;
  ASSERT_TRUE(LoadBack(set, entries));
  Window& win = set.get<Window>(u"window", GO_WINDOW);
  CheckBox& box = set.get<CheckBox>(u"check", GO_CHECKBOX);
  win.hide();
  GUI.desktop->addObjs(set);
  win.fadeIn();
  EXPECT_EQ(win.fadeState, WindowFadeState::In);
  for (Int i = 0; i < 10; i++) frame();
  EXPECT_FLOAT_EQ(win.fadeAlpha, 1);

  auto pixel = [](const Rect& r) { return Renderer.screenToPixel(r); };
  auto drag = [&](Int x, Int y, Int x2, Int y2) {
    move(x, y), frame();
    button(true, x, y), frame();
    move(x2, y2), frame();
    button(false, x2, y2), frame();
  };
  // The title bar: the frame moves by the drag's pixels.
  Rect before = win._rect;
  RectI r = pixel(win.screenRect());
  drag(r.min.x + 40, r.min.y + 3, r.min.x + 60, r.min.y + 23);
  Vec2 px = Display.pixelToScreenSize(IntVec2(20, 20));
  EXPECT_NEAR(win._rect.min.x - before.min.x, px.x, 1e-3f);
  EXPECT_NEAR(before.max.y - win._rect.max.y, px.y, 1e-3f);
  // The right edge: it resizes.
  Flt width = win._rect.w();
  r = pixel(win.screenRect());
  drag(r.max.x - 1, (r.min.y + r.max.y) / 2, r.max.x + 20, (r.min.y + r.max.y) / 2);
  EXPECT_GT(win._rect.w(), width);
  // The check box: its "on" look shows.
  r = pixel(box.screenRect());
  Color off = at((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
  move((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), frame();
  button(true, (r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), frame();
  button(false, (r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), frame();
  EXPECT_TRUE(box.on);
  move(0, 0), frame(), frame();
  EXPECT_NE(at((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), off);

  std::thread([] { GUI.msgBox(u"Error", u"Invalid User Name.", TextStylePtr()); }).join();
  frame(), frame();
  ASSERT_EQ(MsgBoxes.elms(), 1);
  MsgBox& m = MsgBoxes[0];
  EXPECT_EQ(GUI.desktop->child(GUI.desktop->childNum() - 1), &m);  // above the window
  save("WindowDialog");
  r = pixel(m.buttons[0].screenRect());
  Int bx = (r.min.x + r.max.x) / 2, by = (r.min.y + r.max.y) / 2;
  move(bx, by), frame();
  button(true, bx, by), frame();
  button(false, bx, by), frame(), frame();
  EXPECT_EQ(MsgBoxes.elms(), 0);
}

} // namespace
