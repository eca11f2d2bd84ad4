#pragma once
// The keyboard: the state of every key for the current frame, one queued key
// and one queued character per frame, the modifier summary, the caret's
// blinking phase for text fields, the input method's composition, key names
// and the keyboard shortcut of menus and buttons.
//
// Keys are numbered 0..255 by the engine's key numbers (KB_ constants). Each
// key has a state byte: 0x01 on, 0x02 pushed this frame, 0x04 released this
// frame, 0x08 pushed again within the double-press time, 0x20 repeated (a
// press while already held). The end of every frame keeps only 0xC1.
//
// Presses, releases and characters arrive from the window's events; the
// modifier keys are also polled every frame from the keys the window system
// reports held, so a release missed while another window had the focus is
// still seen. Main thread only.

#include "core/str.h"

namespace ZR {

// Key numbers.
enum : Byte {
  KB_BACK = 0x08,
  KB_TAB = 0x09,
  KB_ENTER = 0x0D,
  KB_PAUSE = 0x13,
  KB_CAPS = 0x14,
  KB_ESC = 0x1B,
  KB_SPACE = 0x20,
  KB_PGUP = 0x21,
  KB_PGDN = 0x22,
  KB_END = 0x23,
  KB_HOME = 0x24,
  KB_LEFT = 0x25,
  KB_UP = 0x26,
  KB_RIGHT = 0x27,
  KB_DOWN = 0x28,
  KB_PRINT = 0x2A,
  KB_INS = 0x2D,
  KB_DEL = 0x2E,
  KB_0 = 0x30,
  KB_9 = 0x39,
  KB_A = 0x41,
  KB_Z = 0x5A,
  KB_LWIN = 0x5B,
  KB_RWIN = 0x5C,
  KB_MENU = 0x5D,
  KB_NP0 = 0x60,
  KB_F1 = 0x70,
  KB_F4 = 0x73,
  KB_F12 = 0x7B,
  KB_NUM = 0x90,
  KB_SCROLL = 0x91,
  KB_LSHIFT = 0xA0,
  KB_RSHIFT = 0xA1,
  KB_LCTRL = 0xA2,
  KB_RCTRL = 0xA3,
  KB_LALT = 0xA4,
  KB_RALT = 0xA5,
  KB_NAV_BACK = 0xA6,  // "NavigateBackward"
  KB_FIND = 0xAA,
};

// State bits of keys, mouse buttons, touches and pad buttons.
enum : Byte {
  KS_ON = 0x01,
  KS_PUSHED = 0x02,
  KS_RELEASED = 0x04,
  KS_DOUBLE = 0x08,
  KS_TAPPED = 0x10,   // mouse buttons and touches
  KS_REPEATED = 0x20, // keys
  KS_KEEP = 0xC1,     // what a frame's end keeps
};

class KeyboardClass {
 public:
  // Modifiers: a key of the pair is on or pushed this frame.
  Bool ctrl = false, shift = false, shift_text = false, alt = false, win = false;
  Bool caret_phase = false;  // blinking caret of text fields
  Bool ime_on = false;       // text input: typed characters and the input method's composition reach the keyboard

  Byte states[256] = {};
  Byte key = 0;        // the key taken from the queue for this frame, 0 when none
  Char character = 0;  // the character taken from the queue for this frame, 0 when none

  Int last_pushed = -1;  // the key pushed most recently while it stays on
  Int double_key = -1;   // the key whose next push counts as a double press
  Int ime_cursor = 0;    // cursor in the composition
  Flt caret_time = 0;
  Flt caret_period = 0.2f;
  Flt last_press_time = 0;
  Int ime_clause_start = -1, ime_clause_end = -1;  // the composition clause around the cursor
  Str ime_text;                                     // the composition

  Bool on(Byte k) const { return states[k] & KS_ON; }
  Bool pushed(Byte k) const { return states[k] & KS_PUSHED; }
  Bool released(Byte k) const { return states[k] & KS_RELEASED; }
  Bool doublePushed(Byte k) const { return states[k] & KS_DOUBLE; }
  Bool repeated(Byte k) const { return states[k] & KS_REPEATED; }
  Int queuedKeys() const { return _key_count; }
  Int queuedChars() const { return _char_count; }

  void create();
  void del();
  void clear();  // end of the frame: character and key 0, every state masked with 0xC1

  // From the window's events.
  void push(Byte k);
  void release(Byte k);
  void queueChar(Char c);  // below 32 ignored; at most 255 queued
  // A character of the window system's text input. It is queued while a
  // text field (or a list, for its search) has the focus; otherwise it
  // waits until the frame's end for a field to take the focus with the
  // Enter pressed before it (see imeEnable).
  void typed(Char c);
  void composition(const Str& text, Int cursor, Int selected);

  void acquire();             // by the application's activity: keys held while inactive are released
  // Text input on or off. On drops the characters queued before, and the
  // ones typed while no field had the focus, except those typed after this
  // frame's Enter: a person presses Enter to open a text line and types on
  // at once, and a slow frame takes both together.
  void imeEnable(Bool on);
  Byte nextKey();             // the next queued key becomes this frame's key (0 when none)
  Char nextChar();            // the same for the character queue
  void eat(Int k);            // this frame's key k is used up: the next key and character replace it
  void eatAll();              // everything of this frame and both queues are used up
  void eatStates();           // every key state masked with 0xC1 and no key this frame; queues kept

  static CChar8* Name(Byte k);  // null when the key has no name

 private:
  Byte _char_pos = 0, _char_count = 0;
  Byte _key_pos = 0, _key_count = 0;
  Byte _key_queue[256] = {};
  Char _char_queue[256] = {};
  // Typed while no field had the focus, each with the count of key pushes
  // before it; dropped at the frame's end.
  Byte _waiting_count = 0;
  Char _waiting[255] = {};
  UInt _waiting_after[255] = {};
  UInt _pushes = 0;             // key pushes since the frame's start
  UInt _enter_push = 0;         // the count at this frame's Enter push; 0: none
};
extern KeyboardClass Keyboard;

// Per frame, from the input devices' update.
void KeyboardUpdate();

// A keyboard shortcut of a menu or button.
struct KeyShortcut {
  enum : Byte {
    CTRL = 0x01,
    SHIFT = 0x02,
    ALT = 0x04,
    WIN = 0x08,
    CTRL2 = 0x10,
    WIN2 = 0x20,
    REPEAT = 0x40,  // also while the key repeats, not only on its push
  };
  enum : Int { CHARACTER = 0, KEY = 1 };

  Byte flags = 0;
  Int kind = CHARACTER;
  UShort code = 0;  // the character, or the key number

  Bool pushed() const;
  void eat() const;
  Str asText() const;
};

} // namespace ZR
