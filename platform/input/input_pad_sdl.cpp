// Game controllers in slots and other joysticks with their force feedback,
// over SDL2's game-controller, joystick and haptic parts.

#include <SDL2/SDL.h>

#include "platform/input/input.h"
#include "platform/os/os_sdl.h"

namespace ZR {

// Serves two kinds of device behind one counted start: game controllers sit in a fixed table of
// slots that InputSlotsUpdate fills and InputSlotRead samples, while other joysticks are listed,
// opened and closed one at a time as InputPad objects. SDL_IsGameController draws the line, so a
// device in the slots does not also appear in the list. InputPadsStart has to come first, since
// updating, listing and opening do nothing while PadStarts is zero. An InputPad must then be
// acquired before InputPadRead gives anything, and its force effect created before it can be
// started.
static Int PadStarts = 0;
static Bool HapticStarted = false;

Bool InputPadsStart() {
  if (PadStarts == 0) {
    // Pads are read whether or not a window of ours has the focus; the
    // engine decides when it listens.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    // Force feedback is optional: without it (no device access) pads still read.
    HapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  }
  // Reached only on success, so a failed first start leaves the count at zero and the next call
  // tries again.
  PadStarts++;
  return true;
}

/******************************************************************************/
// Slots.

static SDL_GameController* Slots[PadSlots];

static void SlotsClear() {
  for (SDL_GameController*& c : Slots)
    if (c) {
      SDL_GameControllerClose(c);
      c = nullptr;
    }
}

void InputSlotsUpdate() {
  if (!PadStarts) return;
  // Detached controllers go first, so that their slots are free for devices found in the same
  // pass.
  for (SDL_GameController*& c : Slots)
    if (c && !SDL_GameControllerGetAttached(c)) {
      SDL_GameControllerClose(c);
      c = nullptr;
    }
  for (Int i = 0, n = SDL_NumJoysticks(); i < n; i++) {
    if (!SDL_IsGameController(i)) continue;
    // The index i can shift as devices come and go, while the instance id stays with a device for
    // as long as it is connected, so held controllers are recognised by the id.
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
    Int free = -1;
    Bool held = false;
    for (Int s = 0; s < PadSlots; s++) {
      if (!Slots[s]) {
        if (free < 0) free = s;
      } else if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Slots[s])) == instance) {
        held = true;
      }
    }
    // The lowest free slot wins: if the controller of slot 0 has gone while slot 1 is held, a
    // newcomer gets slot 0.
    if (held || free < 0) continue;
    // A failed open stores null, which leaves the slot free, and the device is tried again at the
    // next update.
    Slots[free] = SDL_GameControllerOpen(i);
  }
}

// SDL counts a stick's y downwards, the engine upwards. Negating -32768 gives 32768, one more than
// a Short holds, hence the cap at 32767.
static Short Up(Sint16 down_positive) { return Short(Min(32767, -Int(down_positive))); }
// Scales 0..32767 to 0..255, rounding down: 32767 gives 255 and 16384 gives 127. Negative values
// count as released.
static Byte TriggerByte(Sint16 v) { return Byte(Max<Int>(v, 0) * 255 / 32767); }

Bool InputSlotRead(Int slot, PadSlotState& state) {
  // Cleared before the checks, so a failed read does not leave the caller with buttons from an
  // earlier one.
  state = PadSlotState{};
  if (!InRange(slot, PadSlots)) return false;
  SDL_GameController* c = Slots[slot];
  if (!c || !SDL_GameControllerGetAttached(c)) return false;
  static const struct {
    SDL_GameControllerButton button;
    UShort bit;
  } Buttons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP},         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, PAD_START},        {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_A, PAD_A},                {SDL_CONTROLLER_BUTTON_B, PAD_B},
      {SDL_CONTROLLER_BUTTON_X, PAD_X},                {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
  };
  for (const auto& b : Buttons)
    if (SDL_GameControllerGetButton(c, b.button)) state.buttons |= b.bit;
  state.left_trigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  state.right_trigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  state.lx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  state.ly = Up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  state.rx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
  state.ry = Up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  return true;
}

/******************************************************************************/
// Other joysticks.

struct InputPad {
  SDL_Joystick* joystick = nullptr;
  SDL_Haptic* haptic = nullptr;
  Int effect = -1;
  Bool acquired = false;
};

void InputPadsList(Memc<InputPadInfo>& pads) {
  pads.clear();
  if (!PadStarts) return;
  for (Int i = 0, n = SDL_NumJoysticks(); i < n; i++) {
    if (SDL_IsGameController(i)) continue;
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    InputPadInfo& info = pads.New();
    // This id, not the loop index, is what InputPadOpen takes.
    info.instance = SDL_JoystickGetDeviceInstanceID(i);
    // Packs the 16 GUID bytes into four words, lowest byte first on any machine: bytes 78 56 34 12
    // (hex) become 0x12345678.
    for (Int w = 0; w < 4; w++)
      info.guid[w] = UInt(guid.data[w * 4]) | UInt(guid.data[w * 4 + 1]) << 8 | UInt(guid.data[w * 4 + 2]) << 16 |
                     UInt(guid.data[w * 4 + 3]) << 24;
  }
}

