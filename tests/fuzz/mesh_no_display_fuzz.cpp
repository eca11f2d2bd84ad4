// Mesh records read where no display exists (a server, a test of the game's
// rules): buffer bodies are checked and read past, the parts keep their
// geometry and never hold buffers; what loads is written and must load
// again. The seeds are written on a headless device, which is ended before
// any record is read.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/mesh.h"
#include "platform/gpu/gpu.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (Gpu::created() || size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  Mesh m;
  if (!ReadMeshFile(f, m)) return;
  for (Int l = 0; l < m.levels(); l++)
    for (const MeshPart& p : m.level(l).parts)
      if (p.render.vtxs() || p.render.tris) __builtin_trap();  // no device, no buffers
  File out;
  out.writeMem();
  m.save(out, nullptr);
  out.pos(0);
  Mesh again;
  if (!ReadMeshFile(out, again)) __builtin_trap();  // what was saved must load
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Gpu::created() && Gpu::create(Gpu::DeviceDesc()) != Gpu::DeviceResult::Ok) return;
  {
    // A mesh as the content tool writes it: geometry and buffers.
    Mesh m;
    m.create(2);
    m.parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)), COMP_NORMAL | COMP_TEXCOORD0);
    m.parts[1].base.createGrid(3, 3, COMP_NORMAL);
    m.parts[1].base.include(COMP_COLOR);
    for (MeshPart& p : m.parts) p.render.create(p.base, COMP_ALL, false, true);
    m.setBox();
    File mesh;
    mesh.writeMem();
    m.save(mesh, nullptr);
    seeds.add("mesh", mesh);

    MeshGroup g;
    g.meshes.setNum(1);
    g.meshes[0].create(1);
    g.meshes[0].parts[0].base.createBox(Box(Vec(2, 2, 2), Vec(3, 3, 3)), COMP_NORMAL);
    g.meshes[0].parts[0].render.create(g.meshes[0].parts[0].base, COMP_ALL, false, true);
    g.meshes[0].setBox();
    g.box = g.meshes[0].box;
    File group;
    group.writeMem();
    g.save(group, nullptr);
    seeds.add("group", group);
  }
  Gpu::del();
}
