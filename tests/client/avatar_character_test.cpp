// The avatar character on real physics and the sound engine: the footstep
// sound chosen by the ground, splashes on entering and leaving water,
// emotes, tattoos, the locomotion weights, references and pets.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "avatar_fixture.h"
#include "game/client/zone_manager.h"
#include "mesh/mesh.h"
#include "renderer/draw_lists.h"
#include "renderer/light.h"
#include "world/game/draw_scene.h"
#include "world/game/point_obj.h"

namespace ZR::AvatarTest {
namespace {

using avatar::character;

// A mesh in the test's folder: box parts standing on the origin, each with
// its name and a material of its own user type; placed as an area single
// under a template at matrix.
struct MeshPartLook {
  const char* name;
  Int userType;
};

class AvatarCharacter : public Avatars {
 protected:
  Game::Area area{IntVec2(0, 0)};
  std::vector<MaterialPtr> materials;

  void TearDown() override {
    delete area.data;
    area.data = nullptr;
    materials.clear();
    Avatars::TearDown();
  }

  // Assets are named by id, as meshes and templates name theirs.
  void AddSingle(Int n, const std::vector<MeshPartLook>& parts, const Box& box) {
    Mesh m;
    m.create(Int(parts.size()));
    for (size_t i = 0; i < parts.size(); i++) {
      m.parts[Int(i)].base.createBox(box);
      std::snprintf(m.parts[Int(i)].name, sizeof(m.parts[Int(i)].name), "%s", parts[i].name);
      UID material(50, UInt(n), UInt(i), 3);
      materials.push_back(GroundMaterial(Str8(material.asFileName())(), parts[i].userType));
      m.parts[Int(i)].own.material = materials.back();
    }
    m.setBox();
    UID mesh(50, UInt(n), 0, 1), templ(50, UInt(n), 0, 2);
    write(mesh.asFileName(), [&](File& f) { ASSERT_TRUE(m.save(f, nullptr)); });
    Object o;
    o.flags = Object::OwnMesh;
    o.mesh.require(mesh.asFileName());
    writeObject(templ.asFileName(), o);
    if (!area.data) area.data = new Game::Area::Data;
    Game::AreaSingle& s = area.data->singles.New();
    s.base.require(templ.asFileName());
    s.matrix = MatrixIdentity;
  }
};

// One footstep per case, with the ground under the avatar set as the case
// says; the sound that plays must be of the case's group (0: none plays).
TEST_F(AvatarCharacter, FootstepSoundFollowsTheGround) {
  character a;
  Stand(a);
  const Box under(Vec(-2, -1, -2), Vec(2, 0.5f, 2));  // the box holds the avatar's position
  struct Case {
    const char* what;
    Flt height;                // of the heightmap
    Int heightmapType;         // -1: no material
    std::vector<MeshPartLook> mesh;  // empty: no area mesh
    Bool water;
    Int group;
  } cases[] = {
      {"heightmap of type 4", 0, 4, {}, false, 2},
      {"heightmap of type 22", 0, 22, {}, false, 3},
      {"heightmap without a material", 0, -1, {}, false, 1},
      {"heightmap of type 1 is silent", 0, 1, {}, false, 0},
      {"one-part mesh: its material, whatever its name", -10, -1, {{"floor", 14}}, false, 7},
      {"the last part named step", -10, -1, {{"step", 4}, {"wall", 11}, {"step", 5}}, false, 4},
      {"no part named step: kind 12", -10, -1, {{"floor", 4}, {"wall", 11}}, false, 6},
      {"no area mesh: kind 12", -10, -1, {}, false, 6},
      {"over water, silent", 0, 4, {}, true, 0},
  };
  Int n = 0;
  for (const Case& c : cases) {
    delete area.data;
    area.data = nullptr;
    a.stepBox = Box(Vec(0), Vec(0));
    if (!c.mesh.empty()) AddSingle(n++, c.mesh, under);
    TestGround().area = area.data ? &area : nullptr;
    TestGround().height = c.height;
    TestGround().material = c.heightmapType >= 0 ? GroundMaterial("ground.mtrl", c.heightmapType) : MaterialPtr();
    TestGround().waterFrom = c.water ? -1e9f : 1e9f;
    StopAll(a);
    a.animStep();
    std::vector<Int> playing = Playing(a);
    if (c.group == 0) {
      EXPECT_TRUE(playing.empty()) << c.what;
    } else {
      ASSERT_EQ(playing.size(), 1u) << c.what;
      EXPECT_EQ(GroupOf(playing[0]), c.group) << c.what;
    }
    TestGround().material = MaterialPtr();
  }
}

// The mesh found last is remembered with its box: the next step inside the
// box takes its kind without walking the area again.
TEST_F(AvatarCharacter, AStepInsideTheLastMeshBoxKeepsItsKind) {
  character a;
  Stand(a);
  AddSingle(0, {{"floor", 14}}, Box(Vec(-2, -1, -2), Vec(2, 0.5f, 2)));
  TestGround().area = &area;
  EXPECT_EQ(a.groundKind(), 14);
  TestGround().area = nullptr;  // gone from the area, the box still holds the avatar
  EXPECT_EQ(a.groundKind(), 14);
  a.pos(Vec(10, 0.05f, 0));  // out of the box, no area: the default
  EXPECT_EQ(a.groundKind(), character::MeshKindDefault);
}

// Walking into water splashes once (group 8), walking out once (group 9);
// frames in between play nothing.
TEST_F(AvatarCharacter, EnteringAndLeavingWaterSplashOnce) {
  character a;
  TestGround().height = 0;
  Stand(a);
  TestGround().waterFrom = 5;
  EXPECT_TRUE(Playing(a).empty());
  a.pos(Vec(6, 0.05f, 0));
  Frame(a);
  EXPECT_TRUE(a.inWater);
  std::vector<Int> playing = Playing(a);
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(GroupOf(playing[0]), character::GroupEnterWater);
  EXPECT_TRUE(a.controller.flying());  // swimming
  EXPECT_FLOAT_EQ(a.speed, 1.0f);
  EXPECT_FLOAT_EQ(a.flySpeed, 0.5f);
  EXPECT_TRUE(a.drawPasses() & character::BlendBit);
  StopAll(a);
  Frames(a, 10);
  EXPECT_TRUE(Playing(a).empty());

  a.pos(Vec(0, 0.05f, 0));
  Frame(a);
  EXPECT_FALSE(a.inWater);
  playing = Playing(a);
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(GroupOf(playing[0]), character::GroupLeaveWater);
  EXPECT_FALSE(a.controller.flying());
  StopAll(a);
  Frames(a, 10);
  EXPECT_TRUE(Playing(a).empty());
}

TEST_F(AvatarCharacter, ABowEndsTheDanceAndUnknownEmotesDoNothing) {
  character a;
  Stand(a);
  a.setDancing(true);
  Frames(a, 2);
  EXPECT_TRUE(a.danceMotion.skel_anim);
  a.playEmote(8);
  EXPECT_FALSE(a.emoteMotion.skel_anim);
  EXPECT_TRUE(a.dancing);
  a.playEmote(3);
  EXPECT_TRUE(a.emoteMotion.skel_anim);
  EXPECT_FALSE(a.dancing);
  // Emotes 4 and 5, 6 and 7 share their animations.
  const Int shared[8] = {0, 1, 2, 3, 4, 4, 5, 5};
  for (Int e = 0; e < 8; e++) EXPECT_EQ(character::EmoteAnimation(e), shared[e]) << e;
  EXPECT_EQ(character::EmoteAnimation(8), -1);
}

TEST_F(AvatarCharacter, TattooNumbersAndTheOverlayPass) {
  character a;
  Stand(a);
  EXPECT_FALSE(a.drawPasses() & character::OverlayBit);
  a.setTattoo(5);
  EXPECT_EQ(a.tattooImage, assetIds::avatarTattoo(5));
  EXPECT_TRUE(a.drawPasses() & character::OverlayBit);
  a.setTattoo(12);  // no such tattoo: the number is kept, the image too
  EXPECT_EQ(a.tattoo, 12);
  EXPECT_EQ(a.tattooImage, assetIds::avatarTattoo(5));
  a.setTattoo(0);
  EXPECT_FALSE(a.tattooImage.valid());
  EXPECT_FALSE(a.drawPasses() & character::OverlayBit);
}

TEST_F(AvatarCharacter, TheColourIsOpaqueAndTintsTheOwnMaterial) {
  character a;
  Stand(a);
  Vec4 c(0.2f, 0.4f, 0.6f, 0.1f);
  a.setColour(c);
  EXPECT_EQ(c.w, 1);  // the caller's colour too
  EXPECT_EQ(a.colour, Vec4(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(a.material.color, a.colour);
  EXPECT_NE(Materials.get(assetIds::avatarMaterial, nullptr, false)->color, a.colour);  // a copy, not the shared one
}

// The run (0.6 s) and walk (1.0 s) cycles carry two "step" events each, a
// quarter and three quarters in, where a foot swings furthest forward. The
// cycles play at their pace of the game's clock, and each step sounds in
// the frame that passes an event on the cycle's own clock, in time with the
// feet: two cycles of either pass four, standing still none.
TEST_F(AvatarCharacter, StepsSoundInTimeWithTheCycleStandingStillNone) {
  character a;
  TestGround().height = 0;
  TestGround().material = GroundMaterial("ground.mtrl", 4);
  Stand(a);
  Int steps = 0;
  for (Int i = 0; i < 60; i++) {
    StopAll(a);
    Frame(a);
    steps += !Playing(a).empty();
  }
  EXPECT_EQ(steps, 0);
  const struct {
    CChar8* way;
    Flt avatar::animationBlend::*weight;
    Flt pace, length;
  } cases[] = {{"run", &avatar::animationBlend::run, character::RunPace, 0.6f},
               {"walk", &avatar::animationBlend::walk, character::WalkPace, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    a.anim.run = a.anim.walk = 0;
    constexpr Flt Dt = 1.0f / 60;  // the fixture's frame
    const Int frames = Int(std::lround(2 * c.length / c.pace / Dt));
    const Flt frame = Dt * c.pace / c.length;  // of the cycle
    steps = 0;
    for (Int i = 0; i < frames; i++) {
      StopAll(a);
      clock.step();
      a.anim.*c.weight = 1;
      a.animate();
      if (Playing(a).empty()) continue;
      steps++;
      const Flt cycle = Flt(std::fmod(Time.gameTime() * c.pace / c.length, 1.0));
      Flt after = 1;  // how far the cycle is past its last event
      for (Flt event : {0.25f, 0.75f}) after = Min(after, Flt(std::fmod(cycle - event + 2, 1.0)));
      EXPECT_LT(after, frame + 1e-3f) << "at " << cycle << " of the cycle";
    }
    EXPECT_EQ(steps, 4);
  }
}

// Crouching, the head comes down by half a metre with the soles on the
// capsule's bottom. Moving on crouched, forward, left and right, the legs
// take the template's crouched cycle for the way (sampled at the
// character's cycle time, not the standing walk), the head stays low, the
// soles stay on the capsule's bottom, a planted foot goes back under the
// body the way the body goes, 2 units a unit of cycle time, which is the
// crouched walk's speed (the body's own pace on this floor is not the
// world's, so the foot's hold on the ground is the in-world test's), and
// the steps sound.
TEST_F(AvatarCharacter, CrouchingLowersTheHeadAndMovingOnPlaysTheCrouchedCycles) {
  using Game::ChrAnims;
  character a;
  TestGround().height = 0;
  TestGround().material = GroundMaterial("ground.mtrl", 4);
  Stand(a);
  const Skeleton& skel = *a.pose.skeleton;
  auto joint = [&](Int bone) { return skel.bones[bone].orn.pos * a.pose.bones[bone].matrix; };
  const Int foot[2] = {skel.findBoneIndex("Foot_L"), skel.findBoneIndex("Foot_R")};
  ASSERT_TRUE(a.anims.head >= 0 && foot[0] >= 0 && foot[1] >= 0);
  // How far the lower sole is above the capsule's bottom.
  auto soles = [&] {
    const Controller& c = a.controller;
    Flt bottom = c.actor.pos().y + c.offset.y - c.height() / 2;
    return Min(joint(foot[0]).y, joint(foot[1]).y) - skel.bones[foot[0]].orn.pos.y - bottom;
  };
  const Flt standing = joint(a.anims.head).y;

  a.inputCrouch = true;
  for (Int f = 0; f < 120 && a.animState.crouch < 1; f++) Frame(a);
  ASSERT_TRUE(a.controller.crouched);
  Frames(a, 10);
  EXPECT_LT(joint(a.anims.head).y, standing - 0.5f) << "held";
  EXPECT_NEAR(soles(), 0.03f, 0.02f) << "held";

  const struct {
    CChar8* way;
    Int forward, strafe;
    ChrAnims::Anim anim;
  } cases[] = {{"forward", 1, 0, ChrAnims::CrouchForward},
               {"left", 0, -1, ChrAnims::CrouchLeft},
               {"right", 0, 1, ChrAnims::CrouchRight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    a.inputForward = c.forward, a.inputStrafe = c.strafe;
    Int steps = 0, planted = -1;
    Flt head = -1e9f, low = 1e9f, high = -1e9f, back = 0, cycle = 0;
    Vec start = a.pos(), under[2];  // where each ankle is, from the body
    for (Int f = 0; f < 90; f++) {
      StopAll(a);
      const Vec was = a.pos();
      const Flt time = a.animState.cycleTime;
      Frame(a);
      steps += !Playing(a).empty();
      const Vec now[2] = {joint(foot[0]) - a.pos(), joint(foot[1]) - a.pos()};
      const Int lower = now[1].y < now[0].y;
      if (f >= 30) {  // moving in full
        ASSERT_EQ(a.animState.move, 1) << f;
        head = Max(head, joint(a.anims.head).y);
        low = Min(low, soles()), high = Max(high, soles());
        if (planted == lower) {
          Vec way = a.pos() - was;
          way.y = 0;
          way.normalize();
          back += Dot(now[lower] - under[lower], way);
          cycle += a.animState.cycleTime - time;
        }
      }
      planted = Min(now[0].y, now[1].y) < Max(now[0].y, now[1].y) - 0.01f ? lower : -1;  // one foot lifted
      under[0] = now[0], under[1] = now[1];
    }
    EXPECT_LT(head, standing - 0.45f);
    EXPECT_NEAR(low, 0.03f, 0.02f);
    EXPECT_NEAR(high, 0.03f, 0.02f);
    EXPECT_GT(Dist(a.pos(), start), 0.5f) << "it moved";
    ASSERT_GT(cycle, 0.2f) << "a foot was planted";
    EXPECT_NEAR(back / cycle, -2, 0.2f) << "a planted foot goes back under the body";
    SkelPose alone;
    alone.create(const_cast<Skeleton*>(&skel));
    alone.animate(a.anims.anim[c.anim], a.animState.cycleTime, 1);
    for (CChar8* leg : {"UpperLeg_L", "LowerLeg_L", "UpperLeg_R", "LowerLeg_R"}) {
      Int i = skel.findBoneIndex(leg);
      Orient have = a.pose.bones[i].orn, want = alone.bones[i].orn;
      ASSERT_TRUE(have.orthonormalize() && want.orthonormalize()) << leg;
      EXPECT_GT(Dot(have.dir, want.dir), 0.9999f) << leg;
    }
    // 1.5 s at a cycle time of 0.68 a second: two cycles of 0.5 forward,
    // nearly three of 0.35 sideways.
    EXPECT_GE(steps, 3);
    a.inputForward = a.inputStrafe = 0;
    for (Int f = 0; f < 60 && a.animState.move > 0; f++) Frame(a);
    ASSERT_EQ(a.animState.move, 0);
  }
}

// Looking up or down to the pitch's limits bends the upper body: the head
// goes back or forward by a hand's breadth at least. The feet stay where
// they stand at level, within the 2 cm the standing sway moves them
// between the frames compared.
TEST_F(AvatarCharacter, LookingUpOrDownBendsTheUpperBodyAndTheFeetStayPut) {
  character a;
  TestGround().height = 0;
  TestGround().material = GroundMaterial("ground.mtrl", 4);
  Stand(a);
  const Skeleton& skel = *a.pose.skeleton;
  CChar8* const feet[] = {"Foot_L", "Foot_R", "Toe_L", "Toe_R"};
  // The joints' places about the avatar's own position, after frames at
  // the pitch: the feet, then the head.
  auto pose = [&](Flt pitch) {
    a.pitch = pitch;
    Frames(a, 10);
    EXPECT_EQ(a.pitch, pitch);
    std::vector<Vec> at;
    for (CChar8* name : feet) {
      Int i = skel.findBoneIndex(name);
      EXPECT_GE(i, 0) << name;
      at.push_back(i < 0 ? Vec(0) : skel.bones[i].orn.pos * a.pose.bones[i].matrix - a.pos());
    }
    Int head = a.anims.head;
    at.push_back(head < 0 ? Vec(0) : skel.bones[head].orn.pos * a.pose.bones[head].matrix - a.pos());
    return at;
  };
  const std::vector<Vec> level = pose(0);
  for (Flt pitch : {PI_2, -PI_2}) {
    SCOPED_TRACE(pitch);
    const std::vector<Vec> bent = pose(pitch);
    for (size_t i = 0; i < std::size(feet); i++) EXPECT_LT(Dist(bent[i], level[i]), 0.02f) << feet[i];
    EXPECT_GT(Dist(bent.back(), level.back()), 0.1f) << "the head";
  }
}

/******************************************************************************/
// Drawing

class AvatarDrawing : public WorldTest::WithDrawScene<Avatars> {};

// The body goes into the skinned solid list with the avatar's own tinted
// material and its colour as highlight; at night (after 19, before 8) a
// light circles the avatar two units out and two up, never by day.
TEST_F(AvatarDrawing, TheTintedBodyAndTheNightLight) {
  character a;
  Stand(a, 0, 6);  // ahead of the camera
  scene.prepare(*a.mesh);
  Vec4 c(0.2f, 0.6f, 1, 1);
  a.setColour(c);
  const Flt saved_clock = zoneManager.clock;
  struct Case {
    Flt hour;
    Bool light;
  } cases[] = {{22, true}, {12, false}, {7.5f, true}, {19, false}};
  for (const Case& k : cases) {
    zoneManager.clock = k.hour;
    DrawListsClear();
    FrameLights.clear();
    EXPECT_EQ(a.drawPrepare(), 0u) << k.hour;  // no water, no tattoo
    EXPECT_EQ(MaterialOverride, nullptr);
    const DrawListsClass& l = DrawLists;
    ASSERT_EQ(l.solid_skel.materials.elms(), 1) << k.hour;
    EXPECT_EQ(l.solid_skel.materials[0].material, &a.material);
    ASSERT_GE(l.skel_records.elms(), 1);
    EXPECT_EQ(l.skel_records[0].highlight, Color(a.colour));
    ASSERT_EQ(FrameLights.elms(), k.light ? 1 : 0) << k.hour;
    if (k.light) {
      const Vec d = FrameLights[0].sqr.pos - a.controller.actor.pos();
      EXPECT_NEAR(d.y, 2, 1e-4f);
      EXPECT_NEAR(Vec2(d.x, d.z).length(), 2, 1e-4f);
      EXPECT_FLOAT_EQ(FrameLights[0].sqr.range, 4);
    }
  }
  zoneManager.clock = saved_clock;
  DrawListsClear();
  FrameLights.clear();
}

/******************************************************************************/
// Weights, references, pets

// A peer takes its weights from what its client sent and never strafes; the
// local avatar strafes by its inputs.
TEST(AvatarBlend, APeerNeverStrafes) {
  Game::Chr c;
  c.controller.on_ground = true;
  c.inputStrafe = 1;
  avatar::animationBlend local, peer;
  peer.remote = true;
  peer.motion.move.value = 1;
  peer.motion.run.value = 1;
  for (Int i = 0; i < 60; i++) {
    local.update(c, false, 1.0f / 60);
    peer.update(c, false, 1.0f / 60);
  }
  EXPECT_NEAR(local.strafeRight, 1, 1e-5f);
  EXPECT_EQ(peer.strafeRight, 0);
  EXPECT_EQ(peer.strafeLeft, 0);
  EXPECT_EQ(peer.run, 1);
  EXPECT_EQ(peer.walk, 0);
}

TEST(AvatarBlend, WeightsMoveAtTwoPerSecondWithinZeroAndOne) {
  Game::Chr c;
  c.controller.on_ground = false;
  avatar::animationBlend b;
  b.update(c, false, 0.25f);
  EXPECT_FLOAT_EQ(b.air, 0.5f);
  b.update(c, false, 1);
  EXPECT_EQ(b.air, 1);
  b.update(c, true, 0.25f);  // in water: swimming
  EXPECT_FLOAT_EQ(b.swim, 0.5f);
  EXPECT_FLOAT_EQ(b.air, 0.5f);
  EXPECT_FLOAT_EQ(b.swimSpeed, 0.3f);
  EXPECT_EQ(b.groundTime, 0);
}

TEST(AvatarRef, AReferenceFailsOnceTheObjectCarriesAnotherId) {
  WorldTest::PointObj o;
  avatar::objectRef r;
  EXPECT_FALSE(r.valid());
  r.set(&o);
  EXPECT_TRUE(r.valid());
  EXPECT_EQ(r.get(), &o);
  o.id = UID(1, 2, 3, 4);  // the slot reused by another object
  EXPECT_FALSE(r.valid());
  EXPECT_EQ(r.get(), nullptr);
  r.set(&o);
  r.set(nullptr);
  EXPECT_FALSE(r.valid());
}

// Pets come and go with the flags, a butterfly one at a time, and an
// avatar's end takes every pet of it first.
struct PetLog {
  static inline std::vector<std::string> log;
};
TEST(AvatarPets, FlagsAddAndRemovePetsAndTheEndRemovesAll) {
  PetLog::log.clear();
  avatar::avatarPetsHook saved = avatar::avatarPets;
  avatar::avatarPets.add = [](character&, Int kind) { PetLog::log.push_back(kind ? "+butterfly" : "+bunny"); };
  avatar::avatarPets.remove = [](character&, Int kind) { PetLog::log.push_back(kind ? "-butterfly" : "-bunny"); };
  avatar::avatarPets.removeAll = [](character&) { PetLog::log.push_back("all"); };
  {
    character a;
    a.setBunny(true);
    a.setBunny(true);  // no change
    a.setButterfly1(true);
    a.setButterfly2(true);
    a.setButterfly2(false);
    a.setBunny(false);
  }
  avatar::avatarPets = saved;
  EXPECT_EQ(PetLog::log, (std::vector<std::string>{"+bunny", "+butterfly", "+butterfly", "-butterfly", "-bunny", "all"}));
}

} // namespace
} // namespace ZR::AvatarTest
