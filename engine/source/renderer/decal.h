#pragma once
// Decals: a material projected onto whatever solid geometry lies inside an
// oriented box. The world's areas keep decals in their data and draw them in
// the overlay stage (render mode 5); objects such as portals own one and
// draw it from their overlay draw. A decal finds the surface through the
// frame's linear depth, so it draws nothing in a frame without one.
//
// The matrix's axes are the box's half extents and directions, its position
// the box's centre. Seen from outside, the box itself is drawn and each of
// its pixels projects the material; with the camera inside, a full-screen
// pass does the same. The techniques follow the material: none without a
// material or without its colour image, and a technique the main shader
// lacks makes the decal invisible, without a message.
//
// The record (one per decal in the area data's "Decal" chunk, little-endian):
//
//   varint   version, 0
//   u8       terrain only (0 or 1)
//   4 x f32  colour r, g, b, a
//   12 x f32 matrix: x axis, y axis, z axis, position
//   u8 n     material id, compact: n bytes (0: none)
//
// 67 bytes without a material.

#include "core/uid.h"
#include "math/matrix.h"
#include "mesh/material.h"

namespace ZR {

class File;
struct ShaderTech;

// The fields of a record, read without touching the material cache.
struct DecalRecord {
  Bool terrain_only;
  Vec4 color;
  Matrix matrix;
  UID material;
};
static_assert(sizeof(Vec4) + sizeof(Matrix) == 64, "the record's colour and matrix, read as they are stored");

// False for another version or a short record.
Bool ReadDecalRecord(File& f, DecalRecord& record);

class Decal {
 public:
  Bool terrain_only = false;  // only where the stencil marks the world's area geometry
  Vec4 color{1, 1, 1, 1};     // multiplies the material
  Matrix matrix = MatrixIdentity;

  Decal() = default;
  ~Decal() = default;
  Decal(const Decal&) = delete;
  Decal& operator=(const Decal&) = delete;

  void del();  // the material released, the defaults back
  const MaterialPtr& material() const { return _material; }
  Decal& material(const MaterialPtr& material);  // the techniques follow a new one
  // Index: palette stage + 2 x camera inside. Null: not drawn that way.
  ShaderTech* tech(Int index) const { return InRange(index, 4) ? _techs[index] : nullptr; }
  // Radius of the ball around the box (its centre the matrix's position),
  // and whether the camera lies in it, widened by the view's near distance
  // (so that the near plane never cuts the box): drawn over the viewport.
  Flt radius() const { return (matrix.x + matrix.y + matrix.z).length(); }
  Bool cameraInside() const;

  // Draws in the overlay stage or a palette stage; alpha fades it.
  void draw(Flt alpha = 1);

  Bool save(File& f) const;  // the record; the file's ok flag
  // Version 0 read, its material required from the cache. Another version
  // or a short record: false and an empty decal.
  Bool load(File& f);

 private:
  void setTechs();

  MaterialPtr _material;
  ShaderTech* _techs[4] = {};
};
// Areas keep their decals in a list that moves them as raw bytes.
template <> struct IsRelocatable<Decal> : std::true_type {};

} // namespace ZR
