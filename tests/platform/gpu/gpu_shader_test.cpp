// Stage shaders from GLSL: compiler messages, pipelines, input layouts, and
// the layout GL reports for the shader tool.

#include "gpu_test.h"

#include <cstring>

#include "core/thread.h"

using namespace ZR;
using namespace ZR::GpuTest;

// Checks the shader side of the Gpu layer: compile errors, which stages may be joined into a
// pipeline, what reflection reports, and how vertex semantics map to fixed locations. Shaders are
// compiled from GLSL text, then either linked into pipelines or reflected. One test also draws,
// using FlatDraw and Target from the shared header, and puts the topology and target back
// afterwards because the device is shared by the process.
class GpuShader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Ready()) << Gpu::lastError(); }
};

TEST_F(GpuShader, BrokenSourceFailsWithTheCompilerMessage) {
  Str8 log;
  // The misspelt name is chosen to be searchable: the compiler's message has to name it, both in
  // the log and in lastError.
  Gpu::Shader* s = Gpu::createShader(Gpu::Stage::Pixel, "#version 450\nvoid main() { undeclared = 1; }\n", &log);
  EXPECT_FALSE(s);
  EXPECT_NE(Str8(log).length(), 0);
  EXPECT_TRUE(std::strstr(log(), "undeclared")) << log();
  EXPECT_TRUE(std::strstr(Gpu::lastError(), "undeclared"));
}

TEST_F(GpuShader, PipelineNeedsVertexAndPixelAndPairedTessellation) {
  Gpu::Shader* v = Gpu::createShader(Gpu::Stage::Vertex, PositionVS);
  Gpu::Shader* p = Gpu::createShader(Gpu::Stage::Pixel, ColorPS);
  Gpu::Shader* h = Gpu::createShader(Gpu::Stage::Hull, PassHullHS);
  Gpu::Shader* d = Gpu::createShader(Gpu::Stage::Domain, PassDomainDS);
  // With all four stages known to compile, the refusals below come from how they are combined.
  ASSERT_TRUE(v && p && h && d) << Gpu::lastError();
  EXPECT_FALSE(Gpu::createPipeline(v, nullptr, nullptr, nullptr));
  EXPECT_FALSE(Gpu::createPipeline(p, nullptr, nullptr, v));  // stages swapped
  // A hull stage without its domain stage.
  EXPECT_FALSE(Gpu::createPipeline(v, h, nullptr, p));
  Gpu::Pipeline* plain = Gpu::createPipeline(v, nullptr, nullptr, p);
  Gpu::Pipeline* tess = Gpu::createPipeline(v, h, d, p);
  EXPECT_TRUE(plain);
  EXPECT_TRUE(tess);

  // A tessellated triangle still lands where its control points say.
  {
    // Declared first so that it is destroyed last: the target and the FlatDraw resources are
    // released with the lock still held.
    MutexLocker lock(DisplayLock);
    FlatDraw flat;
    Target t(4, 4);
    t.bind();
    Gpu::clear(t.view, Vec4(0, 0, 0, 0));
    flat.draw({-1, 1, 0, 3, 1, 0, -1, -3, 0}, Vec4(0, 1, 0, 1));  // binds the buffers
    // Wipes the flat draw's green, so the green checked below can only come from the tessellated
    // draw. The vertex buffer, layout and colour stay bound.
    Gpu::clear(t.view, Vec4(0, 0, 0, 0));
    Gpu::setPipeline(tess);
    Gpu::setTopology(Gpu::Topology::PatchList3);
    // Three vertices make one patch. Its corners (-1, 1), (3, 1) and (-1, -3) cover the whole
    // target, pixel (2, 2) included.
    Gpu::draw(3, 0);
    EXPECT_EQ(t.at(2, 2), Rgba(0, 255, 0));
    // Patch topology left on the shared device would break later draws that set no topology of
    // their own.
    Gpu::setTopology(Gpu::Topology::TriangleList);
    Gpu::setTargets(nullptr, 0, nullptr);
  }
  Gpu::release(tess);
  Gpu::release(plain);
  // Each release nulls only the loop's copy, so v, p, h and d must not be used after this.
  for (Gpu::Shader* s : {v, p, h, d}) Gpu::release(s);
}

