// Characters on real physics: creation and what it stands round, the walk and
// run speeds, the camera distances, footsteps, the hit reaction and the
// full ragdoll, the dodge, turning toward an angle, and a walker saved and
// loaded that searches its path again.

#include <cmath>
#include <vector>

#include "core/file.h"
#include "draw_scene.h"
#include "game_fixture.h"
#include "mesh/anim_fixtures.h"
#include "mesh/animation.h"
#include "renderer/camera.h"
#include "tools/anim/anim_writer.h"
#include "world/game/chr.h"
#include "world/game/world.h"
#include "world/path/path_fixtures.h"
#include "world/physics/physics_fixture.h"
#include "world/physics/ragdoll_body.h"

using namespace ZR;
using namespace ZR::Game;
using namespace ZR::WorldTest;

namespace {

const UID SkelId(9, 0, 0, 1), CycleId(9, 0, 0, 2), MeshId(9, 0, 0, 3), CapsuleId(9, 0, 0, 4), BoxId(9, 0, 0, 5),
    BareSkelId(9, 0, 0, 6), BareMeshId(9, 0, 0, 7);

// Counts its footsteps.
class Walker : public Chr {
 public:
  Int steps = 0;
  void animStep() override { steps++; }
};

class Characters : public GameObjects {
 protected:
  test::FrameClock clock{1.0f / 60};
  Actor floor;
  Matrix camera_saved = ActiveCamera.matrix;

  void SetUp() override {
    GameObjects::SetUp();
    Skeleton body;
    Body(body);
    Typed(body, "Toe_R", 19, Vec(-0.1f, 0.1f, 0.15f), Vec(0, 0, 1), 0.05f, BONE_TOE, 0, 0, 0);
    write(IdName(SkelId), SkelFile(body));
    Skeleton bare;  // no ragdoll bones
    AddBone(bare, "Root", BoneNone, Vec(0, 1, 0));
    write(IdName(BareSkelId), SkelFile(bare));
    // A walk cycle of one second with a step at a quarter.
    Animation cycle;
    cycle.length = 1;
    cycle.flags = ANIM_LOOP;
    AnimBone& chest = AddAnimBone(cycle, "Chest");
    AddKey(chest.keys.orns, 0, Orient(Vec(0, 0, 1), Vec(0, 1, 0)));
    AddKey(chest.keys.orns, 0.5f, Orient(Vec(0, 0.2f, 1), Vec(0, 1, -0.2f)));
    AddEvent(cycle, "step", 0.25f);
    write(IdName(CycleId), AnimFile(cycle));
    writeSkinnedMesh(MeshId, SkelId);
    writeSkinnedMesh(BareMeshId, BareSkelId);
    PhysBody capsule;
    capsule.parts.setNum(1);
    capsule.parts[0].type = PHYS_SHAPE;
    capsule.parts[0].shape = Shape(Capsule(0.3f, 1.6f, Vec(0, 0.8f, 0), Vec(0, 1, 0)));
    capsule.setBox();
    write(IdName(CapsuleId), [&](File& f) { ASSERT_TRUE(capsule.save(f, nullptr)); });
    writeBody(IdName(BoxId), Box(Vec(-0.3f, 0, -0.3f), Vec(0.3f, 1.8f, 0.3f)));
    Floor(floor);
  }
  void TearDown() override {
    ActiveCamera.matrix = camera_saved;
    floor.del();
    GameObjects::TearDown();
  }

  // A mesh 1.8 high standing on its origin, bound to the skeleton.
  void writeSkinnedMesh(const UID& id, const UID& skel) {
    Mesh m;
    m.create(1);
    m.parts[0].base.createBox(Box(Vec(-0.3f, 0, -0.3f), Vec(0.3f, 1.8f, 0.3f)));
    m.skeleton(Skeletons.require(IdName(skel)()));
    m.setBox();
    write(IdName(id), [&](File& f) { ASSERT_TRUE(m.save(f, nullptr)); });
  }

