/*
 * Tests the mesh container: which arrays exist for a set of component flags, and how creating,
 * copying, merging, reversing and transforming treat them. MakeSample builds a mesh of four
 * vertices with known values, which the tests pass through an operation and compare. Two rules
 * recur: a group's count lasts while one of its arrays is left, and a component missing from a
 * source is filled with a default or left alone, depending on the operation.
 */
#include <gtest/gtest.h>

#include "core/mem_c.h"
#include "core/memory.h"
#include "mesh/mesh_base.h"

using namespace ZR;

// A small geometry with one of each face kind and the given extra components,
// every array filled with recognisable values.
static void MakeSample(MeshBase& m, MeshComponent extra, Int seed = 0) {
  // The counts are vertices, edges, triangles and quads. Positions and the index arrays come with
  // them; the others exist only if extra asks for them, so they are tested for null before being
  // filled.
  m.create(4, 1, 1, 1, extra);
  for (Int i = 0; i < 4; ++i) {
    m.vtx.pos[i].set(Flt(i + seed), Flt(i * 2), 1);
    if (m.vtx.nrm) m.vtx.nrm[i].set(0, 0, 1);
    if (m.vtx.color) m.vtx.color[i] = Color(Byte(10 + i), 20, 30, 40);
    // The weights add up to 255, the full weight of a byte.
    if (m.vtx.weight) m.vtx.weight[i] = ByteVec4(100, 155, 0, 0);
    if (m.vtx.bone) m.vtx.bone[i] = ByteVec4(3, 4, 0, 0);
    if (m.vtx.material) m.vtx.material[i] = ByteVec4(1, 2, 3, 4);
    if (m.vtx.tex0) m.vtx.tex0[i].set(Flt(i), 0.5f);
  }
  m.edge.ind[0].set(0, 1);
  m.tri.ind[0].set(0, 1, 2);
  m.quad.ind[0].set(0, 1, 2, 3);
  if (m.tri.id) m.tri.id[0] = 77;
  if (m.quad.id) m.quad.id[0] = 78;
  if (m.edge.id) m.edge.id[0] = 79;
  if (m.tri.nrm) m.tri.nrm[0].set(0, 0, 1);
  if (m.quad.nrm) m.quad.nrm[0].set(0, 0, -1);
}

// Components are allocated for groups with a count above 0 alone, so asking for normals in an
// empty mesh leaves no flag set.
TEST(MeshBase, IncludeExcludeKeepCounts) {
  MeshBase m;
  EXPECT_EQ(m.flag(), 0u);
  m.create(0, 0, 0, 0, COMP_NORMAL | COMP_TRI_NORMAL);
  EXPECT_EQ(m.flag(), 0u);  // empty groups allocate nothing
  EXPECT_EQ(m.vtx.pos, nullptr);

  m.create(3, 0, 2, 0, COMP_NORMAL);
  EXPECT_EQ(m.flag(), COMP_POSITION | COMP_NORMAL | COMP_TRI_VERTICES);
  m.include(COMP_QUAD_NORMAL | COMP_TEXCOORD0);  // quads have count 0: nothing for them
  EXPECT_EQ(m.flag(), COMP_POSITION | COMP_NORMAL | COMP_TRI_VERTICES | COMP_TEXCOORD0);
  Vec* pos = m.vtx.pos;
  m.include(COMP_POSITION);  // a present array is left as it is
  EXPECT_EQ(m.vtx.pos, pos);

  // The vertex count stays at 3 while any vertex array is left and drops to 0 with the last one.
  // The triangles have their own count, which keep() brings to 0 by dropping their arrays.
  m.exclude(COMP_POSITION | COMP_NORMAL);
  EXPECT_EQ(m.vtx.elms(), 3);  // texture coordinates remain
  m.exclude(COMP_TEXCOORD0);
  EXPECT_EQ(m.vtx.elms(), 0);
  EXPECT_EQ(m.tri.elms(), 2);
  m.keep(COMP_VERTEX_MASK);
  EXPECT_EQ(m.tri.elms(), 0);
  EXPECT_EQ(m.flag(), 0u);
}

