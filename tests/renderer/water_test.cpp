// Water: material files and their upload, water mesh records and the water
// above a point, the frame's water calls, every technique of the "Water"
// group, and whole frames with the sea plane reflecting a red box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "build_paths.h"
#include "core/file.h"
#include "gl_checks.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "image/image.h"
#include "mesh/mesh_base.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "renderer/water.h"
#include "renderer/water_mesh.h"
#include "tools/shader/shader_writer.h"
#include "tools/water/water_writer.h"
#include "light_scene.h"
#include "scene_fixture.h"

using namespace ZR;
using GlPeer::GlError;
using GlPeer::HasNan;

namespace {

// The water's globals back to their start.
void ResetWater() {
  Water.material.reset();
  Water.draw = false;
  Water.reflection = true;
  Water.reflectionShadows = false;
  Water.reflectionShrink = 2;
  Water.planePos.set(0, 0, 0);
  Water.planeNormal.set(0, 1, 0);
  Water.offset.set(0, 0);
  Water.pass = 0;
  Water.deferred = false;
  RendererSeam.water_mode = 2;
}

// A damaged file or record: the first size bytes of a written one.
struct Damaged {
  CChar8* what;
  const Memc<Byte>* bytes;
  Int size;
};

Vec4 ParamValue(CChar8* name) {
  Vec4 v(0, 0, 0, 0);
  if (ShaderParam* p = FindShaderParam(name)) std::memcpy(&v, p->data, Min(p->cpu_size, Int(sizeof(v))));
  return v;
}

// A flat lake over x and z in -4..4, its top at y top, 0.005 thick.
void FlatLake(WaterMesh& mesh, Flt top, Flt depth = 2) {
  MeshBase b;
  b.createBox(Box(Vec(-4, top - 0.005f, -4), Vec(4, top, 4)));
  ASSERT_TRUE(mesh.create(b, true, depth));
}

// A surface sloping up along x: y = x / 4 over x and z in 0..8.
void SlopedRiver(WaterMesh& mesh, Flt depth) {
  MeshBase b;
  b.createGrid(3, 3);
  b.transform(Matrix(Matrix3(Vec(8, 2, 0), Vec(0, 0, 8), Vec(0, 1, 0)), Vec(0, 0, 0)));
  ASSERT_TRUE(mesh.create(b, false, depth));
}

class Water_ : public RendererTest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    ResetWater();
  }
  void TearDown() override {
    Water.material.reset();
    WaterShader.load();  // so that a test without it ends alike
    for (ShaderImage* i : {MainShader.images.Col, MainShader.images.Col1, MainShader.images.Col2,
                           MainShader.images.Nrm, MainShader.images.Nrm1, MainShader.images.Pos})
      if (i) i->set(nullptr);
    ResetWater();
    WaterMaterials.del();
    Images.del();
    SceneFixture::TearDown();
  }
};

} // namespace

/******************************************************************************/
// Material files

// Every value comes back from the file, and the images named in it are
// found beside it; the colour map is the bump map as well.
TEST_F(Water_, MaterialFileRoundTrip) {
  RendererTest::SaveSolidImage(u"waves.gfx", Color(128, 128, 128, 255));
  WaterMaterialSource src;
  for (Int i = 0; i < 17; i++) src.values[i] = 0.5f + i;
  src.colors[2].set(0.3f, 0.2f, 0.1f);
  src.images[0] = u"waves.gfx";
  src.images[2] = u"waves.gfx";
  Memc<Byte> bytes = WaterMaterialFile(src);
  File f(bytes.data(), bytes.elms());
  WaterMaterial m;
  ASSERT_TRUE(m.load(f, Str()));
  EXPECT_EQ(m.density, 0.5f);
  EXPECT_EQ(m.fresnelRough, 16.5f);
  EXPECT_EQ(m.underColor0, Vec(0.3f, 0.2f, 0.1f));
  EXPECT_EQ(m.color, src.colors[1]);
  ASSERT_TRUE(m.colorMap);
  EXPECT_EQ(m.bumpMap(), m.colorMap());
  EXPECT_FALSE(m.normalMap);
  EXPECT_EQ(m.reflectionMap(), m.colorMap());
  EXPECT_TRUE(m.waves());
}

