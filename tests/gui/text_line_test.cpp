// Text lines as a user types into them: keys and text pushed as SDL events,
// clicks and double clicks at the pixels of named characters, the reset
// button, the clipboard through the window system, and the records of
// every version.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/util.h"
#include "gui/text_line.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

Int Changes = 0;
void Changed(Ptr) { Changes++; }

Bool Is(const Str& s, CChar* want) { return !Compare(s, want, true); }

class TextLineTest : public Harness {
 protected:
  TextLine line;
  Bool enterAfterGui = false;  // Enter pushed still, after the GUI's update of the last frame

  void afterGuiUpdate() override { enterAfterGui = Keyboard.pushed(KB_ENTER); }

  // A line over pixels (20, 100) to (236, 130) on the desktop, holding the focus.
  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    line.create();
    line.rect(pxRect(20, 100, 236, 130));
    line.func(Changed);
    GUI.desktop->add(line);
    Changes = 0;
  }
  void TearDown() override {
    line.del();
    Harness::TearDown();
  }
  void focus() {
    line.activate();
    ASSERT_EQ(GUI.kb, &line);
  }
  // A key with its modifiers held through the frame that takes it.
  void press(Byte k, Bool ctrl = false, Bool shift = false) {
    if (ctrl) key(KB_LCTRL, true);
    if (shift) key(KB_LSHIFT, true);
    if (ctrl || shift) frame();  // one key a frame: the modifier's first
    key(k, true);
    frame();
    key(k, false);
    if (shift) key(KB_LSHIFT, false);
    if (ctrl) key(KB_LCTRL, false);
    frame();
  }
  // The target pixel of the middle of character i of the shown text.
  Int charX(Int i) const {
    TextStyleParams st = *GUI.skin->textLine.textStyle;
    Flt h = line._rect.h() - 0.01f;
    st.size.set(h, h);
    const Str& s = line.shown();
    Flt left = line._rect.min.x + 0.005f + 0.0025f + line.offset;
    Flt x = left + (st.textWidth(s, i) + st.textWidth(s, i + 1)) / 2;
    return Int(std::floor((x + Display.w()) / (2 * Display.w()) * W));
  }
};

TEST_F(TextLineTest, SetComparesCaseSensitively) {
  line.set(u"Hello", true);
  line.edit.cursor = 5, line.edit.sel = 1;
  frame();
  EXPECT_EQ(Changes, 0);  // quiet
  line.set(u"Hello");
  frame();
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(line.edit.sel, 1);  // an equal text keeps the selection
  line.set(u"hello");
  EXPECT_EQ(Changes, 0);  // queued
  frame();
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(line.edit.sel, -1);

  line.set(u"Hi");  // shorter than the cursor: the cursor goes to the end
  EXPECT_EQ(line.edit.cursor, 2);
  line.set(u"Hi there");
  EXPECT_EQ(line.edit.cursor, 2);
  line.maxLength = 4;
  line.set(u"abcdefgh");
  EXPECT_TRUE(Is(line.text, u"abcd"));
}

TEST_F(TextLineTest, TypingEditsAndMaxLengthCuts) {
  focus();
  type("hello");
  frame();
  EXPECT_TRUE(Is(line.text, u"hello"));
  EXPECT_EQ(line.edit.cursor, 5);
  EXPECT_EQ(Changes, 1);
  press(KB_HOME, false, true);  // Shift+Home selects back to the start
  EXPECT_EQ(line.edit.sel, 5);
  EXPECT_EQ(line.edit.cursor, 0);

  line.clear(true);
  line.maxLength = 0;
  Changes = 0;
  ASSERT_EQ(GUI.kb, &line);
  type("x");
  frame();
  frame();
  EXPECT_TRUE(Is(line.text, u""));
  EXPECT_EQ(line.edit.cursor, 0);
  EXPECT_EQ(Changes, 1);  // the routine reported a change
}

