#include <gtest/gtest.h>

#include <vector>

#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "mesh/mesh.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_shader.h"
#include "mesh/skel_pose.h"
#include "mesh/skeleton.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/object_draw.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "renderer_fixture.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

namespace {

// The queues on a 128 x 128 target with the camera at the origin looking
// along +Z, parts drawn with the tests' instanced technique.
class Queues : public RendererTest::Fixture {
 protected:
  ShaderTech* t = nullptr;
  Material red, green, blue;

  void SetUp() override {
    RendererTest::Fixture::SetUp();
    ASSERT_TRUE(start(128, 128));
    t = tech("TestMesh");
    Camera cam;
    cam.setPosDir(Vec(0, 0, 0), Vec(0, 0, 1)).set();
    Display.clear(Color(0, 0, 0, 255));
    MaterialClear();  // a material of an earlier test may have lived at the same address
    red.color.set(1, 0, 0, 1);
    green.color.set(0, 1, 0, 1);
    blue.color.set(0, 0, 1, 1);
    for (Material* m : {&red, &green, &blue}) m->validate();
  }
  void TearDown() override {
    DrawListsClear();
    RendererTest::Fixture::TearDown();
  }
  static Matrix At(const Vec& p) {
    Matrix m;
    m.setPos(p);
    return m;
  }
  // Draw calls (and instances) of what f does.
  template <typename F> ULong draws(F f) {
    Gpu::Counters before = Gpu::counters();
    f();
    return (Gpu::counters() - before)[Gpu::Call::Draw];
  }
};

// The pixel of a world point.
IntVec2 PixelOf(const Vec& p) {
  Vec2 s;
  PosToScreen(p, s);
  RectI r = Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y));
  return r.min;
}

// A skinned box: every vertex on bone 1 (the first bone) with full weight.
void MakeSkinnedBox(MeshPart& part, Flt half) {
  MeshBase b;
  b.createBox(Box(Vec(-half), Vec(half)));
  b.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  for (Int i = 0; i < b.vtx.elms(); i++) {
    b.vtx.bone[i] = ByteVec4(1, 0, 0, 0);
    b.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
  }
  RendererTest::MakePart(part, b);
}

} // namespace

// 300 instances of one part in one technique: 256, then 44, each where its
// matrix puts it.
TEST_F(Queues, ThreeHundredInstancesDrawAsTwoCalls) {
  MeshPart box;
  RendererTest::MakeBox(box, 0.1f);
  std::vector<Vec> at;
  for (Int i = 0; i < 300; i++) at.push_back(Vec((i % 20 - 9.5f) * 0.3f, (i / 20 - 7) * 0.3f, 8));
  for (const Vec& p : at) QueueSolid(box, red, t, At(p));
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 2u);
  EXPECT_EQ(DrawStat.instances, 300);
  for (Int i : {0, 255, 256, 299}) {
    IntVec2 px = PixelOf(at[i]);
    EXPECT_GT(pixel(px.x, px.y).r, 200) << i;
  }
  saveScreenshot("Instances300");
}

