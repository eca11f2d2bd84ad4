#pragma once
// The least world object of the tests: a position and nothing else. Its
// update keeps it; it draws nothing.

#include "world/game/obj.h"
#include "world/object.h"

namespace ZR::WorldTest {

class PointObj : public Game::Obj {
 public:
  Vec at = Vec(0);
  void create(Object&) override {}
  void pos(const Vec& p) override { at = p; }
  Vec pos() override { return at; }
  void matrix(const Matrix& m) override { at = m.pos; }
  Matrix matrix() override { return Matrix(MatrixIdentity.orn(), at); }
  Bool update() override { return true; }
  UInt drawPrepare() override { return 0; }
};

} // namespace ZR::WorldTest