// Text input is on only while a text field has the focus, and characters
// still queued when a field takes the focus (a key held to walk repeats
// faster than slow frames take its characters) are not typed into it.
TEST_F(TextLineTest, TextInputFollowsTheFocusAndEarlierCharactersAreDropped) {
  EXPECT_NE(GUI.kb, &line);
  EXPECT_FALSE(Keyboard.ime_on);
  type("ww");
  frame();
  for (Int i = 0; i < 20; i++) Keyboard.queueChar(u'w');
  focus();
  EXPECT_TRUE(Keyboard.ime_on);
  frame();
  EXPECT_TRUE(Is(line.text, u""));
  type("hi");
  frame();
  EXPECT_TRUE(Is(line.text, u"hi"));
  line.deactivate();
  EXPECT_FALSE(Keyboard.ime_on);
  type("w");
  frame();
  focus();
  frame();
  EXPECT_TRUE(Is(line.text, u"hi"));
}

// Enter pressed in the frame that types the last letters (a slow frame) is
// left to the line's owner, who sends on it: typing uses up the letters,
// not the Enter.
TEST_F(TextLineTest, EnterInTheFrameOfTheLastLettersIsLeftToTheOwner) {
  focus();
  frame();
  type("hi");
  key(KB_ENTER, true);
  frame();
  EXPECT_TRUE(Is(line.text, u"hi"));
  EXPECT_TRUE(enterAfterGui);
  key(KB_ENTER, false);
  frame();
}

// The view scrolls to keep the cursor in sight, and never before the start.
TEST_F(TextLineTest, ViewFollowsTheCursor) {
  focus();
  for (Int i = 0; i < 6; i++) type("wide text ");
  frame();
  EXPECT_LT(line.offset, 0);
  TextStyleParams st = *GUI.skin->textLine.textStyle;
  Flt h = line._rect.h() - 0.01f;
  st.size.set(h, h);
  Flt x = st.textWidth(line.text, line.edit.cursor) + line.offset + 0.0025f;
  EXPECT_LT(x, line.clientWidth());
  press(KB_HOME);
  EXPECT_EQ(line.offset, 0);
}

