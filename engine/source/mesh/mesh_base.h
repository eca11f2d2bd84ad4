#pragma once
// MeshBase: the editable CPU geometry of one mesh part. A vertex count with
// up to fifteen per-vertex arrays, then edges, triangles and quads, each with
// their own optional arrays. Which arrays exist is the component mask
// (graphics/mesh_component.h): an array is present exactly when its bit is in
// `flag()`. Arrays are exact-size blocks of the engine allocator, never
// over-allocated; a group whose count is 0 has no arrays at all, and a group
// that loses its last array gets the count 0. Freshly allocated arrays are not
// cleared.
//
// A face reference (`FaceRef`) names a face of the same geometry: triangle i
// as i, quad i as i with the sign bit set, -1 for none.
//
// Sections of the implementation:
//   mesh_base.cpp        storage, copies, selections, merge, transforms
//   mesh_base_shape.cpp  the procedural shapes
//   mesh_base_derive.cpp normals, tangents, quad splitting, adjacency, bones, texture planes
//   mesh_base_weld.cpp   duplicate search, welding, degenerate faces
//   mesh_base_file.cpp   the geometry record in files
//   mesh_base_readback.cpp geometry read back from GPU buffers (mesh_render.h)

#include <initializer_list>

#include "core/mem_p.h"
#include "graphics/mesh_component.h"
#include "math/box.h"
#include "math/color.h"

namespace ZR {

class File;
class IndexBuffer;
struct MeshRender;
class Mesh;
struct MeshRenderSplit;

constexpr Int FACE_QUAD = Int(0x80000000);  // sign bit of a face reference: the face is a quad

inline Bool FaceIsQuad(Int face) { return face < 0; }           // valid references only (not -1)
inline Int FaceIndex(Int face) { return face & ~FACE_QUAD; }

// Vertex arrays, in record order.
struct MeshVtxs {
  Int _elms;            // vertex count
  Vec* pos;             // COMP_POSITION
  Vec* nrm;             // COMP_NORMAL
  Vec* tan;             // COMP_TANGENT
  Vec* bin;             // COMP_BINORMAL
  Vec* hlp;             // COMP_HELPER_POSITION
  Vec2* tex0;           // COMP_TEXCOORD0
  Vec2* tex1;           // COMP_TEXCOORD1
  Vec2* tex2;           // COMP_TEXCOORD2
  Color* color;         // COMP_COLOR
  ByteVec4* material;   // COMP_MATERIAL_WEIGHTS
  ByteVec4* bone;       // COMP_BONE_INDICES
  ByteVec4* weight;     // COMP_BONE_WEIGHTS
  Flt* size;            // COMP_SIZE
  Byte* flag;           // COMP_VERTEX_FLAGS
  Int* dup;             // COMP_DUPLICATE

  Int elms() const { return _elms; }
};

struct MeshEdges {
  Int _elms;
  IntVec2* ind;         // COMP_EDGE_VERTICES
  IntVec2* adj_face;    // COMP_EDGE_FACES
  Vec* nrm;             // COMP_EDGE_NORMAL
  Byte* flag;           // COMP_EDGE_FLAGS
  Int* id;              // COMP_EDGE_ID

  Int elms() const { return _elms; }
};

struct MeshTris {
  Int _elms;
  IntVec* ind;          // COMP_TRI_VERTICES
  IntVec* adj_face;     // COMP_TRI_FACES: across side k, from corner k to k+1
  IntVec* adj_edge;     // COMP_TRI_EDGES
  Vec* nrm;             // COMP_TRI_NORMAL
  Byte* flag;           // COMP_TRI_FLAGS
  Int* id;              // COMP_TRI_ID

  Int elms() const { return _elms; }
};

struct MeshQuads {
  Int _elms;
  IntVec4* ind;         // COMP_QUAD_VERTICES
  IntVec4* adj_face;    // COMP_QUAD_FACES
  IntVec4* adj_edge;    // COMP_QUAD_EDGES
  Vec* nrm;             // COMP_QUAD_NORMAL
  Byte* flag;           // COMP_QUAD_FLAGS
  Int* id;              // COMP_QUAD_ID

  Int elms() const { return _elms; }
};

struct MeshBase {
  MeshVtxs vtx;
  MeshEdges edge;
  MeshTris tri;
  MeshQuads quad;

  MeshBase();  // empty: no arrays, all counts 0
  MeshBase(Int vtxs, Int edges, Int tris, Int quads, MeshComponent flags = COMP_NONE);
  ~MeshBase() { del(); }
  MeshBase(const MeshBase&) = delete;  // copies go through create(src), which says what is taken
  MeshBase& operator=(const MeshBase&) = delete;
  friend void Swap(MeshBase& a, MeshBase& b);

  // Storage. create always adds positions and the three index arrays.
  MeshBase& create(Int vtxs, Int edges, Int tris, Int quads, MeshComponent flags = COMP_NONE);
  MeshBase& include(MeshComponent flags);  // allocates missing arrays for the current counts
  MeshBase& exclude(MeshComponent flags);  // frees them; groups left without arrays get count 0
  MeshBase& keep(MeshComponent flags) { return exclude(~flags); }
  MeshComponent flag() const;
  MeshBase& del();

