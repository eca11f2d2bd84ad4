// Writers of physics files for tests and fuzz seeds.

#include "tools/physics/phys_writer.h"

#include <cstring>

#include "core/file.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_index.h"
#include "world/physics/phys_body.h"

namespace ZR {

void SavePhmt(File& f, const PhmtValues& v) {
  f.put(v.magic, 4);
  f.putVarUInt(v.version);
  const Flt values[6] = {v.bounciness, v.friction_static, v.friction_dynamic, v.density, v.damping_linear, v.damping_angular};
  f.put(values, Int(sizeof(values)));
  f.putByte(v.bounciness_mode);
  f.putByte(v.friction_mode);
  f.putByte(v.extra);
  if (v.extra) {
    const Flt extra[5] = {1, 2, 3, 4, 5};
    // Min keeps the length within the array; a smaller count cuts the block off, so 8 writes the
    // first two values.
    f.put(extra, (v.extra_bytes < 0) ? 20 : Min(v.extra_bytes, 20));
  }
}

// False for a mesh or convex part without a mesh, when a nested save fails, or when the file
// reports an error at the end. A type other than shape, convex or mesh gets just the common
// fields.
Bool SavePartVersion(File& f, const PhysPart& part, Int version, UInt bullet_marker, Int bullet_skip) {
  f.putVarUInt(UInt(version));
  if (version == 0) f.putByte(0);
  f.putByte(part.type);
  f.put(part.density);
  if (part.type == PHYS_SHAPE) {
    if (version == 0) {
      f.put<Int>(Int(part.shape.kind));
      // Version 0 keeps every shape in a fixed area of 72 bytes, whatever its kind. The shape's
      // data is copied from its point member on, and the rest stays zero so that the output does
      // not depend on stray memory.
      Byte area[72] = {};
      std::memcpy(area, &part.shape.point, size_t(Shape::DataSize(part.shape.kind)));
      f.put(area, 72);
    } else if (!part.shape.save(f)) {
      return false;
    }
  } else if (part.type == PHYS_CONVEX || part.type == PHYS_MESH) {
    if (!part.mesh) return false;
    const PhysMesh& m = *part.mesh;
    if (version >= 4) f.put(m.box);
    if (version >= 2) {
      f.putByte(m.base ? 1 : 0);
      if (m.base && !m.base->saveData(f)) return false;
    }
    f.put<Int>(m.physx_data.elms());
    f.put(m.physx_data.data(), m.physx_data.elms());
    if (version >= 3) {
      // Marker 1 without Bullet data falls through to the last branch and is written as 0, with no
      // size after it.
      if (bullet_marker == 1 && m.bullet_data) {
        f.putVarUInt(1);
        f.put<Int>(m.bullet_size);
        f.put(m.bullet_data, m.bullet_size);
      } else if (bullet_marker >= 2) {
        f.putVarUInt(bullet_marker);
        f.put<Int>(bullet_skip);
        for (Int i = 0; i < bullet_skip; ++i) f.putByte(Byte(i));
      } else {
        f.putVarUInt(0);
      }
    }
  }
  return f.ok();
}

Bool SaveBodyV0(File& f, const PhysBody& body, Int part_version) {
  f.put("PHYS", 4);
  f.putVarUInt(0);
  f.putByte(0);
  f.put<Int>(body.parts.elms());
  f.putByte(0);
  f.put(body.density);
  for (Int i = 0; i < body.parts.elms(); ++i)
    if (!SavePartVersion(f, body.parts[i], part_version)) return false;
  return f.ok();
}

Bool SaveSinglePart(File& f, const char* magic, const PhysPart& part, Int part_version) {
  f.put(magic, 4);
  return SavePartVersion(f, part, part_version);
}

/******************************************************************************/
// Cooked streams

static void Tag(File& f, const char* tag) { f.put(tag, 4); }
static void NXS(File& f) { const Byte t[4] = {'N', 'X', 'S', 1}; f.put(t, 4); }
static void ICE(File& f) { const Byte t[4] = {'I', 'C', 'E', 1}; f.put(t, 4); }
static void Zeros(File& f, Int n) { for (Int i = 0; i < n; ++i) f.putByte(0); }

void WriteCookedMesh(File& f, UInt version, const MeshBase& mesh, Int index_size) {
  // A quad becomes two triangles: 2 triangles and 3 quads give 8, so 24 indexes.
  Int tris = mesh.tri.elms() + 2 * mesh.quad.elms();
  std::vector<Int> ind(size_t(tris) * 3);
  SetFaceIndexes(ind.data(), mesh.tri.ind, mesh.tri.elms(), mesh.quad.ind, mesh.quad.elms(), false);
  UInt flags = 0;
  // The same bit means different widths: 8 marks one-byte indexes in version 1 but two-byte
  // indexes in the others. Four-byte indexes set no bit.
  if (version == 1) flags = (index_size == 1) ? 8 : (index_size == 2) ? 0x10 : 0;
  else flags = (index_size == 1) ? 4 : (index_size == 2) ? 8 : 0;
  NXS(f);
  Tag(f, "MESH");
  f.put<UInt>(version);
  f.put<UInt>(flags);
  Zeros(f, version == 1 ? 12 : 4);
  f.put<UInt>(UInt(mesh.vtx.elms()));
  f.put<UInt>(UInt(tris));
  f.put(mesh.vtx.pos, mesh.vtx.elms() * Int(sizeof(Vec)));
  for (Int i : ind) {
    // The narrowing casts need every index to fit: below 256 for one byte, below 65536 for two.
    if (index_size == 1) f.putByte(Byte(i));
    else if (index_size == 2) f.put<UShort>(UShort(i));
    else f.put<UInt>(UInt(i));
  }
}

// The convex header up to the vertex count.
static void ConvexHeader(File& f, UInt version, UInt hull_version, UInt polygons_version) {
  NXS(f);
  Tag(f, "CVXM");
  f.put<UInt>(version);
  f.put<UInt>(0);
  ICE(f);
  Tag(f, "CLHL");
  f.put<UInt>(hull_version);
  ICE(f);
  Tag(f, "CVHL");
  f.put<UInt>(polygons_version);
}

void WriteCookedConvex3(File& f, const MeshBase& mesh) {
  ConvexHeader(f, 3, 0, 5);
  Int tris = mesh.tri.elms() + 2 * mesh.quad.elms();
  std::vector<Int> ind(size_t(tris) * 3);
  SetFaceIndexes(ind.data(), mesh.tri.ind, mesh.tri.elms(), mesh.quad.ind, mesh.quad.elms(), false);
  f.put<UInt>(UInt(mesh.vtx.elms()));
  f.put<UInt>(UInt(tris));
  Zeros(f, 16);
  f.put(mesh.vtx.pos, mesh.vtx.elms() * Int(sizeof(Vec)));
  Zeros(f, 4);
  // One byte for an index, so the mesh may have at most 256 vertices.
  for (Int i : ind) f.putByte(Byte(i));
}

void WriteCookedConvex13(File& f, UInt hull_version, const Vec* points, Int count,
                         const std::vector<std::vector<Byte>>& polygons) {
  // The total stands in the header ahead of the polygons, so it is summed first; six faces of four
  // give 24.
  Int index_bytes = 0;
  for (const auto& p : polygons) index_bytes += Int(p.size());
  ConvexHeader(f, 13, hull_version, hull_version);
  f.put<UInt>(UInt(count));
  f.put<UInt>(0);
  f.put<UInt>(UInt(polygons.size()));
  f.put<UInt>(UInt(index_bytes));
  f.put(points, count * Int(sizeof(Vec)));
  if (hull_version == 6) Zeros(f, 2);
  Int first = 0;
  for (const auto& p : polygons) {
    // A polygon record takes 20 bytes: 16 zero, the position of its first index, its index count
    // and a zero byte. For the cube of CubeHull() the positions run 0, 4, 8 up to 20.
    Zeros(f, 16);
    f.put<UShort>(UShort(first));
    f.putByte(Byte(p.size()));
    f.putByte(0);
    first += Int(p.size());
  }
  for (const auto& p : polygons) f.put(p.data(), Int(p.size()));
}

void CubeHull(std::vector<Vec>& points, std::vector<std::vector<Byte>>& faces, Flt h) {
  points.clear();
  // The bits of i choose the signs of x, y and z, so corner 5 is (h, -h, h). The face lists below
  // depend on this numbering.
  for (Int i = 0; i < 8; ++i) points.push_back(Vec((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h));
  // Counter-clockwise seen from outside.
  faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
}

} // namespace ZR
