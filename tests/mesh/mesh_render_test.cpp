// GPU mesh buffers on the headless device (OpenGL on llvmpipe): building and
// reading back, index widths, bone splits, merges across packings, repairs
// of older data and the vertex-cache ordering.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_render.h"
#include "platform/gpu/gpu.h"

using namespace ZR;

namespace {

class MeshRenderTest : public ::testing::Test {
 protected:
  // One device for the whole process, as every user of these buffers has.
  void SetUp() override {
    ASSERT_TRUE(Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok);
  }
};

std::vector<Byte> Bytes(const VertexBuffer& vb) {
  auto& v = const_cast<VertexBuffer&>(vb);
  std::vector<Byte> out(size_t(v.bytes()));
  if (const Byte* d = v.lockRead()) {
    std::memcpy(out.data(), d, out.size());
    v.unlock();
  }
  return out;
}

std::vector<UInt> Indexes(const IndexBuffer& ib) {
  auto& b = const_cast<IndexBuffer&>(ib);
  std::vector<UInt> out(size_t(b.indexes()));
  if (const Byte* d = b.lockRead()) {
    for (size_t k = 0; k < out.size(); ++k)
      out[k] = b.bit16() ? reinterpret_cast<const UShort*>(d)[k] : reinterpret_cast<const UInt*>(d)[k];
    b.unlock();
  }
  return out;
}

void SetIndexes(IndexBuffer& ib, const std::vector<UInt>& values, Bool bit16) {
  ASSERT_TRUE(ib.create(Int(values.size()), bit16));
  Byte* d = ib.lock(LockMode::Write);
  ASSERT_TRUE(d);
  for (size_t k = 0; k < values.size(); ++k) {
    if (bit16) reinterpret_cast<UShort*>(d)[k] = UShort(values[k]);
    else reinterpret_cast<UInt*>(d)[k] = values[k];
  }
  ib.unlock();
}

Bool SameArray(const MeshBase& a, const MeshBase& b, MeshComponent bit) {
  return a.elms(bit) == b.elms(bit) && a.array(bit) && b.array(bit) &&
         EqualMem(a.array(bit), b.array(bit), a.elms(bit) * MeshComponentSize(bit));
}

// Five vertexes with every uploaded component, one triangle and one quad.
void MakeFull(MeshBase& m) {
  m.create(5, 0, 1, 1, COMP_UPLOADED);
  for (Int i = 0; i < 5; ++i) {
    Flt f = Flt(i);
    m.vtx.pos[i].set(f, f * 2 - 3, 0.25f * f);
    m.vtx.nrm[i].set(0.6f, 0, -0.8f);
    m.vtx.tan[i].set(0, 1, 0);
    m.vtx.bin[i].set(0.8f, 0, 0.6f);
    m.vtx.hlp[i].set(-f, 7, f / 3);
    m.vtx.tex0[i].set(f / 7, 1 - f);
    m.vtx.tex1[i].set(f * 5, 2);
    m.vtx.tex2[i].set(-1, f + 0.5f);
    m.vtx.bone[i] = ByteVec4(Byte(i), Byte(i + 1), 40, 59);
    m.vtx.weight[i] = ByteVec4(Byte(200 - i), Byte(55 + i), 0, 0);
    m.vtx.size[i] = 0.125f * f;
    m.vtx.material[i] = ByteVec4(Byte(i * 9), 1, 2, 3);
    m.vtx.color[i] = Color(Byte(i * 40), 20, 30, Byte(255 - i));
  }
  m.tri.ind[0].set(4, 0, 1);
  m.quad.ind[0].set(0, 1, 2, 3);
}

// Skinned triangles with vertexes of their own: triangle i uses bone
// indices bones[i] at all three corners, weighted (255, 0, 0, 0) unless
// `weights` is false.
void MakeSkinned(MeshBase& m, const std::vector<ByteVec4>& bones, Bool weights = true) {
  Int t = Int(bones.size());
  m.create(t * 3, 0, t, 0, COMP_BONE_INDICES | (weights ? MeshComponent(COMP_BONE_WEIGHTS) : 0u));
  for (Int i = 0; i < t * 3; ++i) {
    m.vtx.pos[i].set(Flt(i / 3), Flt(i % 3), 0);
    m.vtx.bone[i] = bones[size_t(i / 3)];
    if (weights) m.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
  }
  for (Int i = 0; i < t; ++i) m.tri.ind[i].set(i * 3, i * 3 + 1, i * 3 + 2);
}

ByteVec4 Bone(Int b) { return ByteVec4(Byte(b), 0, 0, 0); }

// What a split must hold: at most 60 bones in ascending order, its
// triangles inside its own vertex range, every counted bone of them listed;
// the records cover the buffers exactly.
void CheckSplits(const MeshRender& r) {
  MeshBase back;
  back.create(r);
  std::vector<UInt> ind = Indexes(r.ib);
  Int v0 = 0, t0 = 0;
  for (Int s = 0; s < r.split_count; ++s) {
    const MeshRenderSplit& sp = r.splits[s];
    EXPECT_LE(sp.bone_count, 60);
    for (Int b = 1; b < sp.bone_count; ++b) EXPECT_LT(sp.bones[b - 1], sp.bones[b]);
    for (Int k = t0 * 3; k < (t0 + sp.tris) * 3; ++k) {
      Int v = Int(ind[size_t(k)]);
      ASSERT_TRUE(v >= v0 && v < v0 + sp.vtxs) << "split " << s << " index " << k;
      const Byte* b = &back.vtx.bone[v].x;
      const Byte* w = back.vtx.weight ? &back.vtx.weight[v].x : nullptr;
      for (Int c = 0; c < 4; ++c)
        if (!w || w[c]) {
          EXPECT_TRUE(std::count(sp.bones, sp.bones + sp.bone_count, b[c])) << Int(b[c]);
        }
    }
    v0 += sp.vtxs;
    t0 += sp.tris;
  }
  if (r.split_count) {
    EXPECT_EQ(v0, r.vtxs());
    EXPECT_EQ(t0, r.tris);
  }
}

} // namespace

