#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/shader_pass.h"
#include "mesh/mesh.h"
#include "mesh/mesh_shader.h"
#include "mesh/skel_pose.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "scene_fixture.h"

using namespace ZR;

namespace {

// A one-part box mesh 1 wide on a 64 x 64 target, the camera at the origin
// looking along +Z. The queueing tests give the part stand-in techniques
// (only their addresses are queued) and read the renderer's lists back as
// lines "<list> <technique> <material>".
class MeshDraws : public RendererTest::SceneFixture {
 protected:
  Mesh mesh;
  Material a, b;
  ShaderTech techs[RenderPasses];
  ForwardShaderSet forward, forward_unlit;
  BlendLightShaderSet lit_blend;
  MaterialCombinationData combination;
  std::map<const void*, std::string> names;

  void SetUp() override {
    SceneFixture::SetUp();
    Renderer.type = RT_DEFERRED;  // the table's cases leave the type they drew in
    Renderer.solidPass = 2;
    mesh.create(1);
    RendererTest::MakeBox(mesh.parts[0], 0.5f);
    forward_unlit.unlit = true;
    for (Int i = 0; i < RenderPasses; i++) names[&techs[i]] = "T" + std::to_string(i);
    names[&forward] = "F";
    names[&forward_unlit] = "U";
    names[&lit_blend] = "L";
    names[&a] = "A";
    names[&b] = "B";
    names[&MaterialDefault] = "Default";
    names[&MaterialDefault2] = "Default2";
    names[&combination] = "C";
  }
  void TearDown() override {
    MaterialOverride = nullptr;
    Renderer.solidPass = 2;
    if (MainShader.images.Pos) MainShader.images.Pos->set(nullptr);
    SceneFixture::TearDown();
  }

  MeshPart& part() { return mesh.parts[0]; }

  // The looks of the queueing table.
  enum Look { Full, BlendOnly, LitBlendOnly, Unlit, Multi };
  void give(MeshVariation& v, Look look) {
    v = MeshVariation();
    part().combination = look == Multi ? &combination : nullptr;
    if (look == LitBlendOnly) {
      v.litBlend = &lit_blend;
      return;
    }
    if (look == BlendOnly) {
      v.tech[9] = &techs[9];
      v.litBlend = &lit_blend;
      return;
    }
    for (Int i = 0; i < RenderPasses; i++) v.tech[i] = &techs[i];
    v.forward = look == Unlit ? &forward_unlit : &forward;
    v.litBlend = &lit_blend;
  }

  std::string name(const void* p) {
    auto i = names.find(p);
    return i == names.end() ? "?" : i->second;
  }

  // Every record of the lists, list by list.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    DrawListsClass& l = DrawLists;
    auto material_list = [&](CChar8* list, const MaterialList& m) {
      for (ULong k : m.keys) {
        const MaterialGroup& g = m.groups[DrawKey::Group(k)];
        const void* tech = nullptr;
        for (Int i = g.last_tech; i >= 0; i = m.techs[i].prev)
          if (m.techs[i].local == DrawKey::Tech(k)) tech = m.techs[i].tech.ptr;
        const void* material = g.material ? static_cast<const void*>(g.material) : g.combination;
        out.push_back(std::string(list) + " " + name(tech) + " " + name(material));
      }
    };
    auto skel_list = [&](CChar8* list, const SkelList& s) {
      for (ULong k : s.keys)
        out.push_back(std::string(list) + " " + name(s.techs[DrawKey::SkelPart(k, 2)].tech.ptr) + " " +
                      name(s.materials[DrawKey::SkelPart(k, 1)].material));
    };
    material_list("static", l.statics);
    material_list("solid", l.solid);
    material_list("multi", l.multi);
    material_list("ambient", l.ambient);
    material_list("shadow", l.shadow);
    skel_list("skel-solid", l.solid_skel);
    skel_list("skel-ambient", l.ambient_skel);
    skel_list("skel-shadow", l.shadow_skel);
    for (const BlendEntry& e : l.blend) {
      if (e.kind != BlendKind::Skel) {
        out.push_back(std::string(e.kind == BlendKind::Fur ? "fur " : "blend ") + name(e.tech.ptr) + " " +
                      name(e.material));
        continue;
      }
      for (Int s = e.first_sub; s >= 0; s = l.blend_subs[s].next) {
        const BlendSubEntry& sub = l.blend_subs[s];
        out.push_back(std::string(sub.kind == BlendKind::Fur ? "skel-fur " : "skel-blend ") + name(sub.tech.ptr) +
                      " " + name(sub.material));
      }
    }
    return out;
  }

