// Cooked mesh streams of every form: geometry comes back only with every
// triangle inside its vertices.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "mesh/mesh_base.h"
#include "tools/physics/phys_writer.h"
#include "world/physics/phys_mesh.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  MeshBase m;
  if (MeshFromCooked(m, f)) {
    if (m.vtx.elms() <= 0 || !m.vtx.pos) __builtin_trap();
    // Reads the indices as one flat run, three per triangle, so two triangles check entries 0 to
    // 5; with no triangles the first index is never touched.
    for (Int i = 0; i < m.tri.elms() * 3; ++i)
      if (!InRange((&m.tri.ind[0].x)[i], m.vtx.elms())) __builtin_trap();
  } else if (m.vtx.elms() || m.tri.elms()) {
    // A refused stream must leave neither vertices nor triangles behind.
    __builtin_trap();
  }
  // A fresh reader starts again at the first byte, whatever the load above consumed; the result is
  // ignored.
  File g(data, Int(size));
  CookedCurrent(g);
}

ZR_FUZZ_SEEDS(seeds) {
  MeshBase box;
  box.createBox(Box(Vec(-1), Vec(1)));
  std::vector<Vec> cube;
  std::vector<std::vector<Byte>> faces;
  CubeHull(cube, faces);
  auto add = [&](const char* name, auto write) {
    File f;
    f.writeMem();
    write(f);
    seeds.add(name, f);
  };
  // The last argument matches the index width in the seed's name: 1, 2 or 4 bytes.
  add("mesh 1 u8", [&](File& f) { WriteCookedMesh(f, 1, box, 1); });
  add("mesh 9 u16", [&](File& f) { WriteCookedMesh(f, 9, box, 2); });
  add("mesh 12 u32", [&](File& f) { WriteCookedMesh(f, 12, box, 4); });
  add("convex 3", [&](File& f) { WriteCookedConvex3(f, box); });
  // Both hull seeds share the same eight corners and faces, differing only in hull version.
  add("convex 13 hull 6", [&](File& f) { WriteCookedConvex13(f, 6, cube.data(), 8, faces); });
  add("convex 13 hull 7", [&](File& f) { WriteCookedConvex13(f, 7, cube.data(), 8, faces); });
}