TEST(MeshBase, CreateFromSourceCopiesSelectedComponents) {
  MeshBase src, m;
  MakeSample(src, COMP_NORMAL | COMP_COLOR | COMP_TRI_ID | COMP_DUPLICATE);
  m.create(src, ~COMP_COLOR);
  EXPECT_EQ(m.flag(), src.flag() & ~COMP_COLOR);
  EXPECT_EQ(m.vtx.pos[3], src.vtx.pos[3]);
  EXPECT_EQ(m.tri.id[0], 77);
  EXPECT_EQ(m.quad.ind[0], IntVec4(0, 1, 2, 3));

  // Source and target are the same object here, so the call has to drop the unselected arrays
  // without losing the kept ones. Vertex 1 still reads (1, 2, 1), and the edges, whose indices
  // were not selected, count 0.
  src.create(src, COMP_POSITION | COMP_TRI_VERTICES);  // onto itself: keep
  EXPECT_EQ(src.flag(), COMP_POSITION | COMP_TRI_VERTICES);
  EXPECT_EQ(src.edge.elms(), 0);
  EXPECT_EQ(src.vtx.pos[1], Vec(1, 2, 1));
}

TEST(MeshBase, CopyFamilyOverSmallerCountAndSelections) {
  MeshBase src, m(6, 0, 0, 0, COMP_COLOR | COMP_NORMAL);
  MakeSample(src, COMP_COLOR);
  for (Int i = 0; i < 6; ++i) m.vtx.pos[i].set(9, 9, 9);
  // The target has six vertices and the source four, so vertices 0 to 3 are written.
  m.copyVtxs(src);
  EXPECT_EQ(m.vtx.pos[3], src.vtx.pos[3]);
  EXPECT_EQ(m.vtx.pos[4], Vec(9, 9, 9));  // beyond the source count: untouched
  EXPECT_EQ(m.vtx.nrm[0], Vec(0, 0, 0));  // the source lacks normals: zeros

  MeshBase sel(2, 0, 0, 0, COMP_COLOR | COMP_NORMAL);
  sel.vtx.nrm[0].set(5, 5, 5);
  // Selected vertices are packed from the front: source 1 and 3 land in 0 and 1. Unlike the full
  // copy above, which writes zeros for normals the source lacks, this form leaves the target's
  // normals as they were.
  Bool is[4] = {false, true, false, true};
  sel.copyVtxs(src, Memp<Bool>(is));
  EXPECT_EQ(sel.vtx.pos[0], src.vtx.pos[1]);
  EXPECT_EQ(sel.vtx.pos[1], src.vtx.pos[3]);
  EXPECT_EQ(sel.vtx.color[1], src.vtx.color[3]);
  EXPECT_EQ(sel.vtx.nrm[0], Vec(5, 5, 5));  // nothing from an absent array

  // The target's size is the limit: of the selected vertices 1 and 3 it takes just the first.
  MeshBase one(1, 0, 0, 0, COMP_NONE);  // more selected than it holds: the first ones only
  one.copyVtxs(src, Memp<Bool>(is));
  EXPECT_EQ(one.vtx.pos[0], src.vtx.pos[1]);
}

TEST(MeshBase, CopyFacesTakesSelectedFacesAndTheirVertices) {
  MeshBase m(5, 1, 2, 0, COMP_TRI_FACES | COMP_COLOR);
  for (Int i = 0; i < 5; ++i) {
    m.vtx.pos[i].set(Flt(i), 0, 0);
    m.vtx.color[i] = Color(Byte(i), 0, 0, 255);
  }
  m.edge.ind[0].set(0, 1);
  m.tri.ind[0].set(0, 1, 2);
  m.tri.ind[1].set(4, 2, 3);
  Bool tris[2] = {false, true};
  MeshBase out;
  // An empty selection takes no faces of that kind, so the edge is left out. Triangle 1 uses
  // vertices 4, 2 and 3; these are kept in their old order as 2, 1 and 0 counted from the end, so
  // 4 becomes 2, 2 becomes 0 and 3 becomes 1.
  m.copyFaces(out, Memp<Bool>(), Memp<Bool>(tris), Memp<Bool>());
  EXPECT_EQ(out.vtx.elms(), 3);
  EXPECT_EQ(out.edge.elms(), 0);
  ASSERT_EQ(out.tri.elms(), 1);
  EXPECT_EQ(out.tri.ind[0], IntVec(2, 0, 1));  // vertices 2, 3, 4 renumbered in order
  EXPECT_EQ(out.vtx.color[2].r, 4);
  EXPECT_FALSE(out.flag() & COMP_TRI_FACES);  // derived data is never carried

  // With the mesh as its own target, the result must be the same as for a separate one.
  m.copyFaces(m, Memp<Bool>(), Memp<Bool>(tris), Memp<Bool>());  // into itself
  EXPECT_EQ(m.vtx.elms(), 3);
  EXPECT_EQ(m.tri.ind[0], IntVec(2, 0, 1));
}

