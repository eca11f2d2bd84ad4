#include <gtest/gtest.h>

#include <vector>

#include "core/file.h"
#include "mesh/mesh_base.h"

using namespace ZR;

namespace {
void SetQuad(MeshBase& m, std::initializer_list<Vec> pos) {
  m.create(Int(pos.size()), 0, 0, 1, COMP_QUAD_NORMAL | COMP_QUAD_ID | COMP_QUAD_FLAGS);
  Int i = 0;
  for (const Vec& p : pos) m.vtx.pos[i++] = p;
  m.quad.ind[0].set(0, 1, 2, 3);
  m.quad.nrm[0].set(0, 0, 1);
  m.quad.id[0] = 5;
  m.quad.flag[0] = 6;
}

struct TestRng {
  ULong s = 0x9E3779B97F4A7C15ull;
  UInt next() { s ^= s << 13; s ^= s >> 7; s ^= s << 17; return UInt(s >> 32); }
  Flt operator()(Flt lo, Flt hi) { return lo + Flt(next() >> 8) / Flt(1 << 24) * (hi - lo); }
};
} // namespace

TEST(MeshDerive, QuadToTriSplitsAlongTheFirstDiagonal) {
  MeshBase m;
  SetQuad(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)});
  m.quadToTri(2.0f);
  EXPECT_EQ(m.quad.elms(), 0);
  ASSERT_EQ(m.tri.elms(), 2);
  EXPECT_EQ(m.tri.ind[0], IntVec(0, 1, 3));
  EXPECT_EQ(m.tri.ind[1], IntVec(3, 1, 2));
  EXPECT_EQ(m.flag() & COMP_TRI_MASK, COMP_TRI_VERTICES | COMP_TRI_NORMAL | COMP_TRI_ID | COMP_TRI_FLAGS);
  EXPECT_EQ(m.tri.id[1], 5);
  EXPECT_EQ(m.tri.flag[1], 6);
  EXPECT_EQ(m.tri.nrm[1], Vec(0, 0, 1));
}

TEST(MeshDerive, QuadToTriKeepsFlatQuadsAndSplitsFoldedOnes) {
  MeshBase m(7, 0, 1, 2, COMP_NONE);
  const Vec pos[7] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), Vec(2, 0, 0), Vec(2, 0, 1), Vec(0, 0, 5)};
  for (Int i = 0; i < 7; ++i) m.vtx.pos[i] = pos[i];
  m.tri.ind[0].set(0, 1, 6);
  m.quad.ind[0].set(0, 1, 2, 3);  // flat
  m.quad.ind[1].set(2, 1, 4, 5);  // folded by 90 degrees along 1-5... corners (b, c, d) and (a, b, d) at right angles
  m.quadToTri(0.5f);
  ASSERT_EQ(m.quad.elms(), 1);
  EXPECT_EQ(m.quad.ind[0], IntVec4(0, 1, 2, 3));
  ASSERT_EQ(m.tri.elms(), 3);
  EXPECT_EQ(m.tri.ind[0], IntVec(0, 1, 6));  // existing triangles first
  EXPECT_EQ(m.tri.ind[1], IntVec(2, 1, 5));
  EXPECT_EQ(m.tri.ind[2], IntVec(5, 1, 4));

  MeshBase n;
  SetQuad(n, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)});
  n.quadToTri(-1);  // nothing at -1 or below
  EXPECT_EQ(n.quad.elms(), 1);
}

TEST(MeshDerive, NormalsAreAreaWeightedAndSharedByDuplicates) {
  MeshBase m;
  m.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  m.setFaceNormals();
  EXPECT_EQ(m.quad.nrm[0], Vec(-1, 0, 0));
  m.setNormals();  // separate faces: flat normals
  EXPECT_EQ(m.vtx.nrm[0], Vec(-1, 0, 0));
  m.setVtxDup(COMP_NONE, EPS, 0).setNormals();  // shared corners: the three faces' sum
  for (Int i = 0; i < m.vtx.elms(); ++i) {
    const Vec& n = m.vtx.nrm[i];
    EXPECT_NEAR(n.length(), 1, 1e-6f);
    EXPECT_TRUE(n.x != 0 && n.y != 0 && n.z != 0);
    EXPECT_GT(Dot(n, m.vtx.pos[i] - Vec(0.5f, 0.5f, 0.5f)), 0);
    EXPECT_EQ(n, m.vtx.nrm[m.vtx.dup[i]]);
  }
}

