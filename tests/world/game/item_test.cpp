// Items on real physics: a dynamic, damped, continuously collided body; the
// inert state of slot 8 and the spin of slot 10; frozen while disabled; the
// record.

#include "core/file.h"
#include "game_fixture.h"
#include "world/game/item.h"

using namespace ZR;
using namespace ZR::Game;
using namespace ZR::WorldTest;

namespace {

Bool Hits(const Vec& from, const Vec& move, PhysHit* hit = nullptr) { return Physics.ray(from, move, hit, ~0u); }

class Items : public GameObjects {
 protected:
  ObjectPtr t;
  Item item;
  void SetUp() override {
    GameObjects::SetUp();
    t = BoxTemplate(UID(1, 0, 0, 0), Vec(0.5f), Matrix(MatrixIdentity.orn(), Vec(0, 5, 0)), 7);
    item.create(*t);
    item.memoryAddressChanged();
  }
  void TearDown() override {
    item.actor.del();
    t.clear();
    GameObjects::TearDown();
  }
};

} // namespace

TEST_F(Items, ADampedDynamicBody) {
  ASSERT_TRUE(item.actor.dynamic);
  EXPECT_EQ(item.actor.dampingAngular(), 5);
  EXPECT_TRUE(item.actor.ccd());
  EXPECT_EQ(item.actor.group(), 0);
  EXPECT_EQ(item.actor.obj(), &item);
  EXPECT_EQ(item.scale, 1);
  EXPECT_EQ(item.variation, 1);
  EXPECT_EQ(item.pos(), Vec(0, 5, 0));

  // The spin dies down within a second; the fall shows in the velocity.
  item.actor.angVel(Vec(0, 10, 0));
  Run(1);
  EXPECT_LT(item.actor.angVel().length(), 1);
  ASSERT_TRUE(item.update());
  EXPECT_LT(item.velocity.y, -5);
  EXPECT_EQ(item.angularVelocity, item.actor.angVel());

  // Its scaled matrix is the actor's pose.
  item.scale = 2;
  Matrix m = item.matrixScaled();
  EXPECT_NEAR(m.x.length(), 2, 1e-5f);
  EXPECT_EQ(m.pos, item.pos());
}

// Slot 8: no collision, no queries, asleep and still; slot 10: all back,
// spinning at 30 to 50.
TEST_F(Items, InertAndBackAgain) {
  Actor floor;
  ASSERT_TRUE(floor.createTry(Box(Vec(-10, -1, -10), Vec(10, 0, 10)), 0));
  item.pos(Vec(0, 0.5f, 0));
  Run(0.5f);
  ASSERT_TRUE(Hits(Vec(0, 5, 0), Vec(0, -4.2f, 0)));

  item.deactivate();
  EXPECT_FALSE(Hits(Vec(0, 5, 0), Vec(0, -4.2f, 0)));
  EXPECT_TRUE(item.actor.kinematic());
  EXPECT_EQ(item.actor.vel(), Vec(0));
  EXPECT_EQ(item.actor.angVel(), Vec(0));
  Actor dropped;
  ASSERT_TRUE(dropped.createTry(Box(Vec(-0.2f, 2, -0.2f), Vec(0.2f, 2.4f, 0.2f)), 1));
  Run(1);
  EXPECT_LT(dropped.pos().y, 0.6f);  // through the item, onto the floor

  for (Int i = 0; i < 20; i++) {
    item.reactivate();
    Flt spin = item.actor.angVel().length();
    EXPECT_GE(spin, 30 - 1e-3f);
    EXPECT_LE(spin, 50 + 1e-3f);
  }
  EXPECT_FALSE(item.actor.kinematic());
  EXPECT_FALSE(item.actor.sleep());
  EXPECT_TRUE(Hits(Vec(3, 0.5f, 0), Vec(-6, 0, 0)));
}

TEST_F(Items, DisabledItemsFreeze) {
  item.disable();
  Run(0.5f);
  EXPECT_EQ(item.pos(), Vec(0, 5, 0));
  item.enable();
  Run(0.5f);
  EXPECT_LT(item.pos().y, 4);
}

TEST_F(Items, TheRecordRestoresTheItem) {
  Run(0.25f);
  item.update();
  std::vector<Byte> bytes = Written([&](File& f) { ASSERT_TRUE(item.save(f)); });
  Item back;
  File f(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(back.load(f));
  back.memoryAddressChanged();
  EXPECT_EQ(back.mesh, item.mesh);
  EXPECT_EQ(back.phys, item.phys);
  EXPECT_EQ(back.variation, 1);
  EXPECT_EQ(back.actor.obj(), &back);
  EXPECT_EQ(back.pos(), item.pos());
  EXPECT_EQ(back.actor.vel(), item.actor.vel());
  EXPECT_TRUE(back.actor.dynamic);

  ExpectRefusedRecords<Item>(bytes);

  item.scale = 0;  // no body takes it: the record fails
  std::vector<Byte> flat = Written([&](File& w) { ASSERT_TRUE(item.save(w)); });
  Item flat_one;
  File h(flat.data(), Int(flat.size()));
  EXPECT_FALSE(flat_one.load(h));
}