TEST_F(MeshRenderTest, BuildThenReadBackIsExactUncompressed) {
  MeshBase m, back;
  MakeFull(m);
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  EXPECT_EQ(r.components, COMP_UPLOADED);
  EXPECT_EQ(r.flags, RENDER_SIGNED);
  EXPECT_EQ(r.vtxSize(), 104);
  EXPECT_EQ(r.format, GetVertexFormat(COMP_UPLOADED, 0));
  EXPECT_EQ(r.vertexOffset(COMP_COLOR), 100);
  EXPECT_EQ(r.vertexOffset(COMP_DUPLICATE), -1);
  EXPECT_EQ(r.tris, 3);
  EXPECT_TRUE(r.ib.bit16());
  EXPECT_EQ(Indexes(r.ib), (std::vector<UInt>{4, 0, 1, 0, 1, 3, 3, 1, 2}));  // the quad as (a, b, d), (d, b, c)

  back.create(r);
  EXPECT_EQ(back.flag(), COMP_UPLOADED | COMP_TRI_VERTICES);
  for (MeshComponent bit = 1; bit; bit <<= 1)
    if (bit & COMP_UPLOADED) {
      EXPECT_TRUE(SameArray(back, m, bit)) << std::hex << bit;
    }
  EXPECT_EQ(back.tri.elms(), 3);
  EXPECT_EQ(back.tri.ind[2], IntVec(3, 1, 2));

  back.create(r, COMP_POSITION | COMP_COLOR);  // only what is asked for
  EXPECT_EQ(back.flag(), COMP_POSITION | COMP_COLOR | COMP_TRI_VERTICES);
  EXPECT_TRUE(SameArray(back, m, COMP_COLOR));
}

