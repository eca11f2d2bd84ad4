/*
 * Checks how raw pad input becomes directions, stick positions, ids and button states. The first
 * test calls the two conversion functions with fixed tables. The others attach virtual devices,
 * set raw buttons, axes and hats on them, and run shell frames so that the Joypads list is rebuilt
 * and read. Values that last one frame, such as a push, are checked between begin() and end().
 */
#include <cmath>

#include "app/joypad.h"
#include "shell_fixture.h"

namespace ZR::test {
namespace {

TEST(PadMathTest, DirectionPadAndCircularStick) {
  const Flt h = std::sqrt(0.5f);
  struct Dir {
    // Hundredths of a degree, clockwise from up: 4500 is 45 degrees, up and right, so both parts
    // are sqrt(0.5). 0xFFFFFFFF is the centred pad and must give zero, not a direction.
    UInt angle;
    Vec2 dir;
  } dirs[] = {{0, {0, 1}},          {4500, {h, h}},    {9000, {1, 0}},     {13500, {h, -h}}, {18000, {0, -1}},
              {27000, {-1, 0}},     {31500, {-h, h}},  {0xFFFFFFFF, {0, 0}}};
  for (const Dir& d : dirs) {
    Vec2 v = PadDirection(d.angle);
    EXPECT_NEAR(v.x, d.dir.x, 1e-6f) << d.angle;
    EXPECT_NEAR(v.y, d.dir.y, 1e-6f) << d.angle;
  }
  // Each result is the input times its larger part over its length: {0.3, 0.4} has length 0.5, so
  // the factor is 0.4 / 0.5 = 0.8. The tiny input guards the division near zero.
  struct Stick {
    Vec2 in, out;
  } sticks[] = {{{1, 1}, {h, h}}, {{1, 0}, {1, 0}}, {{-0.5f, 0.5f}, {-0.5f * h, 0.5f * h}}, {{0.3f, 0.4f}, {0.24f, 0.32f}},
                {{2e-5f, 0}, {2e-5f, 0}}};
  for (const Stick& s : sticks) {
    Vec2 v = CircularStick(s.in);
    EXPECT_NEAR(v.x, s.out.x, 1e-6f) << s.in.x << "," << s.in.y;
    EXPECT_NEAR(v.y, s.out.y, 1e-6f) << s.in.x << "," << s.in.y;
  }
}

// Virtual pads of SDL: controllers read through the slots, other joysticks
// through the generic state.
struct JoypadTest : ShellTest {
  static Int Attach(SDL_JoystickType type, Int axes, Int buttons, Int hats) {
    Int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
    EXPECT_GE(index, 0) << SDL_GetError();
    // The instance id stays with the device, while the index shifts when another one is detached.
    return SDL_JoystickGetDeviceInstanceID(index);
  }
  static void Detach(Int instance) {
    for (Int i = 0; i < SDL_NumJoysticks(); i++)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
        // SDL detaches by the current index, hence the search by instance id just before.
        SDL_JoystickDetachVirtual(i);
        return;
      }
    ADD_FAILURE() << "no pad " << instance;
  }
  // SDL finds only opened joysticks this way, so a frame has to list the new pad first.
  static SDL_Joystick* Stick(Int instance) { return SDL_JoystickFromInstanceID(instance); }
  void TearDown() override {
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    // Lets the shell take in the removals before the base class shuts it down.
    frame();
    EXPECT_EQ(Joypads.elms(), 0);
    ShellTest::TearDown();
  }
};

TEST_F(JoypadTest, ControllersTakeSlotsAndKeepTheirStateWhenAnotherGoes) {
  Int first = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  Int second = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  frame();  // the devices' arrival relists the pads
  ASSERT_EQ(Joypads.elms(), 2);
  EXPECT_EQ(Joypads[0].id, 0u);
  EXPECT_EQ(Joypads[1].id, 1u);
  // The slot plus one; a pad outside the slots has 0 here.
  EXPECT_EQ(Joypads[1].xinput, 2);
  EXPECT_EQ(U(Joypads[1].name), u"X Controller");

  // The second controller: A held, the left stick up and right (y up), the
  // left trigger pulled, the direction pad up and left.
  SDL_Joystick* j = Stick(second);
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // SDL's y axis grows downwards, so the lowest value is the stick fully up.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  begin();
  Joypad* pad = JoypadFind(1);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->buttons[0], KS_ON | KS_PUSHED);
  EXPECT_EQ(pad->buttons[6], KS_ON | KS_PUSHED);  // the trigger as a button
  EXPECT_NEAR(pad->stick_left.x, 1, 1e-4f);
  EXPECT_NEAR(pad->stick_left.y, 1, 1e-4f);
  EXPECT_NEAR(pad->stick_left_circular.x, 0.7071f, 1e-4f);
  EXPECT_NEAR(pad->stick_left_circular.y, 0.7071f, 1e-4f);
  // Full pull must give 1 almost exactly: 32767 / 32768 would miss this tolerance by about 3e-5.
  EXPECT_NEAR(pad->triggers.x, 1, 1e-6f);
  EXPECT_NEAR(pad->dir.x, -0.7071f, 1e-4f);
  EXPECT_NEAR(pad->dir.y, 0.7071f, 1e-4f);
  EXPECT_EQ(JoypadFind(0)->buttons[0], 0);
  end();