TEST_F(GpuShader, ReflectionReportsTheStd140Layout) {
  // main uses every input and uniform, since GL reports only active ones and the compiler may drop
  // the rest.
  static CChar8* vs = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec3 pos;
layout(location = 11) in vec4 color;
layout(location = 8) in uvec4 bones;
layout(std140, binding = 2) uniform Camera {
  mat4 view;
  vec3 eye;
  float range;
  vec4 lights[3];
};
layout(binding = 7) uniform sampler2DShadow shadow;
out vec4 c;
void main() {
  c = color * texture(shadow, vec3(eye.xy, range)) + lights[2] + vec4(bones);
  gl_Position = view * vec4(pos, 1.0);
}
)";
  Gpu::Shader* s = Gpu::createShader(Gpu::Stage::Vertex, vs);
  ASSERT_TRUE(s) << Gpu::lastError();
  Gpu::ShaderReflection r;
  ASSERT_TRUE(Gpu::reflect(s, r));
  ASSERT_EQ(r.blocks.elms(), 1);
  EXPECT_STREQ(r.blocks[0].name(), "Camera");
  EXPECT_EQ(r.blocks[0].binding, 2);
  // The mat4 takes 64 bytes, eye and range share the next 16, and three vec4 take 48, 128 in all.
  EXPECT_EQ(r.blocks[0].size, 64 + 16 + 48);

  // Returns a pointer into r.uniforms, valid while r is left unchanged, or null when the name is
  // not reported.
  auto find = [&](CChar8* name) -> const Gpu::ShaderUniformInfo* {
    for (const Gpu::ShaderUniformInfo& u : r.uniforms)
      if (!std::strcmp(u.name(), name)) return &u;
    return nullptr;
  };
  const Gpu::ShaderUniformInfo* view = find("view");
  const Gpu::ShaderUniformInfo* range = find("range");
  // GL lists an array of a basic type once, under its first element's name.
  const Gpu::ShaderUniformInfo* lights = find("lights[0]");
  const Gpu::ShaderUniformInfo* shadow = find("shadow");
  ASSERT_TRUE(view && range && lights && shadow);
  EXPECT_EQ(view->offset, 0);
  EXPECT_EQ(view->matrix_stride, 16);
  EXPECT_EQ(view->type.columns, 4);
  EXPECT_EQ(range->offset, 76);  // packed behind the vec3
  EXPECT_EQ(lights->offset, 80);
  EXPECT_EQ(lights->array_size, 3);
  EXPECT_EQ(lights->array_stride, 16);
  // A sampler sits outside any uniform block, so it has a texture unit and no block index.
  EXPECT_EQ(shadow->block, -1);
  EXPECT_EQ(shadow->unit, 7);
  EXPECT_TRUE(shadow->type.shadow);

  ASSERT_EQ(r.inputs.elms(), 3);
  for (const Gpu::ShaderInputInfo& in : r.inputs) {
    if (!std::strcmp(in.name(), "color")) {
      EXPECT_EQ(in.location, Gpu::SemanticLocation("COLOR", 0));
    }
    if (!std::strcmp(in.name(), "bones")) {
      EXPECT_EQ(in.type.base, 2);
    }
  }
  Gpu::release(s);
}

TEST_F(GpuShader, InputLayoutsKnowTheFixedLocations) {
  // Matching ignores case, and the index counts: POSITION 1 has location 4, apart from POSITION 0.
  // Semantics or indices without a fixed location, such as FOG or TEXCOORD 3, give -1.
  struct Row {
    CChar8* semantic;
    Int index, location;
  } rows[] = {{"POSITION", 0, 0}, {"position", 1, 4}, {"NORMAL", 0, 1},   {"TANGENT", 0, 2},
              {"BINORMAL", 0, 3}, {"TEXCOORD", 2, 7}, {"TEXCOORD", 3, -1}, {"BLENDINDICES", 0, 8},
              {"BLENDWEIGHT", 0, 9}, {"PSIZE", 0, 10}, {"COLOR", 1, 12},   {"FOG", 0, -1}};
  for (const Row& r : rows) EXPECT_EQ(Gpu::SemanticLocation(r.semantic, r.index), r.location) << r.semantic << r.index;

  Gpu::InputElement e[2];
  e[0].semantic = "POSITION";
  e[0].format = Gpu::Format::R32G32B32_FLOAT;
  e[1].semantic = "POSITION";  // the same location twice
  e[1].format = Gpu::Format::R32G32B32_FLOAT;
  EXPECT_FALSE(Gpu::createInputLayout(e, 2));
  // Moving to COLOR removes the clash, leaving the block format as the reason for refusal. The
  // next step changes only that format, and the layout is accepted.
  e[1].semantic = "COLOR";
  e[1].format = Gpu::Format::BC1_UNORM;  // no vertex format
  EXPECT_FALSE(Gpu::createInputLayout(e, 2));
  e[1].format = Gpu::Format::B8G8R8A8_UNORM;
  Gpu::InputLayout* l = Gpu::createInputLayout(e, 2);
  EXPECT_TRUE(l);
  Gpu::release(l);
}
