#pragma once
// Joypads: the connected game controllers, kept sorted by id. Pads with a
// known button layout are read in slots 0..3 (named "X Controller", id = the
// slot); every other joystick is read by its generic state (direction pad,
// axes, sliders, 32 buttons, constant-force feedback when it has motors).
// The list is built when the input devices are created and rebuilt whenever
// a device comes or goes, keeping the pads (and their states) still there.
// Main thread only.

#include "core/mem_c.h"
#include "core/str.h"
#include "math/vec.h"

namespace ZR {

struct InputPad;

struct Joypad {
  Vec2 dir{0, 0};                     // direction pad: x right, y up, diagonals of length 1
  Vec2 stick_left{0, 0}, stick_right{0, 0};  // -1..1 per axis, y up
  Vec2 stick_left_circular{0, 0}, stick_right_circular{0, 0};  // the square range mapped onto the unit circle
  Vec2 triggers{0, 0};
  Byte buttons[32] = {};              // 0x01 on, 0x02 pushed, 0x04 released, 0x08 double-pushed
  Byte force_axes = 0;                // force-feedback axes, at most 2
  Byte xinput = 0;                    // slot + 1; 0 for a generic pad
  Byte right_offsets[2] = {};         // offsets in the generic state of the right stick's axes, 0 when absent
  Bool found = false;                 // set while the list is rebuilt
  Flt press_times[32];                // of the last push per button
  UInt id = 0;
  Str name;
  InputPad* device = nullptr;         // null for slot pads
  Bool effect = false;                // the constant-force effect exists
  Bool effect_started = false;

  Joypad();
  Bool on(Int b) const { return InRange(b, 32) && (buttons[b] & 0x01); }
  Bool pushed(Int b) const { return InRange(b, 32) && (buttons[b] & 0x02); }
  Bool released(Int b) const { return InRange(b, 32) && (buttons[b] & 0x04); }
  Bool doublePushed(Int b) const { return InRange(b, 32) && (buttons[b] & 0x08); }

  void update();
  void clear();
  void acquire();
  void resetState();
  void release();  // effect and device
  static CChar8* ButtonName(Int b);  // "Joypad1" .. "Joypad32"
};
template <> struct IsRelocatable<Joypad> : std::true_type {};  // Str moves as raw bytes

extern Memc<Joypad> Joypads;

void JoypadsList();
Joypad* JoypadFind(UInt id);
void JoypadsDel();

// Direction of a direction pad in hundredths of a degree clockwise from up;
// 0xFFFFFFFF is centred.
Vec2 PadDirection(UInt angle);
// The stick with its length set to the larger of |x| and |y|.
Vec2 CircularStick(const Vec2& stick);

} // namespace ZR