// Damaged files fail and leave the defaults, whatever was loaded before.
TEST_F(Water_, DamagedMaterialFilesLeaveTheDefaults) {
  WaterMaterialSource src;
  src.values[0] = 0.7f;
  Memc<Byte> good = WaterMaterialFile(src);
  WaterMaterialSource newer = src;
  newer.version = 1;
  Memc<Byte> version1 = WaterMaterialFile(newer);
  const Damaged cases[] = {
      {"empty", &good, 0},
      {"a newer version", &version1, version1.elms()},
      {"cut in the values", &good, 1 + 40},
      {"cut in the colours", &good, 1 + 68 + 20},
      {"cut in a name's length", &good, good.elms() - 1},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    WaterMaterial m;
    File ok(good.data(), good.elms());
    ASSERT_TRUE(m.load(ok, Str()));
    EXPECT_EQ(m.density, 0.7f);
    File f(c.bytes->data(), c.size);
    EXPECT_FALSE(m.load(f, Str()));
    EXPECT_EQ(m.density, WaterMaterialParams().density);
    EXPECT_FALSE(m.colorMap);
  }
  WaterMaterial missing;
  missing.density = 0.9f;
  EXPECT_FALSE(missing.load(Str(u"no such water.wmtl")));
  EXPECT_EQ(missing.density, WaterMaterialParams().density);
}

// set uploads the values once for one material; forget, or another
// material, makes the next set upload again. A one-channel colour map holds
// the height in its first channel.
TEST_F(Water_, SetUploadsOnceUntilForgotten) {
  WaterShader.load();
  ASSERT_TRUE(WaterShader.shader);
  WaterMaterial a, b;
  b.color.set(1, 0, 0);
  auto writes = [](auto f) {
    UInt before = ShaderParamWrites;
    f();
    return ShaderParamWrites - before;
  };
  EXPECT_GT(writes([&] { a.set(); }), 10u);
  EXPECT_EQ(writes([&] { a.set(); }), 0u);
  EXPECT_EQ(ParamValue("WaterCol"), Vec4(a.color, 0));
  EXPECT_GT(writes([&] { b.set(); }), 10u);
  EXPECT_EQ(ParamValue("WaterCol"), Vec4(1, 0, 0, 0));
  b.forget();
  EXPECT_GT(writes([&] { b.set(); }), 10u);
  EXPECT_EQ(WaterMaterial::Current(), &b);
  EXPECT_EQ(ParamValue("WaterDns").x, 0.3f);
  a.density = 0;  // clamped to 0.01 when uploaded
  a.set();
  EXPECT_EQ(ParamValue("WaterDns").x, 0.01f);

  struct Case {
    ImageType type;
    Vec4 dot;
  } maps[] = {{ImageType::F32, Vec4(1, 0, 0, 0)}, {ImageType::R8G8B8A8, Vec4(0, 0, 0, 1)}};
  for (const Case& c : maps) {
    Image soft;
    ASSERT_TRUE(soft.createTry(2, 2, 1, c.type, ImageMode::Soft, 1, false));
    Image texture;
    ASSERT_TRUE(soft.copyTry(texture, -1, -1, -1, c.type, Int(ImageMode::Tex2D), 1));
    ASSERT_TRUE(texture.save(c.type == ImageType::F32 ? u"one.gfx" : u"four.gfx"));
    ImagePtr map;
    map.require(c.type == ImageType::F32 ? u"one.gfx" : u"four.gfx");
    WaterMaterial m;
    m.setColorMap(map);
    m.set();
    EXPECT_EQ(ParamValue("WaterBumpDot"), c.dot);
  }
}

/******************************************************************************/
// Water meshes