  // A stored template at pos, every animation the cycle; mesh and body by id
  // (zero: none).
  ObjectPtr Template(const UID& id, const Vec& pos, const UID& mesh = MeshId, const UID& body = UID()) {
    Object o;
    o.flags = Object::OwnScale | Object::OwnMesh | Object::OwnPhys | Object::OwnAlign;
    o.align = 0;
    o.matrix = Matrix(MatrixIdentity.orn(), pos);
    if (mesh.valid()) o.mesh.require(IdName(mesh));
    if (body.valid()) o.phys.require(IdName(body));
    for (const CChar* name : ChrAnims::Names) {
      Param& p = o.params.New();
      p.type = ParamType::Id;
      p.name = name;
      p.value.id = CycleId;
    }
    o.sortParams();
    writeObject(IdName(id), o);
    return ObjectPtr().require(IdName(id));
  }

  // One frame as the world runs it: the clock, the simulation, the update.
  void Frame(Chr& c) {
    clock.step();
    Physics.startSimulation(Time.d());
    Physics.stopSimulation();
    ASSERT_TRUE(c.update());
  }
  void Frames(Chr& c, Int n) {
    for (Int i = 0; i < n; ++i) Frame(c);
  }
  // Created standing on the floor at (x, z) and settled.
  void Stand(Chr& c, Flt x = 0, Flt z = 0, const UID& id = UID(1, 0, 0, 0), const UID& mesh = MeshId) {
    c.create(*Template(id, Vec(x, 0.02f, z), mesh));
    Frames(c, 20);
    ASSERT_TRUE(c.controller.on_ground);
  }
};

Flt GroundSpeed(const Chr& c) {
  Vec v = c.controller.actor.vel();
  return Vec2(v.x, v.z).length();
}

} // namespace

TEST_F(Characters, TheCapsuleComesFromTheMeshOrACapsuleBody) {
  Chr from_mesh, from_body;
  from_mesh.create(*Template(UID(1, 0, 0, 0), Vec(0, 2, 0)));
  from_body.create(*Template(UID(2, 0, 0, 0), Vec(5, 2, 0), MeshId, CapsuleId));
  EXPECT_FLOAT_EQ(from_mesh.controller.radius, 0.45f);  // a quarter of the height
  EXPECT_FLOAT_EQ(from_mesh.controller.height(), 1.8f);
  test::ExpectNear(from_mesh.controller.offset, Vec(0, 0.9f, 0));
  EXPECT_FLOAT_EQ(from_body.controller.radius, 0.3f);
  EXPECT_FLOAT_EQ(from_body.controller.height(), 1.6f);
  test::ExpectNear(from_body.controller.offset, Vec(0, 0.8f, 0));
  EXPECT_EQ(from_mesh.controller.actor.obj(), &from_mesh);
  EXPECT_EQ(from_mesh.pos(), Vec(0, 2, 0));
  EXPECT_EQ(from_mesh.controller.actor.pos(), Vec(0, 2, 0));
  EXPECT_FLOAT_EQ(from_mesh.yaw, 0);
  ASSERT_TRUE(from_mesh.pose.skeleton);
  EXPECT_EQ(from_mesh.anims.anim[ChrAnims::Walk], from_mesh.pose.findSkelAnim(CycleId));
  EXPECT_EQ(from_mesh.anims.spine, 0);
  EXPECT_EQ(from_mesh.anims.spineMid, 1);  // (largest spine sub index 1 + 1) / 2
  EXPECT_EQ(from_mesh.anims.footL, from_mesh.pose.skeleton->findBoneIndex("Toe_L"));
  EXPECT_EQ(from_mesh.anims.footR, from_mesh.pose.skeleton->findBoneIndex("Toe_R"));
  EXPECT_EQ(from_mesh.anims.handR, from_mesh.pose.skeleton->findBoneIndex("Hand_R"));

  from_mesh.pos(Vec(1, 3, 1));  // the pose and the capsule move together
  EXPECT_EQ(from_mesh.pos(), Vec(1, 3, 1));
  EXPECT_EQ(from_mesh.controller.actor.pos(), Vec(1, 3, 1));
}

