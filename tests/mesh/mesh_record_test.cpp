/*
 * Writes mesh, level, part, group and buffer records in current and older layouts and checks what
 * loading makes of them. The helpers at the top emit the older bodies field by field, while
 * current records come from save(). The MeshRecords fixture provides the files these records name,
 * and its build() a mesh that uses materials, variations, a further level, a skeleton and draw
 * groups at once. Tests write into a memory file, rewind it, load it and compare; damaged input
 * must fail and leave the target empty. Resources live in global caches, so comparisons by pointer
 * work and the order of teardown matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/enum.h"
#include "core/file.h"
#include "core/pak.h"
#include "math/random.h"
#include "graphics/display_fixture.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/vertex_format.h"
#include "material_fixtures.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"
#include "tools/enum/enum_writer.h"
#include "tools/material/material_writer.h"
#include "tools/pak/pak_writer.h"
#include "file_bytes.h"

using namespace ZR;

namespace {

using test::Bytes;

/******************************************************************************/
// Older bodies, written here as the readers expect them

void PutName(File& f, CChar8* name, Int field) {
  // Writes exactly `field` bytes, padded with zeros and at most 80. A name that fills the field
  // has no terminator: "A part with a long name" in 16 bytes is stored as "A part with a lo", and
  // the reader must end it inside the field, at "A part with a l".
  Char8 s[80] = {};
  std::strncpy(s, name, size_t(field));
  f.put(s, field);
}
void PutStrZ8(File& f, CChar8* s) {
  // The stored length leaves out the terminator, although the terminator is written after the
  // characters.
  f.put(Int(std::strlen(s)));
  f.put(s, Int(std::strlen(s)) + 1);
}
void PutStr32(File& f, CChar8* s) {
  // Here the characters have no terminator, so an empty string is just a count of zero.
  f.put(UInt(std::strlen(s)));
  f.put(s, Int(std::strlen(s)));
}
void PutEmptyBuffers(File& f) {
  // With empty buffers the body ends after the two buffer records; the flags, components and split
  // count that follow filled buffers are not written.
  f.putVarUInt(4);
  VertexBuffer().save(f);
  IndexBuffer().save(f);
}

// The values of a part record apart from its geometry. PutPart() decides by version which are
// stored and how, so an older version may drop some, such as the detail below version 2.
struct PartSpec {
  CChar8* name;
  Byte flags;  // bits 0 and 1
  Flt detail;
  CChar8* materials[4];  // base, 1, 2, 3
};

// flags in the old byte: bit 0 and bit 2.
Byte OldFlags(Byte flags) { return Byte((flags & 1) | ((flags & 2) << 1) | 0x10); }

// Writes a part in one of the layouts 0 to 4. Version 0 has a 16-byte name and terminated material
// strings, later ones a 32-byte name and counted strings; the geometry and empty buffers end each
// layout.
void PutPart(File& f, Int version, const PartSpec& s, const MeshBase& geo) {
  f.putVarUInt(UInt(version));
  PutName(f, s.name, version ? 32 : 16);
  if (version <= 3) {
    f.putByte(0);
    // Flags 2 are stored as 0x14: bit 1 moves to bit 2 and 0x10 is added. The reader must bring
    // back 2 and ignore the added bit.
    f.putByte(OldFlags(s.flags));
    // Between the flags and the materials, versions 0 and 1 have 20 bytes, version 2 has 1 + 4 +
    // 20 = 25 and version 3 only the 4 of the detail. One byte too many or too few would shift the
    // material names.
    if (version <= 1) PutName(f, "", 20);
    if (version == 2) f.putByte(0);
    if (version >= 2) f.put(s.detail);
    if (version == 2) PutName(f, "", 20);
  } else {
    f.putByte(s.flags);
    f.put(s.detail);
    // This value comes back as the part's drawMask; parts of older versions, which store none, get
    // a mask of 1.
    f.put(UInt(4));
    f.put(UInt(0));
  }
  for (CChar8* m : s.materials) version ? PutStr32(f, m) : PutStrZ8(f, m);
  geo.saveData(f);
  PutEmptyBuffers(f);
}

// A level body (version 0) of one part: its distance, then the part.
void PutLevel(File& f, Flt distance, Int part_version, const PartSpec& s, const MeshBase& geo) {
  // The version of the level body, which is separate from the version of the part inside it; the
  // part count follows.
  f.putVarUInt(0);
  f.put(UInt(1));
  f.put(distance);
  PutPart(f, part_version, s, geo);
}

