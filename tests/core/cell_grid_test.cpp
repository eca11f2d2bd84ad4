#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "core/cell_grid.h"
#include "core/memory.h"

using namespace ZR;

namespace {

// Stands in for the engine's integer rectangle: the grid reads min and max.
struct Area {
  IntVec2 min, max;
};

struct Payload {
  Int x, y;
};

using Grid = CellGrid<Payload>;

struct Log {
  std::vector<std::pair<Int, Int>> created, deleted;
};
Log* Current = nullptr;

void Create(Grid::Cell& cell, const IntVec2& xy, Ptr user) {
  static_cast<Log*>(user)->created.push_back({xy.x, xy.y});
  cell.value(new Payload{xy.x, xy.y});
}

void Delete(Grid::Cell& cell) {
  Current->deleted.push_back({cell.value()->x, cell.value()->y});
  delete cell.value();
}

Int Nodes(const _Cell* c) {
  if (!c) return 0;
  Int n = 1;
  for (const _Cell* child : c->children) n += Nodes(child);
  return n;
}

Int Side(const _Cell* c) { return c->x[3] - c->x[0] + 1; }

struct CellGridTest : testing::Test {
  Log log;
  Grid grid{Create, Delete, &log};
  void SetUp() override { Current = &log; }
  void TearDown() override { grid.del(); Current = nullptr; }
};

} // namespace

