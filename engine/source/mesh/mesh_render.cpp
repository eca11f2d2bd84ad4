// Building a MeshRender from geometry (with bone splits), copying, merging,
// repairing older data and reading its bounds.
//
// Sections: record | buffers | building | bone splits | copy and merge | older data

#include "mesh/mesh_render.h"

#include <climits>
#include <cstring>

#include "core/exit.h"
#include "core/mem_c.h"
#include "core/mem_t.h"
#include "core/memory.h"
#include "graphics/display.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_index.h"
#include "mesh/mesh_render_packing.h"

namespace ZR {

/******************************************************************************/
// Record

void Swap(MeshRender& a, MeshRender& b) { Swap(&a, &b, sizeof(MeshRender)); }

MeshRender& MeshRender::del() {
  vb.del();
  ib.del();
  Free(splits);
  flags = 0;
  tris = split_count = 0;
  components = 0;
  format = nullptr;
  return *this;
}

void AllocMeshRenderSplits(MeshRenderSplit*& dest, Int n) {
  dest = n > 0 ? static_cast<MeshRenderSplit*>(Alloc(MemBytes(UInt(n), sizeof(MeshRenderSplit)))) : nullptr;
}

Bool MeshRender::packingFits() const {
  return vb.vtxs() == 0 || VertexPacking(components, flags).size <= vb.vtxSize();
}

Int MeshRender::vertexOffset(MeshComponent component) const {
  return VertexOffset(components, compressed(), component);
}

Bool MeshRender::getBox(Box& box) const {
  auto& v = const_cast<VertexBuffer&>(vb);  // reading changes only the lock state
  if ((components & COMP_POSITION) && v.vtxSize() >= Int(sizeof(Vec)) && v.vtxs() > 0)
    if (const Byte* d = v.lockRead()) {
      Vec p;
      std::memcpy(&p, d, sizeof(p));
      box.min = box.max = p;
      for (Int i = 1, n = v.vtxs(), stride = v.vtxSize(); i < n; ++i) {
        std::memcpy(&p, d + size_t(i) * stride, sizeof(p));
        box.include(p);
      }
      v.unlock();
      return true;
    }
  box.zero();
  return false;
}

/******************************************************************************/
// Buffers

// Static buffers for vtxs vertexes of comps and tri_count triangles, the
// packing's format (looked up only when the packing changes), and the fields
// of a record without splits. Without a device nothing is made: the format
// cache could not make a layout either.
Bool MeshRender::createBuffers(Int vtxs, Long tri_count, MeshComponent comps, Bool compress) {
  VertexCompress vc = compress ? VertexCompress(VTX_COMPRESS_NRM_TAN) : 0u;
  if (!Display.created() || tri_count * 3 > INT_MAX || !vb.create(vtxs, comps, vc) ||
      !ib.create(Int(tri_count * 3), vtxs < 65537)) {
    del();
    return false;
  }
  if (comps != components || compress != compressed() || !format)
    format = comps ? GetVertexFormat(comps, vc) : nullptr;  // no components: nothing to draw, no layout
  tris = Int(tri_count);
  components = comps;
  flags = (compress ? RENDER_COMPRESSED : 0) | RENDER_SIGNED;
  Free(splits);
  split_count = 0;
  return true;
}

/******************************************************************************/
// Building

Bool MeshRender::createDirect(const MeshBase& base, MeshComponent flag_and, Bool compress) {
  MeshComponent have = base.flag(), comps = have & flag_and & COMP_UPLOADED;
  Int v = base.vtx.elms();
  // Only faces with corners take part: a face group without its index array
  // has nothing to write.
  Int t = base.tri.ind ? base.tri.elms() : 0, q = base.quad.ind ? base.quad.elms() : 0;
  if (!createBuffers(v, Long(t) + 2 * Long(q), comps, compress)) return false;

  if (Byte* to = vb.bytes() ? vb.lock(LockMode::Write) : nullptr) {
    VertexPacking p(comps, flags);
    const MeshVtxs& s = base.vtx;
    UnpackedVertex u;
    DefaultVertex(u);
    for (Int i = 0, stride = vb.vtxSize(); i < v; ++i, to += stride) {
      if (s.pos) u.pos = s.pos[i];
      if (s.nrm) u.nrm = s.nrm[i];
      if (s.tan) u.tan = s.tan[i];
      if (s.bin) u.bin = s.bin[i];
      if (s.hlp) u.hlp = s.hlp[i];
      if (s.tex0) u.tex[0] = s.tex0[i];
      if (s.tex1) u.tex[1] = s.tex1[i];
      if (s.tex2) u.tex[2] = s.tex2[i];
      if (s.bone) u.bone = s.bone[i];
      if (s.weight) u.weight = s.weight[i];
      if (s.size) u.size = s.size[i];
      if (s.material) u.material = s.material[i];
      if (s.color) u.color = s.color[i];
      WriteVertex(p, to, u, have, false);
    }
    vb.unlock();
  }
  if (Byte* to = ib.lock(LockMode::Write)) {
    SetFaceIndexes(to, base.tri.ind, t, base.quad.ind, q, ib.bit16());
    ib.unlock();
  }
  return true;
}

Bool MeshRender::create(const MeshBase& base, MeshComponent flag_and, Bool optimize, Bool compress) {
  Bool split = false;
  if ((flag_and & COMP_BONE_INDICES) && base.vtx.bone)
    for (Int i = 0, n = base.vtx.elms(); i < n && !split; ++i) {
      const ByteVec4& b = base.vtx.bone[i];
      split = Max(Max(b.x, b.y), Max(b.z, b.w)) >= MeshRenderSplitBones;
    }
  if (!(split ? createSplit(base, flag_and, compress) : createDirect(base, flag_and, compress))) return false;
  if (optimize) this->optimize(true, true);
  return true;
}

/******************************************************************************/
// Bone splits

namespace {
// A split being filled: the bones it has accepted, and those a face would
// add (each once).
struct SplitPart {
  Int bone_count = 0, temps = 0;
  Byte used[256] = {};
  Byte temp[16];

