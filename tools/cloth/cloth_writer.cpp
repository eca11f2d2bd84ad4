/*
 * Writes a cloth mesh front to back into one File: material name, geometry, render buffers, then
 * the cloth indexes and the bone map with the skeleton's name where the version has them.
 * SaveClothMesh fills in for null or empty sources, so each section a version calls for is present
 * even without data. ClothMeshFile runs it on memory, and SampleClothGrid makes geometry to feed
 * it.
 */
#include "tools/cloth/cloth_writer.h"

#include <cstring>
#include <initializer_list>

#include "core/file.h"
#include "graphics/vertex_index_buffer.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_render.h"
#include "mesh/skeleton.h"

namespace ZR {

namespace {

// Int32 count (8-bit characters: bit 31 clear), then the characters.
void Str32(File& f, const Str8& s) {
  f.put(UInt(s.length()));
  f.put(s(), s.length());
}

// The index buffer record: version 0, the width, the count, the indexes.
void IndexRecord(File& f, const Memc<UInt>& indexes, Bool bit16) {
  f.putByte(0);
  f.putByte(bit16);
  f.put(UInt(indexes.elms()));
  for (UInt i : indexes) bit16 ? f.put(UShort(i)) : f.put(i);
}

// The bone map's older form: u32 count; when not 0: u32 name bytes, per
// bone {u8 parent, u32 name offset}, the terminated names.
void OldBoneMap(File& f, const Skeleton* skel) {
  Int n = skel ? skel->bones.elms() : 0;
  f.put(UInt(n));
  if (!n) return;
  UInt bytes = 0;
  for (const SkelBone& b : skel->bones) bytes += UInt(std::strlen(b.name)) + 1;
  f.put(bytes);
  // Offsets count from the start of the name block and include each terminator: "Hips" and
  // "Hand_L" stand at 0 and 5, in a block of 12 bytes.
  UInt at = 0;
  for (const SkelBone& b : skel->bones) {
    f.putByte(b.parent);
    f.put(at);
    at += UInt(std::strlen(b.name)) + 1;
  }
  for (const SkelBone& b : skel->bones) f.put(b.name, Int(std::strlen(b.name)) + 1);
}

} // namespace

Bool SaveClothMesh(File& f, const ClothMeshSource& c, Int version) {
  if (version < 0 || version > ClothMeshVersionLast) return false;
  f.put("CLMS", 4);
  f.putVarUInt(UInt(version));
  Str32(f, c.material);
  // Stands in for a null base; it is declared at this level because the reference below may point
  // to it until the end.
  MeshBase empty;
  const MeshBase& base = c.base ? *c.base : empty;
  base.saveData(f);
  if (c.render) {
    c.render->saveData(f);
  } else {
    MeshRender().saveData(f);
  }
  if (version == 2) {
    if (c.indexes.elms()) {
      IndexRecord(f, c.indexes, c.indexes16);
    } else {
      Memc<UInt> built;
      for (Int i = 0; i < base.tri.elms(); i++) {
        const IntVec& t = base.tri.ind[i];
        for (Int v : {t.x, t.y, t.z}) built.New() = UInt(v);
      }
      // With 65536 vertexes the highest index is 65535, the last that 16 bits hold.
      IndexRecord(f, built, base.vtx.elms() <= 65536);
    }
  }
  if (version >= 1) {
    OldBoneMap(f, c.bones);
    Str32(f, c.skeleton);
  }
  return f.ok();
}

void SampleClothGrid(MeshBase& grid) {
  grid.createGrid(3, 3, COMP_NORMAL | COMP_TEXCOORD0);
  grid.quadToTri(2);
  // The bone and weight arrays must exist before the loop fills them.
  grid.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  for (Int i = 0; i < grid.vtx.elms(); i++) {
    grid.vtx.bone[i] = ByteVec4(Byte(1 + i % 3), 0, 0, 0);
    grid.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
  }
}

Memc<Byte> ClothMeshFile(const ClothMeshSource& c, Int version) {
  Memc<Byte> out;
  File f;
  f.writeMem();
  if (!SaveClothMesh(f, c, version)) return out;
  out.setNum(Int(f.size()));
  f.pos(0);
  f.get(out.data(), out.elms());
  return out;
}

} // namespace ZR
