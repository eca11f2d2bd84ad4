// Our shader tool: sources it refuses with their reason, technique order,
// shared code, sampler lines, and list files.

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>

#include "shader_fixture.h"

using namespace ZR;
using namespace ZR::ShaderTest;

namespace {

// Builds small GLSL sources in memory or reads them from a list file, then checks the error text
// of what the tool refuses and the description of what it accepts. Techniques gather in a `Build`;
// `Compile` turns that into a `FileDesc`, where each technique refers to its code by an index into
// the list of its stage. Stage 0 is the vertex stage and stage 3 the pixel stage. `ReadList` fills
// the same `Build` from text.
CChar8* const Vs = "void main() { gl_Position = vec4(0.0); }\n";
CChar8* const Ps = "layout(location = 0) out vec4 r;\nvoid main() { r = vec4(1.0); }\n";

// Compiling makes a device when there is none; the test leaves none behind.
class ShaderTool_ : public ::testing::Test {
 protected:
  void SetUp() override { had_device_ = Gpu::created(); }
  void TearDown() override {
    if (!had_device_) Gpu::del();
  }
  // Expects a refusal and returns its text. It uses EXPECT because gtest's fatal ASSERT forms
  // can't be used in a function that returns a value.
  static Str8 refused(const ShaderTool::Build& b) {
    ShaderTool::FileDesc d;
    Str8 error;
    EXPECT_FALSE(ShaderTool::Compile(b, d, error));
    return error;
  }

 private:
  Bool had_device_ = false;
};

}  // namespace

TEST_F(ShaderTool_, RefusedSourcesSayWhy) {
  struct Case {
    CChar8* what;
    CChar8* ps;
    CChar8* reason;
  };
  // The vertex source is good each time, so the error must name the pixel stage. Slot 16 is the
  // first past 0..15; the raw bindings 2 and 3, written without BUFFER or IMAGE, are ones the
  // pixel stage doesn't own.
  const Case cases[] = {
      {"a compiler error", "void main() { undeclared = 1.0; }\n", "undeclared"},
      {"two samplers",
       "IMAGE(0) uniform sampler2D Col;\nlayout(location = 0) out vec4 r;\n"
       "void main() { r = Sample(Col, 0, vec2(0.0)) + Sample(Col, 1, vec2(1.0)); }\n",
       "texture Col is read with samplers 0 and 1"},
      {"a plain read", "IMAGE(0) uniform sampler2D Col;\nlayout(location = 0) out vec4 r;\nvoid main() { r = texture(Col, vec2(0.0)); }\n",
       "not texture()"},
      {"a sampler slot out of range",
       "IMAGE(0) uniform sampler2D Col;\nlayout(location = 0) out vec4 r;\nvoid main() { r = Sample(Col, 16, vec2(0.0)); }\n",
       "a sampler slot 0..15"},
      {"a buffer of another stage",
       "layout(std140, binding = 2) uniform B { vec4 x; };\nlayout(location = 0) out vec4 r;\nvoid main() { r = x; }\n",
       "buffer B has no binding of this stage"},
      {"a texture of another stage",
       "layout(binding = 3) uniform sampler2D T;\nlayout(location = 0) out vec4 r;\nvoid main() { r = texelFetch(T, ivec2(0), 0); }\n",
       "texture T has no unit of this stage"},
      {"a missing include", "#include \"nowhere.glsl\"\n", "can't read nowhere.glsl"},
  };
  for (const Case& c : cases) {
    ShaderTool::Build b;
    b.name = "Test";
    AddTech(b, "T", Vs, c.ps);
    Str8 error = refused(b);
    EXPECT_THAT(error(), ::testing::HasSubstr("Test: technique T, pixel stage")) << c.what;
    EXPECT_THAT(error(), ::testing::HasSubstr(c.reason)) << c.what;
  }

  // These three refusals concern a whole technique or build, so no pixel-stage prefix is expected.
  ShaderTool::Build twice;
  AddTech(twice, "T", Vs, Ps);
  AddTech(twice, "T", Vs, Ps);
  EXPECT_THAT(refused(twice)(), ::testing::HasSubstr("the name is used twice"));
  ShaderTool::Build hull;
  AddTech(hull, "T", Vs, Ps, "layout(vertices = 3) out;\nvoid main() {}\n");
  EXPECT_THAT(refused(hull)(), ::testing::HasSubstr("hull and domain stages go together"));
  ShaderTool::Build differ;
  // Each source is valid alone (`x.xyxy` widens the vec2 to the output's vec4); the clash over B
  // shows only when the techniques are compared.
  AddTech(differ, "A", Vs, "BUFFER(0) uniform B { vec4 x; };\nlayout(location = 0) out vec4 r;\nvoid main() { r = x; }\n");
  AddTech(differ, "B", Vs, "BUFFER(0) uniform B { vec2 x; };\nlayout(location = 0) out vec4 r;\nvoid main() { r = x.xyxy; }\n");
  EXPECT_THAT(refused(differ)(), ::testing::HasSubstr("buffer B is declared differently"));
}