  // Copies. The copy family copies, for one group, every present array of this
  // geometry from the same array of src over the smaller count (an array src
  // lacks zero-fills); the selected forms copy only the elements flagged in
  // `is`, packed to the front in order (from an array src lacks, nothing).
  MeshBase& create(const MeshBase& src, MeshComponent flag_and = COMP_ALL);
  MeshBase& copyVtxs(const MeshBase& src);
  MeshBase& copyVtxs(const MeshBase& src, const Memp<Bool>& is);
  MeshBase& copyEdges(const MeshBase& src);
  MeshBase& copyEdges(const MeshBase& src, const Memp<Bool>& is);
  MeshBase& copyTris(const MeshBase& src);
  MeshBase& copyTris(const MeshBase& src, const Memp<Bool>& is);
  MeshBase& copyQuads(const MeshBase& src);
  MeshBase& copyQuads(const MeshBase& src, const Memp<Bool>& is);
  // dest gets the selected faces and the vertices they use (dest may be this).
  const MeshBase& copyFaces(MeshBase& dest, const Memp<Bool>& edges, const Memp<Bool>& tris,
                            const Memp<Bool>& quads, MeshComponent flag_and = COMP_ALL) const;
  // Merge of several geometries in order (null entries skipped); with set_ids
  // every face's id becomes its entry's position in the list.
  MeshBase& create(const MeshBase* const* bases, Int n, MeshComponent flag_and = COMP_ALL, Bool set_ids = false);
  MeshBase& create(const MeshBase* bases, Int n, MeshComponent flag_and = COMP_ALL, Bool set_ids = false);

  // Read-back from GPU buffers. The vertexes of a packing of vtx_flags
  // (compress: the RENDER_* flags), the components in flag_and, bone indices
  // made mesh bone indices through the split records when they are local;
  // then the index buffer as triangles. Vertexes of which nothing asked for
  // is stored keep their count, with default positions when those are asked
  // for. False only when a buffer cannot be read, with the vertexes,
  // respectively the faces, freed.
  MeshBase& create(const MeshRender& render, MeshComponent flag_and = COMP_ALL);
  // One geometry per part of the mesh's base level, merged in part order:
  // the part's own, or read back from its buffers when it has none.
  MeshBase& create(const Mesh& mesh, MeshComponent flag_and = COMP_ALL, Bool set_ids = false);
  Bool setVtxsFromBuffer(const MeshRender& render, MeshComponent vtx_flags, Byte compress,
                         const MeshRenderSplit* splits, Int split_count, MeshComponent flag_and = COMP_ALL);
  Bool setTrisFromBuffer(IndexBuffer& ib);

  // Whole-mesh operations.
  MeshBase& transform(const Matrix& m);
  MeshBase& scaleMove(const Vec& scale, const Vec& move);
  MeshBase& reverse();  // turns the surface inside out
  Bool getBox(Box& box) const;
  Bool getRect(Rect& rect) const;

  // Shapes. `flags` asks for optional components; each builder honours only
  // normals, tangents, binormals and texture set 0 (the lat-long ball: normals
  // and texture set 0, tangents computed). A negative resolution is the default.
  MeshBase& createBall(const Ball& ball, MeshComponent flags = COMP_NONE, Int resolution = -1);
  MeshBase& createBallLatLong(const Ball& ball, MeshComponent flags = COMP_NONE, Int slices = -1, Int stacks = -1);
  MeshBase& createHalfBall(const Ball& ball, MeshComponent flags = COMP_NONE, Int resolution = -1);
  MeshBase& createBox(const Box& box, MeshComponent flags = COMP_NONE, Int resolution = -1);
  MeshBase& createBoxCorners(const Box& box);
  MeshBase& createGrid(Int x_res, Int y_res, MeshComponent flags = COMP_NONE);
  MeshBase& createTube(const Tube& tube, MeshComponent flags = COMP_NONE, Int resolution = -1);

  // Derived data. Each does nothing when its inputs are missing.
  MeshBase& setFaceNormals();
  MeshBase& setNormals();
  MeshBase& setTangents();
  MeshBase& setBinormals();
  MeshBase& quadToTri(Flt cos);  // cos <= -1: nothing; cos > 1: every quad
  MeshBase& setVtxDup(MeshComponent flags, Flt pos_eps, Flt nrm_cos);
  MeshBase& setAdjacencies(Bool faces, Bool edges);
  MeshBase& weldVtx(MeshComponent flags, Flt pos_eps, Flt nrm_cos, Bool remove_degenerate);
  MeshBase& removeDegenerateFaces();
  MeshBase& remapBones(const Memp<Byte>& old_to_new);
  MeshBase& texPlanar(Flt scale, Int set);

  // Files. save/load(f, path): "MSHB" and the geometry record; saveData and
  // load(f): the record alone, as bodies embed it. A failed load leaves the
  // geometry empty.
  Bool save(File& f) const;
  Bool load(File& f, CChar* path);
  Bool saveData(File& f) const;
  Bool load(File& f);

  // The array of a component bit (one bit), and the count of its group.
  Ptr& array(MeshComponent bit);
  CPtr array(MeshComponent bit) const { return const_cast<MeshBase*>(this)->array(bit); }
  Int elms(MeshComponent bit) const;

 private:
  Int& elmsRef(MeshComponent bit);
  Bool loadBody(File& f);
};

template <> struct IsRelocatable<MeshBase> : std::true_type {};

// Element size in bytes of a component bit's array.
Int MeshComponentSize(MeshComponent bit);

} // namespace ZR
