// Underground or not, and the light that follows it.

#include <gtest/gtest.h>

#include "game/client/underground.h"

namespace ZR {
namespace {

TEST(Underground, LightFallsBelowTheTerrainAndRisesAbove) {
  struct Step { Flt ground, y, dt; Bool underground; Flt light; } steps[] = {
      {10.6f, 10.0f, 1.0f, true, 0.8f},   // 0.6 below the terrain
      {10.6f, 10.0f, 1.0f, true, 0.6f},
      {10.6f, 10.0f, 2.0f, true, 0.4f},   // never below 0.4
      {10.5f, 10.0f, 0.5f, false, 0.6f},  // at most 0.5 below: above ground
      {9.0f, 10.0f, 2.0f, false, 1.0f},   // never above 1
  };
  undergroundRecord state;
  EXPECT_FALSE(state.underground);
  EXPECT_EQ(state.light, 1.0f);
  for (const Step& s : steps) {
    state.step(s.ground, s.y, s.dt);
    EXPECT_EQ(state.underground, s.underground) << s.ground << " " << s.y;
    EXPECT_NEAR(state.light, s.light, 1e-6f);
  }
}

} // namespace
} // namespace ZR