// A record gives back the kind, depth, box, surface and buffers, and its
// material by the file name relative to the area's folder.
TEST_F(Water_, MeshRecordRoundTrip) {
  WaterMaterialSource src;
  src.values[1] = 0.25f;
  Memc<Byte> bytes = WaterMaterialFile(src);
  std::filesystem::create_directories("Area");
  File out;
  ASSERT_TRUE(out.writeTry(u"Area/lake.wmtl"));
  out.put(bytes.data(), bytes.elms());
  out.del();
  WaterMaterialPtr material;
  material.get(u"Area/lake.wmtl");
  ASSERT_TRUE(material);

  WaterMesh mesh;
  SlopedRiver(mesh, 1.5f);
  mesh.lake = true;
  mesh.material = material;
  File f;
  f.writeMem();
  ASSERT_TRUE(mesh.save(f, u"Area/"));
  f.pos(0);
  WaterMesh back;
  ASSERT_TRUE(back.load(f, u"Area/"));
  EXPECT_TRUE(back.lake);
  EXPECT_EQ(back.depth, 1.5f);
  EXPECT_EQ(back.box.min, mesh.box.min);
  EXPECT_EQ(back.box.max, mesh.box.max);
  EXPECT_EQ(back.base.vtx.elms(), 9);
  EXPECT_EQ(back.render.tris, mesh.render.tris);
  EXPECT_TRUE(back.render.drawable());
  EXPECT_EQ(back.material(), material());
  EXPECT_EQ(back.material->densityAdd, 0.25f);

  // Without a material the name is empty and the default is used.
  WaterMesh plain;
  FlatLake(plain, 0);
  File g;
  g.writeMem();
  ASSERT_TRUE(plain.save(g, Str()));
  g.pos(0);
  ASSERT_TRUE(back.load(g, Str()));
  EXPECT_FALSE(back.material);
  EXPECT_TRUE(back.flat());
}

// Damaged records fail and leave an empty mesh.
TEST_F(Water_, DamagedMeshRecordsLeaveAnEmptyMesh) {
  WaterMesh mesh;
  FlatLake(mesh, 1);
  File f;
  f.writeMem();
  ASSERT_TRUE(mesh.save(f, Str()));
  Memc<Byte> good;
  good.setNum(Int(f.size()));
  f.pos(0);
  f.get(good.data(), good.elms());
  Memc<Byte> version;
  version.setNum(good.elms());
  std::memcpy(version.data(), good.data(), good.elms());
  version[0] = 1;
  const Damaged cases[] = {
      {"empty", &good, 0},
      {"a newer version", &version, version.elms()},
      {"cut in the box", &good, 1 + 1 + 4 + 10},
      {"cut in the surface", &good, 1 + 1 + 4 + 24 + 12},
      {"cut in the material's name", &good, good.elms() - 1},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    WaterMesh m;
    FlatLake(m, 3);
    File in(c.bytes->data(), c.size);
    EXPECT_FALSE(m.load(in, Str()));
    EXPECT_EQ(m.depth, 0);
    EXPECT_FALSE(m.lake);
    EXPECT_EQ(m.base.vtx.elms(), 0);
    EXPECT_FALSE(m.render.drawable());
    EXPECT_EQ(m.box.max, Vec(0, 0, 0));
  }
}

// The water above a point: in the box's xz, not above its top, not below
// its bottom less the depth; a flat mesh answers from its top, a sloped one
// from the surface over the point, within the depth.
TEST_F(Water_, WaterAboveAPoint) {
  WaterMesh lake, river;
  FlatLake(lake, 1, 2);
  SlopedRiver(river, 1);
  ASSERT_TRUE(lake.flat());
  ASSERT_FALSE(river.flat());
  struct Case {
    const WaterMesh* mesh;
    Vec pos;
    Bool under;
    Flt depth;
  } cases[] = {
      {&lake, Vec(0, 0.5f, 0), true, 0.5f},
      {&lake, Vec(3.9f, -0.9f, -3.9f), true, 1.9f},
      {&lake, Vec(0, 1.01f, 0), false, 0},       // above the top
      {&lake, Vec(0, -1.1f, 0), false, 0},       // below the bottom less the depth
      {&lake, Vec(4.5f, 0.5f, 0), false, 0},     // outside in x
      {&river, Vec(4, 0.5f, 4), true, 0.5f},     // the surface is at 1 here
      {&river, Vec(4, -0.1f, 4), false, 0},      // deeper than the depth under it
      {&river, Vec(4, 1.2f, 4), false, 0},       // above the surface, below the box's top
      {&river, Vec(2, 0.25f, 4), true, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos.x << " " << c.pos.y << " " << c.pos.z);
    Flt d = -1;
    EXPECT_EQ(c.mesh->under(c.pos, &d), c.under);
    if (c.under) {
      EXPECT_NEAR(d, c.depth, 1e-5f);
    }
  }
}

