// Derived data: face and vertex normals, tangents and binormals, quads split
// into triangles, face and edge adjacency, bone renumbering and planar
// texture coordinates.

#include "mesh/mesh_base.h"

#include "core/memory.h"
#include "mesh/mesh_base_links.h"

namespace ZR {

/******************************************************************************/
// Normals.

MeshBase& MeshBase::setFaceNormals() {
  exclude(COMP_EDGE_NORMAL);
  if (!vtx.pos) return *this;
  if (tri.ind) {
    include(COMP_TRI_NORMAL);
    for (Int i = 0; i < tri._elms; ++i) {
      const IntVec& t = tri.ind[i];
      tri.nrm[i] = TriNormal(vtx.pos[t.x], vtx.pos[t.y], vtx.pos[t.z]);
    }
  }
  if (quad.ind) {
    include(COMP_QUAD_NORMAL);
    for (Int i = 0; i < quad._elms; ++i) {
      const IntVec4& q = quad.ind[i];
      quad.nrm[i] = TriNormal(vtx.pos[q.x], vtx.pos[q.y], vtx.pos[q.w]);
    }
  }
  return *this;
}

MeshBase& MeshBase::setNormals() {
  if (!vtx.pos || !vtx._elms) return *this;
  include(COMP_NORMAL);
  Vec* nrm = vtx.nrm;
  const Vec* pos = vtx.pos;
  const Int* dup = vtx.dup;
  Zero(nrm, vtx._elms * Int(sizeof(Vec)));
  auto rep = [dup](Int v) { return dup ? dup[v] : v; };
  if (tri.ind)
    for (Int i = 0; i < tri._elms; ++i) {
      Int a = rep(tri.ind[i].x), b = rep(tri.ind[i].y), c = rep(tri.ind[i].z);
      Vec n = Cross(pos[b] - pos[a], pos[c] - pos[a]);  // twice the area along the normal
      nrm[a] += n; nrm[b] += n; nrm[c] += n;
    }
  if (quad.ind)
    for (Int i = 0; i < quad._elms; ++i) {
      Int a = rep(quad.ind[i].x), b = rep(quad.ind[i].y), c = rep(quad.ind[i].z), d = rep(quad.ind[i].w);
      Vec u = Cross(pos[b] - pos[a], pos[d] - pos[a]), w = Cross(pos[c] - pos[b], pos[d] - pos[b]);
      nrm[a] += u; nrm[b] += u + w; nrm[d] += u + w; nrm[c] += w;
    }
  Normalize(nrm, vtx._elms);
  if (dup)
    for (Int i = 0; i < vtx._elms; ++i) nrm[i] = nrm[dup[i]];
  return *this;
}

// Tangents (which = COMP_TANGENT) or binormals: the directions in which the
// texture's u, respectively v, grows, summed over the faces, made
// perpendicular to the normal.
static void SetTextureFrame(MeshBase& m, MeshComponent which) {
  if (!m.vtx.pos || !m.vtx.tex0 || !m.vtx._elms) return;
  if (!m.vtx.nrm) m.setNormals();
  m.include(which);
  Vec* out = static_cast<Vec*>(m.array(which));
  Int n = m.vtx._elms;
  Zero(out, n * Int(sizeof(Vec)));
  const Vec* pos = m.vtx.pos;
  const Vec2* tex = m.vtx.tex0;
  Bool tangent = (which == COMP_TANGENT);
  auto face = [&](Int a, Int b, Int c, Vec& dir) {
    Vec e1 = pos[b] - pos[a], e2 = pos[c] - pos[a];
    Vec2 d1 = tex[b] - tex[a], d2 = tex[c] - tex[a];
    Flt det = d1.x * d2.y - d2.x * d1.y;
    if (!(std::fabs(det) / (d1.length() * d2.length()) > EPS)) return false;  // texture edges parallel
    dir = tangent ? (e1 * d2.y - e2 * d1.y) / det : (e2 * d1.x - e1 * d2.x) / det;
    return true;
  };
  Vec dir;
  if (m.tri.ind)
    for (Int i = 0; i < m.tri._elms; ++i) {
      const IntVec& t = m.tri.ind[i];
      if (face(t.x, t.y, t.z, dir)) { out[t.x] += dir; out[t.y] += dir; out[t.z] += dir; }
    }
  if (m.quad.ind)
    for (Int i = 0; i < m.quad._elms; ++i) {
      const IntVec4& q = m.quad.ind[i];
      if (face(q.x, q.y, q.z, dir)) { out[q.x] += dir; out[q.y] += dir; out[q.z] += dir; out[q.w] += dir; }
    }
  const Vec* nrm = m.vtx.nrm;
  for (Int i = 0; i < n; ++i) {
    Vec& v = out[i];
    v -= nrm[i] * Dot(v, nrm[i]);
    if (!v.normalize()) v = (tangent || !m.vtx.tan) ? PerpN(nrm[i]) : Cross(nrm[i], m.vtx.tan[i]);
  }
}

MeshBase& MeshBase::setTangents() { SetTextureFrame(*this, COMP_TANGENT); return *this; }
MeshBase& MeshBase::setBinormals() { SetTextureFrame(*this, COMP_BINORMAL); return *this; }

/******************************************************************************/
// Quads to triangles.

MeshBase& MeshBase::quadToTri(Flt cos) {
  if (!quad._elms || cos <= -1) return *this;
  if (tri._elms && (!tri.ind != !quad.ind)) return *this;
  if (tri._elms && !tri.nrm && quad.nrm) setFaceNormals();
  exclude(COMP_EDGE_FACES | COMP_TRI_FACES | COMP_TRI_EDGES | COMP_QUAD_FACES | COMP_QUAD_EDGES);

  Memt<Bool> split;
  split.setNum(quad._elms);
  Int splits = 0;
  Bool all = (cos > 1 || !vtx.pos || !quad.ind);
  for (Int i = 0; i < quad._elms; ++i) {
    Bool s = all;
    if (!s) {
      const IntVec4& q = quad.ind[i];
      const Vec *p = vtx.pos;
      s = Dot(TriNormal(p[q.y], p[q.z], p[q.w]), TriNormal(p[q.x], p[q.y], p[q.w])) < cos;
    }
    split[i] = s;
    splits += s;
  }
  if (!splits) return *this;

  // The quads' own components turn into the triangles' ones.
  MeshComponent have = flag(), tri_comps = have & COMP_TRI_MASK, quad_comps = have & COMP_QUAD_MASK;
  if (quad_comps & COMP_QUAD_VERTICES) tri_comps |= COMP_TRI_VERTICES;
  if (quad_comps & COMP_QUAD_NORMAL) tri_comps |= COMP_TRI_NORMAL;
  if (quad_comps & COMP_QUAD_FLAGS) tri_comps |= COMP_TRI_FLAGS;
  if (quad_comps & COMP_QUAD_ID) tri_comps |= COMP_TRI_ID;
  MeshBase m;
  m.tri._elms = tri._elms + 2 * splits;
  m.quad._elms = quad._elms - splits;
  m.include(tri_comps | quad_comps);
  m.copyTris(*this);  // the existing triangles first; zeros where they lacked a component
  Int t = tri._elms, k = 0;
  for (Int i = 0; i < quad._elms; ++i) {
    if (!split[i]) {
      for (MeshComponent bit : {COMP_QUAD_VERTICES, COMP_QUAD_NORMAL, COMP_QUAD_FLAGS, COMP_QUAD_ID})
        if (Ptr to = m.array(bit)) {
          Int size = MeshComponentSize(bit);
          Copy(static_cast<Byte*>(to) + size_t(k) * size, static_cast<const Byte*>(array(bit)) + size_t(i) * size, size);
        }
      ++k;
      continue;
    }
    for (Int half = 0; half < 2; ++half, ++t) {
      if (m.tri.ind) {
        const IntVec4& q = quad.ind[i];
        m.tri.ind[t] = half ? IntVec(q.w, q.y, q.z) : IntVec(q.x, q.y, q.w);
      }
      if (m.tri.nrm) m.tri.nrm[t] = quad.nrm ? quad.nrm[i] : Vec(0, 0, 0);
      if (m.tri.flag) m.tri.flag[t] = quad.flag ? quad.flag[i] : 0;
      if (m.tri.id) m.tri.id[t] = quad.id ? quad.id[i] : 0;
    }
  }
  Swap(tri, m.tri);
  Swap(quad, m.quad);
  return *this;
}

/******************************************************************************/
// Adjacency.

void VtxFaceLinks::create(const MeshBase& m) {
  Int v = m.vtx.elms();
  const Int* dup = m.vtx.dup;
  start.setNum(v + 1);
  Zero(start.data(), (v + 1) * Int(sizeof(Int)));
  // A face naming a vertex outside the geometry is left out altogether.
  auto at = [dup](Int vtx) { return dup ? dup[vtx] : vtx; };
  auto each = [&](auto fn) {
    for (Int i = 0; i < m.tri.elms() && m.tri.ind; ++i) {
      const Int* c = &m.tri.ind[i].x;
      if (InRange(c[0], v) && InRange(c[1], v) && InRange(c[2], v))
        for (Int k = 0; k < 3; ++k) fn(at(c[k]), Link{i, at(c[(k + 2) % 3]), (k + 2) % 3});
    }
    for (Int i = 0; i < m.quad.elms() && m.quad.ind; ++i) {
      const Int* c = &m.quad.ind[i].x;
      if (InRange(c[0], v) && InRange(c[1], v) && InRange(c[2], v) && InRange(c[3], v))
        for (Int k = 0; k < 4; ++k) fn(at(c[k]), Link{i | FACE_QUAD, at(c[(k + 3) % 4]), (k + 3) % 4});
    }
  };
  each([&](Int vtx, const Link&) { ++start[vtx + 1]; });
  for (Int i = 0; i < v; ++i) start[i + 1] += start[i];
  link.setNum(start[v]);
  Memt<Int> fill;
  fill.setNum(v);
  Copy(fill.data(), start.data(), v * Int(sizeof(Int)));
  each([&](Int vtx, const Link& l) { link[fill[vtx]++] = l; });
}

namespace {
// The corner vertexes of a face reference, through the duplicates.
struct FaceCorners {
  const MeshBase& m;
  const Int* dup;