  enum Entry { Static, Moving, Pose, Shadow, ShadowPose };
  void call(Entry e, const SkelPose& pose) {
    Matrix m;
    m.setPos(Vec(0, 0, 5));
    switch (e) {
      case Static: mesh.draw(m); break;
      case Moving: mesh.draw(m, Vec(0, 0, 1), Vec(0, 1, 0)); break;
      case Pose: mesh.draw(pose); break;
      case Shadow: mesh.drawShadow(m); break;
      case ShadowPose: mesh.drawShadow(pose); break;
    }
  }
};

using Lines = std::vector<std::string>;

} // namespace

// What every entry queues, by render type and by what the part has: the
// solid technique of the pass (deferred 2, mirrored 3, simple 0) or the
// forward set, else the blend list ("Blend", else the lit-blend set); the
// queue operations put parts of several materials into the multi list.
TEST_F(MeshDraws, QueueingByRenderTypeAndTechnique) {
  SkelPose pose;
  struct Case {
    Int type, solid_pass;
    Entry entry;
    Look look;
    Bool extra_light;
    Lines expected;
  } cases[] = {
      {RT_DEFERRED, 2, Static, Full, false, {"static T2 Default"}},
      {RT_DEFERRED, 3, Static, Full, false, {"static T3 Default"}},
      {RT_DEFERRED, 2, Static, BlendOnly, false, {"blend T9 Default"}},
      {RT_DEFERRED, 2, Static, LitBlendOnly, false, {"blend L Default"}},
      {RT_DEFERRED, 2, Moving, Full, false, {"solid T2 Default", "ambient T4 Default", "fur T8 Default"}},
      {RT_DEFERRED, 2, Moving, Multi, false, {"multi T2 C", "ambient T4 Default", "fur T8 Default"}},
      {RT_DEFERRED, 2, Moving, BlendOnly, false, {"blend T9 Default"}},
      {RT_DEFERRED, 2, Pose, Full, false, {"skel-solid T2 Default", "skel-ambient T4 Default", "skel-fur T8 Default"}},
      {RT_DEFERRED, 2, Pose, LitBlendOnly, false, {"skel-blend L Default"}},
      {RT_DEFERRED, 2, Shadow, Full, false, {"shadow T10 Default"}},
      {RT_DEFERRED, 2, ShadowPose, Full, false, {"skel-shadow T10 Default"}},
      {RT_DEFERRED, 2, Shadow, BlendOnly, false, {}},  // no "Position"
      {RT_FORWARD, 2, Static, Full, false, {"static F Default"}},
      {RT_FORWARD, 2, Static, BlendOnly, false, {"blend T9 Default"}},
      {RT_FORWARD, 2, Moving, Full, false, {"solid F Default"}},
      {RT_FORWARD, 2, Moving, Multi, false, {"multi F C"}},
      {RT_FORWARD, 2, Pose, Full, false, {"skel-solid F Default"}},
      {RT_FORWARD, 2, Pose, BlendOnly, false, {"skel-blend T9 Default"}},
      {RT_FORWARD, 2, Shadow, Full, false, {"shadow T10 Default"}},
      // A further light: lit forward parts only, nothing blended.
      {RT_FORWARD, 2, Moving, Full, true, {"solid F Default"}},
      {RT_FORWARD, 2, Moving, Unlit, true, {}},
      {RT_FORWARD, 2, Static, Unlit, true, {}},
      {RT_FORWARD, 2, Pose, Unlit, true, {}},
      {RT_FORWARD, 2, Moving, BlendOnly, true, {}},
      {RT_FORWARD, 2, Moving, Unlit, false, {"solid U Default"}},
      {RT_SIMPLE, 0, Static, Full, false, {"static T0 Default"}},
      {RT_SIMPLE, 0, Moving, Full, false, {"solid T0 Default"}},
      {RT_SIMPLE, 0, Pose, Full, false, {"skel-solid T0 Default"}},
      {RT_SIMPLE, 0, Moving, BlendOnly, false, {"blend T9 Default"}},
      {RT_SIMPLE, 0, Shadow, Full, false, {"shadow T10 Default"}},
  };
  for (const Case& c : cases) {
    Renderer.type = c.type;
    Renderer.solidPass = c.solid_pass;
    Renderer.extraLight = c.extra_light;
    give(part().own, c.look);
    call(c.entry, pose);
    EXPECT_EQ(lines(), c.expected) << "type " << c.type << " entry " << c.entry << " look " << c.look
                                   << (c.extra_light ? " further light" : "");
    DrawListsClear();
  }
}

