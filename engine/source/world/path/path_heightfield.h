#pragma once
// PathHeightfield: the compact heightfield of one path tile, from which the
// tile's polygons are built again with obstacles carved out. It is Recast's
// compact heightfield field for field (cells and spans bit for bit), kept in
// engine arrays; a build hands Recast a working copy.
//
// Record (inside a compression container, written with LZMA at level 4 on
// one thread):
//   var     version (0)
//   var x6  width, height, spanCount, walkableHeight, walkableClimb, borderSize
//   var x2  maxDistance, maxRegions (16-bit values)
//   Flt x6  bmin, bmax
//   Flt x2  cs, ch (cell size and cell height)
//   width x height cells of 4 bytes, spanCount spans of 8 bytes, spanCount area bytes
//   u8      has distances: non-zero when spanCount u16 distances follow
//
// Recast trusts every index of the field. Reading checks them first: each
// cell's spans inside spanCount, each span's connections inside the
// neighbouring cell (which must lie in the field), the cell size and height
// finite and positive (the build divides by them).

#include "core/mem_s.h"
#include "math/vec.h"

namespace ZR {

class File;

// Recast's compact cell and span.
struct PathCell {
  UInt index : 24;  // first span of the column
  UInt count : 8;   // spans in the column
};
struct PathSpan {
  UShort y;         // lower extent, in cells from the field's base
  UShort reg;       // region, written by the build
  UInt con : 24;    // 6 bits per direction: the neighbour's span in its column, 63 none
  UInt h : 8;       // height, in cells
};
static_assert(sizeof(PathCell) == 4 && sizeof(PathSpan) == 8, "Recast's compact cell and span");

constexpr Int PathNotConnected = 63;

struct PathHeightfield {
  Int width = 0, height = 0, spanCount = 0;
  Int walkableHeight = 0, walkableClimb = 0, borderSize = 0;
  UShort maxDistance = 0, maxRegions = 0;
  Vec bmin = Vec(0), bmax = Vec(0);
  Flt cs = 0, ch = 0;
  Mems<PathCell> cells;
  Mems<PathSpan> spans;
  Mems<UShort> dist;  // empty, or spanCount values
  Mems<Byte> areas;

  PathHeightfield() = default;
  PathHeightfield(const PathHeightfield&) = delete;
  PathHeightfield& operator=(const PathHeightfield&) = delete;

  Bool is() const { return cells.elms() > 0; }
  void del();

  // The record above. load leaves the field empty on any failure.
  Bool save(File& f) const;
  Bool load(File& f);
  // The record in a compression container; a damaged container, record or
  // index fails (the field empty). compress: false when the coder fails.
  Bool compress(Mems<Byte>& out) const;
  Bool decompress(const Mems<Byte>& in);
};

} // namespace ZR
