#pragma once
// PathGraph: the world's coarse graph over the walkable regions of its
// active areas, beside the navigation mesh. The world rebuilds it whole at
// the end of every area pass (`update`, handed the active areas in their
// list order); nothing else in the engine reads it yet.
//
// Nodes: one per region of every active area with data and an `AreaPath`,
// numbered area by area from the last in the list; the area's data keeps
// the position of its region 0 (`pathNode`, -1 without an AreaPath). Then
// group nodes, level by level: each level clusters the nodes of the level
// before into groups of neighbours, until a level makes none.
//
// Links of an area's region: to the regions of the eight neighbouring areas
// across their shared edges (cost 5 a cell side, 7 a cell corner that cuts
// past at least one open cell) and to its own area's regions through the
// AreaPath's links. A missing neighbour, or one without an AreaPath, has no
// open cell. Each node lists each neighbour once with the lowest cost.
// Neighbour counts are Int: a node keeps every neighbour it finds.

#include "core/mem_c.h"
#include "math/vec.h"

namespace ZR {

struct AreaPath;

struct PathNode {
  Int index;           // its own position in pathNodes
  Byte isArea;         // 1 a region of an area, 0 a group
  Int neighbourCount;  // its entries in pathNeighbours
  Int firstNeighbour;  // position of the first one
  Int group;           // the group node it belongs to, -1 none
  Int next;            // the next member of its group's ring; itself while in none
  Int areaX, areaY;    // the area's coordinates; a group node's areaX is its first member
  Int localIndex;      // the region's number in its area
};

struct PathNeighbour {
  Int node;
  Byte cost;
};

// One active area as the world hands it over.
struct PathGraphArea {
  IntVec2 key;
  Int* pathNode;             // the area data's pathNode; null for an area without data
  const AreaPath* areaPath;  // the data's AreaPath, or null
};

struct PathGraph {
  Memc<PathNode> pathNodes;
  Memc<PathNeighbour> pathNeighbours;

  // The whole graph over the active areas; path_res is the world's cells per
  // area side (an AreaPath whose grid is not path_res square counts as none).
  void update(const PathGraphArea* areas, Int count, Int path_res);
};

} // namespace ZR
