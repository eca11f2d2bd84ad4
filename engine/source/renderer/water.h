#pragma once
// The water of the frame: the global `Water` (class `WaterClass`). It owns
// the sea, an endless plane at a chosen height drawn with the default
// material, and drives the world's water meshes (renderer/water_mesh.h)
// through the renderer's frame, which calls it at fixed points:
//
//   waterPrepare   no material current; the water above the camera found
//                  (the plane, and every mesh in pass 2); where the plane's
//                  horizon lies on screen; the mirror pass asked for (the
//                  plane, else the first flat mesh below the camera, pass 1)
//   waterDeferred  deferred: the plane and meshes into the water targets
//                  (colour, normal, depth), lit by the light stage
//   water          forward: the plane and meshes drawn now over the colour;
//                  deferred: the water targets applied over it ("Apply")
//
// The surface refracts what lies below it (a copy of the colour) and
// reflects the mirror pass's image; the camera under a surface (at most
// 0.1 below it, counting the near plane) leaves `underAmount` and the
// surface for the underwater effect of the post effects.
//
// The "Water" shader group's names: "Lake", "River" and "Ocean" (the plane
// with bump waves; the plane without them is drawn as a lake), each with F
// when the material has a reflection map; forward "LakeL", "RiverL",
// "OceanL" + the shadow cascades of the light (`lightVariant`, 0 without a
// shadowed directional light) + S when the frame's depth can be read
// (`depthAvailable`) + F. Deferred lights add their part to the water's
// light target with "WaterShd..." (the light's shadow resolved on the water
// surface) and "WaterLight..." (the light on it).
//
// Main thread only, inside the frame under the display lock.
//
// Sections: WaterClass | globals

#include "graphics/main_shader.h"
#include "image/render_target.h"
#include "math/geometry.h"
#include "math/vec.h"
#include "mesh/mesh_render.h"
#include "renderer/water_material.h"

namespace ZR {

class Image;

/******************************************************************************/
// WaterClass

class WaterClass {
 public:
  WaterMaterial material;        // the default: the plane's and that of meshes without one
  Bool draw = false;             // the plane exists
  Bool reflection = true;        // the plane and flat meshes ask for a mirror pass
  Bool reflectionShadows = false;  // the mirror pass keeps its shadows
  Byte reflectionShrink = 2;     // the mirror pass's resolution shift
  Vec planePos{0, 0, 0}, planeNormal{0, 1, 0};
  Bool deferred = false;         // this frame's water went into the water targets
  Bool began = false;            // a water batch is open
  Bool planeVisible = false;     // this frame: the plane is on screen
  Byte pass = 0;                 // what WaterMesh::draw does: 0 draw, 1 mirror request, 2 water above the camera
  Byte lightVariant = 0;         // shadow cascades of the forward light, 0 without
  Bool depthAvailable = false;   // the frame's depth can be read
  // The surface the camera is under this frame, and how much (1: fully).
  Flt underAmount = 0;
  Vec underPlanePos{0, 0, 0}, underPlaneNormal{0, 1, 0};
  const WaterMaterial* underMaterial = nullptr;
  Vec2 offset{0, 0};             // texture scroll ("WaterOfs")
  Vec2 yMulAdd{1, 0};            // the screen band the plane covers ("WaterYMulAdd")
  Quad planeQuad;                // the plane around the camera, view range each way
  MeshRender grid;               // the screen grid of the plane with bump waves

  WaterClass() = default;
  WaterClass(const WaterClass&) = delete;
  WaterClass& operator=(const WaterClass&) = delete;

  // With the renderer: the grid, and the water's stages in the frame.
  void create();
  void del();

  // The mirror pass's render type (0 deferred, 1 forward, 2 simple), which
  // the display's caps and the solid stage's fall-back may lower. Deferred
  // is ignored on a device of fewer than 4 colour targets; above 2 is 2.
  Int renderType() const;
  void setRenderType(Int type);
  void scroll(const Vec2& velocity);  // offset += velocity x the frame's time step

  // The frame's calls (see above).
  void prepare();
  void drawPlane();
  void begin();  // idempotent while open
  void end();
  // A surface the camera may be under, with its material: kept when the
  // camera is deeper under it than under the one kept so far.
  void setUnderCandidate(const Plane& plane, const WaterMaterial* material);
  void setReflectionMulAdd(Int eye);
  // What the underwater pass of the post effects draws with, this frame:
  // false unless the camera is under a surface; else how far under (0..1,
  // `underAmount`), the material's refraction under water, its underwater
  // density and added cover, its two underwater colours (looking up, looking
  // down) and the surface (moved up by the near distance plus 0.1).
  Bool underwaterView(Flt& amount, Flt& refraction, Vec2& density, Vec (&colors)[2], Plane& plane) const;
  void bindTargets(Image* refraction);
  void unbindTargets();

 private:
  void horizon();
  WaterMaterialPtr _under_ref;  // counts underMaterial when it comes from the cache
  RenderTargetPtr _refraction;  // forward: the colour under the water, while a batch is open
};

/******************************************************************************/
// Globals

extern WaterClass Water;
extern WaterShaders WaterShader;  // the "Water" group, loaded on first use

// The water's stages in the renderer's frame and its seams (create does it).
void InstallWaterStages();
// The water's part of a deferred light (the renderer's waterLight stage).
void WaterLight(Int shadow_result, Int cascades);

// Adds a sea plane at height y to the scene: the plane on, reflecting.
void AddWaterPlane(Flt y);

} // namespace ZR
