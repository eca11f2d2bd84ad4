// Mesh overlays as world areas store them, read on the headless GPU device
// without requiring their material; what loads is written and must load
// again.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_overlay.h"
#include "platform/gpu/gpu.h"

using namespace ZR;

// The device stays for the whole run; the buffers need it.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

ZR_FUZZ_TARGET(data, size) {
  if (!Device() || size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  MeshOverlay o;
  if (!ReadMeshOverlay(f, o)) return;
  File out;
  out.writeMem();
  o.save(out);
  out.pos(0);
  MeshOverlay again;
  if (!ReadMeshOverlay(out, again)) __builtin_trap();  // what was saved must load
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Device()) return;
  MeshOverlay o;
  File empty;
  empty.writeMem();
  o.save(empty);
  seeds.add("no_levels", empty);
  o.levels.setNum(2);
  MeshBase grid;
  grid.createGrid(3, 3, COMP_TEXCOORD0);
  for (Int i = 0; i < 2; i++) {
    o.levels[i].distance = Flt(i * 100);
    o.levels[i].render.create(grid);
  }
  o.center.set(0.5f, 0.5f, 0);
  o.box = Box(Vec(0, 0, 0), Vec(1, 1, 0));
  File two;
  two.writeMem();
  o.save(two);
  seeds.add("two_levels", two);
}
