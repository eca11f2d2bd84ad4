// Physical meshes, parts and bodies: references, every file version, byte
// for byte round trips, the cooked streams of the tools, and damaged input.

#include <cstdlib>
#include <string>
#include <vector>

#include "core/file.h"
#include "mesh/mesh_base.h"
#include "physics_fixture.h"
#include "tools/physics/phys_writer.h"

using namespace ZR;

namespace {

// The bytes go into a std::vector because its == compares length and contents in one step, which
// the round trip tests rely on.
std::vector<Byte> Bytes(File& f) {
  Memc<Byte> m = FileBytes(f);
  return std::vector<Byte>(m.data(), m.data() + m.elms());
}

// Runs the given writer on a file in memory and returns what it wrote. An ASSERT that fails inside
// the writer leaves the writer alone, so this function still returns the bytes put so far.
template <typename WRITE> std::vector<Byte> Written(WRITE write) {
  File f;
  f.writeMem();
  write(f);
  return Bytes(f);
}

// A box of two triangles per side, as source geometry.
void BoxMesh(MeshBase& m, Flt half = 0.5f) {
  // With the default half of 0.5 this is a cube of side 1 about the origin, so the tests expect
  // corners at -0.5 and 0.5.
  m.createBox(Box(Vec(-half), Vec(half)));
  m.quadToTri(2);
}

// A mesh part of the given type with source geometry, a cooked stream and a
// Bullet block.
void MeshPart(PhysPart& part, Byte type, Bool with_base = true, Bool with_bullet = true) {
  // The mesh is filled in as a local object and handed to the part by publish at the end. Type and
  // density are then set on the part itself.
  PhysMesh local;
  local.type = type;
  MeshBase box;
  BoxMesh(box);
  if (with_base) {
    local.base = new MeshBase;
    local.base->create(box);
  }
  File cooked;
  cooked.writeMem();
  // This writes a triangle mesh stream, with indices of 2 bytes, even when the part's type is
  // PHYS_CONVEX.
  WriteCookedMesh(cooked, 12, box, 2);
  local.physx_data.setNum(Int(cooked.size()));
  // Writing left the position at the end of the stream, so it has to go back to the start before
  // the bytes are read out.
  cooked.pos(0);
  cooked.get(local.physx_data.data(), local.physx_data.elms());
  if (with_bullet) {
    local.bullet_size = 8;
    local.bullet_data = static_cast<Byte*>(AllocAlign(8));
    // Each byte differs, so a shifted or shortened copy shows: the block runs from 0xB0 to 0xB7,
    // and the round trip test looks at the last one.
    for (Int i = 0; i < 8; ++i) local.bullet_data[i] = Byte(0xB0 + i);
  }
  local.createPhysX();
  local.setBox();
  PhysMesh::publish(local, part.mesh);
  part.type = type;
  part.density = 2;
}

// One part of each kind, each with its own density (0.5, 3 and 2), so that parts swapped or mixed
// up in a file would be noticed.
void FullBody(PhysBody& body) {
  body.parts.setNum(3);
  body.parts[0].type = PHYS_SHAPE;
  body.parts[0].shape = Shape(Ball(0.5f, Vec(1, 2, 3)));
  body.parts[0].density = 0.5f;
  MeshBase cube;
  BoxMesh(cube);
  ASSERT_TRUE(body.parts[1].createConvex(cube, 3, true));
  MeshPart(body.parts[2], PHYS_MESH);
  body.density = 1.5f;
  // Saving writes the stored box as it stands, so it is brought up to date once the parts are in
  // place.
  body.setBox();
}

// A temporary folder that lives as long as the object: the destructor removes it with its
// contents, so files in it have to be used before the object goes out of scope.
struct DiskFolder {
  std::string dir;
  DiskFolder() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/zr_phys_body_XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
  }
  ~DiskFolder() { std::system(("rm -rf '" + dir + "'").c_str()); }
  Str name(const char* leaf) const { return Str((dir + "/" + leaf).c_str()); }
  void write(const char* leaf, const std::vector<Byte>& data) const {
    File f;
    ASSERT_TRUE(f.writeTry(name(leaf)()));
    f.put(data.data(), Int(data.size()));
  }
};

} // namespace