/******************************************************************************/
// The frame's water calls

namespace {

WaterMesh* WorldWater[2] = {};

// The world's water: each mesh draws in the water mode.
void DrawMeshes() {
  if (Renderer.mode != RM_WATER) return;
  for (WaterMesh* m : WorldWater)
    if (m) m->draw();
}

} // namespace

// A camera 0.05 above a flat lake (near distance 0) is half under it; 0.2
// above it is not. The sea plane counts the same way.
TEST_F(Water_, UnderAmountNearTheSurface) {
  WaterMesh lake;
  FlatLake(lake, 0);
  WorldWater[0] = &lake;
  Flt near = Display.viewMain.from;
  Display.viewMain.from = 0;
  struct Case {
    Bool plane;
    Flt height, amount;
  } cases[] = {{false, 0.05f, 0.5f}, {false, 0.2f, 0}, {true, 0.05f, 0.5f}, {true, 0.2f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.plane ? "plane " : "lake ") << c.height);
    Water.draw = c.plane;
    WorldWater[0] = c.plane ? nullptr : &lake;
    Camera cam;
    cam.setPosDir(Vec(0, c.height, 0), Vec(0, 0, 1)).set();
    Renderer.renderCallback = DrawMeshes;
    Water.prepare();
    Renderer.renderCallback = nullptr;
    EXPECT_NEAR(Water.underAmount, c.amount, 1e-4f);
    EXPECT_EQ(Water.underMaterial != nullptr, c.amount > 0);
    if (c.amount > 0) {
      EXPECT_NEAR(Water.underPlanePos.y, 0.1f, 1e-5f);  // moved up by the near distance plus 0.1
    }
  }
  Display.viewMain.from = near;
  WorldWater[0] = nullptr;
}

// A flat lake below the camera asks for a mirror pass at its top (priority
// 0); a sloped one, or one above the camera, does not; the plane's request
// (priority 1) wins over the lake's.
TEST_F(Water_, FlatLakeRequestsAMirrorPass) {
  WaterMesh low, high, sloped;
  FlatLake(low, -1);
  FlatLake(high, 3);
  SlopedRiver(sloped, 1);
  Camera cam;
  cam.setFromAt(Vec(0, 2, -6), Vec(0, 0, 0)).set();
  struct Case {
    WaterMesh* mesh;
    Bool plane, wanted;
    Flt y;
    Int priority;
  } cases[] = {
      {&low, false, true, -1, 0},
      {&high, false, false, 0, 0},
      {&sloped, false, false, 0, 0},
      {&low, true, true, 0.5f, 1},
  };
  for (const Case& c : cases) {
    WorldWater[0] = c.mesh;
    Water.draw = c.plane;
    Water.planePos.set(0, 0.5f, 0);
    Renderer.mirrorWanted = false;
    Renderer.renderCallback = DrawMeshes;
    Water.prepare();
    Renderer.renderCallback = nullptr;
    EXPECT_EQ(Renderer.mirrorWanted, c.wanted);
    if (c.wanted) {
      EXPECT_EQ(Renderer.mirrorPlane.pos.y, c.y);
      EXPECT_EQ(Renderer.mirrorPriority, c.priority);
      EXPECT_EQ(Renderer.mirrorShrink, 2);
    }
  }
  WorldWater[0] = nullptr;
  Renderer.mirrorWanted = false;
}

