// Decal records of an area's "Decal" chunk: the record read alone, then, for
// records without a material (a material is required from the cache, which
// a missing file ends the program for by design), the whole load.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "renderer/decal.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  DecalRecord record;
  if (!ReadDecalRecord(f, record) || record.material.valid()) return;
  File again(data, Int(size));
  Decal decal;
  if (decal.load(again)) decal.radius();
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](CChar8* name, const Decal& decal, const UID* material) {
    File f;
    f.writeMem();
    decal.save(f);
    if (material) {  // the same record naming a material
      f.pos(f.size() - 1);
      f.putUID(*material);
    }
    f.pos(0);
    seeds.add(name, f);
  };
  Decal plain;
  add("plain", plain, nullptr);
  Decal terrain;
  terrain.terrain_only = true;
  terrain.color.set(1, 0.5f, 0.25f, 0.75f);
  terrain.matrix = Matrix(Matrix3(Vec(2, 0, 0), Vec(0, 0, 2), Vec(0, -1, 0)), Vec(10, 0, -4));
  add("terrain", terrain, nullptr);
  UID id(1, 2, 3, 4);
  add("with_material", plain, &id);
}
