#pragma once
// The world's own decorative objects, made by the world from templates of
// its area data like the engine's classes: a board that shows one of twelve
// contents by the player's progress and lights up at night, a portal that
// appears and turns from progress level 5, a spiral form that spins and
// glows, and a plain static object. None talks to the server: what they show
// is decided here, from the template, the shared `Random`, the hour and the
// local player (world_context.h).
//
// The static object reads the cone and point light of its templates into
// two held lights that nothing draws: kept as the world's data has them.

#include "mesh/material.h"
#include "mesh/skel_pose.h"
#include "renderer/decal.h"
#include "world/game/obj_light.h"
#include "world/game/static.h"

namespace object::world {

class board : public ZR::Game::Static {
 public:
  static constexpr ZR::Int Contents = 12;
  static const ZR::UID ContentMaterials[Contents];

  ZR::SkelPose pose;
  ZR::Vec position = ZR::Vec(0);
  ZR::Matrix matrixKept = ZR::MatrixIdentity;  // the template's full matrix, for the pose
  ZR::Bool small = false;                      // a small board never lights up
  ZR::Int contentIndex = 0;
  ZR::UID contentMaterial;  // zero: no content chosen
  ZR::Int contentPart = -1; // the mesh part named "content"

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void drawShadow() override;

  // Lit unless 7 < hour < 20 (both ends lit), whatever the ground above.
  static ZR::Bool lit(ZR::Flt hour) { return !(hour > 7 && hour < 20); }
  void addLights();  // the six cone lights at "light1".."light6"
};

class portal : public ZR::Game::Static {
 public:
  static const ZR::UID DecalMaterial, BlendTemplate;

  ZR::Str location;
  ZR::Matrix actorMatrix = ZR::MatrixIdentity;
  ZR::Matrix decalMatrix = ZR::MatrixIdentity;
  ZR::Decal decal;
  ZR::MaterialPtr decalMaterial;  // until the decal takes it

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void drawOverlay() override;
  void drawBlend() override;
};

class spiralForm : public ZR::Game::Static {
 public:
  static const ZR::UID Materials[5];

  ZR::Int type = 0;
  ZR::Material material;
  ZR::Vec4 savedColor = ZR::Vec4(1, 1, 1, 1);
  ZR::Flt spinSpeed = 0;  // radians per second

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
};

class staticObject : public ZR::Game::Static {
 public:
  ZR::Game::ObjLightPoint pointLight;  // held, not drawn
  ZR::Game::ObjLightCone coneLight;

  void create(ZR::Object& t) override;
};

} // namespace object::world
