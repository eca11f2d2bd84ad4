/*
 * Saves mesh overlays to memory files, loads them back and checks the fields, the bytes, the
 * technique chosen and the level drawn. The fixture stores one material file in a folder, and
 * build() fills an overlay that names it; the tests load its saved form, or damaged forms of it,
 * into a second overlay. Tests that need buffers call start() before build(). Level choice reads
 * the global LodCurrent and technique choice reads MainShader.path, so those tests put the earlier
 * values back when they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "build_paths.h"
#include "core/file.h"
#include "core/memory.h"
#include "graphics/display_fixture.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "material_fixtures.h"
#include "mesh/asset_file.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_overlay.h"
#include "tools/material/material_writer.h"
#include "file_bytes.h"

using namespace ZR;

namespace {

using test::Bytes;

// The device for the buffers, and a folder with a material stored under
// the file-name form of its id.
class MeshOverlays : public DisplayTest::Fixture {
 protected:
  test::ImageFiles folder;
  // SetUp() names the file with IDName of this id and build() requires the material by the same
  // IDName, so the two must keep using one id.
  const UID material_id = UID(21, 0, 0, 3);

  void SetUp() override {
    DisplayTest::Fixture::SetUp();
    folder.make();
    MaterialSource plain;  // no colour image: an overlay of it is not drawn
    plain.color = Vec4(1, 0.5f, 0.25f, 1);
    Memc<Byte> bytes = MaterialFile(plain);
    File f;
    ASSERT_TRUE(f.writeTry(folder.name(Str8(IDName(material_id))())()));
    f.put(bytes.data(), bytes.elms());
    ASSERT_TRUE(f.flush());
  }
  void TearDown() override {
    folder.remove();
    DisplayTest::Fixture::TearDown();
  }

  // Two levels of a 3 x 3 grid at distances 0 and 100, placed and bounded.
  void build(MeshOverlay& o) {
    MeshBase grid;
    grid.createGrid(3, 3, COMP_TEXCOORD0);
    o.levels.setNum(2);
    for (Int i = 0; i < 2; i++) {
      o.levels[i].distance = Flt(i * 100);
      ASSERT_TRUE(o.levels[i].render.create(grid));
    }
    o.center.set(0.5f, 0.5f, 0);
    o.box = Box(Vec(0, 0, 0), Vec(1, 1, 0));
    o.matrix.setPos(Vec(1, 2, 3));
    o.material.require(IDName(material_id), folder.path()());
  }
};

TEST_F(MeshOverlays, WrittenReadAndWrittenAgainIsTheSame) {
  ASSERT_TRUE(start());
  MeshOverlay o;
  build(o);
  File first;
  first.writeMem();
  ASSERT_TRUE(o.save(first));
  // Saving leaves the position behind the last byte written, and load reads from the current
  // position.
  first.pos(0);
  MeshOverlay q;
  ASSERT_TRUE(q.load(first, folder.path()()));
  EXPECT_EQ(q.material(), o.material());
  EXPECT_EQ(q.tech, nullptr);  // no colour image, and no error
  ASSERT_EQ(q.levels.elms(), 2);
  EXPECT_EQ(q.levels[1].distance, 100);
  EXPECT_EQ(q.levels[1].render.tris, o.levels[1].render.tris);
  EXPECT_EQ(q.matrix.pos, Vec(1, 2, 3));
  EXPECT_EQ(q.center, Vec(0.5f, 0.5f, 0));
  File again;
  again.writeMem();
  ASSERT_TRUE(q.save(again));
  // The byte comparison also covers what the checks above leave out, such as the box and the first
  // level.
  EXPECT_EQ(Bytes(again), Bytes(first));
}

TEST_F(MeshOverlays, WithoutLevelsOnlyTheVersionAndCountAreStored) {
  MeshOverlay o;
  o.center.set(1, 2, 3);  // not stored without levels
  File f;
  f.writeMem();
  ASSERT_TRUE(o.save(f));
  // One byte for the version and four for the level count; neither the centre nor a material name
  // follows.
  EXPECT_EQ(Bytes(f), (std::vector<Byte>{0, 0, 0, 0, 0}));
  f.pos(0);
  MeshOverlay q;
  // The record names no material, so a null folder is enough here.
  EXPECT_TRUE(q.load(f, nullptr));
  EXPECT_EQ(q.levels.elms(), 0);
  EXPECT_EQ(q.material(), nullptr);
  q.setShader();
  EXPECT_EQ(q.tech, nullptr);
}

// The "Overlay" file's technique by the material's images: none without a
// colour image, "T00" with one, "T01" with a normal image too.
TEST_F(MeshOverlays, TechniqueByTheMaterialsImages) {
  ASSERT_TRUE(start());
  Str shader_path = MainShader.path;
  MainShader.path = BuildPath("/Shader/4/").c_str();
  MeshOverlay o;
  build(o);
  struct Case {
    CChar8 *col, *nrm, *tech;
  } cases[] = {{"", "", nullptr}, {"c.gfx", "", "T00"}, {"c.gfx", "n.gfx", "T01"}};
  for (const Case& c : cases) {
    MaterialSource m;
    m.col = c.col, m.nrm = c.nrm;
    Memc<Byte> bytes = MaterialFile(m);
    File f;
    ASSERT_TRUE(f.writeTry(folder.name("images.mtrl")()));
    f.put(bytes.data(), bytes.elms());
    ASSERT_TRUE(f.flush());
    // The cases reuse one file name, so the overlay lets go of its material before the cache is
    // emptied; a cached material would still have the images of the case before.
    o.material.clear();
    Materials.del();  // read the file anew
    o.material.require(folder.name("images.mtrl"));
    o.setShader();
    // Techniques are compared by pointer, which works because the overlay and this lookup share
    // the cached "Overlay" shader file.
    ShaderTech* expected = c.tech ? Shaders.require(u"Overlay")->getTech(c.tech) : nullptr;
    EXPECT_EQ(o.tech, expected) << c.col << ' ' << c.nrm;
  }
  o.material.clear();
  Shaders.del();
  MainShader.path = shader_path;
}

TEST(MeshOverlay, LevelChoiceByTheLevelOfDetailFactor) {
  LodView kept = LodCurrent;
  LodCurrent.orthographic = true;  // the factor alone, over the matrix's scale
  // The last level whose distance is not above the factor is drawn: with distances {0, 100}, a
  // factor of 50 stays at level 0, while 100 already reaches level 1.
  struct Case {
    std::vector<Flt> distances;
    Flt factor;
    Int level;
  } cases[] = {
      {{0, 100}, 50, 0}, {{0, 100}, 150, 1}, {{0, 100}, 100, 1},
      {{10, 100}, 5, 0},  // none is near enough: level 0
      {{500}, 1000, 0},   // one level
  };
  for (const Case& c : cases) {
    MeshOverlay o;
    o.levels.setNum(Int(c.distances.size()));
    for (Int i = 0; i < o.levels.elms(); i++) o.levels[i].distance = c.distances[size_t(i)];
    LodCurrent.factor = c.factor;
    EXPECT_EQ(o.drawLevel(MatrixIdentity), c.level) << c.factor;
  }
  LodCurrent = kept;
}

// An overlay record with the given version and level count and nothing else.
std::vector<Byte> Header(UInt version, UInt count) {
  File f;
  f.writeMem();
  f.putVarUInt(version);
  f.put(count);
  // These bytes stand behind the count, so the record does not simply end there; a count of 1000
  // still promises far more levels than they could hold.
  f.put(MeshOverlayHeader{});
  f.putUID(UIDZero);
  return Bytes(f);
}

TEST_F(MeshOverlays, DamagedRecordsFailEmptyWithoutLargeAllocations) {
  ASSERT_TRUE(start());
  MeshOverlay good;
  build(good);
  File whole;
  whole.writeMem();
  ASSERT_TRUE(good.save(whole));
  std::vector<Byte> bytes = Bytes(whole);

  struct Case {
    CChar8* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"version 1", Header(1, 0)},
      {"a count of 4 billion levels", Header(0, 0xFFFFFFFF)},
      {"a count beyond the bytes", Header(0, 1000)},
  };
  for (const Case& c : cases) {
    MeshOverlay o;
    // The target is filled first, so the checks below show that a failed load also drops the
    // levels and material it had.
    build(o);
    File f(c.bytes.data(), Int(c.bytes.size()));
    Int live = MemoryLiveCount();
    EXPECT_FALSE(o.load(f, folder.path()())) << c.what;
    EXPECT_EQ(o.levels.elms(), 0) << c.what;
    EXPECT_EQ(o.material(), nullptr) << c.what;
    EXPECT_LE(MemoryLiveCount(), live) << c.what;
  }
  // Each proper prefix of a valid record is tried, from no bytes to one byte short, and none may
  // load.
  for (size_t n = 0; n < bytes.size(); n++) {
    File f(bytes.data(), Int(n));
    MeshOverlay o;
    EXPECT_FALSE(o.load(f, folder.path()())) << n;
    EXPECT_EQ(o.levels.elms(), 0) << n;
  }
}

} // namespace
