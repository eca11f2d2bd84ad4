// Particles::update of 100,000 particles glued halfway to a moving source,
// against the same arithmetic written plainly over a std::vector of the
// same records (ParticlesUpdate, "ratio"). Lives are long, so no particle
// dies during the run and both sides do only the motion.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/pair.h"
#include "math/random.h"
#include "mesh/particles.h"

namespace {

using namespace ZR;

constexpr Int Count = 100000;
constexpr Flt Dt = 1.0f / 60;

// The plain side: the emitter's per-frame factors and the per-particle
// motion, as one would write them without the engine's types.
struct Plain {
  std::vector<Particle> particles;
  Matrix prev = MatrixIdentity;
  Flt glue = 0.5f, damping = 0.3f, growth = 1.1f;
  Vec accel{0, -1, 0};

  void update(const Matrix& source) {
    Matrix t;
    GetTransform(t, prev, source);
    Flt damp = std::pow(1 - damping, Dt), grow = std::pow(growth, Dt);
    Vec a = accel * Dt;
    Flt k1 = 1 - std::fabs(glue - 0.5f) * 2, k0 = std::fmin(std::fmax(glue * 2 - 1, 0.0f), 1.0f);
    for (size_t i = particles.size(); i-- > 0;) {
      Particle& p = particles[i];
      p.life += Dt;
      if (p.life_max < p.life) continue;  // never taken: lives are long
      Vec moved = p.pos * t;
      Flt r = 1 - p.life / p.life_max;
      p.pos += (moved - p.pos) * (r * r * k1 + k0);
      p.vel = p.vel * damp + a;
      p.pos += p.vel * Dt;
      p.radius *= grow;
    }
    prev = source;
  }
};

void BM_ParticlesUpdate(benchmark::State& state) {
  Random = Randomizer(UID(5, 6, 7, 8));
  Particles ours;
  ours.source(Shape(Ball(2, Vec(0, 0, 0))));
  ours.glue = 0.5f, ours.damping = 0.3f, ours.radius_growth = 1.1f, ours.accel.set(0, -1, 0);
  ours.vel_random = 1;
  ours.life = 1e9f;
  ours.particles.setNum(Count);
  ours.resetAll();
  ours.update(0);  // the source is known from here on
  Plain peer;
  peer.particles.assign(ours.particles.begin(), ours.particles.end());
  peer.prev = ours.matrix_prev;
  Int frame = 0;
  Bench::Pair(
      state, Count,
      [&] {
        ours.matrix.setPos(Vec(Flt(frame % 100) * 0.01f, 0, 0));
        ours.update(Dt);
      },
      [&] {
        Matrix source = MatrixIdentity;
        source.setPos(Vec(Flt(frame++ % 100) * 0.01f, 0, 0));
        peer.update(source);
      });
  benchmark::DoNotOptimize(ours.particles[0].pos);
  benchmark::DoNotOptimize(peer.particles[0].pos);
}
ZR_PAIR(BM_ParticlesUpdate)->Name("ParticlesUpdate");

} // namespace
