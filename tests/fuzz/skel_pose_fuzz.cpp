// Pose records (version, scale, root matrix, skeleton id, fur parameters):
// every skeleton id they name is served as the sample body, so that a record
// loads or fails on its own bytes; what loads runs a frame and saves again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "mesh/skel_pose.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

namespace {
// Every name asked of the pak set gets the sample body's file, so that no
// name reaches the disk.
Bool BodyEntry(File& f, CChar*, Cipher*, Bool& processed) {
  static Memc<Byte> bytes;
  if (!bytes.elms()) {
    Skeleton body;
    SampleBody(body);
    bytes = SkelFile(body);
  }
  processed = false;
  return f.readMem(bytes.data(), bytes.elms());
}

// The pak set stand-in for the length of one input; the skeletons it gave
// go with it.
struct BodyFiles {
  FileHooks saved = FileHook;
  BodyFiles() { FileHook.pakRead = BodyEntry; }
  ~BodyFiles() {
    ShutAnimation();
    FileHook = saved;
  }
};

Memc<Byte> Saved(const SkelPose& pose) {
  File f;
  f.writeMem();
  if (!pose.save(f)) __builtin_trap();
  Memc<Byte> bytes;
  bytes.setNum(Int(f.size()));
  f.pos(0);
  f.get(bytes.data(), bytes.elms());
  return bytes;
}
} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  BodyFiles files;
  SkelPose pose;
  File f(data, Int(size));
  if (!pose.load(f)) return;
  pose.updateMatrix(MatrixIdentity).updateVelocities().updateVelocities();
  Memc<Byte> again = Saved(pose);
  File back(again.data(), again.elms());
  SkelPose copy;
  if (!copy.load(back) || copy.skeleton != pose.skeleton) __builtin_trap();  // what was saved must load
}

ZR_FUZZ_SEEDS(seeds) {
  BodyFiles files;
  SkelPose pose;
  pose.create(Skeletons.get(UID(1, 2, 3, 4)), 1.5f, Matrix(Matrix3().setRotateZ(0.3f), Vec(1, 2, 3)));
  seeds.add("body", Saved(pose));
  pose.create(nullptr, 2);
  seeds.add("no_skeleton", Saved(pose));
}
