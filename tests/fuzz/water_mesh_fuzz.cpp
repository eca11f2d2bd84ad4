// Water mesh records of an area's "Water" chunk, on the headless GPU device
// (the record holds the surface's buffers): the record read with its
// material's name unresolved, then the water above a few points of its box.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/mesh_base.h"
#include "platform/gpu/gpu.h"
#include "renderer/water_mesh.h"

using namespace ZR;

// The device stays for the whole run; the buffers need it.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

ZR_FUZZ_TARGET(data, size) {
  if (!Device() || size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  WaterMesh mesh;
  Str material;
  if (!mesh.loadData(f, material)) return;
  const Box& b = mesh.box;
  Flt d;
  for (Flt t : {0.0f, 0.25f, 0.5f, 1.0f})
    mesh.under(Vec(Lerp(b.min.x, b.max.x, t), Lerp(b.min.y - mesh.depth, b.max.y, t), Lerp(b.min.z, b.max.z, t)), &d);
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Device()) return;
  auto add = [&](CChar8* name, const WaterMesh& mesh) {
    File f;
    f.writeMem();
    mesh.save(f, Str());
    f.pos(0);
    seeds.add(name, f);
  };
  MeshBase grid;
  grid.createGrid(4, 4);
  grid.transform(Matrix(Matrix3(Vec(8, 0, 0), Vec(0, 0, 8), Vec(0, 1, 0)), Vec(0, 0, 0)));
  WaterMesh lake;
  lake.create(grid, true, 3);
  add("flat_lake", lake);
  for (Int i = 0; i < grid.vtx.elms(); i++) grid.vtx.pos[i].y = grid.vtx.pos[i].x * 0.25f;
  WaterMesh river;
  river.create(grid, false, 1.5f);
  add("sloped_river", river);
}