// Bone map, older form: u32 count, u32 name bytes, per bone {u8 parent, u32
// name offset}, the names.
void PutOldBoneMap(File& f) {
  f.put(UInt(2));
  f.put(UInt(7));
  f.putByte(0xFF);
  f.put(UInt(0));
  f.putByte(0);
  f.put(UInt(5));
  // The names take 7 bytes, the last being the literal's own terminator: "Root" starts at offset 0
  // and "B" at 5, matching the offsets written above.
  f.put("Root\0B", 7);
}

/******************************************************************************/
// The folder of a test: materials "a.mtrl" and "b.mtrl", the skeleton
// "body.skel", the enum "groups.enum", beside the images.

class MeshRecords : public DisplayTest::Fixture {
 protected:
  test::ImageFiles folder;
  // Keeps the shader path that was set before the fixture replaced it, for TearDown() to restore.
  Str shader_path;
  // Stays in memory beside its file "body.skel", so that bone maps can be compared with it after a
  // load.
  Skeleton body;
  const Box unit = Box(Vec(0, 0, 0), Vec(1, 1, 1));

  void SetUp() override {
    DisplayTest::Fixture::SetUp();
    folder.make();
    shader_path = MainShader.path;
    MainShader.path = BuildPath("/Shader/4/").c_str();
    MaterialSource a, b;
    a.col = "c.gfx";
    b.col = "c.gfx", b.nrm = "n.gfx", b.technique = 1;
    write("a.mtrl", MaterialFile(a));
    write("b.mtrl", MaterialFile(b));
    SampleBody(body);
    // Sorting comes before the file is written and before build() makes a bone map from this
    // skeleton, so both start from the same bone order.
    body.sortBones();
    write("body.skel", SkelFile(body));
    const EnumFileItem groups[] = {{"Near", UID(1, 0, 0, 11)}, {"Far", UID(1, 0, 0, 12)}};
    File f;
    ASSERT_TRUE(f.writeTry(folder.name("groups.enum")()));
    WriteEnumFile(f, 2, "Groups", groups, 2);
    ASSERT_TRUE(f.flush());
  }
  void TearDown() override {
    // Meshes go first, because their parts point at techniques, and the meshes themselves at a
    // skeleton and an enum, that the later calls delete.
    Meshes.del();
    ShaderSetsDel();
    Shaders.del();
    MainShader.path = shader_path;
    folder.remove();
    Skeletons.del();
    Enums.del();
    DisplayTest::Fixture::TearDown();
  }
  template <typename BYTES> void write(CChar8* leaf, const BYTES& bytes) {
    File f;
    ASSERT_TRUE(f.writeTry(folder.name(leaf)()));
    f.put(bytes.data(), Int(bytes.size()));
    ASSERT_TRUE(f.flush());
  }
  // Memc counts its elements with elms() instead of size(). For a Memc argument this overload wins
  // over the template, as a non-template is preferred when both match equally well.
  void write(CChar8* leaf, const Memc<Byte>& bytes) {
    File f;
    ASSERT_TRUE(f.writeTry(folder.name(leaf)()));
    f.put(bytes.data(), bytes.elms());
    ASSERT_TRUE(f.flush());
  }
  Str path() const { return folder.path(); }
  // Returns the cached material for comparing pointers. The reference that get() takes is given
  // back at once, so the caller owns none and may use the pointer only while a mesh keeps the
  // material.
  Material* material(CChar8* leaf) {
    Material* m = Materials.get(folder.name(leaf)());
    Materials.decRef(m);  // held by the meshes
    return m;
  }

  // Two parts (one drawn, with two materials and a variation), a further
  // level, the skeleton, the groups and two variations.
  void build(Mesh& m) {
    m.create(2);
    MeshPart& p = m.parts[0];
    p.base.createBox(unit, COMP_NORMAL | COMP_TEXCOORD0);
    p.base.include(COMP_MATERIAL_WEIGHTS | COMP_COLOR);
    p.setName("Body");
    p.flags = 3;
    p.own.material.require(u"a.mtrl", path()());
    p.multi[0].require(u"b.mtrl", path()());
    p.variations.setNum(1);
    p.variations[0].material.require(u"b.mtrl", path()());
    // This needs the base and second materials set above, and setRender() needs the finished
    // geometry, so both calls come after them.
    p.setCombination();
    p.setRender();
    MeshPart& q = m.parts[1];
    // This part gets no setRender() call, so the saved mesh has a part with buffers next to one
    // without.
    q.base.createGrid(2, 2);
    q.setName("Grid");
    q.detailScale = 2;
    q.own.material.require(u"b.mtrl", path()());
    m.lods.setNum(1);
    m.lods[0].create(1);
    m.lods[0].distance = 100;
    m.lods[0].parts[0].base.createBox(unit);
    m.lods[0].parts[0].setName("Far");
    m.boneMap.create(body);
    m.skeleton(Skeletons.require(folder.name("body.skel")(), nullptr, false));
    // The enum must be set before the next line, which passes m.drawGroups on to place the part in
    // a group.
    m.setDrawGroupEnum(Enums.require(folder.name("groups.enum")(), nullptr, false), false);
    // Group 1 becomes the draw mask 1 << 1 = 2, which is the value expected after loading.
    m.parts[1].setDrawGroup(1, m.drawGroups);
    const Int ids[] = {40, 41};
    CChar8* const names[] = {"Summer", "Winter"};
    // Variation 0 is the parts' own material, so id 40 becomes variation 1 and id 41 variation 2.
    // A part's variations[0] therefore belongs to variation 1.
    m.variationsSet(ids, names, 2);
    m.setBox();
  }
};

