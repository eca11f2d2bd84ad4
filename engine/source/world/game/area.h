#pragma once
// Areas: the world is cut into square cells of `areaSize` world units
// (world/game/world.h). `Game::Area` is one cell of the world's grid: its
// state, the objects whose position lies in it, the objects saved while it
// was not created (its object file), and its content read from the area
// file, `Game::Area::Data`: a terrain heightmap with its materials, static
// meshes, a physical body, object records (templates with their id), the
// static objects and instanced groups made from those records, decals, mesh
// overlays, a path mesh, a coarse path grid and its lakes and rivers.
//
// Area file: a chunked file (core/chunk.h), "Area/" + the key's text form
// ("x, y") inside the world's folder. Chunks, in the order written, each only
// when it has content:
//   "Heightmap" 0      height image (GFX), material image (GFX), Int32 n,
//                      n material names (Str32) for the indices n-1 down to 0
//   "Mesh" 0           the mesh group ("MSHG")
//   "Phys" 0           the physical body
//   "Object" 1         per record: var 0, 16-byte id, template body
//   "Decal" 0          Int32 count, the decal records
//   "Mesh Overlay" 0   Int32 count, the overlay records
//   "PathMesh" 0       the path mesh's save data
//   "AreaPath" 0       the path grid's body (world/path/area_path.h)
//   "Water" 0          Int32 count, the water meshes' records
//   custom             what `saveCustom` writes, then the end marker
// Also read: "HeightmapMesh" and "ObjectMesh" (joined to the mesh group),
// "HeightmapPhys" and "ObjectPhys" (joined to the body), and "Object" 0
// (templates without ids, which get random ones). A chunk of a known name
// in another version is skipped; one of an unknown name goes to
// `loadCustom`. A count is weighed against its chunk's bytes before
// anything is allocated for it.
//
// Names inside an area file (materials, meshes, water materials) are
// found as they stand, not relative to the world's folder.
//
// Object file: a memory-only chunked file of the objects saved into an area
// that was not created; each chunk is named by the object's type id in its
// file-name form, version 1, and holds the object's record. The magic is
// written when the file is empty, and no end marker: readers stop at the
// end of the data.

#include "core/file.h"
#include "core/mem_c.h"
#include "core/mem_s.h"
#include "image/image.h"
#include "mesh/mesh.h"
#include "mesh/mesh_overlay.h"
#include "renderer/decal.h"
#include "renderer/object_draw.h"
#include "renderer/water_mesh.h"
#include "world/object.h"
#include "world/physics/actor.h"

namespace ZR {

class ChunkedFileWriter;
class PathMesh;
struct AreaPath;

namespace Game {

class Obj;

enum AreaState : Int {
  AREA_UNLOADED = 0,  // no data
  AREA_LOADED = 1,    // data in memory, no objects, no actors
  AREA_INACTIVE = 2,  // objects and actors exist; the objects are disabled and not updated
  AREA_ACTIVE = 3,    // objects enabled and updated every frame
};

class Area {
 public:
  class Data;

  Bool createdBefore = false;  // created (inactive or active) at least once since the world was loaded
  IntVec2 key{0, 0};           // area coordinates
  Int state = AREA_UNLOADED;
  Memc<Obj*> objects;          // kept by the objects' area links; no duplicates
  File objectFile;             // saved dynamic objects, a chunked file in memory
  Data* data = nullptr;        // the loaded data, or none

  Area();
  explicit Area(const IntVec2& key);
  virtual ~Area();  // the data destroyed; the objects it lists are left without an area
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  // Appends the object to the object file as one chunk named by its type's
  // id (the class index in the world's table): nothing for a type without an
  // id. A failed save closes the chunk with what was written and fails.
  Bool saveObject(Obj& obj);
  void clearObjectFile();  // empty again, the magic written by the next save

