// Buttons driven by real input: every mode against every pointer (mouse,
// Enter, touch, push request) as one table of the pressed look, the
// actions and the clicks frame by frame; the disabled state; which buttons
// click; and the file record of every version.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sound_voice.h"
#include "core/file.h"
#include "core/text.h"
#include "gui/button.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

Int Actions = 0;
void Act(Ptr) { Actions++; }

// A WAV file of 0.1 s of silence, enough for a voice to exist.
std::vector<Byte> SilentWav() {
  const Int rate = 22050, samples = rate / 10, data = samples * 2;
  std::vector<Byte> b(size_t(44 + data), 0);
  auto u32 = [&](size_t at, UInt v) { std::memcpy(&b[at], &v, 4); };
  auto u16 = [&](size_t at, UShort v) { std::memcpy(&b[at], &v, 2); };
  std::memcpy(&b[0], "RIFF", 4), u32(4, UInt(36 + data)), std::memcpy(&b[8], "WAVEfmt ", 8);
  u32(16, 16), u16(20, 1), u16(22, 1), u32(24, rate), u32(28, rate * 2), u16(32, 2), u16(34, 16);
  std::memcpy(&b[36], "data", 4), u32(40, UInt(data));
  return b;
}

// The harness with the engine's sound on SDL's dummy driver (its thread
// stopped, so voices stay until counted) and the click sound a file of the
// test's folder: every click is one more voice.
class Buttons : public Harness {
 protected:
  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    UID id(1, 2, 3, 4);
    File f;
    ASSERT_TRUE(f.writeTry(id.asFileName()()));
    std::vector<Byte> wav = SilentWav();
    f.put(wav.data(), Int(wav.size()));
    f.del();
    InitSound();
    SoundThreadStop();
    GUI.clickSound = id;
  }
  void TearDown() override {
    ShutSound();
    GUI.clickSound = UID();
    Harness::TearDown();
  }
  static Int Clicks() { return SoundVoiceCount(); }
  // A button over target pixels (16, 16) to (96, 64) on the desktop, acting
  // through Act, with the count of actions reset.
  Button& added(Button& b, Byte mode = ButtonMode::Default) {
    b.create(u"b").rect(pxRect(16, 16, 96, 64));
    b.mode = mode;
    b.func(Act);
    GUI.desktop->add(b);
    Actions = 0;
    return b;
  }
};

enum class Pointer { Mouse, Enter, Touch, Push };

// Per mode and pointer: `on` after the press frame, a held frame and the
// release frame, and the actions (= clicks, unless Continuous) counted up
// to each of them.
struct Row {
  Byte mode;
  Pointer pointer;
  Bool on[3];
  Int acts[3];
};

// clang-format off
const Row Rows[] = {
  // mode                   pointer          on: press held release   actions
  {ButtonMode::Default,    Pointer::Mouse, {1, 1, 0}, {0, 0, 1}},
  {ButtonMode::Continuous, Pointer::Mouse, {1, 1, 0}, {1, 2, 2}},
  {ButtonMode::Toggle,     Pointer::Mouse, {1, 1, 1}, {1, 1, 1}},
  {ButtonMode::Immediate,  Pointer::Mouse, {1, 1, 0}, {1, 1, 1}},
  {ButtonMode::Default,    Pointer::Enter, {1, 0, 0}, {1, 1, 1}},
  {ButtonMode::Continuous, Pointer::Enter, {1, 1, 0}, {1, 2, 2}},
  {ButtonMode::Toggle,     Pointer::Enter, {1, 1, 1}, {1, 1, 1}},
  {ButtonMode::Immediate,  Pointer::Enter, {1, 0, 0}, {1, 1, 1}},
  {ButtonMode::Default,    Pointer::Touch, {1, 1, 0}, {0, 0, 1}},
  {ButtonMode::Continuous, Pointer::Touch, {1, 1, 0}, {1, 2, 2}},
  {ButtonMode::Toggle,     Pointer::Touch, {1, 1, 1}, {1, 1, 1}},
  {ButtonMode::Immediate,  Pointer::Touch, {1, 1, 0}, {1, 1, 1}},
  {ButtonMode::Default,    Pointer::Push,  {0, 0, 0}, {1, 1, 1}},
  {ButtonMode::Continuous, Pointer::Push,  {1, 0, 0}, {1, 1, 1}},
  {ButtonMode::Toggle,     Pointer::Push,  {1, 1, 1}, {1, 1, 1}},
  {ButtonMode::Immediate,  Pointer::Push,  {1, 0, 0}, {1, 1, 1}},
};
// clang-format on

