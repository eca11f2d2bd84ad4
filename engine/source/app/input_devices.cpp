/*
 * Passes each life-cycle and per-frame call on to the keyboard, mouse, joypads and touches, and
 * edits text fields from the global Keyboard. KeyboardUpdate takes one key and one character from
 * the queues; TextEditKeys then brings cursor and selection into range, handles the editing keys
 * in a switch and turns to shortcuts and typing. Input a field handles is eaten, so that later
 * readers in the same frame do not act on it again.
 */
#include "app/input_devices.h"

#include "app/application.h"
#include "app/joypad.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "core/log.h"
#include "core/util.h"
#include "platform/input/input.h"

namespace ZR {

InputDevicesClass InputDevices;

Bool InputDevicesClass::create() {
  if (LogInit) {
    LogLine(Str("InputDevicesClass.create"));
    LogLine(Str("DirectInput8Create"));
  }
  if (!InputPadsStart()) return false;
  // Set only once the controller part has started, so that del stops it exactly when there is
  // something to stop.
  _created = true;
  Keyboard.create();
  Mouse.create();
  // Listed before the acquire below, which walks Joypads and would otherwise miss the pads
  // connected at start.
  JoypadsList();
  if (Application.active) acquire();
  return true;
}

// Serves activation and deactivation alike: Keyboard.acquire releases the held keys while the
// application is inactive, and each pad with a device hands Application.active on to it.
void InputDevicesClass::acquire() {
  Keyboard.acquire();
  Mouse.reset();
  for (Joypad& p : Joypads) p.acquire();
}

void InputDevicesClass::update() {
  KeyboardUpdate();
  MouseUpdate();
  for (Joypad& p : Joypads) p.update();
  TouchesUpdate();
}

void InputDevicesClass::clear() {
  Keyboard.clear();
  Mouse.clear();
  for (Joypad& p : Joypads) p.clear();
  TouchesClear();
}

void InputDevicesClass::del() {
  // Pads close their devices first, while the controller part that opened them is still running.
  JoypadsDel();
  Mouse.del();
  Keyboard.del();
  TouchesDel();
  if (_created) InputPadsStop();
  _created = false;
}

/******************************************************************************/
// Text fields.

static void DeleteSelection(Str& text, TextEditState& edit) {
  // The selection may start on either side of the cursor: sel 7 with cursor 3 removes 4 characters
  // from 3 on and leaves the cursor at 3.
  Int from = Min(edit.sel, edit.cursor), to = Max(edit.sel, edit.cursor);
  text.remove(from, to - from);
  edit.cursor = from;
  edit.sel = -1;
}

Bool TextEditDelete(Str& text, TextEditState& edit) {
  if (edit.sel >= 0) {
    DeleteSelection(text, edit);
  } else {
    text.clear();
    edit.cursor = 0;
  }
  edit.sel = -1;
  return true;
}

void TextEditCopy(const Str& text, const TextEditState& edit) {
  if (edit.sel < 0) {
    ClipSet(text, true);
    return;
  }
  Int from = Min(edit.sel, edit.cursor), to = Max(edit.sel, edit.cursor);
  Str part;
  part.reserve(to - from);
  for (Int i = from; i < to; i++) part += text[i];
  ClipSet(part, true);
}

static Bool Cut(Str& text, TextEditState& edit) {
  // Refused before the removal as well, or a password field would lose text that never reached the
  // clipboard.
  if (edit.password) return false;
  TextEditCopy(text, edit);
  return TextEditDelete(text, edit);
}

static enum CharType TypeOf(Char c) { return CharType(c); }

Bool TextEditKeys(Str& text, TextEditState& edit) {
  KeyboardClass& kb = Keyboard;
  // Mouse button 4 acts as Backspace for the switch only; kb.key itself is not changed.
  Byte key = Mouse.pushed(4) ? Byte(KB_BACK) : kb.key;
  if (!key && !kb.character) return false;

  Int length = text.length();
  // The text may have changed since the last call, so positions beyond its end are pulled back
  // before they are used as indexes.
  if (edit.cursor > length || edit.cursor < 0) edit.cursor = length;
  if (edit.sel > length) edit.sel = length;
  Bool changed = false;
  Bool ctrl = kb.ctrl, shift = kb.shift_text;

  switch (key) {
    case KB_BACK:
      if (edit.sel >= 0) {
        DeleteSelection(text, edit);
        changed = true;
      } else if (edit.cursor > 0) {
        if (ctrl) {
          enum CharType type = TypeOf(text[edit.cursor - 1]);
          // The selection serves as the range to delete: sel keeps the old cursor while the cursor
          // walks back over characters of one type.
          edit.sel = edit.cursor;
          while (edit.cursor > 0 && TypeOf(text[edit.cursor - 1]) == type) edit.cursor--;
          DeleteSelection(text, edit);
        } else {
          text.remove(--edit.cursor, 1);
        }
        changed = true;
      }
      kb.eatAll();
      break;

    case KB_END:
    case KB_HOME:
      if (shift) {
        if (edit.sel < 0) edit.sel = edit.cursor;
      } else {
        edit.sel = -1;
      }
      edit.cursor = (key == KB_END) ? text.length() : 0;
      kb.eatAll();
      break;

    case KB_LEFT:
      // Without Shift a selection only collapses to its left edge: sel 2 with cursor 6 puts the
      // cursor at 2 and moves no further.
      if (edit.sel >= 0 && !shift) {
        edit.cursor = Min(edit.cursor, edit.sel);
        edit.sel = -1;
      } else {
        if (shift && edit.sel < 0) edit.sel = edit.cursor;
        if (edit.cursor > 0) {
          Char passed = text[--edit.cursor];
          // A word jump: back over spaces and characters of the kind just passed.
          if (ctrl)
            while (edit.cursor > 0) {
              Char c = text[edit.cursor - 1];
              if (c != ' ' && TypeOf(c) != TypeOf(passed)) break;
              passed = c;
              edit.cursor--;
            }
        }
      }
      kb.eatAll();
      break;

    case KB_RIGHT:
      if (edit.sel >= 0 && !shift) {
        edit.cursor = Max(edit.cursor, edit.sel);
        edit.sel = -1;
      } else {
        if (shift && edit.sel < 0) edit.sel = edit.cursor;
        if (edit.cursor < text.length()) {
          // Ctrl passes the run of one type and then the spaces behind it, so the cursor lands
          // where the next run begins.
          enum CharType type = TypeOf(text[edit.cursor++]);
          if (ctrl) {
            while (edit.cursor < text.length() && TypeOf(text[edit.cursor]) == type) edit.cursor++;
            while (edit.cursor < text.length() && text[edit.cursor] == ' ') edit.cursor++;
          }
        }
      }
      kb.eatAll();
      break;

    case KB_DEL:
      if (shift) break;  // Shift+Delete cuts, below
      if (edit.sel >= 0) {
        DeleteSelection(text, edit);
        changed = true;
      } else if (edit.cursor < text.length()) {
        if (ctrl) {
          // Ctrl+Delete takes leading spaces, one run of a single type and the spaces after it;
          // the cursor stays put while end moves ahead.
          Int end = edit.cursor;
          while (end < text.length() && text[end] == ' ') end++;
          if (end < text.length()) {
            enum CharType type = TypeOf(text[end]);
            while (end < text.length() && TypeOf(text[end]) == type) end++;
          }
          while (end < text.length() && text[end] == ' ') end++;
          edit.sel = end;
          DeleteSelection(text, edit);
        } else {
          text.remove(edit.cursor, 1);
        }
        changed = true;
      }
      kb.eatAll();
      break;
  }

  // Read again because a case above that ate the input left both at zero; no shortcut below
  // matches then, and the typing loop finds nothing.
  Char c = kb.character;
  key = kb.key;
  if (ctrl && (key == KB_INS || c == 'c')) {
    if (!edit.password) TextEditCopy(text, edit);
    kb.eatAll();
  } else if ((shift && key == KB_INS) || (ctrl && c == 'v')) {
    if (edit.sel >= 0) {
      // Deleted before the insert, since this moves the cursor to where the clipboard text has to
      // go.
      DeleteSelection(text, edit);
      changed = true;
    }
    Str clip = ClipGet(true);
    if (clip.is()) {
      text.insert(edit.cursor, clip);
      edit.cursor += clip.length();
      changed = true;
    }
    kb.eatAll();
  } else if ((shift && key == KB_DEL) || (ctrl && c == 'x')) {
    if (Cut(text, edit)) changed = true;
    kb.eatAll();
  } else if (key == KB_INS && !ctrl && !shift) {
    edit.overwrite = !edit.overwrite;
    kb.eatAll();
  } else if (ctrl && c == 'a') {
    if (text.is()) {
      edit.sel = 0;
      edit.cursor = text.length();
    }
    kb.eatAll();
  } else if (!ctrl && !kb.on(KB_LALT)) {
    // Every character queued this frame is typed, in queue order; between
    // them only the key states are used up, so that none of them is lost.
    // Enter and Escape type nothing: pressed in the frame that types the
    // last letters (a slow frame), they stay for the field's owner, who
    // sends or closes on them; used up here, the press would be lost.
    const Byte enter = kb.states[KB_ENTER], escape = kb.states[KB_ESC];
    // With no character typed the loop eats nothing, so there are no key states to put back.
    const Bool any = kb.character != 0;
    while (Char typed = kb.character) {
      if (edit.sel >= 0) DeleteSelection(text, edit);
      if (edit.overwrite && edit.cursor < text.length()) {
        text.remove(edit.cursor, 1);
      }
      text.insert(edit.cursor++, Str(typed));
      changed = true;
      // eatStates leaves the character queue alone, which eatAll would empty. The last character
      // goes through eatAll, whose zeroed character ends the loop.
      if (kb.queuedChars()) {
        kb.eatStates();
        kb.nextChar();
      } else {
        kb.eatAll();
      }
    }
    if (any) kb.states[KB_ENTER] = enter, kb.states[KB_ESC] = escape;
  }

  // Shift+Left and then Shift+Right return the cursor to sel. Such an empty selection has to count
  // as none, or the next Delete would remove nothing.
  if (edit.sel == edit.cursor) edit.sel = -1;
  return changed;
}

} // namespace ZR
