// Check boxes, progress bars and sliders driven by real input: toggles on
// the press and the space key, the percentage and fill read back in
// pixels, slider jumps, drags past the ends, wheel and arrow keys; their
// file records of every version, and the two mended faults (a slider of no
// length, a damaged progress value).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/keyboard.h"
#include "core/file.h"
#include "gui/check_box.h"
#include "gui/gui_objs.h"
#include "gui/progress.h"
#include "gui/slider.h"
#include "gui_objs_round_trip.h"
#include "tools/gui/gui_objs_writer.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

Int Calls = 0;
void Count(Ptr) { Calls++; }

class Values : public Harness {
 protected:
  void SetUp() override {
    Harness::SetUp();
    Calls = 0;
  }
  template <typename T> T& add(T& w, const Rect& r) {
    w.type = std::is_same_v<T, CheckBox> ? GO_CHECKBOX : std::is_same_v<T, Slider> ? GO_SLIDER : GO_PROGRESS;
    w._visible = true;
    w.rect(r);
    GUI.desktop->add(w);
    return w;
  }
};

// A press toggles (not the release) and clears the mixed look; space
// toggles the focused box; set is silent when quiet, and does nothing
// when the value is there and not mixed.
TEST_F(Values, CheckBoxTogglesOnThePressAndSpace) {
  CheckBox c;
  add(c, pxRect(16, 16, 48, 48)).func(Count);
  c.mixed = true;
  move(30, 30), frame();
  button(true, 30, 30), frame();
  EXPECT_TRUE(c.on);
  EXPECT_FALSE(c.mixed);
  EXPECT_EQ(Calls, 1);
  button(false, 30, 30), frame();
  EXPECT_TRUE(c.on);

  c.kbFocus = true;
  c.activate();
  key(KB_SPACE, true), test::PushText(" "), frame();
  key(KB_SPACE, false), frame();
  EXPECT_FALSE(c.on);
  EXPECT_EQ(Calls, 2);

  c.set(true, true), frame();
  EXPECT_EQ(Calls, 2);
  c.set(true), frame();
  EXPECT_EQ(Calls, 2);
  c.mixed = true;
  c.set(true), frame();  // the same value, but mixed: notifies
  EXPECT_FALSE(c.mixed);
  EXPECT_EQ(Calls, 3);

  // Hovered, then disabled: the highlight fades.
  move(30, 30), frame();
  EXPECT_FLOAT_EQ(c.lit, 1);
  c.disabled(true), frame();
  EXPECT_LT(c.lit, 1);
}

// 0.4 x 0.05 at 0.25 in percent mode fills its left quarter and writes
// "25%"; a vertical bar fills from the bottom; 0.126 writes "13%".
TEST_F(Values, ProgressFillsAndWritesItsPercentage) {
  Progress p;
  add(p, pxRect(64, 100, 192, 116));  // 128 x 16 pixels
  p.mode = ProgressMode::Percent;
  p.set(0.25f);
  frame();
  save("Progress");
  EXPECT_EQ(test::U(p.text()), u"25%");
  Color filled = at(70, 101), empty = at(186, 101);
  EXPECT_NE(filled, empty);
  EXPECT_EQ(at(90, 101), filled);   // inside the first quarter
  EXPECT_EQ(at(110, 101), empty);   // past it
  p.set(0.126f);
  EXPECT_EQ(test::U(p.text()), u"13%");
  p.set(1.5f);
  EXPECT_FLOAT_EQ(p.value, 1);
  p.set(-0.2f);
  EXPECT_FLOAT_EQ(p.value, 0);

  p.mode = ProgressMode::NoText;
  p.rect(pxRect(120, 64, 136, 192));  // vertical
  p.set(0.25f);
  frame();
  save("ProgressVertical");
  EXPECT_NE(at(128, 186), at(128, 100));  // the bottom quarter filled, the top not
  EXPECT_EQ(at(128, 100), at(128, 150));
}