TEST_F(CellGridTest, FirstCellIsALeafRootThenTheRootGrowsAroundIt) {
  Grid::Cell* a = grid.get(IntVec2(0, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(grid.root(), a);
  EXPECT_TRUE(a->leaf());
  EXPECT_EQ(log.created.size(), 1u);
  EXPECT_EQ(grid.get(IntVec2(0, 0)), a);  // no second creation
  EXPECT_EQ(log.created.size(), 1u);

  Grid::Cell* b = grid.get(IntVec2(1, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->value()->x, 1);
  const _Cell* root = grid.root();
  EXPECT_EQ(root->x[0], -1);
  EXPECT_EQ(root->x[3], 1);
  EXPECT_EQ(root->y[0], -1);
  EXPECT_EQ(root->children[4], a);  // the old root is the middle third
  EXPECT_EQ(a->parent, root);
  EXPECT_EQ(Nodes(root), 3);
}

TEST_F(CellGridTest, FarCellGrowsThreeTimesAndCreatesOnlyItsPath) {
  grid.get(IntVec2(0, 0));
  Grid::Cell* c = grid.get(IntVec2(5, 0));
  ASSERT_NE(c, nullptr);
  const _Cell* root = grid.root();
  EXPECT_EQ(Side(root), 27);
  EXPECT_EQ(root->x[0], -13);
  EXPECT_EQ(root->x[3], 13);
  EXPECT_EQ(root->y[0], -13);
  EXPECT_EQ(root->x[1], -5);
  EXPECT_EQ(root->x[2], 4);
  // Old chain: 27 -> 9 -> 3 -> leaf(0,0); new path: 27 -> 9 (5..13) -> 3 (5..7) -> leaf.
  EXPECT_EQ(Nodes(root), 4 + 3);
  EXPECT_EQ(log.created, (std::vector<std::pair<Int, Int>>{{0, 0}, {5, 0}}));
  EXPECT_EQ(grid.find(IntVec2(5, 0)), c);
  EXPECT_EQ(grid.find(IntVec2(6, 0)), nullptr);
  EXPECT_EQ(grid.find(IntVec2(500, 0)), nullptr);
  EXPECT_EQ(Nodes(root), 7);  // find created nothing
}

TEST_F(CellGridTest, GrowthKeepsEveryCellFindable) {
  // Off-centre and negative growth: every created cell must stay where it is.
  std::vector<IntVec2> points = {{7, -3}, {-40, 12}, {100, 100}, {-300, -2}, {1, 1}, {2000, -5000}};
  std::vector<Grid::Cell*> cells;
  for (const IntVec2& p : points) cells.push_back(grid.get(p));
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_NE(cells[i], nullptr);
    EXPECT_EQ(grid.find(points[i]), cells[i]);
    EXPECT_EQ(cells[i]->x[0], points[i].x);
    EXPECT_EQ(cells[i]->y[0], points[i].y);
  }
  // Every inner node's thirds are a third of its side.
  std::vector<const _Cell*> stack = {grid.root()};
  while (!stack.empty()) {
    const _Cell* c = stack.back();
    stack.pop_back();
    if (c->leaf()) continue;
    Int third = Side(c) / 3;
    EXPECT_EQ(c->x[1] - c->x[0] + 1, third);
    EXPECT_EQ(c->x[2] - c->x[1], third);
    EXPECT_EQ(c->y[2] - c->y[1], third);
    for (Int i = 0; i < 9; ++i)
      if (const _Cell* k = c->children[i]) {
        EXPECT_EQ(k->parent, c);
        EXPECT_EQ(Side(k), third);
        EXPECT_EQ(k->x[0], c->x[0] + (i % 3) * third);
        EXPECT_EQ(k->y[0], c->y[0] + (i / 3) * third);
        stack.push_back(k);
      }
  }
}

TEST_F(CellGridTest, CellsBeyondTheLimitAreRefused) {
  grid.get(IntVec2(0, 0));
  EXPECT_NE(grid.get(IntVec2(265000, 0)), nullptr);  // inside a side of 3^12
  EXPECT_EQ(Side(grid.root()), 531441);
  EXPECT_EQ(grid.get(IntVec2(300000, 0)), nullptr);
  EXPECT_EQ(grid.get(IntVec2(-2000000000, 5)), nullptr);
  EXPECT_EQ(Side(grid.root()), 531441);  // later requests do not grow it past the limit
}

// Cells at the ends of the Int range: the root grows while its range still
// fits, and a growth that would leave the range is refused like any other.
TEST_F(CellGridTest, CellsAtTheEndsOfTheIntRange) {
  struct Case {
    IntVec2 first, second;
    Bool second_made;
  } cases[] = {
      {{INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX - 2}, true},  // the grown root ends at INT_MAX
      {{INT_MAX, 0}, {0, 0}, false},
      {{INT_MIN, INT_MIN}, {INT_MIN + 1, INT_MIN}, false},     // its first growth would pass INT_MIN
      {{INT_MIN, 0}, {INT_MIN, 1}, false},
      {{0, INT_MIN + 1}, {1, INT_MIN + 1}, true},
  };
  for (const Case& c : cases) {
    Grid g(Create, Delete, &log);
    ASSERT_NE(g.get(c.first), nullptr);
    EXPECT_EQ(g.get(c.second) != nullptr, c.second_made) << c.second.x << ", " << c.second.y;
    EXPECT_NE(g.find(c.first), nullptr);
    EXPECT_EQ(g.find(c.second) != nullptr, c.second_made);
    Area bounds;
    EXPECT_TRUE(g.bounds(bounds));
  }
}

TEST_F(CellGridTest, GetCellsCreatesTheRectangleColumnByColumn) {
  std::vector<std::pair<Int, Int>> visited;
  Area area{{1, 1}, {3, 2}};
  grid.getCells(area, [](Grid::Cell& c, Ptr user) {
    static_cast<std::vector<std::pair<Int, Int>>*>(user)->push_back({c.value()->x, c.value()->y});
  }, &visited);
  EXPECT_EQ(log.created.size(), 6u);
  EXPECT_EQ(visited.size(), 6u);
  EXPECT_EQ(log.created[0], (std::pair<Int, Int>{1, 1}));  // corners first
  EXPECT_EQ(log.created[1], (std::pair<Int, Int>{3, 2}));
  std::vector<std::pair<Int, Int>> sorted = visited;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::pair<Int, Int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}));

  // func visits only existing leaves inside the rectangle.
  Int count = 0;
  Area wide{{-50, -50}, {2, 50}};
  grid.func(wide, [](Grid::Cell&, Ptr n) { ++*static_cast<Int*>(n); }, &count);
  EXPECT_EQ(count, 4);
  count = 0;
  grid.funcAll([](Grid::Cell&, Ptr n) { ++*static_cast<Int*>(n); }, &count);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(log.created.size(), 6u);
}

