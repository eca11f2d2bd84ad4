#include "app/keyboard.h"
#include "core/global_order.h"

#include "app/application.h"
#include "app/gui_seam.h"
#include "app/present.h"
#include "core/log.h"
#include "core/time.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

namespace ZR {

KeyboardClass Keyboard ZR_GLOBAL(Keyboard);
ZR_GLOBAL_MARK(Keyboard);

/******************************************************************************/
// Names.

static CChar8* const* BuildNames() {
  static CChar8* names[256] = {};
  struct Named { Byte key; CChar8* name; };
  static const Named Table[] = {
      {0x08, "Backspace"}, {0x09, "Tab"}, {0x0D, "Enter"}, {0x13, "Pause"}, {0x14, "CapsLock"}, {0x1B, "Escape"},
      {0x20, "Space"}, {0x21, "PageUp"}, {0x22, "PageDown"}, {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"},
      {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"}, {0x2A, "PrintScreen"}, {0x2D, "Insert"}, {0x2E, "Delete"},
      {0x5B, "LeftWin"}, {0x5C, "RightWin"}, {0x5D, "Menu"}, {0x6A, "NumPad*"}, {0x6B, "NumPad+"},
      {0x6D, "NumPad-"}, {0x6E, "NumPadDel"}, {0x6F, "NumPad/"}, {0x90, "NumLock"}, {0x91, "ScrollLock"},
      {0xA0, "LeftShift"}, {0xA1, "RightShift"}, {0xA2, "LeftControl"}, {0xA3, "RightControl"},
      {0xA4, "LeftAlt"}, {0xA5, "RightAlt"}, {0xA6, "NavigateBackward"}, {0xA7, "NavigateForward"},
      {0xAA, "Find"}, {0xAD, "VolumeMute"}, {0xAE, "VolumeDown"}, {0xAF, "VolumeUp"}, {0xB0, "MediaNext"},
      {0xB1, "MediaPrevious"}, {0xB2, "MediaStop"}, {0xB3, "MediaPlay"}, {0xBA, ";"}, {0xBB, "="}, {0xBC, ","},
      {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"}, {0xC0, "Tilde"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"},
      {0xDE, "'"}, {0xFB, "ZoomIn"}, {0xFC, "ZoomOut"},
  };
  for (const Named& n : Table) names[n.key] = n.name;
  static const CChar8* const Digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const CChar8* const Letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                            "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const CChar8* const NumPad[10] = {"NumPad0", "NumPad1", "NumPad2", "NumPad3", "NumPad4",
                                           "NumPad5", "NumPad6", "NumPad7", "NumPad8", "NumPad9"};
  static const CChar8* const F[12] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  for (Int i = 0; i < 10; i++) names[0x30 + i] = Digits[i], names[0x60 + i] = NumPad[i];
  for (Int i = 0; i < 26; i++) names[0x41 + i] = Letters[i];
  for (Int i = 0; i < 12; i++) names[0x70 + i] = F[i];
  return names;
}

CChar8* KeyboardClass::Name(Byte k) {
  static CChar8* const* names = BuildNames();
  return names[k];
}

/******************************************************************************/
// Life and the frame's end.

void KeyboardClass::create() {
  if (LogInit) LogLine(Str("Keyboard.create"));
  // The window system has no keyboard device apart from its key events: the
  // keyboard works from the window's events, and the modifier poll reads the
  // keys those events left held.
}

void KeyboardClass::del() {}

void KeyboardClass::clear() {
  character = 0;
  eatStates();
  // What was typed while no field had the focus, and no field took it in
  // this frame, was typed for something else (a key held to walk).
  _waiting_count = 0;
  _pushes = _enter_push = 0;
}

/******************************************************************************/
// Events.

void KeyboardClass::push(Byte k) {
  if (!k) return;
  _pushes++;
  if (k == KB_ENTER && !(states[k] & KS_ON)) _enter_push = _pushes;
  if (_key_count < 255) _key_queue[Byte(_key_pos + _key_count++)] = k;
  Byte& s = states[k];
  if (s & KS_ON) {
    s |= KS_REPEATED;
    return;
  }
  last_pushed = k;
  s |= KS_ON | KS_PUSHED;
  if (double_key == k && Time.appTime() - last_press_time <= 0.25f + Time.frameTime()) {
    s |= KS_DOUBLE;
    double_key = -1;
  } else {
    double_key = k;
    last_press_time = Time.appTime();
  }
}

void KeyboardClass::release(Byte k) {
  Byte& s = states[k];
  if (s & KS_ON) s = Byte((s & ~KS_ON) | KS_RELEASED);
}

void KeyboardClass::queueChar(Char c) {
  if (c < 32 || _char_count >= 255) return;
  _char_queue[Byte(_char_pos + _char_count++)] = c;
}

void KeyboardClass::typed(Char c) {
  // A list with the focus searches its rows by what is typed.
  if (ime_on || (GuiHook.focusType && GuiHook.focusType() == GO_LIST)) return queueChar(c);
  if (c < 32 || _waiting_count >= Elms(_waiting)) return;
  _waiting[_waiting_count] = c;
  _waiting_after[_waiting_count++] = _pushes;
}

void KeyboardClass::composition(const Str& text, Int cursor, Int selected) {
  if (!ime_on) return;
  ime_text = text;
  ime_cursor = cursor;
  if (text.is()) {
    ime_clause_start = cursor;
    ime_clause_end = cursor + Max(selected, 0);
  } else {
    ime_clause_start = ime_clause_end = -1;
  }
}

void KeyboardClass::acquire() {
  if (Application.active) return;
  for (Byte& s : states)
    if (s & KS_ON) s = Byte((s & ~KS_ON) | KS_RELEASED);
}

// Text input follows: characters are typed only while a text field has
// the focus. Characters queued before the field took it were typed for
// something else (a key held to walk repeats into the queue at every
// frame's pace) and are dropped. The window system's text comes all the
// time, in the order of the key events: what came after the Enter that
// opened the field was typed into it.
void KeyboardClass::imeEnable(Bool on) {
  if (ime_on == on) return;
  ime_on = on;
  if (on) {
    character = 0;
    _char_pos = _char_count = 0;
    for (Int i = 0; i < _waiting_count; i++)
      if (_enter_push && _waiting_after[i] >= _enter_push) queueChar(_waiting[i]);
    _waiting_count = 0;
  } else {  // a detached input method composes nothing any more
    ime_text.clear();
    ime_cursor = 0;
    ime_clause_start = ime_clause_end = -1;
  }
}

Byte KeyboardClass::nextKey() {
  if (!_key_count) return key = 0;
  key = _key_queue[_key_pos++];
  _key_count--;
  return key;
}

Char KeyboardClass::nextChar() {
  if (!_char_count) return character = 0;
  character = _char_queue[_char_pos++];
  _char_count--;
  return character;
}

void KeyboardClass::eat(Int k) {
  if (!InRange(k, 256)) return;
  if (key == k) {
    nextKey();
    nextChar();
  }
  states[k] &= KS_KEEP;
}

void KeyboardClass::eatAll() {
  character = 0;
  key = 0;
  _char_pos = _char_count = 0;
  _key_pos = _key_count = 0;
  for (Byte& s : states) s &= KS_KEEP;
}

void KeyboardClass::eatStates() {
  key = 0;
  for (Byte& s : states) s &= KS_KEEP;
}

/******************************************************************************/
// Per frame.

static Bool SystemKeyDown(Byte k) {
  Int scan = InputScanOf(k);
  return scan && OsKeyDown(scan);
}

void KeyboardUpdate() {
  KeyboardClass& kb = Keyboard;

  Byte focus = GuiHook.focusType ? GuiHook.focusType() : 0;
  Bool ime_wanted = (focus == GO_TEXTLINE || focus == GO_TEXTBOX);
  if (ime_wanted != kb.ime_on) kb.imeEnable(ime_wanted);

  if (Application.active) {
    // Without a keyboard device every modifier, Left Control included, is
    // polled from the keys the window system reports held.
    static const Byte Modifiers[] = {KB_RWIN, KB_LWIN, KB_RALT, KB_LALT, KB_RSHIFT, KB_LSHIFT, KB_RCTRL, KB_LCTRL};
    for (Byte k : Modifiers) {
      Bool down = SystemKeyDown(k);
      if (down && !kb.on(k)) kb.push(k);
      else if (!down && kb.on(k)) kb.release(k);
    }
  }

  // The caret stays lit while a key is held, then blinks.
  if (kb.last_pushed >= 0 && !kb.on(Byte(kb.last_pushed))) kb.last_pushed = -1;
  if (kb.last_pushed >= 0) {
    kb.caret_phase = false;
    kb.caret_time = 0;
  } else {
    kb.caret_time += Time.frameTime();
    if (kb.caret_time > kb.caret_period) {
      kb.caret_time = (kb.caret_time >= 2 * kb.caret_period) ? 0 : kb.caret_time - kb.caret_period;
      kb.caret_phase = !kb.caret_phase;
    }
  }

  auto held = [&](Byte a, Byte b) { return (kb.states[a] | kb.states[b]) & (KS_ON | KS_PUSHED); };
  kb.ctrl = held(KB_LCTRL, KB_RCTRL);
  kb.shift = kb.shift_text = held(KB_LSHIFT, KB_RSHIFT);
  kb.alt = held(KB_LALT, KB_RALT);
  kb.win = held(KB_LWIN, KB_RWIN);

  if (kb.on(KB_LALT) && !kb.ctrl && !kb.win) {
    if (!(Application.flags & APPF_IGNORE_CLOSE) && kb.pushed(KB_F4) && !kb.shift) {
      Application.close();
      kb.eat(KB_LALT);
      kb.eat(KB_F4);
    }
    if ((Application.flags & APPF_ALT_ENTER) && kb.pushed(KB_ENTER)) {
      if (AppDisplay) AppDisplay->toggle(kb.shift);
      kb.eat(KB_LALT);
      kb.eat(KB_ENTER);
    }
  }

  kb.nextKey();
  kb.nextChar();
}

/******************************************************************************/
// Shortcuts.

static Bool FlagsCtrl(Byte f) { return f & (KeyShortcut::CTRL | KeyShortcut::CTRL2); }
static Bool FlagsWin(Byte f) { return f & (KeyShortcut::WIN | KeyShortcut::WIN2); }

// A shortcut without a key or character is none: without this check it
// would match every frame in which nothing was typed.
Bool KeyShortcut::pushed() const {
  const KeyboardClass& kb = Keyboard;
  if (!code) return false;
  if (kind == KEY) {
    return code == kb.key && kb.ctrl == FlagsCtrl(flags) && kb.shift == Bool(flags & SHIFT) &&
           kb.alt == Bool(flags & ALT) && kb.win == FlagsWin(flags) && ((flags & REPEAT) || kb.pushed(Byte(code)));
  }
  if (kind == CHARACTER) {
    return code == kb.character && kb.ctrl == FlagsCtrl(flags) && kb.on(KB_LALT) == Bool(flags & ALT) &&
           kb.win == FlagsWin(flags);
  }
  return false;
}

void KeyShortcut::eat() const {
  KeyboardClass& kb = Keyboard;
  if (kind == KEY) {
    if (code < 256) kb.eat(code);
  } else if (kind == CHARACTER && code == kb.character) {
    kb.nextChar();
    kb.nextKey();
  }
}

Str KeyShortcut::asText() const {
  Str s;
  if (!code) return s;
  if (FlagsCtrl(flags)) s += u"Ctrl+";
  if (FlagsWin(flags)) s += u"Win+";
  if (kind == CHARACTER) {
    Char c = Char(code);
    if (CharFlags(c) & CharFlag::Upper) s += u"Shift+";
    if (flags & ALT) s += u"Alt+";
    if (c == ' ') s += u"Space";
    else if (c == '`') s += u"Tilde";
    else s += ToUpper(c);
  } else {
    if (flags & SHIFT) s += u"Shift+";
    if (flags & ALT) s += u"Alt+";
    if (code < 256) s += KeyboardClass::Name(Byte(code));
  }
  return s;
}

} // namespace ZR
