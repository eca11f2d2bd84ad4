/*
 * Checks that meshes and packed index lists survive being written to an in-memory File and read
 * back, and that damaged input is refused. FillAll gives a mesh varied contents that the loader
 * still accepts, and the round trip then compares the arrays byte by byte. Records of older
 * versions and broken ones are put together by hand from the same File calls. save pairs with
 * load(f, nullptr), while saveData and the handmade records go through the one-argument load. A
 * File that was just written has to be rewound with pos(0) before it is read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/file.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_index.h"
#include "file_bytes.h"

using namespace ZR;

namespace {
using test::Bytes;

// Every present array holds bytes that differ from element to element.
void FillAll(MeshBase& m) {
  MeshComponent flags = m.flag();
  for (Int b = 0; b < 32; ++b) {
    MeshComponent bit = 1u << b;
    if (!(flags & bit)) continue;
    Byte* a = static_cast<Byte*>(m.array(bit));
    // Steps of 7 run through all 256 byte values before repeating, and b shifts the pattern for
    // each component, so a displaced read or a mix-up of two arrays shows in the comparison.
    for (Int i = 0, n = m.elms(bit) * MeshComponentSize(bit); i < n; ++i) a[i] = Byte(i * 7 + b);
  }
  // Index arrays need values in range in place of the byte pattern, or load would refuse the
  // record. With face_refs and a limit of 2, slots 0 to 4 become triangle 0, quad 0, triangle 0,
  // quad 0 and -1 (no neighbour).
  auto set = [&](MeshComponent bit, Int limit, Bool face_refs) {
    Int* a = static_cast<Int*>(m.array(bit));
    if (!a) return;
    for (Int i = 0, n = m.elms(bit) * MeshComponentSize(bit) / 4; i < n; ++i)
      a[i] = (i % 5 == 4) ? -1 : (face_refs && (i & 1)) ? Int(0x80000000) : i % limit;  // quad 0 or a triangle
  };
  Int v = m.vtx.elms();
  set(COMP_EDGE_VERTICES, v, false);
  set(COMP_TRI_VERTICES, v, false);
  set(COMP_QUAD_VERTICES, v, false);
  // Corners may not be -1, which set leaves in every fifth slot, so these loops overwrite the
  // corner arrays with plain values from 0 to v - 1.
  for (Int i = 0; i < m.edge.elms() * 2 && m.edge.ind; ++i) (&m.edge.ind->x)[i] = i % v;
  for (Int i = 0; i < m.tri.elms() * 3 && m.tri.ind; ++i) (&m.tri.ind->x)[i] = i % v;
  for (Int i = 0; i < m.quad.elms() * 4 && m.quad.ind; ++i) (&m.quad.ind->x)[i] = i % v;
  set(COMP_EDGE_FACES, 2, true);
  set(COMP_TRI_FACES, 2, true);
  set(COMP_QUAD_FACES, 2, true);
  set(COMP_TRI_EDGES, m.edge.elms(), false);
  set(COMP_QUAD_EDGES, m.edge.elms(), false);
  // A record stores nothing for duplicates and load makes each vertex its own representative, so
  // only this identity can compare equal after a round trip.
  if (m.vtx.dup)
    for (Int i = 0; i < v; ++i) m.vtx.dup[i] = i;
}

// An old record written by hand: header, then what `body` adds.
std::vector<Byte> OldRecord(Int version, MeshComponent mask, Int v, Int e, Int t, Int q,
                            const std::function<void(File&)>& body) {
  // The counts are full 32-bit values here, in the order vertices, edges, triangles, quads, and
  // version 0 has one more byte after the version. body must then write the arrays in the order
  // the loader reads them.
  File f;
  f.writeMem();
  f.putVarUInt(UInt(version));
  if (version == 0) f.putByte(0);
  f.put<UInt>(mask);
  for (Int c : {v, e, t, q}) f.put<UInt>(UInt(c));
  body(f);
  return Bytes(f);
}

Bool LoadBody(MeshBase& m, const std::vector<Byte>& data) {
  File f(data.data(), Int(data.size()));
  return m.load(f);
}
} // namespace

TEST(MeshIndexPacking, HeaderFollowsTheValueCount) {
  struct Case {
    Int max, header;
  };
  // max is a count of values, not the highest one: 256 still fits one byte (0 to 255), while 257
  // needs two. Zero or a negative max selects the full 32 bits.
  const Case cases[] = {{256, 8}, {257, 16}, {65536, 16}, {65537, 24}, {16777216, 24}, {16777217, 32}, {0, 32}, {-5, 32}};
  const Int values[3] = {0, 1, -1};
  // Looked up by bytes per value less one: a 16-bit header gives 16 / 8 - 1 = 1, so -1 reads back
  // as 65535. Only the 32-bit form preserves it.
  const Int back[4] = {255, 65535, 16777215, -1};
  for (const Case& c : cases) {
    File f;
    f.writeMem();
    EXPECT_TRUE(WritePackedIndexes(f, values, 3, c.max));
    auto bytes = Bytes(f);
    ASSERT_EQ(Int(bytes.size()), 1 + 3 * c.header / 8) << c.max;
    EXPECT_EQ(bytes[0], c.header);
    Int read[3] = {7, 7, 7};
    f.pos(0);
    EXPECT_TRUE(ReadPackedIndexes(f, read, 3));
    EXPECT_EQ(read[0], 0);
    EXPECT_EQ(read[1], 1);
    EXPECT_EQ(read[2], back[c.header / 8 - 1]) << "-1 keeps only its low bytes";
  }
  // A header of another size is refused after its bytes are read past; the
  // low three bits are ignored.
  const Byte five[] = {40, 1, 2, 3, 4, 5, 9};
  File f(five, Int(sizeof(five)));
  Int one;
  EXPECT_FALSE(ReadPackedIndexes(f, &one, 1));
  // One header byte and one value of 40 / 8 = 5 bytes end at 6, leaving the final 9 unread.
  EXPECT_EQ(f.pos(), 6);
  const Byte low[] = {8 | 7, 200};
  File g(low, 2);
  EXPECT_TRUE(ReadPackedIndexes(g, &one, 1));
  EXPECT_EQ(one, 200);
}

TEST(MeshFile, RoundTripsEveryComponent) {
  for (Int b = 0; b < 32; ++b) {
    MeshComponent bit = 1u << b;
    SCOPED_TRACE(b);
    // One mesh per bit ties a failure to a single component, and the four differing counts reveal
    // an array sized by the wrong element type.
    MeshBase m(300, 5, 4, 3, bit), back;
    FillAll(m);
    File f;
    f.writeMem();
    ASSERT_TRUE(m.save(f));
    f.pos(0);
    ASSERT_TRUE(back.load(f, nullptr));
    // Being at the end shows that load consumed exactly the bytes save wrote.
    EXPECT_TRUE(f.end());
    ASSERT_EQ(back.flag(), m.flag());
    for (Int k = 0; k < 32; ++k) {
      MeshComponent c = 1u << k;
      if (m.array(c)) {
        EXPECT_TRUE(EqualMem(back.array(c), m.array(c), m.elms(c) * MeshComponentSize(c))) << k;
      }
    }
  }
  MeshBase empty, back;
  File f;
  f.writeMem();
  empty.saveData(f);
  // The mask takes 4 bytes and a small variable-length number takes 1, so 1 + 4 + 4 * 1 = 9.
  EXPECT_EQ(f.size(), 9);  // version, mask, four zero counts
  f.pos(0);
  EXPECT_TRUE(back.load(f));
  EXPECT_EQ(back.flag(), 0u);
}

TEST(MeshFile, OldRecordsConvertColoursWeightsAndIds) {
  const MeshComponent mask = COMP_POSITION | COMP_COLOR | COMP_BONE_WEIGHTS | COMP_VERTEX_FLAGS | COMP_TRI_VERTICES | COMP_TRI_ID;
  for (Int version = 0; version <= 2; ++version) {
    SCOPED_TRACE(version);
    // The arrays follow the file's order, not the order of the mask above: positions, weights,
    // colours, vertex flags, triangle ids, triangle corners. Versions 0 and 1 hold one float
    // weight per vertex, version 2 four bytes.
    auto data = OldRecord(version, mask, 3, 0, 1, 0, [&](File& f) {
      for (Int i = 0; i < 3; ++i) f.put(Vec(Flt(i), 0, 0));
      for (Int i = 0; i < 3; ++i) {
        if (version <= 1) f.put<Flt>(0.25f);
        else f.put(ByteVec4(64, 191, 0, 0));
      }
      for (Int i = 0; i < 3; ++i) f.put(Color(30, 20, 10, 40));
      for (Int i = 0; i < 3; ++i) f.putByte(Byte(i + 1));
      f.put<ULong>(0x1122334455667788ull);  // the triangle's id, 8 bytes, skipped
      const Int tri[3] = {0, 1, 2};
      WritePackedIndexes(f, tri, 3, 3);
    });
    MeshBase m;
    ASSERT_TRUE(LoadBody(m, data));
    EXPECT_EQ(m.flag(), mask & ~COMP_TRI_ID);
    // Version 0 has the first and third colour channels the other way round, so 30, 20, 10 comes
    // back as 10, 20, 30.
    EXPECT_EQ(m.vtx.color[2], version ? Color(30, 20, 10, 40) : Color(10, 20, 30, 40));
    // The float 0.25 becomes 0.25 * 255 = 63.75, rounded to 64, and the second weight takes the
    // rest, 255 - 64 = 191. All three versions must agree on this.
    EXPECT_EQ(m.vtx.weight[1].x, 64);
    EXPECT_EQ(m.vtx.weight[1].y, 191);
    EXPECT_EQ(m.vtx.flag[2], 3);
    EXPECT_EQ(m.tri.ind[0], IntVec(0, 1, 2));
    EXPECT_EQ(m.vtx.pos[2], Vec(2, 0, 0));
  }
}

TEST(MeshFile, MissingArraysAndDuplicatesGetDefinedContents) {
  // The mask lacks positions and holds the duplicate bit, which stores nothing.
  auto data = OldRecord(2, COMP_NORMAL | COMP_DUPLICATE | COMP_TRI_NORMAL, 2, 0, 1, 0, [](File& f) {
    f.put(Vec(0, 0, 1)); f.put(Vec(0, 1, 0));
    f.put(Vec(1, 0, 0));
  });
  MeshBase m;
  // The triangle's corners are all 0, below the vertex count: a valid record.
  ASSERT_TRUE(LoadBody(m, data));
  EXPECT_EQ(m.vtx.pos[1], Vec(0, 0, 0));
  EXPECT_EQ(m.vtx.dup[1], 1);
  EXPECT_EQ(m.tri.ind[0], IntVec(0, 0, 0));
}

TEST(MeshFile, DamagedRecordsFailAndLeaveNothing) {
  MeshBase good(4, 2, 2, 1, COMP_TRI_FACES | COMP_QUAD_EDGES | COMP_NORMAL);
  FillAll(good);
  File f;
  f.writeMem();
  good.saveData(f);
  const std::vector<Byte> base = Bytes(f);

  // Pass max 0 when a list holds -1 or a quad reference: only the 32-bit form keeps those values
  // whole.
  auto packed = [](std::initializer_list<Int> v, Int max) {
    File f;
    f.writeMem();
    std::vector<Int> a(v);
    WritePackedIndexes(f, a.data(), Int(a.size()), max);
    return Bytes(f);
  };
  // A version 3 body with v vertices at the origin, t triangles and no edges or quads. The tail
  // supplies whatever the mask asks for after the positions.
  auto record = [&](MeshComponent mask, Int v, Int t, std::vector<Byte> tail) {
    File f;
    f.writeMem();
    f.putVarUInt(3);
    f.put<UInt>(mask);
    f.putVarUInt(UInt(v)).putVarUInt(0).putVarUInt(UInt(t)).putVarUInt(0);
    for (Int i = 0; i < v; ++i) f.put(Vec(0, 0, 0));
    f.put(tail.data(), Int(tail.size()));
    return Bytes(f);
  };
  auto concat = [](std::vector<Byte> a, const std::vector<Byte>& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
  const MeshComponent tris = COMP_POSITION | COMP_TRI_VERTICES;

  struct Case {
    const char* name;
    std::vector<Byte> data;
  };
  // Each record breaks one rule. With 3 vertices, corner 3 is just past the last valid index, 2;
  // with 1 triangle, face reference 1 is too high. Int(0x80000000) means quad 0, which needs at
  // least one quad. In the last case the missing corners would default to 0, and with no vertices
  // even 0 is out of range.
  std::vector<Case> cases = {
      {"empty", {}},
      {"unknown version", {4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut short", std::vector<Byte>(base.begin(), base.end() - 1)},
      {"cut in the header", std::vector<Byte>(base.begin(), base.begin() + 7)},
      {"huge count", {3, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0}},
      {"count beyond the bytes", {3, 1, 0, 0, 0, 0x80, 0x80, 0x04, 0, 0, 0, 1, 2, 3}},
      {"count with nothing stored", {3, 0, 0, 0, 0, 0x80, 0x80, 0x40, 0, 0, 0}},
      {"old count over 2^31", OldRecord(2, COMP_POSITION, Int(0x80000000), 0, 0, 0, [](File&) {})},
      {"vertex index out of range", record(tris, 3, 1, packed({0, 1, 3}, 4))},
      {"negative vertex index", record(tris, 3, 1, packed({0, -1, 2}, 0))},
      {"bad packed header", record(tris, 3, 1, {40, 0, 0, 0})},
      {"face reference out of range",
       record(tris | COMP_TRI_FACES, 3, 1, concat(packed({0, 1, 2}, 3), packed({-1, 1, -1}, 0)))},
      {"quad reference without quads",
       record(tris | COMP_TRI_FACES, 3, 1, concat(packed({0, 1, 2}, 3), packed({-1, Int(0x80000000), -1}, 0)))},
      {"edge reference without edges",
       record(tris | COMP_TRI_EDGES, 3, 1, concat(packed({0, 1, 2}, 3), packed({-1, 0, -1}, 0)))},
      {"triangles without vertices", record(COMP_TRI_NORMAL, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBase m;
    // Starting from a filled mesh proves that a failed load empties it, rather than that it was
    // empty all along.
    m.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
    EXPECT_FALSE(LoadBody(m, c.data));
    EXPECT_EQ(m.flag(), 0u);
    EXPECT_EQ(m.vtx.elms() + m.edge.elms() + m.tri.elms() + m.quad.elms(), 0);
  }
  MeshBase m;
  EXPECT_TRUE(LoadBody(m, base));  // the undamaged record loads

  // m still holds the record loaded just above, so the zero flags afterwards show that this
  // refusal clears the mesh too.
  const Byte mesh[] = {'M', 'E', 'S', 'H', 6};
  File g(mesh, Int(sizeof(mesh)));
  EXPECT_FALSE(m.load(g, nullptr));
  EXPECT_EQ(m.flag(), 0u);
}
