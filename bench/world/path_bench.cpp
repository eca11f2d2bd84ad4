// The path world against plain Detour and Recast in the same run, on the
// pillar level of tools/navmesh (3 x 3 tiles of 32, a 2 x 2 pillar in every
// 8 x 8 cell), tiles made once by our writer:
//   find_vs_detour   PathWorld::find against findNearestPoly (both ends),
//                    findPath and findStraightPath on a plain mesh of the
//                    same tiles, 64 paths between fixed random points.
//   load_vs_addtile  loading the nine "PathMesh" save data and registering
//                    them, against copying the nine held tiles and addTile.
//   build_vs_recast  PathMesh::build of the middle tile with one box
//                    obstacle, against the same Recast and Detour calls.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "pair.h"
#include "tools/navmesh/navmesh_writer.h"
#include "world/path/path_world.h"

namespace {

using namespace ZR;
using Bench::Clock;

constexpr Int Tiles = 3, Paths = 64;

struct Level {
  NavSettings settings;
  NavTile tiles[Tiles * Tiles];
  Level() {
    Memc<NavTriangle> tris = NavPillarLevel(Tiles, settings.tile_size);
    for (Int i = 0; i < Tiles * Tiles; ++i) NavMakeTile(tris, settings, IntVec2(i % Tiles, i / Tiles), tiles[i]);
  }
};
const Level& TheLevel() {
  static Level level;
  return level;
}

Bool Load(PathMesh& mesh, const Memc<Byte>& saved) {
  File f(saved.data(), saved.elms());
  return mesh.load(f);
}

// Both sides' meshes, empty.
struct Sides {
  const Level& level = TheLevel();
  PathWorld world;
  PathMesh meshes[Tiles * Tiles];
  NavPlainWorld plain{level.settings.tile_size};
  Sides() { world.create(level.settings.tile_size); }
  void load(Int i) {
    Load(meshes[i], level.tiles[i].saved);
    world.set(&meshes[i], level.tiles[i].xy);
  }
};

void FindVsDetour(benchmark::State& state) {
  Sides sides;
  const Level& level = sides.level;
  PathWorld& world = sides.world;
  NavPlainWorld& plain = sides.plain;
  for (Int i = 0; i < Tiles * Tiles; ++i) {
    sides.load(i);
    plain.add(level.tiles[i].held);
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<Flt> along(1, Tiles * level.settings.tile_size - 1);
  Vec ends[Paths][2];
  for (auto& e : ends) e[0] = Vec(along(rng), 0, along(rng)), e[1] = Vec(along(rng), 0, along(rng));
  Memc<Vec> path;
  Vec points[PathMaxPoints];
  Int ours = 0, peer = 0;
  Bench::Pair(state, Paths,
              [&] {
                for (auto& e : ends) ours += world.find(e[0], e[1], path) ? path.elms() : 0;
              },
              [&] {
                for (auto& e : ends) peer += Max(plain.find(e[0], e[1], points, PathMaxPoints), 0);
              });
  if (ours != peer) state.SkipWithError("the paths differ");
  state.counters["find_vs_detour"] = state.counters["ratio"];
}

void LoadVsAddTile(benchmark::State& state) {
  Sides sides;
  const Level& level = sides.level;
  dtTileRef refs[Tiles * Tiles];
  auto seconds = [](Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); };
  Bench::Pair(state, Tiles * Tiles,
              [&] {
                auto t0 = Clock::now();
                for (Int i = 0; i < Tiles * Tiles; ++i) sides.load(i);
                double s = seconds(t0);
                for (PathMesh& m : sides.meshes) m.del();
                return s;
              },
              [&] {
                auto t0 = Clock::now();
                for (Int i = 0; i < Tiles * Tiles; ++i) {
                  const Memc<Byte>& held = level.tiles[i].held;
                  auto* data = static_cast<unsigned char*>(dtAlloc(size_t(held.elms()), DT_ALLOC_PERM));
                  std::memcpy(data, held.data(), size_t(held.elms()));
                  sides.plain.mesh->addTile(data, held.elms(), DT_TILE_FREE_DATA, 0, &refs[i]);
                }
                double s = seconds(t0);
                for (dtTileRef ref : refs) sides.plain.mesh->removeTile(ref, nullptr, nullptr);
                return s;
              });
  if (sides.world.tiles() || !refs[0]) state.SkipWithError("the tiles did not go in and out");
  state.counters["load_vs_addtile"] = state.counters["ratio"];
}

void BuildVsRecast(benchmark::State& state) {
  const Level& level = TheLevel();
  const NavTile& tile = level.tiles[Tiles * Tiles / 2];
  const NavAgent& agent = level.settings.agent;
  PathMesh mesh;
  Load(mesh, tile.saved);
  mesh.tile().chf.decompress(mesh.tile().chfCompressed);
  const Box box(Vec(44, -1, 44), Vec(50, 3, 47));
  const Shape obstacle(box);
  Memc<Byte> held;
  auto mark = [&](rcContext& ctx, rcCompactHeightfield& chf) {
    Vec lo = box.min - Vec(agent.radius, agent.height, agent.radius), hi = box.max + Vec(agent.radius, 0, agent.radius);
    rcMarkBoxArea(&ctx, &lo.x, &hi.x, PathAreaObstacle, chf);
  };
  Bench::Pair(state, 1, [&] { mesh.build(&obstacle, 1, agent.radius, agent.height, agent.climb); },
              [&] { NavBuildTile(tile.chf, agent, tile.xy, mesh.tile().id, held, mark); });
  if (held.elms() != mesh.tile().obstacleData.elms() ||
      std::memcmp(held.data(), mesh.tile().obstacleData.data(), size_t(held.elms())))
    state.SkipWithError("the tiles differ");
  state.counters["build_vs_recast"] = state.counters["ratio"];
}

ZR_PAIR(FindVsDetour);
ZR_PAIR(LoadVsAddTile);
ZR_PAIR(BuildVsRecast);

} // namespace