TEST_F(PhysicsTest, BodiesSaveBackByteForByte) {
  DiskFolder disk;
  PhmtValues mat;
  mat.density = 4;
  disk.write("stone.phmt", Written([&](File& f) { SavePhmt(f, mat); }));
  PhysBody body;
  FullBody(body);
  // The material file has to be on disk before this call, which loads it by its full name.
  body.material = PhysicsMaterials.require(disk.name("stone.phmt")());
  ASSERT_NE(body.material, nullptr);
  // An empty leaf gives the folder with its closing slash. Both saves get this same path, since
  // the material's name is stored relative to it and the two outputs are compared byte for byte.
  Str folder = disk.name("");
  std::vector<Byte> first = Written([&](File& f) { ASSERT_TRUE(body.save(f, folder())); });
  disk.write("body.phys", first);

  PhysBody loaded;
  ASSERT_TRUE(loaded.load(disk.name("body.phys")));
  EXPECT_EQ(loaded.material, body.material);  // through the cache, by the name relative to the body
  EXPECT_EQ(loaded.density, 1.5f);
  EXPECT_EQ(loaded.box.min, body.box.min);
  EXPECT_EQ(loaded.box.max, body.box.max);
  // The body's own density times that of its material: 1.5 * 4 = 6.
  EXPECT_FLOAT_EQ(loaded.finalDensity(), 6);
  ASSERT_EQ(loaded.parts.elms(), 3);
  EXPECT_EQ(loaded.parts[0].type, PHYS_SHAPE);
  EXPECT_EQ(loaded.parts[0].shape.kind, SHAPE_BALL);
  EXPECT_EQ(loaded.parts[0].shape.ball.pos, Vec(1, 2, 3));
  EXPECT_EQ(loaded.parts[1].type, PHYS_CONVEX);
  EXPECT_EQ(loaded.parts[1].density, 3);
  EXPECT_NE(loaded.parts[1].mesh->px_convex, nullptr);
  EXPECT_EQ(loaded.parts[2].type, PHYS_MESH);
  EXPECT_NE(loaded.parts[2].mesh->px_mesh, nullptr);
  EXPECT_EQ(loaded.parts[2].mesh->bullet_size, 8);
  EXPECT_EQ(loaded.parts[2].mesh->bullet_data[7], 0xB7);
  std::vector<Byte> second = Written([&](File& f) { ASSERT_TRUE(loaded.save(f, folder())); });
  EXPECT_EQ(second, first);
}

TEST_F(PhysicsTest, EveryPartVersionLoads) {
  PhysBody source;
  source.parts.setNum(2);
  source.parts[0].type = PHYS_SHAPE;
  source.parts[0].shape = Shape(Box(Vec(-1, 0, -1), Vec(1, 4, 1)));
  source.parts[0].density = 2;
  MeshPart(source.parts[1], PHYS_CONVEX, true, true);  // versions 0 and 1 keep only the cooked stream
  // Later versions add to the record: from 2 on it carries the source geometry, from 3 on the
  // Bullet block as well. The checks below follow these two steps.
  for (Int version = 0; version <= 4; ++version) {
    File f;
    f.writeMem();
    ASSERT_TRUE(SaveBodyV0(f, source, version));
    f.pos(0);
    PhysBody body;
    ASSERT_TRUE(body.load(f, nullptr)) << version;
    ASSERT_EQ(body.parts.elms(), 2) << version;
    EXPECT_EQ(body.parts[0].shape.kind, SHAPE_BOX) << version;
    EXPECT_EQ(body.parts[0].shape.box.max, Vec(1, 4, 1)) << version;
    EXPECT_EQ(body.parts[0].density, 2) << version;
    const PhysMesh& m = *body.parts[1].mesh;
    EXPECT_NE(m.px_convex, nullptr) << version;          // built from the source, or from the stream
    EXPECT_EQ(m.base != nullptr, version >= 2) << version;
    EXPECT_EQ(m.bullet_data != nullptr, version >= 3) << version;
    EXPECT_EQ(m.physx_data.elms(), source.parts[1].mesh->physx_data.elms()) << version;
    // The shape spans y from 0 to 4 and the cube from -0.5 to 0.5, so the cube sets the lowest y,
    // while x and z come from the shape's -1.
    EXPECT_EQ(body.box.min, Vec(-1, -0.5f, -1)) << version;  // version 0 bodies take the union of the parts
    EXPECT_EQ(body.box.max, Vec(1, 4, 1)) << version;
    EXPECT_EQ(body.material, nullptr);
  }
  // Files with either of these tags hold a single part and no count. The body loader takes them
  // too and makes a body of one part, with its box taken from that part.
  for (const char* magic : {"PHSB", "PHSP"}) {
    File f;
    f.writeMem();
    ASSERT_TRUE(SaveSinglePart(f, magic, source.parts[0], 1));
    f.pos(0);
    PhysBody body;
    ASSERT_TRUE(body.load(f, nullptr)) << magic;
    ASSERT_EQ(body.parts.elms(), 1);
    EXPECT_EQ(body.box.max, Vec(1, 4, 1));
  }
}

