// The stored and held forms of a path tile and its check.

#include "world/path/path_tile.h"

#include <bit>
#include <cstring>

#include <recastnavigation/DetourNavMesh.h>

#include "core/file.h"

namespace ZR {

static_assert(sizeof(dtMeshHeader) == 100 && offsetof(dtMeshHeader, userId) == 20 && sizeof(dtLink) == 12,
              "the installed Detour's tile layout (32-bit user id and references)");
static_assert(sizeof(dtPoly) == 32 && sizeof(dtPolyDetail) == 12 && sizeof(dtBVNode) == 16 &&
                  sizeof(dtOffMeshConnection) == 36 && DT_VERTS_PER_POLYGON == 6,
              "tile sections shared by both forms");
static_assert(DT_NAVMESH_MAGIC == PathTileMagic && DT_NAVMESH_VERSION == PathTileVersion, "tile magic and version");

namespace {

constexpr Int HeadStart = 20;                           // magic .. layer, the same in both forms
constexpr Int HeadRest = Int(sizeof(dtMeshHeader)) - 24;  // polyCount .. bvQuantFactor

// Bytes of the sections before the links, from the links on, and of the
// links, for the counts of a header (held or stored; the same fields).
struct Sections {
  ULong front = 0, links = 0, back = 0;  // links: the count
  template <typename H> static Bool Of(const H& h, Sections& s) {
    const Int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    for (Int c : counts)
      if (c < 0) return false;
    s.front = ULong(h.vertCount) * 12 + ULong(h.polyCount) * sizeof(dtPoly);
    s.links = ULong(h.maxLinkCount);
    s.back = ULong(h.detailMeshCount) * sizeof(dtPolyDetail) + ULong(h.detailVertCount) * 12 +
             ULong(h.detailTriCount) * 4 + ULong(h.bvNodeCount) * sizeof(dtBVNode) +
             ULong(h.offMeshConCount) * sizeof(dtOffMeshConnection);
    return true;
  }
  ULong held() const { return sizeof(dtMeshHeader) + front + links * sizeof(dtLink) + back; }
  ULong stored() const { return sizeof(PathTileHeader) + front + links * PathTileStoredLink + back; }
};

// The stored header with Detour's field names, so that Sections reads both.
struct StoredView {
  const PathTileHeader& h;
  Int polyCount, vertCount, maxLinkCount, detailMeshCount, detailVertCount, detailTriCount, bvNodeCount,
      offMeshConCount;
  explicit StoredView(const PathTileHeader& h)
      : h(h), polyCount(h.poly_count), vertCount(h.vert_count), maxLinkCount(h.max_link_count),
        detailMeshCount(h.detail_mesh_count), detailVertCount(h.detail_vert_count),
        detailTriCount(h.detail_tri_count), bvNodeCount(h.bv_node_count), offMeshConCount(h.off_mesh_con_count) {}
};

// Detour's pointers into a held tile, as its own addTile sets them.
struct Tile {
  const dtMeshHeader* header;
  const float* verts;
  const dtPoly* polys;
  const dtPolyDetail* detail_meshes;
  const float* detail_verts;
  const unsigned char* detail_tris;
  const dtBVNode* bv_tree;
  const dtOffMeshConnection* off_mesh;