InputPad* InputPadOpen(Int instance) {
  if (!PadStarts) return nullptr;
  for (Int i = 0, n = SDL_NumJoysticks(); i < n; i++) {
    if (SDL_JoystickGetDeviceInstanceID(i) != instance) continue;
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (!joystick) return nullptr;
    InputPad* pad = new InputPad;
    pad->joystick = joystick;
    // Without force feedback haptic stays null and the pad can still be read; the force functions
    // test for that.
    if (HapticStarted && SDL_JoystickIsHaptic(joystick) == SDL_TRUE) pad->haptic = SDL_HapticOpenFromJoystick(joystick);
    return pad;
  }
  return nullptr;
}

void InputPadClose(InputPad*& pad) {
  if (!pad) return;
  // Taken down in reverse order of opening: the effect belongs to the haptic device, which was
  // opened from the joystick.
  if (pad->haptic) {
    if (pad->effect >= 0) SDL_HapticDestroyEffect(pad->haptic, pad->effect);
    SDL_HapticClose(pad->haptic);
  }
  SDL_JoystickClose(pad->joystick);
  delete pad;
  pad = nullptr;
}

Str InputPadName(InputPad* pad) { return pad ? OsFromUtf8(SDL_JoystickName(pad->joystick)) : Str(); }

Int InputPadAxes(InputPad* pad) { return pad ? Max(SDL_JoystickNumAxes(pad->joystick), 0) : 0; }

Int InputPadForceAxes(InputPad* pad) {
  if (!pad || !pad->haptic || !(SDL_HapticQuery(pad->haptic) & SDL_HAPTIC_CONSTANT)) return 0;
  return Max(SDL_HapticNumAxes(pad->haptic), 0);
}

void InputPadAutoCenterOff(InputPad* pad) {
  if (pad && pad->haptic && (SDL_HapticQuery(pad->haptic) & SDL_HAPTIC_AUTOCENTER)) SDL_HapticSetAutocenter(pad->haptic, 0);
}

Bool InputPadEffectCreate(InputPad* pad) {
  // Covers three cases: a null pad and one without constant force give false, and an effect made
  // earlier gives true without making a second.
  if (!InputPadForceAxes(pad) || pad->effect >= 0) return pad && pad->effect >= 0;
  SDL_HapticEffect effect{};
  effect.type = SDL_HAPTIC_CONSTANT;
  effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
  effect.constant.length = SDL_HAPTIC_INFINITY;
  // At level 0 the effect exerts no force when it is started.
  effect.constant.level = 0;
  pad->effect = SDL_HapticNewEffect(pad->haptic, &effect);
  if (pad->effect >= 0 && (SDL_HapticQuery(pad->haptic) & SDL_HAPTIC_GAIN)) SDL_HapticSetGain(pad->haptic, 100);
  return pad->effect >= 0;
}

void InputPadEffectStart(InputPad* pad) {
  if (pad && pad->haptic && pad->effect >= 0) SDL_HapticRunEffect(pad->haptic, pad->effect, 1);
}

void InputPadAcquire(InputPad* pad, Bool on) {
  if (pad) pad->acquired = on;
}

// Hundredths of a degree clockwise from up, so right is 9000. A centred hat falls to the default,
// 0xFFFFFFFF.
static UInt HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFF;
  }
}

Bool InputPadRead(InputPad* pad, PadState& state) {
  // On failure state is left as it was, unlike in InputSlotRead, so callers must check the result.
  if (!pad || !pad->acquired || !SDL_JoystickGetAttached(pad->joystick)) return false;
  Int* axes[8] = {&state.x, &state.y, &state.z, &state.rx, &state.ry, &state.rz, &state.slider[0], &state.slider[1]};
  Int n_axes = SDL_JoystickNumAxes(pad->joystick);
  // Shifts SDL's -32768..32767 to 0..65535. Axes the device lacks read 32768, the same as a
  // centred stick.
  for (Int a = 0; a < 8; a++) *axes[a] = (a < n_axes) ? Int(SDL_JoystickGetAxis(pad->joystick, a)) + 32768 : 32768;
  Int n_hats = SDL_JoystickNumHats(pad->joystick);
  for (Int h = 0; h < 4; h++) state.pov[h] = (h < n_hats) ? HatAngle(SDL_JoystickGetHat(pad->joystick, h)) : 0xFFFFFFFF;
  Int n_buttons = SDL_JoystickNumButtons(pad->joystick);
  for (Int b = 0; b < 32; b++) state.buttons[b] = (b < n_buttons && SDL_JoystickGetButton(pad->joystick, b)) ? 0x80 : 0;
  return true;
}

/******************************************************************************/

void InputPadsStop() {
  if (PadStarts <= 0) return;
  if (--PadStarts) return;
  // The slots are closed while SDL's controller part is still up. Pads from InputPadOpen are not
  // tracked here, so their owners close them before the last stop.
  SlotsClear();
  if (HapticStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  HapticStarted = false;
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

} // namespace ZR
