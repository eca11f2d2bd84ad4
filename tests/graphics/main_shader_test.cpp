// The main shader's named bindings, the "Main" the build writes, effect
// groups and the fur shells.

#include <gmock/gmock.h>

#include <cstring>

#include "build_paths.h"
#include "graphics/image_seam.h"
#include "graphics/renderer_hook.h"
#include "shader_fixture.h"

using namespace ZR;
using namespace ZR::ShaderTest;

namespace {

class MainShader_ : public Fixture {};

// A file of stub techniques with the given names.
Bool StubFile(CChar8* file, std::initializer_list<CChar8*> names) {
  ShaderTool::Build b;
  for (CChar8* n : names)
    AddTech(b, n, "void main() { gl_Position = vec4(0.0); }\n",
            "layout(location = 0) out vec4 r;\nvoid main() { r = vec4(0.0); }\n");
  return Fixture::build(file, b);
}

}  // namespace

TEST_F(MainShader_, CreateBindsEveryName) {
  ASSERT_TRUE(startWithMain());
  const MainShaderClass& m = MainShader;
  EXPECT_EQ(Compare(m.path, u"Shader\\4\\"), 0);
  ASSERT_TRUE(m.main);
  EXPECT_EQ(m.params.Color[1], FindShaderParam("Color[1]"));
  EXPECT_EQ(m.params.ShdMatrix4[5], FindShaderParam("ShdMatrix4[5]"));
  EXPECT_EQ(m.params.PixSize, FindShaderParam("PixSize"));
  EXPECT_EQ(RendererSeam.amb_color, FindShaderParam("AmbColor"));
  EXPECT_EQ(RendererSeam.highlight, FindShaderParam("Highlight"));
  EXPECT_EQ(m.images.Col, ShaderImages.find(Str8("Col")));
  EXPECT_TRUE(m.images.Vol1);  // made when missing
  EXPECT_EQ(m.techs.Draw3DTexCol[1][1], m.main->findTech("Draw3DTexColATF"));
  EXPECT_EQ(m.techs.ParticleTex[1][0][2][1], m.main->findTech("ParticleTexPAAM"));
  EXPECT_EQ(m.techs.BloomDS[1][0][1], m.main->findTech("BloomGDSH"));
  EXPECT_TRUE(m.techs.DrawMsM);     // optional and present
  EXPECT_FALSE(m.techs.FogBox[1]);  // optional and missing
  EXPECT_EQ(m.lights.LightCone[1][1][1][0], m.main->findTech("LightConeSQI"));
}

TEST_F(MainShader_, NamePatternsExpandInArrayOrder) {
  struct Seen {
    Int count = 0;
    Int index[64];
    char names[64][32];
  } seen;
  auto record = [](Int i, CChar8* name, Ptr user) {
    Seen& s = *static_cast<Seen*>(user);
    s.index[s.count] = i;
    std::strncpy(s.names[s.count++], name, 31);
  };
  ShaderNamesExpand(ShaderNames{"LightCone{,S}{,Q}{,I}{,M}", false, 1, 3}, record, &seen);
  ASSERT_EQ(seen.count, 12);  // Q only without M
  EXPECT_STREQ(seen.names[0], "LightCone");
  EXPECT_EQ(seen.index[1], 1);
  EXPECT_STREQ(seen.names[1], "LightConeM");
  EXPECT_STREQ(seen.names[11], "LightConeSQI");
  EXPECT_EQ(seen.index[11], 14);  // [1][1][1][0]
  seen.count = 0;
  ShaderNamesExpand(ShaderNames{"Bloom{,G}DS{,C}{,H}", true}, record, &seen);
  ASSERT_EQ(seen.count, 8);
  EXPECT_STREQ(seen.names[7], "BloomGDSCH");

  Memc<Str8> techs, params;
  MainShaderClass::RequiredNames(techs, params);
  EXPECT_EQ(params.elms(), 82);
  EXPECT_STREQ(params[23](), "AmbColor");  // right after "Light_cone"
  Bool found = false;
  for (const Str8& t : techs) found |= !std::strcmp(t(), "ParticleTexPSAAM");
  EXPECT_TRUE(found);
}