  Detach(first);
  begin();
  ASSERT_EQ(Joypads.elms(), 1);
  // The list closes up but the id stays with the slot: index 0 now holds id 1.
  EXPECT_EQ(Joypads[0].id, 1u);
  EXPECT_EQ(Joypads[0].buttons[0], KS_ON);  // still held, not pushed again
  end();

  // A new controller takes the free slot 0 and goes first.
  Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  frame();
  ASSERT_EQ(Joypads.elms(), 2);
  EXPECT_EQ(Joypads[0].id, 0u);
  EXPECT_EQ(Joypads[1].id, 1u);
  EXPECT_EQ(Joypads[1].buttons[0], KS_ON);
}

TEST_F(JoypadTest, OtherJoysticksReadTheirGenericStateWhileActive) {
  Int a = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 12, 1);
  Int b = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 12, 1);
  frame();
  ASSERT_EQ(Joypads.elms(), 2);
  // Two pads of one model: their ids differ by the attachment.
  SDL_JoystickGUID guid = SDL_JoystickGetGUID(Stick(a));
  // The id is the GUID's 16 bytes folded by XOR into one word, then XORed with the instance id.
  // Both pads share the GUID, so the fold from one serves for both.
  UInt words[4];
  std::memcpy(words, guid.data, 16);
  UInt model = words[0] ^ words[1] ^ words[2] ^ words[3];
  EXPECT_NE(JoypadFind(model ^ UInt(a)), nullptr);
  EXPECT_NE(JoypadFind(model ^ UInt(b)), nullptr);
  Joypad& pad = *JoypadFind(model ^ UInt(a));
  EXPECT_EQ(pad.xinput, 0);
  EXPECT_NE(pad.device, nullptr);
  EXPECT_EQ(pad.right_offsets[0], 8);  // z and rotation x
  EXPECT_EQ(pad.right_offsets[1], 12);
  EXPECT_TRUE(pad.name.is());

  SDL_Joystick* j = Stick(a);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
  SDL_JoystickSetVirtualButton(j, 11, 1);
  SDL_JoystickSetVirtualAxis(j, 0, -32768);
  SDL_JoystickSetVirtualAxis(j, 1, -32768);  // up
  SDL_JoystickSetVirtualAxis(j, 2, 32767);
  begin();  // inactive: the pads give nothing
  EXPECT_EQ(JoypadFind(model ^ UInt(a))->buttons[11], 0);
  EXPECT_EQ(JoypadFind(model ^ UInt(a))->dir.x, 0);
  end();

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  begin();  // the activation acquires the pads
  Joypad& p = *JoypadFind(model ^ UInt(a));
  // The button was down before the activation, but this is the first frame that reads it, so it
  // counts as a push.
  EXPECT_EQ(p.buttons[11], KS_ON | KS_PUSHED);
  EXPECT_NEAR(p.dir.x, 0.7071f, 1e-4f);
  EXPECT_NEAR(p.dir.y, 0.7071f, 1e-4f);
  EXPECT_NEAR(p.stick_left.x, -1, 1e-6f);
  EXPECT_NEAR(p.stick_left.y, 1, 1e-6f);
  EXPECT_NEAR(p.stick_right.x, 1, 1e-4f);
  EXPECT_NEAR(p.stick_right.y, 0, 1e-4f);
  EXPECT_EQ(JoypadFind(model ^ UInt(b))->buttons[11], 0);
  end();

  // Pressed again within 0.25 s: a double push.
  SDL_JoystickSetVirtualButton(j, 11, 0);
  // SDL applies virtual values at its next update. Without this frame the release would be
  // overwritten by the press and no second push seen.
  frame();
  SDL_JoystickSetVirtualButton(j, 11, 1);
  begin();
  EXPECT_EQ(JoypadFind(model ^ UInt(a))->buttons[11], KS_ON | KS_PUSHED | KS_DOUBLE);
  end();
}

} // namespace
} // namespace ZR::test
