// Slide bars driven as a user drives them: the mouse, its wheel and keys
// pushed as SDL events into the harness's window, frames on a driven clock,
// pixels read back; lengths, gliding and layout checked frame by frame.

#include <gtest/gtest.h>

#include <cmath>

#include "app/mouse.h"
#include "core/file.h"
#include "gui/slide_bar.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

Int Calls = 0;
void Count(Ptr) { Calls++; }

class SlideBarTest : public Harness {
 protected:
  SlideBar bar;

  // A vertical bar on the desktop, 20 pixels wide and 200 high at x 100.
  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    bar.create();
    bar.rect(pxRect(100, 20, 120, 220));
    bar.func(Count);
    GUI.desktop->add(bar);
    Calls = 0;
  }
  void TearDown() override {
    bar.del();
    Harness::TearDown();
  }
  Flt step() const { return bar.pageFraction * bar.viewLength + bar.pageAdd; }
  Flt len(const Button& b) const { return b._rect.h(); }
  // The pixel row of a screen y.
  Int row(Flt y) const { return Int(std::lround((Display.h() - y) / (2 * Display.h()) * H)); }
};

TEST_F(SlideBarTest, LengthsClampTheOffsetAndQueueOneCall) {
  bar.setLengths(1, 10);
  bar.offset(9);
  frame();
  Calls = 0;
  bar.setLengths(2, 10);
  EXPECT_FLOAT_EQ(bar.offset(), 8);
  EXPECT_EQ(Calls, 0);  // queued, not called inside
  frame();
  EXPECT_EQ(Calls, 1);

  bar.setLengths(10, 10.0001f);
  EXPECT_FALSE(bar.scrollable);
  bar.setLengths(-1, -5);  // negative lengths are 0
  EXPECT_EQ(bar.viewLength, 0);
  EXPECT_EQ(bar.totalLength, 0);
}

// The handle is the view's share of the track between the end buttons, and
// never shorter than 0.9 of the bar's thickness.
TEST_F(SlideBarTest, HandleLengthFollowsTheViewsShare) {
  Flt thick = bar._rect.w(), track = bar._rect.h() - 2 * thick;
  ASSERT_TRUE(bar.buttons[1].visible() && bar.buttons[2].visible());  // the default skin has end images
  struct Case {
    Flt view, total, handle;
  } cases[] = {{1, 4, track / 4}, {1, 1000, 0.9f * thick}, {4, 4, track}, {5, 4, track}};
  for (const Case& c : cases) {
    bar.setLengths(c.view, c.total);
    EXPECT_NEAR(len(bar.buttons[0]), c.handle, 1e-5f) << c.view << " of " << c.total;
  }
  bar.setLengths(1, 4);
  bar.offset(3);  // at the end: the handle touches the bottom button
  EXPECT_NEAR(bar.buttons[0]._rect.min.y, bar.buttons[2]._rect.max.y, 1e-5f);

  // A skin without end-button looks: no end buttons, the handle shares the whole length.
  GuiSkin bare;
  static_cast<GuiSkinT<GuiSkinRefs>&>(bare) = *GUI.skin;
  bare.slideBar.decrease.reset();
  bare.slideBar.increase.reset();
  GuiSkinPtr bare_ptr;
  bare_ptr = &bare;
  bar.skin(bare_ptr);
  EXPECT_FALSE(bar.buttons[1].visible());
  EXPECT_FALSE(bar.buttons[2].visible());
  EXPECT_NEAR(len(bar.buttons[0]), bar._rect.h() / 4, 1e-5f);
  EXPECT_NEAR(bar.buttons[0]._rect.min.y, bar._rect.min.y, 1e-5f);
  bar.del();
}

// Three notches down while gliding add up from the first target; a notch
// up restarts from where the view is.
TEST_F(SlideBarTest, WheelNotchesAddUpWhileGliding) {
  bar.setLengths(1, 20);
  move(110, 100);
  frame();
  ASSERT_EQ(GUI.wheel, &bar);
  for (Int i = 0; i < 3; i++) {
    wheel(-1);
    frame();
  }
  EXPECT_TRUE(bar.gliding);
  EXPECT_NEAR(bar.target, 3 * step(), 1e-5f);
  EXPECT_GT(bar.offset(), 0);
  while (bar.offset() < 2 * step()) frame();
  Flt at = bar.offset();
  wheel(1);
  frame();
  Flt glided = bar.offset();  // the frame moves the view on after taking the notch
  EXPECT_NEAR(bar.target, at - step(), 1e-5f);
  EXPECT_LT(glided, at);
  for (Int i = 0; i < 120 && bar.gliding; i++) frame();
  EXPECT_FALSE(bar.gliding);
  EXPECT_NEAR(bar.offset(), Max(at - step(), 0.0f), 1e-5f);
}

