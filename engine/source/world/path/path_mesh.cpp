// PathMesh: its tile record and the shared table of records, the save data,
// and the routing of Recast's and Detour's allocations.

#include "world/path/path_mesh.h"
#include "core/global_order.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/RecastAlloc.h>

#include "core/exit.h"
#include "core/file.h"
#include "core/mem_c.h"
#include "core/thread.h"
#include "world/path/path_tile.h"
#include "world/path/path_world.h"

namespace ZR {

/******************************************************************************/
// Recast and Detour allocate through the counted engine allocator. The
// routing is set before the program starts (any program holding path meshes
// links this file), so no block of theirs is freed by the other allocator.
// Their sizes come from file data too, so a refused block fails their call
// instead of ending the process.

static void* PathAlloc(size_t size) { return size <= 0x7FFFFFFF ? AllocTry(Max(Int(size), 1)) : nullptr; }
static void PathFree(void* p) { Free(p); }
static void* RecastAlloc(size_t size, rcAllocHint) { return PathAlloc(size); }
static void* DetourAlloc(size_t size, dtAllocHint) { return PathAlloc(size); }

static const GlobalStep PathAllocRouted ZR_GLOBAL(PathMeshAllocator) = (rcAllocSetCustom(RecastAlloc, PathFree), dtAllocSetCustom(DetourAlloc, PathFree), true);
ZR_GLOBAL_MARK(PathMeshAllocator);

/******************************************************************************/
// The shared table: record i + 1 is Table[i]; free ids are reused. Meshes
// are made on the area loader's thread and looked up on the world's.

namespace {
struct TileTable {
  Mutex lock;
  Memc<PathMesh::Tile*> tiles;
  Memc<UInt> free;
};
TileTable& Table() {
  static TileTable table;
  return table;
}
} // namespace

PathMesh::Tile* PathMesh::Tile::Find(UInt id) {
  TileTable& t = Table();
  MutexLocker locker(t.lock);
  return (id && id <= UInt(t.tiles.elms())) ? t.tiles[Int(id - 1)] : nullptr;
}

PathMesh::PathMesh() : _tile(new Tile) {
  TileTable& t = Table();
  MutexLocker locker(t.lock);
  if (t.free.elms()) {
    _tile->id = t.free.last();
    t.free.removeLast();
    t.tiles[Int(_tile->id - 1)] = _tile;
  } else {
    t.tiles.New() = _tile;
    _tile->id = UInt(t.tiles.elms());
  }
}

PathMesh::~PathMesh() {
  _tile->del();
  {
    TileTable& t = Table();
    MutexLocker locker(t.lock);
    t.tiles[Int(_tile->id - 1)] = nullptr;
    t.free.New() = _tile->id;
  }
  delete _tile;
}

/******************************************************************************/

void PathMesh::Tile::del() {
  if (world) world->remove(*this);
  x = y = 0;
  data.del();
  obstacleData.del();
  chfCompressed.del();
  chf.del();
}

Bool PathMesh::load(File& f) {
  Tile& t = *_tile;
  t.del();
  UInt size = 0, chf_size = 0;
  Bool ok = f.getVarUInt() == 0 && f.get(size) && (!size || PathTileRead(f, size, t.data));
  if (ok && size) {
    ok = f.get(chf_size) && Long(chf_size) <= f.left();
    if (ok) ok = f.get(t.chfCompressed.setNum(Int(chf_size)).data(), Int(chf_size));
  }
  if (!ok || !f.ok()) {
    t.del();
    return false;
  }
  PathTileSetUserId(t.data, t.id);
  PathTileInfo info = PathTileInfoOf(t.data);
  t.x = info.x, t.y = info.y;
  return true;
}

Bool PathMesh::save(File& f) const {
  const Tile& t = *_tile;
  UInt size = UInt(PathTileStoredSize(t.data));
  f.putVarUInt(0);
  f.put(size);
  if (!size) return f.ok();
  PathTileWrite(f, t.data);
  if (t.chfCompressed.elms()) {
    f.put(UInt(t.chfCompressed.elms()));
    f.put(t.chfCompressed.data(), t.chfCompressed.elms());
  } else {
    Mems<Byte> packed;
    if (!t.chf.compress(packed)) Exit("SetChfCompressed");
    f.put(UInt(packed.elms()));
    f.put(packed.data(), packed.elms());
  }
  return f.ok();
}

Box PathMesh::box() const { return PathTileInfoOf(_tile->data).box; }

} // namespace ZR
