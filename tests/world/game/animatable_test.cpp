// Animatable objects: the template's animation on the mesh's skeleton, a pose
// at rest without one, the record keeping animation and variation, and the
// mesh drawn skinned by the pose.

#include "core/file.h"
#include "game_fixture.h"
#include "draw_scene.h"
#include "mesh/animation.h"
#include "tools/anim/anim_writer.h"
#include "world/game/animatable.h"

using namespace ZR;
using namespace ZR::Game;
using namespace ZR::WorldTest;

namespace {

const UID SkelId(7, 0, 0, 1), AnimId(7, 0, 0, 2), MeshId(7, 0, 0, 3), BodyId(7, 0, 0, 4);

class Animatables : public GameObjects {
 protected:
  void SetUp() override {
    GameObjects::SetUp();
    Skeleton body;
    SampleBody(body);
    write(IdName(SkelId), SkelFile(body));
    Animation anim;
    SampleAnimation(anim);
    write(IdName(AnimId), AnimFile(anim));
    // A mesh bound to the skeleton, with variation 5.
    Mesh m;
    m.create(1);
    m.parts[0].base.createBox(Box(Vec(-0.5f), Vec(0.5f)));
    m.skeleton(Skeletons.require(IdName(SkelId)()));
    const Int ids[1] = {5};
    CChar8* const names[1] = {"Lit"};
    m.variationsSet(ids, names, 1);
    m.setBox();
    write(IdName(MeshId), [&](File& f) { ASSERT_TRUE(m.save(f, nullptr)); });
    writeBody(IdName(BodyId), Box(Vec(-0.5f), Vec(0.5f)));
  }

  // A stored lamp template, with or without the "animation" parameter.
  ObjectPtr Lamp(const UID& id, Bool animated, Bool with_mesh = true) {
    Object o;
    o.flags = Object::OwnMesh | Object::OwnPhys | Object::OwnVariation | Object::OwnAlign | Object::OwnScale;
    o.align = 0;
    o.matrix.setScalePos(Vec(2), Vec(1, 2, 3));
    if (with_mesh) o.mesh.require(IdName(MeshId));
    o.phys.require(IdName(BodyId));
    o.meshVariation = 5;
    if (animated) {
      Param& p = o.params.New();
      p.type = ParamType::Id;
      p.name = "animation";
      p.value.id = AnimId;
    }
    writeObject(IdName(id), o);
    return ObjectPtr().require(IdName(id));
  }
};

// With the display, for the draws.
class AnimatableDraws : public Animatables {
 protected:
  void SetUp() override {
    Animatables::SetUp();
    ASSERT_TRUE(scene.start());
  }
  void TearDown() override {
    Animatables::TearDown();  // the mesh's buffers go while the display is there
    scene.stop();
  }
  DrawScene scene;
};

Matrix BoneMatrix(const Animatable& a) { return a.pose.bones[a.pose.skeleton->findBoneIndex("Hand_L")].matrix; }

} // namespace

TEST_F(Animatables, PlaysTheTemplatesAnimationOnTheSkeleton) {
  Animatable lamp, still;
  lamp.create(*Lamp(UID(1, 0, 0, 0), true));
  still.create(*Lamp(UID(2, 0, 0, 0), false));
  ASSERT_TRUE(lamp.pose.skeleton);
  ASSERT_TRUE(lamp.animation);
  EXPECT_EQ(lamp.animation->animation, Animations.get(IdName(AnimId)(), nullptr, false));
  EXPECT_FALSE(still.animation);
  EXPECT_EQ(lamp.variation, 1);
  EXPECT_EQ(lamp.scale, 2);
  EXPECT_EQ(lamp.matrix().x.length(), 1);
  ASSERT_TRUE(lamp.actor.actor);
  EXPECT_EQ(lamp.actor.group(), 31);
  EXPECT_FALSE(lamp.actor.dynamic);

  ASSERT_TRUE(lamp.update());
  ASSERT_TRUE(still.update());
  Matrix moved = BoneMatrix(lamp), rest = BoneMatrix(still);
  EXPECT_GT(Dist(moved.pos, rest.pos) + Dist(moved.z, rest.z), 0.01f);  // the animation moved the hand

  lamp.pos(Vec(4, 5, 6));
  EXPECT_EQ(lamp.matrix().pos, Vec(4, 5, 6));
  EXPECT_EQ(lamp.actor.pos(), Vec(4, 5, 6));
}

TEST_F(Animatables, WithoutASkeletonThereIsNoAnimation) {
  Animatable bare;
  bare.create(*Lamp(UID(3, 0, 0, 0), true, false));
  EXPECT_FALSE(bare.pose.skeleton);
  EXPECT_FALSE(bare.animation);
  EXPECT_TRUE(bare.update());
}

TEST_F(Animatables, TheRecordKeepsAnimationAndVariation) {
  Animatable lamp;
  lamp.create(*Lamp(UID(4, 0, 0, 0), true));
  std::vector<Byte> bytes = Written([&](File& f) { ASSERT_TRUE(lamp.save(f)); });
  Animatable back;
  File f(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(back.load(f));
  back.memoryAddressChanged();
  EXPECT_EQ(back.source, lamp.source);
  EXPECT_EQ(back.animation, lamp.animation);
  EXPECT_EQ(back.variation, 1);
  EXPECT_EQ(back.scale, 2);
  EXPECT_EQ(back.matrix().pos, Vec(1, 2, 3));
  EXPECT_EQ(back.actor.obj(), &back);
  EXPECT_EQ(Written([&](File& g) { ASSERT_TRUE(back.save(g)); }), bytes);
  ExpectRefusedRecords<Animatable>(bytes);
}

// Skinned by its pose, under its variation, while the frustum sees the mesh
// at the pose's root: the pose's groups in the renderer's skinned lists.
TEST_F(AnimatableDraws, TheMeshIsDrawnByThePose) {
  Animatable lamp;
  lamp.create(*Lamp(UID(5, 0, 0, 0), true));
  scene.prepare(*lamp.mesh());
  lamp.pos(Vec(0, 0, 10));
  ASSERT_TRUE(lamp.update());
  DrawListsClear();
  EXPECT_EQ(lamp.drawPrepare(), 0u);
  lamp.drawShadow();
  EXPECT_EQ(Renderer.drawVariation + 1, 0);
  const DrawListsClass& l = DrawLists;
  for (const SkelList* list : {&l.solid_skel, &l.shadow_skel}) {
    ASSERT_EQ(list->elms(), 1);
    ASSERT_EQ(list->poses.elms(), 1);
    EXPECT_EQ(list->poses[0].pose, &lamp.pose);
  }
  EXPECT_EQ(OnlyTech(l.solid_skel), &scene.varied[0]);
  EXPECT_EQ(OnlyTech(l.shadow_skel), &scene.varied[1]);
  EXPECT_EQ(l.solid.elms() + l.shadow.elms() + l.ambient_skel.elms() + l.blend.elms(), 0);

  lamp.pos(Vec(0, 0, -50));  // the animation moves and scales the root: well behind
  ASSERT_TRUE(lamp.update());
  DrawListsClear();
  lamp.drawPrepare();
  lamp.drawShadow();
  EXPECT_EQ(l.solid_skel.elms() + l.shadow_skel.elms(), 0);
}