// The view never scrolls past the text's end: typed letter by letter, an
// address that fits the line stays whole from its start, however near its
// end comes to the right edge (the view once jumped to put the cursor in
// the middle, showing "example.org" alone); in a line too short for it,
// its end stays at the right edge with the cursor in sight, and erasing or
// replacing it by a short text brings the start back.
TEST_F(TextLineTest, AViewNeverScrollsPastTheTextsEnd) {
  TextStyleParams st = *GUI.skin->textLine.textStyle;
  const Flt h = line._rect.h();
  st.size.set(h - 0.01f, h - 0.01f);
  const Str address = u"newbie7@example.org";
  const Flt width = st.textWidth(address), left = line._rect.min.x;
  struct Case {
    CChar8* name;
    Flt room;  // between the insets the text is drawn in
    Bool fits;
  } cases[] = {{"its end within a line height of the right edge", width + 0.005f + h / 3, true},
               {"with room to spare", width + 2 * h, true},
               {"a line too short for it", width * 0.6f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.clear(true);
    line.rect(Rect(left, line._rect.min.y, left + c.room + 0.01f, line._rect.max.y));
    focus();
    for (CChar8* ch = "newbie7@example.org"; *ch; ch++) {
      const char one[2] = {*ch, 0};
      type(one);
      frame();
    }
    ASSERT_FALSE(Compare(line.text, address, true));
    Flt end = line.offset + 0.0025f + width;
    if (c.fits) {
      EXPECT_EQ(line.offset, 0) << "a text that fits is shown from its start";
      continue;
    }
    EXPECT_LT(line.offset, 0);
    EXPECT_LE(end, c.room) << "the cursor at the end stays in sight";
    EXPECT_GE(end, c.room - 0.005f - 0.001f) << "no room is left empty after the end";
    press(KB_BACK);
    EXPECT_GE(line.offset + 0.0025f + st.textWidth(line.text), c.room - 0.005f - 0.001f)
        << "erasing at the end brings more of the text in, not room after it";
    line.set(u"short", true);
    EXPECT_EQ(line.offset, 0) << "a short text replacing it is shown from its start";
  }

  // The first case as the player sees it: the address's first letter drawn.
  line.clear(true);
  line.rect(Rect(left, line._rect.min.y, left + cases[0].room + 0.01f, line._rect.max.y));
  line.set(address, true);
  line.cursor(address.length());
  frame();
  save("text_line_address_near_its_edge");
  const Int x0 = charX(0) - 3, x1 = charX(0) + 3;
  std::vector<Color> with;
  for (Int y = 104; y < 126; y++)
    for (Int x = x0; x <= x1; x++) with.push_back(at(x, y));
  line.clear(true);
  frame();
  Int inked = 0, i = 0;
  for (Int y = 104; y < 126; y++)
    for (Int x = x0; x <= x1; x++) inked += !Within(with[i++], at(x, y), 8);
  EXPECT_GT(inked, 0) << "the first letter is drawn";
}

TEST_F(TextLineTest, PasswordCopiesNothingAndMeasuresTheMask) {
  focus();
  line.edit.password = true;
  ClipSet(Str(u"before"));
  type("secret");
  frame();
  press(KB_A + 0, true);  // Ctrl+A
  EXPECT_EQ(line.edit.sel, 0);
  press(KB_A + 2, true);  // Ctrl+C
  EXPECT_TRUE(Is(ClipGet(), u"before"));
  press(KB_A + 23, true);  // Ctrl+X
  EXPECT_TRUE(Is(line.text, u"secret"));
  EXPECT_TRUE(Is(line.shown(), u"******"));
  // The pointer counts mask characters: a click on the fourth lands after it
  // or before it, by the mask's widths.
  line.edit.sel = -1;
  move(charX(3) + 1, 115);
  frame();
  click(charX(3) + 1, 115);
  EXPECT_EQ(line.edit.cursor, 4);
}

// A double click selects the run of characters of one class.
TEST_F(TextLineTest, DoubleClickSelectsARun) {
  struct Case {
    CChar* text;
    Int at, sel, cursor;
  } cases[] = {{u"ab   cd", 3, 2, 5}, {u"a b c", 2, 2, 3}, {u"word, more", 2, 0, 4}};
  for (const Case& c : cases) {
    line.set(c.text, true);
    line.edit = TextEditState();
    Int x = charX(c.at);
    move(x, 115);
    frame();
    click(x, 115);
    click(x, 115);
    EXPECT_EQ(line.edit.sel, c.sel) << Str8(c.text)();
    EXPECT_EQ(line.edit.cursor, c.cursor) << Str8(c.text)();
    for (Int i = 0; i < 30; i++) frame();  // the next click is a first one again
  }
}

TEST_F(TextLineTest, DragSelects) {
  line.set(u"select these words", true);
  Int from = charX(0) - 2, to = charX(5) + 3;
  move(from, 115);
  frame();
  button(true, from, 115);
  frame();
  EXPECT_EQ(line.edit.cursor, 0);
  move(to, 115);
  frame();
  button(false, to, 115);
  frame();
  EXPECT_EQ(line.edit.sel, 0);
  EXPECT_EQ(line.edit.cursor, 6);
}

// The reset button clears through the GUI's queued calls, and the clear
// calls the function like any change.
TEST_F(TextLineTest, ResetButtonClearsQueued) {
  line.set(u"some text", true);
  line.resetButton.show();
  Rect b = line.resetButton._rect;
  Int x = Int((b.center().x + Display.w()) / (2 * Display.w()) * W);
  move(x, 115);
  frame();
  ASSERT_EQ(GUI.msover, &line.resetButton);
  button(true, x, 115);
  frame();
  button(false, x, 115);
  frame();  // the release queues the clear; it runs after the tree's update
  EXPECT_TRUE(Is(line.text, u""));
  EXPECT_EQ(Changes, 0);  // the clear's own call is queued in turn
  frame();
  EXPECT_EQ(Changes, 1);
}

TEST_F(TextLineTest, DisabledLineTakesNothing) {
  line.set(u"fixed", true);
  line.resetButton.show();
  focus();
  line.disabled(true);
  type("x");
  press(KB_BACK);
  click(charX(1), 115);
  Rect b = line.resetButton._rect;
  click(Int((b.center().x + Display.w()) / (2 * Display.w()) * W), 115);
  frame();
  EXPECT_TRUE(Is(line.text, u"fixed"));
  EXPECT_EQ(line.edit.cursor, 0);
  EXPECT_EQ(Changes, 0);
  // Still drawn, with the disabled look.
  namespace C = GuiTool::GuiDataColor;
  Color want = ColorMul(C::TextLineDisabled, GUI.skin->textLine.disabledPanelColor), got = at(150, 122);
  want = Color(Byte(want.r * want.a / 255), Byte(want.g * want.a / 255), Byte(want.b * want.a / 255), got.a);  // over black
  EXPECT_TRUE(Near(got, want, 4));
}

TEST_F(TextLineTest, EmptyLineShowsImageAndHint) {
  line.hint = u"Search";
  line.showEmptyImage = true;
  frame();
  save("TextLineHint");
  namespace C = GuiTool::GuiDataColor;
  Color panel = ColorMul(C::TextLineNormal, GUI.skin->textLine.panelColor);
  // Ink of the image right at the left, and of the dimmed hint after it.
  Int ink_image = 0, ink_hint = 0;
  for (Int y = 104; y < 127; y++) {
    for (Int x = 22; x < 42; x++) ink_image += !Within(at(x, y), panel, 30);
    for (Int x = 48; x < 100; x++) ink_hint += !Within(at(x, y), panel, 30);
  }
  EXPECT_GT(ink_image, 5);
  EXPECT_GT(ink_hint, 5);
}

// Records of every version, by hand as the files hold them.
TEST_F(TextLineTest, RecordsOfEveryVersion) {
  for (UInt v = 0; v <= 6; v++) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    File f;
    f.writeMem();
    GuiObj base;
    base._visible = true;
    base._rect = Rect(0, -0.05f, 0.4f, 0);
    base.save(f, Str());
    f.putVarUInt(v);
    if (v == 6) {
      f.putByte(0), f.putByte(0), f.putByte(1), f.putByte(1), f.put(Int(8));
      f.putStr(Str(u"hint")), f.putStr(Str(u"text")), f.putByte(1), f.putAsset(nullptr);
    } else {
      f.putByte(0), f.put(ULong(0));
      if (v >= 2) f.putByte(1);
      else f.put(0.0f);
      if (v >= 3) f.put(Int(8));
      if (v == 5) f.putStr(Str(u"text")), f.putStr(Str(u"dropped"));
      else if (v >= 2) f.putStr32(Str(u"text"));
      else if (v == 1) f.put(Int(4)), f.put(u"text", 10);
      else f.put(Int(4)), f.put("text", 5);
    }
    Long size = f.size();
    f.pos(0);
    TextLine line;  // these records name no skin
    ASSERT_TRUE(line.load(f, Str()));
    EXPECT_EQ(f.pos(), size);
    EXPECT_EQ(line.type, GO_TEXTLINE);
    EXPECT_TRUE(Is(line.text, u"text"));
    EXPECT_FALSE(line.kbHighlight);
    EXPECT_EQ(line.edit.password, v >= 2);
    EXPECT_EQ(line.maxLength, v >= 3 ? 8 : -1);
    EXPECT_EQ(line.resetButton.visible(), v == 6);
    EXPECT_EQ(Is(line.hint, u"hint"), v == 6);

    Memc<Byte> bytes;
    bytes.setNum(Int(size));
    f.pos(0);
    f.get(bytes.data(), bytes.elms());
    File cut(bytes.data(), bytes.elms() - 12);
    EXPECT_FALSE(line.load(cut, Str()));
    EXPECT_EQ(line.type, GO_NONE);
  }
}

} // namespace
