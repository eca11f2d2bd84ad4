// Path meshes ("PathMesh" save data): the stored tile and the heightfield's
// compression container. A mesh that loads saves and loads again, registers
// in a path world, finds a path across its bounds and is rebuilt around an
// obstacle there, so that its heightfield reaches Recast.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "tools/navmesh/navmesh_writer.h"
#include "world/path/path_world.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  PathMesh mesh;
  if (!mesh.load(f)) return;
  File out;
  out.writeMem();
  if (!mesh.save(out)) __builtin_trap();
  out.pos(0);
  PathMesh back;
  if (!back.load(out)) __builtin_trap();

  PathWorld world;
  if (!world.create(32) || !world.set(&mesh, IntVec2(mesh.x(), mesh.y()))) return;
  Box box = mesh.box();
  Memc<Vec> path;
  world.find(box.min, box.max, path, -1, 3, true);
  world.obstacleAdd(Shape(Ball(1, box.center())));
  world.find(box.max, box.min, path, 8, 1, false);
}

ZR_FUZZ_SEEDS(seeds) {
  NavSettings settings;
  Memc<NavTriangle> level = NavTwoTileLevel();
  for (Int x = 0; x < 2; ++x) {
    NavTile tile;
    if (NavMakeTile(level, settings, IntVec2(x, 0), tile)) seeds.add(x ? "east tile" : "west tile", tile.saved);
  }
  PathHeightfield none;
  seeds.add("empty", NavPathMesh(Memc<Byte>(), none));
  Memc<Byte> held;
  if (NavTriangleTile(2, IntVec2(3, -2), 32, held, true)) seeds.add("off-mesh link", NavPathMesh(held, none));
}
