#include "game/client/underground.h"

#include "core/time.h"
#include "math/scalar.h"
#include "world/game/world.h"

using namespace ZR;

void undergroundRecord::update(const Vec& pos) {
  step(World.hmHeight(Vec2(pos.x, pos.z), true), pos.y, Time.smoothD());
}

void undergroundRecord::step(Flt ground, Flt player_y, Flt dt) {
  // Half a unit of slack: feet on a slope are not underground.
  underground = ground > player_y + 0.5f;
  light += underground ? -0.2f * dt : 0.4f * dt;
  light = Mid(light, 0.4f, 1.0f);
}
