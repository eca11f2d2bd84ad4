#pragma once
// PathMesh: one area's tile of the world's navigation mesh. It holds the
// ready Detour tile (`data`, in Detour's own layout, path_tile.h) and the
// area's compact heightfield, kept compressed (`chfCompressed`) until a
// rebuild against obstacles first needs it (`chf`). A `PathWorld` registers
// the tile; Detour then works on `data` (or on `obstacleData`, the tile
// rebuilt with obstacles carved out) in place.
//
// Everything lives in a tile record that the mesh allocates once, so that a
// mesh may move as raw bytes while Detour's tile leads back to its holder:
// the tile header's 32-bit user id is the record's non-zero id in one shared
// table (`PathMesh::Tile::Find`), as a pointer does not fit.
//
// Save data (the area file's "PathMesh" chunk):
//   var  version (0)
//   u32  data size, then the stored tile (path_tile.h)
//   when the size is not 0: u32 heightfield size, then the heightfield's
//   compression container (path_heightfield.h)
//
// Building runs Recast over a working copy of the heightfield with the
// obstacles marked as area 63 (never walked), then Detour's tile creation.
// Polygons of heightfield area 1 get flag 1, of area 2 flag 2, of any other
// area flag 0 (no filter includes it).

#include "core/mem_s.h"
#include "math/shape.h"
#include "world/path/path_heightfield.h"

namespace ZR {

class File;
class PathWorld;

constexpr Byte PathAreaObstacle = 63;
constexpr Int PathMaxPolyVerts = 65536;  // vertexes of one built polygon mesh

// A built polygon mesh of that many vertexes fits a tile.
inline Bool PathPolyMeshFits(Int vertexes) { return vertexes <= PathMaxPolyVerts; }

class PathMesh {
 public:
  struct Tile {
    UInt id = 0;  // in the shared table; the Detour header's user id
    Int x = 0, y = 0;  // the tile's coordinates, from the Detour header
    PathWorld* world = nullptr;  // registered there, or null
    Mems<Byte> data;             // the Detour tile
    Mems<Byte> obstacleData;     // the tile rebuilt with obstacles; used instead of data when not empty; never saved
    Mems<Byte> chfCompressed;    // the heightfield's compression container, as stored
    PathHeightfield chf;         // filled from chfCompressed when a rebuild first needs it

    const Mems<Byte>& used() const { return obstacleData.elms() ? obstacleData : data; }
    void del();
    Bool build(const Shape* obstacles, Int count, Flt radius, Flt height, Flt climb);

    // The record of an id; null for 0 and for ids no record holds.
    static Tile* Find(UInt id);
  };

  PathMesh();
  ~PathMesh();
  PathMesh(const PathMesh&) = delete;
  PathMesh& operator=(const PathMesh&) = delete;

  Tile& tile() const { return *_tile; }
  Int x() const { return _tile->x; }
  Int y() const { return _tile->y; }
  PathWorld* world() const { return _tile->world; }
  Bool empty() const { return !_tile->data.elms(); }

  // Unregisters, then frees everything; x and y become 0.
  void del() { _tile->del(); }

  // A damaged tile or a short read clears the mesh: false.
  Bool load(File& f);
  // The heightfield goes out as kept compressed, else compressed on the spot.
  Bool save(File& f) const;

  Box box() const;  // the tile's bounds; a zero box without data

  // Rebuilds the tile with the obstacles marked (Recast, then Detour). The
  // tile leaves its world first and returns to it afterwards. No obstacles
  // and data: only the return. A heightfield that does not decompress or
  // read clears the mesh: false.
  Bool build(const Shape* obstacles, Int count, Flt radius, Flt height, Flt climb) {
    return _tile->build(obstacles, count, radius, height, climb);
  }

 private:
  Tile* _tile;
};
template <> struct IsRelocatable<PathMesh> : std::true_type {};

} // namespace ZR
