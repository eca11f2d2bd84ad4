#pragma once
// The bytes of one path tile: a tile of the navigation mesh as Detour's tile
// creation lays it out, in two forms.
//
// Stored (files): Detour's tile of version 7 from a build whose tile user id
// and polygon references are 64 bits wide. Held (`PathMesh::data`): the
// installed Detour's own layout, whose user id and references are 32 bits
// wide. The two differ only in the header's user id (8 bytes against 4) and
// the link records (16 bytes against 12); every other byte is the same.
// Reading converts once, so that registration hands Detour the held bytes in
// place; writing converts back with user id 0 and the link state zeroed
// (links and each polygon's first link, which Detour writes when it adds
// the tile), so a tile saves the same whether or not it was ever registered.
//
// Stored header (104 bytes, little-endian; the held header has the user id
// in 4 bytes and is 100 bytes long):
//    0  Int magic ('D' 'N' 'A' 'V'), Int version (7), Int x, Int y, Int layer
//   20  u64 user id
//   28  Int polyCount, vertCount, maxLinkCount, detailMeshCount,
//       detailVertCount, detailTriCount, bvNodeCount, offMeshConCount, offMeshBase
//   64  Flt walkableHeight, walkableRadius, walkableClimb
//   76  Flt bmin[3], bmax[3], bvQuantFactor
// Sections after the header, in this order:
//   vertexes       vertCount       x 12   (3 Flt)
//   polygons       polyCount       x 32   (u32 first link, u16 verts[6],
//                                          u16 neis[6], u16 flags, u8 count,
//                                          u8 area | type << 6)
//   links          maxLinkCount    x 16 stored, x 12 held
//   detail meshes  detailMeshCount x 12   (u32 vertBase, u32 triBase, u8, u8)
//   detail verts   detailVertCount x 12
//   detail tris    detailTriCount  x 4
//   BV nodes       bvNodeCount     x 16   (u16 bmin[3], u16 bmax[3], Int i)
//   off-mesh       offMeshConCount x 36
// A tile's size must match its counts exactly.
//
// Detour trusts every index of a tile. The check below runs on every tile
// before Detour sees it (read ones and built ones): polygon vertexes in
// range (2 for an off-mesh polygon, 3 to 6 otherwise), internal neighbours,
// detail ranges (each ground polygon with a triangle on its boundary), BV
// leaves and escapes, off-mesh polygons, at least one link slot (Detour
// writes the last one), layer 0 (the mesh holds one layer), and positions
// (vertexes, detail vertexes, off-mesh ends) finite and within
// PathMaxCoordinate: Detour follows the nearest edge of a squared distance
// it compares, and finds none when every distance is not a number or
// overflows.

#include "core/mem_s.h"
#include "math/box.h"

namespace ZR {

class File;

struct PathTileHeader {  // the stored form's header, drawn above
  Int magic, version, x, y, layer;
  UInt user_id[2];  // low word first
  Int poly_count, vert_count, max_link_count, detail_mesh_count, detail_vert_count, detail_tri_count,
      bv_node_count, off_mesh_con_count, off_mesh_base;
  Flt walkable_height, walkable_radius, walkable_climb;
  Flt bmin[3], bmax[3];
  Flt bv_quant_factor;
};
static_assert(sizeof(PathTileHeader) == 104, "stored tile header");

constexpr Int PathTileMagic = 'D' << 24 | 'N' << 16 | 'A' << 8 | 'V';
constexpr Int PathTileVersion = 7;
constexpr Int PathTileStoredLink = 16;
constexpr Flt PathMaxCoordinate = 1e18f;  // of tile positions and of path ends

// Reads a stored tile of stored_size bytes from f into held; false (held
// emptied) when the size does not match the counts, the header is not a
// tile of this layout or the check fails. Nothing is allocated before the
// size is known to match the bytes left.
Bool PathTileRead(File& f, UInt stored_size, Mems<Byte>& held);
// Writes the stored form of a held tile; the size it takes is PathTileStoredSize.
Bool PathTileWrite(File& f, const Mems<Byte>& held);
Int PathTileStoredSize(const Mems<Byte>& held);

// The check of a held tile (the rules above).
Bool PathTileCheck(const Byte* held, Int size);
// Coordinates finite and within PathMaxCoordinate.
Bool PathPositionsFit(const Flt* p, Long count);

// What the held header says. The tile must have passed the check (or come
// from Detour's creation).
struct PathTileInfo {
  Int x = 0, y = 0, polys = 0;
  UInt user_id = 0;
  Flt walkable_height = 0, walkable_radius = 0, walkable_climb = 0;
  Box box = Box(Vec(0), Vec(0));
};
PathTileInfo PathTileInfoOf(const Mems<Byte>& held);
void PathTileSetUserId(Mems<Byte>& held, UInt id);

} // namespace ZR
