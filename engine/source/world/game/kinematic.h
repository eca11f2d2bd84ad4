#pragma once
// Game::Kinematic: a mesh that its owner moves by code each frame through a
// kinematic actor (density 1, collision group 31), which carries what rests
// on it. It is a `Game::Static` in every other way (fields, record, drawing);
// moving it through `pos` or `matrix` teleports the actor instead.

#include "world/game/static.h"

namespace ZR::Game {

class Kinematic : public Static {
 public:
  void setUnsavedParams() override;  // 28: the actor is kinematic

  // The actor's target for the next simulation step; both matrices follow.
  virtual void kinematicMatrix(const Matrix& m);  // 30
  // The target moves to p keeping its rotation (the current target's, else
  // the actor's pose); both matrices take the position.
  virtual void kinematicPos(const Vec& p);  // 31
};

} // namespace ZR::Game
