// Animation files of every version, and what poses do with them: key
// evaluation at any time, events and binding to a skeleton.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/skel_pose.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  Animation anim;
  File f(data, Int(size));
  if (!anim.load(f)) return;
  Skeleton body;
  SampleBody(body);
  body.sortBones().setBoneTypes();
  SkelAnim bound;
  bound.create(body, anim);
  SkelPose pose;
  pose.create(&body);
  for (Flt t : {-1.0f, 0.0f, 0.3f, anim.length, anim.length * 2.5f}) {
    pose.clear();
    pose.animate(&bound, t, 0.7f).animate(&bound, t, 1, true).updateMatrix(MatrixIdentity);
    anim.eventCrossed("step", t, 0.1f);
  }
}

ZR_FUZZ_SEEDS(seeds) {
  Animation anim;
  SampleAnimation(anim);
  const char* names[AnimVersionLast + 1] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8"};
  for (Int version = 0; version <= AnimVersionLast; version++) seeds.add(names[version], AnimFile(anim, version, 1));
}
