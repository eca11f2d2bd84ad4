// "CLMS" cloth meshes of every version, read on the headless GPU device
// without requiring the material and skeleton they name; seeds from our
// writer (tools/cloth).
#include "fuzz/fuzz.h"

#include <cstdio>

#include "core/file.h"
#include "mesh/cloth_mesh.h"
#include "mesh/skeleton.h"
#include "platform/gpu/gpu.h"
#include "tools/anim/anim_writer.h"
#include "tools/cloth/cloth_writer.h"

using namespace ZR;

// The device stays for the whole run; the buffers need it.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

ZR_FUZZ_TARGET(data, size) {
  if (!Device() || size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  ClothMesh c;
  ReadClothMeshFile(f, c);
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Device()) return;
  MeshBase grid;
  SampleClothGrid(grid);
  MeshRender render;
  render.create(grid, COMP_ALL, true, true);
  Skeleton body;
  SampleBody(body);
  ClothMeshSource s;
  s.material = "cloth.mtrl";
  s.base = &grid;
  s.render = &render;
  s.bones = &body;
  s.skeleton = "body.skel";
  for (Int v = 0; v <= ClothMeshVersionLast; v++) {
    Char8 name[24];
    std::snprintf(name, sizeof(name), "version_%d", v);
    seeds.add(name, ClothMeshFile(s, v));
  }
}