// What ends a batch, one table: each pair draws in one call only when
// nothing of the list's keys differs.
TEST_F(Queues, BatchingBreaks) {
  MeshPart box, other, skinned;
  RendererTest::MakeBox(box, 0.1f);
  RendererTest::MakeBox(other, 0.1f);
  MakeSkinnedBox(skinned, 0.1f);
  static ShaderParamChanges changes;
  struct Case {
    CChar8* what;
    Int calls;
    void (*second)(const MeshPart& box, const MeshPart& other, const Material& m, ShaderTech* t);
  } cases[] = {
      {"the same", 1, [](auto& b, auto&, auto& m, auto t) { QueueSolid(b, m, t, MatrixIdentity); }},
      {"no velocities as zero", 1,
       [](auto& b, auto&, auto& m, auto t) { QueueSolid(b, m, t, MatrixIdentity, Vec(0, 0, 0), Vec(0, 0, 0)); }},
      {"another part", 2, [](auto&, auto& o, auto& m, auto t) { QueueSolid(o, m, t, MatrixIdentity); }},
      {"a velocity", 2,
       [](auto& b, auto&, auto& m, auto t) { QueueSolid(b, m, t, MatrixIdentity, Vec(0, 0, 1e-6f)); }},
      {"an angular velocity", 2,
       [](auto& b, auto&, auto& m, auto t) { QueueSolid(b, m, t, MatrixIdentity, VecZero, Vec(0, 1, 0)); }},
      {"a highlight", 2,
       [](auto& b, auto&, auto& m, auto t) {
         SetHighlight(Color(1, 0, 0, 0));
         QueueSolid(b, m, t, MatrixIdentity);
         SetHighlight(Color(0, 0, 0, 0));
       }},
      {"the stencil flag", 2,
       [](auto& b, auto&, auto& m, auto t) {
         SetStencilFlag(true);
         QueueSolid(b, m, t, MatrixIdentity);
         SetStencilFlag(false);
       }},
      {"a change set", 2,
       [](auto& b, auto&, auto& m, auto t) {
         LinkShaderParamChanges(changes);
         QueueSolid(b, m, t, MatrixIdentity);
         UnlinkShaderParamChanges(changes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QueueSolid(box, red, t, MatrixIdentity);
    c.second(box, other, red, t);
    EXPECT_EQ(draws([] { DrawSolidList(true); }), ULong(c.calls));
  }

  // Bone data draws alone in the solid list; the static list instances it.
  ShaderTech* skin = tech("TestMeshSkin");
  for (Int i = 0; i < 5; i++) QueueSolid(skinned, red, skin, MatrixIdentity);
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 5u);
  for (Int i = 0; i < 5; i++) QueueSolidStatic(skinned, red, skin, MatrixIdentity);
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 1u);
}

// One group per material whichever mesh queues it; the back-index is free
// again after the draw that clears, or the frame's end.
TEST_F(Queues, MaterialGroupsAndBackIndexes) {
  MeshPart a, b, c;
  for (MeshPart* p : {&a, &b, &c}) RendererTest::MakeBox(*p, 0.1f);
  for (MeshPart* p : {&a, &b, &c}) QueueSolid(*p, red, t, At(Vec(0, 0, 5)));
  QueueSolid(a, green, t, At(Vec(0, 0, 5)));
  EXPECT_EQ(DrawLists.solid.groups.elms(), 2);
  EXPECT_EQ(red.draw_slot[0], 0);
  EXPECT_EQ(green.draw_slot[0], 1);
  DrawSolidList(false);
  EXPECT_EQ(red.draw_slot[0], 0);  // a further eye draws them again
  DrawSolidList(true);
  EXPECT_EQ(red.draw_slot[0], -1);
  EXPECT_EQ(DrawLists.solid.elms(), 0);

  QueueSolid(a, red, t, MatrixIdentity);
  QueueSolidStatic(a, red, t, MatrixIdentity);
  QueueAmbient(a, red, *t, MatrixIdentity);
  QueueShadow(a, red, *t, MatrixIdentity);
  Material copy = red;  // a copy keeps the back-index of a group that is not its own
  QueueSolid(a, copy, t, MatrixIdentity);
  EXPECT_EQ(DrawLists.solid.groups.elms(), 2);
  DrawListsClear();
  for (Int slot = 0; slot < 4; slot++) EXPECT_EQ(red.draw_slot[slot], -1) << slot;
  EXPECT_EQ(copy.draw_slot[0], -1);
  EXPECT_EQ(red.draw_count, 0);
}

// Records sort by material, then technique in the order the material first
// used it, then part, then queueing: the parts meshes queue in turn come
// together and instance.
TEST_F(Queues, KeysOrderGroupsTechniquesPartsThenQueueing) {
  MeshPart box, ball;
  RendererTest::MakeBox(box, 0.1f);
  RendererTest::MakeBox(ball, 0.2f);
  ShaderTech* skin = tech("TestMeshSkin");
  QueueSolid(box, red, t, MatrixIdentity);
  QueueSolid(box, green, t, MatrixIdentity);
  QueueSolid(ball, red, skin, MatrixIdentity);
  QueueSolid(ball, red, t, MatrixIdentity);
  QueueSolid(box, red, t, MatrixIdentity);
  Memc<ULong>& k = DrawLists.solid.keys;
  SortDrawKeys(k, DrawLists.scratch);
  Int expect[][4] = {{0, 0, 0, 0}, {0, 0, 0, 4}, {0, 0, 1, 3}, {0, 1, 1, 2}, {1, 0, 0, 1}};  // group, technique, part, record
  ASSERT_EQ(k.elms(), 5);
  for (Int i = 0; i < 5; i++) {
    EXPECT_EQ(DrawKey::Group(k[i]), expect[i][0]) << i;
    EXPECT_EQ(DrawKey::Tech(k[i]), expect[i][1]) << i;
    EXPECT_EQ(DrawKey::Part(k[i]), expect[i][2]) << i;
    EXPECT_EQ(DrawKey::Record(k[i]), expect[i][3]) << i;
  }
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 4u);  // the two red boxes in one call

  // 10 parts queued in turn by 30 meshes: one call a part.
  MeshPart parts[10];
  for (MeshPart& p : parts) RendererTest::MakeBox(p, 0.1f);
  for (Int mesh = 0; mesh < 30; mesh++)
    for (MeshPart& p : parts) QueueSolid(p, red, t, MatrixIdentity);
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 10u);
}

