#pragma once
// ObjParticles: the world object that is a particle emitter. It holds one
// particle system (mesh/particles.h) whose matrix is the object's place,
// built from a template: a copy of the particles asset the template names,
// or the emitter's settings read from the template's parameters (table in
// obj_particles.cpp). It updates while its area is active, is never
// removed by its own update, and draws in the blend or a palette pass.
//
// Record (slots 26, 27): the base record, var 0, the particle system
// ("PRTC", its newest version).

#include "mesh/particles.h"
#include "world/game/obj.h"

namespace ZR::Game {

class ObjParticles : public Obj {
 public:
  Particles particles;

  void create(Object& t) override;
  void pos(const Vec& p) override { particles.matrix.pos = p; }
  Vec pos() override { return particles.matrix.pos; }
  void matrix(const Matrix& m) override { particles.matrix = m; }
  Matrix matrix() override { return particles.matrix; }
  Bool update() override;  // always true
  UInt drawPrepare() override { return 1u << particles.drawMode(); }
  void drawBlend() override { particles.draw(1); }
  void drawPalette() override { particles.draw(1); }
  void drawPalette1() override { particles.draw(1); }
  Bool save(File& f) override;
  Bool load(File& f) override;
};

// The emission shape of a "Source Shape" value, in the template's local
// space at unit size: 0, 7 and values above 12 give the ball.
Shape ParticleSourceShape(Int value);

// What every emitter reads alike from a template's parameters (count,
// colour, sizes, life, motion, the source's shape), each its default when
// the template lacks it; life_random is the default of "Life Random", which
// differs between the world's emitters (0) and the game's (1.31).
void readParticleParams(Object& t, Particles& p, Flt life_random);

} // namespace ZR::Game
