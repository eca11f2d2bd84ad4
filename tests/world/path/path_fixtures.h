#pragma once
// The sample levels of tools/navmesh, rasterised and built once per test
// process, and the small helpers the path tests share.

#include <gtest/gtest.h>

#include "core/file.h"
#include "tools/navmesh/navmesh_writer.h"
#include "world/path/path_world.h"

namespace ZR {

struct NavLevel {
  NavSettings settings;
  NavTile tiles[2];
  Int count = 0;
};

// Tiles (0, 0) and (1, 0) of NavTwoTileLevel.
inline const NavLevel& TwoTiles() {
  static NavLevel level;
  static Bool made = [] {
    Memc<NavTriangle> tris = NavTwoTileLevel();
    for (Int i = 0; i < 2; ++i) EXPECT_TRUE(NavMakeTile(tris, level.settings, IntVec2(i, 0), level.tiles[i]));
    level.count = 2;
    return true;
  }();
  (void)made;
  return level;
}

// Tile (0, 0) of NavSnakeLevel.
inline const NavLevel& Snake() {
  static NavLevel level;
  static Bool made = [] {
    EXPECT_TRUE(NavMakeTile(NavSnakeLevel(), level.settings, IntVec2(0, 0), level.tiles[0]));
    level.count = 1;
    return true;
  }();
  (void)made;
  return level;
}

inline Bool LoadMesh(PathMesh& mesh, const Memc<Byte>& saved) {
  File f(saved.data(), saved.elms());
  return mesh.load(f);
}

// What save writes, of a path mesh or an area path.
template <typename T> Memc<Byte> Saved(const T& thing) {
  File f;
  f.writeMem();
  EXPECT_TRUE(thing.save(f));
  Memc<Byte> out;
  out.setNum(Int(f.size()));
  f.pos(0);
  f.get(out.data(), out.elms());
  return out;
}

// The meshes of a level loaded and registered in a fresh world.
struct LoadedLevel {
  PathWorld world;
  PathMesh meshes[2];

  explicit LoadedLevel(const NavLevel& level) {
    EXPECT_TRUE(world.create(level.settings.tile_size));
    for (Int i = 0; i < level.count; ++i) {
      EXPECT_TRUE(LoadMesh(meshes[i], level.tiles[i].saved));
      EXPECT_TRUE(world.set(&meshes[i], level.tiles[i].xy));
    }
  }
};

inline Bool Near(const Vec& a, const Vec& b, Flt tolerance = 0.01f) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

} // namespace ZR