TEST_F(MeshRenderTest, CompressedReadBackIsWithinPackingPrecision) {
  MeshBase m, back;
  m.createBox(Box(Vec(-1, -2, -3), Vec(2, 1, 0)), COMP_NORMAL | COMP_TANGENT | COMP_BINORMAL | COMP_TEXCOORD0, 3);
  m.transform(Matrix().identity().rotateY(0.3f));  // off the axes, so that rounding shows
  for (Int i = 0; i < 9; ++i) m.vtx.bin[i] = -m.vtx.bin[i];  // a mirrored frame: the handedness must survive
  MeshRender r;
  ASSERT_TRUE(r.create(m, COMP_ALL, false, true));
  EXPECT_EQ(r.flags, RENDER_COMPRESSED | RENDER_SIGNED);
  EXPECT_EQ(r.vtxSize(), 28);
  EXPECT_EQ(r.vertexOffset(COMP_BINORMAL), r.vertexOffset(COMP_TANGENT));
  back.create(r);
  ASSERT_EQ(back.vtx.elms(), m.vtx.elms());
  EXPECT_TRUE(SameArray(back, m, COMP_POSITION));
  EXPECT_TRUE(SameArray(back, m, COMP_TEXCOORD0));
  for (Int i = 0; i < m.vtx.elms(); ++i) {
    const Vec* got[3] = {&back.vtx.nrm[i], &back.vtx.tan[i], &back.vtx.bin[i]};
    const Vec* want[3] = {&m.vtx.nrm[i], &m.vtx.tan[i], &m.vtx.bin[i]};
    for (Int k = 0; k < 3; ++k) {
      // The binormal is the cross product of two unpacked directions that
      // are only nearly perpendicular: nearly unit.
      EXPECT_NEAR(got[k]->length(), 1, k < 2 ? 1e-5f : 1e-3f) << i << " " << k;
      EXPECT_GT(Dot(*got[k], *want[k]), 0.999f) << i << " " << k;
    }
  }
}

TEST_F(MeshRenderTest, IndexWidthFollowsTheVertexCount) {
  for (Int v : {65536, 65537}) {
    MeshBase m(v, 0, 1, 0);
    for (Int i = 0; i < v; ++i) m.vtx.pos[i].set(Flt(i), 0, 0);
    m.tri.ind[0].set(0, v / 2, v - 1);
    MeshRender r;
    ASSERT_TRUE(r.create(m));
    EXPECT_EQ(r.ib.bit16(), v == 65536) << v;
    EXPECT_EQ(Indexes(r.ib), (std::vector<UInt>{0, UInt(v / 2), UInt(v - 1)})) << v;
  }
}

TEST_F(MeshRenderTest, EmptyGeometryGivesEmptyBuffers) {
  MeshBase m;
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  EXPECT_EQ(r.vtxs(), 0);
  EXPECT_EQ(r.tris, 0);
  EXPECT_EQ(r.format, nullptr);
  Box box(Vec(1, 1, 1), Vec(2, 2, 2));
  EXPECT_FALSE(r.getBox(box));
  EXPECT_EQ(box.max, Vec(0, 0, 0));
}

// Faces are written from their corners: a group that keeps other arrays
// but has no corners adds no triangles.
TEST_F(MeshRenderTest, FacesWithoutCornersAddNoTriangles) {
  MeshBase m;
  MakeFull(m);
  m.include(COMP_TRI_NORMAL).exclude(COMP_TRI_VERTICES);
  ASSERT_EQ(m.tri.elms(), 1);
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  EXPECT_EQ(r.tris, 2);
  EXPECT_EQ(Indexes(r.ib), (std::vector<UInt>{0, 1, 3, 3, 1, 2}));
}

TEST_F(MeshRenderTest, GetBoxReadsThePositions) {
  MeshBase m;
  m.createBox(Box(Vec(-1, 2, -3), Vec(4, 5, 6)), COMP_NORMAL);
  MeshRender r;
  Box box;
  ASSERT_TRUE(r.create(m));
  ASSERT_TRUE(r.getBox(box));
  EXPECT_EQ(box.min, Vec(-1, 2, -3));
  EXPECT_EQ(box.max, Vec(4, 5, 6));
  ASSERT_TRUE(r.create(m, COMP_NORMAL));  // no positions
  EXPECT_FALSE(r.getBox(box));
  EXPECT_EQ(box.min, Vec(0, 0, 0));
  EXPECT_EQ(box.max, Vec(0, 0, 0));
}

// Rebuilding from geometry of the same packing and vertex count writes into
// the buffer already there; another packing needs a new one.
TEST_F(MeshRenderTest, RebuildKeepsAnUnchangedVertexBuffer) {
  MeshBase m;
  m.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)), COMP_NORMAL);
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  const VertexFormat* format = r.format;
  m.scaleMove(Vec(2, 2, 2), Vec(1, 0, 0));
  Gpu::Counters before = Gpu::counters();
  ASSERT_TRUE(r.create(m));
  Gpu::Counters used = Gpu::counters() - before;
  EXPECT_EQ(used[Gpu::Call::Create] + used[Gpu::Call::Delete], 0u);
  EXPECT_EQ(r.format, format);
  Box box;
  ASSERT_TRUE(r.getBox(box));
  EXPECT_EQ(box.max, Vec(3, 2, 2));  // the new vertexes are in it
  ASSERT_TRUE(r.create(m, COMP_ALL, false, true));
  EXPECT_NE(r.format, format);
  EXPECT_EQ(r.vtxSize(), 16);
}