TEST(MeshDerive, TangentsFollowTextureAndFallBackWhenDegenerate) {
  MeshBase m(3, 0, 1, 0, COMP_TEXCOORD0);
  m.vtx.pos[0].set(0, 0, 0); m.vtx.pos[1].set(2, 0, 0); m.vtx.pos[2].set(0, 2, 0);
  m.vtx.tex0[0].set(0, 0); m.vtx.tex0[1].set(0, 1); m.vtx.tex0[2].set(1, 0);  // u grows along y, v along x
  m.tri.ind[0].set(0, 1, 2);
  m.setTangents().setBinormals();
  EXPECT_EQ(m.vtx.nrm[0], Vec(0, 0, 1));
  EXPECT_EQ(m.vtx.tan[0], Vec(0, 1, 0));
  EXPECT_EQ(m.vtx.bin[0], Vec(1, 0, 0));

  // Collinear texture coordinates: the perpendicular fallbacks.
  m.vtx.tex0[2].set(0, 2);
  m.setTangents().setBinormals();
  Vec n = m.vtx.nrm[0];
  EXPECT_EQ(m.vtx.tan[0], PerpN(n));
  EXPECT_EQ(m.vtx.bin[0], Cross(n, PerpN(n)));
  m.exclude(COMP_TANGENT).setBinormals();
  EXPECT_EQ(m.vtx.bin[0], PerpN(n));
}

TEST(MeshDerive, AdjacencyPairsOnlyConsistentWinding) {
  MeshBase m(4, 0, 2, 0, COMP_NONE);
  m.vtx.pos[0].set(0, 0, 0); m.vtx.pos[1].set(1, 0, 0); m.vtx.pos[2].set(1, 1, 0); m.vtx.pos[3].set(0, 1, 0);
  m.tri.ind[0].set(0, 1, 2);
  m.tri.ind[1].set(0, 2, 3);  // side 2-0 of the first is 0-2 here: opposite directions
  m.setAdjacencies(true, true);
  EXPECT_EQ(m.tri.adj_face[0], IntVec(-1, -1, 1));
  EXPECT_EQ(m.tri.adj_face[1], IntVec(0, -1, -1));
  ASSERT_EQ(m.edge.elms(), 5);
  EXPECT_EQ(m.edge.ind[0], IntVec2(2, 0));
  EXPECT_EQ(m.edge.adj_face[0], IntVec2(0, 1));
  EXPECT_EQ(m.tri.adj_edge[0].z, 0);
  EXPECT_EQ(m.tri.adj_edge[1].x, 0);
  EXPECT_EQ(m.edge.adj_face[4], IntVec2(1, -1));  // boundaries: triangles in order, sides in order

  m.tri.ind[1].set(2, 0, 3);  // the same side in the same direction: no pair
  m.setAdjacencies(true, false);
  EXPECT_EQ(m.tri.adj_face[0], IntVec(-1, -1, -1));
  EXPECT_EQ(m.tri.adj_face[1], IntVec(-1, -1, -1));
}

TEST(MeshDerive, AdjacencyAcrossTrianglesAndQuadsAndDuplicates) {
  MeshBase m;
  m.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  m.setAdjacencies(true, false);  // separate faces: nothing is shared
  for (Int i = 0; i < 6; ++i) EXPECT_EQ(m.quad.adj_face[i], IntVec4(-1)) << i;
  m.setVtxDup(COMP_NONE, EPS, 0).setAdjacencies(true, true);  // through the duplicates: a closed cube
  EXPECT_EQ(m.edge.elms(), 12);
  for (Int i = 0; i < 6; ++i)
    for (Int k = 0; k < 4; ++k) {
      Int other = (&m.quad.adj_face[i].x)[k];
      ASSERT_TRUE(FaceIsQuad(other)) << i;
      const Int* back = &m.quad.adj_face[FaceIndex(other)].x;
      EXPECT_TRUE(back[0] == (i | FACE_QUAD) || back[1] == (i | FACE_QUAD) || back[2] == (i | FACE_QUAD) ||
                  back[3] == (i | FACE_QUAD));
    }
  // A quad beside one split into triangles: triangle-quad pairs come from the triangles.
  MeshBase g;
  g.createGrid(3, 2, COMP_NONE);
  MeshBase mixed(6, 0, 2, 1, COMP_NONE);
  for (Int i = 0; i < 6; ++i) mixed.vtx.pos[i] = g.vtx.pos[i];
  mixed.quad.ind[0] = g.quad.ind[1];  // (4, 5, 2, 1)
  mixed.tri.ind[0].set(3, 4, 0);
  mixed.tri.ind[1].set(0, 4, 1);
  mixed.setAdjacencies(true, false);
  EXPECT_EQ(mixed.tri.adj_face[1], IntVec(0, 0 | FACE_QUAD, -1));
  EXPECT_EQ(mixed.quad.adj_face[0], IntVec4(-1, -1, -1, 1));
}