// A queued moving instance carries the velocity, the angular velocity in
// the matrix's own axes over their scale, the highlight and the stencil
// flag; its fur entry carries the velocity too.
TEST_F(MeshDraws, MovingEntriesCarryVelocitiesAndTheDrawState) {
  give(part().own, Full);
  SetHighlight(Color(1, 2, 3, 4));
  SetStencilFlag(true);
  Matrix m;  // turned a quarter about y, scaled 2
  m.x.set(0, 0, -2);
  m.y.set(0, 2, 0);
  m.z.set(2, 0, 0);
  m.pos.set(0, 0, 5);
  mesh.draw(m, Vec(1, 2, 3), Vec(1, 0, 0));
  ASSERT_EQ(DrawLists.matrix_instances.elms(), 2);  // ambient, then solid
  const MatrixInstance& i = DrawLists.matrix_instances[1];
  EXPECT_EQ(i.part, &part());
  EXPECT_EQ(i.vel, Vec(1, 2, 3));
  EXPECT_EQ(i.ang_vel, Vec(0, 0, 0.5f));  // about world x is about its z, over its scale
  EXPECT_EQ(i.highlight, Color(1, 2, 3, 4));
  EXPECT_EQ(i.stencil, 128);
  EXPECT_EQ(i.matrix.pos, Vec(0, 0, 5));
  EXPECT_EQ(DrawLists.matrix_instances[0].vel, Vec(0, 0, 0));  // ambient entries are still
  ASSERT_EQ(DrawLists.blend.elms(), 1);
  EXPECT_EQ(DrawLists.blend[0].vel, Vec(1, 2, 3));
  EXPECT_EQ(DrawLists.blend[0].highlight, Color(1, 2, 3, 4));
  EXPECT_TRUE(Renderer.hasFur);
}

// The draw mask hides a part from every entry; the override material names
// every entry; the draw variation chooses the techniques; the plain skinned
// shadow technique groups parts under the default materials by culling.
TEST_F(MeshDraws, MaskOverrideVariationAndShadowGrouping) {
  SkelPose pose;
  give(part().own, Full);
  part().drawMask = 1;
  SetDrawMask(2);
  for (Entry e : {Static, Moving, Pose, Shadow, ShadowPose}) call(e, pose);
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(DrawStat.queued + DrawStat.dropped, 0);
  EXPECT_EQ(draws([&] {
              mesh.drawBlend(At(Vec(0, 0, 5)));
              mesh.drawOutline(Color(0, 255, 0, 255), At(Vec(0, 0, 5)));
              mesh.drawBehind(Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 1), At(Vec(0, 0, 5)));
              Renderer.mode = RM_OVERLAY;
              part().drawTattoo(nullptr, Color(0, 0, 255, 255));
            }),
            0u);
  Renderer.mode = RM_NONE;
  SetDrawMask(3);

  MaterialOverride = &a;
  for (Entry e : {Static, Moving, Pose, Shadow, ShadowPose}) call(e, pose);
  EXPECT_EQ(lines(), (Lines{"static T2 A", "solid T2 A", "ambient T4 A", "shadow T10 A", "skel-solid T2 A",
                            "skel-ambient T4 A", "skel-shadow T10 A", "fur T8 A", "skel-fur T8 A"}));
  DrawListsClear();

  part().variations.setNum(1);
  give(part().variations[0], BlendOnly);
  give(part().own, Full);
  SetVariation(1);
  call(Static, pose);
  SetVariation(0);
  call(Static, pose);
  EXPECT_EQ(lines(), (Lines{"static T2 A", "blend T9 A"}));
  DrawListsClear();

  ShaderTech* skin = Renderer.techEarlyShadowSkin;
  Renderer.techEarlyShadowSkin = &techs[10];
  b.cull = false;
  for (Material* m : {&a, &b}) {
    MaterialOverride = m;
    call(ShadowPose, pose);
  }
  Renderer.techEarlyShadowSkin = skin;
  EXPECT_EQ(lines(), (Lines{"skel-shadow T10 Default", "skel-shadow T10 Default2"}));
  DrawListsClear();  // the lists point at this test's pose, which goes with it
}