// Bones above 59 split the faces; a face joins the first split that can
// hold its bones, even a full one when it holds them all already.
TEST_F(MeshRenderTest, BoneSplits) {
  struct Case {
    const char* name;
    std::vector<ByteVec4> bones;
    Bool weights;
    std::vector<std::vector<Int>> splits;  // per split: its bones
    std::vector<Int> tris;                 // per split
  };
  std::vector<ByteVec4> full;
  std::vector<Int> bones_1_60;
  for (Int b = 1; b <= 60; ++b) {
    full.push_back(Bone(b));
    bones_1_60.push_back(b);
  }
  full.push_back(Bone(61));
  full.push_back(Bone(5));  // held by the full first split
  const Case cases[] = {
      {"largest 59", {ByteVec4(59, 0, 3, 0), Bone(2)}, true, {}, {}},
      {"60 unweighted", {ByteVec4(59, 0, 0, 60)}, true, {{59}}, {1}},
      {"no weights: every slot counts", {ByteVec4(3, 0, 0, 70)}, false, {{0, 3, 70}}, {1}},
      {"full split accepts held bones", full, true, {bones_1_60, {61}}, {61, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBase m;
    MakeSkinned(m, c.bones, c.weights);
    MeshRender r;
    ASSERT_TRUE(r.create(m));
    ASSERT_EQ(r.split_count, Int(c.splits.size()));
    for (Int s = 0; s < r.split_count; ++s) {
      EXPECT_EQ(std::vector<Int>(r.splits[s].bones, r.splits[s].bones + r.splits[s].bone_count), c.splits[size_t(s)]);
      EXPECT_EQ(r.splits[s].tris, c.tris[size_t(s)]);
      EXPECT_EQ(r.splits[s].vtxs, c.tris[size_t(s)] * 3);
      EXPECT_EQ(r.splits[s].bones[r.splits[s].bone_count], 0);
    }
    CheckSplits(r);
  }
}

// Many bones over quads and triangles that share vertexes: however they are
// split, merged or reordered, no split passes 60 bones or leaves its ranges.
TEST_F(MeshRenderTest, SplitsStayWithinTheirRangesThroughOptimizeAndMerge) {
  MeshBase m;
  m.createGrid(12, 12, COMP_NORMAL);
  m.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  for (Int i = 0; i < m.vtx.elms(); ++i) {
    UInt h = UInt(i) * 2654435761u;
    m.vtx.bone[i] = ByteVec4(Byte(h % 200), Byte((h >> 8) % 200), Byte((h >> 16) % 200), 0);
    m.vtx.weight[i] = ByteVec4(128, 127, Byte(i & 1), 0);
  }
  MeshRender r, plain, merged;
  ASSERT_TRUE(r.create(m, COMP_ALL, true));
  EXPECT_GT(r.split_count, 1);
  EXPECT_EQ(r.tris, 2 * 11 * 11);
  CheckSplits(r);

  MeshBase unskinned;
  unskinned.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)), COMP_NORMAL);
  ASSERT_TRUE(plain.create(unskinned));
  const MeshRender* both[3] = {&r, nullptr, &plain};
  ASSERT_TRUE(merged.create(both, 3, COMP_ALL, true));
  EXPECT_GT(merged.split_count, 1);
  EXPECT_EQ(merged.tris, r.tris + plain.tris);
  CheckSplits(merged);
}

TEST_F(MeshRenderTest, MergeMovesIndexesPastEarlierSources) {
  MeshBase a(30000, 0, 1, 0), b(40000, 0, 39998, 0);
  for (Int i = 0; i < 30000; ++i) a.vtx.pos[i].set(Flt(i), 0, 0);
  for (Int i = 0; i < 40000; ++i) b.vtx.pos[i].set(0, Flt(i), 0);
  a.tri.ind[0].set(0, 1, 29999);
  for (Int i = 0; i < 39998; ++i) b.tri.ind[i].set(i, i + 1, i + 2);
  MeshRender ra, rb, r;
  ASSERT_TRUE(ra.create(a));
  ASSERT_TRUE(rb.create(b));
  ASSERT_TRUE(ra.ib.bit16() && rb.ib.bit16());
  const MeshRender* list[2] = {&ra, &rb};
  ASSERT_TRUE(r.create(list, 2));
  EXPECT_EQ(r.vtxs(), 70000);
  EXPECT_FALSE(r.ib.bit16());
  std::vector<UInt> ind = Indexes(r.ib);
  ASSERT_EQ(ind.size(), size_t(3 * 39999));
  EXPECT_EQ(ind[2], 29999u);
  EXPECT_EQ(ind[3], 30000u);
  EXPECT_EQ(ind.back(), 69999u);
}