// Techniques come out in the engine's case-sensitive order; a source used
// by several techniques is one code; each code says which sampler slot
// reads each of its textures.
TEST_F(ShaderTool_, OrderSharedCodeAndSamplerLines) {
  static CChar8* const sampled =
      "IMAGE(2) uniform sampler2D Col;\nIMAGE(0) uniform sampler2D Nrm;\nlayout(location = 0) out vec4 r;\n"
      "void main() { r = Sample(Col, 5, vec2(0.0)) + texelFetch(Nrm, ivec2(0), 0); }\n";
  ShaderTool::Build b;
  // Added with b before a, so keeping the insertion order can't pass the check below.
  for (CChar8* name : {"b", "B", "a", "A", "Ab"}) AddTech(b, name, Vs, Ps);
  AddTech(b, "S", Vs, sampled);
  ShaderTool::FileDesc d;
  Str8 error;
  ASSERT_TRUE(ShaderTool::Compile(b, d, error)) << error();
  ASSERT_EQ(d.techs.elms(), 6);
  for (Int i = 1; i < d.techs.elms(); i++) EXPECT_LT(Compare(d.techs[i - 1].name(), d.techs[i].name(), true), 0);
  EXPECT_EQ(d.codes[0].elms(), 1);  // one vertex source for all
  // Five techniques share `Ps`; the sixth brings `sampled`.
  EXPECT_EQ(d.codes[3].elms(), 2);
  const ShaderTool::TechDesc* s = nullptr;
  for (const ShaderTool::TechDesc& t : d.techs)
    if (!std::strcmp(t.name(), "S")) s = &t;
  ASSERT_TRUE(s);
  // The first index is the stage, the second this technique's place in that stage's list, which
  // sharing makes differ from the technique's own position.
  const Str8& code = d.codes[3][s->code[3]];
  // `2:5` means texture slot 2 is read through sampler slot 5. Nrm in slot 0 has no entry, though
  // it still counts among the two images below.
  EXPECT_THAT(code(), ::testing::StartsWith("#version 450\n//samplers 2:5\n"));
  ASSERT_EQ(s->images[3].elms(), 2);
  Byte map[ShaderImageSlots];
  ShaderSamplerMap(reinterpret_cast<const Byte*>(code()), code.length(), map);
  EXPECT_EQ(map[2], 5);
  EXPECT_EQ(map[0], 0xFF);  // read by texelFetch: no sampler
}

TEST_F(ShaderTool_, ListFilesNameStagesAndDefines) {
  // mkstemp writes the real file name over the X's, so this must be a writable array, and it holds
  // the path from then on.
  char name[] = "/tmp/zr_shader_list_XXXXXX";
  Int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const char text[] = "# comment\n\nTex   vs=a.vs:TEX,N=2  ps=b.ps   # trailing\nFlat vs=a.vs ps=b.ps:FLAT\n";
  // One less than the array's size leaves out the terminating zero.
  ASSERT_EQ(::write(fd, text, sizeof(text) - 1), Long(sizeof(text) - 1));
  ::close(fd);
  ShaderTool::Build b;
  Str8 error;
  ASSERT_TRUE(ShaderTool::ReadList(name, b, error)) << error();
  ASSERT_EQ(b.techs.elms(), 2);
  EXPECT_STREQ(b.folder(), "/tmp/");
  const ShaderTool::Technique& t = b.techs[0];
  EXPECT_STREQ(t.name(), "Tex");
  EXPECT_STREQ(t.stages[0].file(), "a.vs");
  ASSERT_EQ(t.stages[0].defines.elms(), 2);
  // The text after the colon splits at commas into two defines, and a value stays joined to its
  // name.
  EXPECT_STREQ(t.stages[0].defines[1](), "N=2");
  EXPECT_STREQ(t.stages[3].file(), "b.ps");
  EXPECT_FALSE(t.stages[1].is());
  EXPECT_STREQ(b.techs[1].stages[3].defines[0](), "FLAT");

  FILE* f = std::fopen(name, "w");
  std::fputs("Bad xs=a.vs\n", f);
  std::fclose(f);
  ShaderTool::Build bad;
  EXPECT_FALSE(ShaderTool::ReadList(name, bad, error));
  EXPECT_THAT(error(), ::testing::HasSubstr(":1: expected vs=, hs=, ds= or ps=source"));
  std::remove(name);
}
