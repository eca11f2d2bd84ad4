#pragma once
// The input devices as one: the keyboard, the mouse and touches, and the
// joypads, started and stopped together and driven in one fixed order per
// frame (update at the start of the frame's work, clear at its end). Beside
// them, the key handling that every single-line text field of the GUI
// shares: cursor movement, selection, word jumps, clipboard and typing.
// Main thread only.

#include "core/str.h"

namespace ZR {

class InputDevicesClass {
 public:
  Bool create();   // false when the game-controller part of the window system cannot start
  void acquire();  // after create and at every activation change
  void update();
  void clear();
  void del();
  Bool created() const { return _created; }

 private:
  Bool _created = false;
};
extern InputDevicesClass InputDevices;

// The editing state of one text field.
struct TextEditState {
  Bool overwrite = false;
  Bool password = false;  // nothing is copied out
  Int cursor = 0;         // 0..length
  Int sel = -1;           // selection start, -1 when nothing is selected; the selection spans to the cursor
};

// Applies this frame's keyboard input to text; true when the text changed.
Bool TextEditKeys(Str& text, TextEditState& edit);
// The selection (the whole text without one) to the clipboard, line feeds as CR LF.
void TextEditCopy(const Str& text, const TextEditState& edit);
// Removes the selection and puts the cursor at its start; with no selection
// the whole text goes. Returns true.
Bool TextEditDelete(Str& text, TextEditState& edit);

} // namespace ZR
