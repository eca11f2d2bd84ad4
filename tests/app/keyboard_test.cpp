#include "app/gui_seam.h"
#include "shell_fixture.h"

namespace ZR::test {
namespace {

struct KeyboardTest : ShellTest {};

TEST_F(KeyboardTest, HeldKeyRepeatsAndEveryFrameEndKeepsOnlyOn) {
  activate();
  PushKey(KB_A, true);
  begin();
  EXPECT_EQ(Keyboard.states[KB_A], KS_ON | KS_PUSHED);
  EXPECT_EQ(Keyboard.key, KB_A);
  end();
  EXPECT_EQ(Keyboard.states[KB_A], KS_ON);
  EXPECT_EQ(Keyboard.key, 0);

  // Auto-repeat: no new push, the repeated bit, and the key queued again.
  PushKey(KB_A, true);
  PushKey(KB_A, true);
  begin();
  EXPECT_EQ(Keyboard.states[KB_A], KS_ON | KS_REPEATED);
  EXPECT_EQ(Keyboard.key, KB_A);
  EXPECT_EQ(Keyboard.queuedKeys(), 1);
  end();

  PushKey(KB_A, false);
  begin();
  EXPECT_EQ(Keyboard.states[KB_A], KS_RELEASED);
  EXPECT_EQ(Keyboard.key, KB_A);  // the second repeat, from the queue
  end();
  EXPECT_EQ(Keyboard.states[KB_A], 0);
}

TEST_F(KeyboardTest, SecondPressWithinTheDoublePressTimeIsDouble) {
  activate();
  auto press = [&](Int frames_before) {
    for (Int i = 0; i < frames_before; i++) frame();
    PushKey(KB_SPACE, true);
    PushKey(KB_SPACE, false);
    begin();
    Byte state = Keyboard.states[KB_SPACE];
    end();
    return state;
  };
  EXPECT_EQ(press(0), KS_PUSHED | KS_RELEASED);
  EXPECT_EQ(press(11), KS_PUSHED | KS_RELEASED | KS_DOUBLE);  // 0.2 s later
  EXPECT_EQ(press(0), KS_PUSHED | KS_RELEASED);               // right after: a first press again
  EXPECT_EQ(press(20), KS_PUSHED | KS_RELEASED);              // 0.35 s later: too late
}

TEST_F(KeyboardTest, LeftAltF4ClosesUnlessCloseIsIgnored) {
  struct Case {
    Byte alt;
    UInt flags;
    Bool closes;
  } cases[] = {
      {KB_LALT, 0, true},
      {KB_RALT, 0, false},
      {KB_LALT, APPF_IGNORE_CLOSE, false},
  };
  activate();
  for (const Case& c : cases) {
    Application.flags = c.flags;
    Application.exit_requested = false;
    PushKey(c.alt, true);
    PushKey(KB_F4, true);
    begin();
    EXPECT_EQ(Application.exit_requested, c.closes) << Int(c.alt) << " " << c.flags;
    // Closing eats both keys: nothing of them is left for the game.
    if (c.closes) {
      EXPECT_EQ(Keyboard.states[KB_F4], KS_ON);
    }
    end();
    PushKey(KB_F4, false);
    PushKey(c.alt, false);
    frame();
  }
}

struct KeyboardDisplayTest : ShellTest {
  KeyboardDisplayTest() { with_display = true; }
};

TEST_F(KeyboardDisplayTest, LeftAltEnterTogglesFullScreenWithItsFlag) {
  struct Case {
    Byte alt, extra;
    UInt flags;
    Int toggles;
  } cases[] = {
      {KB_LALT, 0, APPF_ALT_ENTER, 1},
      {KB_LALT, KB_LSHIFT, APPF_ALT_ENTER, 1},  // Shift: to the window's size
      {KB_LALT, 0, 0, 0},
      {KB_RALT, 0, APPF_ALT_ENTER, 0},
      {KB_LALT, KB_RCTRL, APPF_ALT_ENTER, 0},
  };
  activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Int(c.alt) << " " << Int(c.extra) << " " << c.flags);
    Application.flags = c.flags;
    display.toggles = 0;
    PushKey(c.alt, true);
    if (c.extra) PushKey(c.extra, true);
    PushKey(KB_ENTER, true);
    begin();
    EXPECT_EQ(display.toggles, c.toggles);
    if (c.toggles) {
      EXPECT_EQ(display.toggled_to_window_size, c.extra == KB_LSHIFT);
      // Both keys are eaten: the game sees neither pushed.
      EXPECT_EQ(Keyboard.states[KB_ENTER], KS_ON);
      EXPECT_EQ(Keyboard.states[KB_LALT], KS_ON);
    }
    EXPECT_FALSE(Application.exit_requested);
    end();
    PushKey(KB_ENTER, false);
    if (c.extra) PushKey(c.extra, false);
    PushKey(c.alt, false);
    frame();
  }
}