// Everything missing is named in one text.
TEST_F(MainShader_, MissingRequiredNamesAreListedTogether) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(StubFile("Main", {"Draw", "SetCol"}));
  InstallShaderSteps(true);
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(255),
              ::testing::AllOf(::testing::HasSubstr("The Main Shader lacks what the engine requires."),
                               ::testing::HasSubstr("Techniques: Draw2DFlat, Draw3DFlat, Draw2DCol"),
                               ::testing::Not(::testing::HasSubstr(" SetCol,")),
                               ::testing::HasSubstr("Shader Params: PixSize, ImgSize, RTSizeI")));
}

// The file the build wrote holds every technique of its list, each able to
// draw, and every technique the engine requires.
TEST_F(MainShader_, TheBuiltMainHoldsItsTechniques) {
  ASSERT_TRUE(start());
  File f;
  ASSERT_TRUE(f.readStdTry(Str(BuildPath("/Shader/4/Main").c_str())()));
  ShaderFile main;
  ASSERT_TRUE(main.load(f, u"Main"));
  ShaderTool::Build list;
  Str8 error;
  ASSERT_TRUE(ShaderTool::ReadList(ShaderSourcePath("/Main.list").c_str(), list, error)) << error();
  EXPECT_EQ(main.techs.elms(), list.techs.elms());
  for (const ShaderTool::Technique& t : list.techs) EXPECT_TRUE(main.findTech(t.name)) << t.name();
  for (Int i = 1; i < main.techs.elms(); i++) EXPECT_LT(Compare(main.techs[i - 1].name(), main.techs[i].name(), true), 0);
  Memc<Str8> techs, params;
  MainShaderClass::RequiredNames(techs, params);
  for (const Str8& t : techs) EXPECT_TRUE(main.findTech(t)) << t();
}

// The object matrices and velocities are written before every object draw.
// A pixel stage that declares them keeps them as constant buffers the
// software device copies whole on each change, even after a technique with
// fewer pixel blocks is bound: one 2D draw made every later object draw
// several times dearer. Only the normal decals read the object's matrix
// there, and ask for it.
TEST_F(MainShader_, NoPixelStageDeclaresThePerObjectBlocks) {
  auto reads_matrix = [](CChar8* tech) { return !std::strcmp(tech, "DecalN") || !std::strcmp(tech, "DecalFN"); };
  ASSERT_TRUE(start());
  Int files = 0;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(BuildPath("/Shader/4"))) {
    File f;
    ASSERT_TRUE(f.readStdTry(Str(e.path().c_str())()));
    ShaderFile file;
    ASSERT_TRUE(file.load(f, Str(e.path().filename().c_str()))) << e.path();
    files++;
    for (const ShaderTech& t : file.techs)
      for (const ShaderBufferBind& b : t.buffer_binds[ShaderStages - 1]) {
        CChar8* name = b.buffer->name();
        if (!std::strcmp(name, "MatrixOC") && reads_matrix(t.name())) continue;
        EXPECT_TRUE(std::strcmp(name, "MatrixOC") && std::strcmp(name, "MatrixVel"))
            << e.path().filename() << ": " << t.name() << " binds " << name << " to its pixel stage";
      }
  }
  EXPECT_GT(files, 1);  // "Main" and the pass files
}

