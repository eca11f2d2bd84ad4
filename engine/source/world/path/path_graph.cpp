// The world path graph: numbering, linking and clustering.
//
// Sections: numbering | linking | clustering

#include "world/path/path_graph.h"

#include "core/mem_t.h"
#include "core/sort.h"
#include "world/path/area_path.h"

namespace ZR {

namespace {

constexpr Byte SideCost = 5, CornerCost = 7;

// An active area with data and a usable AreaPath.
struct Area {
  IntVec2 key;
  Int node;  // its region 0
  Int regions;
  AreaPathCells cells;
  const AreaPath* path;
};

Int CompareKeys(const IntVec2& a, const IntVec2& b) {
  if (a.y != b.y) return a.y < b.y ? -1 : 1;
  if (a.x != b.x) return a.x < b.x ? -1 : 1;
  return 0;
}

// Adds (node, cost) to a region's list; a node already listed keeps the lower cost.
void Add(Memc<PathNeighbour>& list, Int node, Byte cost) {
  for (PathNeighbour& n : list)
    if (n.node == node) {
      if (cost < n.cost) n.cost = cost;
      return;
    }
  list.New() = PathNeighbour{node, cost};
}

// The pairs of each gathered list go out from the last list to the first,
// each from its last pair to its first.
void Output(Memc<PathNode>& nodes, Memc<PathNeighbour>& out, Int first_node, Memc<Memc<PathNeighbour>>& lists, Int n) {
  for (Int r = n - 1; r >= 0; --r) {
    PathNode& node = nodes[first_node + r];
    Memc<PathNeighbour>& list = lists[r];
    node.firstNeighbour = out.elms();
    node.neighbourCount = list.elms();
    for (Int i = list.elms() - 1; i >= 0; --i) out.New() = list[i];
  }
}

class Linker {
 public:
  Linker(const Memt<Area>& sorted, Int res) : _sorted(sorted), _res(res) {}

  // The area at key, or null when it is not present.
  const Area* find(const IntVec2& key) const {
    Int i;
    return BinarySearch(_sorted.data(), _sorted.elms(), key, i,
                        [](const Area& a, const IntVec2& k) { return CompareKeys(a.key, k); })
               ? &_sorted[i]
               : nullptr;
  }

  // A cell at (column, row) of the area at offset (ox, oy) from a; blocked
  // when that area is not present.
  Byte cell(const Area& a, Int ox, Int oy, Int col, Int row) const {
    const Area* n = (ox || oy) ? find(IntVec2(a.key.x + ox, a.key.y + oy)) : &a;
    return n ? n->cells(col, row) : AreaPathBlocked;
  }

  void link(const Area& a, Memc<Memc<PathNeighbour>>& lists) const {
    for (Int r = 0; r < a.regions; ++r) lists[r].clear();
    edges(a, lists);
    corners(a, lists);
    const Memc<AreaPathLink>& links = a.path->links;
    for (Int i = links.elms() - 1; i >= 0; --i) {
      const AreaPathLink& l = links[i];
      Add(lists[l.a], a.node + l.b, l.cost);
      Add(lists[l.b], a.node + l.a, l.cost);
    }
  }

 private:
  // The cells 1 .. R - 2 of each edge against the side neighbour across it,
  // in the order x - 1, x + 1, z - 1, z + 1; the corner cells are left to
  // the corner passes.
  void edges(const Area& a, Memc<Memc<PathNeighbour>>& lists) const {
    const Int last = _res - 1;
    static const IntVec2 sides[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const IntVec2& side : sides) {
      const Area* n = find(IntVec2(a.key.x + side.x, a.key.y + side.y));
      if (!n) continue;
      // Cell i along the edge, of a and of n.
      auto own = [&](Int i) {
        return side.x ? a.cells(side.x < 0 ? 0 : last, i) : a.cells(i, side.y < 0 ? 0 : last);
      };
      auto across = [&](Int i) {
        return side.x ? n->cells(side.x < 0 ? last : 0, i) : n->cells(i, side.y < 0 ? last : 0);
      };
      for (Int i = 1; i < last; ++i) {
        Byte r = own(i);
        if (r == AreaPathBlocked) continue;
        Byte s = across(i), d1 = across(i - 1), d2 = across(i + 1);
        if (s != AreaPathBlocked) Add(lists[r], n->node + s, SideCost);
        if (d1 != AreaPathBlocked && (s != AreaPathBlocked || own(i - 1) != AreaPathBlocked))
          Add(lists[r], n->node + d1, CornerCost);
        if (d2 != AreaPathBlocked && (s != AreaPathBlocked || own(i + 1) != AreaPathBlocked))
          Add(lists[r], n->node + d2, CornerCost);
      }
    }
  }

  // A coordinate one step past the grid moves into the neighbouring area.
  void wrap(Int& c, Int& area) const {
    area = 0;
    if (c < 0) c += _res, area = -1;
    else if (c >= _res) c -= _res, area = 1;
  }