TEST_F(MeshRecords, MeshWrittenReadAndWrittenAgainIsTheSame) {
  ASSERT_TRUE(start());
  Mesh m;
  build(m);
  File first;
  first.writeMem();
  ASSERT_TRUE(m.save(first, path()()));
  write("body.mesh", Bytes(first));

  // Loading goes through the cache with a full file name, so the materials, skeleton and enum are
  // resolved as for a mesh on disk.
  Mesh* loaded = Meshes.get(folder.name("body.mesh")());
  ASSERT_NE(loaded, nullptr);
  File again;
  again.writeMem();
  ASSERT_TRUE(loaded->save(again, path()()));
  EXPECT_EQ(Bytes(first), Bytes(again));

  const MeshPart& p = loaded->parts[0];
  EXPECT_STREQ(p.name, "Body");
  EXPECT_EQ(p.flags, 3);
  EXPECT_EQ(p.own.material(), material("a.mtrl"));
  EXPECT_EQ(p.multi[0](), material("b.mtrl"));
  ASSERT_NE(p.combination, nullptr);
  EXPECT_EQ(p.variations[0].material(), material("b.mtrl"));
  EXPECT_EQ(p.render.vtxs(), m.parts[0].render.vtxs());
  EXPECT_NE(p.own.tech[0], nullptr);  // chosen on load
  EXPECT_NE(p.variations[0].tech[0], nullptr);
  EXPECT_EQ(loaded->parts[1].drawMask, 2u);
  EXPECT_EQ(loaded->parts[1].detailScale, 2);
  EXPECT_EQ(loaded->lods[0].distance, 100);
  EXPECT_EQ(loaded->skeleton(), m.skeleton());
  EXPECT_EQ(loaded->drawGroups, m.drawGroups);
  EXPECT_EQ(loaded->variationFind(41), 2);
  EXPECT_STREQ(loaded->variationName(2), "Winter");
  EXPECT_EQ(loaded->box.max, unit.max);
  // Gives back the reference taken by get(); `p` refers into this mesh and must not be used after
  // it.
  Meshes.decRef(loaded);

  // Whole meshes as geometry: the base level merged.
  MeshBase geo;
  first.pos(0);
  ASSERT_TRUE(geo.load(first, path()()));
  // The box of the further level is not counted: only the two parts of the base level add
  // vertexes.
  EXPECT_EQ(geo.vtx.elms(), m.parts[0].base.vtx.elms() + m.parts[1].base.vtx.elms());
}