// The capsule crouches once the crouch pose is complete, and stands up
// when the key is let go and the head room is free; under a low ceiling
// it stays crouched, and the pose with it, until the ceiling goes.
TEST_F(Characters, ACrouchEndsWhenTheKeyIsLetGoAndTheHeadRoomIsFree) {
  Chr c;
  Stand(c);
  c.inputCrouch = true;
  Frames(c, 20);
  EXPECT_LT(c.animState.crouch, 1);
  EXPECT_FALSE(c.controller.crouched);
  Frames(c, 20);
  EXPECT_TRUE(c.controller.crouched);
  c.inputCrouch = false;
  Frame(c);
  EXPECT_FALSE(c.controller.crouched);
  Frames(c, 60);
  EXPECT_EQ(c.animState.crouch, 0);

  c.inputCrouch = true;
  Frames(c, 40);
  ASSERT_TRUE(c.controller.crouched);
  Actor ceiling;
  ASSERT_TRUE(ceiling.createTry(Box(Vec(-5, 1.5f, -5), Vec(5, 2, 5)), 0));
  c.inputCrouch = false;
  Frames(c, 30);
  EXPECT_TRUE(c.controller.crouched);
  EXPECT_EQ(c.animState.crouch, 1);
  ceiling.del();
  Frame(c);
  EXPECT_FALSE(c.controller.crouched);
}

// Characters with the display on llvmpipe: what they draw lands in the
// renderer's skinned lists.
class CharacterDraws : public WithDrawScene<Characters> {};

// Content that lacks the mesh, or whose body is not one capsule, is stood
// round: without a mesh the smallest capsule of the radius 0.4
// stands on the floor undrawn; another body gives way to the mesh's box,
// and the mesh is drawn skinned by the character's pose while the frustum
// sees it (the camera at the origin looking along +z), and not once it
// stands behind the camera.
TEST_F(CharacterDraws, CreationWithoutMeshOrCapsuleStandsAndIsTold) {
  struct Row {
    CChar8* what;
    UID id, mesh, body;
    Flt radius, height;
  } rows[] = {
      {"no mesh", UID(3, 0, 0, 0), UID(), UID(), 0.4f, 0.81f},
      {"a box body", UID(4, 0, 0, 0), MeshId, BoxId, 0.45f, 1.8f},
  };
  const DrawListsClass& l = DrawLists;
  for (const Row& r : rows) {
    Chr c;
    c.create(*Template(r.id, Vec(0, 0.02f, 10), r.mesh, r.body));
    EXPECT_EQ(Bool(c.mesh), r.mesh.valid()) << r.what;
    EXPECT_NEAR(c.controller.radius, r.radius, 1e-4f) << r.what;
    EXPECT_NEAR(c.controller.height(), r.height, 1e-4f) << r.what;
    if (c.mesh) scene.prepare(*c.mesh());
    Frames(c, 20);
    EXPECT_TRUE(c.controller.on_ground) << r.what;
    DrawListsClear();
    EXPECT_EQ(c.drawPrepare(), 0u) << r.what;
    c.drawShadow();
    const Int drawn = c.mesh ? 1 : 0;
    for (const SkelList* list : {&l.solid_skel, &l.shadow_skel}) {
      EXPECT_EQ(list->elms(), drawn) << r.what;
      ASSERT_EQ(list->poses.elms(), drawn) << r.what;
      if (drawn) {
        EXPECT_EQ(list->poses[0].pose, &c.pose) << r.what;
      }
    }
    EXPECT_EQ(l.solid.elms() + l.shadow.elms() + l.ambient_skel.elms() + l.blend.elms(), 0) << r.what;

    c.pos(Vec(0, 0.02f, -20));  // behind the camera
    Frames(c, 2);
    DrawListsClear();
    c.drawPrepare();
    c.drawShadow();
    EXPECT_EQ(l.solid_skel.elms() + l.shadow_skel.elms() + l.solid.elms() + l.shadow.elms(), 0) << r.what;
  }
}

// Run: (0.67 + 0.33) x 4.1; walking smooths run to 0: 0.33 x 4.1. Forward
// at yaw 0 is +z.
TEST_F(Characters, RunAndWalkSpeeds) {
  for (Bool walk : {false, true}) {
    Chr c;
    Stand(c, walk ? 10.0f : 0.0f);
    c.inputForward = 1;
    c.inputWalk = walk;
    Frames(c, 60);
    Flt want = walk ? 0.33f * 4.1f : 4.1f;
    EXPECT_FLOAT_EQ(c.animState.run, walk ? 0 : 1) << walk;
    EXPECT_NEAR(c.walkSpeed(), want, 1e-5f) << walk;
    EXPECT_NEAR(GroundSpeed(c), want, 0.05f) << walk;
    EXPECT_NEAR(c.controller.actor.vel().z, want, 0.05f) << walk;
  }
}

