#pragma once
// Input devices as the engine sees them, over SDL2: key numbers, mouse
// confinement, and game controllers and joysticks. Keys keep the engine's
// own numbering (the Windows virtual-key numbers 0..255) through one table
// of scan codes; the window layer (platform/os) delivers the key, text,
// mouse and touch events themselves.
//
// Pads come in two kinds, read in two shapes:
// - game controllers (pads with a known button layout) sit in one of four
//   slots and read as buttons, two sticks and two triggers;
// - every other joystick is opened by its instance and reads as axes,
//   sliders, direction pads and 32 buttons, with an optional force-feedback
//   effect.
// Main thread only.

#include "core/mem_c.h"
#include "core/str.h"
#include "math/rect.h"

namespace ZR {

struct OsWindow;

/******************************************************************************/
// Keys.
Byte InputKeyOf(Int scan);  // the key number of a scan code; 0 when it has none
Int InputScanOf(Byte key);  // the scan code of a key number; 0 when none

/******************************************************************************/
// Mouse: keeps the cursor inside rect (client pixels, max exclusive); null frees it.
void InputMouseConfine(OsWindow* window, const RectI* rect);
Bool InputMouseConfined(OsWindow* window, RectI& rect);  // the rectangle in force; false when free
// Mouse held: the cursor hidden and kept where it is while the device's own
// motion still comes with the window's motion events (a confined pointer
// stops, and with it the motion). Their pixel stays the held one. Let go,
// the cursor is put back at `at` (client pixels) with no motion. False when
// the window system cannot hold it (nothing changed then); true when it is
// already as asked.
Bool InputMouseHold(OsWindow* window, Bool on, const IntVec2& at);
Bool InputMouseHeld();

/******************************************************************************/
// Pads. Start and stop are counted; devices are found only while started.
Bool InputPadsStart();
void InputPadsStop();

// Game controllers in slots 0..3.
enum : UShort {
  PAD_UP = 0x0001,
  PAD_DOWN = 0x0002,
  PAD_LEFT = 0x0004,
  PAD_RIGHT = 0x0008,
  PAD_START = 0x0010,
  PAD_BACK = 0x0020,
  PAD_LEFT_THUMB = 0x0040,
  PAD_RIGHT_THUMB = 0x0080,
  PAD_LEFT_SHOULDER = 0x0100,
  PAD_RIGHT_SHOULDER = 0x0200,
  PAD_A = 0x1000,
  PAD_B = 0x2000,
  PAD_X = 0x4000,
  PAD_Y = 0x8000,
};
struct PadSlotState {
  UShort buttons;                    // PAD_ bits held
  Byte left_trigger, right_trigger;  // 0..255
  Short lx, ly, rx, ry;              // sticks, -32768..32767, y up
};
constexpr Int PadSlots = 4;
// Releases the slots of controllers that went away and gives each newly
// attached controller the lowest free slot; a fifth controller waits.
void InputSlotsUpdate();
Bool InputSlotRead(Int slot, PadSlotState& state);  // false when the slot is empty or its pad is gone

// Other joysticks.
struct InputPadInfo {
  Int instance;  // the library's id of this attachment (never reused while it runs)
  UInt guid[4];  // the model's id: two pads of one model share it
};
void InputPadsList(Memc<InputPadInfo>& pads);  // attached joysticks that are not game controllers

/* The generic reading, 80 bytes:
   offset 0   x, y, z, rotation x, y, z   6 x Int, 0..65535, centre 32768
   offset 24  sliders                     2 x Int, 0..65535
   offset 32  direction pads              4 x UInt, hundredths of a degree clockwise from up; 0xFFFFFFFF centred
   offset 48  buttons                     32 x Byte, 0x80 held */
struct PadState {
  Int x, y, z, rx, ry, rz;
  Int slider[2];
  UInt pov[4];
  Byte buttons[32];
};
static_assert(sizeof(PadState) == 80, "the generic pad reading");

struct InputPad;
InputPad* InputPadOpen(Int instance);  // null when it cannot be opened
void InputPadClose(InputPad*& pad);    // also stops and releases its effect
Str InputPadName(InputPad* pad);
Int InputPadAxes(InputPad* pad);       // axes in the order of PadState (x, y, z, rx, ry, rz, sliders)
Int InputPadForceAxes(InputPad* pad);  // force-feedback axes (0 without)
void InputPadAutoCenterOff(InputPad* pad);
Bool InputPadEffectCreate(InputPad* pad);  // a constant force on x and y, endless, zero strength
void InputPadEffectStart(InputPad* pad);
// An acquired pad reads; one given up fails to read (another program may
// then have it).
void InputPadAcquire(InputPad* pad, Bool on);
Bool InputPadRead(InputPad* pad, PadState& state);  // false when not acquired or detached

} // namespace ZR