TEST(MeshBase, MergeFillsMissingComponentsWithDefaults) {
  MeshBase skinned, plain, m;
  MakeSample(skinned, COMP_BONE_INDICES | COMP_BONE_WEIGHTS | COMP_COLOR | COMP_MATERIAL_WEIGHTS);
  MakeSample(plain, COMP_NORMAL);
  const MeshBase* list[2] = {&skinned, &plain};
  m.create(list, 2);
  ASSERT_EQ(m.vtx.elms(), 8);
  EXPECT_EQ(m.flag() & COMP_VERTEX_MASK, COMP_POSITION | COMP_NORMAL | COMP_BONE_INDICES | COMP_BONE_WEIGHTS |
                                             COMP_COLOR | COMP_MATERIAL_WEIGHTS);
  // Vertices 4 to 7 come from the plain mesh. Their defaults are usable values and not zeros: full
  // weight on bone 0, full weight on the first material, and white.
  for (Int i = 4; i < 8; ++i) {
    EXPECT_EQ(m.vtx.bone[i].x, 0);
    EXPECT_EQ(m.vtx.weight[i].x, 255);
    EXPECT_EQ(m.vtx.weight[i].y, 0);
    EXPECT_EQ(m.vtx.material[i].x, 255);
    EXPECT_EQ(m.vtx.color[i], Color(255, 255, 255, 255));
  }
  // Normals are the opposite case: the skinned mesh has none, and its vertices get zeros.
  EXPECT_EQ(m.vtx.nrm[0], Vec(0, 0, 0));
  EXPECT_EQ(m.vtx.weight[0].y, 155);
  // Faces of the second entry point past the first one's vertices.
  EXPECT_EQ(m.tri.ind[1], IntVec(4, 5, 6));
  // Indices of the second mesh are raised by the four vertices before it, so (0, 1, 2, 3) becomes
  // (4, 5, 6, 7).
  EXPECT_EQ(m.quad.ind[1], IntVec4(4, 5, 6, 7));
  EXPECT_EQ(m.edge.ind[1], IntVec2(4, 5));
}

TEST(MeshBase, MergeIdsCountEntryPositionsWithNullEntries) {
  MeshBase a, b, m;
  MakeSample(a, COMP_TRI_ID | COMP_QUAD_ID);
  MakeSample(b, COMP_NONE);
  const MeshBase* list[3] = {&a, nullptr, &b};
  // With the last argument true, face ids are replaced by the position of their entry in the list.
  // The null entry contributes no faces but still counts, so faces of b get 2 and not 1. Edges get
  // ids too, though neither source has them.
  m.create(list, 3, COMP_ALL, true);
  EXPECT_EQ(m.tri.id[0], 0);
  EXPECT_EQ(m.tri.id[1], 2);
  EXPECT_EQ(m.quad.id[1], 2);
  EXPECT_EQ(m.edge.id[1], 2);

  m.create(list, 3);  // ids kept as they are: the entry without them gives zeros
  EXPECT_EQ(m.tri.id[0], 77);
  EXPECT_EQ(m.tri.id[1], 0);
  EXPECT_FALSE(m.flag() & COMP_EDGE_ID);

  m.create(&a, 1, COMP_ALL, true);  // one entry: copied unchanged, ids zeroed
  EXPECT_EQ(m.tri.id[0], 0);
  EXPECT_EQ(m.edge.id[0], 0);
  EXPECT_EQ(m.tri.ind[0], IntVec(0, 1, 2));

  // The cast selects the overload for an array of meshes. A null source empties the target,
  // whatever the count says.
  m.create(static_cast<const MeshBase*>(nullptr), 5);
  EXPECT_EQ(m.flag(), 0u);
}

TEST(MeshBase, ReverseTwiceRestoresFacesAndNormals) {
  MeshBase m, orig;
  m.createBox(Box(Vec(-1, -2, -3), Vec(1, 2, 3)), COMP_NORMAL);
  m.include(COMP_TRI_NORMAL);
  m.quadToTri(2.0f).setFaceNormals();
  // Keeps a copy from before the reversal as the reference for both checks.
  orig.create(m);
  m.reverse();
  // Reversing swaps the first and last corner and negates vertex and face normals, so that winding
  // and normals keep agreeing.
  EXPECT_EQ(m.tri.ind[0], IntVec(orig.tri.ind[0].z, orig.tri.ind[0].y, orig.tri.ind[0].x));
  EXPECT_EQ(m.vtx.nrm[0], -orig.vtx.nrm[0]);
  EXPECT_EQ(m.tri.nrm[0], -orig.tri.nrm[0]);
  m.reverse();
  ASSERT_EQ(m.flag(), orig.flag());
  // Comparing raw bytes is fair here, since negating a float twice gives back the same bits.
  for (MeshComponent bit : {COMP_POSITION, COMP_NORMAL, COMP_TRI_VERTICES, COMP_TRI_NORMAL})
    EXPECT_TRUE(EqualMem(m.array(bit), orig.array(bit), m.elms(bit) * MeshComponentSize(bit)));

  MeshBase q;
  q.createGrid(2, 2, COMP_TANGENT | COMP_NORMAL | COMP_TEXCOORD0);
  q.exclude(COMP_BINORMAL);
  q.reverse();  // tangents alone get their binormals, to keep the frame's handedness
  EXPECT_EQ(q.quad.ind[0], IntVec4(0, 1, 3, 2));
  EXPECT_TRUE(q.flag() & COMP_BINORMAL);
}