// Instances queued in a row take the fields of the first one's key; once
// the list is emptied (its clearing draw, the shadow draw, the frame's end)
// the same part, material and technique find their group anew.
TEST_F(Queues, InstancesInARowShareTheirGroupUntilTheListEmpties) {
  MeshPart box;
  RendererTest::MakeBox(box, 0.1f);
  using Queue = void (*)(const MeshPart& part, const Material& m, ShaderTech* t);
  struct Case {
    CChar8* what;
    MaterialList& list;
    Int slot;
    Queue queue;
    void (*empty)();
  } cases[] = {
      {"solid, drawn and cleared", DrawLists.solid, 0,
       [](auto& p, auto& m, auto t) { QueueSolid(p, m, t, At(Vec(0, 0, 5))); }, [] { DrawSolidList(true); }},
      {"static, the frame's end", DrawLists.statics, 2,
       [](auto& p, auto& m, auto t) { QueueSolidStatic(p, m, t, At(Vec(0, 0, 5))); }, [] { DrawListsClear(); }},
      {"shadow, drawn", DrawLists.shadow, 3, [](auto& p, auto& m, auto t) { QueueShadow(p, m, *t, At(Vec(0, 0, 5))); },
       [] { DrawShadowList(); }},
  };
  for (const Case& c : cases)
    for (Int round = 0; round < 2; round++) {
      SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
      for (Int i = 0; i < 3; i++) c.queue(box, red, t);
      ASSERT_EQ(c.list.elms(), 3);
      EXPECT_EQ(c.list.groups.elms(), 1);
      EXPECT_EQ(red.draw_slot[c.slot], 0);
      for (Int i = 0; i < 3; i++) {
        ULong k = c.list.keys[i];
        EXPECT_EQ(DrawKey::Make(DrawKey::Group(k), DrawKey::Tech(k), DrawKey::Part(k), 0), ULong(0)) << i;
      }
      c.empty();
      EXPECT_EQ(red.draw_slot[c.slot], -1);
    }
}

