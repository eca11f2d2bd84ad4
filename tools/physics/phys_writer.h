#pragma once
// Writers of physics files in every form the engine reads, for tests and
// fuzz seeds: physics materials ("PHMT", which the engine only reads),
// physical bodies and parts of the older versions, and cooked mesh streams
// of each kind and version (as far as the engine reads them).

#include <vector>

#include "core/mem_c.h"
#include "math/vec.h"
#include "tools/file_bytes.h"  // FileBytes

namespace ZR {

class File;
struct MeshBase;
struct PhysBody;
struct PhysPart;

struct PhmtValues {
  Flt bounciness = 0, friction_static = 0, friction_dynamic = 0;
  Flt density = 1, damping_linear = 0.05f, damping_angular = 0.05f;
  Byte bounciness_mode = 0, friction_mode = 0;
  Byte extra = 0;          // the flag
  Int extra_bytes = -1;    // bytes written after a set flag (-1: all 20)
  UInt version = 0;
  const char* magic = "PHMT";
};
void SavePhmt(File& f, const PhmtValues& v);

// A part record of versions 0..4. Meshes: versions 0 and 1 keep only the
// cooked stream, 2 adds the source geometry, 3 the Bullet block, 4 the box.
// bullet_marker 2 writes a block of bullet_skip bytes that readers skip.
Bool SavePartVersion(File& f, const PhysPart& part, Int version, UInt bullet_marker = 1, Int bullet_skip = 0);
// "PHYS" version 0 (no material, parts at part_version); "PHSB" / "PHSP" with one part.
Bool SaveBodyV0(File& f, const PhysBody& body, Int part_version = 0);
Bool SaveSinglePart(File& f, const char* magic, const PhysPart& part, Int part_version = 4);

// Cooked streams. Triangle meshes: "MESH" versions 1, 9 and 12 with indexes
// of index_size bytes (1, 2 or 4). Convex: "CVXM" 3 with its triangles, and
// "CVXM" 13 with hull version 6 or 7 from polygons (lists of vertex indexes).
void WriteCookedMesh(File& f, UInt version, const MeshBase& mesh, Int index_size = 4);
void WriteCookedConvex3(File& f, const MeshBase& mesh);
void WriteCookedConvex13(File& f, UInt hull_version, const Vec* points, Int count,
                         const std::vector<std::vector<Byte>>& polygons);
// A unit cube's corners and its six faces, for the convex forms.
void CubeHull(std::vector<Vec>& points, std::vector<std::vector<Byte>>& faces, Flt half = 0.5f);

} // namespace ZR
