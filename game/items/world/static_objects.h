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
//
// Content: a board without a mesh, or whose skeleton lacks a light point,
// draws what it has and lights no cone where it has no point; a material
// or template that does not load is drawn without. The log says each once.
//
// Records: each class writes the static record (world/game/static.h) and
// then its own, which starts with its own version (var 0); what create drew
// at random or read from the template is kept, what it derived from the
// mesh (the board's pose and content part, the portal's decal) is made
// again from the mesh the static record rebuilds.
//   board         Matrix kept matrix (12 Flt), u8 small, i32 content index
//   portal        Str location, Matrix actor matrix, Matrix decal matrix
//   spiral form   i32 type, Flt spin speed, u8 material pick (0..4),
//                 Vec4 saved colour
//   static object the point light's record, the cone light's record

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
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;
  void setUnsavedParams() override;  // the static's, then the pose and the content part from the mesh

  // Lit unless 7 < hour < 20 (both ends lit), whatever the ground above.
  static ZR::Bool lit(ZR::Flt hour) { return !(hour > 7 && hour < 20); }
  void addLights();  // the cone lights at those of "light1".."light6" the skeleton has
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
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;
  void setUnsavedParams() override;  // the static's, the click group and the decal's material
};

class spiralForm : public ZR::Game::Static {
 public:
  static const ZR::UID Materials[5];

  ZR::Int type = 0;
  ZR::Int materialPick = 0;  // of Materials
  ZR::Material material;
  ZR::Vec4 savedColor = ZR::Vec4(1, 1, 1, 1);
  ZR::Flt spinSpeed = 0;  // radians per second

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;

 private:
  void setMaterial();  // the pick's material with savedColor
};

class staticObject : public ZR::Game::Static {
 public:
  ZR::Game::ObjLightPoint pointLight;  // held, not drawn
  ZR::Game::ObjLightCone coneLight;

  void create(ZR::Object& t) override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;
};

} // namespace object::world