  explicit Tile(const Byte* data) {
    header = reinterpret_cast<const dtMeshHeader*>(data);
    const Byte* p = data + sizeof(dtMeshHeader);
    verts = reinterpret_cast<const float*>(p), p += header->vertCount * 12;
    polys = reinterpret_cast<const dtPoly*>(p), p += header->polyCount * sizeof(dtPoly);
    p += header->maxLinkCount * sizeof(dtLink);
    detail_meshes = reinterpret_cast<const dtPolyDetail*>(p), p += header->detailMeshCount * sizeof(dtPolyDetail);
    detail_verts = reinterpret_cast<const float*>(p), p += header->detailVertCount * 12;
    detail_tris = p, p += header->detailTriCount * 4;
    bv_tree = reinterpret_cast<const dtBVNode*>(p), p += header->bvNodeCount * sizeof(dtBVNode);
    off_mesh = reinterpret_cast<const dtOffMeshConnection*>(p);
  }
};

// Every polygon of a tile. What the inner loops find is gathered and
// answered after the last polygon, so that they run without branching out
// (every tile read is walked whole).
Bool PolygonsFit(const Tile& t) {
  const dtMeshHeader& h = *t.header;
  const UInt vert_count = UInt(h.vertCount), poly_count = UInt(h.polyCount);
  constexpr Byte AnyBoundary = DT_DETAIL_EDGE_BOUNDARY | DT_DETAIL_EDGE_BOUNDARY << 2 | DT_DETAIL_EDGE_BOUNDARY << 4;
  Bool bad = false;
  for (Int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = t.polys[i];
    const UInt n = poly.vertCount;
    if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
      // Detour finds the connection of an off-mesh polygon by its index.
      if (n != 2 || i < h.offMeshBase || i - h.offMeshBase >= h.offMeshConCount) return false;
    } else {
      // A ground polygon's detail mesh is the one of the same index; its
      // triangles name the polygon's vertexes first, then its own detail
      // ones. Detour measures a point outside the polygon against the
      // triangles' boundary edges and follows the nearest one it found:
      // there must be one.
      if (n - 3 > DT_VERTS_PER_POLYGON - 3u || i >= h.detailMeshCount) return false;
      const dtPolyDetail& pd = t.detail_meshes[i];
      if (ULong(pd.vertBase) + pd.vertCount > ULong(h.detailVertCount) ||
          ULong(pd.triBase) + pd.triCount > ULong(h.detailTriCount))
        return false;
      const UInt limit = n + pd.vertCount;
      const unsigned char* tri = t.detail_tris + ULong(pd.triBase) * 4;
      UInt flags = 0;
      for (UInt j = 0; j < pd.triCount; ++j, tri += 4) {
        bad |= (tri[0] >= limit) | (tri[1] >= limit) | (tri[2] >= limit);
        flags |= tri[3];
      }
      bad |= !(flags & AnyBoundary);
    }
    for (UInt k = 0; k < n; ++k) {
      UInt nei = poly.neis[k];  // 0 none, 1.. the polygon before, with DT_EXT_LINK another tile's side
      bad |= (poly.verts[k] >= vert_count) | ((nei - 1 < DT_EXT_LINK - 1u) & (nei > poly_count));
    }
  }
  return !bad;
}

} // namespace

// Compared as bits: the magnitude's bits of a float order as its value, and
// those of infinity and of every value that is not a number lie above the
// largest finite one. The loop has no way out, so it runs in vector lanes.
Bool PathPositionsFit(const Flt* p, Long count) {
  const Int* bits = reinterpret_cast<const Int*>(p);
  const Int limit = std::bit_cast<Int>(PathMaxCoordinate);
  Int over = 0;
  for (Long i = 0; i < count; ++i) over |= (bits[i] & 0x7FFFFFFF) > limit;
  return !over;
}

Bool PathTileCheck(const Byte* held, Int size) {
  if (!held || size < Int(sizeof(dtMeshHeader))) return false;
  const dtMeshHeader& h = *reinterpret_cast<const dtMeshHeader*>(held);
  Sections s;
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.layer != 0 || !Sections::Of(h, s) ||
      s.held() != ULong(size))
    return false;
  if (h.maxLinkCount < 1 || h.offMeshBase < 0 || h.offMeshBase > h.polyCount - h.offMeshConCount) return false;
  Tile t(held);
  if (!PolygonsFit(t)) return false;
  // A node of the bounding-volume tree is a leaf naming a polygon, or the
  // escape over its subtree, which must stay inside the tree.
  Bool bad = false;
  for (Int i = 0; i < h.bvNodeCount; ++i) {
    Long v = t.bv_tree[i].i;
    bad |= (v >= 0) ? v >= h.polyCount : i - v > h.bvNodeCount;
  }
  if (bad) return false;
  for (Int i = 0; i < h.offMeshConCount; ++i)
    if (t.off_mesh[i].poly >= h.polyCount || !PathPositionsFit(t.off_mesh[i].pos, 6)) return false;
  return PathPositionsFit(t.verts, Long(h.vertCount) * 3) && PathPositionsFit(t.detail_verts, Long(h.detailVertCount) * 3);
}

