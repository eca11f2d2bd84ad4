#pragma once
// Game::ObjLightPoint and Game::ObjLightCone: lights placed in the world
// (the bases of the world's lights). They exist only as requests to the
// renderer: `drawPrepare` adds the object's light to the frame's lights
// every frame the object is drawn (renderer/light.h: a point light given by
// its range, `LightSqr`, or a `LightCone`), with the object as the owner the
// light fades in by, and `drawAt` adds it under another matrix. The
// renderer drops a light that cannot show (zero range, black, off screen). The template's x-axis length is the range; its parameters
// "cast shadows", "volumetric", "color" and, for the cone, "angle" (the
// base half-size per unit of height) and "falloff" set the rest.
//
// Records after the base record (Game::Obj), each from var version 0:
//   point: u8 castShadows; Flt range; Vec pos; Vec color (volumetric is not kept)
//   cone:  u8 castShadows; Flt range, volumetric, angle, falloff; Vec pos, dir, color

#include "world/game/obj.h"

namespace ZR::Game {

class ObjLightPoint : public Obj {
 public:
  Byte castShadows = 1;
  Flt range = 0;
  Flt volumetric = 0;
  Vec position = Vec(0);
  Vec color = Vec(1, 1, 1);

  void create(Object& t) override;
  void pos(const Vec& p) override { position = p; }
  Vec pos() override { return position; }
  void matrix(const Matrix& m) override { position = m.pos; }
  Matrix matrix() override { return Matrix(MatrixIdentity.orn(), position); }
  Bool update() override { return true; }
  UInt drawPrepare() override;
  Bool save(File& f) override;
  Bool load(File& f) override;

  virtual void drawAt(const Matrix& m);  // 28: the light at position under m
};

class ObjLightCone : public Obj {
 public:
  Byte castShadows = 1;
  Flt range = 0;
  Flt volumetric = 0;
  Flt angle = 1;
  Flt falloff = 0.5f;
  Vec position = Vec(0);
  Vec dir = Vec(0, 0, 1);
  Vec color = Vec(1, 1, 1);

  void create(Object& t) override;
  void pos(const Vec& p) override { position = p; }
  Vec pos() override { return position; }
  void matrix(const Matrix& m) override;  // position and direction (its z axis, as it is)
  Matrix matrix() override { return Matrix(MatrixIdentity.orn(), position); }
  Bool update() override { return true; }
  UInt drawPrepare() override;
  Bool save(File& f) override;
  Bool load(File& f) override;

  virtual void drawAt(const Matrix& m);  // 28: the light turned and moved by m
};

} // namespace ZR::Game