// Buffers that can not draw never reach a list; splits past their buffers
// draw nothing, the ones before them draw.
TEST_F(Queues, UndrawablePartsAndSplits) {
  MeshPart box, empty;
  RendererTest::MakeBox(box, 0.5f);
  empty.render.vb.create(0, 24);  // vertex size 0
  QueueSolid(empty, red, t, MatrixIdentity);
  EXPECT_EQ(DrawStat.dropped, 1);
  EXPECT_EQ(DrawLists.solid.elms(), 0);

  MeshRender& r = box.render;
  Int tris = r.ib.indexes() / 3;
  AllocMeshRenderSplits(r.splits, 3);
  r.split_count = 3;
  r.splits[0] = MeshRenderSplit{{}, r.vtxs(), tris / 2, 1};
  r.splits[1] = MeshRenderSplit{{}, 0, tris, 1};  // reaches past the index buffer
  r.splits[2] = MeshRenderSplit{{}, 0, 1, 1};     // after it: not drawn either
  QueueSolid(box, red, t, At(Vec(0, 0, 4)));
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 1u);
  r.splits[1].tris = tris - tris / 2;
  r.splits[1].vtxs = 1;  // past the vertex buffer
  QueueSolid(box, red, t, At(Vec(0, 0, 4)));
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 1u);
}

// Skinned parts draw with their pose's matrices, grouped by pose and material.
TEST_F(Queues, SkinnedPartsFollowTheirPose) {
  Skeleton skel;
  SampleBody(skel);
  SkelPose pose;
  pose.create(&skel);
  pose.updateMatrix(At(Vec(0, 0, 6)));
  MeshPart part;
  MakeSkinnedBox(part, 0.3f);
  ShaderTech* skin = tech("TestMeshSkin");
  QueueSolidSkel(pose, part, red, skin);
  QueueSolidSkel(pose, part, green, skin);
  QueueSolidSkel(pose, part, red, skin);
  EXPECT_EQ(DrawLists.solid_skel.poses.elms(), 1);
  EXPECT_EQ(DrawLists.solid_skel.materials.elms(), 2);
  EXPECT_EQ(red.draw_count, 1);
  EXPECT_EQ(draws([] { DrawSolidList(true); }), 3u);
  EXPECT_EQ(pose.list_slot[0], -1);
  EXPECT_EQ(red.draw_count, 0);
  // Bone 0's origin: the box is drawn there.
  IntVec2 px = PixelOf(pose.bones[0].matrix.pos);
  Color c = pixel(px.x, px.y);
  EXPECT_TRUE(c.r > 200 || c.g > 200);
}

// Blended entries draw farthest first: 5, 3, 1 over black, each at half alpha.
TEST_F(Queues, BlendEntriesCompositeFarthestFirst) {
  MeshPart quad;
  MeshBase b;
  b.createBox(Box(Vec(-2, -2, 0), Vec(2, 2, 0.01f)));
  RendererTest::MakePart(quad, b);
  Material* m[] = {&red, &green, &blue};
  for (Material* x : m) {
    x->technique = 5;  // blended
    x->color.w = 0.5f;
    x->validate();
  }
  QueueBlend(quad, red, t, At(Vec(0, 0, 5)));
  QueueBlend(quad, green, t, At(Vec(0, 0, 1)));
  QueueBlend(quad, blue, t, At(Vec(0, 0, 3)));
  SortBlendList();
  DrawBlendList(true);
  Color c = pixel(64, 64);
  EXPECT_NEAR(c.r, 32, 3);   // red, halved twice
  EXPECT_NEAR(c.g, 128, 3);  // green last
  EXPECT_NEAR(c.b, 64, 3);   // blue, halved once
  EXPECT_EQ(DrawLists.blend.elms(), 0);
  for (Material* x : m) EXPECT_EQ(x->draw_count, 0);
}

