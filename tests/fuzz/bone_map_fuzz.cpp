// Bone maps in both forms (the first byte picks one), then what meshes do
// with them: compare, remap to a skeleton, reorder, save and load again.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/mem_c.h"
#include "mesh/bone_map.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  BoneMap map;
  File f(data + 1, Int(size - 1));
  if (!(data[0] & 1 ? map.loadOld(f) : map.load(f))) return;
  Skeleton body;
  SampleBody(body);
  body.sortBones();
  map.same(body);
  Memc<Byte> remap;
  map.setRemap(body, remap);
  Memc<Byte> reverse;  // every entry to the other end, the first dropped
  for (Int i = 0; i < map.bones(); i++) reverse.New() = i ? Byte(Min(map.bones() - 1 - i, 254)) : Byte(BoneNone);
  map.remap(reverse);
  File out;
  out.writeMem();
  map.save(out);
  out.pos(0);
  BoneMap again;
  if (!again.load(out)) __builtin_trap();  // what was saved must load
}

ZR_FUZZ_SEEDS(seeds) {
  Skeleton body;
  SampleBody(body);
  BoneMap map;
  map.create(body);
  File f;
  f.writeMem();
  f.putByte(0);
  map.save(f);
  seeds.add("current", f);

  // The older form: 32-bit count, names size and offsets.
  File old;
  old.writeMem();
  old.putByte(1);
  old.put(UInt(2));
  old.put(UInt(7));
  old.putByte(BoneNone);
  old.put(UInt(0));
  old.putByte(0);
  old.put(UInt(5));
  old.put("Root\0B", 7);
  seeds.add("old", old);
}
