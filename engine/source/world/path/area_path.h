#pragma once
// AreaPath: an area's coarse path grid. Each cell of a square grid (the
// world's `pathRes` on a side, 32 by default) holds the number of the region
// it belongs to, or 255 when it is blocked; `links` lists the pairs of the
// area's own regions that touch, with their cost (5 along a cell side, 7
// only at a cell corner with at least one of the two side cells open). The
// world path graph (path_graph.h) joins the regions of neighbouring areas.
//
// Body of the area file's "AreaPath" chunk:
//   var  version: 1 is written, 0 and 1 are read
//   1:   u8 regionCount, grid (a "GFX" image, I8, soft), links
//   0:   1024 cell bytes (32 rows of 32, row 0 first), u8 regionCount, links
//   links: Int32 count, then count records {u8 a, u8 b, u8 cost}
// A body naming a region at or past regionCount (in a cell of an I8 grid or
// in a link) or linking a region to itself fails: the graph would write
// into other areas' nodes, or chain a node into its own group twice.

#include "core/mem_c.h"
#include "image/image.h"

namespace ZR {

struct AreaPathLink {
  Byte a, b, cost;
};
static_assert(sizeof(AreaPathLink) == 3, "stored link record");

constexpr Byte AreaPathBlocked = 255;

// A grid's cells as the graph reads them.
struct AreaPathCells {
  const Byte* data = nullptr;
  Int pitch = 0;
  Byte operator()(Int x, Int y) const { return data[y * pitch + x]; }
};

struct AreaPath {
  Bool recompute = false;  // kept in memory only; nothing sets it, and no rule recomputes the regions
  Byte regionCount = 0;
  Image grid;              // I8, soft: x along the area's x, y along its z
  Memc<AreaPathLink> links;

  // A failed load frees the grid and links and zeroes the flag and count.
  Bool load(File& f);
  Bool save(File& f) const;
  void del();

  // The cells when the grid is a flat I8 soft image of res x res; otherwise
  // none (data null), and the area counts as one without an AreaPath.
  AreaPathCells cells(Int res) const;
};

} // namespace ZR
