// The DSP effect chain: links made as balls come within a DSP object's
// reach, their impact by distance, parameters handed to the modules only
// when they change, the chain's order, cables, and removal while the mix
// thread runs the chain.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "game/items/dsp_effects.h"

namespace ZR {
namespace {

// Only dspPos is set here, so a test moves the ball by writing that field and the next
// updateDspEffects works from the new place.
struct Ball : dspBall {
  explicit Ball(const Vec& p) { dspPos = p; }
};

// params points at the item inside the same object, so a copied Dsp would still read the
// original's parameters. Tests edit item directly, and the next update picks the change up.
struct Dsp : dspSource {
  netItem item;
  Dsp(Int type, Flt range, const Vec& p) {
    item.range = range;
    for (Int i = 0; i < 7; i++) item.parameters[i] = 0.5f;
    params = &item;
    effectType = type;
    dspPos = p;
  }
};

class DspChain : public testing::Test {
 protected:
  // This runs after the test body has returned, so the balls and DSP objects local to it are
  // already destroyed and must have taken their links along.
  void TearDown() override { EXPECT_EQ(dspEffects::links.elms(), 0) << "every link goes with its ball or DSP object"; }
};

// Range 1: a reach of 5.
TEST_F(DspChain, ImpactFallsFromHalfTheReachToNothingAtTheReach) {
  // Impact is full up to half the reach, then falls in a straight line: at 0.75 it is (1 - 0.75) /
  // 0.5 = 0.5, at 0.99 it is 0.02. At exactly 1 the link is inactive, and its impact is not
  // checked.
  struct Case {
    Flt distance;  // of the reach
    Bool active;
    Flt impact;
  } cases[] = {{0.4f, true, 1.0f}, {0.75f, true, 0.5f}, {0.99f, true, 0.02f}, {1.0f, false, 0}};
  for (const Case& c : cases) {
    Dsp dsp(1, 1, Vec(0));
    // The pair has to link here first: a ball that started at the full reach would get no link,
    // and the last case could not show that an existing one stays, inactive.
    Ball ball(Vec(0.1f, 0, 0));  // within reach: the pair links
    updateDspEffects(0.01f);
    ball.dspPos = Vec(c.distance * 5, 0, 0);
    updateDspEffects(0.01f);
    dspEffect* e = dspEffects::find(ball, dsp);
    ASSERT_NE(e, nullptr);
    SCOPED_TRACE(testing::Message() << "at " << c.distance << " of the reach");
    EXPECT_EQ(e->active, c.active);
    EXPECT_EQ(e->module->bypass.load(), !c.active);
    EXPECT_EQ(ball.processor.hasActive(), c.active);
    if (c.active) {
      EXPECT_NEAR(e->module->impact.load(), c.impact, 1e-4f);
      // The cable's alpha is the impact cut down to a whole byte, so 0.5 gives 127 and 0.02 gives
      // 5.
      EXPECT_EQ(e->cable.colour.a, Byte(c.impact * 255));
    }
  }
}

TEST_F(DspChain, APairNeverInReachGetsNoLinkAndAnUnknownTypeNone) {
  Ball ball(Vec(0));
  Dsp far(1, 0.1f, Vec(0.5f, 0, 0));  // reach 0.5: the ball lies on its edge
  // Types 10 and -1 lie just outside the range 0 to 9. Both objects stand on the ball itself, so
  // distance cannot be what keeps them unlinked.
  Dsp odd(10, 1, Vec(0));
  Dsp negative(-1, 1, Vec(0));
  updateDspEffects(0.01f);
  EXPECT_EQ(dspEffects::links.elms(), 0);
  EXPECT_EQ(ball.processor.chain.elms(), 0);
}

TEST_F(DspChain, TheNearerDspObjectRunsFirstAndTheyChangePlacesAfterTheSort) {
  Ball ball(Vec(1, 0, 0));
  Dsp lowPass(1, 1, Vec(0, 0, 0));
  Dsp delay(7, 1, Vec(3, 0, 0));
  updateDspEffects(0.01f);
  ball.processor.sortByDistance();
  ASSERT_EQ(ball.processor.chain.elms(), 2);
  EXPECT_EQ(ball.processor.chain[0]->dsp, &lowPass);
  EXPECT_EQ(ball.processor.chain[1]->dsp, &delay);

  // The distances swap from 1 and 2 to 2.5 and 0.5, all within the reach of 5, so both links stay
  // and only their order is at stake.
  ball.dspPos = Vec(2.5f, 0, 0);
  updateDspEffects(0.01f);
  EXPECT_EQ(ball.processor.chain[0]->dsp, &lowPass) << "the order changes only with the sort";
  ball.processor.sortByDistance();
  EXPECT_EQ(ball.processor.chain[0]->dsp, &delay);
  EXPECT_EQ(ball.processor.chain[1]->dsp, &lowPass);
}

TEST_F(DspChain, RemovingADspObjectUnlinksItFromEveryBallAndTheRestAreFoundAfterTheSort) {
  // Module counts are compared with this starting value, so the test does not depend on the count
  // being zero beforehand.
  Int in_use = dspEffects::modulesInUse(2);
  std::vector<std::unique_ptr<Ball>> balls;
  // The balls stand at x = 0 to 0.5, all within reach of both DSP objects, which makes 6 * 2 = 12
  // links. Each is on the heap, so a growing vector moves pointers and not balls.
  for (Int i = 0; i < 6; i++) balls.push_back(std::make_unique<Ball>(Vec(Flt(i) * 0.1f, 0, 0)));
  auto a = std::make_unique<Dsp>(2, 1, Vec(0));
  Dsp b(2, 1, Vec(0.2f, 0, 0));
  updateDspEffects(0.01f);
  EXPECT_EQ(dspEffects::links.elms(), 12);
  EXPECT_EQ(dspEffects::modulesInUse(2), in_use + 12);

  // The six links go in the destructor, without waiting for an update; what is left to the next
  // update is the sort, which needsSort asks for.
  a.reset();
  EXPECT_EQ(dspEffects::links.elms(), 6);
  EXPECT_EQ(dspEffects::modulesInUse(2), in_use + 6);
  EXPECT_TRUE(dspEffects::needsSort);
  updateDspEffects(0.01f);
  EXPECT_FALSE(dspEffects::needsSort);
  EXPECT_EQ(dspEffects::links.elms(), 6) << "no pair linked twice";
  for (auto& ball : balls) {
    ASSERT_EQ(ball->processor.chain.elms(), 1);
    EXPECT_EQ(dspEffects::find(*ball, b), ball->processor.chain[0]);
  }
  // Here links end from the ball's side, while b still lives, and their modules must be released
  // just the same.
  balls.clear();
  EXPECT_EQ(dspEffects::modulesInUse(2), in_use);
}

// A delay: tap delays parm1..3, gains parm4..6. An impulse through the
// module shows each tap's echo at its delay with its gain.
std::vector<Flt> ImpulseResponse(dspEffect& e, Int frames) {
  std::vector<Flt> data(size_t(frames), 0.0f);
  data[0] = 1;
  // With one channel a sample's index is its frame, so an echo after t seconds lands at t * 44100.
  // The module writes its output over data.
  Brel::DSP::buffer b{data.data(), frames, 1, 44100};
  e.module->prepare();
  e.module->impact.store(1);
  e.module->process(b);
  return data;
}

TEST_F(DspChain, ADelaysSecondTapTakesItsNewDelayWithTheGainItHad) {
  Ball ball(Vec(0));
  Dsp delay(7, 1, Vec(0));
  // The first three values are delays in seconds and the next three their gains: tap 0 echoes at
  // 0.1 * 44100 = 4410 with gain 0.5.
  Flt parms[7] = {0.1f, 0.2f, 0.3f, 0.5f, 0.25f, 0.125f, 0.5f};
  for (Int i = 0; i < 7; i++) delay.item.parameters[i] = parms[i];
  updateDspEffects(0.01f);
  dspEffect* e = dspEffects::find(ball, delay);
  ASSERT_NE(e, nullptr);
  Int linked[dspEffect::Settings];
  // sets counts how often each setting was handed to the module. Linking may hand over some
  // already, so later checks look at the growth from here.
  for (Int i = 0; i < dspEffect::Settings; i++) linked[i] = e->sets[i];
  EXPECT_EQ(linked[6], 0) << "a plain delay has no filter frequency";

  delay.item.parameters[1] = 0.05f;
  updateDspEffects(0.01f);
  for (Int i = 0; i < dspEffect::Settings; i++) EXPECT_EQ(e->sets[i], linked[i] + (i == 1)) << "setting " << i;
  updateDspEffects(0.01f);
  EXPECT_EQ(e->sets[1], linked[1] + 1) << "an unchanged value is not given again";

  // 17640 frames, or 0.4 s, reach past the longest tap, which falls at 0.3 s, frame 13230.
  std::vector<Flt> r = ImpulseResponse(*e, 44100 * 4 / 10);
  EXPECT_NEAR(r[2205], 0.25f, 1e-4f) << "tap 1 at 50 ms, its gain kept";
  EXPECT_NEAR(r[4410], 0.5f, 1e-4f) << "tap 0 unchanged";
  EXPECT_NEAR(r[8820], 0.0f, 1e-4f) << "nothing left at tap 1's old delay";
  EXPECT_NEAR(r[13230], 0.125f, 1e-4f);
}

TEST_F(DspChain, LfoSettingsReachTheModuleWhenTheyChange) {
  Ball ball(Vec(0));
  Dsp phaser(6, 1, Vec(0));
  phaser.item.frequency = 0.25f;
  phaser.item.type = 3;
  updateDspEffects(0.01f);
  dspEffect* e = dspEffects::find(ball, phaser);
  ASSERT_NE(e, nullptr);
  // The module's rate is 16 times the item's frequency in both checks: 0.25 gives 4 and 0.5 gives
  // 8. The type passes through unchanged.
  EXPECT_EQ(e->module->lfoFrequency.load(), 4.0f);
  EXPECT_EQ(e->module->lfoType.load(), 3);
  phaser.item.frequency = 0.5f;
  phaser.item.type = 5;
  updateDspEffects(0.01f);
  EXPECT_EQ(e->module->lfoFrequency.load(), 8.0f);
  EXPECT_EQ(e->module->lfoType.load(), 5);
}

// Frames of 1/8 s: with freq 0 the cable shakes every half second, with
// freq 1 every frame.
TEST_F(DspChain, CablesJitterAsOftenAsTheLfoRateSays) {
  for (Flt freq : {0.0f, 1.0f}) {
    Ball ball(Vec(0));
    Dsp dsp(1, 1, Vec(2, 0, 0));
    dsp.item.frequency = freq;
    updateDspEffects(0.125f);
    dspEffect* e = dspEffects::find(ball, dsp);
    ASSERT_NE(e, nullptr);
    Int jitters = 0;
    for (Int frame = 0; frame < 20; frame++) {
      Vec before = e->cable.points[4].offset;
      updateDspEffects(0.125f);
      if (e->cable.points[4].offset != before) jitters++;
      // Jitter moves only the points between: the cable's first and last render points stay fixed
      // on the ball and the DSP object in every frame.
      EXPECT_EQ(e->cable.renderPoints[0], Vec(0));
      EXPECT_EQ(e->cable.renderPoints[9], Vec(2, 0, 0));
      EXPECT_EQ(e->cable.points[4].offset.x, 0) << "a cable along x shakes across it";
    }
    EXPECT_EQ(jitters, freq == 0 ? 4 : 20) << "freq " << freq;
  }
}

// The mix thread runs the chain while the main thread links and removes
// DSP objects: a link leaves the chain before its module is destroyed
// (AddressSanitizer would report a module used after it went).
TEST_F(DspChain, RemovalWhileTheMixThreadRunsTheChain) {
  Ball ball(Vec(0));
  std::atomic<Bool> stop{false};
  std::atomic<Int> runs{0};
  std::thread mix([&] {
    // Room for 256 frames of two channels. The same data goes through the chain again and again,
    // since only the running matters, not the sound.
    std::vector<Flt> data(256 * 2, 0.25f);
    while (!stop) {
      Brel::DSP::buffer b{data.data(), 256, 2, 44100};
      ball.processor.process(b);
      runs++;
    }
  });
  for (Int round = 0; round < 50; round++) {
    // The two types always differ, and over 50 rounds each of the ten serves five times in either
    // place.
    auto a = std::make_unique<Dsp>(round % 10, 1, Vec(0));
    auto b = std::make_unique<Dsp>((round + 3) % 10, 1, Vec(0.5f, 0, 0));
    updateDspEffects(0.01f);
    ball.processor.sortByDistance();
    // a goes while b is still linked, and b goes at the end of the round, so links are removed
    // both from a longer chain and as the last one in it.
    a.reset();
    updateDspEffects(0.01f);
  }
  while (runs < 10) std::this_thread::yield();
  // The thread uses ball, stop and runs by reference, so it must be joined before they go out of
  // scope. The wait before this makes sure it has run the chain at least ten times.
  stop = true;
  mix.join();
  EXPECT_EQ(ball.processor.chain.elms(), 0);
}

} // namespace
} // namespace ZR