TEST_F(PhysicsTest, StoredBoxWinsInVersionOne) {
  PhysBody body;
  body.parts.setNum(1);
  body.parts[0].type = PHYS_SHAPE;
  body.parts[0].shape = Shape(Ball(1, Vec(0)));
  // This box disagrees with the part on purpose: the ball alone would give a maximum of 1, so
  // reading back 9 shows that the box came from the file.
  body.box = Box(Vec(-9), Vec(9));
  File f;
  f.writeMem();
  ASSERT_TRUE(body.save(f, nullptr));
  f.pos(0);
  PhysBody loaded;
  ASSERT_TRUE(loaded.load(f, nullptr));
  EXPECT_EQ(loaded.box.max, Vec(9));
}

TEST_F(PhysicsTest, BulletMarkersKeepSkipOrLeaveTheBlock) {
  PhysPart part;
  MeshPart(part, PHYS_CONVEX);
  struct Case {
    UInt marker;
    Int skip;
    Bool kept;
  };
  // Marker 1 is the one that keeps a block. Marker 2 is followed by 37 bytes that the reader must
  // step over, while 0 and 9 have nothing after them to skip.
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{2, 37, false}, Case{9, 0, false}}) {
    File f;
    f.writeMem();
    ASSERT_TRUE(SavePartVersion(f, part, 3, c.marker, c.skip));
    // If the reader took too few or too many bytes, the check at the end of the loop would not
    // find this value next.
    f.putByte(0xEE);  // what follows the record
    f.pos(0);
    PhysPart loaded;
    ASSERT_TRUE(loaded.load(f)) << c.marker;
    EXPECT_EQ(loaded.mesh->bullet_data != nullptr, c.kept) << c.marker;
    EXPECT_EQ(f.getByte(), 0xEE) << c.marker;  // the reader stands right after the record
  }
}

TEST_F(PhysicsTest, LoadAddJoinsTheParts) {
  PhysBody first, second;
  first.parts.setNum(2);
  for (Int i = 0; i < 2; ++i) {
    first.parts[i].type = PHYS_SHAPE;
    // Balls of radius 0.5 at x = 0 and x = 1 span -0.5 to 1.5. The cube added later lies within
    // that span, so the joined box keeps these ends in x.
    first.parts[i].shape = Shape(Ball(0.5f, Vec(Flt(i), 0, 0)));
  }
  first.setBox();
  second.parts.setNum(1);
  MeshPart(second.parts[0], PHYS_CONVEX);
  second.density = 3;
  second.setBox();
  File f;
  f.writeMem();
  ASSERT_TRUE(second.save(f, nullptr));
  f.pos(0);
  ASSERT_TRUE(first.loadAdd(f, nullptr));
  // The plain mean of the two bodies, (1 + 3) / 2 = 2. Weighting by the number of parts would give
  // (2 * 1 + 3) / 3 instead.
  EXPECT_EQ(first.density, 2);
  ASSERT_EQ(first.parts.elms(), 3);
  EXPECT_EQ(first.parts[2].type, PHYS_CONVEX);
  EXPECT_EQ(first.parts[2].mesh->refs, 1);  // moved, not shared
  EXPECT_EQ(first.box.min.x, -0.5f);
  EXPECT_EQ(first.box.max.x, 1.5f);
  PhysBody empty;
  File g;
  g.writeMem();
  ASSERT_TRUE(empty.save(g, nullptr));
  g.pos(0);
  // Averaging in the empty body's density of 1 would pull the result down to 1.5, so the density
  // check below shows that it is left out.
  EXPECT_TRUE(first.loadAdd(g, nullptr));  // an empty body adds nothing
  EXPECT_EQ(first.parts.elms(), 3);
  EXPECT_EQ(first.density, 2);
}

