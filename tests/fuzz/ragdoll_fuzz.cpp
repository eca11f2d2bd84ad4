// Ragdoll records (15 bytes of settings, then body records when present)
// loaded into a ragdoll of the sample body: any bytes load or fail, and what
// loaded runs a frame and saves.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/physics_fuzz.h"
#include "tools/anim/anim_writer.h"
#include "world/physics/ragdoll.h"

using namespace ZR;

namespace {
struct Body {
  Skeleton skel;
  SkelPose pose;
  Body() {
    SampleBody(skel);
    pose.create(&skel, 1.2f);
    pose.updateMatrix(MatrixIdentity);
  }
};
Body& Sample() {
  static Body body;
  return body;
}
} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  Fuzz::NeedPhysics();
  Ragdoll ragdoll;
  if (!ragdoll.createTry(Sample().pose)) __builtin_trap();
  File f(data, Int(size));
  if (ragdoll.load(f)) {
    Fuzz::StepPhysics();
    ragdoll.toSkel(Sample().pose);
    File out;
    out.writeMem();
    if (!ragdoll.save(out, true)) __builtin_trap();
  }
}

ZR_FUZZ_SEEDS(seeds) {
  Fuzz::NeedPhysics();
  Ragdoll ragdoll;
  ragdoll.createTry(Sample().pose);
  ragdoll.fromSkel(Sample().pose, Vec(0, 1, 0), true);
  auto add = [&](const char* name, Bool bodies) {
    File f;
    f.writeMem();
    ragdoll.save(f, bodies);
    seeds.add(name, f);
  };
  add("settings", false);
  add("bodies", true);
  ragdoll.group(3).kinematic(true).gravity(false);
  Fuzz::StepPhysics();
  add("kinematic", true);
  Skeleton one;
  AddBone(one, "Spine", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0), 0.3f, BONE_RAGDOLL);
  SkelPose pose;
  pose.create(&one);
  Ragdoll other;
  other.createTry(pose);
  File f;
  f.writeMem();
  other.save(f, true);
  seeds.add("other count", f);
  other.del();
  ragdoll.del();
  Physics.del();
}