TEST_F(KeyboardTest, CaretStaysLitWhileAKeyIsHeldThenBlinks) {
  activate();
  PushKey(KB_A, true);
  for (Int i = 0; i < 20; i++) {
    frame();
    ASSERT_FALSE(Keyboard.caret_phase);
    ASSERT_EQ(Keyboard.caret_time, 0);
  }
  PushKey(KB_A, false);
  frame();  // released this frame: the caret starts counting
  // Frames of 16 ms: the phase flips once a frame passes 0.2 s.
  Int flips = 0;
  Bool phase = Keyboard.caret_phase;
  for (Int i = 0; i < 26; i++) {
    frame();
    if (Keyboard.caret_phase != phase) {
      flips++;
      phase = Keyboard.caret_phase;
    }
  }
  EXPECT_EQ(flips, 2);
}

TEST_F(KeyboardTest, CharactersQueueUpTo255AndComeOnePerFrame) {
  for (Int i = 0; i < 256; i++) Keyboard.queueChar(Char(0x100 + i));
  Keyboard.queueChar(u'\t');  // control characters are never queued
  EXPECT_EQ(Keyboard.queuedChars(), 255);
  for (Int i = 0; i < 255; i++) {
    begin();
    ASSERT_EQ(Keyboard.character, Char(0x100 + i));
    end();
  }
  begin();
  EXPECT_EQ(Keyboard.character, 0);
  end();
}

Byte FocusType = 0;

// A text field with the focus for the test's length.
struct FieldFocused {
  FieldFocused() {
    GuiHook.focusType = [] { return FocusType; };
    FocusType = GO_TEXTLINE;
  }
  ~FieldFocused() {
    GuiHook.focusType = nullptr;
    FocusType = 0;
  }
};

TEST_F(KeyboardTest, TextEventsAndControlLetters) {
  activate();
  FieldFocused field;  // text reaches the keyboard for a field
  frame();
  PushText("é😀");
  begin();
  EXPECT_EQ(Keyboard.character, u'é');
  end();
  begin();
  EXPECT_EQ(Keyboard.character, 0xD83D);  // the emoji as its surrogate pair
  end();
  frame();

  // With Control the letters and digits type their character themselves.
  // A letter is the layout's (sym), digits keep their place.
  struct Case {
    Byte extra;
    Byte key;
    SDL_Keycode sym;
    Char expect;
  } cases[] = {
      {0, Byte('C'), 0, u'c'},
      {KB_LSHIFT, Byte('C'), 0, u'C'},
      {0, Byte(KB_0 + 5), 0, u'5'},
      {KB_RALT, Byte('C'), 0, 0},
      {0, Byte('Q'), SDLK_a, u'a'},               // the key marked A on a French keyboard
      {KB_LSHIFT, Byte('Z'), SDLK_y, u'Y'},       // the key marked Y on a German one
      {0, Byte('M'), SDLK_COMMA, 0},              // a French comma is no letter
      {0, 0xBA, SDLK_m, u'm'},                    // and the French M is one
      {0, Byte('C'), SDL_Keycode(0x441), u'c'},   // a Cyrillic layout keeps the place's letter
      {0, Byte(KB_0 + 1), SDLK_AMPERSAND, u'1'},  // the French 1 key
  };
  for (const Case& c : cases) {
    PushKey(KB_LCTRL, true);
    if (c.extra) PushKey(c.extra, true);
    PushKey(c.key, true, c.sym);
    begin();
    EXPECT_EQ(Keyboard.character, c.expect) << Int(c.key);
    EXPECT_TRUE(Keyboard.ctrl);
    end();
    PushKey(c.key, false);
    if (c.extra) PushKey(c.extra, false);
    PushKey(KB_LCTRL, false);
    frame();
    EXPECT_FALSE(Keyboard.on(KB_LCTRL));
  }
}

TEST_F(KeyboardTest, KeysHeldWhenTheApplicationLosesTheFocusAreReleased) {
  activate();
  PushKey(KB_LSHIFT, true);
  frame();
  EXPECT_TRUE(Keyboard.on(KB_LSHIFT));
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  begin();
  EXPECT_EQ(Keyboard.states[KB_LSHIFT], KS_RELEASED);
  end();
}

