// Area path grids ("AreaPath" chunk bodies of versions 0 and 1). A grid that
// loads saves and loads again, and four areas holding it side by side make
// the world path graph.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "tools/navmesh/navmesh_writer.h"
#include "world/path/area_path.h"
#include "world/path/path_graph.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  AreaPath path;
  if (!path.load(f)) return;
  File out;
  out.writeMem();
  if (!path.save(out)) __builtin_trap();
  out.pos(0);
  AreaPath back;
  if (!back.load(out)) __builtin_trap();

  Int nodes[4];
  PathGraphArea areas[4];
  for (Int i = 0; i < 4; ++i) areas[i] = PathGraphArea{IntVec2(i & 1, i >> 1), &nodes[i], i == 3 ? &back : &path};
  PathGraph graph;
  graph.update(areas, 4, path.grid.w());
}

ZR_FUZZ_SEEDS(seeds) {
  Byte walkable[32 * 32];
  for (Int i = 0; i < 32 * 32; ++i) walkable[i] = (i % 32 != 12 || i / 32 > 20) && (i * 7) % 11;
  NavAreaPath p;
  if (!NavAreaRegions(walkable, 32, 8, p)) return;
  seeds.add("version 0", NavAreaPathBody(p, 0));
  seeds.add("version 1", NavAreaPathBody(p, 1));
  Byte small[4] = {1, 1, 0, 1};
  if (NavAreaRegions(small, 2, 1, p)) seeds.add("2 x 2", NavAreaPathBody(p, 1));
}