// Where packings match whole blocks are copied; otherwise each component is
// converted, and what a source lacks gets the merge defaults.
TEST_F(MeshRenderTest, MergeConvertsBetweenPackings) {
  MeshBase a, b, back, back_b;
  a.createBall(Ball(1, Vec(0, 0, 0)), COMP_NORMAL, 3);
  a.include(COMP_COLOR);
  for (Int i = 0; i < a.vtx.elms(); ++i) a.vtx.color[i] = Color(1, 2, 3, 4);
  b.createBall(Ball(2, Vec(5, 0, 0)), COMP_NORMAL | COMP_TANGENT | COMP_TEXCOORD0, 2);
  MeshRender ra, rb, r;
  ASSERT_TRUE(ra.create(a));
  ASSERT_TRUE(rb.create(b, COMP_ALL, false, true));
  back_b.create(rb);
  Int na = a.vtx.elms(), nb = b.vtx.elms();

  // Compressed b into an uncompressed result: b's normals unpacked, white.
  const MeshRender* ab[2] = {&ra, &rb};
  ASSERT_TRUE(r.create(ab, 2));
  EXPECT_EQ(r.components, COMP_POSITION | COMP_NORMAL | COMP_TANGENT | COMP_TEXCOORD0 | COMP_COLOR);
  EXPECT_EQ(r.flags, RENDER_SIGNED);
  back.create(r);
  ASSERT_EQ(back.vtx.elms(), na + nb);
  EXPECT_TRUE(EqualMem(back.vtx.nrm, a.vtx.nrm, na * Int(sizeof(Vec))));  // copied as they were
  for (Int i = 0; i < nb; ++i) {
    EXPECT_EQ(back.vtx.nrm[na + i], back_b.vtx.nrm[i]);
    EXPECT_NEAR(back.vtx.nrm[na + i].length(), 1, 1e-5f);
    EXPECT_EQ(back.vtx.tan[na + i], back_b.vtx.tan[i]);
    EXPECT_TRUE(EqualMem(&back.vtx.color[na + i], "\xFF\xFF\xFF\xFF", 4));
  }
  EXPECT_EQ(back.vtx.tan[0], Vec(0, 0, 0));  // a had none

  // Both into a compressed result: b's packed values are kept as they are,
  // a's are packed.
  ASSERT_TRUE(r.create(ab, 2, COMP_ALL, false, true));
  back.create(r);
  for (Int i = 0; i < nb; ++i) EXPECT_EQ(back.vtx.nrm[na + i], back_b.vtx.nrm[i]);
  for (Int i = 0; i < na; ++i) EXPECT_EQ(back.vtx.nrm[i], UnpackNormal(PackNormal(a.vtx.nrm[i])));

  // The same packing twice: the bytes as they were, one after the other;
  // without the colour, converted.
  const MeshRender* aa[2] = {&ra, &ra};
  ASSERT_TRUE(r.create(aa, 2));
  std::vector<Byte> one = Bytes(ra.vb), twice = one;
  twice.insert(twice.end(), one.begin(), one.end());
  EXPECT_EQ(Bytes(r.vb), twice);
  ASSERT_TRUE(r.create(aa, 2, COMP_ALL & ~COMP_COLOR));
  EXPECT_EQ(r.vtxSize(), 24);
  back.create(r);
  EXPECT_EQ(back.vtx.color, nullptr);
  EXPECT_TRUE(EqualMem(back.vtx.pos + na, a.vtx.pos, na * Int(sizeof(Vec))));
}