// Four triangles on the edge from (0,0,0) to (1,0,0): the first pairs with the
// one whose far corner lies at the largest angle around the edge, counted
// from its own far corner (90, 270 and 180 degrees here), not the first found.
TEST(MeshDerive, NonManifoldEdgePairsByAngle) {
  MeshBase m(6, 0, 4, 0, COMP_NONE);
  const Vec pos[6] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0.5f, 1, 0), Vec(0.5f, 0, 1), Vec(0.5f, 0, -1), Vec(0.5f, -1, 0)};
  for (Int i = 0; i < 6; ++i) m.vtx.pos[i] = pos[i];
  m.tri.ind[0].set(0, 1, 2);
  m.tri.ind[1].set(1, 0, 3);
  m.tri.ind[2].set(1, 0, 4);
  m.tri.ind[3].set(1, 0, 5);
  m.setAdjacencies(true, true);
  EXPECT_EQ(m.tri.adj_face[0], IntVec(2, -1, -1));
  EXPECT_EQ(m.tri.adj_face[2], IntVec(0, -1, -1));
  EXPECT_EQ(m.tri.adj_face[1], IntVec(-1, -1, -1));
  EXPECT_EQ(m.tri.adj_face[3], IntVec(-1, -1, -1));
  ASSERT_EQ(m.edge.elms(), 1 + 10);  // the pair's edge, then every other side alone
  EXPECT_EQ(m.edge.ind[0], IntVec2(0, 1));
  EXPECT_EQ(m.edge.adj_face[0], IntVec2(0, 2));
  EXPECT_EQ(m.tri.adj_edge[2].x, 0);
}

// Asking for edges alone rebuilds the edges and leaves the face links made
// earlier as they were, and the other way round.
TEST(MeshDerive, AdjacencyTouchesOnlyWhatIsAskedFor) {
  MeshBase m;
  m.createGrid(3, 3, COMP_NONE).quadToTri(2.0f).setAdjacencies(true, true);
  MeshBase before;
  before.create(m);
  m.setAdjacencies(false, true);
  m.setAdjacencies(true, false);
  for (MeshComponent bit : {COMP_TRI_FACES, COMP_TRI_EDGES, COMP_EDGE_VERTICES, COMP_EDGE_FACES}) {
    ASSERT_TRUE(m.array(bit)) << bit;
    EXPECT_TRUE(EqualMem(m.array(bit), before.array(bit), m.elms(bit) * MeshComponentSize(bit))) << bit;
  }
}

TEST(MeshDerive, OutOfRangeTriangleTakesNoPartInAdjacency) {
  MeshBase m(3, 0, 2, 0, COMP_NONE);
  for (Int i = 0; i < 3; ++i) m.vtx.pos[i].set(Flt(i), Flt(i * i), 0);
  m.tri.ind[0].set(0, 1, 2);
  m.tri.ind[1].set(2, 1, 7);
  m.setAdjacencies(true, true);
  EXPECT_EQ(m.tri.adj_face[0], IntVec(-1));
  EXPECT_EQ(m.tri.adj_face[1], IntVec(-1));
  EXPECT_EQ(m.tri.adj_edge[1], IntVec(-1));
  EXPECT_EQ(m.edge.elms(), 3);
}

