#pragma once
// Water meshes: one lake or river of a world area, kept in the area data's
// "Water" chunk and drawn by the world in the water mode (render mode 13).
// The surface is a mesh (its geometry on the CPU, for finding the water
// above a point, and its buffers on the GPU) with a box around it; the water
// reaches `depth` below the surface. A lake is still water, a river flows
// (the shader moves its surface along its texture coordinates). A mesh
// without a material takes the default one (`Water.material`).
//
// What `draw` does depends on `Water.pass`: 0 draws the surface, 1 asks the
// renderer for a mirror pass (flat meshes below the camera only), 2 offers
// the water above the camera as the one the camera may be under.
//
// The record (little-endian):
//
//   varint   version, 0
//   u8       lake (0 or 1)
//   f32      depth
//   6 x f32  box: min, max
//   ...      the surface geometry (the geometry record of mesh bodies)
//   ...      the GPU buffers (the buffer record of mesh bodies)
//   str      the material's file name relative to the area's folder
//            (signed-length string; empty: the default material)
//
// Main thread only.

#include "math/box.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_render.h"
#include "renderer/water_material.h"

namespace ZR {

class File;

class WaterMesh {
 public:
  Flt depth = 0;     // how far below the surface the water reaches
  Bool lake = false;  // still water; else a river
  Box box{Vec(0, 0, 0), Vec(0, 0, 0)};  // bounds of the surface
  MeshBase base;     // the surface on the CPU
  MeshRender render; // and on the GPU
  WaterMaterialPtr material;  // none: the default material

  WaterMesh() = default;
  WaterMesh(const WaterMesh&) = delete;
  WaterMesh& operator=(const WaterMesh&) = delete;

  // Empty: depth 0, a river, a zero box, no geometry, no material.
  WaterMesh& create();
  WaterMesh& del() { return create(); }
  // A surface from geometry (positions, triangles and quads): the box is
  // its bounds; false, with an empty mesh, when its buffers can not be made.
  Bool create(const MeshBase& surface, Bool lake, Flt depth, const WaterMaterialPtr& material = WaterMaterialPtr());

  // Flat: a surface at most 0.01 high, which mirrors as one plane.
  Bool flat() const { return box.max.y - box.min.y <= 0.01f; }

  // The record; path is the folder the material's name is relative to.
  // A failed load empties the mesh. loadData reads the record alone and
  // gives the material's name unresolved (load finds it in the cache; a
  // material that can not be loaded leaves the default one).
  Bool save(File& f, const Str& path) const;
  Bool load(File& f, const Str& path);
  Bool loadData(File& f, Str& material_name);

  // By `Water.pass`: the surface drawn, a mirror requested, or the water
  // above the camera offered.
  void draw() const;
  // Whether pos lies in this water: inside the box's xz, at most at its top,
  // at least down to depth below its bottom, and under the surface (a flat
  // surface: under one of its faces). depth receives how far below the
  // surface pos lies.
  Bool under(const Vec& pos, Flt* depth = nullptr) const;

 private:
  const WaterMaterial& materialUsed() const;
};
// Areas keep their water meshes in a list that moves them as raw bytes.
template <> struct IsRelocatable<WaterMesh> : std::true_type {};

} // namespace ZR