TEST_F(MeshRenderTest, CopyTakesBuffersAndSplits) {
  MeshBase m;
  MakeSkinned(m, {Bone(70), Bone(1)});
  MeshRender r, c;
  ASSERT_TRUE(r.create(m, COMP_ALL, false, true));
  ASSERT_EQ(r.split_count, 1);
  ASSERT_TRUE(c.create(r));
  EXPECT_TRUE(c.create(c));
  EXPECT_EQ(Bytes(c.vb), Bytes(r.vb));
  EXPECT_EQ(Indexes(c.ib), Indexes(r.ib));
  EXPECT_EQ(c.flags, r.flags);
  EXPECT_EQ(c.format, r.format);
  ASSERT_EQ(c.split_count, 1);
  EXPECT_NE(c.splits, r.splits);
  EXPECT_TRUE(EqualMem(c.splits, r.splits, sizeof(MeshRenderSplit)));
}

// Older data packs normals in the offset form: upgrade turns it signed in
// place, and a merge (whose result is signed) converts it even where the
// packings otherwise match.
TEST_F(MeshRenderTest, OffsetPackingBecomesSignedThroughUpgradeAndMerge) {
  MeshBase m, signed_back, offset_back;
  m.createBall(Ball(1, Vec(0, 0, 0)), COMP_NORMAL | COMP_BINORMAL | COMP_TEXCOORD0, 3);
  MeshRender r;
  ASSERT_TRUE(r.create(m, COMP_ALL, false, true));
  std::vector<Byte> current = Bytes(r.vb);
  signed_back.create(r);
  // The same data as an older file holds it.
  Byte* d = r.vb.lock(LockMode::ReadWrite);
  ASSERT_TRUE(d);
  for (Int i = 0; i < r.vtxs(); ++i)
    for (Int off : {r.vertexOffset(COMP_NORMAL), r.vertexOffset(COMP_BINORMAL)})
      for (Int k = 0; k < 4; ++k) d[i * r.vtxSize() + off + k] += 128;
  r.vb.unlock();
  r.flags = RENDER_COMPRESSED;
  offset_back.create(r);
  EXPECT_TRUE(SameArray(offset_back, signed_back, COMP_NORMAL));
  EXPECT_TRUE(SameArray(offset_back, signed_back, COMP_BINORMAL));

  MeshRender merged;
  const MeshRender* twice[2] = {&r, &r};
  ASSERT_TRUE(merged.create(twice, 2, COMP_ALL, false, true));
  EXPECT_EQ(merged.flags, RENDER_COMPRESSED | RENDER_SIGNED);
  std::vector<Byte> both = current;
  both.insert(both.end(), current.begin(), current.end());
  EXPECT_EQ(Bytes(merged.vb), both);

  r.upgrade();
  EXPECT_EQ(r.flags, RENDER_COMPRESSED | RENDER_SIGNED);
  EXPECT_EQ(Bytes(r.vb), current);
}

// Split-local bone indices become mesh bone indices, in the buffer
// (upgrade) and in the read-back; records claiming more vertexes than the
// buffer holds stop at its end.
TEST_F(MeshRenderTest, LocalBonesBecomeMeshBones) {
  MeshBase m, back;
  MakeSkinned(m, {ByteVec4(0, 1, 0, 0), ByteVec4(1, 2, 0, 0)});
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  r.split_count = 2;
  AllocMeshRenderSplits(r.splits, 2);
  Zero(r.splits, 2 * sizeof(MeshRenderSplit));
  r.splits[0].vtxs = 3;
  r.splits[0].bones[0] = 10, r.splits[0].bones[1] = 11;
  r.splits[1].vtxs = 1000;  // past the buffer's 6
  r.splits[1].bones[0] = 20, r.splits[1].bones[1] = 21, r.splits[1].bones[2] = 22;
  r.flags |= RENDER_LOCAL_BONES;

  back.create(r);
  ASSERT_EQ(back.vtx.elms(), 6);
  EXPECT_TRUE(EqualMem(&back.vtx.bone[0], "\x0A\x0B\x0A\x0A", 4));
  EXPECT_TRUE(EqualMem(&back.vtx.bone[5], "\x15\x16\x14\x14", 4));

  r.upgrade();
  EXPECT_EQ(r.flags, RENDER_SIGNED);
  back.create(r);
  EXPECT_TRUE(EqualMem(&back.vtx.bone[0], "\x0A\x0B\x0A\x0A", 4));
  EXPECT_TRUE(EqualMem(&back.vtx.bone[5], "\x15\x16\x14\x14", 4));
}