// Shader model 4: the folder "Shader\2\", no anti-aliasing techniques, and
// water without ocean or shadow-map counts.
TEST_F(MainShader_, ShaderModelFourLimits) {
  Int model = Display.shaderModel;
  ShaderTool::Build fxaa;
  AddTech(fxaa, "FXAA", "void main() { gl_Position = vec4(0.0); }\n",
          "layout(location = 0) out vec4 r;\nvoid main() { r = vec4(0.0); }\n");
  ASSERT_TRUE(buildMain(&fxaa));
  std::filesystem::create_directories("Shader/2");
  std::filesystem::copy_file("Shader/4/Main", "Shader/2/Main");
  InstallShaderSteps(true);
  ASSERT_TRUE(start());
  EXPECT_TRUE(MainShader.techs.FXAA);
  Display.shaderModel = 4;
  MainShader.del();
  MainShader.create();
  EXPECT_EQ(Compare(MainShader.path, u"Shader\\2\\"), 0);
  EXPECT_FALSE(MainShader.techs.FXAA);

  MainShader.path = u"Shader/4/";
  ASSERT_TRUE(StubFile("Water", {"Lake", "LakeF", "River", "RiverF", "LakeL0", "LakeL0S", "LakeL0F", "LakeL0SF",
                                 "RiverL0", "RiverL0S", "RiverL0F", "RiverL0SF", "Apply", "WaterShdDir1",
                                 "WaterShdDir2", "WaterShdDir3", "WaterShdDir4", "WaterShdDir5", "WaterShdDir6",
                                 "WaterShdPnt", "WaterShdCone", "WaterLightDir", "WaterLightDirS", "WaterLightPnt",
                                 "WaterLightPntS", "WaterLightSqr", "WaterLightSqrS", "WaterLightCone",
                                 "WaterLightConeS"}));
  WaterShaders water;
  water.load();
  ASSERT_TRUE(water.shader);
  EXPECT_EQ(water.Ocean[1], water.Lake[1]);
  EXPECT_EQ(water.LakeL[5][1][0], water.shader->findTech("LakeL0S"));
  EXPECT_EQ(water.OceanL[3][1][1], water.LakeL[3][1][1]);
  EXPECT_TRUE(water.Apply[0][0]);
  EXPECT_FALSE(water.Apply[1][0]);
  Display.shaderModel = model;
}

TEST_F(MainShader_, AGroupLoadsItsFileOnce) {
  ASSERT_TRUE(StubFile("Hdr", {"HdrDS0", "HdrDS0W", "HdrDS1", "HdrUpdate", "Hdr"}));
  ASSERT_TRUE(start());
  HdrShaders hdr;
  hdr.load();
  ASSERT_TRUE(hdr.shader);
  ShaderTech* w = hdr.HdrDS0[1];
  EXPECT_EQ(w, hdr.shader->findTech("HdrDS0W"));
  std::filesystem::remove("Shader/4/Hdr");  // a second load would now fail
  hdr.load();
  EXPECT_EQ(hdr.HdrDS0[1], w);
}

// With a = 0.5 the shells are layers 1, 3, 5 ... 47: 24 draws; a = 1 draws
// all 47, a far part one.
TEST_F(MainShader_, FurShellsThinWithDistance) {
  ASSERT_TRUE(startWithMain());
  ShaderImages(Str8("FurLayer"));
  static Matrix camera;
  camera.identity();
  RendererSeam.cameraMatrix = [] { return static_cast<const Matrix*>(&camera); };
  RendererSeam.viewFovY = [] { return 1.0f; };
  static Bool ortho;
  ortho = false;
  RendererSeam.viewOrthographic = [] { return ortho; };
  ImageSeam.get = [](CChar* name) {  // layer i is the address i + 1
    Int i = 0;
    for (CChar* c = name + 11; *c >= u'0' && *c <= u'9'; c++) i = i * 10 + (*c - u'0');
    return reinterpret_cast<const Image*>(UIntPtr(i + 1));
  };
  ImageSeam.release = [](const Image*) {};
  MutexLocker lock(DisplayLock);
  Gpu::setIndexBuffer(IndexBufferQuads.buffer(), true);
  ShaderTech& t = *MainShader.techs.Draw3DFlat;
  struct Case {
    Flt distance;
    Bool ortho;
    ULong draws;
  };
  for (const Case& c : {Case{10, false, 24}, Case{10, true, 47}, Case{-5, false, 47}, Case{1e9f, false, 1}}) {
    ortho = c.ortho;
    Matrix m;
    m.identity();
    m.pos.z = c.distance;
    Gpu::Counters before = Gpu::counters();
    MainShader.furDraw(t, 6, m);
    EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Draw], c.draws) << c.distance;
  }
  EXPECT_EQ(UIntPtr(MainShader.fur.FurLayer->image), 2u);  // the last draw showed layer 1
}
