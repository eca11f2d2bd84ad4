/*
 * Builds the meshes and material of a small test world once, then draws it a frame at a time
 * through the renderer. Each render picks techniques for the current render type and publishes the
 * scene in a static pointer, through which the callback answers each renderer mode. Two helpers
 * write image and material files for tests.
 */
#include "light_scene.h"

#include "core/file.h"
#include "image/image.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_shader.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer_fixture.h"

namespace ZR::RendererTest {

LightScene* LightScene::Current = nullptr;

LightScene::LightScene() {
  material.color.set(0.8f, 0.8f, 0.8f, 1);
  material.validate();
  MeshBase b;
  // The slab's top face lies at y 0, level with the base of the box below.
  b.createBox(Box(Vec(-10, -0.2f, -5), Vec(10, 0, 15)), COMP_NORMAL);
  MakePart(plane, b);
  b.createBox(Box(Vec(-0.5f, 0, 4.5f), Vec(0.5f, 1, 5.5f)), COMP_NORMAL);
  MakePart(box, b);
}

// Runs on every render, so a type set between two frames takes effect in the next.
void LightScene::chooseTechniques() {
  for (auto [part, solid, shadow] : {std::tuple{&box, &solid_box, &shadow_box},
                                     std::tuple{&plane, &solid_plane, &shadow_plane}}) {
    UInt comps = part->render.components;
    if (Renderer.type == RT_FORWARD) *solid = GetForwardShaders(&material, comps, 0, false);
    else *solid = GetDefaultShader(Renderer.type == RT_SIMPLE ? 0 : 2, &material, comps, 0, false);
    *shadow = GetDefaultShader(10, &material, comps, 0, false);
  }
}

void LightScene::SetCamera() {
  Camera cam;
  cam.setFromAt(Vec(0, 4, -1), Vec(0, 0.5f, 5)).set();
}

void LightScene::render() {
  // The callback takes no argument, so this must be set before the renderer calls it.
  Current = this;
  chooseTechniques();
  Renderer.render(Callback);
  Current = nullptr;
}

void LightScene::Callback() {
  LightScene& s = *Current;
  switch (Renderer.mode) {
    case RM_PREPARE:
      if (s.box_shown) QueueSolid(s.box, s.material, s.solid_box, s.box_matrix);
      QueueSolid(s.plane, s.material, s.solid_plane, s.plane_matrix);
      if (s.sun) s.sun_light.add(s.sun_shadow, &s.sun_light);
      // The light's own address is its owner key, so fading carries on between frames only while
      // the points stay in place.
      for (LightPoint& p : s.points) p.add(1, &p);
      break;
    case RM_SHADOW:
      // A hidden box casts no shadow either, and a null technique skips the part.
      if (s.box_shown && s.shadow_box) QueueShadow(s.box, s.material, *s.shadow_box, s.box_matrix);
      if (s.shadow_plane) QueueShadow(s.plane, s.material, *s.shadow_plane, s.plane_matrix);
      break;
    case RM_OVERLAY:
      if (s.decal) s.decal->draw();
      break;
    default: break;
  }
}

void SaveSolidImage(CChar* name, const Color& color) {
  Image soft, texture;
  // A failed assertion returns from this helper only; the calling test runs on.
  ASSERT_TRUE(soft.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1, false));
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) soft.color(x, y, color);
  ASSERT_TRUE(soft.copyTry(texture, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), 1));
  ASSERT_TRUE(texture.save(name));
}

MaterialPtr RequireMaterial(CChar* name, const MaterialSource& source) {
  Memc<Byte> bytes = MaterialFile(source);
  File f;
  EXPECT_TRUE(f.writeTry(name));
  f.put(bytes.data(), bytes.elms());
  // Releases the file before the material is loaded by the same name.
  f.del();
  MaterialPtr m;
  m.require(name);
  return m;
}

} // namespace ZR::RendererTest