TEST_F(Characters, CameraDistanceFadesAndLimitsDetail) {
  Chr c;
  c.create(*Template(UID(1, 0, 0, 0), Vec(0, 5, 0)));
  struct Case {
    Flt dist, fade;
    Bool near;
  };
  const Case cases[] = {{3, 1, true}, {3.5f, (16 - 12.25f) / 7, true}, {4, 0, true}, {14.0f, 0, true}, {14.1f, 0, false}};
  for (const Case& k : cases) {
    ActiveCamera.matrix.pos = Vec(k.dist, 5, 0);
    EXPECT_NEAR(c.nearFade(), k.fade, 1e-5f) << k.dist;
    EXPECT_EQ(c.near(), k.near) << k.dist;
  }
  EXPECT_NEAR((16 - 12.25f) / 7, 0.536f, 0.0005f);
}

// Once per event crossing of the cycle while walking on the ground; none
// standing, none in the air.
TEST_F(Characters, FootstepsFollowTheCycleOnTheGroundOnly) {
  Walker walker, stander, faller;
  Stand(walker, 0, 0, UID(1, 0, 0, 0));
  Stand(stander, 5, 0, UID(2, 0, 0, 0));
  faller.create(*Template(UID(3, 0, 0, 0), Vec(10, 60, 0)));
  walker.inputForward = faller.inputForward = 1;
  walker.inputWalk = true;
  for (Int i = 0; i < 180; ++i) {
    clock.step();
    Physics.startSimulation(Time.d());
    Physics.stopSimulation();
    for (Chr* c : {(Chr*)&walker, (Chr*)&stander, (Chr*)&faller}) c->update();
  }
  Flt T = walker.animState.cycleTime;
  ASSERT_GT(T, 1.5f);
  EXPECT_EQ(walker.steps, Int(std::floor(T - 0.25f)) + 1) << T;
  EXPECT_EQ(stander.steps, 0);
  EXPECT_FALSE(faller.controller.on_ground);
  EXPECT_GT(faller.animState.move, 0.25f);
  EXPECT_EQ(faller.steps, 0);
}

// The hit's bodies pull the pose for 0.34 s and are then deleted; in the
// full ragdoll a hit is refused.
TEST_F(Characters, AHitReactionEndsByItself) {
  Chr c;
  Stand(c);
  ASSERT_TRUE(c.ragdollHit());
  EXPECT_EQ(c.ragdollMode, Chr::RagdollHit);
  EXPECT_GT(c.ragdoll.bones.elms(), 0);
  EXPECT_EQ(c.ragdoll.bones[0].body.obj(), &c);
  EXPECT_FALSE(c.ragdoll.bones[0].body.gravity());
  Frames(c, 20);  // 0.333 s
  EXPECT_EQ(c.ragdollMode, Chr::RagdollHit);
  Frame(c);
  EXPECT_EQ(c.ragdollMode, Chr::RagdollNone);
  EXPECT_EQ(c.ragdoll.bones.elms(), 0);

  c.ragdollOn();
  EXPECT_EQ(c.ragdollMode, Chr::RagdollFull);
  EXPECT_FALSE(c.ragdollHit());
  EXPECT_EQ(c.ragdollMode, Chr::RagdollFull);
}