// A fill shorter than an extending bar image's least length is thinned
// across the bar, about its centre line, to the ratio of the two lengths
// (0.125 of a 1-unit bar against 0.5: a quarter of its 32 pixels); without
// `extend` it keeps the bar's thickness.
TEST_F(Values, ShortFillOfAnExtendingImageIsThinned) {
  Progress p;
  add(p, pxRect(64, 96, 192, 128));  // 128 x 32 pixels: 1 x 0.25
  p.set(0.125f);                     // 16 pixels filled
  PanelImage& bar = *GUI.skin->progress.progress;
  const PanelImageFlags flags = bar;
  const PanelImageLayout layout = bar;
  bar.minSize.set(0.5f, 0);
  const struct {
    Bool extend;
    Bool edge_filled;  // a row 4 pixels inside the bar's top edge
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    bar.extend = c.extend;
    frame();
    if (c.extend) save("ProgressThinned");
    Color edge = at(72, 100), middle = at(72, 112), track = at(150, 100);
    EXPECT_NE(middle, track) << c.extend;
    EXPECT_EQ(edge != track, c.edge_filled) << c.extend;
  }
  static_cast<PanelImageFlags&>(bar) = flags;
  static_cast<PanelImageLayout&>(bar) = layout;
}

// A damaged file's value never overflows the percentage: saturated, NaN as 0.
TEST(ProgressText, DamagedValuesSaturate) {
  Progress p;
  p.mode = ProgressMode::Percent;
  const struct {
    Flt value;
    const char16_t* text;
  } cases[] = {{1e30f, u"2147483647%"}, {-1e30f, u"-2147483648%"}, {std::numeric_limits<Flt>::quiet_NaN(), u"0%"}};
  for (const auto& c : cases) {
    p.value = c.value;
    EXPECT_EQ(test::U(p.text()), c.text) << c.value;
  }
}

// A click jumps to the pointer and queues once; a drag past the ends gives
// exactly 0 and 1 and queues no more once there; a wheel notch adds 0.1;
// the right arrow held 1 s adds 0.2.
TEST_F(Values, SliderFollowsPointerWheelAndKeys) {
  Slider s;
  add(s, pxRect(64, 120, 192, 136)).func(Count);
  move(96, 128), frame();
  button(true, 96, 128), frame();
  GUI.update();  // the queued call runs with the next update
  EXPECT_NEAR(s.value, 0.25f, 0.02f);
  EXPECT_EQ(Calls, 1);
  move(255, 128), frame(), frame();
  EXPECT_FLOAT_EQ(s.value, 1);
  move(250, 128), frame();
  EXPECT_FLOAT_EQ(s.value, 1);
  Int calls = Calls;
  move(0, 128), frame();
  EXPECT_FLOAT_EQ(s.value, 0);
  move(2, 128), frame(), frame();
  EXPECT_EQ(Calls, calls + 1);
  button(false, 2, 128), frame();

  s.set(0.5f, true);
  move(128, 128), frame();
  wheel(1), frame();
  EXPECT_NEAR(s.value, 0.6f, 1e-5f);

  s.set(0.2f, true);
  s.kbFocus = true;
  s.activate();
  key(KB_RIGHT, true);
  for (Int i = 0; i < 62; i++) frame(16);  // about 1 s of held key
  key(KB_RIGHT, false), frame();
  EXPECT_NEAR(s.value, 0.4f, 0.01f);
}

// A slider of no length leaves its value (no NaN, no call every frame); a
// handle sticking out past the end of a short slider is hit.
TEST_F(Values, SliderOfNoLengthAndProtrudingHandle) {
  Slider s;
  add(s, pxRect(100, 120, 100, 136)).func(Count);  // zero width, and so vertical
  s.set(0.5f, true);
  s.rect(Rect(s._rect.min.x, s._rect.max.y, s._rect.min.x + 0.1f, s._rect.max.y));  // zero height
  move(100, 120), frame();
  button(true, 100, 120), frame(), frame();
  button(false, 100, 120), frame();
  EXPECT_FLOAT_EQ(s.value, 0.5f);
  EXPECT_EQ(Calls, 0);

  Slider k;
  add(k, pxRect(120, 200, 136, 208));
  k.set(1, true);
  ASSERT_TRUE(GUI.skin && GUI.skin->slider.slider);
  Vec2 past(k._rect.max.x + k._rect.h() * 0.3f, k._rect.center().y);
  EXPECT_EQ(GUI.objAt(past), &k);
}

