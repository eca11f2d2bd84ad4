#pragma once
// VtxFaceLinks: for each vertex, the faces (face references) that use it,
// triangles first, then quads, each once per corner naming the vertex. With
// duplicate links present every corner goes to its representative, so equal
// vertices share one list. Built by counting, then filling.

#include "core/mem_t.h"
#include "mesh/mesh_base.h"

namespace ZR {

struct VtxFaceLinks {
  Memt<Int, 4096> start;  // vertex v's faces are faces[start[v] .. start[v + 1])
  Memt<Int, 4096> faces;

  void create(const MeshBase& m);
};

} // namespace ZR