  // Collects the face's bones this split lacks; whether they fit.
  Bool addTemp(const Byte* bones, Int n) {
    temps = 0;
    for (Int i = 0; i < n; ++i) {
      Byte b = bones[i];
      if (used[b] || std::memchr(temp, b, size_t(temps))) continue;
      if (temps == Elms(temp)) Exit("SplitPart.addTemp");
      temp[temps++] = b;
    }
    return bone_count + temps <= MeshRenderSplitBones;
  }
  // Accepts the bones of the last addTemp.
  void add() {
    for (Int i = 0; i < temps; ++i) used[temp[i]] = 1;
    bone_count += temps;
  }
};

// The bones a face counts: those of its corners with a non-zero weight
// (every one when there are no weights). At most 16.
Int FaceBones(const MeshBase& base, const Int* corners, Int n, Byte (&out)[16]) {
  Int count = 0, vtxs = base.vtx.elms();
  for (Int c = 0; c < n; ++c) {
    Int v = corners[c];
    if (!InRange(v, vtxs)) continue;
    const Byte* b = &base.vtx.bone[v].x;
    const Byte* w = base.vtx.weight ? &base.vtx.weight[v].x : nullptr;
    for (Int k = 0; k < 4; ++k)
      if (!w || w[k]) out[count++] = b[k];
  }
  return count;
}
} // namespace

Bool MeshRender::createSplit(const MeshBase& base, MeshComponent flag_and, Bool compress) {
  Int t = base.tri.ind ? base.tri.elms() : 0, q = base.quad.ind ? base.quad.elms() : 0;
  Memc<SplitPart> parts;
  Memt<Int> tri_split, quad_split;
  tri_split.setNum(t);
  quad_split.setNum(q);
  auto place = [&](const Int* corners, Int n) {
    Byte bones[16];
    Int count = FaceBones(base, corners, n, bones);
    for (Int s = 0; s < parts.elms(); ++s)
      if (parts[s].addTemp(bones, count)) {
        parts[s].add();
        return s;
      }
    SplitPart& p = parts.New();
    p.addTemp(bones, count);
    p.add();
    return parts.elms() - 1;
  };
  for (Int i = 0; i < t; ++i) tri_split[i] = place(&base.tri.ind[i].x, 3);
  for (Int i = 0; i < q; ++i) quad_split[i] = place(&base.quad.ind[i].x, 4);

  // Each split's faces with their own vertexes, quads as triangles.
  Int n = parts.elms();
  Memc<MeshBase> geos;
  geos.setNum(n);
  MeshRenderSplit* recs;
  AllocMeshRenderSplits(recs, n);
  Memt<Bool> tri_sel, quad_sel;
  tri_sel.setNum(t);
  quad_sel.setNum(q);
  for (Int s = 0; s < n; ++s) {
    for (Int i = 0; i < t; ++i) tri_sel[i] = (tri_split[i] == s);
    for (Int i = 0; i < q; ++i) quad_sel[i] = (quad_split[i] == s);
    MeshBase& g = geos[s];
    base.copyFaces(g, Memp<Bool>(), tri_sel, quad_sel, flag_and);
    g.quadToTri(2.0f);
    MeshRenderSplit& r = recs[s];
    Zero(r.bones, sizeof(r.bones));
    r.vtxs = g.vtx.elms();
    r.tris = g.tri.elms();
    r.bone_count = 0;
    for (Int b = 0; b < 256; ++b)
      if (parts[s].used[b]) r.bones[r.bone_count++] = Byte(b);
  }

  Memt<const MeshBase*> list;
  list.setNum(n);
  for (Int s = 0; s < n; ++s) list[s] = &geos[s];
  MeshBase merged;
  merged.create(list.data(), n, COMP_ALL, false);
  geos.del();
  if (!createDirect(merged, COMP_ALL, compress)) {
    Free(recs);
    return false;
  }
  splits = recs;
  split_count = n;
  return true;
}

/******************************************************************************/
// Copy and merge

Bool MeshRender::create(const MeshRender& src) {
  if (&src == this) return true;
  del();
  if (!vb.create(src.vb) || !ib.create(src.ib)) {
    del();
    return false;
  }
  flags = src.flags;
  tris = src.tris;
  components = src.components;
  format = src.format;
  split_count = Max(src.split_count, 0);
  AllocMeshRenderSplits(splits, split_count);
  Copy(splits, src.splits, split_count * Int(sizeof(MeshRenderSplit)));
  return true;
}

namespace {
// Triangles of a source that its index buffer really holds.
Int SourceTris(const MeshRender& r) { return Max(0, Min(r.tris, r.ib.indexes() / 3)); }
} // namespace

Bool MeshRender::create(const MeshRender* const* src, Int n, MeshComponent flag_and, Bool optimize, Bool compress) {
  if (!src) n = 0;
  Bool any_splits = false;
  for (Int i = 0; i < n; ++i) any_splits |= (src[i] && src[i]->split_count > 0);

  // Split records tie vertexes and triangles to runs of bones: the merged
  // geometry is split anew.
  if (any_splits) {
    Memc<MeshBase> bases;
    for (Int i = 0; i < n; ++i)
      if (const MeshRender* r = src[i]) {
        MeshBase& b = bases.New();
        if (!b.setVtxsFromBuffer(*r, r->components, r->flags, r->splits, r->split_count, flag_and) ||
            !b.setTrisFromBuffer(const_cast<IndexBuffer&>(r->ib))) {
          del();
          return false;
        }
      }
    Memt<const MeshBase*> list;
    list.setNum(bases.elms());
    for (Int i = 0; i < bases.elms(); ++i) list[i] = &bases[i];
    MeshBase merged;
    merged.create(list.data(), list.elms(), COMP_ALL, false);
    bases.del();
    return create(merged, flag_and, optimize, compress);
  }

  // A source whose packing overruns its vertexes cannot be read: refused
  // before the result's buffers are sized by the counts it claims.
  Long v = 0, t = 0;
  MeshComponent comps = 0;
  for (Int i = 0; i < n; ++i)
    if (const MeshRender* r = src[i]) {
      if (!r->packingFits()) {
        del();
        return false;
      }
      v += r->vtxs();
      t += SourceTris(*r);
      comps |= r->components;
    }
  comps &= flag_and & COMP_UPLOADED;
  MeshRender tmp;
  if (v > INT_MAX || !tmp.createBuffers(Int(v), t, comps, compress)) {
    del();
    return false;
  }
  Bool ok = true;

  // Vertexes: whole blocks where the packings match, else one by one.
  if (tmp.vb.bytes()) {
    Byte* to = tmp.vb.lock(LockMode::Write);
    ok = to != nullptr;
    VertexPacking dp(comps, tmp.flags);
    Int dstride = tmp.vb.vtxSize();
    UnpackedVertex u;
    for (Int i = 0; i < n && ok; ++i) {
      const MeshRender* r = src[i];
      if (!r || !r->vtxs()) continue;
      auto& sv = const_cast<VertexBuffer&>(r->vb);  // reading changes only the lock state
      VertexPacking sp(r->components, r->flags);
      Int count = sv.vtxs(), sstride = sv.vtxSize();
      const Byte* from = nullptr;
      if (sv.bytes() && !(from = sv.lockRead())) {
        ok = false;
        break;
      }
      if (from && sp.comps == comps && sstride == dstride && sp.compressed == compress && !sp.offset_form) {
        std::memcpy(to, from, size_t(count) * dstride);
      } else {
        for (Int k = 0; k < count; ++k) {
          if (from) ReadVertex(sp, from + size_t(k) * sstride, u);
          else DefaultVertex(u);
          WriteVertex(dp, to + size_t(k) * dstride, u, from ? sp.comps : 0, sp.compressed);
        }
      }
      if (from) sv.unlock();
      to += size_t(count) * dstride;
    }
    if (tmp.vb.lockCount()) tmp.vb.unlock();
  }

  // Indexes, moved past the vertexes of the sources before.
  if (ok && tmp.ib.indexes()) {
    Byte* to = tmp.ib.lock(LockMode::Write);
    ok = to != nullptr;
    Bool bit16 = tmp.ib.bit16();
    Int at = 0;
    UInt offset = 0;
    for (Int i = 0; i < n && ok; ++i) {
      const MeshRender* r = src[i];
      if (!r) continue;
      if (Int count = SourceTris(*r) * 3) {
        auto& si = const_cast<IndexBuffer&>(r->ib);
        const Byte* from = si.lockRead();
        if (!from) {
          ok = false;
          break;
        }
        for (Int k = 0; k < count; ++k, ++at) SetIndex(to, bit16, at, GetIndex(from, si.bit16(), k) + offset);
        si.unlock();
      }
      offset += UInt(r->vtxs());
    }
    if (tmp.ib.lockCount()) tmp.ib.unlock();
  }

  if (!ok) {
    del();
    return false;
  }
  if (optimize) tmp.optimize(true, true);
  Swap(*this, tmp);  // tmp takes the old buffers away with it
  return true;
}

/******************************************************************************/
// Older data

MeshRender& MeshRender::upgrade() {
  Bool to_signed = (flags & RENDER_COMPRESSED) && !(flags & RENDER_SIGNED) &&
                   (components & (COMP_NORMAL | COMP_TANGENT | COMP_BINORMAL));
  Bool to_mesh_bones = split_count > 0 && splits && (flags & RENDER_LOCAL_BONES) && (components & COMP_BONE_INDICES);
  if (!(to_signed || to_mesh_bones) || !packingFits()) return *this;
  Byte* data = vb.lock(LockMode::ReadWrite);
  if (!data) return *this;
  VertexPacking p(components, flags);
  Int n = vb.vtxs(), stride = vb.vtxSize();
  if (to_signed)
    for (Int off : {p.nrm, p.tan})
      if (off >= 0)
        for (Int i = 0; i < n; ++i) {
          Byte* b = data + size_t(i) * stride + off;
          for (Int k = 0; k < 4; ++k) b[k] = Byte(b[k] - 128);
        }
  if (to_mesh_bones) LocalBonesToMesh(data + p.bone, stride, n, splits, split_count);
  vb.unlock();
  flags = Byte((flags | RENDER_SIGNED) & ~RENDER_LOCAL_BONES);
  return *this;
}

} // namespace ZR