  // The four corner cells against every cell around them that lies in
  // another area; a diagonal step needs one of the two cells it cuts past open.
  void corners(const Area& a, Memc<Memc<PathNeighbour>>& lists) const {
    const Int last = _res - 1;
    static const IntVec2 steps[8] = {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {-1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    const IntVec2 corner_cells[4] = {{0, 0}, {last, 0}, {0, last}, {last, last}};
    for (const IntVec2& c : corner_cells) {
      Byte r = a.cells(c.x, c.y);
      if (r == AreaPathBlocked) continue;
      for (const IntVec2& step : steps) {
        Int tx = c.x + step.x, ty = c.y + step.y, ox, oy;
        wrap(tx, ox);
        wrap(ty, oy);
        if (!ox && !oy) continue;
        const Area* n = find(IntVec2(a.key.x + ox, a.key.y + oy));
        if (!n) continue;
        Byte t = n->cells(tx, ty);
        if (t == AreaPathBlocked) continue;
        if (!step.x || !step.y) {
          Add(lists[r], n->node + t, SideCost);
        } else if (cell(a, ox, 0, tx, c.y) != AreaPathBlocked || cell(a, 0, oy, c.x, ty) != AreaPathBlocked) {
          Add(lists[r], n->node + t, CornerCost);
        }
      }
    }
  }

  const Memt<Area>& _sorted;
  Int _res;
};

/******************************************************************************/
// Clustering

Int RingLength(const Memc<PathNode>& nodes, Int n) {
  Int length = 1;
  for (Int m = nodes[n].next; m != n; m = nodes[m].next) ++length;
  return length;
}

// Groups the nodes [begin, end); returns whether a group was made.
Bool ClusterLevel(Memc<PathNode>& nodes, Memc<PathNeighbour>& neighbours, Int begin, Int end) {
  Memt<Int> waiting;
  const Int groups_begin = nodes.elms();
  for (Int i = begin; i < end; ++i) {
    if (!nodes[i].neighbourCount || nodes[i].group >= 0) continue;
    const Int first = nodes[i].firstNeighbour, count = nodes[i].neighbourCount;
    Bool free_neighbour = false;
    for (Int k = count - 1; k >= 0 && !free_neighbour; --k) free_neighbour = nodes[neighbours[first + k].node].group < 0;
    if (!free_neighbour) {
      waiting.New() = i;
      continue;
    }
    const Int g = nodes.elms();
    nodes.New() = PathNode{g, 0, 0, 0, -1, g, i, 0, 0};
    // The members join in order and close the ring after the last one: i,
    // then its free neighbours from the last.
    Int tail = i;
    nodes[i].group = g;
    for (Int k = count - 1; k >= 0; --k) {
      Int m = neighbours[first + k].node;
      if (nodes[m].group >= 0) continue;
      nodes[m].group = g;
      nodes[tail].next = m;
      tail = m;
    }
    nodes[tail].next = i;
  }

  for (Int w = waiting.elms() - 1; w >= 0; --w) {
    PathNode& node = nodes[waiting[w]];
    if (node.group >= 0) continue;
    Int best = -1, best_length = 0;
    for (Int k = node.neighbourCount - 1; k >= 0; --k) {
      Int m = neighbours[node.firstNeighbour + k].node;
      if (nodes[m].group < 0) continue;
      Int length = RingLength(nodes, m);
      if (best < 0 || length < best_length) best = m, best_length = length;
    }
    if (best < 0) continue;
    node.group = nodes[best].group;
    node.next = nodes[best].next;
    nodes[best].next = waiting[w];
  }

  // A group's neighbours: the groups of its members' neighbours.
  Memc<Memc<PathNeighbour>> lists;
  lists.setNum(1);
  for (Int g = groups_begin; g < nodes.elms(); ++g) {
    Memc<PathNeighbour>& list = lists[0];
    list.clear();
    Int member = nodes[g].areaX;
    do {
      const PathNode& m = nodes[member];
      for (Int k = 0; k < m.neighbourCount; ++k) {
        Int other = nodes[neighbours[m.firstNeighbour + k].node].group;
        if (other >= 0 && other != g) Add(list, other, neighbours[m.firstNeighbour + k].cost);
      }
      member = m.next;
    } while (member != nodes[g].areaX);
    Output(nodes, neighbours, g, lists, 1);
  }
  return nodes.elms() > groups_begin;
}

} // namespace

/******************************************************************************/
// Numbering, then linking and clustering

void PathGraph::update(const PathGraphArea* areas, Int count, Int path_res) {
  pathNodes.clear();
  pathNeighbours.clear();

  Memt<Area> present;  // in the order of linking: from the last in the list
  Int most_regions = 0;
  for (Int i = count - 1; i >= 0; --i) {
    const PathGraphArea& area = areas[i];
    if (!area.pathNode) continue;
    AreaPathCells cells = area.areaPath ? area.areaPath->cells(path_res) : AreaPathCells();
    if (!cells.data) {
      *area.pathNode = -1;
      continue;
    }
    Int node = pathNodes.elms(), regions = area.areaPath->regionCount;
    *area.pathNode = node;
    for (Int r = 0; r < regions; ++r)
      pathNodes.New() = PathNode{node + r, 1, 0, 0, -1, node + r, area.key.x, area.key.y, r};
    present.New() = Area{area.key, node, regions, cells, area.areaPath};
    most_regions = Max(most_regions, regions);
  }

  Memt<Area> sorted;
  sorted.setNum(present.elms());
  for (Int i = 0; i < present.elms(); ++i) sorted[i] = present[i];
  Sort(sorted.data(), sorted.elms(), [](const Area& a, const Area& b) { return CompareKeys(a.key, b.key); });
  Linker linker(sorted, path_res);
  Memc<Memc<PathNeighbour>> lists;
  lists.setNum(most_regions);
  for (const Area& a : present) {
    linker.link(a, lists);
    Output(pathNodes, pathNeighbours, a.node, lists, a.regions);
  }

  for (Int begin = 0, end = pathNodes.elms(); ClusterLevel(pathNodes, pathNeighbours, begin, end);)
    begin = end, end = pathNodes.elms();
}

} // namespace ZR
