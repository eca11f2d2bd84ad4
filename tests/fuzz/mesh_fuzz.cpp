// Mesh records of every kind ("MESH", "MSHB", "MSHR", "MSHL", "MSHG"), read
// without requiring what they name; what loads is written and must load
// again. Without a device, buffers that hold data fail to load.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  Mesh m;
  if (!ReadMeshFile(f, m)) return;
  File out;
  out.writeMem();
  m.save(out, nullptr);
  out.pos(0);
  Mesh again;
  if (!ReadMeshFile(out, again)) __builtin_trap();  // what was saved must load
}

namespace {

// A mesh of two levels with names, flags, groups, a bone map and variations.
void Sample(Mesh& m) {
  m.create(2);
  m.parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  m.parts[0].setName("Box");
  m.parts[0].flags = 1;
  m.parts[0].variations.setNum(1);
  m.parts[1].base.createGrid(2, 2);
  m.parts[1].setDrawGroup(4, nullptr);
  m.lods.setNum(1);
  m.lods[0].create(1);
  m.lods[0].distance = 10;
  m.lods[0].parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  Skeleton body;
  SampleBody(body);
  m.boneMap.create(body);
  const Int ids[] = {3, 4};
  CChar8* const names[] = {"Red", "Blue"};
  m.variationsSet(ids, names, 2);
  m.setBox();
}

} // namespace

ZR_FUZZ_SEEDS(seeds) {
  Mesh m;
  Sample(m);
  File mesh;
  mesh.writeMem();
  m.save(mesh, nullptr);
  seeds.add("mesh", mesh);

  MeshGroup g;
  g.meshes.setNum(2);
  Sample(g.meshes[0]);
  g.meshes[1].create(1);
  g.meshes[1].parts[0].base.createBox(Box(Vec(2, 2, 2), Vec(3, 3, 3)));
  File group;
  group.writeMem();
  g.save(group, nullptr);
  seeds.add("group", group);

  File base;
  base.writeMem();
  m.parts[0].base.save(base);
  seeds.add("geometry", base);

  File render;
  render.writeMem();
  m.parts[0].render.save(render);
  seeds.add("empty buffers", render);
}