TEST_F(MeshRenderTest, UpgradeWithNothingToRepairLocksNothing) {
  MeshBase m;
  MakeFull(m);
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  r.flags = 0;  // uncompressed, mesh bones
  Gpu::Counters before = Gpu::counters();
  r.upgrade();
  Gpu::Counters used = Gpu::counters() - before;
  EXPECT_EQ(used[Gpu::Call::Copy] + used[Gpu::Call::Upload] + used[Gpu::Call::Download], 0u);
  EXPECT_EQ(r.flags, 0);
}

// A record whose components need more bytes than its vertex size (damaged
// data) is not read past its vertexes.
TEST_F(MeshRenderTest, PackingLargerThanTheVertexIsRefused) {
  MeshBase m, back;
  MakeFull(m);
  MeshRender r, merged;
  ASSERT_TRUE(r.create(m, COMP_POSITION | COMP_NORMAL));
  r.components |= COMP_COLOR;
  EXPECT_FALSE(r.packingFits());
  EXPECT_FALSE(back.setVtxsFromBuffer(r, r.components, r.flags, nullptr, 0));
  EXPECT_EQ(back.vtx.elms(), 0);
  const MeshRender* one[1] = {&r};
  Gpu::Counters before = Gpu::counters();
  EXPECT_FALSE(merged.create(one, 1));
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Create], 0u);  // refused before the result's buffers exist
  EXPECT_EQ(merged.vtxs(), 0);

  // A source with bone splits is merged through its read-back, which
  // refuses it the same way: the merge fails rather than lose its faces.
  MeshBase skinned;
  MakeSkinned(skinned, {Bone(70)});
  MeshRender split, plain;
  ASSERT_TRUE(split.create(skinned));
  ASSERT_EQ(split.split_count, 1);
  split.components |= COMP_COLOR;
  ASSERT_TRUE(plain.create(m));
  const MeshRender* two[2] = {&plain, &split};
  EXPECT_FALSE(merged.create(two, 2));
  EXPECT_EQ(merged.vtxs(), 0);
  EXPECT_EQ(merged.tris, 0);
}

TEST_F(MeshRenderTest, OptimizeRenumbersOneTriangleInTheOrderItNamesItsVertexes) {
  MeshBase m(3, 0, 1, 0);
  for (Int i = 0; i < 3; ++i) m.vtx.pos[i].set(Flt(i), Flt(i * i), 0);
  m.tri.ind[0].set(2, 0, 1);
  MeshRender r;
  ASSERT_TRUE(r.create(m, COMP_ALL, true));
  EXPECT_EQ(Indexes(r.ib), (std::vector<UInt>{0, 1, 2}));
  MeshBase back;
  back.create(r);
  EXPECT_EQ(back.vtx.pos[0], m.vtx.pos[2]);
  EXPECT_EQ(back.vtx.pos[1], m.vtx.pos[0]);
  EXPECT_EQ(back.vtx.pos[2], m.vtx.pos[1]);
}

