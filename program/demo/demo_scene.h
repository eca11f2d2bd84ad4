#pragma once
// The demo scene: what the program shows until the game supplies its own
// start-up, built entirely in code. A plane with boxes standing on it and a
// ball, the sea beside them, under a sun that casts shadows, an
// atmospheric sky with a cloud layer. The frame test and the frame benchmark
// build the same scene through `create`.
//
// `create` needs the display (it makes images and GPU buffers) and sets the
// global sky, sun and clouds; `del` sets them back. `render` draws one
// frame of the active camera through the renderer.

#include "core/mem_c.h"
#include "image/image.h"
#include "math/matrix.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/draw_queue.h"

namespace ZR {

struct DemoScene {
  // The land ends at x = shore_x, right of the boxes; beyond it lies the
  // sea, its plane at y = sea_level.
  static constexpr Flt shore_x = 6.5f, sea_level = -0.15f;

  Material ground_material, box_material, ball_material;
  MeshPart plane, box, ball;
  Memc<Matrix> boxes;          // where each box stands
  Matrix ball_matrix = MatrixIdentity;
  Image sun_image, cloud_image;

  // boxes: how many stand on the plane (in rows behind each other).
  Bool create(Int box_count = 5);
  void del();
  // The camera where the scene is seen best.
  static void SetCamera();
  void update();  // the clouds drift
  void render();  // one frame through Renderer.render

 private:
  struct Techs {
    DrawTech solid;
    ShaderTech* shadow = nullptr;
  } plane_techs, box_techs, ball_techs;
  Int techs_type = -1;  // the render type the techniques were chosen for
  void chooseTechniques();
  void addWater();
  static DemoScene* Current;
  static void Callback();
};

} // namespace ZR