TEST_F(MeshRecords, SingleRecordsLoadAsMeshes) {
  ASSERT_TRUE(start());
  MeshBase geo;
  geo.createBox(unit);
  File f;
  f.writeMem();
  ASSERT_TRUE(geo.save(f));
  f.pos(0);
  Mesh m;
  ASSERT_TRUE(m.load(f, path()()));  // one part without buffers: draws nothing until setRender
  ASSERT_EQ(m.parts.elms(), 1);
  // Six faces with four vertexes of their own make 24.
  EXPECT_EQ(m.parts[0].base.vtx.elms(), 24);
  EXPECT_EQ(m.parts[0].render.vtxs(), 0);
  EXPECT_EQ(m.parts[0].own.tech[0], nullptr);
  EXPECT_EQ(m.box.max, unit.max);

  MeshRender r;
  ASSERT_TRUE(r.create(geo));
  File rf;
  rf.writeMem();
  ASSERT_TRUE(r.save(rf));
  rf.pos(0);
  // The same mesh is loaded again, so the geometry left by the first record has to be gone
  // afterwards.
  ASSERT_TRUE(m.load(rf, path()()));
  EXPECT_EQ(m.parts[0].base.vtx.elms(), 0);
  EXPECT_EQ(m.parts[0].render.vtxs(), r.vtxs());
  EXPECT_EQ(m.box.max, unit.max);  // from the buffers
  rf.pos(0);
  MeshRender back;
  ASSERT_TRUE(back.load(rf));
  EXPECT_EQ(back.tris, r.tris);
  f.pos(0);
  // `back` still holds buffers from the load before, and a record of the wrong kind must empty it
  // as well as fail.
  EXPECT_FALSE(back.load(f));  // a geometry record
  EXPECT_EQ(back.vtxs(), 0);

  File lf;
  lf.writeMem();
  lf.put("MSHL", 4);
  PutLevel(lf, 0, 4, PartSpec{"Level", 1, 0, {"a.mtrl", "", "", ""}}, geo);
  lf.pos(0);
  ASSERT_TRUE(m.load(lf, path()()));
  EXPECT_STREQ(m.parts[0].name, "Level");
  EXPECT_EQ(m.parts[0].own.material(), material("a.mtrl"));

  // Groups: box and meshes kept; as a mesh, one level of every part.
  MeshGroup g, back_group;
  g.meshes.setNum(2);
  g.meshes[0].create(1);
  g.meshes[0].parts[0].base.createBox(unit);
  g.meshes[0].setBox();
  g.meshes[1].create(2);
  g.meshes[1].parts[1].base.createBox(Box(Vec(3, 3, 3), Vec(4, 4, 4)));
  g.meshes[1].setBox();
  g.box = Box(Vec(0, 0, 0), Vec(4, 4, 4));
  File gf;
  gf.writeMem();
  ASSERT_TRUE(g.save(gf, path()()));
  gf.pos(0);
  ASSERT_TRUE(back_group.load(gf, path()()));
  EXPECT_EQ(back_group.meshes.elms(), 2);
  EXPECT_EQ(back_group.box.max, Vec(4, 4, 4));
  // loadAdd() appends to what is there: 2 + 2 meshes, so index 3 is again the group's second mesh,
  // the one with two parts.
  gf.pos(0);
  ASSERT_TRUE(back_group.loadAdd(gf, path()()));
  EXPECT_EQ(back_group.meshes.elms(), 4);
  EXPECT_EQ(back_group.meshes[3].parts.elms(), 2);
  gf.pos(0);
  ASSERT_TRUE(m.load(gf, path()()));
  // The parts of both meshes join in one level, 1 + 2 = 3, including the part that has no
  // geometry.
  EXPECT_EQ(m.parts.elms(), 3);
  EXPECT_EQ(m.box.max, Vec(4, 4, 4));
}