TEST_F(SlideBarTest, KeysPageAndHome) {
  bar.setLengths(2, 20);
  bar.activate();
  ASSERT_EQ(GUI.kb, &bar);
  key(KB_HOME, true), key(KB_HOME, false);
  frame();
  EXPECT_FALSE(bar.gliding);  // Home at 0: nothing to glide to

  bar.instantScroll = true;
  key(KB_PGDN, true), key(KB_PGDN, false);
  frame();
  EXPECT_FLOAT_EQ(bar.offset(), step());
  EXPECT_FALSE(bar.gliding);

  bar.instantScroll = false;
  key(KB_END, true), key(KB_END, false);
  frame();
  EXPECT_TRUE(bar.gliding);
  EXPECT_FLOAT_EQ(bar.target, 18);
}

// Held for half a second at 1.5 a second: 0.75 further.
TEST_F(SlideBarTest, HeldEndButtonScrollsAtItsSpeed) {
  bar.setLengths(1, 10);
  const Rect& b2 = bar.buttons[2]._rect;
  Int x = 110, y = row(b2.center().y);
  move(x, y);
  frame();
  ASSERT_EQ(GUI.msover, &bar.buttons[2]);
  button(true, x, y);
  Flt held = 0;  // the frames' own deltas, as the bar reads them
  while (held < 0.5f - 1e-4f) {
    frame();
    held += Time.frameTime();
  }
  button(false, x, y);
  frame();
  EXPECT_NEAR(held, 0.5f, 0.02f);
  EXPECT_NEAR(bar.offset(), 1.5f * held, 1e-4f);
  EXPECT_FALSE(bar.buttons[2].on);
}

// Mode 3: the top of the track gives 0, dragging to the bottom gives the end.
TEST_F(SlideBarTest, JumpAndDragMode) {
  bar.setLengths(1, 10);
  bar.offset(9);
  bar.clickMode = 3;
  Int top = row(bar.buttons[1]._rect.min.y) + 1, bottom = row(bar.buttons[2]._rect.max.y) - 1;
  move(110, top);
  frame();
  ASSERT_EQ(GUI.msover, &bar);
  button(true, 110, top);
  frame();
  EXPECT_EQ(bar.offset(), 0);
  move(110, bottom);
  frame();
  EXPECT_FLOAT_EQ(bar.offset(), 9);
  button(false, 110, bottom);
  frame();
}

// Mode 2: a press on the track below the handle holds the bottom button
// until the release.
TEST_F(SlideBarTest, HoldButtonMode) {
  bar.setLengths(1, 10);
  bar.clickMode = 2;
  Int y = row(bar.buttons[2]._rect.max.y) - 10;
  move(110, y);
  frame();
  button(true, 110, y);
  frame();
  EXPECT_EQ(GUI.ms, &bar.buttons[2]);
  for (Int i = 0; i < 3; i++) {
    frame();
    EXPECT_TRUE(bar.buttons[2].on);
  }
  EXPECT_GT(bar.offset(), 0);
  button(false, 110, y);
  frame();
  EXPECT_FALSE(bar.buttons[2].on);
}

// Mode 1: a press above or below the handle pages towards it.
TEST_F(SlideBarTest, PageTowardsThePress) {
  bar.setLengths(2, 20);
  bar.instantScroll = true;
  Int y = row(bar.buttons[2]._rect.max.y) - 5;
  move(110, y);
  frame();
  button(true, 110, y), button(false, 110, y);
  frame();
  EXPECT_FLOAT_EQ(bar.offset(), step());
}

// A handle drag moves the offset by the movement over the free track; a bar
// no longer than its buttons and handle has no track and stays finite.
TEST_F(SlideBarTest, HandleDragAndADegenerateBar) {
  bar.setLengths(1, 5);
  Int y = row(bar.buttons[0]._rect.center().y);
  move(110, y);
  frame();
  ASSERT_EQ(GUI.msover, &bar.buttons[0]);
  button(true, 110, y);
  frame();
  Flt free = bar.buttons[1]._rect.min.y - bar.buttons[2]._rect.max.y, from = Mouse.position.y;
  move(110, y + 20);
  frame();
  EXPECT_NEAR(bar.offset(), (from - Mouse.position.y) * 5 / free, 1e-5f);
  button(false, 110, y + 20);
  frame();

  bar.rect(pxRect(100, 20, 120, 50));  // 30 pixels: two 15-pixel end buttons, no track
  bar.clickMode = 3;
  EXPECT_EQ(bar.buttons[1]._rect.min.y, bar.buttons[2]._rect.max.y);
  for (Int py : {30, 40}) {
    move(110, py);
    frame();
    button(true, 110, py);
    frame();
    move(110, py + 3);
    frame();
    button(false, 110, py + 3);
    frame();
    EXPECT_TRUE(std::isfinite(bar.offset()));
    EXPECT_TRUE(std::isfinite(bar.buttons[0]._rect.min.y));
  }
}

