// The world path graph over the active areas: numbering, links across the
// areas' edges and corners, inner links, and the rings of the clustering.

#include "world/path/path_graph.h"

#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "world/path/area_path.h"

namespace ZR {
namespace {

constexpr Byte X = AreaPathBlocked;
constexpr Int Untouched = -7;

// An active area as a test makes it.
struct TestArea {
  IntVec2 key{0, 0};
  Bool data = true;
  AreaPath path;
  Bool has_path = true;
  Int pathNode = Untouched;

  void grid(Int res, const Byte* cells, Byte regions) {
    path.grid.create(res, res, 1, ImageType::I8, ImageMode::Soft, 1);
    for (Int y = 0; y < res; ++y)
      for (Int x = 0; x < res; ++x) path.grid.data[y * path.grid.pitch + x] = cells[y * res + x];
    path.regionCount = regions;
  }
};

using Neighbours = std::map<Int, Int>;  // node: cost

void Update(PathGraph& graph, std::vector<TestArea*> areas, Int res) {
  std::vector<PathGraphArea> list;
  for (TestArea* a : areas) list.push_back({a->key, a->data ? &a->pathNode : nullptr, a->has_path ? &a->path : nullptr});
  graph.update(list.data(), Int(list.size()), res);
}

Neighbours Of(const PathGraph& g, Int node) {
  Neighbours n;
  const PathNode& p = g.pathNodes[node];
  for (Int i = 0; i < p.neighbourCount; ++i) {
    const PathNeighbour& e = g.pathNeighbours[p.firstNeighbour + i];
    EXPECT_EQ(n.count(e.node), 0u) << "node " << node << " lists " << e.node << " twice";
    n[e.node] = e.cost;
  }
  return n;
}

// Every node with a neighbour sits in exactly one group's ring, every other
// in none (pointing to itself); each ring closes on the group's first member.
void ExpectRingsClose(const PathGraph& g) {
  const Int n = g.pathNodes.elms();
  std::vector<Int> seen(size_t(n), 0);
  for (Int i = 0; i < n; ++i) {
    const PathNode& node = g.pathNodes[i];
    if (!node.neighbourCount) {
      EXPECT_EQ(node.group, -1) << i;
      EXPECT_EQ(node.next, i) << i;
    } else {
      EXPECT_GE(node.group, 0) << i;
    }
    if (node.isArea) continue;
    Int member = node.areaX, steps = 0;
    do {
      ASSERT_TRUE(member >= 0 && member < n && steps++ <= n) << "group " << i;
      EXPECT_EQ(g.pathNodes[member].group, i) << "group " << i << " member " << member;
      ++seen[size_t(member)];
      member = g.pathNodes[member].next;
    } while (member != node.areaX);
    EXPECT_GE(steps, 2) << "group " << i;
    for (const auto& [other, cost] : Of(g, i)) {
      EXPECT_NE(other, i);
      EXPECT_EQ(g.pathNodes[other].isArea, 0) << "group " << i << " lists " << other;
    }
  }
  for (Int i = 0; i < n; ++i) EXPECT_EQ(seen[size_t(i)], g.pathNodes[i].group >= 0 ? 1 : 0) << i;
}

TEST(PathGraph, OneAreaAloneHasItsInnerLinksInTheListedOrder) {
  TestArea a;
  const Byte cells[4] = {0, 1, 2, X};
  a.grid(2, cells, 3);
  a.path.links.New() = AreaPathLink{0, 1, 5};
  a.path.links.New() = AreaPathLink{1, 2, 7};
  PathGraph g;
  Update(g, {&a}, 2);
  EXPECT_EQ(a.pathNode, 0);
  // Regions from the last, each list from its last pair gathered; the links
  // were gathered from the last.
  const PathNeighbour expect[] = {{1, 7}, {0, 5}, {2, 7}, {1, 5}};
  ASSERT_EQ(g.pathNeighbours.elms(), 4);
  for (Int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.pathNeighbours[i].node, expect[i].node) << i;
    EXPECT_EQ(g.pathNeighbours[i].cost, expect[i].cost) << i;
  }
  for (Int r = 0; r < 3; ++r) {
    const PathNode& n = g.pathNodes[r];
    EXPECT_TRUE(n.index == r && n.isArea == 1 && n.areaX == 0 && n.areaY == 0 && n.localIndex == r) << r;
  }
  // Region 0 groups with its neighbour 1; region 2 waits and joins right after 1.
  ASSERT_EQ(g.pathNodes.elms(), 4);
  const PathNode& group = g.pathNodes[3];
  EXPECT_EQ(group.isArea, 0);
  EXPECT_EQ(group.areaX, 0);
  EXPECT_EQ(group.neighbourCount, 0);
  EXPECT_EQ(g.pathNodes[0].next, 1);
  EXPECT_EQ(g.pathNodes[1].next, 2);
  EXPECT_EQ(g.pathNodes[2].next, 0);
  ExpectRingsClose(g);
}

TEST(PathGraph, TwoAreasSideBySideLinkWith5AcrossASideAnd7AcrossACorner) {
  constexpr Int R = 8;
  Byte ca[R * R], cb[R * R];
  for (Int i = 0; i < R * R; ++i) ca[i] = cb[i] = X;
  ca[2 * R + 7] = ca[3 * R + 7] = 0;  // A's column 7, rows 2 and 3
  ca[6 * R + 7] = 1;                  // row 6: meets B's row 7 only past two blocked cells
  cb[3 * R + 0] = 0;                  // B's column 0, row 3
  cb[4 * R + 0] = 1;                  // row 4: a corner away from A's row 3, beside B's open row 3
  cb[7 * R + 0] = 2;
  TestArea a, b;
  a.grid(R, ca, 2);
  b.key = IntVec2(1, 0);
  b.grid(R, cb, 3);
  PathGraph g;
  Update(g, {&a, &b}, R);
  EXPECT_EQ(b.pathNode, 0);  // numbered from the last in the list
  EXPECT_EQ(a.pathNode, 3);
  EXPECT_EQ(Of(g, 3), (Neighbours{{0, 5}, {1, 7}}));
  EXPECT_EQ(Of(g, 4), Neighbours{});
  EXPECT_EQ(Of(g, 0), (Neighbours{{3, 5}}));
  EXPECT_EQ(Of(g, 1), (Neighbours{{3, 7}}));
  EXPECT_EQ(Of(g, 2), Neighbours{});
  // The isolated regions stay ungrouped; the others form one group.
  EXPECT_EQ(g.pathNodes[4].group, -1);
  EXPECT_EQ(g.pathNodes[2].group, -1);
  ASSERT_EQ(g.pathNodes.elms(), 6);
  for (Int n : {0, 1, 3}) EXPECT_EQ(g.pathNodes[n].group, 5) << n;
  ExpectRingsClose(g);
}

TEST(PathGraph, AreasWithoutAUsableAreaPathGetNoNodes) {
  constexpr Int R = 4;
  Byte open[R * R] = {}, wide[8 * 8] = {};
  TestArea no_path, wrong_size, no_data, present;
  no_path.has_path = false;
  wrong_size.key = IntVec2(-1, 0);
  wrong_size.grid(8, wide, 1);
  no_data.key = IntVec2(0, 1);
  no_data.data = false;
  no_data.grid(R, open, 1);
  present.key = IntVec2(0, -1);
  present.grid(R, open, 1);
  PathGraph g;
  Update(g, {&no_path, &wrong_size, &no_data, &present}, R);
  EXPECT_EQ(no_path.pathNode, -1);
  EXPECT_EQ(wrong_size.pathNode, -1);
  EXPECT_EQ(no_data.pathNode, Untouched);
  EXPECT_EQ(present.pathNode, 0);
  ASSERT_EQ(g.pathNodes.elms(), 1);
  EXPECT_EQ(g.pathNodes[0].neighbourCount, 0);  // nothing links into the others
}

/******************************************************************************/
// Random grids in a 3 x 3 block against a scan of every pair of cells

struct Block {
  static constexpr Int R = 5;
  TestArea areas[9];
  TestArea& at(Int kx, Int ky) { return areas[(ky + 1) * 3 + kx + 1]; }
  Bool present(Int kx, Int ky) {
    return kx >= -1 && kx <= 1 && ky >= -1 && ky <= 1 && at(kx, ky).data && at(kx, ky).has_path;
  }
  // The region of a cell in block coordinates; blocked outside present areas.
  Int cell(Int gx, Int gy) {
    Int kx = (gx + R) / R - 1, ky = (gy + R) / R - 1;
    if (!present(kx, ky)) return X;
    return at(kx, ky).path.grid.data[(gy - ky * R) * at(kx, ky).path.grid.pitch + gx - kx * R];
  }
  Int node(Int gx, Int gy) {
    Int kx = (gx + R) / R - 1, ky = (gy + R) / R - 1;
    return at(kx, ky).pathNode + cell(gx, gy);
  }
};

TEST(PathGraph, RandomGridsAgreeWithAScanOfEveryPairOfCells) {
  constexpr Int R = Block::R;
  for (UInt seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Block block;
    std::vector<TestArea*> list;
    for (Int ky = -1; ky <= 1; ++ky)
      for (Int kx = -1; kx <= 1; ++kx) {
        TestArea& a = block.at(kx, ky);
        a.key = IntVec2(kx, ky);
        Int kind = Int(rng() % 10);
        a.data = kind > 0;
        a.has_path = kind > 1;
        Byte regions = Byte(1 + rng() % 4), cells[R * R];
        for (Byte& c : cells) c = (rng() % 10 < 4) ? X : Byte(rng() % regions);
        a.grid(R, cells, regions);
        for (Byte r = 0; r + 1 < regions; ++r)
          if (rng() % 2) a.path.links.New() = AreaPathLink{r, Byte(r + 1), Byte(rng() % 2 ? 5 : 7)};
        list.push_back(&a);
      }
    std::shuffle(list.begin(), list.end(), rng);
    PathGraph g;
    Update(g, list, R);

    std::map<Int, Neighbours> expect;
    auto add = [&](Int from, Int to, Int cost) {
      auto [it, fresh] = expect[from].emplace(to, cost);
      if (!fresh && cost < it->second) it->second = cost;
    };
    for (Int ky = -1; ky <= 1; ++ky)
      for (Int kx = -1; kx <= 1; ++kx) {
        TestArea& a = block.at(kx, ky);
        if (!block.present(kx, ky)) {
          EXPECT_EQ(a.pathNode, a.data ? -1 : Untouched) << seed;
          continue;
        }
        for (Int r = 0; r < a.path.regionCount; ++r) expect[a.pathNode + r];
        for (const AreaPathLink& l : a.path.links) add(a.pathNode + l.a, a.pathNode + l.b, l.cost), add(a.pathNode + l.b, a.pathNode + l.a, l.cost);
        for (Int y = 0; y < R; ++y)
          for (Int x = 0; x < R; ++x) {
            Int gx = kx * R + x, gy = ky * R + y;
            if (block.cell(gx, gy) == X) continue;
            for (Int dy = -1; dy <= 1; ++dy)
              for (Int dx = -1; dx <= 1; ++dx) {
                Int qx = gx + dx, qy = gy + dy;
                if (qx < -R || qy < -R || qx >= 2 * R || qy >= 2 * R) continue;
                if ((qx + R) / R - 1 == kx && (qy + R) / R - 1 == ky) continue;  // inside the area
                if (block.cell(qx, qy) == X) continue;
                // A corner counts when one of the two cells it cuts past is open.
                if (dx && dy && block.cell(qx, gy) == X && block.cell(gx, qy) == X) continue;
                add(block.node(gx, gy), block.node(qx, qy), dx && dy ? 7 : 5);
              }
          }
      }
    Int area_nodes = 0;
    for (Int i = 0; i < g.pathNodes.elms(); ++i) area_nodes += g.pathNodes[i].isArea;
    ASSERT_EQ(area_nodes, Int(expect.size())) << seed;
    for (const auto& [node, neighbours] : expect) EXPECT_EQ(Of(g, node), neighbours) << "seed " << seed << " node " << node;
    ExpectRingsClose(g);
  }
}

} // namespace
} // namespace ZR
