#pragma once
// Object: the template of a world object before it exists: its matrix, its
// object type (an element of `ObjType`), mesh, physical body and mesh
// variation, how a world places it, and a sorted list of typed, named
// parameters (world/param.h). Templates are assets of the "Object" cache
// (`Objects`), kept in area data and built in code from a cached template
// plus appended parameters; world objects read their settings from them.
//
// A template inherits from its base: every field whose override bit in
// `flags` is clear comes from the base (or takes its default without one),
// and a parameter it lacks is looked up along the base chain. The matrix's
// orientation and position, the parameters and the sub-objects are always
// the template's own; without `OwnScale` its axes take the base's lengths.
//
// File: the bytes "OBJ" and 0, then a template body. Body version 7, the one
// written (little-endian; cUID is the compact id, File::putUID):
//   var    version
//   u16    flags                     (bytes 0..50: version, flags and matrix
//   Matrix matrix (12 Flt)            are written as one block)
//   cUID   base
//   16     type                      when OwnType
//   cUID   mesh                      when OwnMesh
//   u32    meshVariation             when OwnVariation
//   cUID   phys                      when OwnPhys
//   u8     placement                 when OwnPlacement
//   u8     extra                     when OwnExtra
//   u8     align                     when OwnAlign
//   var    parameter count, then the parameter records
//   var    sub-object count, then the sub-object bodies
// Versions 0 to 6 are read too (object_file.cpp draws them). Counts are
// weighed against the bytes left before anything is allocated for them, and
// sub-objects nest at most 256 levels deep. The names a body holds are
// required from their caches once the whole body has read well; a missing
// asset ends the program, as every required resource does.

#include "core/cache.h"
#include "core/enum.h"
#include "core/mem_c.h"
#include "math/matrix.h"
#include "mesh/mesh.h"
#include "world/param.h"
#include "world/physics/phys_body.h"

namespace ZR {

struct Object;
template <> struct IsRelocatable<Object> : std::true_type {};

// The templates, by file name ("Object", 64 per block). The application's
// shut empties it (AppHook.delObjects) after the world and before physics.
extern Cache<Object> Objects;
using ObjectPtr = CachePtr<Object, Objects>;

// The object-type enumeration "OBJ_TYPE": empty until the game builds it.
extern Enum ObjType;

// How a world uses a template.
struct Placement {
  enum : Byte {
    WorldObject = 0,  // the world creates a game object of its type
    AreaObject = 1,   // the area keeps it as one static object
    AreaBatch = 2,    // the area batches it with the records sharing mesh, body and variation
    None = 3,
  };
};

struct Object {
  // Override bits of `flags`: a clear bit means "inherit".
  enum Flag : UShort {
    OwnScale = 0x01,  // the lengths of the matrix's axes
    OwnMesh = 0x02,
    OwnVariation = 0x04,
    OwnAlign = 0x08,
    OwnPhys = 0x10,
    OwnType = 0x20,
    OwnPlacement = 0x40,
    OwnExtra = 0x80,
    OwnConstant = 0x100,
    Constant = 0x200,  // value bit: objects made from it are never saved with the world
  };

  Matrix matrix;          // orientation whose axis lengths are the scale, and position
  Memc<Param> params;     // sorted by Param::compareByName
  Memc<Object> subObjects;
  UShort flags = 0;
  Byte align = 12;        // 2 bits per axis, x in bits 0-1: 0 keep, 1 max, 2 centre, 3 min at the position
  Byte placement = Placement::AreaObject;
  Byte extra = 0;         // stored, inherited and copied; nothing reads it
  UID type;               // id of an ObjType element
  ObjectPtr base;
  MeshPtr mesh;
  UInt meshVariation = 0; // id of a variation of the mesh, 0 the default
  PhysBodyPtr phys;

  Object();
  Object(const Object& src) : Object() { *this = src; }
  Object& operator=(const Object& src);  // everything, sub-objects included

  Object& del();  // every field back to its default

  // path: the folder relative names are resolved against.
  Bool load(File& f, CChar* path);
  Bool load(const Str& name);  // "OBJ" and a body, through the pak set, then the disk
  Bool save(File& f, CChar* path) const;

  // The parameter of that name (any letter case) here, else along the base
  // chain; null when no template of the chain has it.
  Param* findParam(const Str& name);
  const Param* findParam(const Str& name) const { return const_cast<Object*>(this)->findParam(name); }
  Object& sortParams();  // after appending parameters, before any lookup

  Object& setBase(const ObjectPtr& base);
  Object& setAlign(Bool on, Byte x, Byte y, Byte z);
  Object& updateBase();  // re-applies inheritance

  // The first of this template and its bases that is an element of
  // `Objects`; null when none, or when the chain returns to a template
  // already visited.
  ObjectPtr firstStored() const;
  Matrix matrixFinal() const;     // matrix with the alignment applied
  Int meshVariationIndex() const; // 0 for variation 0, -1 without a mesh
  Flt scale() const { return matrix.x.length(); }
  Vec scales() const { return matrix.axisLengths(); }

 private:
  friend struct ObjectReader;
  void convertOldPlacement(Byte v);
  void guessOldPlacement(const Str& type_name);
};

} // namespace ZR
