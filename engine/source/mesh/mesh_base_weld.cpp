// Equal vertices: the duplicate search over a grid of cells, welding, and the
// removal of faces left without area.

#include "mesh/mesh_base.h"

#include "core/mem_t.h"
#include "core/memory.h"
#include "mesh/mesh_buckets.h"
#include "mesh/mesh_index.h"

namespace ZR {

/******************************************************************************/
// Duplicates.

namespace {
// The components besides the position that two vertices must share.
struct VtxCompare {
  const MeshVtxs& v;
  MeshComponent flags;
  Flt nrm_cos;

  static Bool Near(Flt a, Flt b) { return std::fabs(a - b) <= EPS; }
  static Bool Near(const Vec2& a, const Vec2& b) { return Near(a.x, b.x) && Near(a.y, b.y); }
  static Bool Near(const Vec& a, const Vec& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
  template <typename T> static Bool Same(const T& a, const T& b) { return EqualMem(&a, &b, sizeof(T)); }

  Bool operator()(Int i, Int j) const {
    if ((flags & COMP_NORMAL) && Dot(v.nrm[i], v.nrm[j]) < nrm_cos) return false;
    if ((flags & COMP_TANGENT) && Dot(v.tan[i], v.tan[j]) < nrm_cos) return false;
    if ((flags & COMP_BINORMAL) && Dot(v.bin[i], v.bin[j]) < nrm_cos) return false;
    if ((flags & COMP_HELPER_POSITION) && !Near(v.hlp[i], v.hlp[j])) return false;
    if ((flags & COMP_TEXCOORD0) && !Near(v.tex0[i], v.tex0[j])) return false;
    if ((flags & COMP_TEXCOORD1) && !Near(v.tex1[i], v.tex1[j])) return false;
    if ((flags & COMP_TEXCOORD2) && !Near(v.tex2[i], v.tex2[j])) return false;
    if ((flags & COMP_SIZE) && !Near(v.size[i], v.size[j])) return false;
    if ((flags & COMP_BONE_WEIGHTS) && !Same(v.weight[i], v.weight[j])) return false;
    if ((flags & COMP_BONE_INDICES) && !Same(v.bone[i], v.bone[j])) return false;
    if ((flags & COMP_MATERIAL_WEIGHTS) && !Same(v.material[i], v.material[j])) return false;
    if ((flags & COMP_COLOR) && !Same(v.color[i], v.color[j])) return false;
    if ((flags & COMP_VERTEX_FLAGS) && v.flag[i] != v.flag[j]) return false;
    return true;
  }
};
} // namespace

MeshBase& MeshBase::setVtxDup(MeshComponent flags, Flt pos_eps, Flt nrm_cos) {
  if (!vtx.pos || !vtx._elms) return *this;
  include(COMP_DUPLICATE);
  Int n = vtx._elms;
  const Vec* pos = vtx.pos;
  Int* dup = vtx.dup;

  Box box;
  box.from(pos, n);
  BoxGrid grid;
  grid.set(box, n);
  IntVec cells = grid.cells;
  // Each vertex's cell, and which walked neighbours it lies near enough to
  // share a match with: within the tolerance of its cell's lower border on
  // an axis (bits 0-2), of the upper border in x and y (bits 3, 4). Cells passed over
  // can hold no match, so no result changes; the distance is measured in
  // cell units as the cell itself is found, with a margin far above the
  // rounding of that quotient. The cell is BoxGrid::cell's to the bit (a
  // division, not a product with the reciprocal, which puts some points on
  // a border one cell lower): the walk's order picks the representatives.
  Buckets b;
  b.create(cells.x * cells.y * cells.z, n);
  Memt<Byte> near;
  near.setNum(n);
  Vec inv(1 / grid.cell_size.x, 1 / grid.cell_size.y, 1 / grid.cell_size.z);
  Vec reach = inv * pos_eps + 1e-3f;
  auto axis = [](Flt f, Int cells, Flt reach, Int& c) {
    c = (f >= Flt(cells)) ? cells - 1 : (f > 0) ? Min(Int(f), cells - 1) : 0;  // outside: the border cell
    return Byte((c > 0 && !(f - Flt(c) > reach)) | (c + 1 < cells && !(Flt(c + 1) - f > reach)) << 3);
  };
  for (Int i = 0; i < n; ++i) {
    Vec f = (pos[i] - box.min) / grid.cell_size;
    Int cx, cy, cz;
    Byte x = axis(f.x, cells.x, reach.x, cx), y = axis(f.y, cells.y, reach.y, cy), z = axis(f.z, cells.z, reach.z, cz);
    near[i] = Byte((x & 1) | (y & 1) << 1 | (z & 1) << 2 | (x & 8) | (y & 8) << 1);
    Int cell = cx + cells.x * (cy + cells.y * cz);
    b.item_bucket[i] = cell;
    b.bucket[cell].elms++;
  }
  b.build();

  VtxCompare same{vtx, flags & flag() & 0xF80001FE, nrm_cos};
  auto match = [&](Int i, Int j) {
    const Vec &p = pos[i], &q = pos[j];
    return dup[j] == j && std::fabs(p.x - q.x) <= pos_eps && std::fabs(p.y - q.y) <= pos_eps &&
           std::fabs(p.z - q.z) <= pos_eps && (!same.flags || same(i, j));
  };
  // The neighbours walked before a cell, searched last listed first: the nine
  // of the layer below, the three of the row below, the one to the left.
  struct Offset {
    Int x, y, z;
  };
  static const Offset Before[13] = {
      {1, 1, -1}, {0, 1, -1}, {-1, 1, -1}, {1, 0, -1}, {0, 0, -1}, {-1, 0, -1}, {1, -1, -1},
      {0, -1, -1}, {-1, -1, -1}, {1, -1, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 0, 0},
  };
  for (Int z = 0, cell = 0; z < cells.z; ++z)
    for (Int y = 0; y < cells.y; ++y)
      for (Int x = 0; x < cells.x; ++x, ++cell) {
        const Buckets::Bucket& own = b.bucket[cell];
        for (Int k = 0; k < own.elms; ++k) {
          Int i = own.items[k], found = -1;
          if (Byte at = near[i])
            for (Int o = 0; o < 13 && found < 0; ++o) {
              const Offset& d = Before[o];
              if ((d.x < 0 && !(at & 1)) || (d.x > 0 && !(at & 8)) || (d.y < 0 && !(at & 2)) ||
                  (d.y > 0 && !(at & 16)) || (d.z < 0 && !(at & 4)))
                continue;
              const Buckets::Bucket& nb = b.bucket[(x + d.x) + cells.x * ((y + d.y) + cells.y * (z + d.z))];
              for (Int l = nb.elms - 1; l >= 0; --l)
                if (match(i, nb.items[l])) {
                  found = nb.items[l];
                  break;
                }
            }
          for (Int l = k - 1; l >= 0 && found < 0; --l)
            if (match(i, own.items[l])) found = own.items[l];
          dup[i] = (found >= 0) ? found : i;
        }
      }
  return *this;
}

/******************************************************************************/
// Welding.

namespace {
// The one triangle left of a quad whose corners a, b, c, d (renumbered)
// repeat: its corners by position in the quad, or false when fewer than
// three distinct corners remain.
Bool QuadRemainder(Int a, Int b, Int c, Int d, IntVec& corners) {
  if (a != b) {
    if (d != b && d != a) { corners.set(0, 1, 3); return true; }
    if (c != b) {
      if (c != a) { corners.set(0, 1, 2); return true; }
      return false;
    }
  } else if (c != b) {
    if (d == c || d == b) return false;
    corners.set(1, 2, 3);
    return true;
  }
  if (d != c && d != a && c != a) { corners.set(2, 3, 0); return true; }
  return false;
}

Bool AllDistinct(const IntVec4& q) {
  return q.x != q.y && q.x != q.z && q.x != q.w && q.y != q.z && q.y != q.w && q.z != q.w;
}
Bool AllDistinct(const IntVec& t) { return t.x != t.y && t.x != t.z && t.y != t.z; }

// Triangle arrays of a rebuilt geometry: `kept` triangles of src first, then
// the new ones (from quads). Arrays src lacked start as zeros.
void KeepTris(MeshBase& m, const MeshBase& src, const Memp<Bool>& keep) {
  for (MeshComponent bit : {COMP_TRI_VERTICES, COMP_TRI_NORMAL, COMP_TRI_FLAGS, COMP_TRI_ID})
    if (Ptr a = m.array(bit))
      if (!src.array(bit)) Zero(a, m.elms(bit) * MeshComponentSize(bit));
  m.copyTris(src, keep);
}
} // namespace

MeshBase& MeshBase::weldVtx(MeshComponent flags, Flt pos_eps, Flt nrm_cos, Bool remove_degenerate) {
  if (pos_eps < 0) return *this;
  setVtxDup(flags, pos_eps, nrm_cos);
  if (!vtx.dup) return *this;
  Int n = vtx._elms, reps = 0;
  Memt<Bool> is_rep;
  Memt<Int> remap;
  is_rep.setNum(n);
  remap.setNum(n);
  for (Int i = 0; i < n; ++i) {
    is_rep[i] = (vtx.dup[i] == i);
    if (is_rep[i]) remap[i] = reps++;
  }
  if (reps == n) {
    exclude(COMP_ADJACENCY);
    return *this;
  }
  for (Int i = 0; i < n; ++i) remap[i] = remap[vtx.dup[i]];  // a representative may come later
  exclude(COMP_ADJACENCY);
  auto renum = [&](Int v) { return InRange(v, n) ? remap[v] : -1; };

  // Quads that keep four corners stay; others leave at most one triangle.
  Memt<Bool> keep_quad;
  Memt<IntVec> quad_tri;  // x: quad, y: corner positions packed 0xabc
  keep_quad.setNum(quad._elms);
  for (Int i = 0; i < quad._elms; ++i) {
    IntVec4 r(0, 1, 2, 3);
    if (quad.ind) {
      const IntVec4& q = quad.ind[i];
      r.set(renum(q.x), renum(q.y), renum(q.z), renum(q.w));
    }
    keep_quad[i] = AllDistinct(r);
    IntVec c;
    if (!keep_quad[i] && QuadRemainder(r.x, r.y, r.z, r.w, c)) quad_tri.New().set(i, c.x | c.y << 4 | c.z << 8, 0);
  }
  Memt<Bool> keep_tri;
  keep_tri.setNum(tri._elms);
  Int tris = 0;
  for (Int i = 0; i < tri._elms; ++i) {
    IntVec r(0, 1, 2);
    if (tri.ind) r.set(renum(tri.ind[i].x), renum(tri.ind[i].y), renum(tri.ind[i].z));
    tris += keep_tri[i] = AllDistinct(r);
  }
  Memt<Bool> keep_edge;
  keep_edge.setNum(edge._elms);
  Int edges = 0;
  for (Int i = 0; i < edge._elms; ++i) edges += keep_edge[i] = !edge.ind || renum(edge.ind[i].x) != renum(edge.ind[i].y);

  MeshComponent comps = flag();
  Int new_tris = quad_tri.elms();
  if (new_tris) {
    if (comps & COMP_QUAD_NORMAL) comps |= COMP_TRI_NORMAL;
    if (comps & COMP_QUAD_FLAGS) comps |= COMP_TRI_FLAGS;
    if (comps & COMP_QUAD_ID) comps |= COMP_TRI_ID;
  }
  Int quads = 0;
  for (Int i = 0; i < quad._elms; ++i) quads += keep_quad[i];
  MeshBase m(reps, edges, tris + new_tris, quads, comps);
  m.copyVtxs(*this, is_rep).copyEdges(*this, keep_edge).copyQuads(*this, keep_quad);
  KeepTris(m, *this, keep_tri);
  for (Int k = 0; k < new_tris; ++k) {
    Int q = quad_tri[k].x, c = quad_tri[k].y, t = tris + k;
    const Int* corner = &quad.ind[q].x;
    m.tri.ind[t].set(corner[c & 15], corner[(c >> 4) & 15], corner[c >> 8]);
    if (m.tri.nrm) m.tri.nrm[t] = quad.nrm ? quad.nrm[q] : Vec(0, 0, 0);
    if (m.tri.flag) m.tri.flag[t] = quad.flag ? quad.flag[q] : 0;
    if (m.tri.id) m.tri.id[t] = quad.id ? quad.id[q] : -1;
  }
  RemapIndexes(remap, reinterpret_cast<Int*>(m.edge.ind), m.edge.ind ? m.edge._elms * 2 : 0);
  RemapIndexes(remap, reinterpret_cast<Int*>(m.tri.ind), m.tri.ind ? m.tri._elms * 3 : 0);
  RemapIndexes(remap, reinterpret_cast<Int*>(m.quad.ind), m.quad.ind ? m.quad._elms * 4 : 0);
  Swap(*this, m);
  if (remove_degenerate) removeDegenerateFaces();
  return *this;
}

/******************************************************************************/
// Degenerate faces.

MeshBase& MeshBase::removeDegenerateFaces() {
  if (!vtx.pos || (tri._elms && !tri.ind) || (quad._elms && !quad.ind)) return *this;
  const Vec* p = vtx.pos;
  auto valid = [p](Int a, Int b, Int c) { return Tri(p[a], p[b], p[c]).valid(); };

  Memt<Bool> keep_tri, keep_quad;
  keep_tri.setNum(tri._elms);
  keep_quad.setNum(quad._elms);
  Int tris = 0, quads = 0;
  for (Int i = 0; i < tri._elms; ++i) {
    const IntVec& t = tri.ind[i];
    tris += keep_tri[i] = AllDistinct(t) && valid(t.x, t.y, t.z);
  }
  Memt<IntVec> made;  // x: quad, y: its corners packed 0xabc
  for (Int i = 0; i < quad._elms; ++i) {
    const IntVec4& q = quad.ind[i];
    quads += keep_quad[i] = Quad(p[q.x], p[q.y], p[q.z], p[q.w]).valid();
    if (keep_quad[i]) continue;
    auto add = [&](Int a, Int b, Int c) { made.New().set(i, a | b << 4 | c << 8, 0); };
    if (valid(q.x, q.y, q.w)) {
      add(0, 1, 3);
      if (valid(q.y, q.z, q.w)) add(1, 2, 3);
    } else if (valid(q.x, q.y, q.z)) {
      add(0, 1, 2);
      if (valid(q.z, q.w, q.x)) add(2, 3, 0);
    } else if (valid(q.y, q.z, q.w)) {
      add(1, 2, 3);
    } else if (valid(q.z, q.w, q.x)) {
      add(2, 3, 0);
    }
  }
  if (tris == tri._elms && quads == quad._elms) return *this;

  exclude(COMP_ADJACENCY & ~COMP_DUPLICATE);
  MeshComponent have = flag(), comps = have & (COMP_TRI_MASK | COMP_QUAD_MASK);
  Int new_tris = made.elms();
  if (new_tris) {
    if (have & COMP_QUAD_NORMAL) comps |= COMP_TRI_NORMAL;
    if (have & COMP_QUAD_FLAGS) comps |= COMP_TRI_FLAGS;
    if (have & COMP_QUAD_ID) comps |= COMP_TRI_ID;
  }
  MeshBase m;
  m.tri._elms = tris + new_tris;
  m.quad._elms = quads;
  m.include(comps | COMP_TRI_VERTICES | COMP_QUAD_VERTICES);
  KeepTris(m, *this, keep_tri);
  m.copyQuads(*this, keep_quad);
  if (m.tri.nrm && !tri.nrm)  // a new normal array: the kept triangles get theirs computed
    for (Int i = 0; i < tris; ++i) {
      const IntVec& t = m.tri.ind[i];
      m.tri.nrm[i] = TriNormal(p[t.x], p[t.y], p[t.z]);
    }
  for (Int k = 0; k < new_tris; ++k) {
    Int q = made[k].x, c = made[k].y, t = tris + k;
    const Int* corner = &quad.ind[q].x;
    IntVec& ind = m.tri.ind[t];
    ind.set(corner[c & 15], corner[(c >> 4) & 15], corner[c >> 8]);
    if (m.tri.nrm) m.tri.nrm[t] = quad.nrm ? quad.nrm[q] : TriNormal(p[ind.x], p[ind.y], p[ind.z]);
    if (m.tri.flag) m.tri.flag[t] = quad.flag ? quad.flag[q] : 0;
    if (m.tri.id) m.tri.id[t] = quad.id ? quad.id[q] : 0;
  }
  Swap(tri, m.tri);
  Swap(quad, m.quad);
  return *this;
}

} // namespace ZR
