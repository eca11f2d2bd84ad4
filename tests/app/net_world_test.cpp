#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/net_world.h"
#include "core/file.h"
#include "math/scalar.h"

using namespace ZR;
using Net::Obj;

namespace {

// Counts the hook calls.
struct Counted : Obj {
  Int added = 0, removed = 0;
  void neighbourAdded(Obj&) override { added++; }
  void neighbourRemoved(Obj&) override { removed++; }
};

Bool Lists(const Obj& a, const Obj& b) {
  for (const Net::Neighbour& n : a.neighbours())
    if (n.other == &b) return true;
  return false;
}

// The world settings double: answers with a fixed area size and keeps the
// name it was asked for.
struct SettingsDouble {
  static inline Bool ok = false;
  static inline Flt size = 0;
  static inline std::string asked;
  static Bool Load(const Str& file, Flt& area_size) {
    asked = Str8(file)();
    area_size = size;
    return ok;
  }
  SettingsDouble(Bool result, Flt area_size) {
    ok = result;
    size = area_size;
    asked.clear();
    WorldSettingsHook.loadAreaSize = Load;
  }
  ~SettingsDouble() { WorldSettingsHook.loadAreaSize = nullptr; }
};

struct NetWorldTest : testing::Test {
  Net::World world;
};

} // namespace

TEST_F(NetWorldTest, MovingAcrossABoundaryChangesTheAreaAndKeepsTheOldOne) {
  Obj a;
  a.setWorld(&world, Vec(10, 0, 10));
  ASSERT_NE(a.area(), nullptr);
  Net::Area* first = a.area();
  EXPECT_EQ(first->x, 0);
  EXPECT_EQ(first->y, 0);
  EXPECT_EQ(first->objects.elms(), 1);

  a.pos(Vec(40, 0, -1));
  ASSERT_NE(a.area(), first);
  EXPECT_EQ(a.area()->x, 1);
  EXPECT_EQ(a.area()->y, -1);
  EXPECT_EQ(a.area()->objects.elms(), 1);
  EXPECT_EQ(first->objects.elms(), 0);
  EXPECT_EQ(world.areas.find(IntVec2(0, 0))->value(), first);  // kept, empty

  a.setWorld(nullptr, Vec(0, 0, 0));  // without a world, in no area
  EXPECT_EQ(a.area(), nullptr);
  a.pos(Vec(5, 0, 5));
  EXPECT_EQ(a.area(), nullptr);
}

TEST_F(NetWorldTest, ThreeUnitsFromTheLastRefreshRefreshes) {
  Obj a, b;
  a.setWorld(&world, Vec(0, 0, 0));
  b.setWorld(&world, Vec(66.5f, 0, 0));
  EXPECT_FALSE(Lists(a, b));
  b.pos(Vec(63.6f, 0, 0));  // 2.9 units: no refresh, although now in range
  EXPECT_FALSE(Lists(a, b));
  EXPECT_EQ(b.refreshPos().x, 66.5f);
  b.pos(Vec(63.5f, 0, 0));  // 3 units
  EXPECT_TRUE(Lists(a, b));
  EXPECT_TRUE(Lists(b, a));
}

TEST_F(NetWorldTest, RangeIsInclusiveAndMeasuredInXAndZ) {
  Obj a, b;
  a.setWorld(&world, Vec(0, 0, 0));
  b.setWorld(&world, Vec(0, 500, 64));  // y never counts
  EXPECT_TRUE(Lists(a, b));
  b.pos(Vec(0, 0, 64.01f));  // too small a move to refresh b
  EXPECT_TRUE(Lists(a, b));
  a.updateNeighbours();
  EXPECT_FALSE(Lists(a, b));
  EXPECT_FALSE(Lists(b, a));
}

TEST_F(NetWorldTest, LinkingItselfOrAnExistingPairCallsNoHook) {
  Counted a, b;
  Net::Link(a, a);
  EXPECT_EQ(a.neighbours().elms(), 0);
  Net::Link(a, b);
  Net::Link(a, b);
  Net::Link(b, a);
  EXPECT_EQ(a.added, 1);
  EXPECT_EQ(b.added, 1);
  EXPECT_EQ(a.neighbours().elms(), 1);
  Net::Unlink(a, a);
  Net::Unlink(b, a);
  Net::Unlink(b, a);
  EXPECT_EQ(a.removed, 1);
  EXPECT_EQ(b.removed, 1);
  EXPECT_EQ(b.neighbours().elms(), 0);
}