// Every older body, each with what it stores and nothing of what it lacks.
TEST_F(MeshRecords, OlderMeshAndPartVersionsLoad) {
  MeshBase geo;
  geo.createBox(unit);
  // All five layouts get the same values, so the expectations differ just where a layout lacks a
  // field or shortens it.
  for (Int pv = 0; pv <= 4; pv++) {
    SCOPED_TRACE(pv);
    File f;
    f.writeMem();
    f.put("MSHL", 4);
    PutLevel(f, 5, pv, PartSpec{"A part with a long name", 2, 0.5f, {"a.mtrl", "b.mtrl", "", ""}}, geo);
    f.pos(0);
    Mesh m;
    ASSERT_TRUE(m.load(f, path()()));
    const MeshPart& p = m.parts[0];
    EXPECT_STREQ(p.name, pv ? "A part with a long name" : "A part with a l");  // 16 bytes, terminated inside
    EXPECT_EQ(p.flags, 2);
    EXPECT_EQ(p.detailScale, pv >= 2 ? 0.5f : 0);
    EXPECT_EQ(p.drawMask, pv >= 4 ? 4u : 1u);
    EXPECT_EQ(p.own.material(), material("a.mtrl"));
    EXPECT_EQ(p.multi[0](), material("b.mtrl"));
    EXPECT_NE(p.combination, nullptr);
  }

  for (Int mv = 0; mv <= 5; mv++) {
    SCOPED_TRACE(mv);
    File f;
    f.writeMem();
    f.put("MESH", 4);
    f.putVarUInt(UInt(mv));
    if (mv <= 2) f.putByte(0);
    Box box(Vec(-1, -1, -1), Vec(3, 3, 3));
    // Version 0 stores a part count instead of levels, and its one material name sits in a fixed
    // field of 80 bytes.
    if (mv == 0) {
      f.put(UInt(1));
      f.put(box);
      PutName(f, "Oldest", 16);
      f.putByte(0);
      f.putByte(OldFlags(1));
      PutName(f, "a.mtrl", 80);
      geo.saveData(f);
      PutEmptyBuffers(f);
    } else {
      f.put(box);
      if (mv >= 3) f.put(Vec(1, 2, 3));
      f.putByte(1);  // one further level
      for (Int l = 0; l < 2; l++) {
        // Version 1 stores no distance for a level, so the further level comes back at 0; from
        // version 2 on it is 50.
        if (mv == 1) {
          f.put(UInt(1));
          PutName(f, l ? "Far" : "Near", 16);
          f.putByte(0);
          f.putByte(OldFlags(1));
          for (CChar8* m : {"a.mtrl", "", "", ""}) PutStrZ8(f, m);
          geo.saveData(f);
          PutEmptyBuffers(f);
        } else {
          PutLevel(f, Flt(l * 50), 3, PartSpec{l ? "Far" : "Near", 1, 0, {"a.mtrl", "", "", ""}}, geo);
        }
      }
      // The bone map and skeleton name are stored from version 4 on, the enum name in version 5.
      // Earlier records end after their levels.
      if (mv >= 4) {
        PutOldBoneMap(f);
        PutStr32(f, "body.skel");
      }
      if (mv == 5) PutStr32(f, "groups.enum");
    }
    f.pos(0);
    Mesh m;
    ASSERT_TRUE(m.load(f, path()()));
    EXPECT_EQ(m.levels(), mv ? 2 : 1);
    EXPECT_EQ(m.parts[0].flags, 1);
    EXPECT_EQ(m.parts[0].own.material(), material("a.mtrl"));
    // Without a stored centre the middle of the box is used: (-1 + 3) / 2 = 1 on each axis.
    EXPECT_EQ(m.center, mv >= 3 ? Vec(1, 2, 3) : Vec(1, 1, 1));
    EXPECT_EQ(m.box.max, Vec(3, 3, 3));
    if (mv) {
      EXPECT_EQ(m.lods[0].distance, mv >= 2 ? 50 : 0);
    }
    EXPECT_EQ(m.skeleton() != nullptr, mv >= 4);
    if (mv >= 4) {
      EXPECT_TRUE(m.boneMap.same(body));  // bound: the map is the skeleton's now
    }
    EXPECT_EQ(m.drawGroups != nullptr, mv == 5);
  }
}

// Older groups: the first with its count before the box, the second with a
// zero marker before each mesh and the variation the mesh keeps after it.
TEST_F(MeshRecords, OlderGroupVersionsLoad) {
  Mesh m;
  m.create(1);
  m.parts[0].base.createBox(unit);
  m.parts[0].own.material.require(u"a.mtrl", path()());
  m.parts[0].variations.setNum(2);
  // variations[1] belongs to variation 2, the one with id 41, so choosing id 41 turns "a.mtrl"
  // into "b.mtrl".
  m.parts[0].variations[1].material.require(u"b.mtrl", path()());
  const Int ids[] = {40, 41};
  CChar8* const names[] = {"Summer", "Winter"};
  m.variationsSet(ids, names, 2);
  m.setBox();
  const Box bounds(Vec(-2, -2, -2), Vec(5, 5, 5));
  for (Int version = 0; version <= 1; version++) {
    SCOPED_TRACE(version);
    File f;
    f.writeMem();
    f.put("MSHG", 4);
    f.putVarUInt(UInt(version));
    if (version == 0) {
      f.putByte(0);
      f.put(UInt(2));
      f.put(bounds);
    } else {
      f.put(bounds);
      f.putVarUInt(2);
    }
    // The same mesh is written twice. In version 1 the id behind it picks the material that is
    // kept: 41 finds "b.mtrl", while 7 matches nothing and leaves "a.mtrl".
    for (Int id : {41, 7}) {
      if (version == 1) f.putVarUInt(0);
      ASSERT_TRUE(m.saveData(f, path()()));
      if (version == 1) f.put(Int(id));  // 7: no such variation, the own one stays
    }
    f.pos(0);
    MeshGroup g;
    ASSERT_TRUE(g.load(f, path()()));
    ASSERT_EQ(g.meshes.elms(), 2);
    EXPECT_EQ(g.box.max, bounds.max);
    EXPECT_EQ(g.box.min, bounds.min);
    for (Int i = 0; i < 2; i++) {
      const Mesh& back = g.meshes[i];
      EXPECT_EQ(back.parts[0].base.vtx.elms(), 24);
      EXPECT_EQ(back.parts[0].own.material(), material(version && !i ? "b.mtrl" : "a.mtrl")) << i;
      // Version 1 applies the chosen variation on loading and drops the list, so id 41 can no
      // longer be found; version 0 keeps both variations.
      EXPECT_EQ(back.parts[0].variations.elms(), version ? 0 : 2) << i;
      EXPECT_EQ(back.variationFind(41), version ? -1 : 2) << i;
    }
  }
}

