// Character controller records (the controller's 89 bytes, then its actor's
// record) in a physics world: a record that loads runs a frame and saves.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/physics_fuzz.h"
#include "world/physics/controller.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  Fuzz::NeedPhysics();
  File f(data, Int(size));
  Controller c;
  if (c.load(f)) {
    Fuzz::StepPhysics();
    c.update(Vec(1, 0, 0.5f), !c.crouched, 3);
    File out;
    out.writeMem();
    if (!c.save(out)) __builtin_trap();
  } else if (c.actor.actor) {
    __builtin_trap();  // a failed load leaves nothing behind
  }
}

ZR_FUZZ_SEEDS(seeds) {
  Fuzz::NeedPhysics();
  Actor floor;
  floor.createTry(Box(Vec(-10, -1, -10), Vec(10, 0, 10)), 0);
  auto add = [&](const char* name, Controller& c) {
    File f;
    f.writeMem();
    c.save(f);
    seeds.add(name, f);
  };
  Controller standing, crouched, flying;
  standing.create(0.4f, 1.8f, Vec(0, 0.91f, 0));
  Vec anchor(2, 0, 0);
  crouched.create(0.3f, 1.5f, Vec(2, 0.76f, 0), &anchor);
  for (Int i = 0; i < 10; ++i) {
    Fuzz::StepPhysics();
    standing.update(Vec(1, 0, 0), false, 0);
    crouched.update(Vec(0), true, 0);
  }
  flying.create(0.5f, 2, Vec(5, 5, 5));
  flying.flying(true);
  add("standing", standing);
  add("crouched", crouched);
  add("flying", flying);
  standing.del();
  crouched.del();
  flying.del();
  floor.del();
  Physics.del();
}
