// The lights' own motion: the flickering and pulsing point lights and the
// blinking lamp, which keeps blinking by day.

#include <gtest/gtest.h>

#include "game/items/world/lights.h"
#include "mesh/anim_fixtures.h"
#include "tools/world/template_params.h"
#include "world_fixture.h"

using namespace ZR;
using namespace ZR::ItemsTest;
using namespace object::world;
using ZR::test::FrameClock;

namespace {

Object LightTemplate(std::initializer_list<Param> params) {
  Object t;
  t.flags = Object::OwnScale | Object::OwnAlign;
  t.align = 0;
  t.matrix = Matrix(Matrix3(Vec(4, 0, 0), Vec(0, 4, 0), Vec(0, 0, 4)), Vec(0, 0, 10));  // range 4
  for (const Param& p : params) t.params.New() = p;
  t.sortParams();
  return t;
}

} // namespace

TEST(WorldLights, FlickerOneTogglesEveryNightFrame) {
  ContextScope now;
  now->hour = 23;
  light l;
  Object t = LightTemplate({IntParam(u"flickr", 1)});
  l.create(t);
  ASSERT_EQ(l.flickerOdds, 1);
  ASSERT_EQ(l.savedRange, 4);
  Flt expect[6] = {0, 4, 0, 4, 0, 4};
  for (Flt e : expect) {
    l.update();
    EXPECT_EQ(l.range, e);
  }
  now->hour = 12;  // by day the range stays as it was
  l.update();
  EXPECT_EQ(l.range, 4);

  light steady;
  Object s = LightTemplate({IntParam(u"flickr", 0)});
  steady.create(s);
  now->hour = 23;
  for (Int i = 0; i < 20; i++) steady.update();
  EXPECT_EQ(steady.range, 4);
}

// (sin + 1.2) x amplitude: 0.2 to 2.2 amplitudes, 2 to 22 for amplitude 10.
TEST(WorldLights, APulseSwingsBetweenAFifthAndTwoAmplitudes) {
  ContextScope now;
  now->hour = 2;
  FrameClock frames(0.25f);
  Param pulse;
  pulse.type = ParamType::Bool;
  pulse.name = "pulse";
  pulse.value.b = true;
  light l;
  Object t = LightTemplate({pulse});
  l.create(t);
  ASSERT_TRUE(l.pulse);
  EXPECT_GE(l.amplitude, 5);
  EXPECT_LE(l.amplitude, 20);
  l.amplitude = 10;
  Flt low = 1e9f, high = -1e9f;
  for (Int i = 0; i < 400; i++) {  // 100 s: past one whole swing of 2 pi / 0.3 s
    frames.step();
    l.update();
    low = Min(low, l.range);
    high = Max(high, l.range);
  }
  EXPECT_NEAR(low, 2, 0.05f);
  EXPECT_NEAR(high, 22, 0.05f);
}

// On 0.3 to 3 seconds, off 0.1 to 0.3, by day as by night.
TEST(WorldLights, ABlinkingLampKeepsItsTimes) {
  ContextScope now;
  now->hour = 12;
  FrameClock frames(0.01f);
  lamp l;
  l.type = 4;
  Flt run = 0, shortest[2] = {1e9f, 1e9f}, longest[2] = {0, 0};
  Bool was = l.on;
  Int changes = 0;
  for (Int i = 0; i < 20000; i++) {
    frames.step();
    l.update();
    run += 0.01f;
    if (l.on != was) {
      if (changes++ > 0) {  // the first run began at 0 before any draw
        shortest[was] = Min(shortest[was], run);
        longest[was] = Max(longest[was], run);
      }
      run = 0;
      was = l.on;
    }
  }
  ASSERT_GT(changes, 20);
  EXPECT_GE(shortest[1], 0.3f - 0.011f);
  EXPECT_LE(longest[1], 3 + 0.011f);
  EXPECT_GE(shortest[0], 0.1f - 0.011f);
  EXPECT_LE(longest[0], 0.3f + 0.011f);
}