TEST_F(Buttons, ModesAgainstPointers) {
  const Int x = 40, y = 40;  // inside the button
  for (const Row& r : Rows) {
    SCOPED_TRACE(testing::Message() << "mode " << Int(r.mode) << ", pointer " << Int(r.pointer));
    Button b;
    added(b, r.mode);
    move(x, y);
    frame();
    if (r.pointer == Pointer::Enter) b.activate();
    Actions = 0;
    Int clicks = Clicks();
    auto press = [&](Bool down) {
      switch (r.pointer) {
        case Pointer::Mouse: button(down, x, y); break;
        case Pointer::Enter: key(KB_ENTER, down); break;
        case Pointer::Touch:
          test::PushFinger(down ? SDL_FINGERDOWN : SDL_FINGERUP, 7, Flt(x) / W, Flt(y) / H);
          break;
        case Pointer::Push:
          if (down) b.push();
          break;
      }
    };
    for (Int phase = 0; phase < 3; phase++) {
      if (phase == 0) press(true);
      if (phase == 2) press(false);
      frame();
      EXPECT_EQ(b.on, r.on[phase]) << "phase " << phase;
      EXPECT_EQ(Actions, r.acts[phase]) << "phase " << phase;
      Int want_clicks = r.mode == ButtonMode::Continuous ? 0 : r.acts[phase];
      EXPECT_EQ(Clicks() - clicks, want_clicks) << "phase " << phase;
    }
    frame();
  }
}

// A Default button pressed, dragged off and released elsewhere does not
// act and shows unpressed while away; dragged back and released, it acts.
TEST_F(Buttons, DraggedOffAndBack) {
  Button b;
  added(b);
  move(40, 40), frame();
  button(true, 40, 40), frame();
  EXPECT_TRUE(b.on);
  move(200, 200), frame();
  EXPECT_FALSE(b.on);
  button(false, 200, 200), frame();
  EXPECT_EQ(Actions, 0);
  move(40, 40), frame();
  button(true, 40, 40), frame();
  move(200, 200), frame();
  move(41, 41), frame();
  EXPECT_TRUE(b.on);
  button(false, 41, 41), frame();
  EXPECT_EQ(Actions, 1);
}

