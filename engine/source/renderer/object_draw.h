#pragma once
// What the renderer's lists call of the world: the draw operations of a
// world object and of a world area's data, and the few services of the
// world itself that a frame needs (its visible areas).
//
// Objects and areas queue themselves while the renderer prepares a frame
// (render mode 16): the world calls `drawPrepare` on everything visible and
// queues each object or area for the further modes its mask asks for (bit
// 1 << mode) with `QueueObject` and `QueueArea` (renderer/draw_queue.h). The
// renderer's stage of that mode later calls the matching operation on every
// listed object, in list order, and empties the list after its last eye.
//
// The world's classes implement these interfaces (`ZR::Game::Obj` derives
// from `Game::ObjDraw`, the area data from `Game::AreaDraw`); the renderer
// only holds pointers to them and never deletes through them.

#include "core/types.h"
#include "math/vec.h"

namespace ZR::Game {

// The draw operations of a world object, in the order the object declares
// them (its slots 14 to 23), with the position its blend entry is sorted by.
class ObjDraw {
 public:
  virtual Vec pos() = 0;  // world position; the depth of its blend entry

  // Mode 16: queue the object's meshes and lights, and return the further
  // modes wanted (bit 1 << mode: 0x4 solid, 0x10 ambient, 0x20 overlay, 0x40
  // outline, 0x80 behind, 0x200 blend, 0x4000 and 0x8000 the palettes).
  virtual UInt drawPrepare() = 0;
  virtual void drawShadow() {}    // mode 10, called by the world for every shadow view
  virtual void drawOverlay() {}   // mode 5
  virtual void drawBlend() {}     // mode 9, from the sorted blend list
  virtual void drawPalette() {}   // mode 14
  virtual void drawPalette1() {}  // mode 15
  virtual void drawSolid() {}     // mode 2, after the instanced solid lists
  virtual void drawAmbient() {}   // mode 4, after the ambient lists
  virtual void drawOutline() {}   // mode 6
  virtual void drawBehind() {}    // mode 7

 protected:
  ~ObjDraw() = default;  // objects are owned by their class containers, never deleted through this
};

// The draw hooks of a world area's data, in its declaration order. The area's
// place in the world's grid gives its blend distance (`QueueArea`).
class AreaDraw {
 public:
  virtual UInt drawPrepare() { return 0; }  // mode 16: the further modes wanted, as for objects
  virtual void drawShadow() {}              // after the area's shadow geometry was queued
  virtual void drawBlend() {}               // from the sorted blend list
  virtual void drawPalette() {}             // mode 14
  virtual void drawPalette1() {}            // mode 15

 protected:
  ~AreaDraw() = default;
};

} // namespace ZR::Game

namespace ZR {

// The world's services to the frame, filled by the world while one exists;
// null members mean there is no world, and the frame skips them.
//   updateVisibleAreas  rebuilds the list of visible areas for the current
//                       frustum: at the start of every frame, of the mirror
//                       pass and of each further forward light
//   swapAreaLists       swaps that list with the world's second one, so that
//                       a secondary view (mirror, light) fills a list of its
//                       own and the main view's list is kept
//   areaSize            the world's area size in world units (the blend
//                       distance of an area)
struct WorldDrawHooks {
  void (*updateVisibleAreas)() = nullptr;
  void (*swapAreaLists)() = nullptr;
  Flt (*areaSize)() = nullptr;
};
extern WorldDrawHooks WorldDrawHook;

} // namespace ZR
