// Sections: cloth mesh | files | globals
// (drawing simulated cloth is the renderer's: renderer/mesh_draw.cpp)

#include "mesh/cloth_mesh.h"
#include "core/global_order.h"

#include <cstring>

#include "core/file.h"
#include "core/util.h"
#include "mesh/mesh_index.h"
#include "mesh/mesh_shader.h"
#include "mesh/physics_step.h"
#include "mesh/skeleton.h"

namespace ZR {

/******************************************************************************/
// Cloth mesh

ClothMesh& ClothMesh::del() {
  if (objects.elms()) {
    // The objects belong to the physics world: without it they are gone.
    if (PhysicsStepSeam.worldExists() && PhysicsStepSeam.lock && PhysicsStepSeam.unlock) {
      PhysicsStepSeam.lock();
      for (ClothObject* o : objects) o->release();
      PhysicsStepSeam.unlock();
    }
    objects.clear();
  }
  base.del();
  render.del();
  clothIndices.del();
  boneMap.del();
  material.clear();
  for (Int i = 0; i < RenderPasses; i++) tech[i] = clothTech[i] = nullptr;
  forward = clothForward = nullptr;
  _skeleton = nullptr;
  return *this;
}

ClothMesh& ClothMesh::setShader() {
  UInt flags = render.components;
  for (Int i = RenderPasses - 1; i >= 0; i--) tech[i] = GetDefaultShader(i, material(), flags, 0, true);
  for (Int i = RenderPasses - 1; i >= 0; i--) clothTech[i] = GetDefaultShader(i, material(), ClothComponents, 0, true);
  forward = GetForwardShaders(material(), flags, 0, true);
  clothForward = GetForwardShaders(material(), ClothComponents, 0, true);
  return *this;
}

ClothMesh& ClothMesh::skeleton(Skeleton* skel) {
  _skeleton = skel;
  if (!skel || (!skel->bones.elms() && !skel->points.elms()) || boneMap.same(*skel)) return *this;
  if (boneMap.bones()) {
    Memc<Byte> table;
    boneMap.setRemap(*skel, table);
    remapBones(table, false);
  }
  boneMap.create(*skel);
  return *this;
}

ClothMesh& ClothMesh::remapBones(const Memp<Byte>& old_to_new, Bool also_bone_map) {
  base.remapBones(old_to_new);
  if (render.vtxs() || render.tris) {
    MeshBase read;
    read.create(render);
    read.remapBones(old_to_new);
    render.create(read, COMP_ALL, true, true);
  }
  if (also_bone_map) boneMap.remap(old_to_new);
  return *this;
}

/******************************************************************************/
// Files

namespace {

constexpr UInt ClothMeshVersion = 2;

// The triangles of the geometry as cloth indexes: 16-bit up to 65536
// vertexes.
Bool BuildClothIndices(IndexBuffer& ib, const MeshBase& base) {
  Int n = base.tri.elms() * 3;
  if (!ib.create(n, base.vtx.elms() <= 65536)) return false;
  if (!n) return true;
  Byte* data = ib.lock(LockMode::Write);
  if (!data) return false;
  SetFaceIndexes(data, base.tri.ind, base.tri.elms(), nullptr, 0, ib.bit16());
  ib.unlock();
  return true;
}

// Stored indexes are drawn against the simulated vertexes, made from the
// geometry: each must name one of its vertexes.
Bool IndexesWithin(IndexBuffer& ib, Int vtxs) {
  if (!ib.indexes()) return true;
  const Byte* data = ib.lockRead();
  if (!data) return false;
  Bool ok = true;
  for (Int i = 0, n = ib.indexes(); i < n && ok; i++) ok = GetIndex(data, ib.bit16(), i) < UInt(vtxs);
  ib.unlock();
  return ok;
}

// A name in the 32-bit count form, whole: the File would cut a name that
// runs past its end to what is left, and a damaged file must not name
// something else.
Bool WholeStr32(File& f, Str& name) {
  UInt count = f.getT<UInt>();
  Long bytes = Long(count & 0x7FFFFFFF) * ((count & 0x80000000u) ? 2 : 1);
  if (!f.ok() || bytes > f.left()) return false;
  f.pos(f.pos() - 4);
  f.getStr32(name);
  return f.ok();
}

} // namespace

// The body after the magic. The names are read first and required (with
// resolve) only once everything else read well.
struct ClothMeshReader {
  static Bool read(File& f, ClothMesh& c, CChar* path, Bool resolve) {
    c.del();
    UInt version = f.getVarUInt();
    if (!f.ok() || version > ClothMeshVersion) return false;
    Str material, skeleton;
    if (!WholeStr32(f, material) || !c.base.load(f) || !c.render.loadData(f)) return false;
    if (version == 2) {
      if (!c.clothIndices.load(f) || !IndexesWithin(c.clothIndices, c.base.vtx.elms())) return false;
    } else if (!BuildClothIndices(c.clothIndices, c.base)) {
      return false;
    }
    if (version >= 1) {
      if (!c.boneMap.loadOld(f) || !WholeStr32(f, skeleton)) return false;
    }
    if (!f.ok()) return false;
    if (resolve) {
      if (material.is()) c.material.require(material, path);
      if (skeleton.is()) c.skeleton(Skeletons.require(skeleton(), path, false));
      c.setShader();
    }
    return true;
  }
};

Bool ClothMesh::load(File& f, CChar* path) {
  Byte m[4];
  if (f.get(m, 4) && !std::memcmp(m, "CLMS", 4) && ClothMeshReader::read(f, *this, path, true) && f.ok()) return true;
  del();
  return false;
}

Bool ClothMesh::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f, GetPath(name)());
  del();
  return false;
}

Bool ReadClothMeshFile(File& f, ClothMesh& cloth) {
  Byte m[4];
  if (f.get(m, 4) && !std::memcmp(m, "CLMS", 4) && ClothMeshReader::read(f, cloth, nullptr, false) && f.ok())
    return true;
  cloth.del();
  return false;
}

/******************************************************************************/
// Globals

Cache<ClothMesh> ClothMeshes ZR_GLOBAL(ClothMeshes)("Cloth Mesh", 64,
                                                    [](ClothMesh& c, const Str& name) { return c.load(name); });
ZR_GLOBAL_CACHE(ClothMeshes);

void ClothMeshesSetShader() {
  ClothMeshes.lock();
  for (Int i = 0; i < ClothMeshes.elms(); i++) ClothMeshes[i]->setShader();
  ClothMeshes.unlock();
}

} // namespace ZR