TEST(MeshDerive, WeldCubeFacesByPositionOrByNormal) {
  MeshBase m;
  m.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)), COMP_NORMAL);
  m.weldVtx(COMP_NORMAL, EPS, 0.999f, true);
  EXPECT_EQ(m.vtx.elms(), 24);  // every corner's three faces point apart
  EXPECT_FALSE(m.flag() & COMP_DUPLICATE);
  m.weldVtx(COMP_NONE, EPS, 0.999f, true);
  EXPECT_EQ(m.vtx.elms(), 8);
  EXPECT_EQ(m.quad.elms(), 6);
  for (Int i = 0; i < 6; ++i)
    for (Int k = 0; k < 4; ++k) EXPECT_TRUE(InRange((&m.quad.ind[i].x)[k], 8));
}

// A box 1e-28 on each side, as a "MSHB" record of about a kilobyte: its
// volume underflows in float. Once the duplicate search then built 255 cells
// on each axis (16.6 million buckets, hundreds of megabytes) for 24
// vertices; the grid now asks for no more cells than vertices.
TEST(MeshDerive, WeldingAMicroscopicBoxAsksForNoMoreCellsThanVertices) {
  MeshBase made;
  made.createBox(Box(Vec(0, 0, 0), Vec(1e-28f, 1e-28f, 1e-28f)), COMP_NORMAL | COMP_TEXCOORD0);
  File f;
  f.writeMem();
  made.save(f);
  EXPECT_LT(f.size(), 2048);
  f.pos(0);
  MeshBase m;
  ASSERT_TRUE(m.load(f, nullptr));
  const Int n = m.vtx.elms();
  ASSERT_EQ(n, 24);

  Box box;
  box.from(m.vtx.pos, n);
  BoxGrid grid;
  grid.set(box, n);  // as the duplicate search sets it
  EXPECT_LE(grid.cells.x * grid.cells.y * grid.cells.z, n);

  m.weldVtx(COMP_NONE, 0, 0, false);  // (faces this small have no area in float: kept)
  EXPECT_EQ(m.vtx.elms(), 8);  // the corners
  EXPECT_EQ(m.quad.elms(), 6);
}

TEST(MeshDerive, WeldedQuadLeavesOneTriangle) {
  MeshBase m;
  SetQuad(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)});  // b and c meet
  m.weldVtx(COMP_NONE, EPS, 0, false);
  EXPECT_EQ(m.vtx.elms(), 3);
  EXPECT_EQ(m.quad.elms(), 0);
  ASSERT_EQ(m.tri.elms(), 1);
  EXPECT_EQ(m.tri.ind[0], IntVec(0, 1, 2));  // (a, b, d) renumbered
  EXPECT_EQ(m.tri.id[0], 5);
  EXPECT_EQ(m.tri.nrm[0], Vec(0, 0, 1));

  // Corners that meet pairwise leave nothing; triangles and edges that collapse go.
  MeshBase n(4, 2, 2, 1, COMP_NONE);
  n.vtx.pos[0].set(0, 0, 0); n.vtx.pos[1].set(0, 0, 0); n.vtx.pos[2].set(1, 0, 0); n.vtx.pos[3].set(1, 1, 0);
  n.quad.ind[0].set(0, 1, 2, 2);
  n.tri.ind[0].set(0, 1, 3);
  n.tri.ind[1].set(3, 1, 2);
  n.edge.ind[0].set(0, 1);
  n.edge.ind[1].set(1, 3);
  n.weldVtx(COMP_NONE, 0, 0, false);
  EXPECT_EQ(n.vtx.elms(), 3);
  EXPECT_EQ(n.quad.elms(), 0);
  ASSERT_EQ(n.tri.elms(), 1);
  EXPECT_EQ(n.tri.ind[0], IntVec(2, 0, 1));
  ASSERT_EQ(n.edge.elms(), 1);
  EXPECT_EQ(n.edge.ind[0], IntVec2(0, 2));
}

