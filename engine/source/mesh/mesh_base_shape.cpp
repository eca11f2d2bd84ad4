// The procedural shapes: cube-mapped and lat-long balls, the half ball, box,
// box corners, grid and tube.
//
// Optional components that are derived rather than filled here (the balls'
// tangents and binormals) are left to setTangents and setBinormals, which add
// them only when texture coordinates allow it: a shape never carries an array
// whose contents were not written.

#include "mesh/mesh_base.h"

namespace ZR {

namespace {
// createGrid and createTube mask the caller's flags with this, so a component they do not write is
// dropped instead of being allocated.
constexpr MeshComponent ShapeComps = COMP_NORMAL | COMP_TANGENT | COMP_BINORMAL | COMP_TEXCOORD0;
constexpr MeshComponent AnyTexture = COMP_TEXCOORD0 | COMP_TEXCOORD1 | COMP_TEXCOORD2;

// tan of (t/(n-1))·π/2 − π/4: -1..1 over the cells, spaced so that the cells
// come out nearly equal once projected onto the sphere.
Flt CubeCoord(Int t, Int n) { return Tan(Flt(t) / Flt(n - 1) * PI_2 - PI / 4); }

// Writes (rows - 1) · (cols - 1) quads from `quad` on, so the caller must have sized the array for
// them. With a stride of 8 the first cell is 0, 1, 9, 8; it faces outwards when a step along the
// row crossed with a step to the next row points out.
void SetQuadCells(IntVec4* quad, Int first_vtx, Int rows, Int cols, Int stride) {
  for (Int f = 0; f + 1 < rows; ++f)
    for (Int i = 0; i + 1 < cols; ++i) {
      Int p = first_vtx + f * stride + i;
      *quad++ = IntVec4(p, p + 1, p + stride + 1, p + stride);
    }
}
} // namespace

// The shared end of the balls: onto the unit sphere (the cube-mapped ones;
// the lat-long ball is built on it), normals from it, placed.
static void FinishBall(MeshBase& m, const Ball& ball, MeshComponent flags, Bool onto_sphere = true) {
  if (onto_sphere) Normalize(m.vtx.pos, m.vtx.elms());
  // Has to come before the transform: on the unit sphere about the origin a position is its own
  // normal, which radius and centre would spoil.
  if (m.vtx.nrm) Copy(m.vtx.nrm, m.vtx.pos, m.vtx.elms() * Int(sizeof(Vec)));
  m.transform(Matrix().setScalePos(ball.r, ball.pos));
  if (flags & COMP_TANGENT) m.setTangents();
  if (flags & COMP_BINORMAL) m.setBinormals();
}

MeshBase& MeshBase::createBall(const Ball& ball, MeshComponent flags, Int resolution) {
  // Vertices along one cube edge. Negative picks 8, giving 384 vertices and 294 quads; 0 and 1
  // become 2, since CubeCoord divides by n - 1.
  Int n = (resolution < 0) ? 8 : Max(resolution, 2), nn = n * n;
  create(6 * nn, 0, 0, 6 * (n - 1) * (n - 1), flags & (COMP_NORMAL | COMP_TEXCOORD0));
  for (Int k = 0; k < 6; ++k)
    for (Int f = 0; f < n; ++f) {
      Flt g = CubeCoord(f, n);
      for (Int i = 0; i < n; ++i) {
        Flt l = CubeCoord(i, n);
        Int v = k * nn + f * n + i;
        Vec& p = vtx.pos[v];
        // The signs are chosen so that the step in l crossed with the step in g points out of each
        // face, the winding SetQuadCells relies on. Flipping one sign turns that face inside out.
        switch (k) {
          case 0: p.set(-l, -g, 1); break;
          case 1: p.set(1, -g, l); break;
          case 2: p.set(l, -g, -1); break;
          case 3: p.set(-1, -g, -l); break;
          case 4: p.set(l, 1, -g); break;
          default: p.set(l, -1, g); break;
        }
        if (vtx.tex0) vtx.tex0[v].set(Flt(i) / Flt(n - 1), Flt(f) / Flt(n - 1));
      }
    }
  // The faces own their border vertices, so cube edges are stored twice and corners three times.
  // The weld below merges them by position alone, 384 down to 296 for n = 8.
  for (Int k = 0; k < 6; ++k) SetQuadCells(quad.ind + k * (n - 1) * (n - 1), k * nn, n, n, n);
  // Without texture seams nothing keeps the six faces apart.
  if (!(flags & AnyTexture)) weldVtx(COMP_NONE, EPS, 0.999f, true);
  FinishBall(*this, ball, flags);
  return *this;
}

MeshBase& MeshBase::createBallLatLong(const Ball& ball, MeshComponent flags, Int slices, Int stacks) {
  // A row has c + 1 vertices, the last repeating the first place with u = 1. The defaults give 156
  // vertices, 24 triangles and 108 quads; three stacks leave one ring between the poles and no
  // quads.
  Int c = (slices < 0) ? 12 : Max(slices, 3), s = (stacks < 0) ? 12 : Max(stacks, 3);
  create(s * (c + 1), 0, 2 * c, c * (s - 3), flags & (COMP_NORMAL | COMP_TEXCOORD0));
  auto V = [c](Int r, Int k) { return r * (c + 1) + k; };
  for (Int r = 0; r < s; ++r) {
    Flt v = Flt(r) / Flt(s - 1), lat = v * PI - PI_2;
    for (Int k = 0; k <= c; ++k) {
      Flt u = Flt(k) / Flt(c), lon = u * PI2;
      vtx.pos[V(r, k)].set(Cos(lon) * Cos(lat), Sin(lat), Sin(lon) * Cos(lat));
      if (vtx.tex0) vtx.tex0[V(r, k)].set(u, v);
    }
  }
  for (Int k = 0; k < c; ++k) {
    // Row 0 is the pole at y = -1, row s - 1 the one at y = 1. Each slice takes its own pole
    // vertex, which differs from the others only in u.
    tri.ind[k].set(V(1, k), V(1, k + 1), V(0, k));
    tri.ind[c + k].set(V(s - 1, k), V(s - 2, k + 1), V(s - 2, k));
  }
  // Stops at s - 3 so that r + 1 stays at most s - 2: the pole rows belong to the triangles.
  for (Int r = 1; r <= s - 3; ++r)
    for (Int k = 0; k < c; ++k) quad.ind[(r - 1) * c + k].set(V(r + 1, k), V(r + 1, k + 1), V(r, k + 1), V(r, k));
  FinishBall(*this, ball, flags, false);
  return *this;
}

MeshBase& MeshBase::createHalfBall(const Ball& ball, MeshComponent flags, Int resolution) {
  Int d = (resolution < 0) ? 8 : Max(resolution, 2), h = Max(d / 2, 2);
  // Four walls of d · h vertices and a top of d · d; the base stays open. By default d = 8 and h =
  // 4: 192 vertices, 4 · 21 + 49 = 133 quads.
  create(d * d + 4 * d * h, 0, 0, (d - 1) * (4 * h + d - 5), flags & (COMP_NORMAL | COMP_TEXCOORD0));
  for (Int k = 0; k < 4; ++k)
    for (Int row = 0; row < h; ++row) {
      // The upper half of a wall of 2h - 1 rows: row 0 gives y = 1, where the top begins, and row
      // h - 1 the middle, y = 0.
      Flt y = -CubeCoord(row, 2 * h - 1);
      for (Int col = 0; col < d; ++col) {
        Flt x = CubeCoord(col, d);
        Int v = k * d * h + row * d + col;
        Vec& p = vtx.pos[v];
        switch (k) {
          case 0: p.set(-x, y, 1); break;
          case 1: p.set(1, y, x); break;
          case 2: p.set(x, y, -1); break;
          default: p.set(-1, y, -x); break;
        }
        if (vtx.tex0) vtx.tex0[v].set(Flt(col) / Flt(d - 1), Flt(row) / Flt(2 * h - 2));
      }
    }
  Int top = 4 * d * h;
  for (Int row = 0; row < d; ++row)
    for (Int col = 0; col < d; ++col) {
      Int v = top + row * d + col;
      vtx.pos[v].set(CubeCoord(col, d), 1, -CubeCoord(row, d));
      if (vtx.tex0) vtx.tex0[v].set(Flt(col) / Flt(d - 1), Flt(row) / Flt(d - 1));
    }
  IntVec4* q = quad.ind;
  for (Int k = 0; k < 4; ++k, q += (h - 1) * (d - 1)) SetQuadCells(q, k * d * h, h, d, d);
  SetQuadCells(q, top, d, d, d);
  FinishBall(*this, ball, flags);
  return *this;
}

MeshBase& MeshBase::createGrid(Int x_res, Int y_res, MeshComponent flags) {
  Int cols = Max(x_res, 2), rows = Max(y_res, 2);
  create(cols * rows, 0, 0, (cols - 1) * (rows - 1), flags & ShapeComps);
  for (Int j = 0; j < rows; ++j)
    for (Int k = 0; k < cols; ++k) vtx.pos[j * cols + k].set(Flt(k) / Flt(cols - 1), Flt(j) / Flt(rows - 1), 0);
  for (Int j = 0; j + 1 < rows; ++j)
    for (Int k = 0; k + 1 < cols; ++k) {
      Int p = j * cols + k;
      // Starts from the farther row, so the quad faces -z like the normals below.
      quad.ind[j * (cols - 1) + k].set(p + cols, p + cols + 1, p + 1, p);
    }
  if (vtx.tex0) texPlanar(1, 0);
  for (Int i = 0; i < vtx._elms; ++i) {
    // Tangent cross binormal gives the normal, here and in createTube.
    if (vtx.nrm) vtx.nrm[i].set(0, 0, -1);
    if (vtx.tan) vtx.tan[i].set(1, 0, 0);
    if (vtx.bin) vtx.bin[i].set(0, -1, 0);
  }
  return *this;
}

MeshBase& MeshBase::createBox(const Box& box, MeshComponent flags, Int resolution) {
  // Each grid onto one face of the unit cube, its normal pointing out.
  static const Matrix3 Faces[6] = {
      Matrix3(Vec(0, 0, -1), Vec(0, 1, 0), Vec(1, 0, 0)),   // x = 0
      Matrix3(Vec(0, 0, 1), Vec(0, 1, 0), Vec(-1, 0, 0)),   // x = 1
      Matrix3(Vec(1, 0, 0), Vec(0, 0, -1), Vec(0, 1, 0)),   // y = 0
      Matrix3(Vec(1, 0, 0), Vec(0, 0, 1), Vec(0, -1, 0)),   // y = 1
      Matrix3(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)),    // z = 0
      Matrix3(Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, 0, -1)),  // z = 1
  };
  MeshBase grids[6];
  const MeshBase* list[6];
  const Vec half(0.5f, 0.5f, 0.5f);
  for (Int k = 0; k < 6; ++k) {
    MeshBase& g = grids[k];
    g.createGrid(resolution, resolution, flags);
    for (Int i = 0; i < g.vtx._elms; ++i) {
      // Turned about the cube's centre. The matrices are pure rotations, so the winding survives;
      // normals, tangents and binormals are directions and skip the shift.
      g.vtx.pos[i] = (g.vtx.pos[i] - half) * Faces[k] + half;
      if (g.vtx.nrm) g.vtx.nrm[i] *= Faces[k];
      if (g.vtx.tan) g.vtx.tan[i] *= Faces[k];
      if (g.vtx.bin) g.vtx.bin[i] *= Faces[k];
    }
    list[k] = &g;
  }
  create(list, 6);
  // The unit cube's 0 lands on box.min and its 1 on box.max.
  return transform(Matrix().setScalePos(box.size(), box.min));
}

