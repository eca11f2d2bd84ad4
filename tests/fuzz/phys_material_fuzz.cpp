// Physics material files ("PHMT"): any bytes load or fail to the defaults.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "tools/physics/phys_writer.h"
#include "world/physics/physics_material.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  PhysicsMaterial m;
  if (m.load(f)) {
    // What loaded is within the ranges the file form promises.
    if (!(m.bounciness() >= 0 && m.bounciness() <= 1) || !(m.frictionStatic() >= 0) || !(m.density() >= 0))
      __builtin_trap();
  } else if (m.density() != 1 || m.bounciness() != 0) {
    __builtin_trap();
  }
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const char* name, const PhmtValues& v) {
    File f;
    f.writeMem();
    SavePhmt(f, v);
    seeds.add(name, f);
  };
  PhmtValues v;
  add("defaults", v);
  v.bounciness = 0.4f;
  v.friction_static = 1.5f;
  v.bounciness_mode = 3;
  v.friction_mode = 2;
  v.extra = 1;
  add("extra block", v);
}