TEST(MeshDerive, DegenerateFacesDropOrSplit) {
  MeshBase m(5, 0, 2, 1, COMP_TRI_NORMAL);
  const Vec pos[5] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0), Vec(1, 1, 0), Vec(0, 0, 0)};
  for (Int i = 0; i < 5; ++i) m.vtx.pos[i] = pos[i];
  m.tri.ind[0].set(0, 1, 2);  // on a line
  m.tri.ind[1].set(1, 2, 3);
  m.tri.nrm[1].set(9, 9, 9);
  m.quad.ind[0].set(4, 0, 1, 3);  // a and b at one place
  m.removeDegenerateFaces();
  EXPECT_EQ(m.quad.elms(), 0);
  ASSERT_EQ(m.tri.elms(), 2);
  EXPECT_EQ(m.tri.ind[0], IntVec(1, 2, 3));
  EXPECT_EQ(m.tri.nrm[0], Vec(9, 9, 9));
  EXPECT_EQ(m.tri.ind[1], IntVec(0, 1, 3));  // (a, b, d) and (a, b, c) fail: (b, c, d) alone
  EXPECT_EQ(m.tri.nrm[1], Vec(0, 0, 1));     // computed: the quads had none

  MeshBase q;  // a quad folded flat onto a line through a and c: two triangles
  SetQuad(q, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(2, 0, 0)});
  q.removeDegenerateFaces();
  ASSERT_EQ(q.tri.elms(), 2);
  EXPECT_EQ(q.tri.ind[0], IntVec(0, 1, 2));
  EXPECT_EQ(q.tri.ind[1], IntVec(2, 3, 0));
  EXPECT_EQ(q.tri.id[1], 5);
}

TEST(MeshDerive, RemapBonesAndPlanarTexture) {
  MeshBase m(1, 0, 0, 0, COMP_BONE_INDICES);
  m.vtx.bone[0] = ByteVec4(0, 3, 12, 2);
  m.vtx.pos[0].set(2, 0.25f, 7);
  Byte table[10] = {5, 255, 0, 1, 2, 3, 4, 6, 7, 8};
  m.remapBones(Memp<Byte>(table));
  EXPECT_EQ(m.vtx.bone[0].x, 0);   // the root stays
  EXPECT_EQ(m.vtx.bone[0].y, 1);   // bone 2 -> 0
  EXPECT_EQ(m.vtx.bone[0].z, 0);   // bone 11 is beyond the table
  EXPECT_EQ(m.vtx.bone[0].w, 0);   // bone 1 is dropped (255)
  m.texPlanar(2, 1).texPlanar(1, 3);
  EXPECT_EQ(m.flag() & (COMP_TEXCOORD0 | COMP_TEXCOORD1 | COMP_TEXCOORD2), COMP_TEXCOORD1);
  EXPECT_EQ(m.vtx.tex1[0], Vec2(4, 0.5f));
}

// The grid search against comparing every pair, on clusters of near-equal
// vertices: positions within the tolerance and differing normals inside a
// cluster, clusters far apart.
TEST(MeshDerive, DuplicatesMatchPairwiseSearch) {
  TestRng rng;
  for (Int round = 0; round < 4; ++round) {
    const Int clusters = 300, n = clusters * 4;
    MeshBase m(n, 0, 0, 0, COMP_NORMAL);
    std::vector<Vec> centre(clusters, Vec(0, 0, 0));
    for (Vec& c : centre) c.set(Flt(Int(rng.next() % 40)), Flt(Int(rng.next() % 40)), Flt(Int(rng.next() % (round ? 40 : 1))));
    for (Int i = 0; i < n; ++i) {
      Int c = Int(rng.next() % clusters);
      m.vtx.pos[i] = centre[c] + Vec(rng(-1e-3f, 1e-3f), rng(-1e-3f, 1e-3f), rng(-1e-3f, 1e-3f));
      m.vtx.nrm[i] = (rng.next() & 1) ? Vec(0, 0, 1) : Vec(0, 1, 0);
    }
    const Flt eps = 2.5e-3f;
    MeshComponent flags = (round & 1) ? COMP_NORMAL : COMP_NONE;
    m.setVtxDup(flags, eps, 0.9f);
    auto same = [&](Int i, Int j) {
      const Vec &a = m.vtx.pos[i], &b = m.vtx.pos[j];
      return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
             (!flags || Dot(m.vtx.nrm[i], m.vtx.nrm[j]) >= 0.9f);
    };
    for (Int i = 0; i < n; ++i) {
      Int r = m.vtx.dup[i];
      ASSERT_EQ(m.vtx.dup[r], r);
      for (Int j = 0; j < n; ++j) ASSERT_EQ(same(i, j), m.vtx.dup[j] == r) << i << " " << j;
    }
  }
}

