#pragma once
// Game::Obj: the base of every object that lives in a world: the engine's
// object classes (statics, items, kinematic and animatable meshes, lights)
// and the game's. Its 28 virtual operations, in a fixed slot order, are how
// the world creates, places, updates, draws, enables, saves and loads
// objects; each object also belongs to the area (`Game::Area`,
// world/game/area.h) whose list holds it.
//
// Draw passes: the object is the renderer's object-draw interface
// (`Game::ObjDraw`, renderer/object_draw.h). The world calls `drawPrepare`
// (render mode 16) on the objects of every visible area; it queues the
// object's solid geometry and returns a mask of further passes, bit 1 <<
// render mode: 0x4 drawSolid (mode 2), 0x10 drawAmbient (4), 0x20
// drawOverlay (5), 0x40 drawOutline (6), 0x80 drawBehind (7), 0x200
// drawBlend (9), 0x4000 drawPalette (14), 0x8000 drawPalette1 (15); other
// bits are ignored. Shadow maps (mode 10) call `drawShadow` directly.
//
// The class declares no virtual destructor: the world's per-class
// containers destroy each object by its exact class.
//
// Base record (slots 26, 27): var version 0, then the 16 bytes of `id`.
// Subclasses write theirs after it, each starting with its own version.

#include "core/mem_c.h"
#include "core/uid.h"
#include "math/matrix.h"
#include "math/rect.h"
#include "renderer/object_draw.h"

namespace ZR {

class File;
struct Object;

namespace Game {

class Obj;

class Area;  // world/game/area.h

// What an object needs of the world, which the world fills when it exists.
// Unset there is no world: the stamp is 0, areas are 32 units wide, and no
// object can move into an area.
struct ObjWorldHook {
  Byte (*updateStamp)() = nullptr;  // the world's per-frame update stamp
  Flt (*areaSize)() = nullptr;      // edge of an area, world units
  // Moves the object into the area of the key (old_state: the state of the
  // area it leaves, 0 without one); false when the world does not take it.
  Bool (*moveToArea)(Obj& obj, const IntVec2& key, Int old_state) = nullptr;

  Byte stamp() const { return updateStamp ? updateStamp() : 0; }
  Flt size() const { return areaSize ? areaSize() : 32.0f; }
};
extern ObjWorldHook ObjWorldSeam;

// The area coordinate of a world coordinate: floor(v * inverse), inverse
// being 1 / area size. False for NaN and beyond the range of an Int, which
// have no area.
Bool AreaCoordinate(Flt v, Flt inverse, Int& key);

class Obj : public ObjDraw {
 public:
  Byte constant = 0;     // made from a template with the Constant bit: never saved with its area
  Byte updateStamp;      // the world's stamp minus 128: the next update pass takes it
  Int classIndex = -1;   // in the world's object-class table, -1 none
  UID id;                // a new random id unless the world assigns one
  Area* area = nullptr;  // whose list holds this object

  Obj();

  // Slots in their fixed order (the base behaviour where there is one).
  virtual void create(Object& t) = 0;                      //  0
  virtual Bool canBeSaved() { return true; }                //  1
  virtual Obj* updateBefore() { return nullptr; }           //  2 updated first, when its area is active
  virtual void pos(const Vec& pos) = 0;                     //  3
  Vec pos() override = 0;                                   //  4 also the depth of a blend entry
  virtual void matrix(const Matrix& matrix) = 0;            //  5
  virtual Matrix matrix() = 0;                              //  6
  virtual void memoryAddressChanged() {}                    //  7 re-points the actors at the object
  virtual void deactivate() {}                              //  8
  virtual void notify9() {}                                 //  9
  virtual void reactivate() {}                              // 10
  virtual void notify11() {}                                // 11
  virtual void objectsCreated() {}                          // 12 after the world created objects of area data
  virtual Bool update() = 0;                                // 13 false removes the object
  UInt drawPrepare() override = 0;                          // 14 mode 16; the mask of further passes
  void drawShadow() override {}                             // 15 mode 10
  void drawOverlay() override {}                            // 16 mode 5
  void drawBlend() override {}                              // 17 mode 9
  void drawPalette() override {}                            // 18 mode 14
  void drawPalette1() override {}                           // 19 mode 15
  void drawSolid() override {}                              // 20 mode 2
  void drawAmbient() override {}                            // 21 mode 4
  void drawOutline() override {}                            // 22 mode 6
  void drawBehind() override {}                             // 23 mode 7
  virtual void disable() {}                                 // 24 its area stopped being active
  virtual void enable();                                    // 25 its area became active
  virtual Bool save(File& f);                               // 26
  virtual Bool load(File& f);                               // 27

  void setArea(Area* area);  // leaves the old area's list, joins the new one's
  void removeFromArea();     // out of the list (its last entry takes the place), no area
  // Into the area of the position's key (floor(x / size), floor(z / size)):
  // true when it is there already or the world moved it; false when the
  // world did not take it, or for a position that has no area (NaN, or
  // beyond the range of keys).
  Bool updateArea();

 protected:
  ~Obj();  // leaves its area
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;
};

} // namespace Game
} // namespace ZR
