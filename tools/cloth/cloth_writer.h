#pragma once
// Writes "CLMS" cloth mesh files of every version (0 to 2) for tests and
// content; the engine only reads them. What a version does not store is
// left out: version 0 has no bone map or skeleton, versions 0 and 1 no cloth
// indexes (the reader builds them from the geometry's triangles).

#include "core/mem_c.h"
#include "core/str.h"

namespace ZR {

class File;
class Skeleton;
struct MeshBase;
struct MeshRender;

constexpr Int ClothMeshVersionLast = 2;

struct ClothMeshSource {
  Str8 material;                        // file name against the cloth mesh's folder; empty for none
  const MeshBase* base = nullptr;       // the geometry; null: an empty one
  const MeshRender* render = nullptr;   // the buffers (read through their locks); null: none
  // Version 2: the cloth indexes as stored; empty: the triangles of base,
  // 16-bit up to 65536 vertexes (as the reader builds them for older
  // versions).
  Memc<UInt> indexes;
  Bool indexes16 = true;                // the stored width of given indexes
  const Skeleton* bones = nullptr;      // the bone map: these bones' names and parents; null: empty
  Str8 skeleton;                        // the skeleton's file name; empty for none
};

// Writes the magic, the version and the body; false for an unknown version.
Bool SaveClothMesh(File& f, const ClothMeshSource& cloth, Int version = ClothMeshVersionLast);
// The same as a whole file in memory; empty when the writer refused.
Memc<Byte> ClothMeshFile(const ClothMeshSource& cloth, Int version = ClothMeshVersionLast);

// A small sample for tests and fuzz seeds: a 3 x 3 grid of two triangles a
// cell with normals and texture set 0, vertex i fully on bone 1 + i % 3 (in
// vertex data: entry i % 3 of a bone map).
void SampleClothGrid(MeshBase& grid);

} // namespace ZR