// Parts whose "Early Z" is the renderer's early technique, and parts whose
// "Position" is the shadow view's, draw at once and are not queued.
TEST_F(MeshDraws, EarlyDepthAndEarlyShadowDrawAtOnce) {
  ASSERT_TRUE(Renderer.techEarlySolid && Renderer.techEarlyShadow);
  mesh.create(2);
  for (MeshPart& p : mesh.parts) {
    RendererTest::MakeBox(p, 0.5f);
    p.own.tech[1] = Renderer.techEarlySolid;
    p.own.tech[10] = Renderer.techEarlyShadow;
  }
  BeginEarlySolid();
  EXPECT_EQ(draws([&] { mesh.draw(At(Vec(0, 0, 5)), VecZero, VecZero, true); }), 2u);
  EXPECT_EQ(draws([&] { mesh.draw(At(Vec(0, 0, 5)), VecZero, VecZero, false); }), 0u);
  BeginEarlyShadow();
  EXPECT_EQ(draws([&] { mesh.drawShadow(At(Vec(0, 0, 5))); }), 2u);
  EXPECT_EQ(lines(), Lines{});
}

// The immediate draws with the passes' real techniques, read back.
TEST_F(MeshDraws, ImmediateDrawsColourWhatTheMeshCovers) {
  UInt comps = part().render.components;
  Material red;
  red.color.set(1, 0, 0, 0.5f);
  red.technique = 5;  // blended
  red.validate();
  ASSERT_TRUE(red.hasBlend());
  MeshVariation& v = part().own;
  v.tech[9] = GetDefaultShader(9, &red, comps, 0, true);
  v.tech[6] = GetDefaultShader(6, &MaterialDefault, comps, 0, true);
  v.tech[7] = GetDefaultShader(7, &MaterialDefault, comps, 0, true);
  v.tech[5] = GetDefaultShader(5, &MaterialDefault, comps, 0, true);
  ASSERT_TRUE(v.tech[9] && v.tech[6] && v.tech[7] && v.tech[5]);
  Matrix at = At(Vec(0, 0, 3));
  auto clear = [] { Display.clear(Color(0, 0, 0, 255)); };

  // Blended at half alpha over black; a colour tints it.
  MaterialOverride = &red;
  Display.alpha(AlphaMode::Blend);
  mesh.drawBlend(at);
  EXPECT_NEAR(pixel(32, 32).r, 128, 3);
  EXPECT_EQ(pixel(1, 1), Color(0, 0, 0, 255));
  saveScreenshot("MeshDrawBlend");
  clear();
  Vec4 tint(1, 1, 1, 0.5f);
  mesh.drawBlend(at, &tint);
  EXPECT_NEAR(pixel(32, 32).r, 64, 3);
  Display.alpha(AlphaMode::Off);
  MaterialOverride = nullptr;

  // The outline's colour where the mesh covers.
  clear();
  mesh.drawOutline(Color(0, 255, 0, 255), at);
  EXPECT_EQ(pixel(32, 32), Color(0, 255, 0, 255));
  EXPECT_EQ(pixel(1, 1), Color(0, 0, 0, 255));
  saveScreenshot("MeshDrawOutline");

  // Behind: the visible colour in front of the scene's depth, the hidden
  // one behind it.
  Image depth;
  ASSERT_TRUE(depth.createTry(64, 64, 1, ImageType::F32, ImageMode::Tex2D, 1));
  for (Flt scene : {100.0f, 1.0f}) {
    ASSERT_TRUE(depth.lock(LockMode::Write));
    for (Int y = 0; y < 64; y++)
      for (Int x = 0; x < 64; x++) depth.floatColor(x, y, Vec4(scene, 0, 0, 1));
    depth.unlock();
    MainShader.images.Pos->set(&depth);
    clear();
    mesh.drawBehind(Vec4(1, 0, 0, 1), Vec4(0, 0, 1, 1), at);
    EXPECT_EQ(pixel(32, 32), scene > 50 ? Color(255, 0, 0, 255) : Color(0, 0, 255, 255)) << scene;
    EXPECT_EQ(pixel(1, 1), Color(0, 0, 0, 255));
  }
  MainShader.images.Pos->set(nullptr);

  // Tattoos only in the tattoo mode: the image times the colour.
  Image white;
  ASSERT_TRUE(white.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1));
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) white.color(x, y, Color(255, 255, 255, 255));
  Image tex;
  ASSERT_TRUE(white.copyTry(tex, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), 1));
  clear();
  Renderer.mode = RM_SOLID;
  EXPECT_EQ(draws([&] { part().drawTattoo(&tex, Color(0, 0, 255, 255)); }), 0u);
  Renderer.mode = RM_OVERLAY;
  SetObjectMatrix(at);
  EXPECT_EQ(draws([&] { part().drawTattoo(&tex, Color(0, 0, 255, 255)); }), 1u);
  Renderer.mode = RM_NONE;
  EXPECT_EQ(pixel(32, 32), Color(0, 0, 255, 255));
  EXPECT_EQ(pixel(1, 1), Color(0, 0, 0, 255));
  MainShader.images.Col->set(nullptr);
}
