// Drawing a MeshRender: binding its buffers and drawing its triangles, split
// by split. Split records come from files unchecked, so each is weighed
// against the buffers here, where a wrong one would make the GPU read past
// them.

#include "graphics/display.h"
#include "mesh/mesh_render.h"

namespace ZR {

const MeshRender& MeshRender::set() const {
  Gpu::setVertexBuffer(0, vb.buffer(), vb.vtxSize(), 0);
  Gpu::setIndexBuffer(ib.buffer(), ib.bit16(), 0);
  Display.setInputLayout(format ? format->layout : nullptr);
  return *this;
}

// Calls draw(first index, indexes) for every split that lies inside the
// buffers, in order, stopping at the first that does not.
template <typename Draw> static Int EachSplit(const MeshRender& r, Draw draw) {
  if (!r.drawable()) return 0;
  Int indexes = r.ib.indexes() / 3 * 3;
  if (r.split_count <= 0) {
    draw(0, indexes);
    return 1;
  }
  Long tri = 0, vtx = 0;
  Int calls = 0;
  for (Int i = 0; i < r.split_count; i++) {
    const MeshRenderSplit& s = r.splits[i];
    if (s.tris < 0 || s.vtxs < 0 || tri + s.tris > indexes / 3 || vtx + s.vtxs > r.vb.vtxs()) break;
    if (s.tris) {
      draw(Int(tri * 3), s.tris * 3);
      calls++;
    }
    tri += s.tris;
    vtx += s.vtxs;
  }
  return calls;
}

Int MeshRender::draw() const {
  return EachSplit(*this, [](Int first, Int count) { Gpu::drawIndexed(count, first, 0); });
}

Int MeshRender::drawInstanced(Int instances) const {
  if (instances <= 1) return instances == 1 ? draw() : 0;
  return EachSplit(*this, [&](Int first, Int count) { Gpu::drawIndexedInstanced(count, instances, first, 0, 0); });
}

} // namespace ZR