TEST_F(PhysicsTest, CountsBeyondTheBytesFailBeforeAllocating) {
  PhysPart part;
  // Without source geometry the cooked size comes straight after the has_base byte, at a fixed
  // offset. The Bullet block is kept so that its 8 bytes end the record.
  MeshPart(part, PHYS_CONVEX, false, true);
  std::vector<Byte> record = Written([&](File& f) { ASSERT_TRUE(SavePartVersion(f, part, 4)); });
  const Int physx_size_at = 1 + 5 + 24 + 1;  // version, type and density, box, has_base
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"part count", Written([](File& f) {
                     f.put("PHYS", 4);
                     f.putVarUInt(1);
                     // Zeroes fill the fields ahead of the part count, so the reader gets as far
                     // as the count, which claims 268435455 parts with no bytes behind it.
                     Byte head[28] = {};
                     f.put(head, 28);
                     f.putStr32(Str());
                     f.putVarUInt(0x0FFFFFFF);
                   })});
  cases.push_back({"negative count", Written([](File& f) {
                     f.put("PHYS", 4);
                     f.putVarUInt(0);
                     f.putByte(0);
                     // Version 0 stores the count as a signed number, so it can be below zero as
                     // well as too large.
                     f.put<Int>(-1);
                     f.putByte(0);
                     f.put<Flt>(1);
                   })});
  std::vector<Byte> big = record;
  // Still positive as an Int, but only 15 below the largest one: adding the position it is read
  // at, which is past byte 31, would overflow. A bounds check has to compare it with the bytes
  // left.
  Int huge = 0x7FFFFFF0;
  std::memcpy(big.data() + physx_size_at, &huge, 4);
  cases.push_back({"cooked size", Written([&](File& f) { f.put("PHSB", 4); f.put(big.data(), Int(big.size())); })});
  std::vector<Byte> bullet = record;
  // The size field is the 4 bytes just ahead of the 8 block bytes that end the record.
  std::memcpy(bullet.data() + bullet.size() - 8 - 4, &huge, 4);
  cases.push_back({"bullet size", Written([&](File& f) { f.put("PHSP", 4); f.put(bullet.data(), Int(bullet.size())); })});
  for (const Case& c : cases) {
    File f(c.bytes.data(), Int(c.bytes.size()));
    PhysBody body;
    // A value other than the default, so that finding 1 after the failed load proves a reset.
    body.density = 7;
    EXPECT_FALSE(body.load(f, nullptr)) << c.name;
    EXPECT_EQ(body.parts.elms(), 0) << c.name;
    EXPECT_EQ(body.density, 1) << c.name;  // reset
  }
}

TEST_F(PhysicsTest, DamagedBodiesFailAndReset) {
  PhysBody source;
  FullBody(source);
  std::vector<Byte> good = Written([&](File& f) { ASSERT_TRUE(source.save(f, nullptr)); });
  // Steps of 7 sample the shorter lengths, starting with the empty file, and keep the number of
  // loads down.
  for (size_t cut = 0; cut < good.size(); cut += 7) {  // every shorter file
    File f(good.data(), Int(cut));
    PhysBody body;
    EXPECT_FALSE(body.load(f, nullptr)) << cut;
    EXPECT_EQ(body.parts.elms(), 0);
  }
  std::vector<Byte> bad = good;
  // The version follows the four tag bytes and takes one byte at this size.
  bad[4] = 2;  // version 2
  File f(bad.data(), Int(bad.size()));
  PhysBody body;
  EXPECT_FALSE(body.load(f, nullptr));
  std::vector<Byte> other = good;
  other[0] = 'X';
  File g(other.data(), Int(other.size()));
  EXPECT_FALSE(body.load(g, nullptr));
}