TEST_F(NetWorldTest, SetWorldDropsEveryNeighbourOnBothSides) {
  Counted a, b, c;
  a.setWorld(&world, Vec(0, 0, 0));
  b.setWorld(&world, Vec(10, 0, 0));
  c.setWorld(&world, Vec(0, 0, 10));
  ASSERT_EQ(a.neighbours().elms(), 2);
  a.setWorld(&world, Vec(1000, 0, 1000));  // the same world, far away
  EXPECT_EQ(a.neighbours().elms(), 0);
  EXPECT_FALSE(Lists(b, a));
  EXPECT_FALSE(Lists(c, a));
  EXPECT_TRUE(Lists(b, c));
  EXPECT_EQ(a.removed, 2);
  EXPECT_EQ(b.removed, 1);
  EXPECT_EQ(c.removed, 1);
}

TEST_F(NetWorldTest, DestroyedObjectLeavesNothingPointingAtIt) {
  Obj a;
  a.setWorld(&world, Vec(0, 0, 0));
  Net::Area* area = a.area();
  {
    Counted b;
    b.setWorld(&world, Vec(1, 0, 1));
    ASSERT_TRUE(Lists(a, b));
    ASSERT_EQ(area->objects.elms(), 2);
  }
  EXPECT_EQ(a.neighbours().elms(), 0);
  EXPECT_EQ(area->objects.elms(), 1);
}

TEST_F(NetWorldTest, PositionBeyondTheGridIsInNoAreaUntilItComesBack) {
  Obj a, b;
  b.setWorld(&world, Vec(0, 0, 0));
  for (Flt far : {1e12f, -1e30f, NAN}) {
    a.setWorld(&world, Vec(far, 0, 0));
    EXPECT_EQ(a.area(), nullptr);
    EXPECT_EQ(a.neighbours().elms(), 0);
  }
  a.pos(Vec(5, 0, 0));
  ASSERT_NE(a.area(), nullptr);
  EXPECT_TRUE(Lists(a, b));
}

// Many objects walking at random, checked after every move against the
// distances themselves: lists stay symmetric and free of doubles and of the
// object itself, every object sits once in the area of its position, hook
// counts match the lists, and right after a refresh an object lists exactly
// those within range.
TEST(NetWorld, RandomWalksKeepTheListsRightAgainstBruteForce) {
  for (Flt area_size : {20.f, 64.f, 150.f}) {
    SCOPED_TRACE(area_size);
    Net::World world;
    world.area_size = area_size;
    std::mt19937 rng{unsigned(area_size)};
    std::uniform_real_distribution<Flt> coord(-250, 250), step(-6, 6), unit(0, 1);
    std::vector<std::unique_ptr<Counted>> objs;
    for (Int i = 0; i < 50; i++) {
      objs.push_back(std::make_unique<Counted>());
      objs.back()->setWorld(&world, Vec(coord(rng), coord(rng), coord(rng)));
    }
    for (Int move = 0; move < 3000; move++) {
      Counted& o = *objs[size_t(rng() % objs.size())];
      Vec refresh = o.refreshPos();
      Bool placed = o.area() != nullptr;
      Flt r = unit(rng);
      if (r < 0.02f) o.setWorld(nullptr, Vec(0, 0, 0));
      else if (r < 0.05f) {
        o.setWorld(&world, Vec(coord(rng), 0, coord(rng)));
        placed = false;
      }
      else if (r < 0.1f) o.pos(Vec(coord(rng), 0, coord(rng)));  // a jump
      else o.pos(o.pos() + Vec(step(rng), step(rng), step(rng)));
      // A refresh is due on entering the world and after 3 units.
      Bool due = o.world() && (!placed || Sqr(o.pos().x - refresh.x) + Sqr(o.pos().z - refresh.z) >= 9);
      Bool refreshed = o.world() && (o.refreshPos().x != refresh.x || o.refreshPos().z != refresh.z);
      ASSERT_TRUE(refreshed || !due) << "move " << move;

      for (auto& p : objs) {
        const Obj& a = *p;
        ASSERT_EQ(a.neighbours().elms(), p->added - p->removed);
        for (const Net::Neighbour& n : a.neighbours()) {
          ASSERT_NE(n.other, &a);
          ASSERT_TRUE(Lists(*n.other, a));
          ASSERT_EQ(std::count_if(a.neighbours().begin(), a.neighbours().end(),
                                  [&](const Net::Neighbour& m) { return m.other == n.other; }),
                    1);
        }
        if (!a.world()) {
          ASSERT_EQ(a.area(), nullptr);
          continue;
        }
        ASSERT_NE(a.area(), nullptr);
        IntVec2 xy = world.areaXY(a.pos().x, a.pos().z);
        ASSERT_EQ(a.area()->x, xy.x);
        ASSERT_EQ(a.area()->y, xy.y);
        ASSERT_EQ(std::count(a.area()->objects.begin(), a.area()->objects.end(), &a), 1);
      }
      if (due) {
        for (auto& p : objs) {
          if (p.get() == &o) continue;
          Bool in_range = p->world() && Sqr(p->pos().x - o.pos().x) + Sqr(p->pos().z - o.pos().z) <= world.range2;
          ASSERT_EQ(Lists(o, *p), in_range) << "move " << move;
        }
      }
    }
    for (auto& p : objs) p->setWorld(nullptr, Vec(0, 0, 0));
  }
}