// Text typed with no field to take it is dropped at the frame's end. A
// person presses Enter to open a text line and types on at once: on a slow
// frame the Enter and the letters come together, before the line has the
// focus. What came after the Enter in the events' order is the line's;
// what came before it (a key held to walk) is not.
TEST_F(KeyboardTest, TextTypedAfterTheEnterThatGaveTheFocusReachesTheField) {
  activate();
  GuiHook.focusType = [] { return FocusType; };
  auto key = [](Byte k, CChar8* text) {
    PushKey(k, true);
    if (text) PushText(text);
  };
  // Walking: the w's wait for a field that never takes the focus.
  key(Byte('W'), "w");
  frame();
  FocusType = GO_TEXTLINE;
  frame();
  EXPECT_TRUE(Keyboard.ime_on);
  EXPECT_EQ(Keyboard.queuedChars(), 0);
  FocusType = 0;
  frame();

  // One frame: a w repeat, Enter, then "hi"; the line takes the focus in it.
  key(Byte('W'), "w");
  PushKey(Byte('W'), false);
  key(KB_ENTER, nullptr);
  key(Byte('H'), "h");
  key(Byte('I'), "i");
  begin();
  EXPECT_TRUE(Keyboard.pushed(KB_ENTER));
  FocusType = GO_TEXTLINE;
  Keyboard.imeEnable(true);  // as the focus given in the frame turns it on
  end();
  std::u16string got;
  for (Int f = 0; f < 4; f++) {
    begin();
    if (Keyboard.character) got += Keyboard.character;
    end();
  }
  EXPECT_EQ(got, u"hi");

  // With the focus held, text goes straight to the field.
  key(Byte('J'), "j");
  begin();
  EXPECT_EQ(Keyboard.character, u'j');
  end();
  FocusType = 0;
  frame();
  GuiHook.focusType = nullptr;
}

TEST_F(KeyboardTest, CompositionReachesTheKeyboardWhileATextFieldHasTheFocus) {
  GuiHook.focusType = [] { return FocusType; };
  auto compose = [&](CChar8* text, Int start, Int length) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = WindowId();
    std::strncpy(e.edit.text, text, sizeof(e.edit.text) - 1);
    e.edit.start = start;
    e.edit.length = length;
    Push(e);
    frame();
  };
  FocusType = 0;
  frame();
  compose("ni", 2, 0);
  EXPECT_FALSE(Keyboard.ime_text.is());

  FocusType = GO_TEXTLINE;
  frame();
  EXPECT_TRUE(Keyboard.ime_on);
  compose("nihao", 2, 3);
  EXPECT_EQ(U(Keyboard.ime_text), u"nihao");
  EXPECT_EQ(Keyboard.ime_cursor, 2);
  EXPECT_EQ(Keyboard.ime_clause_start, 2);
  EXPECT_EQ(Keyboard.ime_clause_end, 5);

  FocusType = 0;
  frame();
  EXPECT_FALSE(Keyboard.ime_text.is());
  GuiHook.focusType = nullptr;
}

/******************************************************************************/
// Shortcuts.

void SetFrame(Byte key, Char character, Bool ctrl, Bool shift, Byte alt_key, Bool win) {
  Keyboard = KeyboardClass();
  Keyboard.key = key;
  Keyboard.character = character;
  if (key) Keyboard.states[key] = KS_ON | KS_PUSHED;
  Keyboard.ctrl = ctrl;
  Keyboard.shift = Keyboard.shift_text = shift;
  if (alt_key) Keyboard.states[alt_key] = KS_ON;
  Keyboard.alt = alt_key != 0;
  Keyboard.win = win;
}