TEST_F(CellGridTest, FastRectangleMapsCellsAndForgetsDeletedOnes) {
  grid.get(IntVec2(2, 2));
  grid.get(IntVec2(9, 9));
  Area fast{{0, 0}, {3, 3}};
  grid.setFastRect(&fast);
  Grid::Cell* c = grid.find(IntVec2(2, 2));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->value()->x, 2);
  EXPECT_EQ(grid.find(IntVec2(1, 1)), nullptr);
  Grid::Cell* d = grid.get(IntVec2(1, 1));  // new leaves inside enter their slot
  EXPECT_EQ(grid.find(IntVec2(1, 1)), d);
  EXPECT_EQ(grid.find(IntVec2(9, 9))->value()->y, 9);
  grid.del();
  EXPECT_EQ(log.deleted.size(), 3u);
  EXPECT_EQ(grid.find(IntVec2(2, 2)), nullptr);  // the slots were cleared
  EXPECT_EQ(grid.find(IntVec2(1, 1)), nullptr);
  Area inverted{{3, 3}, {0, 0}};
  grid.setFastRect(&inverted);
  IntVec2 min, max;
  grid.fastRect(min, max);
  EXPECT_EQ(max.x, -1);
  grid.setFastRect<Area>(nullptr);
}

TEST_F(CellGridTest, Bounds) {
  Area r{{9, 9}, {9, 9}};
  EXPECT_FALSE(grid.bounds(r));
  EXPECT_EQ(r.min.x, 0);
  EXPECT_EQ(r.max.y, 0);
  grid.get(IntVec2(-2, 5));
  grid.get(IntVec2(7, -1));
  EXPECT_TRUE(grid.bounds(r));
  EXPECT_EQ(r.min.x, -2);
  EXPECT_EQ(r.min.y, -1);
  EXPECT_EQ(r.max.x, 7);
  EXPECT_EQ(r.max.y, 5);
  grid.get(IntVec2(-1000, 3));
  EXPECT_TRUE(grid.bounds(r));
  EXPECT_EQ(r.min.x, -1000);
  EXPECT_EQ(r.max.x, 7);
}

TEST(CellGrid, DeletingFreesEveryNode) {
  Int live = MemoryLiveCount();
  {
    CellGrid<Int> grid;
    Area a{{-20, -20}, {20, 20}};
    grid.getCells(a, nullptr);
  }
  EXPECT_EQ(MemoryLiveCount(), live);
}

// A fast rectangle larger than any block is an exhausted heap, whatever its
// sides multiply to in 64 bits (the whole Int plane wraps to 0 slots).
TEST(CellGridDeath, FastRectangleLargerThanAnyBlock) {
  struct Case { IntVec2 min, max; } cases[] = {
      {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
      {{0, 0}, {65535, 65535}},
      {{-5, 0}, {INT_MAX, 0}},
  };
  for (const Case& c : cases)
    EXPECT_DEATH(
        {
          CellGrid<Int> grid;
          Area area;
          area.min = c.min;
          area.max = c.max;
          grid.setFastRect(&area);
        },
        "Can't allocate");
}

TEST(CellGridDeath, DataWithoutDestructor) {
  EXPECT_DEATH(
      {
        CellGrid<Int> grid;
        static Int value = 1;
        grid.get(IntVec2(0, 0))->value(&value);
        grid.del();
      },
      "'_Cell\\.del' Cell has data but no data destructor");
}