// The render type of the mirror pass: above 2 is 2; deferred is ignored on
// a device of fewer than 4 colour targets.
TEST_F(Water_, RenderTypeClamps) {
  Water.setRenderType(5);
  EXPECT_EQ(Water.renderType(), 2);
  Water.setRenderType(1);
  EXPECT_EQ(Water.renderType(), 1);
  Byte targets = Display.maxRenderTargets;
  Display.maxRenderTargets = 1;
  Water.setRenderType(-1);
  EXPECT_EQ(Water.renderType(), 1);
  Display.maxRenderTargets = targets;
  Water.setRenderType(-1);
  EXPECT_EQ(Water.renderType(), 0);
  Water.setRenderType(2);
}

// The grid of the plane with waves: 80 x 130 vertexes, the border ring
// thrown far out.
TEST_F(Water_, PlaneGrid) {
  ASSERT_TRUE(Water.grid.drawable());
  EXPECT_EQ(Water.grid.vtxs(), 80 * 130);
  Box box;
  ASSERT_TRUE(Water.grid.getBox(box));
  EXPECT_NEAR(box.min.x, -2.5f, 1e-5f);
  EXPECT_NEAR(box.max.y, 3.5f, 1e-5f);
}

/******************************************************************************/
// Every technique of the "Water" group