MeshBase& MeshBase::createBoxCorners(const Box& box) {
  create(8, 0, 0, 6);
  // Bits 0, 1 and 2 of k select the maximum in x, y and z: corner 5 is max x, min y, max z. The
  // table below depends on this numbering.
  for (Int k = 0; k < 8; ++k)
    vtx.pos[k].set((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y, (k & 4) ? box.max.z : box.min.z);
  static const IntVec4 Quads[6] = {{3, 7, 5, 1}, {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}, {7, 6, 4, 5}, {1, 0, 2, 3}};
  for (Int k = 0; k < 6; ++k) quad.ind[k] = Quads[k];
  return *this;
}

MeshBase& MeshBase::createTube(const Tube& tube, MeshComponent flags, Int resolution) {
  Int c = (resolution < 0) ? 12 : Max(resolution, 3);
  Flt half = tube.h * 0.5f, r = tube.r;
  // Cap rims at 0 and c, side rings of c + 1 at 2c and 3c + 1. Caps and sides need different
  // normals, so they share no vertices. Twelve sides give 50 vertices, 20 triangles and 12 quads.
  create(4 * c + 2, 0, 2 * c - 4, c, flags & ShapeComps);
  auto set = [&](Int v, const Vec& p, const Vec& n, const Vec& t, const Vec& b, const Vec2& uv) {
    vtx.pos[v] = p;
    if (vtx.nrm) vtx.nrm[v] = n;
    if (vtx.tan) vtx.tan[v] = t;
    if (vtx.bin) vtx.bin[v] = b;
    if (vtx.tex0) vtx.tex0[v] = uv;
  };
  for (Int i = 0; i < c; ++i) {
    Flt a = Flt(i) * PI2 / Flt(c), cs = Cos(a), sn = Sin(a);
    set(i, Vec(r * cs, half, r * sn), Vec(0, 1, 0), Vec(1, 0, 0), Vec(0, 0, -1), Vec2((cs + 1) / 2, 0.5f - sn / 2));
    set(c + i, Vec(r * cs, -half, r * sn), Vec(0, -1, 0), Vec(1, 0, 0), Vec(0, 0, 1), Vec2((cs + 1) / 2, (sn + 1) / 2));
  }
  for (Int j = 0; j <= c; ++j) {
    Flt a = Flt(j) * PI2 / Flt(c), cs = Cos(a), sn = Sin(a), u = Flt(j) / Flt(c);
    Vec n(cs, 0, sn), t(-sn, 0, cs), b(0, -1, 0);
    set(2 * c + j, Vec(r * cs, half, r * sn), n, t, b, Vec2(u, 0));
    set(3 * c + 1 + j, Vec(r * cs, -half, r * sn), n, t, b, Vec2(u, 1));
  }
  for (Int k = 0; k + 2 < c; ++k) {
    // Both caps are fans from their first rim vertex, wound in opposite directions so that each
    // faces away from the tube.
    tri.ind[k].set(0, k + 2, k + 1);
    tri.ind[c - 2 + k].set(c, c + k + 1, c + k + 2);
  }
  for (Int q = 0; q < c; ++q) {
    // For c = 12 the first quad has U = 35 and L = 48; U + 1 and L + 1 are then the seam vertices
    // 36 and 49, so no wrap is needed.
    Int j = c - 1 - q, U = 2 * c + j, L = 3 * c + 1 + j;
    quad.ind[q].set(U, U + 1, L + 1, L);
  }
  return transform(Matrix().setPosUp(tube.pos, tube.up));
}

} // namespace ZR