// Older buffers: colours stored b, g, r, a and one float weight; buffers 0
// and 1 are raw data of the uncompressed packing.
TEST_F(MeshRecords, OlderBuffersConvertColoursAndWeights) {
  ASSERT_TRUE(start());
  const MeshComponent comps = COMP_POSITION | COMP_BONE_INDICES | COMP_BONE_WEIGHTS | COMP_COLOR;
  // Size and offsets come from the functions that describe the uncompressed layout, so the raw
  // bytes below follow it without fixed numbers.
  Int size = VertexSize(comps, VertexCompress(0)), color = VertexOffset(comps, false, COMP_COLOR),
      weight = VertexOffset(comps, false, COMP_BONE_WEIGHTS), bone = VertexOffset(comps, false, COMP_BONE_INDICES);
  std::vector<Byte> vertexes(size_t(size) * 3, 0);
  for (Int v = 0; v < 3; v++) {
    Byte* d = &vertexes[size_t(v * size)];
    Vec p(Flt(v == 1), Flt(v == 2), 0);
    std::memcpy(d, &p, sizeof(p));
    // The colour bytes 30, 20, 10, 40 are blue, green, red, alpha up to version 3 and load as
    // Color(10, 20, 30, 40). Version 4 takes them in stored order, as Color(30, 20, 10, 40).
    const Byte bgra[4] = {30, 20, 10, 40}, bones[4] = {1, 2, 0, 0};
    std::memcpy(d + color, bgra, 4);
    std::memcpy(d + bone, bones, 4);
    // One float stands for two weights. 0.25 * 255 = 63.75 rounds to 64, and the second weight is
    // the rest, 255 - 64 = 191, so the sum stays 255.
    Flt w = 0.25f;
    std::memcpy(d + weight, &w, 4);
  }
  const UShort indexes[3] = {0, 1, 2};
  for (Int version = 0; version <= 4; version++) {
    SCOPED_TRACE(version);
    File f;
    f.writeMem();
    f.put("MSHR", 4);
    f.putVarUInt(UInt(version));
    // Versions 0 and 1 give counts and sizes first and put the raw vertexes and indexes last; from
    // version 2 on, two complete buffer records come first.
    if (version <= 1) {
      if (!version) f.putByte(0);
      f.put(UInt(3));
      f.put(UInt(1));
      f.putByte(0);
      f.put(UInt(size));
      f.put(UInt(6));
      if (version == 1) f.put(UInt(0));  // no splits
      f.put(UInt(comps));
      f.put(vertexes.data(), Int(vertexes.size()));
      f.put(indexes, 6);
    } else {
      VertexBuffer vb;
      IndexBuffer ib;
      ASSERT_TRUE(vb.create(size, 3));
      std::memcpy(vb.lock(LockMode::Write), vertexes.data(), vertexes.size());
      vb.unlock();
      ASSERT_TRUE(ib.create(3, true));
      std::memcpy(ib.lock(LockMode::Write), indexes, 6);
      ib.unlock();
      vb.save(f);
      ib.save(f);
      if (version == 2) f.putByte(0);
      if (version == 3) f.putByte(0), f.putByte(1);
      if (version == 4) f.putByte(RENDER_SIGNED);
      f.put(UInt(comps));
      f.put(UInt(0));
    }
    f.pos(0);
    MeshRender r;
    ASSERT_TRUE(r.load(f));
    if (version >= 2) {
      // 2: bones local to splits; 3: the second byte signed, else local bones.
      EXPECT_EQ(r.flags, version == 2 ? RENDER_LOCAL_BONES : RENDER_SIGNED);
    }
    MeshBase back;
    back.create(r);
    ASSERT_EQ(back.vtx.elms(), 3);
    ASSERT_NE(back.vtx.color, nullptr);
    EXPECT_EQ(back.vtx.color[1], version <= 3 ? Color(10, 20, 30, 40) : Color(30, 20, 10, 40));
    const ByteVec4& w = back.vtx.weight[2];
    EXPECT_TRUE(w.x == 64 && w.y == 191 && w.z == 0 && w.w == 0) << Int(w.x) << " " << Int(w.y);
    EXPECT_EQ(back.vtx.pos[2], Vec(0, 1, 0));
  }
}

