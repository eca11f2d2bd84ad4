// Skeleton files of every version, and the walks over what they load:
// poses, child ranges, capsules and bone maps.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/bone_map.h"
#include "mesh/skel_pose.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  Skeleton skel;
  File f(data, Int(size));
  if (!skel.load(f)) return;
  SkelPose pose;
  pose.create(&skel).updateMatrix(MatrixIdentity).updateVelocities().updateVelocities(false, true);
  for (Int i = 0; i < skel.bones.elms(); i++) {
    pose.disableChildren(i, true);
    pose.updateMatrixParents(MatrixIdentity, i);
    skel.findBoneIndex(skel.bones[i].name, skel.bones[i].type, skel.bones[i].type_index, skel.bones[i].type_sub);
  }
  for (const SkelPoint& p : skel.points) skel.findPointIndex(p.name);
  BoneMap map;
  map.create(skel);
  Memc<Byte> remap;
  map.setRemap(skel, remap);
  skel.setBoneTypes().setBoneShapes();
}

ZR_FUZZ_SEEDS(seeds) {
  Skeleton body;
  SampleBody(body);
  const char* names[SkelVersionLast + 1] = {"v0", "v1", "v2", "v3", "v4", "v5"};
  for (Int version = 0; version <= SkelVersionLast; version++) {
    if (version == 4) body.sortBones().setBoneTypes().setBoneShapes();  // the stored forms need the order
    seeds.add(names[version], SkelFile(body, version));
  }
}
