// Companion pets on real physics, made from the content the build writes,
// with the shared generator seeded: a bunny waits for its timer before it
// follows and is put by its owner when left far behind, its speed follows
// the distance within its clamps; a butterfly picks a new point every
// frame while its owner is out of reach; pets leave with their flags and
// their owners, in the pool order the flags promise.

#include <gtest/gtest.h>

#include <vector>

#include "avatar_fixture.h"
#include "game/client/avatar_peer.h"
#include "game/client/avatar_pets.h"
#include "math/random.h"
#include "world/game/world.h"
#include "world/path/path_fixtures.h"

namespace ZR::AvatarTest {
namespace {

using avatar::bunny;
using avatar::butterfly;
using avatar::character;

Flt FlatDist(const Vec& a, const Vec& b) { return Dist(Vec2(a.x, a.z), Vec2(b.x, b.z)); }

class Pets : public Avatars {
 protected:
  avatar::avatarPetsHook savedPets = avatar::avatarPets;
  Randomizer savedRandom = Random;

  void SetUp() override {
    Avatars::SetUp();
    TestGround().height = 0;  // the floor's top
    Random = Randomizer(UID(0x5EED, 1, 2, 3));
    avatar::installPets();
  }
  void TearDown() override {
    avatar::clearPeers();
    avatar::uninstallPets();
    avatar::avatarPets = savedPets;
    ZR::World.pathWorld.del();
    Random = savedRandom;
    Avatars::TearDown();
  }
  // One frame of the pets; the owners stand where the test put them.
  void PetFrame() {
    clock.step();
    Physics.startSimulation(Time.d());
    Physics.stopSimulation();
    avatar::updateBunnies();
    avatar::updateButterflies();
  }
  // The way the path mesh finds over the open floor of 64 x 32.
  void OpenFloor(PathMesh (&meshes)[2]) {
    const NavLevel& level = TwoTiles();
    ASSERT_TRUE(ZR::World.pathWorld.create(level.settings.tile_size));
    for (Int i = 0; i < level.count; ++i) {
      ASSERT_TRUE(LoadMesh(meshes[i], level.tiles[i].saved));
      ASSERT_TRUE(ZR::World.pathWorld.set(&meshes[i], level.tiles[i].xy));
    }
  }
  // Every pet of a pool in pool order.
  template <typename PET> static std::vector<PET*> Pool(Memx<PET>& pool) {
    std::vector<PET*> out;
    for (Int i = 0; i < pool.elms(); i++) out.push_back(&pool[i]);
    return out;
  }
};

// Farther than 6 the bunny follows only once its timer runs out (with no
// way there it is put by the owner); left 60 behind it is put by the owner
// in the very frame.
TEST_F(Pets, ABunnyAtSevenWaitsForItsTimerAndAtSixtyIsPutNearAtOnce) {
  character owner;
  Stand(owner);
  bunny* b = avatar::addBunny(owner);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->owner, &owner);
  EXPECT_LE(FlatDist(b->pos(), owner.pos()), 3 * 1.4143f);

  b->pos(owner.pos() + Vec(7, 0, 0));
  b->timer = 100;
  PetFrame();
  // Idle and farther than 6, the timer runs down twice a frame (follow and
  // wander share it): it runs out in the follow's turn after 20 more frames.
  const Flt dt = Time.d();
  b->timer = 2 * dt * 20 + 0.5f * dt;
  for (Int i = 0; i < 20; i++) {
    PetFrame();
    ASSERT_NEAR(FlatDist(b->pos(), owner.pos()), 7, 0.1f) << "frame " << i;
  }
  EXPECT_GT(b->timer, 0);
  PetFrame();
  EXPECT_LE(FlatDist(b->pos(), owner.pos()), 3 * 1.4143f);
  EXPECT_GE(b->timer, 1 - 2 * dt);  // a new wait, [1, 8]