  Int count(Int face) const { return FaceIsQuad(face) ? 4 : 3; }
  const Int* raw(Int face) const {
    return FaceIsQuad(face) ? &m.quad.ind[FaceIndex(face)].x : &m.tri.ind[face].x;
  }
  Int at(Int face, Int k) const {
    Int v = raw(face)[k];
    return dup ? dup[v] : v;
  }
};

// Angle of p around the axis from a along dir (unit), in the plane across it.
Flt AngleAround(const Vec& p, const Vec& a, const Vec& dir, const Vec& x, const Vec& y) {
  Vec d = p - a;
  d -= dir * Dot(d, dir);
  return std::atan2(Dot(d, y), Dot(d, x));
}
} // namespace

MeshBase& MeshBase::setAdjacencies(Bool faces, Bool edges) {
  if (!faces && !edges) return *this;
  // Only the arrays asked for start again: links of the other kind made
  // earlier still describe the same faces.
  MeshComponent asked = (faces ? COMP_TRI_FACES | COMP_QUAD_FACES : 0) | (edges ? COMP_TRI_EDGES | COMP_QUAD_EDGES : 0);
  include(asked);
  for (MeshComponent bit : {COMP_TRI_FACES, COMP_QUAD_FACES, COMP_TRI_EDGES, COMP_QUAD_EDGES})
    if (Ptr a = (asked & bit) ? array(bit) : nullptr) SetMem(a, 0xFF, elms(bit) * MeshComponentSize(bit));

  VtxFaceLinks links;
  links.create(*this);
  FaceCorners fc{*this, vtx.dup};
  Memt<IntVec4> recs;  // new edges: {first vertex, second vertex, this face, other face}
  auto faceEntry = [&](Int face, Int side, Bool edge_entry) -> Int* {
    if (FaceIsQuad(face)) {
      IntVec4* a = edge_entry ? quad.adj_edge : quad.adj_face;
      return a ? &a[FaceIndex(face)].x + side : nullptr;
    }
    IntVec* a = edge_entry ? tri.adj_edge : tri.adj_face;
    return a ? &a[face].x + side : nullptr;
  };
  auto valid = [&](Int face) {
    const Int* c = fc.raw(face);
    for (Int k = 0, n = fc.count(face); k < n; ++k)
      if (!InRange(c[k], vtx._elms)) return false;
    return true;
  };

  // One side of one face: find the face holding the same side the other way
  // round, and record the pair when `record` says this face owns it.
  auto side = [&](Int face, Int s, auto record) {
    Int n = fc.count(face), a = fc.at(face, s), b = fc.at(face, (s + 1) % n);
    Int own_opposite = fc.raw(face)[(s + 2) % n];
    Int best = -1, best_side = -1;  // a face reference: quads are negative
    Flt best_angle = 0, own_angle = 0;
    // Set on the first measure before any use; zeroed only because GCC at -O2
    // cannot follow `measure` and warns that they may be used unset.
    Vec axis(0, 0, 0), x(0, 0, 0), y(0, 0, 0);
    Bool measure = false;
    // Every corner at a that follows b ends a side from b to a: a candidate.
    for (Int l = links.start[a], end = links.start[a + 1]; l < end; ++l) {
      const VtxFaceLinks::Link& k = links.link[l];
      if (k.before != b || k.face == face) continue;
      if (best == -1) {
        best = k.face; best_side = k.side;
        continue;
      }
      // A second face on this edge: choose by the angle around it.
      if (!vtx.pos) break;
      if (!measure) {
        measure = true;
        axis = vtx.pos[b] - vtx.pos[a];
        axis.normalize();
        x = PerpN(axis);
        y = Cross(axis, x);
        own_angle = AngleAround(vtx.pos[own_opposite], vtx.pos[a], axis, x, y);
        best_angle = AngleAround(vtx.pos[fc.raw(best)[(best_side + 2) % fc.count(best)]], vtx.pos[a], axis, x, y);
        if (best_angle < own_angle) best_angle += PI2;
      }
      Flt angle = AngleAround(vtx.pos[fc.raw(k.face)[(k.side + 2) % fc.count(k.face)]], vtx.pos[a], axis, x, y);
      if (angle < own_angle) angle += PI2;
      if (angle > best_angle) {
        best = k.face; best_side = k.side; best_angle = angle;
      }
    }
    if (best == -1 || !record(best)) return;
    if (faces) {
      *faceEntry(face, s, false) = best;
      *faceEntry(best, best_side, false) = face;
    }
    if (edges) {
      Int index = recs.elms();
      recs.New() = IntVec4(a, b, face, best);
      *faceEntry(face, s, true) = index;
      *faceEntry(best, best_side, true) = index;
    }
  };

  for (Int t = tri._elms - 1; t >= 0 && tri.ind; --t) {
    if (!valid(t)) continue;
    for (Int s = 2; s >= 0; --s) side(t, s, [t](Int other) { return FaceIsQuad(other) || t < other; });
  }
  for (Int q = quad._elms - 1; q >= 0 && quad.ind; --q) {
    Int face = q | FACE_QUAD;
    if (!valid(face)) continue;
    for (Int s = 3; s >= 0; --s)
      side(face, s, [q](Int other) { return FaceIsQuad(other) && q < FaceIndex(other); });
  }

  if (edges) {
    auto boundary = [&](Int face) {
      if (!valid(face)) return;
      for (Int s = 0, n = fc.count(face); s < n; ++s) {
        Int* e = faceEntry(face, s, true);
        if (*e >= 0) continue;
        *e = recs.elms();
        recs.New() = IntVec4(fc.at(face, s), fc.at(face, (s + 1) % n), face, -1);
      }
    };
    for (Int t = 0; t < tri._elms && tri.ind; ++t) boundary(t);
    for (Int q = 0; q < quad._elms && quad.ind; ++q) boundary(q | FACE_QUAD);
    exclude(COMP_EDGE_MASK);
    edge._elms = recs.elms();
    include(COMP_EDGE_VERTICES | COMP_EDGE_FACES);
    for (Int i = 0; i < edge._elms; ++i) {
      edge.ind[i].set(recs[i].x, recs[i].y);
      edge.adj_face[i].set(recs[i].z, recs[i].w);
    }
  }
  return *this;
}

/******************************************************************************/
// Bones and texture planes.

MeshBase& MeshBase::remapBones(const Memp<Byte>& old_to_new) {
  if (!vtx.bone) return *this;
  Int n = old_to_new.elms();
  for (Int i = 0; i < vtx._elms; ++i) {
    Byte* b = &vtx.bone[i].x;
    for (Int k = 0; k < 4; ++k) {
      if (!b[k]) continue;
      Int old = b[k] - 1;
      b[k] = (old < n && old_to_new[old] != 255) ? Byte(old_to_new[old] + 1) : 0;
    }
  }
  return *this;
}

MeshBase& MeshBase::texPlanar(Flt scale, Int set) {
  static const MeshComponent Sets[3] = {COMP_TEXCOORD0, COMP_TEXCOORD1, COMP_TEXCOORD2};
  if (!InRange(set, 3) || !vtx.pos) return *this;
  include(Sets[set]);
  Vec2* tex = static_cast<Vec2*>(array(Sets[set]));
  for (Int i = 0; i < vtx._elms; ++i) tex[i].set(vtx.pos[i].x * scale, 1 - vtx.pos[i].y * scale);
  return *this;
}

} // namespace ZR
