#pragma once
// VtxFaceLinks: for each vertex, the faces (face references) that use it,
// triangles first, then quads, each once per corner naming the vertex. With
// duplicate links present every corner goes to its representative, so equal
// vertices share one list. Built by counting, then filling.

#include "core/mem_t.h"
#include "mesh/mesh_base.h"

namespace ZR {

struct VtxFaceLinks {
  // One face at one of its corners naming the vertex. With the corner before
  // it, a side ending at the vertex is found without reading the face.
  struct Link {
    Int face;    // face reference
    Int before;  // the face's previous corner (through the duplicates)
    Int side;    // the side from that corner to this one
  };
  Memt<Int, 4096> start;  // vertex v's links are link[start[v] .. start[v + 1])
  Memt<Link, 4096> link;

  void create(const MeshBase& m);
};

} // namespace ZR
