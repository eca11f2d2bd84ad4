#pragma once
// ClothMesh: the shared, loaded description of a piece of cloth. Its rest
// geometry, buffers to draw it unsimulated, a material, the triangle indexes
// that draw simulated vertexes, two sets of techniques (one for its own
// vertex layout, one for the layout of simulated vertexes: position, normal,
// texture set 0) and an optional skeleton link.
//
// The physics module simulates cloth objects made from a cloth mesh; they
// register in its object list and are released, under the physics lock,
// when it is deleted. Nothing makes cloth objects yet: the physics layer
// links no soft-body simulation, so only the interface exists.
//
// Cloth meshes are shared through the "Cloth Mesh" cache (`ClothMeshes`) and
// loaded from "CLMS" files (names resolved against the file's folder; our
// writer of every version is tools/cloth):
//
//   4 bytes "CLMS", varint version, then
//   0  material name (Str32); geometry body; buffer body; the cloth
//      indexes are built from the geometry's triangles
//   1  as 0, then the bone map's older form and the skeleton's name (Str32)
//   2  material name; geometry body; buffer body; the cloth indexes as an
//      index buffer record; the bone map's older form; skeleton name
//
// (geometry body: mesh/mesh_base.h; buffer body: mesh/mesh_render.h; index
// buffer record: graphics/vertex_index_buffer.h). Stored cloth indexes must
// name vertexes of the geometry: a file with one at or past its vertex
// count fails to load.
//
// `drawSimulated` belongs to the renderer, which defines it beside the mesh
// draws (renderer/mesh_draw.cpp).

#include "core/mem_c.h"
#include "graphics/shader_pass.h"
#include "mesh/bone_map.h"
#include "mesh/material.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_render.h"

namespace ZR {

// A simulated piece of cloth, owned by the physics module.
class ClothObject {
 public:
  // Frees the object; called under the physics lock while physics exists.
  virtual void release() = 0;
  // Its simulated vertexes (position, normal, texture set 0; the stride is
  // the buffer's vertex size), in a dynamic buffer.
  virtual const VertexBuffer& vertexes() const = 0;

 protected:
  ~ClothObject() = default;
};

// The vertex components of simulated cloth vertexes.
constexpr MeshComponent ClothComponents = MeshComponent(COMP_POSITION | COMP_NORMAL | COMP_TEXCOORD0);

class ClothMesh {
 public:
  MeshBase base;                // the rest geometry
  MeshRender render;            // to draw it as a plain mesh
  Memc<ClothObject*> objects;   // made from this mesh, released by del
  MaterialPtr material;
  IndexBuffer clothIndices;     // triangles of simulated vertexes
  ShaderTech* tech[RenderPasses] = {};       // per pass, for render's components
  ShaderTech* clothTech[RenderPasses] = {};  // per pass, for ClothComponents
  ForwardShaderSet* forward = nullptr;
  ForwardShaderSet* clothForward = nullptr;
  BoneMap boneMap;              // the bones the geometry's bone indices name

  ClothMesh() = default;
  ~ClothMesh() { del(); }
  ClothMesh(const ClothMesh&) = delete;
  ClothMesh& operator=(const ClothMesh&) = delete;

  ClothMesh& del();
  // "CLMS" by name (pak set, then disk) or from a file; path: the folder
  // names are resolved against. Another magic, an unknown version or a
  // damaged body leave the cloth mesh empty and give false; a missing
  // material or skeleton ends the program once the rest read well.
  Bool load(const Str& name);
  Bool load(File& f, CChar* path);

  ClothMesh& setShader();
  Skeleton* skeleton() const { return _skeleton; }
  // Links the skeleton and renumbers the bone indices from the bone map to
  // its bones (by name) when they differ; the map becomes its bones.
  ClothMesh& skeleton(Skeleton* skel);
  ClothMesh& remapBones(const Memp<Byte>& old_to_new, Bool also_bone_map);

  // Binds the object's vertexes and clothIndices and draws every index; the
  // caller has bound the technique and the material (renderer).
  void drawSimulated(const ClothObject& object) const;

 private:
  Skeleton* _skeleton = nullptr;  // uncounted link to a "Skeleton" cache element

  friend struct ClothMeshReader;
};
template <> struct IsRelocatable<ClothMesh> : std::true_type {};

// Reads a "CLMS" file as load does, but the material and skeleton it names
// are read and dropped, not required, and no technique is chosen: checking
// damaged files.
Bool ReadClothMeshFile(File& f, ClothMesh& cloth);

extern Cache<ClothMesh> ClothMeshes;  // "Cloth Mesh"

// The display's re-selection of techniques (`Display::setShader`) for every
// cached cloth mesh.
void ClothMeshesSetShader();

} // namespace ZR