namespace {

// A world object that notes its draw calls.
struct Recorder : Game::ObjDraw {
  Vec at;
  std::vector<Int>* log;
  Int id;
  Recorder(const Vec& at, std::vector<Int>* log, Int id) : at(at), log(log), id(id) {}
  Vec pos() override { return at; }
  UInt drawPrepare() override { return 0; }
  void drawBlend() override { log->push_back(id); }
  void drawOverlay() override { log->push_back(100 + id); }
  void drawSolid() override { log->push_back(200 + id); }
};

} // namespace

// Objects go to the lists of their mask's modes; blend entries sort by
// distance and, at equal distances, by their address.
TEST_F(Queues, ObjectsAndTheirLists) {
  std::vector<Int> log;
  Recorder objects[] = {{Vec(0, 0, 5), &log, 5}, {Vec(0, 0, 1), &log, 1}, {Vec(0, 0, 3), &log, 3},
                        {Vec(0, 0, 3), &log, 4}};
  for (Recorder& o : objects) QueueObject(o, 1u << RM_BLEND);
  QueueObject(objects[0], (1u << RM_OVERLAY) | (1u << RM_SOLID) | 0x8 | 0x100);
  SortBlendList();
  DrawBlendList(false);
  DrawBlendList(true);  // the same entries again, then empty
  EXPECT_EQ(log, (std::vector<Int>{5, 4, 3, 1, 5, 4, 3, 1}));
  EXPECT_EQ(DrawLists.blend.elms(), 0);
  log.clear();
  DrawOverlayObjects(true);
  DrawSolidList(true);
  EXPECT_EQ(log, (std::vector<Int>{105, 205}));

  Renderer.extraLight = true;  // a further light queues only solid parts
  QueueObject(objects[0], 1u << RM_BLEND);
  EXPECT_EQ(DrawLists.blend.elms(), 0);
}

namespace {

// A world object that draws an image through the batcher, as an emitter's
// particles do, over the target's top-left corner.
struct ImageObject : Game::ObjDraw {
  Vec at;
  const Image* image;
  ImageObject(const Vec& at, const Image* image) : at(at), image(image) {}
  Vec pos() override { return at; }
  UInt drawPrepare() override { return 0; }
  void drawBlend() override { image->draw(Rect(-Display.w(), Display.h() - 0.2f, -Display.w() + 0.2f, Display.h())); }
};

} // namespace

// The batcher binds its image to the slot a material's colour image took:
// a blended part, a world object's batcher draw with another image, then a
// blended part of the same material in one blend stage draw the second
// part with its own image, not the batcher's.
TEST_F(Queues, APartAfterABatcherDrawBindsItsMaterialsImageAgain) {
  auto solid = [](const Color& c, CChar* name, Image& texture) {
    Image soft;
    ASSERT_TRUE(soft.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1, false));
    for (Int y = 0; y < 4; y++)
      for (Int x = 0; x < 4; x++) soft.color(x, y, c);
    ASSERT_TRUE(soft.copyTry(texture, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), 1));
    ASSERT_TRUE(texture.save(name));
  };
  Image red_image, green_image;
  solid(Color(255, 0, 0, 255), u"red.gfx", red_image);
  solid(Color(0, 255, 0, 255), u"green.gfx", green_image);
  Material m;
  m.technique = 5;  // blended, opaque at alpha 1
  m.color.set(1, 1, 1, 1);
  m.col_map.require(u"red.gfx", u"");
  m.validate();
  ASSERT_TRUE(m.col_map());

  MeshPart part;
  MeshBase b;
  b.createBox(Box(Vec(-0.5f), Vec(0.5f)), COMP_NORMAL | COMP_TEXCOORD0);
  RendererTest::MakePart(part, b);
  ShaderTech* blend = GetDefaultShader(9, &m, part.render.components, 0, true);
  ASSERT_TRUE(blend);

  // Farthest first: the left part, the object, the right part.
  Vec left(-1.2f, 0, 7), right(1.2f, 0, 5);
  ImageObject object(Vec(0, 0, 6), &green_image);
  QueueBlend(part, m, blend, At(left));
  QueueObject(object, 1u << RM_BLEND);
  QueueBlend(part, m, blend, At(right));
  SortBlendList();
  DrawBlendList(true);
  saveScreenshot("BlendPartAfterBatcherImage");

  Color corner = pixel(3, 3);
  EXPECT_TRUE(corner.g > 200 && corner.r < 50) << "the object's image, drawn through the batcher";
  for (const Vec& at : {left, right}) {
    IntVec2 p = PixelOf(at);
    Color c = pixel(p.x, p.y);
    EXPECT_GT(c.r, 200) << "the material's red at " << p.x << ", " << p.y;
    EXPECT_LT(c.g, 50) << "not the batcher's green at " << p.x << ", " << p.y;
  }
  m.col_map.clear();
  Images.del();
}

