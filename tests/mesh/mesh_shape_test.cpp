/*
 * Builds shapes into MeshBase objects and checks the result: element counts, which way the faces
 * point, and what the vertex arrays hold. One table-driven test sends many create calls through
 * the same steps, comparing counts first and then passing the mesh to ExpectOutward with a
 * suitable centre. The other tests take single shapes and look closer, at welding, tangents, index
 * order and exact positions. Everything works on geometry in memory, and no display is started.
 */
#include <gtest/gtest.h>

#include <functional>

#include "mesh/mesh_base.h"

using namespace ZR;

namespace {
// One row of the table: make builds the shape into an empty mesh, and the three counts are what it
// must hold afterwards. The name is more than a label, since its first word selects how the
// orientation is checked.
struct ShapeCase {
  const char* name;
  std::function<void(MeshBase&)> make;
  Int vtxs, tris, quads;
};

// Every face's normal (from its first corners) points away from the centre.
void ExpectOutward(const MeshBase& m, const Vec& centre) {
  for (Int i = 0; i < m.tri.elms(); ++i) {
    const IntVec& t = m.tri.ind[i];
    // The sign of the dot product is what counts, so the normal need not have unit length. A
    // degenerate triangle has a zero normal and fails too, because the comparison is strict.
    Vec n = TriNormalU(m.vtx.pos[t.x], m.vtx.pos[t.y], m.vtx.pos[t.z]);
    Vec mid = (m.vtx.pos[t.x] + m.vtx.pos[t.y] + m.vtx.pos[t.z]) / 3.0f;
    EXPECT_GT(Dot(n, mid - centre), 0) << "triangle " << i;
  }
  for (Int i = 0; i < m.quad.elms(); ++i) {
    const IntVec4& q = m.quad.ind[i];
    // Going round the quad, w is the neighbour of x on the other side from y, so the normal comes
    // from the two edges that meet at x.
    Vec n = TriNormalU(m.vtx.pos[q.x], m.vtx.pos[q.y], m.vtx.pos[q.w]);
    Vec mid = (m.vtx.pos[q.x] + m.vtx.pos[q.y] + m.vtx.pos[q.z] + m.vtx.pos[q.w]) / 4.0f;
    EXPECT_GT(Dot(n, mid - centre), 0) << "quad " << i;
  }
}
} // namespace

