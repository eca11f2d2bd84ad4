#pragma once
// A small lit world for the light, shadow, stage and decal tests: a plane of
// 20 x 20 at y 0, a unit box standing on it at (0, 0.5, 5), a sun, and
// whatever point lights and decals a test adds. Its render callback queues
// the parts in the preparing mode with the technique of the render type,
// adds the lights, queues the shadow casters of each shadow view and draws
// the decals in the overlay mode.

#include "core/mem_c.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/decal.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "tools/material/material_writer.h"

namespace ZR::RendererTest {

struct LightScene {
  Material material;
  MeshPart plane, box;
  Matrix plane_matrix = MatrixIdentity, box_matrix = MatrixIdentity;
  Bool box_shown = true;
  Bool sun = true;
  LightDir sun_light{Vec(0.6f, -1, 0.4f), Vec(0.6f, 0.6f, 0.6f), 0, 1, 0};
  Bool sun_shadow = true;
  Memc<LightPoint> points;
  Decal* decal = nullptr;

  LightScene();

  // The parts' techniques for the current render type (after setType).
  void chooseTechniques();
  // The camera looking at the box from (0, 4, -1).
  static void SetCamera();
  // Renders one frame of this scene.
  void render();

  static LightScene* Current;

 private:
  DrawTech solid_box, solid_plane;
  ShaderTech *shadow_box = nullptr, *shadow_plane = nullptr;
  static void Callback();
};

// The scenes' files, in the current folder: an image of one colour (4 x 4
// texels), and a material file of source required from the cache.
void SaveSolidImage(CChar* name, const Color& color);
MaterialPtr RequireMaterial(CChar* name, const MaterialSource& source);

} // namespace ZR::RendererTest
