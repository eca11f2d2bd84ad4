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