namespace {
// The duplicate walk written plainly: every vertex in the cell BoxGrid gives
// it, cells z, y, x, each cell's vertices in index order, candidates searched
// from the last listed neighbour back to the cell itself, each from its last
// vertex back; only representatives count. Positions alone are compared.
std::vector<Int> PlainDuplicates(const MeshBase& m, Flt eps) {
  Int n = m.vtx.elms();
  Box box;
  box.from(m.vtx.pos, n);
  BoxGrid grid;
  grid.set(box, n);
  const IntVec c = grid.cells;
  std::vector<std::vector<Int>> cell(size_t(c.x * c.y * c.z));
  for (Int i = 0; i < n; ++i) {
    IntVec at = grid.cell(m.vtx.pos[i]);
    cell[size_t(at.x + c.x * (at.y + c.y * at.z))].push_back(i);
  }
  std::vector<Int> dup(size_t(n), -1);
  auto match = [&](Int i, Int j) {
    const Vec &a = m.vtx.pos[i], &b = m.vtx.pos[j];
    return dup[size_t(j)] == j && std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
  };
  for (Int z = 0; z < c.z; ++z)
    for (Int y = 0; y < c.y; ++y)
      for (Int x = 0; x < c.x; ++x) {
        // Listed: the cell, x-1, row y-1 (x-1, x, x+1), layer z-1 (rows y-1..y+1).
        std::vector<IntVec> listed = {IntVec(x, y, z), IntVec(x - 1, y, z)};
        for (Int dx = -1; dx <= 1; ++dx) listed.push_back(IntVec(x + dx, y - 1, z));
        for (Int dy = -1; dy <= 1; ++dy)
          for (Int dx = -1; dx <= 1; ++dx) listed.push_back(IntVec(x + dx, y + dy, z - 1));
        const std::vector<Int>& own = cell[size_t(x + c.x * (y + c.y * z))];
        for (size_t k = 0; k < own.size(); ++k) {
          Int i = own[k], found = -1;
          for (size_t l = listed.size(); l-- > 1 && found < 0;) {
            const IntVec& at = listed[l];
            if (!InRange(at.x, c.x) || !InRange(at.y, c.y) || !InRange(at.z, c.z)) continue;
            const std::vector<Int>& other = cell[size_t(at.x + c.x * (at.y + c.y * at.z))];
            for (size_t j = other.size(); j-- > 0 && found < 0;)
              if (match(i, other[j])) found = other[j];
          }
          for (size_t j = k; j-- > 0 && found < 0;)
            if (match(i, own[j])) found = own[j];
          dup[size_t(i)] = (found >= 0) ? found : i;
        }
      }
  return dup;
}
} // namespace

// Which vertex becomes the representative depends on the walk's order, so the
// grid search must put every vertex in the very cell BoxGrid names, also the
// many that lie exactly on cell borders here, and pick the same first match.
TEST(MeshDerive, DuplicatesFollowTheCellWalkExactly) {
  TestRng rng;
  for (Int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const Int n = 3000;
    const Flt size = (round & 1) ? 3.0f : 0.37f, eps = (round < 2) ? 0 : (round < 4) ? 1e-3f : 0.05f;
    MeshBase m(n, 0, 0, 0, COMP_NONE);
    m.vtx.pos[0].set(0, 0, 0);
    m.vtx.pos[1].set(size, size, size);
    Box box(m.vtx.pos[0], m.vtx.pos[1]);
    BoxGrid grid;
    grid.set(box, n);
    for (Int i = 2; i < n; ++i) {
      Vec& p = m.vtx.pos[i];
      if (rng.next() % 3 == 0) {  // near or on an earlier vertex
        p = m.vtx.pos[rng.next() % UInt(i)] + Vec(rng(-eps, eps), rng(-eps, eps), rng(-eps, eps)) * Flt(rng.next() & 1);
      } else {  // on a cell border: a multiple of the cell size
        for (Int a = 0; a < 3; ++a)
          (&p.x)[a] = Flt(Int(rng.next() % UInt((&grid.cells.x)[a] + 1))) * (&grid.cell_size.x)[a];
      }
      p.set(Min(Max(p.x, 0.0f), size), Min(Max(p.y, 0.0f), size), Min(Max(p.z, 0.0f), size));
    }
    std::vector<Int> want = PlainDuplicates(m, eps);
    m.setVtxDup(COMP_NONE, eps, 0);
    Int differ = 0;
    for (Int i = 0; i < n; ++i) differ += (m.vtx.dup[i] != want[size_t(i)]);
    EXPECT_EQ(differ, 0);
  }
}