// Damaged records fail and leave nothing behind; every cut of a whole file
// fails too.
TEST_F(MeshRecords, DamagedRecordsFailCleanly) {
  ASSERT_TRUE(start());
  Mesh m;
  build(m);
  File good;
  good.writeMem();
  ASSERT_TRUE(m.save(good, path()()));
  std::vector<Byte> whole = Bytes(good);
  // The step grows with the position: each length up to 16 is tried, while a cut at 160 would be
  // followed by one at 171. This keeps the number of loads small for a long file.
  for (size_t cut = 0; cut < whole.size(); cut += 1 + cut / 16) {
    File f(whole.data(), Int(cut));
    Mesh back;
    // Starts with three parts, so that zero parts afterwards proves the failed load cleared them.
    back.create(3);
    EXPECT_FALSE(back.load(f, path()())) << cut;
    EXPECT_EQ(back.parts.elms(), 0) << cut;
  }

  MeshBase geo;
  geo.createBox(unit);
  auto level = [&](auto&& body) {
    File f;
    f.writeMem();
    f.put("MSHL", 4);
    body(f);
    return Bytes(f);
  };
  // Builds a version 6 mesh without parts up to and including its bone map, and `tail` writes the
  // variations, so that the fault of a case lies there.
  auto mesh6 = [&](auto&& tail) {
    File f;
    f.writeMem();
    f.put("MESH", 4);
    f.putVarUInt(6);
    f.put(unit);
    f.put(Vec(0, 0, 0));
    f.putVarUInt(0);
    f.putVarUInt(0);
    f.put(UInt(0));
    f.put(Flt(0));
    BoneMap().save(f);
    tail(f);
    return Bytes(f);
  };
  // Builds a version 1 buffer record of one triangle followed by 64 zero bytes, whatever counts it
  // claims, so a large count points beyond the data.
  auto raw = [&](UInt vertexes, UInt splits, MeshComponent comps) {
    File f;
    f.writeMem();
    f.put("MSHR", 4);
    f.putVarUInt(1);
    f.put(vertexes);
    f.put(UInt(1));
    f.putByte(0);
    f.put(UInt(VertexSize(comps, VertexCompress(0))));
    f.put(UInt(6));
    f.put(splits);
    f.put(UInt(comps));
    const Byte data[64] = {};
    f.put(data, sizeof(data));
    return Bytes(f);
  };
  struct Case {
    CChar8* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"level version 1", level([&](File& f) { f.putVarUInt(1), f.put(UInt(0)), f.put(Flt(0)); })},
      {"parts beyond the file", level([&](File& f) { f.putVarUInt(0), f.put(UInt(0x10000000)), f.put(Flt(0)); })},
      {"part version 6", level([&](File& f) {
         f.putVarUInt(0), f.put(UInt(1)), f.put(Flt(0));
         // The level around it is valid and announces one part, so it is the part's version that
         // has to be refused.
         f.putVarUInt(6);
       })},
      {"variation name outside its block", mesh6([&](File& f) {
         // The names take 3 bytes, at offsets 0 to 2, so the stored offset 3 is the first one
         // outside.
         f.putVarUInt(1), f.putVarUInt(3), f.put(Int(5)), f.putVarUInt(3), f.put("ab", 3);
       })},
      {"variation names not terminated", mesh6([&](File& f) {
         // Offset 0 is valid here, but the two bytes "ab" contain no zero to end the name inside
         // the block.
         f.putVarUInt(1), f.putVarUInt(2), f.put(Int(5)), f.putVarUInt(0), f.put("ab", 2);
       })},
      {"variations beyond the file", mesh6([&](File& f) { f.putVarUInt(100000), f.putVarUInt(1); })},
      {"mesh version 7", [] {
         File f;
         f.writeMem();
         f.put("MESH", 4);
         f.putVarUInt(7);
         return Bytes(f);
       }()},
      {"unknown magic", std::vector<Byte>{'M', 'S', 'H', 'X', 0}},
      {"splits beyond the file", raw(3, 0x7FFFFFFF, COMP_POSITION | COMP_COLOR)},  // not even allocated
  };
  for (const Case& c : cases) {
    File f(c.bytes.data(), Int(c.bytes.size()));
    Mesh back;
    back.create(2);
    EXPECT_FALSE(back.load(f, path()())) << c.what;
    EXPECT_EQ(back.parts.elms(), 0) << c.what;
  }

  // An index at the vertex count.
  MeshRender r;
  ASSERT_TRUE(r.create(geo));
  File rf;
  rf.writeMem();
  ASSERT_TRUE(r.save(rf));
  std::vector<Byte> bytes = Bytes(rf);
  // The index buffer record follows the vertex one: magic, version, vertex
  // record (9 bytes and the data), then version, bit16 and count.
  size_t at = 4 + 1 + 9 + size_t(r.vb.bytes()) + 1 + 1 + 4;
  // The next line replaces two bytes, which is one whole index only in a 16-bit buffer.
  ASSERT_TRUE(r.ib.bit16());
  // Sets the first index to the vertex count, low byte first. For the 24 vertexes of a box the
  // bytes are 24 and 0, while 23 is the largest valid index.
  bytes[at] = Byte(r.vtxs()), bytes[at + 1] = Byte(r.vtxs() >> 8);
  File bad(bytes.data(), Int(bytes.size()));
  MeshRender back;
  EXPECT_FALSE(back.load(bad));
  EXPECT_EQ(back.vtxs(), 0);

  // A group of the second version with a non-zero marker.
  File g;
  g.writeMem();
  g.put("MSHG", 4);
  g.putVarUInt(1);
  g.put(unit);
  g.putVarUInt(1);
  g.putVarUInt(1);
  g.pos(0);
  MeshGroup group;
  EXPECT_FALSE(group.load(g, path()()));
  EXPECT_EQ(group.meshes.elms(), 0);
}