Bool PathTileRead(File& f, UInt stored_size, Mems<Byte>& held) {
  held.del();
  PathTileHeader sh;
  if (stored_size < sizeof(sh) || Long(stored_size) > f.left() || !f.get(sh)) return false;
  StoredView view(sh);
  Sections s;
  if (!Sections::Of(view, s) || s.stored() != stored_size || s.held() > 0x7FFFFFFF) return false;

  held.setNum(Int(s.held()));
  Byte* p = held.data();
  dtMeshHeader& h = *reinterpret_cast<dtMeshHeader*>(p);
  std::memcpy(p, &sh, HeadStart);
  h.userId = 0;
  std::memcpy(p + 24, &sh.poly_count, HeadRest);
  p += sizeof(dtMeshHeader);
  f.get(p, Int(s.front));
  p += s.front;
  // Detour writes the links when it adds the tile; what a file holds there is
  // never read.
  std::memset(p, 0, s.links * sizeof(dtLink));
  f.getUpTo(nullptr, Int(s.links * PathTileStoredLink));
  p += s.links * sizeof(dtLink);
  f.get(p, Int(s.back));
  if (f.ok() && PathTileCheck(held.data(), held.elms())) return true;
  held.del();
  return false;
}

Int PathTileStoredSize(const Mems<Byte>& held) {
  Sections s;
  if (held.elms() < Int(sizeof(dtMeshHeader)) ||
      !Sections::Of(*reinterpret_cast<const dtMeshHeader*>(held.data()), s))
    return 0;
  return Int(s.stored());
}

Bool PathTileWrite(File& f, const Mems<Byte>& held) {
  if (!PathTileStoredSize(held)) return false;
  const Byte* p = held.data();
  const dtMeshHeader& h = *reinterpret_cast<const dtMeshHeader*>(p);
  Sections s;
  Sections::Of(h, s);
  PathTileHeader sh;
  std::memcpy(&sh, p, HeadStart);
  sh.user_id[0] = sh.user_id[1] = 0;
  std::memcpy(&sh.poly_count, p + 24, HeadRest);
  f.put(sh);
  p += sizeof(dtMeshHeader);
  f.put(p, h.vertCount * 12);
  const dtPoly* polys = reinterpret_cast<const dtPoly*>(p + h.vertCount * 12);
  for (Int i = 0; i < h.polyCount; ++i) {
    dtPoly poly = polys[i];
    poly.firstLink = 0;
    f.put(poly);
  }
  p += s.front;
  f.putUpTo(nullptr, Int(s.links * PathTileStoredLink));
  p += s.links * sizeof(dtLink);
  f.put(p, Int(s.back));
  return f.ok();
}

PathTileInfo PathTileInfoOf(const Mems<Byte>& held) {
  PathTileInfo info;
  if (held.elms() < Int(sizeof(dtMeshHeader))) return info;
  const dtMeshHeader& h = *reinterpret_cast<const dtMeshHeader*>(held.data());
  info.x = h.x, info.y = h.y, info.polys = h.polyCount, info.user_id = h.userId;
  info.walkable_height = h.walkableHeight, info.walkable_radius = h.walkableRadius;
  info.walkable_climb = h.walkableClimb;
  info.box = Box(Vec(h.bmin[0], h.bmin[1], h.bmin[2]), Vec(h.bmax[0], h.bmax[1], h.bmax[2]));
  return info;
}

void PathTileSetUserId(Mems<Byte>& held, UInt id) {
  if (held.elms() >= Int(sizeof(dtMeshHeader))) reinterpret_cast<dtMeshHeader*>(held.data())->userId = id;
}

} // namespace ZR