namespace {

template <typename T> void Set(CChar8* name, const T& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

} // namespace

// Each technique once over a 64 x 64 float target, with the material's and
// the frame's values set: no GL error and no NaN in what it wrote.
TEST_F(Water_, EveryTechniqueDrawsWithoutErrorOrNan) {
  ShaderTool::Build list;
  Str8 error;
  ASSERT_TRUE(ShaderTool::ReadList(ShaderSourcePath("/Water.list").c_str(), list, error)) << error();
  WaterShader.load();
  ASSERT_TRUE(WaterShader.shader);
  RenderTargetPtr targets[3], depth, source;
  for (RenderTargetPtr& t : targets) t.get(RenderTargetDesc(64, 64, RenderTargetKind::RGBA_F));
  source.get(RenderTargetDesc(64, 64, RenderTargetKind::RGBA));
  source->clearRT(Vec4(0.2f, 0.4f, 0.6f, 0));
  RenderTargetPtr pos;
  pos.get(RenderTargetDesc(64, 64, RenderTargetKind::F32));
  pos->clearRT(Vec4(20, 0, 0, 0));
  MainShaderClass& ms = MainShader;
  for (ShaderImage* i : {ms.images.Col1, ms.images.Col2, ms.images.Col3, ms.images.Lum, ms.images.Nrm})
    if (i) i->set(source);
  for (ShaderImage* i : {ms.images.Pos, ms.images.Det})
    if (i) i->set(pos);
  Water.material.set();
  Set("WaterClamp", Vec4(0, 0, 1, 1));
  Set("WaterRflMulAdd", Vec4(1, 1, 0, 0));
  Set("WaterPlnPos", Vec(0, -1, 0));
  Set("WaterPlnNrm", Vec(0, 1, 0));
  Set("WaterYMulAdd", Vec2(0.5f, 0.5f));
  Set("WaterUnder", 1.0f);
  Set("WaterUnderRfr", 0.01f);
  Set("WaterOfs", Vec2(0, 0));
  Set("WaterFlow", 1.0f);
  Set("WaterUnderCol0", Vec(0.2f, 0.4f, 0.6f));
  Set("WaterUnderCol1", Vec(0, 0.1f, 0.2f));
  // The shadows' values: buffers start with whatever their memory held.
  const MainShaderClass::Params& sp = ms.params;
  for (Int i = 0; i < 6; i++) {
    if (sp.ShdMatrix4[i]) sp.ShdMatrix4[i]->set(Matrix4(MatrixIdentity));
    if (sp.ShdStep[i]) sp.ShdStep[i]->set(50.0f);
  }
  if (sp.ShdMatrix) sp.ShdMatrix->set(MatrixIdentity);
  if (sp.ShdOpacity) sp.ShdOpacity->set(Vec2(1, 0));
  if (sp.ShdRangeMulAdd) sp.ShdRangeMulAdd->set(Vec2(0, 0));
  if (sp.ShdRange) sp.ShdRange->set(50.0f);
  if (sp.ShdJitter) sp.ShdJitter->set(Vec4(0, 0, 0, 0));
  if (sp.ShdJitterDir) sp.ShdJitterDir->set(Vec4(0, 0, 0, 0));
  if (sp.Step) sp.Step->set(1.0f);
  Set("AmbColor", Vec4(0.1f, 0.1f, 0.1f, 0));  // the display sends it only when it changes
  {
    // Each kind's block, for the light techniques.
    Light l{};
    l.kind = LIGHT_POINT, l.point = LightPoint{4, 0, 0, Vec(0, 0, 3), Vec(1, 1, 1)};
    l.setShaderParams(CameraMatrix);
    l.kind = LIGHT_SQR, l.sqr = LightSqr{4, 0, 0, Vec(0, 0, 3), Vec(1, 1, 1)};
    l.setShaderParams(CameraMatrix);
    l.kind = LIGHT_CONE, l.cone = LightCone(5, Vec(0, 2, 0), Vec(0, -1, 1), Vec(1, 1, 1));
    l.setShaderParams(CameraMatrix);
    l.kind = LIGHT_DIR, l.dir = LightDir{Vec(0, -1, 0.2f), Vec(1, 1, 1), 0, 1, 0};
    l.setShaderParams(CameraMatrix);
  }
  SetObjectMatrixNoVel(MatrixIdentity);
  Int drawn = 0;
  for (const ShaderTool::Technique& t : list.techs) {
    SCOPED_TRACE(t.name());
    ShaderTech* tech = WaterShader.shader->findTech(t.name);
    ASSERT_TRUE(tech);
    for (RenderTargetPtr& r : targets) r->clearRT(Vec4(0, 0, 0, 0));
    Renderer.setTargets(targets[0], targets[1], targets[2], nullptr, nullptr, false);
    Display.alpha(AlphaMode::Off);
    Display.depth(false);
    Display.cull(false);
    Bool grid = false, clip = !std::strcmp(t.stages[0].file(), "draw2d.vs");
    for (const Str8& d : t.stages[0].defines) grid |= !std::strcmp(d(), "GRID");
    if (clip) {
      tech->draw(source);
    } else if (grid) {
      tech->begin();
      Water.grid.set().draw();
    } else {
      Batcher.setType(7, BATCH_QUADS);
      Batcher.shader(tech);
      Batcher.quad(Quad(Vec(-3, -3, 4), Vec(-3, 3, 4), Vec(3, 3, 4), Vec(3, -3, 4)));
      Batcher.end();
    }
    EXPECT_EQ(GlError(), 0u);
    for (RenderTargetPtr& r : targets) EXPECT_FALSE(HasNan(*r));
    drawn++;
  }
  EXPECT_EQ(drawn, 110);
  Display.depth(true);
}

// Under the sea plane the underwater pass sees the material's underwater
// values; its "Under" technique, drawn as that pass does (blended over the
// colour), turns a far scene into the underwater colours: the lighter one
// looking up, the darker looking down, their mean looking level.
TEST_F(Water_, UnderThePlaneUnderwaterColours) {
  AddWaterPlane(0);
  Water.material.underColor0.set(0.2f, 0.6f, 0.8f);
  Water.material.underColor1.set(0, 0.2f, 0.4f);
  Water.material.underDensity = 0.5f;
  Camera cam;
  cam.setPosDir(Vec(0, -3, 0), Vec(0, 0, 1)).set();
  Water.prepare();
  Flt amount, refraction;
  Vec2 density;
  Vec colors[2];
  Plane plane;
  ASSERT_TRUE(Water.underwaterView(amount, refraction, density, colors, plane));
  EXPECT_GE(amount, 1);
  EXPECT_EQ(refraction, 0.01f);
  EXPECT_EQ(density, Vec2(0.5f, 0.6f));
  EXPECT_EQ(colors[1], Vec(0, 0.2f, 0.4f));
  EXPECT_NEAR(plane.pos.y, Display.viewMain.from + 0.1f, 1e-5f);

  WaterShader.load();
  ASSERT_TRUE(WaterShader.Under[0]);
  RenderTargetPtr pos;
  pos.get(RenderTargetDesc(64, 64, RenderTargetKind::F32));
  pos->clearRT(Vec4(90, 0, 0, 0));
  if (MainShader.images.Pos) MainShader.images.Pos->set(pos);
  Vec p = plane.pos, n = plane.normal;
  p.div(CameraMatrix, true);
  n.div(CameraMatrix.orn(), true);
  Set("WaterPlnPos", p);
  Set("WaterPlnNrm", n);
  Set("WaterUnder", Min(amount, 1.0f));
  Set("WaterDns", density);
  Set("WaterUnderCol0", colors[0]);
  Set("WaterUnderCol1", colors[1]);
  Display.clear(Color(255, 255, 255, 255));
  Display.alpha(AlphaMode::BlendDec);
  WaterShader.Under[0]->draw(nullptr);
  Display.alpha(AlphaMode::Off);
  Color level = pixel(32, 32), up = pixel(32, 2), down = pixel(32, 61);
  EXPECT_NEAR(level.r, 0.1f * 255, 4);
  EXPECT_NEAR(level.g, 0.4f * 255, 4);
  EXPECT_NEAR(level.b, 0.6f * 255, 4);
  EXPECT_GT(up.b, level.b);
  EXPECT_LT(down.b, level.b);
  saveScreenshot("WaterUnder");
}

/******************************************************************************/
// Whole frames

namespace {

using WaterFrame = RendererTest::Fixture;

Bool Red(const Color& c) { return c.r > c.g + 40 && c.r > c.b + 40; }

IntVec2 PixelOf(const Vec& p) {
  Vec2 s;
  PosToScreen(p, s);
  return Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
}

} // namespace

// A red box above the sea shows mirrored in it below the horizon, in each
// render type, on the flat plane (a quad) and on the plane with bump waves
// (the screen grid laid on it, here with a flat bump map); without the
// reflection it does not.
TEST_F(WaterFrame, RedBoxAboveReflectiveWaterAppearsMirrored) {
  ASSERT_TRUE(start(320, 240));
  Display.bloomScale(0);
  RendererTest::LightScene scene;
  scene.material.color.set(0.9f, 0.05f, 0.05f, 1);
  scene.material.validate();
  scene.box_matrix.setPos(Vec(0, 1.5f, 0));       // the box over y 1.5 .. 2.5 at z 5
  scene.plane_matrix.setPos(Vec(0, -10, 0));     // the ground far under the water
  RendererTest::SaveSolidImage(u"bump.gfx", Color(128, 128, 128, 255));
  ImagePtr bump;
  bump.require(u"bump.gfx");
  ResetWater();
  AddWaterPlane(0);
  Water.material.reflect = 0.9f;
  const Vec mirrored(0, -2, 5);
  for (Bool waves : {false, true}) {
    Water.material.setColorMap(waves ? bump : ImagePtr());
    ASSERT_EQ(Water.material.waves(), waves);
    for (Int type : {RT_DEFERRED, RT_FORWARD, RT_SIMPLE}) {
      std::string name = std::string(waves ? "WaterWaves" : "WaterMirror") +
                         (type == RT_DEFERRED ? "Deferred" : type == RT_FORWARD ? "Forward" : "Simple");
      SCOPED_TRACE(name);
      Renderer.setType(type);
      Water.setRenderType(type);
      for (Bool reflection : {true, false}) {
        Water.reflection = reflection;
        Camera cam;
        cam.setFromAt(Vec(0, 1, -1), Vec(0, -0.5f, 5)).set();
        scene.render();
        IntVec2 at = PixelOf(mirrored);
        Color c = pixel(at.x, at.y);
        EXPECT_EQ(Red(c), reflection) << Int(c.r) << " " << Int(c.g) << " " << Int(c.b);
        IntVec2 box = PixelOf(Vec(0, 2, 5));
        EXPECT_TRUE(Red(pixel(box.x, box.y)));
        Color sky = pixel(10, 10);  // above the horizon: nothing there but the cleared colour
        EXPECT_LT(Max(sky.r, Max(sky.g, sky.b)), 10);
        if (reflection) saveScreenshot(name.c_str());
      }
    }
  }
  ResetWater();
}