// Parts of the technique a shadow view draws right now draw at once, one
// matrix upload for the parts of a mesh call; the others are queued.
TEST_F(Queues, EarlyShadowPartsDrawAtOnce) {
  ShaderTech* early = Renderer.techEarlyShadow;
  ASSERT_TRUE(early);
  ASSERT_TRUE(Renderer.techEarlySolid);
  ASSERT_TRUE(Renderer.techEarlyShadowSkin);
  MeshPart a, b;
  RendererTest::MakeBox(a, 0.1f);
  RendererTest::MakeBox(b, 0.1f);
  BeginEarlyShadow();
  EarlyDraw call;
  EXPECT_EQ(draws([&] {
              QueueShadow(a, red, *early, At(Vec(0, 0, 5)), &call);
              QueueShadow(b, red, *early, At(Vec(0, 0, 5)), &call);
            }),
            2u);
  EXPECT_TRUE(call.matrix_set);
  EXPECT_EQ(DrawLists.shadow.elms(), 0);
  QueueShadow(a, red, *t, At(Vec(0, 0, 5)));
  QueueShadow(b, red, *t, At(Vec(0, 0, 5)));
  EXPECT_EQ(DrawLists.shadow.elms(), 2);
  EXPECT_EQ(draws([] { DrawShadowList(); }), 2u);
  EXPECT_EQ(DrawLists.shadow.elms(), 0);
  EXPECT_EQ(red.draw_slot[3], -1);
}

// A change set is applied once, and what it saved comes back when another is.
TEST_F(Queues, ChangeSets) {
  ShaderParam* p = FindShaderParam("Color[2]");
  ASSERT_TRUE(p);
  p->set(Vec4(1, 2, 3, 4));
  ShaderParamChanges a;
  a.New() = ShaderParamChange{p, Vec4(9, 9, 9, 9), true};
  EXPECT_TRUE(ApplyShaderParamChanges(&a));
  EXPECT_FALSE(ApplyShaderParamChanges(&a));
  Vec4 v;
  std::memcpy(&v, p->data, 16);
  EXPECT_EQ(v.x, 9);
  EXPECT_TRUE(ApplyShaderParamChanges(nullptr));
  std::memcpy(&v, p->data, 16);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.w, 4);
}

// The draw state travels with what is queued.
TEST_F(Queues, DrawStateIsCopied) {
  MeshPart box;
  RendererTest::MakeBox(box, 0.1f);
  SetStencilFlag(true);
  SetHighlight(Color(1, 2, 3, 4));
  QueueSolid(box, red, t, MatrixIdentity);
  const MatrixInstance& i = DrawLists.matrix_instances[0];
  EXPECT_EQ(i.stencil, 128);
  EXPECT_EQ(i.highlight, Color(1, 2, 3, 4));

  box.variations.setNum(3);
  SetVariation(0);
  EXPECT_EQ(&box.variation(), &box.own);
  SetVariation(3);
  EXPECT_EQ(&box.variation(), &box.variations[2]);
  box.variations.setNum(2);
  EXPECT_EQ(&box.variation(), &box.own);
}