  // Heightmap queries at world (x, z), for an area of that edge length: 0
  // and an empty material without data or without an image.
  Flt hmHeight(const Vec2& xz, Flt area_size, Bool smooth) const;
  const MaterialPtr& hmMaterial(const Vec2& xz, Flt area_size) const;
};

} // namespace Game

// The area data's lists move their records as raw bytes.
namespace Game { struct AreaSingle; struct AreaInstance; struct AreaGroup; struct AreaRecord; }
template <> struct IsRelocatable<Game::AreaSingle> : std::true_type {};
template <> struct IsRelocatable<Game::AreaInstance> : std::true_type {};
template <> struct IsRelocatable<Game::AreaGroup> : std::true_type {};
template <> struct IsRelocatable<Game::AreaRecord> : std::true_type {};

namespace Game {

struct AreaSingle {
  ObjectPtr base;            // the record's base template: mesh and body
  Matrix matrix;
  Actor actor;               // while the area is created
  Int variation = 0;         // mesh variation index
};

struct AreaInstance {
  Matrix matrix;
  Actor actor;
};

struct AreaGroup {
  MeshPtr mesh;
  Int variation = 0;
  PhysBodyPtr body;
  Memc<AreaInstance> instances;
};

struct AreaRecord {
  Object object;  // the template, with its matrix and type
  UID id;
};


// The content of an area's file. Subclasses add chunks of their own
// (`loadCustom`, `saveCustom`) and hear of the area's transitions.
class Area::Data : public AreaDraw {
 public:
  MeshGroup meshes;            // terrain and baked objects
  PhysBody phys;               // the static collision body
  Actor actor;                 // made from phys while the area is created
  Memc<AreaRecord> objects;
  Memc<AreaSingle> singles;    // records placed as area objects: drawn by the area
  Box singlesBox;              // bounds of the singles' meshes
  Memc<AreaGroup> groups;      // records placed as area batches: instanced groups
  Box groupsBox;               // bounds of the group instances' meshes
  Image heightImage;           // one float sample per grid point, edge to edge
  Image materialImage;         // per sample, an index into materials
  Mems<MaterialPtr> materials;
  Memc<Decal> decals;
  Memc<MeshOverlay> overlays;
  Memc<WaterMesh> waters;      // lakes and rivers
  Area* area = nullptr;        // the owner
  Int pathNode = -1;           // first node in the world path graph, -1 without an AreaPath
  PathMesh* pathMesh = nullptr;
  AreaPath* areaPath = nullptr;

  Data();
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  // Slots, in order, with the base behaviour (drawing: AreaDraw's).
  virtual void setShader() {}  // 0 after the mesh group chose its techniques again
  // 1-5 drawPrepare, drawShadow, drawBlend, drawPalette, drawPalette1
  // 6: a chunk of a name the reader does not know; the base ignores it.
  virtual void loadCustom(File& f, CChar* name, UInt version);
  virtual void unloading() {}           // 7 before the area drops its objects and actors
  virtual void created() {}             // 8 after the area's objects and actors were built
  virtual void deactivated() {}         // 9 created inactive, or deactivated
  virtual void activated() {}           // 10 created active, or activated
  virtual Bool modified() { return false; }  // 11 at unload: true writes the data back
  virtual Bool saveCustom(ChunkedFileWriter& w);  // 12 after the standard chunks; false fails the save
  virtual ~Data();                      // 13

  // The File's ok flag: a chunk that fails ends that chunk, and whatever
  // was read stays.
  Bool load(File& f);
  Bool save(File& f);  // false at the first failing part, without the end marker

  void delActors();  // the area, single and group actors
  Flt height(const Vec2& xz, Flt area_size, Bool smooth) const;  // 0 without a height image
  const MaterialPtr& material(const Vec2& xz, Flt area_size) const;

 private:
  Bool loadHeightmap(File& f);
  Bool loadWater(File& f, WaterMesh& water);
  void loadObjects(File& f, UInt version);
  void rebuildPlacements();
};

} // namespace Game
} // namespace ZR
