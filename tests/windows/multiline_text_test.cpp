// The quest dialogs' multi-line field, driven by SDL keys and clicks over a
// display label inside a scrolling region: Enter stores a line break, the
// blinking caret shows only in the display, wrapped lines lower the display
// one line height each, and a disabled field only mirrors its text.

#include <gtest/gtest.h>

#include <string>

#include "game/windows/multiline_text.h"
#include "game_harness.h"
#include "gui/region.h"

namespace ZR {
namespace {

using gui::quest::hiddenTextLine;

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

// Counts the field's change callbacks. It stands outside the fixture because the callback captures
// nothing, and SetUp zeroes it so that each test counts from 0.
Int Changes = 0;

class MultilineText : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before any widget is made.
    if (HasFatalFailure()) return;
    Changes = 0;
    region.create();
    region.rect(pxRect(100, 100, 400, 300));
    GUI.desktop->add(region);
    // The display comes before the field, whose create() takes it.
    display.create(Str());
    display.autoLine = AutoLine::Words;
    display.rect(Rect(0.02f, -0.2f, 0.6f, -0.02f));
    region.add(display);
    field.create(display);
    field.func([](Ptr) { Changes++; }, nullptr, true);
    region.add(field);
  }
  // The reverse of the order in SetUp: the field goes before the display it was created over, and
  // the region that holds both goes last.
  void release() override {
    field.del();
    display.del();
    region.del();
  }
  void focus() {
    clickOn(field);
    frame();
  }
  // A frame after the press and another after the release, so the GUI updates once with the key
  // down and once with it up.
  void press(Byte k) {
    key(k, true);
    frame();
    key(k, false);
    frame();
  }

  Region region;
  Text display;
  hiddenTextLine field;
};

TEST_F(MultilineText, EnterStoresALineBreakAndMovesTheCursorPastIt) {
  focus();
  ASSERT_TRUE(field.focused());
  type("abc");
  frame();
  press(KB_ENTER);
  EXPECT_EQ(Utf8(field.text), "abc\n");
  // Three letters and the stored line break: 4.
  EXPECT_EQ(field.edit.cursor, 4);
  EXPECT_GT(Changes, 0);
  type("d");
  frame();
  EXPECT_EQ(Utf8(field.text), "abc\nd");
}

TEST_F(MultilineText, TheCaretBlinksInTheDisplayOnlyAndEnterLeavesOtherFieldsAlone) {
  Text other_display;
  other_display.create(Str());
  other_display.rect(Rect(0.02f, -0.5f, 0.6f, -0.3f));
  region.add(other_display);
  hiddenTextLine other;
  other.create(other_display);
  other.set(u"xy", true);
  region.add(other);

  focus();
  type("hi");
  frame();
  press(KB_ENTER);
  // Twelve frames of 125 ms cover 1.5 s. Both looks must turn up at least once, whatever the
  // blink's phase at the start; any third text fails.
  Int with_caret = 0, without = 0;
  for (Int i = 0; i < 12; i++) {
    frame(125);
    EXPECT_EQ(Utf8(field.text), "hi\n");
    std::string shown = Utf8(display.text);
    if (shown == "hi\n|") with_caret++;
    else if (shown == "hi\n") without++;
    else ADD_FAILURE() << shown;
    EXPECT_EQ(Utf8(other_display.text), "xy");  // unfocused: no caret, no line break
  }
  EXPECT_GT(with_caret, 0);
  EXPECT_GT(without, 0);
  EXPECT_EQ(Utf8(other.text), "xy");
  other.del();
  other_display.del();
}

TEST_F(MultilineText, WrappedLinesLowerTheDisplayByOneLineHeightEach) {
  TextStyle* style = display.textStyle();
  ASSERT_TRUE(style);
  Flt line = field.lineHeight();
  ASSERT_GT(line, 0);
  // Kept as a copy, to compare with after the text has wrapped.
  Rect first = field.displayRect;
  frame();
  EXPECT_EQ(display._rect.min.y, first.min.y);  // empty: the initial height

  Str text;
  while (style->textLines(text(), first.w(), AutoLine::Words) < 4) text += u"word ";
  // The loop stops at 4 lines or more; the expected height below needs exactly 4.
  ASSERT_EQ(style->textLines(text(), first.w(), AutoLine::Words), 4);
  field.set(text, true);
  frame();
  // All four lines count, the first too: the bottom edge drops by 4 * line while the top stays, so
  // the display grows downwards only.
  EXPECT_NEAR(display._rect.min.y, first.min.y - 4 * line, 1e-5f);
  EXPECT_EQ(display._rect.max.y, first.max.y);
  EXPECT_NEAR(field._rect.min.y, display._rect.min.y, 1e-6f);
  EXPECT_FALSE(region.slideBars[0].visible());
}

TEST_F(MultilineText, ADisabledFieldMirrorsItsTextWithoutCaretAndTakesNoKeys) {
  field.set(u"kept", true);
  // Focused first, so the keys are refused for being disabled and not for want of focus.
  focus();
  field.disabled(true);
  type("zz");
  for (Int i = 0; i < 4; i++) {
    frame(250);
    EXPECT_EQ(Utf8(display.text), "kept");
  }
  press(KB_ENTER);
  EXPECT_EQ(Utf8(field.text), "kept");
}

} // namespace
} // namespace ZR