TEST(MeshShape, CountsAndOrientation) {
  const Ball ball(2, Vec(1, 2, 3));
  // The counts follow from the grids. A welded ball of resolution 8 starts as six faces of 64
  // vertices; the 12 shared edges take off 12 * 8, which removes the corners entirely, so 8 come
  // back: 384 - 96 + 8 = 296. The half ball is one full face and four sides of 8 by 4, so 49 + 4 *
  // 21 = 133 quads. The default tube has two caps of 12 and two side rings of 13, so 50 vertices.
  // An arrow in a name marks a resolution below the minimum, which is raised.
  const ShapeCase cases[] = {
      {"ball welded", [&](MeshBase& m) { m.createBall(ball, COMP_NORMAL); }, 6 * 64 - 12 * 8 + 8, 0, 6 * 49},
      {"ball res 1 -> 2, textured", [&](MeshBase& m) { m.createBall(ball, COMP_TEXCOORD0, 1); }, 24, 0, 6},
      {"ball res 1 -> 2, welded", [&](MeshBase& m) { m.createBall(ball, COMP_NONE, 1); }, 8, 0, 6},
      {"ball textured", [&](MeshBase& m) { m.createBall(ball, COMP_TEXCOORD0); }, 6 * 64, 0, 6 * 49},
      {"lat-long default", [&](MeshBase& m) { m.createBallLatLong(ball, COMP_NONE); }, 12 * 13, 24, 12 * 9},
      {"lat-long slices 2 -> 3", [&](MeshBase& m) { m.createBallLatLong(ball, COMP_NONE, 2, 4); }, 4 * 4, 6, 3},
      {"half ball", [&](MeshBase& m) { m.createHalfBall(ball, COMP_NONE); }, 64 + 4 * 8 * 4, 0, 7 * (16 + 8 - 5)},
      {"half ball res 2", [&](MeshBase& m) { m.createHalfBall(ball, COMP_NONE, 2); }, 4 + 16, 0, 1 * (8 + 2 - 5)},
      {"grid 1x1 -> 2x2", [&](MeshBase& m) { m.createGrid(1, 1, COMP_NONE); }, 4, 0, 1},
      {"grid 4x3", [&](MeshBase& m) { m.createGrid(4, 3, COMP_NONE); }, 12, 0, 6},
      {"box default", [&](MeshBase& m) { m.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3))); }, 24, 0, 6},
      {"box res 3", [&](MeshBase& m) { m.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3)), COMP_NONE, 3); }, 54, 0, 24},
      {"box corners", [&](MeshBase& m) { m.createBoxCorners(Box(Vec(-1, -1, -1), Vec(1, 1, 1))); }, 8, 0, 6},
      {"tube default", [&](MeshBase& m) { m.createTube(Tube(1, 2, Vec(0, 0, 0), Vec(0, 1, 0))); }, 50, 20, 12},
      {"tube res 1 -> 3", [&](MeshBase& m) { m.createTube(Tube(1, 2, Vec(0, 0, 0), Vec(0, 1, 0)), COMP_NONE, 1); }, 14, 2, 3},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBase m;
    c.make(m);
    EXPECT_EQ(m.vtx.elms(), c.vtxs);
    EXPECT_EQ(m.tri.elms(), c.tris);
    EXPECT_EQ(m.quad.elms(), c.quads);
    EXPECT_EQ(m.edge.elms(), 0);
    Box box;
    m.getBox(box);
    Vec centre = box.center();
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    if (std::string(c.name).rfind("half", 0) == 0) centre = ball.pos;  // the open half points away from the ball's middle
    // A grid is flat: its centre lies in its own plane, so the dot products would be 0 and fail.
    if (std::string(c.name).rfind("grid", 0) != 0) ExpectOutward(m, centre);
  }
}

TEST(MeshShape, WeldedBallHasNoSeamDuplicates) {
  MeshBase m;
  // With radius 1 at the origin, a vertex's position is also its normal, which the loop relies on.
  m.createBall(Ball(1, Vec(0, 0, 0)), COMP_NORMAL);
  for (Int i = 0; i < m.vtx.elms(); ++i) {
    EXPECT_NEAR(m.vtx.pos[i].length(), 1, 1e-6f);
    EXPECT_LT(Dist(m.vtx.nrm[i], m.vtx.pos[i]), 1e-6f);
    // Compares each pair once, 296 * 295 / 2 of them, and stops at the first duplicate instead of
    // reporting a whole seam.
    for (Int j = 0; j < i; ++j) ASSERT_GT(Dist(m.vtx.pos[i], m.vtx.pos[j]), 1e-3f) << i << " " << j;
  }
  EXPECT_FALSE(m.flag() & COMP_ADJACENCY);
}

TEST(MeshShape, BallTangentsOnlyWithTextureCoordinates) {
  MeshBase m;
  m.createBall(Ball(1, Vec(0, 0, 0)), COMP_NORMAL | COMP_TANGENT | COMP_BINORMAL | COMP_TEXCOORD0, 4);
  ASSERT_TRUE(m.vtx.tan && m.vtx.bin);
  for (Int i = 0; i < m.vtx.elms(); ++i) {
    EXPECT_NEAR(Dot(m.vtx.tan[i], m.vtx.nrm[i]), 0, 1e-5f);
    EXPECT_NEAR(m.vtx.tan[i].length(), 1, 1e-5f);
  }
  // Without texture coordinates there is nothing to derive them from: no
  // tangent array rather than one of undefined contents.
  m.createBall(Ball(1, Vec(0, 0, 0)), COMP_NORMAL | COMP_TANGENT, 4);
  // The mesh is reused, so a tangent flag left over from the first call would show up here as
  // well.
  EXPECT_FALSE(m.flag() & COMP_TANGENT);
}