// A mesh with two materials, their images and a skeleton, packed with
// what it names and loaded through the caches: each part gets techniques
// from the pass files the build wrote, and random points lie on the faces
// its buffers hold.
TEST_F(MeshRecords, PackedMeshLoadsThroughTheCaches) {
  ASSERT_TRUE(start());
  PakWriter pak;
  {
    // The mesh lives in this block only, so it has let go of its resources before the caches are
    // emptied below.
    Mesh m;
    build(m);
    File f;
    f.writeMem();
    ASSERT_TRUE(m.save(f, path()()));
    std::vector<Byte> bytes = Bytes(f);
    ASSERT_TRUE(pak.addFile(u"Mesh/body.mesh", bytes.data(), Int(bytes.size())));
  }
  // With empty caches the load below has to fetch the materials, images, skeleton and enum again,
  // now from the pack.
  Materials.del();
  Images.del();
  Skeletons.del();
  Enums.del();
  for (CChar8* leaf : {"a.mtrl", "b.mtrl", "c.gfx", "n.gfx", "body.skel", "groups.enum"}) {
    File f;
    ASSERT_TRUE(f.readTry(folder.name(leaf)()));
    std::vector<Byte> bytes(size_t(f.size()));
    f.get(bytes.data(), Int(bytes.size()));
    // The mesh was saved against the folder, so its record names these files without it; they are
    // found because they lie beside the mesh under "Mesh/".
    ASSERT_TRUE(pak.addFile((Str(u"Mesh/") += Str(leaf))(), bytes.data(), Int(bytes.size())));
  }
  Memc<Byte> archive;
  ASSERT_TRUE(pak.save(archive));
  Paks.addMem(archive.data(), archive.elms());
  {
    // The pointer ends with this block, before the mesh cache is emptied and the pack removed.
    MeshPtr mesh;
    mesh.require(u"Mesh/body.mesh");
    ASSERT_TRUE(mesh);
    const MeshPart& p = mesh->parts[0];
    ASSERT_TRUE(p.own.material && p.multi[0]);
    EXPECT_TRUE(p.multi[0]->col_map && p.multi[0]->nrm_map);
    EXPECT_NE(mesh->skeleton(), nullptr);
    Int chosen = 0;
    for (ShaderTech* t : p.own.tech) chosen += t != nullptr;
    EXPECT_GE(chosen, 5);  // Simple, Early Z, Deferred twice, Tattoo at least
    // The count goes on from the base material, so the 10 expected below is the total for both.
    for (ShaderTech* t : p.variations[0].tech) chosen += t != nullptr;
    EXPECT_GE(chosen, 10);

    // Random points through the buffers alone.
    mesh->parts[1].render.del();
    // Without its geometry, part 0 can supply its triangles only from the buffers.
    mesh->parts[0].base.del();
    MeshRandomSource source(*mesh);
    // A fixed seed gives the same 100 points on each run.
    Randomizer rnd(UID(5, 6, 7, 8));
    for (Int i = 0; i < 100; i++) {
      Vec v = rnd.point(source, nullptr);
      Int on = 0;
      // Counts the coordinates that lie at 0 or 1 within the tolerance: one inside a face, two on
      // an edge and three at a corner, so any point on the box has at least one.
      for (Flt c : {v.x, v.y, v.z}) on += std::fabs(c) < 1e-4f || std::fabs(c - 1) < 1e-4f;
      EXPECT_TRUE(on >= 1 && v.x > -1e-4f && v.x < 1 + 1e-4f) << v.x << " " << v.y << " " << v.z;
    }
  }
  Meshes.del();
  Paks.del();
}

} // namespace
