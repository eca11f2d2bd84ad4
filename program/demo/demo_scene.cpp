#include "program/demo/demo_scene.h"

#include <cmath>

#include "mesh/mesh_base.h"
#include "mesh/mesh_shader.h"
#include "renderer/camera.h"
#include "renderer/clouds.h"
#include "renderer/renderer.h"
#include "renderer/sky.h"
#include "renderer/water.h"

namespace ZR {

DemoScene* DemoScene::Current = nullptr;

namespace {

Bool MakePart(MeshPart& part, MeshBase& base) {
  Swap(part.base, base);
  return part.render.create(part.base);
}

// A soft image of w x h filled by pixel(x, y), uploaded as a texture.
// mip_maps: 1 for the base alone, 0 for the whole chain.
template <typename Pixel> Bool MakeImage(Image& image, Int w, Int h, Pixel pixel, Int mip_maps = 1) {
  Image soft;
  if (!soft.createTry(w, h, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1, false)) return false;
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) soft.color(x, y, pixel(x, y));
  return soft.copyTry(image, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), mip_maps);
}

// Smooth value noise of a few octaves over a tile that repeats: 0..1.
Flt CloudNoise(Int x, Int y, Int size) {
  auto hash = [](Int i, Int j) {
    UInt h = UInt(i) * 374761393u + UInt(j) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return Flt((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  Flt sum = 0, weight = 0.5f;
  for (Int cells = 4; cells <= 32; cells *= 2, weight *= 0.5f) {
    Flt fx = Flt(x) * cells / size, fy = Flt(y) * cells / size;
    Int ix = Int(fx), iy = Int(fy);
    Flt tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](Int i, Int j) { return hash(i % cells, j % cells); };
    Flt a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    Flt b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    sum += (a + (b - a) * ty) * weight;
  }
  return sum / 0.9375f;
}

} // namespace

Bool DemoScene::create(Int box_count) {
  ground_material.color.set(0.55f, 0.6f, 0.45f, 1);
  box_material.color.set(0.8f, 0.45f, 0.3f, 1);
  ball_material.color.set(0.35f, 0.45f, 0.8f, 1);
  for (Material* m : {&ground_material, &box_material, &ball_material}) m->validate();

  // The land up to the shore, and beyond it the sea bed, under the sea.
  MeshBase ground[2], b;
  ground[0].createBox(Box(Vec(-60, -1, -20), Vec(shore_x, 0, 100)), COMP_NORMAL);
  ground[1].createBox(Box(Vec(shore_x, -1, -20), Vec(60, -0.6f, 100)), COMP_NORMAL);
  b.create(ground, 2);
  Bool ok = MakePart(plane, b);
  b.createBox(Box(Vec(-0.5f, 0, -0.5f), Vec(0.5f, 1, 0.5f)), COMP_NORMAL);
  ok &= MakePart(box, b);
  b.createBall(Ball(0.6f, Vec(0, 0, 0)), COMP_NORMAL, 16);
  ok &= MakePart(ball, b);

  // The boxes in rows of five, each row further away; the first row's
  // middle box is the one the camera looks at.
  boxes.clear();
  for (Int i = 0; i < box_count; i++) {
    Int row = i / 5, column = i % 5;
    Matrix& m = boxes.New();
    m.setRotateY(0.3f * i);
    m.pos.set((column - 2) * 2.5f, 0, 5 + row * 3.0f);
  }
  ball_matrix = MatrixIdentity;
  ball_matrix.pos.set(1.3f, 0.6f, 3.5f);

  // A white disc with a soft edge for the sun, and a tile of cloud cover.
  ok &= MakeImage(sun_image, 64, 64, [](Int x, Int y) {
    Flt d = std::sqrt(Flt((x - 31.5f) * (x - 31.5f) + (y - 31.5f) * (y - 31.5f))) / 32;
    Byte a = Byte(Mid(1.0f - (d - 0.7f) / 0.3f, 0.0f, 1.0f) * 255);
    return Color(255, 250, 235, a);
  });
  ok &= MakeImage(cloud_image, 128, 128, [](Int x, Int y) {
    Flt n = CloudNoise(x, y, 128);
    Byte a = Byte(Mid((n - 0.45f) * 3.0f, 0.0f, 1.0f) * 230);
    return Color(255, 255, 255, a);
  }, 0);  // towards the horizon the layer is seen ever smaller: without mips it sparkles

  Sky.setFrac(0.8f);
  Sky.setHorizonColor(Vec4(0.72f, 0.8f, 0.9f, 1));
  Sky.setSkyColor(Vec4(0.3f, 0.45f, 0.75f, 1));
  Sky.setAtmospheric();
  Sun.image = &sun_image;
  Sun.pos.set(-0.5f, 0.6f, 0.65f);
  Sun.pos.normalize();
  Sun.lightColor.set(0.9f, 0.88f, 0.8f);
  Sun.size = 0.08f;
  LayeredClouds.layers[0].color = Color(255, 255, 255, 255);
  LayeredClouds.layers[0].scale = 0.35714287f;
  LayeredClouds.layers[0].position.set(0, 0);  // the same sky at every start
  LayeredClouds.layers[0].velocity.set(0.01f, 0.006f);
  ImagePtr clouds;
  clouds = &cloud_image;
  LayeredClouds.set(1, clouds);
  addWater();
  return ok;
}

// The sea: its plane below the land's edge, mirroring the scene.
void DemoScene::addWater() {
  Water.material.reset();
  AddWaterPlane(sea_level);
}

void DemoScene::del() {
  Sky.clear();
  Water.draw = false;
  Sun.image = nullptr;
  LayeredClouds.set(0, ImagePtr());
  LayeredClouds.layers[0].image = nullptr;
  for (MeshPart* p : {&plane, &box, &ball}) {
    p->render.del();
    p->base.del();
  }
  sun_image.del();
  cloud_image.del();
  techs_type = -1;
}

void DemoScene::SetCamera() {
  Camera cam;
  cam.setFromAt(Vec(-1.5f, 2.6f, -3), Vec(0.5f, 1.2f, 6)).set();
}

void DemoScene::update() { LayeredClouds.update(); }

void DemoScene::chooseTechniques() {
  techs_type = Renderer.type;
  for (auto [part, material, techs] : {std::tuple{&plane, &ground_material, &plane_techs},
                                       std::tuple{&box, &box_material, &box_techs},
                                       std::tuple{&ball, &ball_material, &ball_techs}}) {
    UInt comps = part->render.components;
    if (Renderer.type == RT_FORWARD) techs->solid = GetForwardShaders(material, comps, 0, false);
    else techs->solid = GetDefaultShader(Renderer.type == RT_SIMPLE ? 0 : 2, material, comps, 0, false);
    techs->shadow = GetDefaultShader(10, material, comps, 0, false);
  }
}

void DemoScene::render() {
  if (techs_type != Renderer.type) chooseTechniques();
  Current = this;
  Renderer.render(Callback);
  Current = nullptr;
}

// The preparing mode queues every part (the sun's light comes with the
// sky); each shadow view queues them as casters.
void DemoScene::Callback() {
  DemoScene& s = *Current;
  switch (Renderer.mode) {
    case RM_PREPARE:
      QueueSolid(s.plane, s.ground_material, s.plane_techs.solid, MatrixIdentity);
      for (const Matrix& m : s.boxes) QueueSolid(s.box, s.box_material, s.box_techs.solid, m);
      QueueSolid(s.ball, s.ball_material, s.ball_techs.solid, s.ball_matrix);
      break;
    case RM_SHADOW:
      if (s.box_techs.shadow)
        for (const Matrix& m : s.boxes) QueueShadow(s.box, s.box_material, *s.box_techs.shadow, m);
      if (s.ball_techs.shadow) QueueShadow(s.ball, s.ball_material, *s.ball_techs.shadow, s.ball_matrix);
      if (s.plane_techs.shadow) QueueShadow(s.plane, s.ground_material, *s.plane_techs.shadow, MatrixIdentity);
      break;
    default: break;
  }
}

} // namespace ZR