TEST(NetWorld, LoadTakesTheGameFolderAndTheSettingsAreaSize) {
  namespace fs = std::filesystem;
  std::string root = "/tmp/zr_net_world_" + std::to_string(getpid());
  fs::create_directories(root + "/Plain");
  fs::create_directories(root + "/WithGame/Game");
  struct Case {
    std::string folder;
    Bool ok;
    Flt size;
    std::string settings;  // the file the settings were asked from
    Flt expect;
  } cases[] = {
      {"Plain", true, 16, "Plain\\Settings", 16},
      {"WithGame", true, 48, "WithGame\\Game\\Settings", 48},
      {"Plain", true, 0, "Plain\\Settings", EPS},
      {"Plain", true, -5, "Plain\\Settings", EPS},
      {"Plain", false, 16, "Plain\\Settings", 32},  // the settings did not load
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.folder + " " + std::to_string(k.size));
    SettingsDouble settings(k.ok, k.size);
    Net::World w;
    Str name = (root + "/" + k.folder).c_str();
    EXPECT_TRUE(w.load(name));
    EXPECT_EQ(settings.asked, root + "/" + k.settings);
    EXPECT_EQ(w.area_size, k.expect);
    EXPECT_EQ(w.range, 64);
    EXPECT_EQ(w.range2, 4096);
    EXPECT_EQ(Str8(w.name)(), root + "/" + k.folder);
    EXPECT_FALSE(w.id.valid());
  }
  {
    Net::World w;  // no settings at all: the area size stays
    EXPECT_TRUE(w.load(u"Nowhere"));
    EXPECT_EQ(w.area_size, 32);
    EXPECT_EQ(Str8(w.path)(), std::string("Nowhere\\"));
  }
  fs::remove_all(root);

  Net::World w;
  UID id(1, 2, 3, 4);
  EXPECT_TRUE(w.load(id.asFileName()));
  EXPECT_EQ(w.id, id);
}

TEST(NetWorld, ObjectLoadTakesTheWorldFromTheCacheAndThePosition) {
  File f;
  f.writeMem();
  f.putStr(u"LoadedWorld");
  Vec p(1.5f, -2, 3);
  f.put(p);
  f.putVarUInt(1);
  f.put(Vec(4, 5, 6));
  f.pos(0);

  Obj a, b;
  ASSERT_TRUE(a.load(f));
  ASSERT_NE(a.world(), nullptr);
  EXPECT_EQ(Str8(a.world()->name)(), std::string("LoadedWorld"));
  EXPECT_EQ(a.pos().x, 1.5f);
  EXPECT_EQ(a.pos().z, 3);
  EXPECT_EQ(a.area(), nullptr);  // placed by its first move

  Memc<Str> names;
  names.New() = u"Other";
  names.New() = u"LoadedWorld";
  ASSERT_TRUE(b.load(f, &names));
  EXPECT_EQ(b.world(), a.world());
  EXPECT_EQ(b.pos().y, 5);
  EXPECT_FALSE(b.load(f));  // nothing left
  a.setWorld(nullptr, Vec(0, 0, 0));
  b.setWorld(nullptr, Vec(0, 0, 0));
  Worlds.del();
}

// The world's name comes from the server: one that would lead the world's
// files out of the data (a full path, a ".." step) gives no world, and
// nothing is looked up for it; dots inside a name are part of the name.
TEST(NetWorld, ObjectLoadRefusesWorldNamesLeavingTheData) {
  struct Case {
    const char16_t* name;
    Bool taken;
  } cases[] = {
      {u"/etc", false},         {u"\\etc", false},      {u"c:\\Worlds\\A", false},
      {u"..", false},           {u"../A", false},       {u"Worlds\\..\\..\\A", false},
      {u"Worlds/../A", false},  {u"A\\..", false},      {u"A..B", true},
      {u"Worlds\\..A\\B", true}, {u"..Worlds", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(Str8(Str(k.name))());
    SettingsDouble settings(true, 16);
    File f;
    f.writeMem();
    f.putStr(Str(k.name));
    f.put(Vec(1, 2, 3));
    f.pos(0);
    Obj a;
    EXPECT_TRUE(a.load(f));
    EXPECT_EQ(a.pos().z, 3);  // the record is read whole
    EXPECT_EQ(a.world() != nullptr, k.taken);
    EXPECT_EQ(!settings.asked.empty(), k.taken);
    a.setWorld(nullptr, Vec(0, 0, 0));
  }
  Worlds.del();
}