  b->timer = 100;
  b->pos(owner.pos() + Vec(0, 0, 60));
  PetFrame();
  EXPECT_LE(FlatDist(b->pos(), owner.pos()), 3 * 1.4143f);
  EXPECT_EQ(b->action, bunny::ActionNone);
}

TEST_F(Pets, ABunnysSpeedIsHalfTheDistanceWithinTwoAndFour) {
  character owner;
  Stand(owner);
  bunny* b = avatar::addBunny(owner);
  ASSERT_TRUE(b);
  struct Case {
    Flt distance, speed;
  } cases[] = {{10, 4}, {3, 2}, {6, 3}, {1.5f, 2}, {40, 4}};
  for (const Case& c : cases) {
    b->timer = 100;
    b->pos(owner.pos() + Vec(c.distance, 0, 0));
    PetFrame();
    EXPECT_NEAR(b->speed, c.speed, 0.05f) << c.distance;
  }
}

// Out of reach (farther than 3) the butterfly's way is broken and a new
// point by the owner taken every frame; within reach it keeps its point.
TEST_F(Pets, AButterflyAtFourRetargetsEveryFrameUntilWithinThree) {
  PathMesh meshes[2];
  OpenFloor(meshes);
  character owner;
  Stand(owner, 20, 10);
  butterfly* b = avatar::addButterfly(owner);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->action, butterfly::ActionMoveTo);
  EXPECT_TRUE(b->controller.flying());

  b->pos(owner.pos() + Vec(4, 0, 0));
  Vec before = b->target;
  for (Int i = 0; i < 5; i++) {
    PetFrame();
    ASSERT_GT(Dist(b->pos(), owner.pos()), 3);
    EXPECT_EQ(b->action, butterfly::ActionMoveTo) << i;
    EXPECT_NE(b->target, before) << i;
    EXPECT_LE(FlatDist(b->target, owner.pos()), 1.4143f) << i;
    before = b->target;
  }

  b->pos(owner.pos() + Vec(1.5f, 0.5f, 0));
  PetFrame();
  before = b->target;
  for (Int i = 0; i < 5; i++) {
    PetFrame();
    ASSERT_LT(Dist(b->pos(), owner.pos()), 3);
    EXPECT_EQ(b->target, before) << i;
  }
}

// The flags of a look: one butterfly flag fewer takes the owner's
// butterfly nearest the pool's end, and nobody else's; a leaving peer takes
// every pet of its own.
TEST_F(Pets, OneFlagFewerTakesTheButterflyNearestThePoolsEndALeavingPeerTakesAll) {
  character owner;
  Stand(owner);
  owner.setButterfly1(true);
  SockAddr at;
  at.setIPv4(0x0100000A, 5000);
  avatar::peer& p = *avatar::avatarPeers.get(at);
  peerIntroduction intro;
  intro.butterfly[0] = intro.butterfly[1] = intro.butterfly[2] = intro.bunny = true;
  p.introduce(intro, peerNet);
  owner.setButterfly2(true);
  owner.setButterfly3(true);
  owner.setBunny(true);

  std::vector<butterfly*> pool = Pool(avatar::butterflies);
  ASSERT_EQ(pool.size(), 6u);
  std::vector<character*> owners;
  for (butterfly* b : pool) owners.push_back(b->owner);
  EXPECT_EQ(owners, (std::vector<character*>{&owner, &p, &p, &p, &owner, &owner}));
  ASSERT_EQ(avatar::bunnies.elms(), 2);

  owner.setButterfly1(false);
  EXPECT_EQ(Pool(avatar::butterflies), (std::vector<butterfly*>{pool[0], pool[1], pool[2], pool[3], pool[4]}));

  avatar::peerLeave(at);
  EXPECT_EQ(Pool(avatar::butterflies), (std::vector<butterfly*>{pool[0], pool[4]}));
  ASSERT_EQ(avatar::bunnies.elms(), 1);
  EXPECT_EQ(avatar::bunnies[0].owner, &owner);
  PetFrame();
}

// A pet holds a plain pointer to its owner: the owner's end takes its pets
// first, so a frame after it reads no freed owner (AddressSanitizer).
TEST_F(Pets, NoPetOutlivesItsOwner) {
  character stays;
  Stand(stays);
  stays.setBunny(true);
  {
    character goes;
    Stand(goes, 2, 0);
    goes.setBunny(true);
    goes.setButterfly1(true);
    goes.setButterfly2(true);
    goes.setButterfly3(true);
    EXPECT_EQ(avatar::bunnies.elms(), 2);
    EXPECT_EQ(avatar::butterflies.elms(), 3);
  }
  EXPECT_EQ(avatar::bunnies.elms(), 1);
  EXPECT_EQ(avatar::butterflies.elms(), 0);
  for (Int i = 0; i < 3; i++) PetFrame();
  EXPECT_EQ(avatar::bunnies[0].owner, &stays);
}

} // namespace
} // namespace ZR::AvatarTest