/******************************************************************************/
// Cooked streams

namespace {
struct Cooked {
  const char* name;
  std::vector<Byte> bytes;
  Int vtxs, tris;  // the geometry it stands for
};

// Gives twelve streams: three index sizes times three versions of the triangle mesh, one old
// convex form, and two hull versions. The hulls have 8 corners, and their six square faces make
// two triangles each, so 12 as well.
std::vector<Cooked> CookedForms(const MeshBase& box) {
  std::vector<Vec> cube;
  std::vector<std::vector<Byte>> faces;
  CubeHull(cube, faces);
  std::vector<Cooked> forms;
  for (Int size : {1, 2, 4})
    for (UInt version : {1u, 9u, 12u})
      forms.push_back({"MESH", Written([&](File& f) { WriteCookedMesh(f, version, box, size); }), box.vtx.elms(), 12});
  forms.push_back({"CVXM 3", Written([&](File& f) { WriteCookedConvex3(f, box); }), box.vtx.elms(), 12});
  for (UInt hull : {6u, 7u})
    forms.push_back({"CVXM 13", Written([&](File& f) { WriteCookedConvex13(f, hull, cube.data(), 8, faces); }), 8, 12});
  return forms;
}
// A box of triangles, and a cube as corners and faces, for the streams.
struct CookedStreams : ::testing::Test {
  MeshBase box;
  std::vector<Vec> cube;
  std::vector<std::vector<Byte>> faces;
  // The base is the plain gtest class and not PhysicsTest, so these tests decode streams without a
  // physics world.
  void SetUp() override {
    BoxMesh(box);
    CubeHull(cube, faces);
  }
};
} // namespace

TEST_F(CookedStreams, EveryFormGivesItsGeometry) {
  for (const Cooked& c : CookedForms(box)) {
    File f(c.bytes.data(), Int(c.bytes.size()));
    MeshBase m;
    ASSERT_TRUE(MeshFromCooked(m, f)) << c.name;
    ASSERT_EQ(m.vtx.elms(), c.vtxs) << c.name;
    ASSERT_EQ(m.tri.elms(), c.tris) << c.name;
    Box b;
    m.getBox(b);
    EXPECT_EQ(b.min, Vec(-0.5f)) << c.name;
    EXPECT_EQ(b.max, Vec(0.5f)) << c.name;
    if (c.vtxs == box.vtx.elms()) {  // the triangle forms keep the triangles exactly
      for (Int i = 0; i < m.tri.elms(); ++i) EXPECT_EQ(m.tri.ind[i], box.tri.ind[i]) << c.name;
    }
  }
}

TEST_F(CookedStreams, PolygonsBecomeFans) {
  std::vector<Vec> points = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), Vec(-1, 0.5f, 0), Vec(0, 0, 1)};
  struct Case {
    std::vector<std::vector<Byte>> polygons;
    Int tris;
  };
  // A polygon of n corners gives n - 2 triangles: 3 corners give 1 and 5 give 3. In the last case
  // the polygon of two corners gives none, leaving the 1 from its neighbour.
  const Case cases[] = {{{{0, 1, 2}}, 1}, {{{0, 1, 2, 3, 4}}, 3}, {{{0, 1}, {0, 1, 5}}, 1}};
  for (const Case& c : cases) {
    std::vector<Byte> bytes =
        Written([&](File& f) { WriteCookedConvex13(f, 7, points.data(), Int(points.size()), c.polygons); });
    File f(bytes.data(), Int(bytes.size()));
    MeshBase m;
    ASSERT_TRUE(MeshFromCooked(m, f));
    EXPECT_EQ(m.tri.elms(), c.tris);
    if (c.tris == 3) {  // (v0, v1, v2), (v0, v2, v3), (v0, v3, v4)
      EXPECT_EQ(m.tri.ind[0], IntVec(0, 1, 2));
      EXPECT_EQ(m.tri.ind[1], IntVec(0, 2, 3));
      EXPECT_EQ(m.tri.ind[2], IntVec(0, 3, 4));
    }
  }
}