namespace {
// The triangles as their corner positions, sorted: what must survive any
// reordering of faces and vertexes.
std::vector<std::array<Flt, 9>> Triangles(const MeshRender& r) {
  MeshBase b;
  b.create(r);
  std::vector<std::array<Flt, 9>> out;
  for (Int i = 0; i < b.tri.elms(); ++i) {
    std::array<Flt, 9> t;
    for (Int c = 0; c < 3; ++c) {
      const Vec& p = b.vtx.pos[(&b.tri.ind[i].x)[c]];
      t[size_t(c * 3)] = p.x, t[size_t(c * 3 + 1)] = p.y, t[size_t(c * 3 + 2)] = p.z;
    }
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}
} // namespace

TEST_F(MeshRenderTest, OptimizeKeepsEveryTriangleAndNumbersVertexesByFirstUse) {
  MeshBase m;
  m.createGrid(20, 20, COMP_TEXCOORD0);
  m.quadToTri(2.0f);
  // Shuffled faces, so that there is something to order.
  for (Int i = m.tri.elms() - 1; i > 0; --i) std::swap(m.tri.ind[i], m.tri.ind[(i * 7919) % i]);
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  auto before = Triangles(r);
  std::vector<UInt> old_order = Indexes(r.ib);
  r.optimize();
  EXPECT_EQ(Triangles(r), before);
  std::vector<UInt> ind = Indexes(r.ib);
  EXPECT_NE(ind, old_order);
  UInt next = 0;
  for (UInt v : ind) {
    ASSERT_LE(v, next);
    if (v == next) ++next;
  }
}

// Read-back indexes may name vertexes the buffer lacks: such triangles take
// no part in adjacency and keep their place among the others, -1 corners
// included, and the vertex order stays.
TEST_F(MeshRenderTest, OptimizeWithIndexesOutsideTheVertexes) {
  MeshBase m(4, 0, 2, 0);
  for (Int i = 0; i < 4; ++i) m.vtx.pos[i].set(Flt(i), Flt(i & 1), 0);
  m.tri.ind[0].set(0, 1, 2);
  m.tri.ind[1].set(2, 1, 3);
  MeshRender r;
  ASSERT_TRUE(r.create(m));
  const std::vector<UInt> indexes = {2, 1, 7, 0, 1, 2, 0xFFFFFFFF, 1, 2, 2, 1, 3};
  SetIndexes(r.ib, indexes, false);
  r.tris = 4;
  std::vector<Byte> vertexes = Bytes(r.vb);
  r.optimize();
  EXPECT_EQ(Bytes(r.vb), vertexes);
  std::vector<UInt> got = Indexes(r.ib);
  std::vector<std::array<UInt, 3>> want_tris, got_tris;
  for (size_t k = 0; k < 12; k += 3) {
    want_tris.push_back({indexes[k], indexes[k + 1], indexes[k + 2]});
    got_tris.push_back({got[k], got[k + 1], got[k + 2]});
  }
  EXPECT_NE(got_tris, want_tris);  // reordered...
  std::sort(want_tris.begin(), want_tris.end());
  std::sort(got_tris.begin(), got_tris.end());
  EXPECT_EQ(got_tris, want_tris);  // ...with none lost
  EXPECT_EQ(got[9], 0xFFFFFFFFu);  // the unplaced face last
}

// A render without components has vertexes that carry no bytes: read back,
// the geometry keeps their count, so that its triangles name vertexes it
// holds and a merge moves the next source's triangles past them.
TEST_F(MeshRenderTest, VertexesWithoutComponentsKeepTheirCount) {
  MeshBase m, back;
  MakeFull(m);
  MeshRender bare, split, merged;
  ASSERT_TRUE(bare.create(m, COMP_NONE));
  ASSERT_EQ(bare.vtxSize(), 0);
  ASSERT_EQ(bare.vtxs(), 5);
  back.create(bare);
  ASSERT_EQ(back.vtx.elms(), 5);
  EXPECT_EQ(back.flag(), COMP_POSITION | COMP_TRI_VERTICES);
  EXPECT_EQ(back.vtx.pos[4], Vec(0, 0, 0));
  ASSERT_EQ(back.tri.elms(), 3);
  for (Int i = 0; i < 9; ++i) EXPECT_LT((&back.tri.ind->x)[i], 5) << i;

  MeshBase skinned;
  MakeSkinned(skinned, {Bone(70), Bone(1)});
  ASSERT_TRUE(split.create(skinned));
  ASSERT_EQ(split.split_count, 1);
  const MeshRender* list[2] = {&bare, &split};
  ASSERT_TRUE(merged.create(list, 2));
  EXPECT_EQ(merged.vtxs(), 5 + split.vtxs());
  back.create(merged);
  ASSERT_EQ(back.tri.elms(), 3 + split.tris);
  std::vector<Int> named(&back.tri.ind->x, &back.tri.ind->x + 9);  // the bare render's triangles
  EXPECT_LT(*std::max_element(named.begin(), named.end()), 5);
  auto all = Triangles(merged), want = Triangles(split);
  for (const auto& t : want) EXPECT_TRUE(std::count(all.begin(), all.end(), t)) << t[0] << " " << t[3] << " " << t[6];
}

// Vertexes without bytes stand on no bytes of a file: a record holds at most
// as many as its indexes name, so that nothing sized by the count (a merge,
// a read-back) outgrows the file.
TEST_F(MeshRenderTest, LoadedVertexesWithoutBytesAreBoundByTheIndexes) {
  MeshBase m;
  MakeFull(m);
  MeshRender bare, big, back;
  ASSERT_TRUE(bare.create(m, COMP_NONE));
  ASSERT_TRUE(big.vb.create(0, 1000000000));
  for (MeshRender* r : {&bare, &big}) {
    File f;
    f.writeMem();
    ASSERT_TRUE(r->save(f));
    f.pos(0);
    EXPECT_EQ(back.load(f), r == &bare);
    EXPECT_EQ(back.vtxs(), r == &bare ? 5 : 0);
  }
}
