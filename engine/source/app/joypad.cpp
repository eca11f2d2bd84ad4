/*
 * Keeps the list of connected pads and turns their raw readings into one common form of
 * directions, sticks, triggers and button bits. JoypadsList matches the connected devices to the
 * entries by id, so a pad that stays keeps its state. Slot pads and generic pads take separate
 * paths through update and meet again at the circular sticks. A pointer into Joypads should not be
 * kept across a rebuild, which adds, removes and sorts entries.
 */
#include "app/joypad.h"
#include "core/global_order.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/application.h"
#include "app/keyboard.h"
#include "core/log.h"
#include "core/sort.h"
#include "core/time.h"
#include "platform/input/input.h"

namespace ZR {

Memc<Joypad> Joypads ZR_GLOBAL(Joypads);
ZR_GLOBAL_MARK(Joypads);

Joypad::Joypad() {
  // A time this far back keeps the first push from counting as the second half of a double push.
  for (Flt& t : press_times) t = -FLT_MAX;
}

CChar8* Joypad::ButtonName(Int b) {
  static CChar8* const Names[32] = {
      "Joypad1",  "Joypad2",  "Joypad3",  "Joypad4",  "Joypad5",  "Joypad6",  "Joypad7",  "Joypad8",
      "Joypad9",  "Joypad10", "Joypad11", "Joypad12", "Joypad13", "Joypad14", "Joypad15", "Joypad16",
      "Joypad17", "Joypad18", "Joypad19", "Joypad20", "Joypad21", "Joypad22", "Joypad23", "Joypad24",
      "Joypad25", "Joypad26", "Joypad27", "Joypad28", "Joypad29", "Joypad30", "Joypad31", "Joypad32"};
  return InRange(b, 32) ? Names[b] : nullptr;
}

Vec2 PadDirection(UInt angle) {
  switch (angle) {
    case 0: return Vec2(0, 1);
    case 9000: return Vec2(1, 0);
    case 18000: return Vec2(0, -1);
    case 27000: return Vec2(-1, 0);
    case 0xFFFFFFFF: return Vec2(0, 0);
    // Turns clockwise from up into counter-clockwise from right: 4500 becomes 45 degrees, about
    // (0.71, 0.71). The four main directions are listed above so that they come out exact, without
    // rounding from cos and sin.
    default: {
      Dbl a = (90.0 - angle / 100.0) * (PID / 180);
      return Vec2(Flt(std::cos(a)), Flt(std::sin(a)));
    }
  }
}

Vec2 CircularStick(const Vec2& stick) {
  Flt max = Max(std::fabs(stick.x), std::fabs(stick.y));
  // A centred stick has no length to divide by. Otherwise (1, 1) shrinks to about (0.71, 0.71),
  // while (1, 0) stays as it is.
  if (max <= EPS) return stick;
  return stick * (max / stick.length());
}

/******************************************************************************/

void Joypad::resetState() {
  dir.zero();
  stick_left.zero();
  stick_right.zero();
  stick_left_circular.zero();
  stick_right_circular.zero();
  triggers.zero();
  for (Byte& b : buttons) b = 0;
  for (Flt& t : press_times) t = -FLT_MAX;
}

// Buttons from the last to the first: a change of "down" pushes or releases.
static void SyncButtons(Joypad& pad, const Bool* down, Int count) {
  Flt now = Time.appTime(), dt = Time.frameTime();
  for (Int b = count - 1; b >= 0; b--) {
    Byte& s = pad.buttons[b];
    // An unchanged button gets no new bits, so holding it does not push it again.
    if (down[b] == Bool(s & KS_ON)) continue;
    if (!down[b]) {
      s = Byte((s & ~KS_ON) | KS_RELEASED);
      continue;
    }
    s |= KS_ON | KS_PUSHED;
    // The frame time widens the quarter second, since presses are only noticed once a frame.
    if (now - pad.press_times[b] <= dt + 0.25f) {
      s |= KS_DOUBLE;
      // Forgetting the time makes a third quick push start a new pair: with frames of 0.02 s,
      // pushes at 1.0, 1.2 and 1.4 give single, double, single.
      pad.press_times[b] = -FLT_MAX;
    } else {
      pad.press_times[b] = now;
    }
  }
}

// Maps 0 to -1, 32768 to 0 and 65535 to just under 1.
static Flt Axis(Int v) { return Flt(v - 32768) / 32768; }

void Joypad::update() {
  if (xinput) {
    PadSlotState st;
    if (!InputSlotRead(xinput - 1, st)) {
      // A slot that cannot be read drops its held buttons at once, without setting KS_RELEASED.
      resetState();
      return;
    }
    // The order here fixes the button numbers: A is 0, and the triggers count as buttons 6 and 7
    // once they reach 30 of 255.
    const Bool down[12] = {
        Bool(st.buttons & PAD_A),         Bool(st.buttons & PAD_B),
        Bool(st.buttons & PAD_X),         Bool(st.buttons & PAD_Y),
        Bool(st.buttons & PAD_LEFT_SHOULDER), Bool(st.buttons & PAD_RIGHT_SHOULDER),
        st.left_trigger >= 30,            st.right_trigger >= 30,
        Bool(st.buttons & PAD_LEFT_THUMB), Bool(st.buttons & PAD_RIGHT_THUMB),
        Bool(st.buttons & PAD_START),     Bool(st.buttons & PAD_BACK),
    };
    SyncButtons(*this, down, 12);
    dir.set(Flt(Bool(st.buttons & PAD_RIGHT)) - Flt(Bool(st.buttons & PAD_LEFT)),
            Flt(Bool(st.buttons & PAD_UP)) - Flt(Bool(st.buttons & PAD_DOWN)));
    if (dir.length2() > 1) dir.normalize();
    // Both kinds of pad give y up, like the direction pad.
    stick_left.set(st.lx / 32768.0f, st.ly / 32768.0f);
    stick_right.set(st.rx / 32768.0f, st.ry / 32768.0f);
    triggers.set(st.left_trigger / 255.0f, st.right_trigger / 255.0f);
  } else {
    PadState st;
    if (!InputPadRead(device, st)) {
      // Tries to get the device back for a later frame; this one goes on with a neutral state,
      // through which SyncButtons releases whatever was held.
      if (Application.active) InputPadAcquire(device, true);
      st = PadState{};
      // An axis left at zero would read as fully deflected, -1, so the centre value is filled in.
      st.x = st.y = st.z = st.rx = st.ry = st.rz = st.slider[0] = st.slider[1] = 32768;
      for (UInt& p : st.pov) p = 0xFFFFFFFF;
    }
    Bool down[32];
    for (Int b = 0; b < 32; b++) down[b] = st.buttons[b] & 0x80;
    SyncButtons(*this, down, 32);
    dir = PadDirection(st.pov[0]);
    stick_left.set(Axis(st.x), -Axis(st.y));
    if (right_offsets[0] && right_offsets[1]) {
      // OpenPad stores byte offsets, so this read relies on PadState keeping its axes as
      // consecutive 4-byte values from the start.
      const Byte* raw = reinterpret_cast<const Byte*>(&st);
      Int first, second;
      std::memcpy(&first, raw + right_offsets[0], 4);
      std::memcpy(&second, raw + right_offsets[1], 4);
      stick_right.set(Axis(first), -Axis(second));
    }
    triggers.set(Axis(st.slider[0]), Axis(st.slider[1]));
  }
  stick_left_circular = CircularStick(stick_left);
  stick_right_circular = CircularStick(stick_right);
}

void Joypad::clear() {
  // KS_ON has to be among the kept bits, because SyncButtons compares it with the next reading to
  // find changes.
  for (Byte& b : buttons) b &= KS_KEEP;
}

void Joypad::acquire() {
  if (!device) return;
  InputPadAcquire(device, Application.active);
  // The effect starts at the first acquire with the application active; the flag keeps later
  // activations from starting it again.
  if (Application.active && effect && !effect_started) {
    InputPadEffectStart(device);
    effect_started = true;
  }
}

void Joypad::release() {
  InputPadClose(device);
  effect = effect_started = false;
  name.del();
}

/******************************************************************************/
// The list.

Joypad* JoypadFind(UInt id) {
  for (Joypad& p : Joypads)
    if (p.id == id) return &p;
  return nullptr;
}

static Joypad& FindOrAdd(UInt id, Bool& added) {
  if (Joypad* p = JoypadFind(id)) {
    added = false;
    return *p;
  }
  added = true;
  Joypad& p = Joypads.New();
  p.id = id;
  return p;
}

// A newly listed generic pad: its device and what it offers; false when it
// cannot be opened.
static Bool OpenPad(Joypad& pad, Int instance) {
  pad.device = InputPadOpen(instance);
  if (!pad.device) return false;
  pad.name = InputPadName(pad.device);
  InputPadAutoCenterOff(pad.device);
  // The right stick takes the two first of z, rotation x, y and z present
  // (offsets 8, 12, 16, 20 of the generic state, axes 2..5).
  Int axes = InputPadAxes(pad.device), taken = 0;
  for (Int a = 2; a <= 5 && taken < 2; a++)
    if (a < axes) pad.right_offsets[taken++] = Byte(a * 4);
  // One axis alone makes no stick: with 3 axes only offset 8 is found and both are reset, while 4
  // axes give 8 and 12.
  if (taken < 2) pad.right_offsets[0] = pad.right_offsets[1] = 0;
  pad.force_axes = Byte(Min(InputPadForceAxes(pad.device), 2));
  if (pad.force_axes) pad.effect = InputPadEffectCreate(pad.device);
  return true;
}

// Compared rather than subtracted, since the difference of two unsigned ids may not fit the sign
// of an Int.
static Int CompareId(const Joypad& a, const Joypad& b) { return (a.id < b.id) ? -1 : (a.id > b.id) ? 1 : 0; }

void JoypadsList() {
  if (LogInit) LogLine(Str("InitJoypads"));
  // Every entry starts as missing; the two passes below mark what is still connected, and the last
  // loop removes the rest.
  for (Joypad& p : Joypads) p.found = false;

  InputSlotsUpdate();
  for (Int slot = 0; slot < PadSlots; slot++) {
    PadSlotState st;
    if (!InputSlotRead(slot, st)) continue;
    Bool added;
    Joypad& p = FindOrAdd(UInt(slot), added);
    if (added) {
      p.xinput = Byte(slot + 1);
      p.name = u"X Controller";
    }
    p.found = true;
  }

  Memc<InputPadInfo> devices;
  InputPadsList(devices);
  for (const InputPadInfo& d : devices) {
    // The model's id alone would merge two pads of one model.
    UInt id = d.guid[0] ^ d.guid[1] ^ d.guid[2] ^ d.guid[3] ^ UInt(d.instance);
    Bool added;
    Joypad& p = FindOrAdd(id, added);
    if (added && !OpenPad(p, d.instance)) {
      p.release();
      // The entry was just added at the end, so this removes exactly the pad that failed to open;
      // p must not be used afterwards.
      Joypads.removeLast();
      continue;
    }
    p.found = true;
  }

  // Runs backwards so that a removal does not shift entries still to be checked.
  for (Int i = Joypads.elms() - 1; i >= 0; i--)
    if (!Joypads[i].found) {
      Joypads[i].release();
      Joypads.remove(i, true);
    }
  Joypads.sort(CompareId);
}

void JoypadsDel() {
  // Joypad has no destructor that closes its device, so each pad is released before the list goes.
  for (Joypad& p : Joypads) p.release();
  Joypads.del();
}

} // namespace ZR
