/*
 * Drives the text editing code with simulated keyboard and mouse frames and checks the text,
 * cursor, selection and clipboard that result. A table of cases is run through one loop: each case
 * sets up a text and an edit state, and each of its steps fills the global input objects before
 * the keys are handled. Text and state carry over from step to step, while input is built afresh
 * for each. The clipboard is shared by all cases, so it is refilled before each one.
 */
#include <string>
#include <vector>

#include "core/util.h"
#include "shell_fixture.h"

namespace ZR::test {
namespace {

// Separate bits, so that one step can hold several modifiers. The mouse button is among them
// because it acts as a key here.
enum : Byte { CTRL = 1, SHIFT = 2, LALT = 4, RALT = 8, MOUSE5 = 16 };

// One frame of keyboard input: the frame's key or character (further
// characters queued behind it), and the modifiers held.
struct Step {
  // Zero means no key, as in the steps that only type characters.
  Byte key = 0;
  std::u16string chars = {};
  Byte mods = 0;
};

struct Case {
  CChar* name;
  CChar* text;
  // Positions count characters from 0. A sel of -1 means no selection; otherwise it is the fixed
  // end and the cursor the moving one, so either may be the larger. Shift+Left twice from 3 in
  // "abc" gives cursor 1, sel 3.
  Int cursor, sel;
  Bool password, overwrite;
  std::vector<Step> steps;
  CChar* result;
  Int result_cursor, result_sel;
  Bool changed;  // by the last step
  CChar* clipboard = nullptr;  // afterwards, when it matters
};

struct TextEditTest : ::testing::Test {
  void SetUp() override {
    ResetApplication();
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(OsStart());
  }
  void TearDown() override {
    OsStop();
    ResetApplication();
  }
};

// Plays one frame and returns whether the edit reports a changed text. Both globals are rebuilt
// first, so no key, modifier or queued character survives from the step before.
Bool RunStep(Str& text, TextEditState& edit, const Step& s) {
  Keyboard = KeyboardClass();
  Mouse = MouseClass();
  Keyboard.key = s.key;
  for (Char c : s.chars) Keyboard.queueChar(c);
  // Must follow the queueing: it takes the first character as the frame's current one. For "XYZ"
  // the other two stay queued, and the edit has to type them within the same call.
  Keyboard.nextChar();
  Keyboard.ctrl = s.mods & CTRL;
  Keyboard.shift = Keyboard.shift_text = s.mods & SHIFT;
  if (s.mods & LALT) Keyboard.states[KB_LALT] = KS_ON;
  if (s.mods & RALT) Keyboard.states[KB_RALT] = KS_ON;
  // Index 4 is the fifth button, counting from 0.
  if (s.mods & MOUSE5) Mouse.buttons[4] = KS_ON | KS_PUSHED;
  return TextEditKeys(text, edit);
}

TEST_F(TextEditTest, KeysEditTheText) {
  // Word moves and word deletes stop at different places. In "hello world" Ctrl+Left goes from 11
  // to 5, over the space too, while Ctrl+Backspace in "ab cd" keeps the space. Ctrl+Delete at 2 in
  // "ab  cd ef" removes positions 2 to 6, leaving "abef".
  const Case cases[] = {
      {u"Shift+Left twice selects the last two letters", u"abc", 3, -1, false, false,
       {{KB_LEFT, u"", SHIFT}, {KB_LEFT, u"", SHIFT}}, u"abc", 1, 3, false},
      {u"then Left drops the selection at its start", u"abc", 1, 3, false, false, {{KB_LEFT, u""}}, u"abc", 1, -1, false},
      {u"Right with a selection goes to its end", u"abc", 1, 3, false, false, {{KB_RIGHT, u""}}, u"abc", 3, -1, false},
      {u"Ctrl+Backspace removes the last word, not the space", u"ab cd", 5, -1, false, false,
       {{KB_BACK, u"", CTRL}}, u"ab ", 3, -1, true},
      {u"Backspace removes the character before the cursor", u"abc", 2, -1, false, false, {{KB_BACK, u""}}, u"ac", 1, -1,
       true},
      {u"Backspace at the start changes nothing", u"abc", 0, -1, false, false, {{KB_BACK, u""}}, u"abc", 0, -1, false},
      {u"the fifth mouse button is Backspace", u"abc", 3, -1, false, false, {{0, u"", MOUSE5}}, u"ab", 2, -1, true},
      {u"Ctrl+Right stops before the next word", u"ab  cd", 0, -1, false, false, {{KB_RIGHT, u"", CTRL}}, u"ab  cd", 4,
       -1, false},
      {u"Ctrl+Left goes back over the word and the space before it", u"hello world", 11, -1, false, false,
       {{KB_LEFT, u"", CTRL}}, u"hello world", 5, -1, false},
      {u"Delete removes the character at the cursor", u"abc", 0, -1, false, false, {{KB_DEL, u""}}, u"bc", 0, -1, true},
      {u"Ctrl+Delete removes spaces, a word and the spaces after it", u"ab  cd ef", 2, -1, false, false,
       {{KB_DEL, u"", CTRL}}, u"abef", 2, -1, true},
      {u"Delete removes the selection", u"abcd", 1, 3, false, false, {{KB_DEL, u""}}, u"ad", 1, -1, true},
      {u"Shift+Home selects to the start, End without Shift drops it", u"abc", 2, -1, false, false,
       {{KB_HOME, u"", SHIFT}, {KB_END, u""}}, u"abc", 3, -1, false},
      {u"Shift+End selects to the end", u"abc", 1, -1, false, false, {{KB_END, u"", SHIFT}}, u"abc", 3, 1, false},
      {u"a cursor past the end is put at the end", u"abc", 9, -1, false, false, {{0, u"x"}}, u"abcx", 4, -1, true},
      {u"several characters of one frame are all typed, in order", u"ab", 1, -1, false, false, {{0, u"XYZ"}},
       u"aXYZb", 4, -1, true},
      {u"typing replaces the selection", u"abcd", 3, 1, false, false, {{0, u"x"}}, u"axd", 2, -1, true},
      {u"Insert switches to overwriting", u"abcd", 1, -1, false, false, {{KB_INS, u""}, {0, u"XY"}}, u"aXYd", 3, -1, true},
      {u"overwriting at the end appends", u"ab", 2, -1, false, true, {{0, u"c"}}, u"abc", 3, -1, true},
      {u"with Left Alt nothing is typed", u"ab", 2, -1, false, false, {{0, u"c", LALT}}, u"ab", 2, -1, false},
      {u"with Right Alt characters are typed", u"ab", 2, -1, false, false, {{0, u"ę", RALT}}, u"abę", 3, -1, true},
      {u"with Control nothing is typed", u"ab", 2, -1, false, false, {{0, u"q", CTRL}}, u"ab", 2, -1, false},
      {u"Ctrl+A selects everything", u"abc", 1, -1, false, false, {{0, u"a", CTRL}}, u"abc", 3, 0, false},
      {u"Ctrl+A on an empty text selects nothing", u"", 0, -1, false, false, {{0, u"a", CTRL}}, u"", 0, -1, false},
      {u"Ctrl+C copies the selection", u"abcd", 1, 3, false, false, {{0, u"c", CTRL}}, u"abcd", 1, 3, false, u"bc"},
      {u"Ctrl+Insert copies the whole text without a selection", u"ab\ncd", 0, -1, false, false,
       {{KB_INS, u"", CTRL}}, u"ab\ncd", 0, -1, false, u"ab\ncd"},
      {u"Ctrl+X cuts the selection", u"abcd", 3, 1, false, false, {{0, u"x", CTRL}}, u"ad", 1, -1, true, u"bc"},
      {u"Shift+Delete cuts", u"abcd", 0, 2, false, false, {{KB_DEL, u"", SHIFT}}, u"cd", 0, -1, true, u"ab"},
      {u"Ctrl+V pastes over the selection", u"abcd", 1, 3, false, false, {{0, u"v", CTRL}}, u"aclipd", 5, -1, true},
      {u"Shift+Insert pastes", u"ab", 1, -1, false, false, {{KB_INS, u"", SHIFT}}, u"aclipb", 5, -1, true},
      {u"a password is not copied", u"secret", 0, 6, true, false, {{0, u"c", CTRL}}, u"secret", 0, 6, false, u"clip"},
      {u"a password is not cut", u"secret", 0, 6, true, false, {{0, u"x", CTRL}}, u"secret", 0, 6, false, u"clip"},
      {u"a password still takes a paste", u"secret", 6, -1, true, false, {{0, u"v", CTRL}}, u"secretclip", 10, -1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str8(c.name)());
    // A known content gives the paste cases their text and lets the password cases show that the
    // clipboard was left alone.
    ASSERT_TRUE(ClipSet(Str(u"clip")));
    Str text(c.text);
    TextEditState edit;
    // Set without clamping: one case starts at 9 in "abc", and the edit must bring it to 3 before
    // typing, which ends at 4.
    edit.cursor = c.cursor;
    edit.sel = c.sel;
    edit.password = c.password;
    edit.overwrite = c.overwrite;
    Bool changed = false;
    // Each step overwrites the result, so only the last one is compared.
    for (const Step& s : c.steps) changed = RunStep(text, edit, s);
    EXPECT_EQ(U(text), c.result);
    EXPECT_EQ(edit.cursor, c.result_cursor);
    EXPECT_EQ(edit.sel, c.result_sel);
    EXPECT_EQ(changed, c.changed);
    if (c.clipboard) {
      EXPECT_EQ(U(ClipGet()), c.clipboard);
    }
  }
  // Leaves no pressed key or button in the globals for later tests.
  Keyboard = KeyboardClass();
  Mouse = MouseClass();
}

TEST_F(TextEditTest, CopyWritesLineBreaksForOtherProgramsAndPasteDropsThem) {
  Str text(u"one\ntwo");
  TextEditState edit;
  TextEditCopy(text, edit);
  // The argument false shows the line break as stored, with its carriage return; the table's
  // Ctrl+Insert case reads the same kind of text back with a plain newline.
  EXPECT_EQ(U(ClipGet(false)), u"one\r\ntwo");
  Str pasted;
  TextEditState at;
  RunStep(pasted, at, {0, u"v", CTRL});
  EXPECT_EQ(U(pasted), u"one\ntwo");
  // Unlike the Delete key, which takes one character when nothing is selected.
  EXPECT_TRUE(TextEditDelete(pasted, at));  // no selection: everything
  EXPECT_EQ(U(pasted), u"");
  EXPECT_EQ(at.cursor, 0);
  Keyboard = KeyboardClass();
}

} // namespace
} // namespace ZR::test