TEST_F(CookedStreams, DamagedStreamsFailWithoutReadingOutside) {
  std::vector<std::vector<Byte>> bad;
  // Each cut gets a vector of its own, so reading past its end leaves the allocation instead of
  // finding the rest of the full stream.
  for (const Cooked& c : CookedForms(box))
    for (size_t cut = 0; cut < c.bytes.size(); ++cut) bad.emplace_back(c.bytes.begin(), c.bytes.begin() + cut);
  // Takes the stream by value, so the caller's copy stays whole and each damaged stream differs
  // from it in one field.
  auto patched = [&](std::vector<Byte> bytes, size_t at, UInt value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  // Indices of 4 bytes make the last four bytes of the stream exactly one index, which the patch
  // at size - 4 relies on.
  std::vector<Byte> mesh12 = Written([&](File& f) { WriteCookedMesh(f, 12, box, 4); });
  bad.push_back(patched(mesh12, 8, 11));            // version
  bad.push_back(patched(mesh12, 20, 0));            // no vertices
  bad.push_back(patched(mesh12, 24, 0x7FFFFFFF));   // more triangles than bytes
  // Valid indices run from 0 to the vertex count less one, so the count itself is the first value
  // out of range.
  bad.push_back(patched(mesh12, mesh12.size() - 4, UInt(box.vtx.elms())));  // an index past the vertices
  std::vector<Byte> hull = Written([&](File& f) { WriteCookedConvex13(f, 7, cube.data(), 8, faces); });
  // Hull indices are single bytes and can name at most 256 vertices, so 257 is the first count
  // they cannot cover.
  bad.push_back(patched(hull, 40, 257));  // too many vertices
  bad.push_back(patched(hull, 52, 0));    // no index bytes
  std::vector<std::vector<Byte>> far = faces;
  far[5] = {1, 3, 9, 5};  // a vertex that does not exist
  bad.push_back(Written([&](File& f) { WriteCookedConvex13(f, 7, cube.data(), 8, far); }));
  // Polygons that share their index bytes can claim any number of triangles
  // (a stream of a few megabytes could ask for gigabytes); a hull of eight
  // corners has no more than twelve.
  std::vector<std::vector<Byte>> many(100, std::vector<Byte>{0, 1, 3, 2, 6, 7, 5, 4});
  // Each of the 100 polygons has 8 corners and would make 6 triangles, 600 in all, against the 2 *
  // 8 - 4 = 12 that a closed hull of 8 corners can have.
  bad.push_back(Written([&](File& f) { WriteCookedConvex13(f, 7, cube.data(), 8, many); }));
  std::vector<Byte> past = hull;
  // The stream ends with 24 index bytes, six faces of four corners. The field patched here sits
  // just ahead of them, and 250 is far past those 24.
  past[hull.size() - 24 - 4] = 250;  // the last polygon's first index past the index bytes
  bad.push_back(past);
  std::vector<Byte> tag = mesh12;
  tag[1] = 'Y';
  bad.push_back(tag);
  for (size_t i = 0; i < bad.size(); ++i) {
    File f(bad[i].data(), Int(bad[i].size()));
    MeshBase m;
    EXPECT_FALSE(MeshFromCooked(m, f)) << i << " of " << bad.size();
    // A failed read must leave the mesh empty, with no vertices from the part that was read before
    // the damage.
    EXPECT_EQ(m.vtx.elms(), 0) << i;
  }
}

TEST_F(CookedStreams, OnlyTheNewestFormsAreCurrent) {
  // Being readable is not enough to be current: the versions marked false here are decoded by the
  // tests above, apart from the empty stream.
  struct Case {
    std::vector<Byte> bytes;
    Bool current;
  };
  const Case cases[] = {
      {Written([&](File& f) { WriteCookedMesh(f, 12, box); }), true},
      {Written([&](File& f) { WriteCookedMesh(f, 9, box); }), false},
      {Written([&](File& f) { WriteCookedConvex13(f, 7, cube.data(), 8, faces); }), true},
      {Written([&](File& f) { WriteCookedConvex13(f, 6, cube.data(), 8, faces); }), false},
      {Written([&](File& f) { WriteCookedConvex3(f, box); }), false},
      {{}, false},
  };
  for (const Case& c : cases) {
    File f(c.bytes.data(), Int(c.bytes.size()));
    EXPECT_EQ(CookedCurrent(f), c.current);
  }
}

TEST_F(PhysicsTest, StreamsWithoutSourceBuildTheirMeshUnchanged) {
  MeshBase box;
  BoxMesh(box, 2);
  for (UInt version : {12u, 9u, 1u}) {
    std::vector<Byte> stream = Written([&](File& f) { WriteCookedMesh(f, version, box); });
    PhysMesh local;
    local.type = PHYS_MESH;
    local.physx_data.setNum(Int(stream.size()));
    std::memcpy(local.physx_data.data(), stream.data(), stream.size());
    local.prepare();
    ASSERT_NE(local.px_mesh, nullptr) << version;
    EXPECT_EQ(local.base, nullptr) << version;  // rebuilt for the layer only
    // Building from an old stream must not replace it with a newly cooked one, so versions 9 and 1
    // keep their bytes too.
    EXPECT_EQ(std::vector<Byte>(local.physx_data.data(), local.physx_data.data() + local.physx_data.elms()), stream);
    ASSERT_TRUE(local.setBox());
    EXPECT_EQ(local.box.max, Vec(2));
  }
}

/******************************************************************************/
// References and building

TEST_F(PhysicsTest, TheLastReferenceFreesTheMesh) {
  PhysPart part;
  MeshBase cube;
  BoxMesh(cube);
  // Both counts are taken after the cube is built and before the part is, so the checks measure
  // what the part adds, whatever was alive before.
  Int pool = PhysMeshes.elms(), before = SysPhys::LiveAllocations();
  ASSERT_TRUE(part.createConvex(cube, 1, false));
  EXPECT_EQ(PhysMeshes.elms(), pool + 1);
  PhysMesh* mesh = part.mesh;
  PhysMesh::addRef(mesh);
  EXPECT_EQ(mesh->refs, 2);
  // release sets the pointer it is given to null, so it gets a copy and mesh keeps the address for
  // later.
  PhysMesh* copy = mesh;
  PhysMesh::release(copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(PhysMeshes.elms(), pool + 1);
  part.del();
  EXPECT_EQ(PhysMeshes.elms(), pool);
  EXPECT_EQ(SysPhys::LiveAllocations(), before);  // the hull went with it
  EXPECT_DEATH(PhysMesh::release(mesh), "PhysMesh has <0 references");
}

TEST_F(PhysicsTest, ConvexPartsOfNothingStayEmpty) {
  PhysPart part;
  MeshBase empty;
  // Having nothing to build counts as success, but the part stays PHYS_NONE. The flat mesh below
  // does have points and fails to make a hull, so it returns false.
  EXPECT_TRUE(part.createConvex(empty, 1, true));
  EXPECT_EQ(part.type, PHYS_NONE);
  EXPECT_EQ(part.mesh, nullptr);
  Box b;
  EXPECT_FALSE(part.getBox(b));
  // getBox returns false here and still sets the box, to zero, so a caller that ignores the result
  // reads no leftover values.
  EXPECT_EQ(b.max, Vec(0));
  MeshBase flat;  // points in one plane bound no volume
  flat.createGrid(3, 3);
  EXPECT_FALSE(part.createConvex(flat, 1, true));
  EXPECT_EQ(part.type, PHYS_NONE);
}

TEST(PhysicsCooking, WithoutTheWorldIsFatal) {
  // This is a plain TEST with no fixture to create the world. If a world were still alive from an
  // earlier test, the calls below would not die.
  ASSERT_FALSE(Physics.created());
  MeshBase cube;
  BoxMesh(cube);
  // The expected text is a regular expression, so the dot in the name is escaped to match only a
  // dot.
  EXPECT_DEATH(PhysPart().createConvex(cube, 1, true), "PhysPart\\.createConvex\nPhysics hasn't been created");
  PhysMesh mesh;
  // The message names PhysPart.createMesh even when cookMesh is called directly on a mesh.
  EXPECT_DEATH(mesh.cookMesh(&cube, 0), "PhysPart\\.createMesh\nPhysics hasn't been created");
}
