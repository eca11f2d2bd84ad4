/*
 * Builds cloth mesh files in memory, loads them back and checks the indexes, material, bone
 * numbers and shader techniques that come out. The fixture tests share one source description,
 * which each test adjusts before the writer turns it into bytes; they call start() before loading
 * anything. Names inside the files are resolved against the fixture's folder, where the material
 * and skeleton were written during set-up. The last test needs no device: it replaces the physics
 * hooks and watches how deletion releases cloth objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "build_paths.h"
#include "core/file.h"
#include "graphics/display.h"
#include "graphics/display_fixture.h"
#include "graphics/renderer_hook.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "material_fixtures.h"
#include "mesh/cloth_mesh.h"
#include "mesh/mesh.h"
#include "mesh/mesh_index.h"
#include "mesh/mesh_shader.h"
#include "mesh/physics_step.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"
#include "tools/cloth/cloth_writer.h"
#include "tools/material/material_writer.h"

using namespace ZR;

namespace {

// The device, the pass files the build writes, and a folder with the
// material "cloth.mtrl" (a colour image) and the skeleton "body.skel"; a
// cloth of the sample grid in that material, to be written.
class ClothMeshFiles : public DisplayTest::Fixture {
 protected:
  test::ImageFiles folder;
  Str shader_path;
  Skeleton body;
  MeshBase grid;
  // Holds plain pointers to the grid, and in some tests to a render mesh and a bone list, so these
  // must still exist whenever a file is made from it.
  ClothMeshSource s;

  void SetUp() override {
    DisplayTest::Fixture::SetUp();
    folder.make();
    // MainShader is global, so its path is kept here and put back in TearDown.
    shader_path = MainShader.path;
    MainShader.path = BuildPath("/Shader/4/").c_str();
    MaterialSource m;
    m.col = "c.gfx";
    write("cloth.mtrl", MaterialFile(m));
    SampleBody(body);
    // Sort before writing: the tests compare loaded bone numbers with indexes in this object, so
    // its order has to be the one stored in the file.
    body.sortBones();
    write("body.skel", SkelFile(body));
    SampleClothGrid(grid);
    s.material = "cloth.mtrl";
    s.base = &grid;
  }
  void TearDown() override {
    // Cloth meshes point at techniques, so they are emptied before the shader sets and shaders.
    // The base TearDown runs last, after everything made on top of it is gone.
    ClothMeshes.del();
    ShaderSetsDel();
    Shaders.del();
    MainShader.path = shader_path;
    folder.remove();
    Skeletons.del();
    DisplayTest::Fixture::TearDown();
  }
  // A failed ASSERT_TRUE returns from this helper only; the calling test goes on with the failure
  // recorded.
  void write(CChar8* leaf, const Memc<Byte>& bytes) {
    File f;
    ASSERT_TRUE(f.writeTry(folder.name(leaf)()));
    f.put(bytes.data(), bytes.elms());
    ASSERT_TRUE(f.flush());
  }
  Bool load(ClothMesh& c, const Memc<Byte>& bytes) {
    File f(bytes.data(), bytes.elms());
    return c.load(f, folder.path()());
  }
};

// Widens 16-bit and 32-bit indexes alike to UInt, so lists can be compared whatever width the
// buffer has. A failed lock gives an empty list and must not be unlocked.
std::vector<UInt> Indexes(IndexBuffer& ib) {
  std::vector<UInt> out;
  const Byte* data = ib.lockRead();
  if (!data) return out;
  for (Int i = 0; i < ib.indexes(); i++) out.push_back(GetIndex(data, ib.bit16(), i));
  ib.unlock();
  return out;
}

TEST_F(ClothMeshFiles, EveryVersionOfTheWriterLoads) {
  ASSERT_TRUE(start());
  MeshRender render;
  ASSERT_TRUE(render.create(grid, COMP_ALL, false, true));
  // The bone map lists the body's bones in another order: binding the
  // skeleton renumbers the vertexes' bones by name.
  Skeleton listed;
  for (Int i = body.bones.elms() - 1; i >= 0; i--) AddBone(listed, body.bones[i].name, 0xFF, Vec(0, 0, 0));
  s.render = &render;
  s.bones = &listed;
  s.skeleton = "body.skel";
  std::vector<UInt> tris;
  for (Int i = 0; i < grid.tri.elms(); i++)
    for (Int v : {grid.tri.ind[i].x, grid.tri.ind[i].y, grid.tri.ind[i].z}) tris.push_back(UInt(v));
  // Vertexes store the bone index plus one. Entry 0 of the reversed list is the body's last bone,
  // so with three bones, for instance, this would be 2 + 1 = 3.
  Int mapped = body.findBoneIndex(listed.bones[0].name) + 1;  // vertex 0 is on entry 0

  for (Int version = 0; version <= ClothMeshVersionLast; version++) {
    ClothMesh c;
    ASSERT_TRUE(load(c, ClothMeshFile(s, version))) << version;
    EXPECT_EQ(c.base.vtx.elms(), grid.vtx.elms()) << version;
    EXPECT_EQ(c.render.tris, render.tris) << version;
    EXPECT_EQ(c.material(), Materials.get(folder.name("cloth.mtrl")())) << version;
    // The lookup in the comparison above took a reference of its own; give it back so the count
    // stays balanced.
    Materials.decRef(c.material());
    EXPECT_TRUE(c.clothIndices.bit16()) << version;
    EXPECT_EQ(Indexes(c.clothIndices), tris) << version;
    // Techniques of both layouts; forward sets only where the renderer uses them.
    EXPECT_NE(c.tech[0], nullptr) << version;
    EXPECT_NE(c.clothTech[0], nullptr) << version;
    EXPECT_NE(c.tech[0], c.clothTech[0]) << version;  // skinned against plain
    if (version == 0) {
      EXPECT_EQ(c.skeleton(), nullptr);
      EXPECT_EQ(c.boneMap.bones(), 0);
      // Without a bone map nothing is renumbered, and the vertex keeps the written entry 0 as 0 +
      // 1 = 1.
      EXPECT_EQ(c.base.vtx.bone[0].x, 1);
    } else {
      EXPECT_NE(c.skeleton(), nullptr) << version;
      // The written map had the bones reversed and without parents, so equality with the body
      // shows that the map now follows the loaded skeleton.
      EXPECT_TRUE(c.boneMap.same(body)) << version;
      EXPECT_EQ(c.base.vtx.bone[0].x, mapped) << version;
      MeshBase read;
      // The render mesh has its own copy of the vertex data. Reading it back shows that it was
      // renumbered together with the base.
      read.create(c.render);
      EXPECT_EQ(read.vtx.bone[0].x, mapped) << version;
    }
  }
}

TEST_F(ClothMeshFiles, StoredIndexesMustNameGeometryVertexes) {
  ASSERT_TRUE(start());
  // Each row supplies the third index of a triangle 0, 1, x. The value 0xFFFFFFFF would be -1 as a
  // signed number, which a plain "less than 9" test would let through.
  struct Case {
    UInt index;
    Bool bit16, loads;
  } cases[] = {
      {8, true, true},     // the last of the 9 vertexes
      {9, true, false},    // one past: an out-of-range fetch when drawn
      {8, false, true},
      {0xFFFFFFFF, false, false},
  };
  for (const Case& c : cases) {
    s.indexes.clear();
    for (UInt i : {0u, 1u, c.index}) s.indexes.New() = i;
    s.indexes16 = c.bit16;
    ClothMesh cloth;
    EXPECT_EQ(load(cloth, ClothMeshFile(s, 2)), c.loads) << c.index;
    // A refused index must undo the whole load, including the geometry that was itself valid.
    EXPECT_EQ(cloth.clothIndices.indexes(), c.loads ? 3 : 0) << c.index;
    EXPECT_EQ(cloth.base.vtx.elms(), c.loads ? 9 : 0) << c.index;
  }
}

TEST_F(ClothMeshFiles, IndexWidthFollowsTheVertexCount) {
  ASSERT_TRUE(start());
  // With 65536 vertexes the highest index is 65535, the largest that 16 bits hold. One vertex more
  // needs index 65536 and so the wide form.
  for (Int vtxs : {65536, 65537}) {
    MeshBase big;
    big.create(vtxs, 0, 1, 0);
    for (Int i = 0; i < vtxs; i++) big.vtx.pos[i].zero();
    // The triangle uses the last vertex, so a wrong width shows in the values: 65536 cut to 16
    // bits would read back as 0.
    big.tri.ind[0] = IntVec(0, 1, vtxs - 1);
    ClothMeshSource plain;
    plain.base = &big;
    ClothMesh c;
    ASSERT_TRUE(load(c, ClothMeshFile(plain, 0))) << vtxs;
    EXPECT_EQ(c.clothIndices.bit16(), vtxs == 65536) << vtxs;
    EXPECT_EQ(Indexes(c.clothIndices), (std::vector<UInt>{0, 1, UInt(vtxs - 1)})) << vtxs;
  }
}

TEST_F(ClothMeshFiles, DamagedFilesAndOtherMagicsLeaveItEmpty) {
  ASSERT_TRUE(start());
  s.bones = &body;
  s.skeleton = "body.skel";
  Memc<Byte> good = ClothMeshFile(s, 2);
  Memc<Byte> other = ClothMeshFile(s, 2);
  // Byte 3 still belongs to the magic, while byte 4 holds the version.
  other[3] = 'X';
  Memc<Byte> version3 = ClothMeshFile(s, 2);
  version3[4] = 3;
  for (const Memc<Byte>* bytes : {&other, &version3}) {
    ClothMesh c;
    EXPECT_FALSE(load(c, *bytes));
    EXPECT_EQ(c.base.vtx.elms(), 0);
    EXPECT_EQ(c.material(), nullptr);
  }
  // Every shorter length must fail and leave no geometry or indexes behind, wherever the cut
  // falls.
  for (Int n = 0; n < good.elms(); n++) {
    File f(good.data(), n);
    ClothMesh c;
    EXPECT_FALSE(c.load(f, folder.path()())) << n;
    EXPECT_EQ(c.base.vtx.elms(), 0) << n;
    EXPECT_EQ(c.clothIndices.indexes(), 0) << n;
  }
  ClothMesh missing;
  EXPECT_FALSE(missing.load(folder.name("none.clms")));
}

// Display::setShader walks both caches: cloth meshes always, meshes where a
// part uses the filter material (all without one).
TEST_F(ClothMeshFiles, DisplaySetShaderChoosesClothAndMeshTechniquesAgain) {
  ASSERT_TRUE(start());
  InitMaterial();
  MaterialSource other;
  other.col = "n.gfx";
  write("other.mtrl", MaterialFile(other));
  write("flag.clms", ClothMeshFile(s));
  // Writes one mesh per material, named after it: "cloth.mtrl" gives "cloth.mtrl.mesh".
  for (CChar8* leaf : {"cloth.mtrl", "other.mtrl"}) {
    Mesh m;
    m.create(1);
    m.parts[0].base.createGrid(2, 2, COMP_NORMAL | COMP_TEXCOORD0);
    m.parts[0].own.material.require(Str(leaf), folder.path()());
    m.parts[0].setRender();
    File f;
    ASSERT_TRUE(f.writeTry(folder.name((Str8(leaf) += ".mesh")())()));
    ASSERT_TRUE(m.save(f, folder.path()()));
    ASSERT_TRUE(f.flush());
  }
  // Load through the caches, because setShader reaches only the objects they hold.
  ClothMesh* cloth = ClothMeshes.get(folder.name("flag.clms")(), nullptr, false);
  Mesh* mine = Meshes.get(folder.name("cloth.mtrl.mesh")(), nullptr, false);
  Mesh* theirs = Meshes.get(folder.name("other.mtrl.mesh")(), nullptr, false);
  ASSERT_TRUE(cloth && mine && theirs);
  ShaderTech* cloth_before = cloth->clothTech[0];
  ShaderTech* mine_before = mine->parts[0].own.tech[0];
  ShaderTech* theirs_before = theirs->parts[0].own.tech[0];
  ASSERT_NE(mine_before, nullptr);

  // Changing the flag alone leaves the chosen techniques as they are; the setShader call below
  // picks them again.
  RendererSeam.shader_flag = 1;  // a digit of every "Simple" name
  Material* filter = Materials.get(folder.name("cloth.mtrl")());
  Display.setShader(filter);
  Materials.decRef(filter);
  EXPECT_NE(cloth->clothTech[0], cloth_before);
  EXPECT_EQ(cloth->clothTech[0], GetDefaultShader(0, cloth->material(), ClothComponents, 0, true));
  EXPECT_NE(mine->parts[0].own.tech[0], mine_before);
  EXPECT_EQ(theirs->parts[0].own.tech[0], theirs_before);  // does not use the filter
  Display.setShader(nullptr);
  EXPECT_NE(theirs->parts[0].own.tech[0], theirs_before);
  EXPECT_EQ(Display.setShaderFilter(), nullptr);

  // Both caches are emptied while the material system is still up. TearDown does not empty Meshes,
  // so it has to happen here.
  ClothMeshes.del();
  Meshes.del();
  ShutMaterial();
  EXPECT_EQ(DisplayHook.meshesSetShader, nullptr);
}

/******************************************************************************/
// Deleting releases the cloth objects through the physics lock

