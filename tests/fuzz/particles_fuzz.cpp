// "PRTC" particle emitters, read without requiring the images they name;
// what loads is written and must load again, and a loaded emitter runs a
// few updates (every source kind falls back safely without its source).
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/particles.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  Particles p;
  if (!ReadParticlesFile(f, p)) return;
  if (p.particles.elms() <= 4096)  // larger counts only cost time
    for (Int i = 0; i < 3; i++) p.update(0.25f);
  File out;
  out.writeMem();
  p.save(out);
  out.pos(0);
  Particles again;
  if (!ReadParticlesFile(out, again)) __builtin_trap();  // what was saved must load
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](CChar8* name, const Particles& p, Bool with_particles) {
    File f;
    f.writeMem();
    p.save(f, with_particles);
    seeds.add(name, f);
  };
  Particles p;
  add("inactive", p, true);
  p.source(Shape(Box(Vec(-1, 0, -1), Vec(1, 2, 1))));
  p.particles.setNum(4);
  p.resetAll();
  p.glue = 0.5f;
  p.emitter_life = 3;
  p.image_x_frames = 2;
  p.image_y_frames = 2;
  p.setPaletteMode(true);
  add("box_with_particles", p, true);
  p.source(Shape(Capsule(0.5f, 2, Vec(0, 1, 0), Vec(0, 1, 0))));
  add("capsule_count_only", p, false);
}
