// The world object base: the area link, the area of a position through the
// world's seam (and positions that have none), the base record, the update
// stamp, and the draw slots the renderer's object lists call.

#include <limits>
#include <string>

#include "core/file.h"
#include "renderer/draw_queue.h"
#include "world/game/obj.h"
#include "world/game/area.h"
#include "world/object.h"
#include "world/game/point_obj.h"

using namespace ZR;
using namespace ZR::Game;

namespace {

using Probe = WorldTest::PointObj;

// A world through the seam: a stamp, and moves that record their key.
struct WorldDouble {
  static inline IntVec2 moved{0, 0};
  static inline Int old_state = -1, moves = 0;
  static inline Area target;
  ObjWorldHook saved = ObjWorldSeam;
  WorldDouble() {
    moves = 0;
    target.state = 0;
    ObjWorldSeam.updateStamp = [] { return Byte(10); };
    ObjWorldSeam.moveToArea = [](Obj& obj, const IntVec2& key, Int state) {
      moved = key, old_state = state, moves++;
      target.key = key;
      obj.setArea(&target);
      return true;
    };
  }
  ~WorldDouble() {
    for (Int i = target.objects.elms() - 1; i >= 0; i--) target.objects[i]->removeFromArea();
    ObjWorldSeam = saved;
  }
};

} // namespace

TEST(GameObj, AreaListsFollowTheObjects) {
  Area a(IntVec2(1, 1)), b(IntVec2(2, 2));
  {
    Probe p, q, r;
    p.setArea(&a);
    q.setArea(&a);
    r.setArea(&a);
    EXPECT_EQ(a.objects.elms(), 3);
    p.setArea(&b);  // out of a, the last entry taking its place
    ASSERT_EQ(a.objects.elms(), 2);
    EXPECT_EQ(a.objects[0], &r);
    EXPECT_EQ(b.objects[0], &p);
    p.setArea(&b);
    EXPECT_EQ(b.objects.elms(), 1);
    q.removeFromArea();
    EXPECT_EQ(q.area, nullptr);
    EXPECT_EQ(a.objects.elms(), 1);
  }
  EXPECT_EQ(a.objects.elms(), 0);  // destroyed objects leave their lists
  EXPECT_EQ(b.objects.elms(), 0);

  Probe p;
  {
    Area c;
    p.setArea(&c);
  }
  EXPECT_EQ(p.area, nullptr);  // an area that goes leaves its objects without one
}

// With the default size 32: x = 64 lies in area 2, 63.9 in 1, -0.1 in -1.
TEST(GameObj, AreaOfThePosition) {
  WorldDouble world;
  struct Case {
    Vec pos;
    IntVec2 key;
  } cases[] = {{Vec(64, 0, 0), IntVec2(2, 0)}, {Vec(63.9f, 0, 0), IntVec2(1, 0)}, {Vec(-0.1f, 5, 31), IntVec2(-1, 0)},
               {Vec(0, 0, -32), IntVec2(0, -1)}};
  for (const Case& c : cases) {
    Probe p;
    p.at = c.pos;
    ASSERT_TRUE(p.updateArea());
    EXPECT_EQ(WorldDouble::moved.x, c.key.x);
    EXPECT_EQ(WorldDouble::moved.y, c.key.y);
    EXPECT_EQ(WorldDouble::old_state, 0);
  }

  // In its area already: the world is not asked.
  Probe p;
  p.at = Vec(40, 0, 40);
  ASSERT_TRUE(p.updateArea());
  WorldDouble::target.state = 3;
  Int moves = WorldDouble::moves;
  p.at = Vec(50, 0, 60);
  EXPECT_TRUE(p.updateArea());
  EXPECT_EQ(WorldDouble::moves, moves);
  p.at = Vec(70, 0, 60);
  EXPECT_TRUE(p.updateArea());
  EXPECT_EQ(WorldDouble::old_state, 3);  // the state of the area it left

  // Positions without an area fail without asking the world.
  const Flt nan = std::numeric_limits<Flt>::quiet_NaN();
  for (Vec far : {Vec(nan, 0, 0), Vec(0, 0, nan), Vec(1e30f, 0, 0), Vec(0, 0, -1e12f)}) {
    moves = WorldDouble::moves;
    p.at = far;
    EXPECT_FALSE(p.updateArea());
    EXPECT_EQ(WorldDouble::moves, moves);
  }
}

TEST(GameObj, WithoutAWorldNoAreaTakesIt) {
  Probe p;
  p.at = Vec(100, 0, 0);
  EXPECT_FALSE(p.updateArea());
  EXPECT_EQ(p.updateStamp, Byte(ObjWorldSeam.stamp() - 128));  // the stamp less 128 (the world keeps counting between tests)
}

TEST(GameObj, StampIdAndBaseRecord) {
  WorldDouble world;
  Probe p, q;
  EXPECT_EQ(p.updateStamp, Byte(10 - 128));
  EXPECT_TRUE(p.id.valid());
  EXPECT_NE(p.id, q.id);
  EXPECT_EQ(p.classIndex, -1);
  EXPECT_EQ(p.constant, 0);
  p.updateStamp = 0;
  p.enable();
  EXPECT_EQ(p.updateStamp, Byte(10 - 128));

  File f;
  f.writeMem();
  ASSERT_TRUE(p.save(f));
  EXPECT_EQ(f.size(), 17);
  f.pos(0);
  ASSERT_TRUE(q.load(f));
  EXPECT_EQ(q.id, p.id);

  Byte other[17] = {1};
  File g(other, 17);
  EXPECT_FALSE(q.load(g));
  EXPECT_FALSE(q.id.valid());
  File cut(other, 5);
  q.id = p.id;
  EXPECT_FALSE(q.load(cut));
  EXPECT_FALSE(q.id.valid());
}

// The renderer's lists call an object's own slots through the object-draw
// interface: each mode the mask asks for, once, until the list is emptied.
TEST(GameObj, TheRenderersObjectListsCallItsDrawSlots) {
  struct Drawn : Probe {
    std::string calls;
    void drawOverlay() override { calls += "overlay "; }
    void drawOutline() override { calls += "outline "; }
    void drawBehind() override { calls += "behind "; }
    void drawPalette() override { calls += "palette "; }
  } o;
  QueueObject(o, 0x20 | 0x80 | 0x8 | 0x100);  // overlay, behind, and two bits of no pass
  DrawOverlayObjects(true);
  DrawOutlineObjects(true);
  DrawBehindObjects(false);
  DrawBehindObjects(true);
  DrawPaletteObjects(true);
  EXPECT_EQ(o.calls, "overlay behind behind ");
  o.calls.clear();
  DrawOverlayObjects(true);
  DrawBehindObjects(true);
  EXPECT_EQ(o.calls, "");
  DrawListsClear();
}