// The ragdoll falls; the pose's bones follow it; the capsule waits, and
// takes over again when it is released.
TEST_F(Characters, AFullRagdollFallsAndThePoseFollows) {
  Chr c;
  c.create(*Template(UID(1, 0, 0, 0), Vec(0, 20, 0)));
  c.controller.flying(true);  // held in the air
  Frame(c);
  Int chest = c.pose.skeleton->findBoneIndex("Chest");
  Flt before = c.pose.bones[chest].matrix.pos.y;
  c.ragdollOn();
  ASSERT_EQ(c.ragdollMode, Chr::RagdollFull);
  EXPECT_FALSE(c.controller.actor.collision());
  EXPECT_FALSE(c.controller.actor.ray());
  EXPECT_TRUE(c.controller.actor.kinematic());
  EXPECT_TRUE(c.ragdoll.bones[0].body.gravity());
  Vec capsule = c.controller.actor.pos(), root = c.ragdoll.pos();
  Frames(c, 30);  // half a second: about 1.2 down
  Flt fallen = before - c.pose.bones[chest].matrix.pos.y;
  EXPECT_GT(fallen, 1.0f);
  EXPECT_LT(fallen, 1.5f);
  EXPECT_NEAR(fallen, root.y - c.ragdoll.pos().y, 0.05f);
  EXPECT_EQ(c.controller.actor.pos(), capsule);

  c.ragdollOff();
  EXPECT_EQ(c.ragdollMode, Chr::RagdollNone);
  EXPECT_EQ(c.ragdoll.bones.elms(), 0);
  EXPECT_TRUE(c.controller.actor.collision());
  EXPECT_TRUE(c.controller.actor.ray());
  EXPECT_FALSE(c.controller.actor.kinematic());
  EXPECT_FALSE(c.controller.actor.sleep());
}