// A press and a release that fall in one frame (a touchpad's tap, or any
// click while frames are slow) are one click on what lies under the
// pointer, whether it rested there or arrived in that frame too.
TEST_F(Buttons, APressAndReleaseInOneFrameAreAClick) {
  struct Case {
    CChar8* name;
    Int fromX, fromY;  // where the pointer rested in the frame before
    Int x, y;          // where the press and the release come
    Int acts;
  } cases[] = {
      {"resting on it", 40, 40, 40, 40, 1},
      {"arriving in the frame", 200, 200, 40, 40, 1},
      {"leaving it in the frame", 40, 40, 200, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Button b;
    added(b);
    move(c.fromX, c.fromY), frame();
    move(c.x, c.y);
    button(true, c.x, c.y);
    button(false, c.x, c.y);
    frame();
    EXPECT_EQ(Actions, c.acts);
    EXPECT_FALSE(b.on);
    frame();
    EXPECT_EQ(Actions, c.acts);
  }
}

// A disabled button neither acts nor fades its highlight, and a push
// request made meanwhile is dropped; disabling a pressed Default button
// lets it go, a Toggle button keeps its state.
TEST_F(Buttons, DisabledButtonsStayAsTheyAre) {
  Button b;
  added(b);
  move(40, 40), frame();
  EXPECT_EQ(b.lit, 1);
  button(true, 40, 40), frame();
  b.disabled(true);
  EXPECT_FALSE(b.on);
  move(200, 200), frame();
  button(false, 200, 200), frame();
  b.push();
  frame(), frame();
  EXPECT_EQ(b.lit, 1);
  EXPECT_EQ(Actions, 0);
  b.enabled(true);
  frame();
  EXPECT_EQ(Actions, 0);  // the request went with the disabled frame
  EXPECT_LT(b.lit, 1);

  b.mode = ButtonMode::Toggle;
  b.set(true, true);
  EXPECT_EQ(Actions, 0);  // quiet
  b.disabled(true);
  EXPECT_TRUE(b.on);
  b.mode = ButtonMode::Default;
  b.enabled(true);
  b.on = false;
  b.set(true);  // only toggles take it
  EXPECT_FALSE(b.on);
}

// Only a button drawn by the skin's own button record clicks, and only
// when its sound is on and it does not repeat.
TEST_F(Buttons, WhichButtonsClick) {
  struct Case {
    Byte kind, mode;
    Bool sound;
    Int clicks;
  } cases[] = {
      {ButtonSkinKind::Button, ButtonMode::Default, true, 1},
      {ButtonSkinKind::Button, ButtonMode::Default, false, 0},
      {ButtonSkinKind::Button, ButtonMode::Continuous, true, 0},
      {ButtonSkinKind::ComboBox, ButtonMode::Default, true, 0},
      {ButtonSkinKind::Tab + 1, ButtonMode::Default, true, 0},
      {ButtonSkinKind::WindowClose, ButtonMode::Default, true, 0},
  };
  for (const Case& c : cases) {
    Button b;
    b.create(u"b");
    b.skinKind = c.kind, b.mode = c.mode, b.sound = c.sound;
    Int before = Clicks();
    b.call();
    EXPECT_EQ(Clicks() - before, c.clicks) << Int(c.kind) << " " << Int(c.mode);
  }
}

/******************************************************************************/
// File records

// The base record (version 3) of a visible button over (0, -1, 2, 0).
void PutBase(File& f) {
  f.putVarUInt(3);
  f.putByte(1), f.putByte(0);
  f.put(Rect(0, -1, 2, 0));
  f.putStr(Str(u"tip"));
}

// Records of every version built by hand, with the fields each one holds.
TEST(ButtonRecords, EveryVersionLoads) {
  const Color stored(10, 20, 30, 40), swapped(30, 20, 10, 40);
  for (UInt v = 0; v <= 6; v++) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    File f;
    f.writeMem();
    PutBase(f);
    f.putVarUInt(v);
    if (v == 0) f.put("0123456789abcdef0123456789abcdef", 32);  // 32 characters, no terminator
    if (v >= 5) {
      f.putByte(ButtonMode::Toggle);
      if (v == 6) f.putByte(0);  // sound
      f.put(stored), f.put(0.5f), f.put(2.0f), f.putByte(1), f.putByte(0);
      f.putStr(Str(u"caption"));
      if (v == 6) f.putUID(UID()), f.putUID(UID());
      else f.putAsset(Str()), f.putAsset(Str());
    } else {
      f.putByte(ButtonMode::Toggle), f.putByte(9), f.putByte(0), f.putByte(9);
      f.put(stored), f.put(0.5f);
      if (v == 4) f.put(2.0f);
      f.put(UInt(0)), f.putByte(1);
      if (v >= 2) {
        f.putStr32(Str(u"caption"));
        for (Int i = (v == 2) ? 1 : 2; i > 0; i--) f.putStr32(Str(u"old"));
      } else if (v == 1) {
        for (CChar* s : {u"caption", u"old"}) {  // Int32 length, then the units and a terminator
          Int n = Length(s);
          f.put(n);
          f.put(s, (n + 1) * 2);
        }
      } else {
        f.put(Int(3)), f.put("old", 4);
      }
    }
    f.pos(0);
    Button b;
    b.skinKind = ButtonSkinKind::WindowClose;
    ASSERT_TRUE(b.load(f, Str()));
    EXPECT_EQ(b.type, GO_BUTTON);
    EXPECT_EQ(b.skinKind, ButtonSkinKind::Button);
    EXPECT_EQ(b.mode, ButtonMode::Toggle);
    EXPECT_TRUE(b.on);
    EXPECT_FALSE(b._kbFocus);
    EXPECT_EQ(b.textAlign, 0.5f);
    EXPECT_EQ(b.textScale, (v == 4 || v >= 5) ? 2.0f : 1.0f);
    EXPECT_EQ(b.sound, v != 6);  // version 5 and older keep the default
    EXPECT_EQ(b.imageColor.bits(), (v <= 1 ? swapped : stored).bits());
    EXPECT_EQ(std::string(Str8(b.text)()), v == 0 ? "0123456789abcdef0123456789abcdef" : "caption");
    EXPECT_EQ(std::string(Str8(b._desc)()), "tip");
  }
}

// What save writes, load reads; a short record or an unknown version fails
// and leaves the button empty.
TEST(ButtonRecords, RoundTripAndFailures) {
  Button a;
  a.create(u"Go").desc(u"run it");
  a.mode = ButtonMode::Immediate, a.sound = false, a.textScale = 0.75f, a.imageColor = Color(1, 2, 3, 4);
  File f;
  f.writeMem();
  ASSERT_TRUE(a.save(f, Str()));
  Long size = f.size();
  f.pos(0);
  Button b;
  ASSERT_TRUE(b.load(f, Str()));
  EXPECT_EQ(std::string(Str8(b.text)()), "Go");
  EXPECT_EQ(b.mode, ButtonMode::Immediate);
  EXPECT_FALSE(b.sound);
  EXPECT_EQ(b.textScale, 0.75f);
  EXPECT_EQ(b.imageColor.bits(), Color(1, 2, 3, 4).bits());
  EXPECT_EQ(b._rect.max.x, a._rect.max.x);

  std::vector<Byte> bytes(static_cast<size_t>(size));
  f.pos(0);
  f.get(bytes.data(), Int(size));
  File cut(bytes.data(), Int(size - 1));
  EXPECT_FALSE(b.load(cut, Str()));
  EXPECT_EQ(b.type, GO_NONE);
  EXPECT_FALSE(b.text.is());
  File base;
  base.writeMem();
  a.GuiObj::save(base, Str());
  bytes[size_t(base.size())] = 7;  // the button's version
  File later(bytes.data(), Int(size));
  EXPECT_FALSE(b.load(later, Str()));
}

} // namespace
