/*
 * Gives a kinematic actor its next target and keeps both stored matrices in step with it.
 */
#include "world/game/kinematic.h"

namespace ZR::Game {

void Kinematic::setUnsavedParams() { build(1, true); }

void Kinematic::kinematicMatrix(const Matrix& m) {
  actor.kinematicMatrix(m);
  setMatrices(m);
}

void Kinematic::kinematicPos(const Vec& p) {
  actor.kinematicPos(p);
  matrix_unit.pos = p;
  matrix_scaled.pos = p;
}

} // namespace ZR::Game