// While gliding, a faint handle shows where the glide ends.
TEST_F(SlideBarTest, GlidePreviewIsDrawnFaint) {
  bar.setLengths(1, 4);
  bar.scroll(3);  // glide to the end
  ASSERT_TRUE(bar.gliding);
  Time.speed(0);  // hold the glide where it starts
  frame();
  Time.speed(1);
  Flt target_mid = bar.buttons[2]._rect.max.y + (bar.buttons[0]._rect.h()) / 2;
  Int y = row(target_mid), handle_y = row(bar.buttons[0]._rect.center().y);
  namespace C = GuiTool::GuiDataColor;
  Color track = at(110, row(bar._rect.center().y)), faint = at(110, y), handle = at(110, handle_y);
  EXPECT_TRUE(Near(track, ColorMul(C::SlideBarBackground, GUI.skin->slideBar.backgroundColor), 3));
  EXPECT_FALSE(Near(faint, track, 10));
  EXPECT_FALSE(Near(faint, handle, 10));
  // 96/256 of the handle over the track.
  Color want = ColorMul(C::ButtonNormal, GUI.skin->slideBar.center.normalColor);
  Byte Color::*channels[] = {&Color::r, &Color::g, &Color::b};
  for (Byte Color::*c : channels) EXPECT_NEAR(faint.*c, (want.*c * 96 + track.*c * 160) / 256, 4);
  save("SlideBarGlide");
}

// Records: the newest written and read back; every older version read.
TEST_F(SlideBarTest, RecordsOfEveryVersion) {
  bar.setLengths(2, 12);
  bar.offset(3);
  bar.clickMode = 3;
  bar.pageAdd = 0.25f;
  bar.buttonSpeed = 2;
  File f;
  f.writeMem();
  ASSERT_TRUE(bar.save(f, Str()));
  f.pos(0);
  SlideBar copy;
  ASSERT_TRUE(copy.load(f, Str()));
  EXPECT_EQ(copy.type, GO_SLIDEBAR);
  EXPECT_EQ(copy.clickMode, 3);
  EXPECT_FLOAT_EQ(copy.offset(), 3);
  EXPECT_FLOAT_EQ(copy.totalLength, 12);
  EXPECT_FLOAT_EQ(copy.pageAdd, 0.25f);
  EXPECT_EQ(copy.buttons[0].parent, &copy);
  EXPECT_EQ(copy.buttons[0].skinKind, ButtonSkinKind::SlideBarCenter);
  EXPECT_EQ(copy.buttons[1].skinKind, ButtonSkinKind::SlideBarIncrease);  // vertical

  struct Old {
    UInt version;
    Byte click_mode;
    Flt speed;
  } olds[] = {{5, 2, 2}, {4, 0, 2}, {3, 1, 2}, {2, 1, 1.5f}, {1, 1, 1.5f}, {0, 1, 1.5f}};
  for (const Old& o : olds) {
    File g;
    g.writeMem();
    bar.GuiObj::save(g, Str());
    g.putVarUInt(o.version);
    if (o.version >= 5) {
      g.putByte(o.click_mode), g.putByte(0), g.putByte(1), g.putByte(1), g.putByte(0);
      for (Flt x : {3.f, 2.f, 12.f, 0.5f, 0.f, 2.f, 0.05f}) g.put(x);
      g.putAsset(nullptr);
    } else {
      g.putByte(0), g.put(UInt(0)), g.putByte(0), g.putByte(1), g.putByte(1);
      for (Flt x : {3.f, 2.f, 12.f, 0.5f, 0.f}) g.put(x);
      if (o.version >= 3) g.put(2.f);
      g.put(0.05f);
      if (o.version == 4) g.putByte(o.click_mode);
      if (o.version >= 1) g.putStr32(Str(u"old"));
    }
    for (const Button& b : bar.buttons) b.save(g, Str());
    g.pos(0);
    SlideBar old;
    ASSERT_TRUE(old.load(g, Str())) << o.version;
    EXPECT_EQ(old.clickMode, o.click_mode) << o.version;
    EXPECT_FLOAT_EQ(old.buttonSpeed, o.speed) << o.version;
    EXPECT_FLOAT_EQ(old.offset(), 3) << o.version;
    EXPECT_FALSE(old._kbFocus) << o.version;

    // Cut short anywhere: fails, with the bar empty.
    Memc<Byte> bytes;
    g.pos(0);
    bytes.setNum(Int(g.size()));
    g.get(bytes.data(), bytes.elms());
    for (Int cut : {bytes.elms() - 1, bytes.elms() / 2, 30}) {
      File h(bytes.data(), cut);
      EXPECT_FALSE(old.load(h, Str())) << o.version << " cut at " << cut;
      EXPECT_EQ(old.type, GO_NONE);
    }
  }
}

} // namespace