TEST(MeshBase, ReverseKeepsAdjacencyOnItsSide) {
  MeshBase m;
  m.createGrid(3, 2, COMP_NONE).quadToTri(2.0f).setAdjacencies(true, false);
  // The neighbours are dropped before the copy, so that fresh computes its own from the reversed
  // triangles.
  m.reverse().exclude(COMP_ADJACENCY);
  MeshBase fresh;
  fresh.create(m);
  fresh.setAdjacencies(true, false);
  // Builds the same grid again, this time carrying the neighbours through the reversal. Turning
  // the corners round reorders a triangle's edges, so the neighbours stored for them must follow
  // to match the fresh ones.
  m.createGrid(3, 2, COMP_NONE).quadToTri(2.0f).setAdjacencies(true, false);
  m.reverse();
  for (Int i = 0; i < m.tri.elms(); ++i) EXPECT_EQ(m.tri.adj_face[i], fresh.tri.adj_face[i]) << i;
}

TEST(MeshBase, TransformsPointsAndNormals) {
  MeshBase m(1, 1, 1, 1, COMP_NORMAL | COMP_HELPER_POSITION | COMP_TRI_NORMAL);
  m.vtx.pos[0].set(1, 1, 1);
  m.vtx.hlp[0].set(2, 0, 0);
  m.vtx.nrm[0].set(0.6f, 0.8f, 0);
  m.tri.nrm[0].set(1, 0, 0);
  // With a single vertex, index 0 is the one valid corner for the faces.
  m.edge.ind[0].set(0, 0); m.tri.ind[0].set(0, 0, 0); m.quad.ind[0].set(0, 0, 0, 0);
  // Scale comes before the move: (1, 1, 1) becomes (1 * 2 + 1, 4, 1), and the helper point (2, 0,
  // 0) becomes (5, 0, 0).
  m.transform(Matrix().setScalePos(Vec(2, 4, 1), Vec(1, 0, 0)));
  EXPECT_EQ(m.vtx.pos[0], Vec(3, 4, 1));
  EXPECT_EQ(m.vtx.hlp[0], Vec(5, 0, 0));
  // A non-uniform scale bends normals the inverse way: (0.6/2, 0.8/4) renormalised.
  EXPECT_NEAR(m.vtx.nrm[0].x, 0.83205f, 1e-5f);
  // Worked out, (0.3, 0.2) has length 0.36056, which gives 0.83205 and 0.55470. The move has no
  // effect on normals.
  EXPECT_NEAR(m.vtx.nrm[0].y, 0.55470f, 1e-5f);
  EXPECT_EQ(m.tri.nrm[0], Vec(1, 0, 0));

  // Again the scale goes first: z is 1 * 2 + 1 = 3, and y is 4 * 0.5 = 2.
  m.scaleMove(Vec(1, 0.5f, 2), Vec(0, 0, 1));
  EXPECT_EQ(m.vtx.pos[0], Vec(3, 2, 3));
  EXPECT_EQ(m.vtx.hlp[0], Vec(5, 0, 1));

  Box box;
  Rect rect;
  EXPECT_TRUE(m.getBox(box));
  EXPECT_EQ(box.min, Vec(3, 2, 3));
  EXPECT_TRUE(m.getRect(rect));
  EXPECT_EQ(rect.max, Vec2(3, 2));
  // With no vertices left, getBox returns false and still writes a zero box, so the old bounds
  // don't linger.
  m.del();
  EXPECT_FALSE(m.getBox(box));
  EXPECT_EQ(box.max, Vec(0, 0, 0));
}

// Growing the container moves its elements as plain bytes, so a MeshBase must not hold pointers
// into itself. The box keeps its six quads after the move, and the added parts start empty.
TEST(MeshBase, ElementsMoveAsRawBytesInContainers) {
  Mems<MeshBase> parts;
  parts.setNum(1);
  parts[0].createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  parts.setNum(3);  // the first part moves to a new block
  EXPECT_EQ(parts[0].quad.elms(), 6);
  EXPECT_EQ(parts[2].vtx.elms(), 0);
}
