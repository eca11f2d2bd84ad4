// Geometry read back from a MeshRender's GPU buffers: the packed vertexes
// unpacked into vertex arrays, the index buffer into triangles.

#include "core/memory.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_render.h"
#include "mesh/mesh_render_packing.h"

namespace ZR {

MeshBase& MeshBase::create(const MeshRender& render, MeshComponent flag_and) {
  del();
  if (setVtxsFromBuffer(render, render.components, render.flags, render.splits, render.split_count, flag_and))
    setTrisFromBuffer(const_cast<IndexBuffer&>(render.ib));  // reading changes only the lock state
  return *this;
}

// Only the uploaded components are read: the others have no bytes in a
// vertex, and an array included for them would stay uninitialised. A
// packing larger than the buffer's vertex size (a damaged record) is refused
// rather than read past the buffer's end.
// Vertexes of which nothing asked for is stored (a render without
// components holds vertexes of no bytes) still count: the triangles name
// them, and a merge moves the next geometry's indexes past them. Geometry
// holds a vertex count only with an array, so they get the default position
// when positions are asked for.
Bool MeshBase::setVtxsFromBuffer(const MeshRender& render, MeshComponent vtx_flags, Byte compress,
                                 const MeshRenderSplit* splits, Int split_count, MeshComponent flag_and) {
  exclude(COMP_VERTEX_MASK);
  auto& vb = const_cast<VertexBuffer&>(render.vb);
  if (!vb.vtxs()) return true;
  VertexPacking p(vtx_flags, compress);
  if (p.size > vb.vtxSize()) return false;
  if (!(p.comps & flag_and)) {
    vtx._elms = vb.vtxs();
    include(flag_and & COMP_POSITION);
    if (vtx.pos) Zero(vtx.pos, vtx._elms * Int(sizeof(Vec)));
    return true;
  }
  const Byte* from = vb.lockRead();
  if (!from) return false;
  vtx._elms = vb.vtxs();
  include(p.comps & flag_and);
  UnpackedVertex u;
  for (Int i = 0, stride = vb.vtxSize(); i < vtx._elms; ++i) {
    ReadVertex(p, from + size_t(i) * stride, u);
    if (vtx.pos) vtx.pos[i] = u.pos;
    if (vtx.nrm) vtx.nrm[i] = u.nrm;
    if (vtx.tan) vtx.tan[i] = u.tan;
    if (vtx.bin) vtx.bin[i] = u.bin;
    if (vtx.hlp) vtx.hlp[i] = u.hlp;
    if (vtx.tex0) vtx.tex0[i] = u.tex[0];
    if (vtx.tex1) vtx.tex1[i] = u.tex[1];
    if (vtx.tex2) vtx.tex2[i] = u.tex[2];
    if (vtx.bone) vtx.bone[i] = u.bone;
    if (vtx.weight) vtx.weight[i] = u.weight;
    if (vtx.size) vtx.size[i] = u.size;
    if (vtx.material) vtx.material[i] = u.material;
    if (vtx.color) vtx.color[i] = u.color;
  }
  vb.unlock();
  if ((compress & RENDER_LOCAL_BONES) && splits && vtx.bone)
    LocalBonesToMesh(&vtx.bone->x, sizeof(ByteVec4), vtx._elms, splits, split_count);
  return true;
}

Bool MeshBase::setTrisFromBuffer(IndexBuffer& ib) {
  exclude(COMP_EDGE_FACES | COMP_TRI_MASK | COMP_QUAD_MASK);
  Int n = ib.indexes() / 3;
  if (n < 1) return true;
  const Byte* from = ib.lockRead();
  if (!from) return false;
  tri._elms = n;
  include(COMP_TRI_VERTICES);
  if (ib.bit16()) Copy16To32(tri.ind, from, n * 3);
  else Copy(tri.ind, from, n * 3 * Int(sizeof(Int)));
  ib.unlock();
  return true;
}

} // namespace ZR