struct TestCloth : ClothObject {
  Int* released;
  Bool* locked_then;
  VertexBuffer vb;
  // Notes whether the lock was held at the moment of release, since the test can no longer see
  // that once del() returns.
  void release() override {
    ++*released;
    *locked_then = Locked;
  }
  const VertexBuffer& vertexes() const override { return vb; }
  static inline Bool Locked = false;
};

TEST(ClothMesh, DeleteReleasesObjectsOnlyUnderThePhysicsLock) {
  PhysicsStepHook kept = PhysicsStepSeam;
  for (Bool physics : {false, true}) {
    PhysicsStepSeam = PhysicsStepHook();
    // Static, because the hook lambda below captures nothing and can only read variables that are
    // not on the stack.
    static Bool world;
    world = physics;
    PhysicsStepSeam.created = [] { return world; };
    PhysicsStepSeam.lock = [] { TestCloth::Locked = true; };
    PhysicsStepSeam.unlock = [] { TestCloth::Locked = false; };
    Int released = 0;
    Bool locked = false;
    TestCloth a{}, b{};
    a.released = b.released = &released;
    a.locked_then = b.locked_then = &locked;
    ClothMesh c;
    c.objects.New() = &a;
    c.objects.New() = &b;
    // Runs while both objects still exist and empties the list, so the destructor of c finds
    // nothing to release a second time.
    c.del();
    // Without a physics world the objects are not released at all, yet the list is still cleared.
    EXPECT_EQ(released, physics ? 2 : 0) << physics;
    EXPECT_EQ(locked, physics) << physics;
    EXPECT_FALSE(TestCloth::Locked);  // given back
    EXPECT_EQ(c.objects.elms(), 0) << physics;  // cleared either way
  }
  // The hooks are global, so put the earlier ones back for the tests that follow.
  PhysicsStepSeam = kept;
}

} // namespace