// The writer's records load with their fields; older versions are read
// from hand-built bytes.
TEST(ValueRecords, EveryVersionLoads) {
  CheckBox c;
  c.type = GO_CHECKBOX, c._visible = true, c.on = c.mixed = c.kbFocus = true;
  Progress p;
  p.type = GO_PROGRESS, p._visible = true, p.mode = ProgressMode::Number, p.value = 0.75f;
  Slider s;
  s.type = GO_SLIDER, s._visible = true, s.value = 0.5f, s.lit = 0.25f;
  s.rect(Rect(0, 0, 0.1f, 0.4f));
  Memc<GuiTool::GuiObjsEntry> entries;
  entries.New() = {Str(u"check"), &c, -1, -1};
  entries.New() = {Str(u"bar"), &p, -1, -1};
  entries.New() = {Str(u"slider"), &s, -1, -1};
  GuiObjs set;
  ASSERT_TRUE(LoadBack(set, entries));
  CheckBox& c2 = set.get<CheckBox>(u"check", GO_CHECKBOX);
  EXPECT_TRUE(c2.on && c2.mixed && c2.kbFocus);
  Progress& p2 = set.get<Progress>(u"bar", GO_PROGRESS);
  EXPECT_EQ(p2.mode, ProgressMode::Number);
  EXPECT_FLOAT_EQ(p2.value, 0.75f);
  EXPECT_EQ(test::U(p2.text()), u"0.750");
  Slider& s2 = set.get<Slider>(u"slider", GO_SLIDER);
  EXPECT_FLOAT_EQ(s2.value, 0.5f);
  EXPECT_FLOAT_EQ(s2.lit, 0.25f);
  EXPECT_TRUE(s2.vertical);

  // Older records after a base record, one widget at a time.
  auto base = [](File& f, UInt version) {
    GuiObj o;
    o._visible = true;
    o._rect = Rect(0, 0, 0.4f, 0.05f);
    o.save(f, Str());
    f.putVarUInt(version);
  };
  struct Case {
    const char* what;
    std::function<void(File&)> write;
    std::function<void(File&)> check;
  };
  const Case cases[] = {
      {"check box 0", [&](File& f) { base(f, 0), f.putByte(1), f.putByte(1); },
       [](File& f) {
         CheckBox x;
         ASSERT_TRUE(x.load(f, Str()));
         EXPECT_TRUE(x.on && x.kbFocus && !x.mixed);
       }},
      {"progress 3", [&](File& f) {
         base(f, 3), f.putByte(1);
         for (Int i = 0; i < 13; i++) f.putByte(0);
         f.put(0.5f), f.putStr32(Str(u"a")), f.putStr32(Str(u"b"));
       },
       [](File& f) {
         Progress x;
         ASSERT_TRUE(x.load(f, Str()));
         EXPECT_EQ(x.mode, 1);
         EXPECT_FLOAT_EQ(x.value, 0.5f);
       }},
      {"progress 0", [&](File& f) {
         base(f, 0), f.putByte(2);
         for (Int i = 0; i < 8; i++) f.putByte(0);
         f.put(0.25f), f.put(Int(1)), f.putByte('x'), f.putByte(0);  // the old form: length, text, terminator
       },
       [](File& f) {
         Progress x;
         ASSERT_TRUE(x.load(f, Str()));
         EXPECT_FLOAT_EQ(x.value, 0.25f);
       }},
      {"slider 1", [&](File& f) { base(f, 1), f.putByte(1), f.put(0.3f), f.put(0.0f), f.putStr32(Str()), f.putStr32(Str()); },
       [](File& f) {
         Slider x;
         ASSERT_TRUE(x.load(f, Str()));
         EXPECT_FLOAT_EQ(x.value, 0.3f);
         EXPECT_FALSE(x.vertical);
       }},
      {"slider 0", [&](File& f) { base(f, 0), f.putByte(0), f.put(UInt(0)), f.put(0.7f), f.put(1.0f), f.put(Int(0)), f.putByte(0); },
       [](File& f) {
         Slider x;
         ASSERT_TRUE(x.load(f, Str()));
         EXPECT_FLOAT_EQ(x.value, 0.7f);
       }},
      {"slider 3 fails", [&](File& f) { base(f, 3), f.putByte(0); },
       [](File& f) {
         Slider x;
         EXPECT_FALSE(x.load(f, Str()));
         EXPECT_EQ(x.type, GO_NONE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File f;
    f.writeMem();
    c.write(f);
    f.pos(0);
    c.check(f);
  }
}

} // namespace
