// A whole frame through `Renderer.render` with the pass files the build
// wrote: a textured mesh and a skinned one, queued in the preparing mode and
// drawn by the solid lists where the camera puts them.

#include <gtest/gtest.h>

#include "core/thread.h"
#include "graphics/display.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_shader.h"
#include "mesh/skel_pose.h"
#include "mesh/skeleton.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer_fixture.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

namespace {

struct Scene {
  Material textured, plain;
  MeshPart box, skinned;
  Skeleton skel;
  SkelPose pose;
};
Scene* S = nullptr;

// The preparing mode queues both; the solid mode draws the lists.
void SceneCallback() {
  if (Renderer.mode != RM_PREPARE) return;
  Int pass = Renderer.solidPass;
  Matrix at;
  at.setPos(Vec(-1, 0, 5));
  QueueSolid(S->box, S->textured, GetDefaultShader(pass, &S->textured, S->box.render.components, 0, false), at);
  QueueSolidSkel(S->pose, S->skinned, S->plain,
                 GetDefaultShader(pass, &S->plain, S->skinned.render.components, 0, false));
}

RendererStages SolidStages() {
  RendererStages s;
  s.solid = [] {
    Renderer.setMainTargets();
    Display.clear(Color(0, 0, 0, 255));
    Display.alpha(AlphaMode::Off);  // the colour's alpha is the glow
    RendererTest::PrepareStage();
  };
  s.solidDraw = RendererTest::SolidDrawStage;
  return s;
}

IntVec2 PixelOf(const Vec& p) {
  Vec2 s;
  PosToScreen(p, s);
  return Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
}

using EndToEnd = RendererTest::Fixture;

} // namespace

TEST_F(EndToEnd, TexturedAndSkinnedMeshesWhereTheCameraPutsThem) {
  ASSERT_TRUE(start(320, 240));
  Renderer.setType(RT_SIMPLE);
  Scene scene;
  S = &scene;

  // A texture blue on its left half and green on its right, from a file the
  // image cache loads: a face showing both carries its texture coordinates.
  Image halves, texture;
  ASSERT_TRUE(halves.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1, false));
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) halves.color(x, y, x < 2 ? Color(0, 0, 255, 255) : Color(0, 255, 0, 255));
  ASSERT_TRUE(halves.copyTry(texture, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), 1));
  ASSERT_TRUE(texture.save(u"halves.gfx"));
  scene.textured.col_map.require(u"halves.gfx", u"");
  scene.textured.validate();
  scene.plain.color.set(1, 0.5f, 0, 1);
  scene.plain.validate();

  MeshBase b;
  b.createBox(Box(Vec(-0.5f), Vec(0.5f)), COMP_NORMAL | COMP_TEXCOORD0);  // the simple pass textures lit parts
  RendererTest::MakePart(scene.box, b);

  // The skinned box lies at the origin of its mesh; its bone carries it.
  SampleBody(scene.skel);
  scene.pose.create(&scene.skel);
  MeshBase s;
  s.createBox(Box(Vec(-0.5f), Vec(0.5f)));
  s.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  for (Int i = 0; i < s.vtx.elms(); i++) {
    s.vtx.bone[i] = ByteVec4(1, 0, 0, 0);
    s.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
  }
  RendererTest::MakePart(scene.skinned, s);
  Matrix body;
  body.setPos(Vec(1.2f, 0, 5));
  scene.pose.updateMatrix(body);

  Camera cam;
  cam.setFromAt(Vec(0, 1, 0), Vec(0, 0, 5)).set();
  Renderer.stages = SolidStages();
  Renderer.render(SceneCallback);

  saveScreenshot("TexturedAndSkinned");

  // Hues, not levels: how bright a surface comes out is the shading's (its
  // light). The textured box's near face spans x -1.5 .. -0.5; which half of
  // the texture lands on which side is the box's texture layout.
  IntVec2 left = PixelOf(Vec(-1.3f, 0, 4.5f)), right = PixelOf(Vec(-0.7f, 0, 4.5f));
  IntVec2 k = PixelOf(Vec(1.2f, 0, 5)), between = PixelOf(Vec(0.1f, 0, 5));
  Color cl = pixel(left.x, left.y), cr = pixel(right.x, right.y), ck = pixel(k.x, k.y);
  auto blue = [](const Color& c) { return c.b > 60 && c.b > 2 * Max(c.r, c.g); };
  auto green = [](const Color& c) { return c.g > 60 && c.g > 2 * Max(c.r, c.b); };
  EXPECT_TRUE((blue(cl) && green(cr)) || (green(cl) && blue(cr)))
      << "textured box: the texture's two halves, left " << Int(cl.r) << ' ' << Int(cl.g) << ' ' << Int(cl.b)
      << ", right " << Int(cr.r) << ' ' << Int(cr.g) << ' ' << Int(cr.b);
  EXPECT_GT(ck.r, 60) << "skinned box: the material's orange";
  EXPECT_GT(ck.r, 2 * ck.b);
  EXPECT_GT(ck.g, ck.b);
  EXPECT_EQ(pixel(between.x, between.y), Color(0, 0, 0, 255)) << "between them";
  S = nullptr;
}