TEST(KeyShortcutTest, PushedMatchesTheModifiersExactly) {
  using K = KeyShortcut;
  struct Case {
    KeyShortcut shortcut;
    Byte key;
    Char character;
    Bool ctrl, shift;
    Byte alt;
    Bool win, pushed;
  } cases[] = {
      {{K::CTRL, K::KEY, KB_F4}, KB_F4, 0, true, false, 0, false, true},
      {{K::CTRL2, K::KEY, KB_F4}, KB_F4, 0, true, false, 0, false, true},
      {{K::CTRL, K::KEY, KB_F4}, KB_F4, 0, true, true, 0, false, false},  // Shift too
      {{K::CTRL, K::KEY, KB_F4}, KB_F4, 0, false, false, 0, false, false},
      {{K::SHIFT | K::ALT, K::KEY, KB_ENTER}, KB_ENTER, 0, false, true, KB_RALT, false, true},
      {{K::WIN2, K::KEY, KB_A}, KB_A, 0, false, false, 0, true, true},
      {{0, K::KEY, KB_A}, Byte('B'), 0, false, false, 0, false, false},
      {{K::CTRL, K::CHARACTER, u'z'}, 0, u'z', true, true, 0, false, true},  // Shift is not looked at
      {{K::ALT, K::CHARACTER, u'z'}, 0, u'z', false, false, KB_LALT, false, true},
      {{K::ALT, K::CHARACTER, u'z'}, 0, u'z', false, false, KB_RALT, false, false},  // only Left Alt counts
      {{0, K::CHARACTER, u'z'}, 0, u'z', false, false, KB_RALT, false, true},
      {{0, 2, u'z'}, 0, u'z', false, false, 0, false, false},  // no such kind
      {{}, 0, 0, false, false, 0, false, false},                  // none: not even in a frame without typing
      {{0, K::KEY, 0}, 0, 0, false, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SetFrame(c.key, c.character, c.ctrl, c.shift, c.alt, c.win);
    EXPECT_EQ(c.shortcut.pushed(), c.pushed) << Int(c.shortcut.flags) << " " << c.shortcut.kind << " " << c.shortcut.code;
  }

  // A held key counts only with the repeat flag.
  SetFrame(KB_A, 0, false, false, 0, false);
  Keyboard.states[KB_A] = KS_ON | KS_REPEATED;
  EXPECT_FALSE((KeyShortcut{0, K::KEY, KB_A}.pushed()));
  EXPECT_TRUE((KeyShortcut{K::REPEAT, K::KEY, KB_A}.pushed()));
  Keyboard = KeyboardClass();
}

TEST(KeyShortcutTest, Texts) {
  using K = KeyShortcut;
  struct Case {
    KeyShortcut shortcut;
    CChar* text;
  } cases[] = {
      {{K::CTRL | K::SHIFT, K::KEY, 0x53}, u"Ctrl+Shift+S"},
      {{K::ALT | K::WIN | K::CTRL2, K::KEY, KB_F4}, u"Ctrl+Win+Alt+F4"},
      {{0, K::KEY, 0xDC}, u"\\"},
      {{0, K::KEY, 0xFB}, u"ZoomIn"},
      {{K::CTRL, K::KEY, 0x07}, u"Ctrl+"},  // a key without a name
      {{0, K::KEY, 0x100}, u""},
      {{K::CTRL, K::CHARACTER, u'a'}, u"Ctrl+A"},
      {{K::CTRL, K::CHARACTER, u'A'}, u"Ctrl+Shift+A"},
      {{K::ALT | K::SHIFT, K::CHARACTER, u'ż'}, u"Alt+Ż"},  // Shift comes from the character alone
      {{0, K::CHARACTER, u' '}, u"Space"},
      {{K::WIN2, K::CHARACTER, u'`'}, u"Win+Tilde"},
      {{K::CTRL, K::CHARACTER, 0}, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(U(c.shortcut.asText()), c.text);
}

TEST(KeyShortcutTest, EatingTakesTheNextKeyOrCharacter) {
  Keyboard = KeyboardClass();
  Keyboard.push(KB_A);
  Keyboard.push(Byte('B'));
  Keyboard.queueChar(u'x');
  Keyboard.queueChar(u'y');
  Keyboard.nextKey();
  Keyboard.nextChar();
  KeyShortcut{0, KeyShortcut::KEY, KB_A}.eat();
  EXPECT_EQ(Keyboard.key, Byte('B'));
  EXPECT_EQ(Keyboard.character, u'y');
  EXPECT_EQ(Keyboard.states[KB_A], KS_ON);

  KeyShortcut{0, KeyShortcut::CHARACTER, u'y'}.eat();
  EXPECT_EQ(Keyboard.character, 0);
  EXPECT_EQ(Keyboard.key, 0);
  Keyboard = KeyboardClass();
}

/******************************************************************************/
// The scan-code table.

TEST(KeyTableTest, EveryNamedKeyHasAScanCodeThatComesBack) {
  Int named = 0;
  for (Int k = 1; k < 256; k++) {
    if (!KeyboardClass::Name(Byte(k))) continue;
    named++;
    if (k == 0xFB || k == 0xFC) {  // zoom keys: the window system has no scan code for them
      EXPECT_EQ(InputScanOf(Byte(k)), 0);
      continue;
    }
    Int scan = InputScanOf(Byte(k));
    ASSERT_NE(scan, 0) << KeyboardClass::Name(Byte(k));
    EXPECT_EQ(InputKeyOf(scan), k) << KeyboardClass::Name(Byte(k));
  }
  EXPECT_EQ(named, 115);

  // Second scan codes of a key, and keys without a name.
  struct Case {
    SDL_Scancode scan;
    Byte key;
  } cases[] = {{SDL_SCANCODE_KP_ENTER, KB_ENTER}, {SDL_SCANCODE_NONUSHASH, 0xDC}, {SDL_SCANCODE_MENU, KB_MENU},
               {SDL_SCANCODE_F24, 0x87},         {SDL_SCANCODE_UNKNOWN, 0},      {SDL_SCANCODE_KP_HEXADECIMAL, 0}};
  for (const Case& c : cases) EXPECT_EQ(InputKeyOf(c.scan), c.key) << Int(c.scan);
  EXPECT_EQ(InputKeyOf(-1), 0);
  EXPECT_EQ(InputKeyOf(100000), 0);
}

} // namespace
} // namespace ZR::test