// Saved in the full ragdoll: loaded, the bodies are made again where they
// were, the capsule still waits, and the record reads back the same.
TEST_F(Characters, TheRecordKeepsTheRagdoll) {
  std::vector<Byte> bytes;
  Vec root;
  Int bodies = 0;
  {
    Chr c;
    Stand(c);
    c.inputTurn = 1;
    Frames(c, 10);
    c.ragdollOn();
    Frames(c, 5);
    root = c.ragdoll.pos();
    bodies = c.ragdoll.bones.elms();
    bytes = Written([&](File& f) { ASSERT_TRUE(c.save(f)); });
  }
  Chr back;
  File f(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(back.load(f));
  back.memoryAddressChanged();
  EXPECT_EQ(back.ragdollMode, Chr::RagdollFull);
  ASSERT_EQ(back.ragdoll.bones.elms(), bodies);
  test::ExpectNear(back.ragdoll.pos(), root);
  EXPECT_EQ(back.ragdoll.bones[0].body.obj(), &back);
  EXPECT_TRUE(back.controller.actor.kinematic());
  EXPECT_FALSE(back.controller.actor.collision());
  EXPECT_EQ(Written([&](File& g) { ASSERT_TRUE(back.save(g)); }), bytes);
}

// Its area inactive, the capsule (and the ragdoll) hold still; active again,
// the capsule moves unless the full ragdoll is the body.
TEST_F(Characters, DisablingHoldsItStill) {
  Chr c;
  Stand(c);
  c.disable();
  EXPECT_TRUE(c.controller.actor.kinematic());
  c.enable();
  EXPECT_FALSE(c.controller.actor.kinematic());
  c.ragdollOn();
  ASSERT_EQ(c.ragdollMode, Chr::RagdollFull);
  c.disable();
  EXPECT_TRUE(c.ragdoll.bones[0].body.kinematic());
  c.enable();
  EXPECT_TRUE(c.controller.actor.kinematic());
  EXPECT_FALSE(c.ragdoll.bones[0].body.kinematic());
}

// A skeleton without ragdoll bones makes no bodies: the character stays
// animated.
TEST_F(Characters, WithoutRagdollBonesThePoseStaysAnimated) {
  Chr c;
  Stand(c, 0, 0, UID(1, 0, 0, 0), BareMeshId);
  EXPECT_FALSE(c.ragdollHit());
  c.ragdollOn();
  EXPECT_EQ(c.ragdollMode, Chr::RagdollNone);
  EXPECT_EQ(c.ragdoll.bones.elms(), 0);
  EXPECT_TRUE(c.controller.actor.collision());
  EXPECT_FALSE(c.controller.actor.kinematic());
}

// 1 / 3.33 s sideways at 2.5 times the speed; held, the next one starts
// 0.5 s after the first began.
TEST_F(Characters, ADodgeAndItsDelay) {
  Chr c;
  Stand(c);
  c.inputDodge = 1;
  std::vector<Int> dodge;
  std::vector<Flt> vel_x;
  for (Int i = 0; i < 45; ++i) {
    Frame(c);
    dodge.push_back(c.dodge);
    vel_x.push_back(c.controller.actor.vel().x);
  }
  auto next = [&](size_t from, Bool on) {
    while (from < dodge.size() && (dodge[from] != 0) != on) from++;
    return Int(from);
  };
  Int start = next(0, true), end = next(start, false), again = next(end, true);
  ASSERT_EQ(start, 0);
  EXPECT_NEAR(vel_x[0], 4.1f * 2.5f, 0.3f);
  EXPECT_NEAR((end - start + 1) / 60.0f, 1 / 3.33f, 1.5f / 60);  // the frame it ended in moved too
  EXPECT_NEAR(again - start, 30, 1);  // 0.5 s
}

TEST_F(Characters, TurningTowardAnAngle) {
  struct Case {
    Flt a, b, c, v;
    Flt turn;  // turnValue after one frame from 0
    Int input;
    Bool facing;
  };
  const Flt step = 22.0f / 60, small_limit = 2.9f * (0.1f - 0.08726646f) * 1.4323945f + 0.1f;
  const Case cases[] = {
      {1, 1.0005f, 3.5f, 4.1f, 0, 0, true},          // within 0.001: stop turning
      {0, 1, 3.5f, 4.1f, step, 1, true},             // at most 22 dt a frame; faces within pi/2
      {0, 1, 3.5f, 8.2f, step, 1, false},            // twice as fast: within pi/4
      {0, 1, 7, 4.1f, step, 1, false},               // twice the turn factor: within pi/4
      {0, -0.1f, 3.5f, 4.1f, -small_limit, -1, true}, // within 45 degrees the turn is limited
      {3, -3, 3.5f, 4.1f, step, 1, true},            // across pi the short way
      {0, 1, 0.001f, 4.1f, 0.5f, 0, true},           // too slow a turn factor: nothing changes
  };
  Chr c;
  for (const Case& k : cases) {
    c.turnValue = k.c < 0.01f ? 0.5f : 0;
    c.inputTurn = 0;
    EXPECT_EQ(c.turnToward(k.a, k.b, k.c, k.v), k.facing) << k.a << " " << k.b << " " << k.c << " " << k.v;
    EXPECT_NEAR(c.turnValue, k.turn, 1e-3f) << k.a << " " << k.b;
    EXPECT_EQ(c.inputTurn, k.input) << k.a << " " << k.b;
  }
}

// A character walking around the wall of the two-tile level, saved and
// loaded: the loaded one has searched the same path again and walks on.
TEST_F(Characters, ASavedWalkerSearchesItsPathAgain) {
  const NavLevel& level = TwoTiles();
  PathMesh meshes[2];
  ASSERT_TRUE(ZR::World.pathWorld.create(level.settings.tile_size));
  for (Int i = 0; i < level.count; ++i) {
    ASSERT_TRUE(LoadMesh(meshes[i], level.tiles[i].saved));
    ASSERT_TRUE(ZR::World.pathWorld.set(&meshes[i], level.tiles[i].xy));
  }
  std::vector<Byte> bytes;
  Memc<Vec> path;
  {
    Chr c;
    Stand(c, 28, 4);
    ASSERT_TRUE(c.actionMoveTo(Vec(40, 0, 4)));
    EXPECT_EQ(c.action, Chr::ActionMoveTo);
    ASSERT_GE(c.path.elms(), 3);  // around the wall's end at z 24
    Frames(c, 30);
    EXPECT_GT(c.pos().z, 4.5f);
    bytes = Written([&](File& f) { ASSERT_TRUE(c.save(f)); });
    for (const Vec& p : c.path) path.New() = p;
  }
  Chr back;
  File f(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(back.load(f));
  back.memoryAddressChanged();
  EXPECT_EQ(back.action, Chr::ActionMoveTo);
  EXPECT_EQ(back.target, Vec(40, 0, 4));
  ASSERT_GE(back.path.elms(), 2);
  EXPECT_TRUE(Near(back.path[0], Vec(40, 0, 4), 0.3f));  // the end, last to reach
  EXPECT_EQ(back.controller.actor.obj(), &back);
  Vec from = back.pos();
  Frame(back);  // drops the point it stands on
  EXPECT_TRUE(Near(back.path.last(), path.last(), 0.3f));  // the same next corner
  Frames(back, 60);
  EXPECT_GT(Dist(back.pos(), from), 2.0f);
  ExpectRefusedRecords<Chr>(bytes);
  ZR::World.pathWorld.del();
}