TEST(MeshShape, GridAndTubeFillTheirFrames) {
  MeshBase g;
  g.createGrid(3, 2, COMP_ALL);
  EXPECT_EQ(g.flag() & COMP_VERTEX_MASK, COMP_POSITION | COMP_NORMAL | COMP_TANGENT | COMP_BINORMAL | COMP_TEXCOORD0);
  // Rows hold three vertices, so vertex 5 is column 2 of row 1. Its v is 0 at y = 1: v runs
  // against y, which agrees with the binormal (0, -1, 0).
  EXPECT_EQ(g.vtx.pos[5], Vec(1, 1, 0));
  EXPECT_EQ(g.vtx.tex0[5], Vec2(1, 0));
  EXPECT_EQ(g.quad.ind[0], IntVec4(3, 4, 1, 0));
  EXPECT_EQ(g.vtx.nrm[0], Vec(0, 0, -1));
  EXPECT_EQ(g.vtx.bin[0], Vec(0, -1, 0));

  MeshBase t;
  t.createTube(Tube(2, 4, Vec(1, 1, 1), Vec(1, 0, 0)), COMP_NORMAL | COMP_TEXCOORD0, 4);
  // At resolution 4 the caps take vertices 0 to 3 and 4 to 7 with two triangles each, wound in
  // opposite directions. The side follows as two rings of five, 8 to 12 and 13 to 17, and the
  // first quad stored spans the ring's last two columns.
  EXPECT_EQ(t.tri.ind[0], IntVec(0, 2, 1));
  EXPECT_EQ(t.tri.ind[2], IntVec(4, 5, 6));
  EXPECT_EQ(t.quad.ind[0], IntVec4(11, 12, 17, 16));
  // The tube's axis is up: the top cap sits at pos + up * h/2 and faces along it.
  EXPECT_NEAR(t.vtx.pos[0].x, 3, 1e-6f);
  EXPECT_NEAR(t.vtx.nrm[0].x, 1, 1e-6f);
}

// The lat-long ball's vertices are placed straight from their angles (they
// lie on the sphere already), its texture coordinates from their row and
// column, and the normals are the positions before scaling.
TEST(MeshShape, LatLongVerticesComeFromTheirAngles) {
  const Int c = 12, s = 9;
  MeshBase m;
  m.createBallLatLong(Ball(1, Vec(0, 0, 0)), COMP_NORMAL | COMP_TEXCOORD0, c, s);
  Int differ = 0;
  for (Int r = 0; r < s; ++r)
    for (Int k = 0; k <= c; ++k) {
      // Row 4 of 9 gives v = 4 / 8 = 0.5 and latitude 0, the equator; column 3 of 12 gives u =
      // 0.25 and a quarter turn. Column c lies on column 0 again but carries u = 1, hence c + 1
      // vertices a row.
      Flt v = Flt(r) / Flt(s - 1), lat = v * PI - PI_2, u = Flt(k) / Flt(c), lon = u * PI2;
      Int i = r * (c + 1) + k;
      // The comparison is exact, so the sequence of float operations matters. Mismatches are
      // counted, which gives one failure instead of one for each vertex.
      differ += !(m.vtx.pos[i] == Vec(Cos(lon) * Cos(lat), Sin(lat), Sin(lon) * Cos(lat)));
      EXPECT_EQ(m.vtx.tex0[i], Vec2(u, v));
      EXPECT_NEAR(Dist(m.vtx.nrm[i], m.vtx.pos[i]), 0, 1e-6f);
    }
  EXPECT_EQ(differ, 0);
}
