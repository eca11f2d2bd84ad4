// Pixels read back from llvmpipe: clears, draws, the orientation that the
// clip control gives, culling, scissor and viewport, blending, and the state
// cache's counts.

#include "gpu_test.h"

#include "core/thread.h"

using namespace ZR;
using namespace ZR::GpuTest;

class GpuDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ready()) << Gpu::lastError();
    DisplayLock.lock();
  }
  void TearDown() override {
    // Leave the shared context as the next test expects it: default states.
    Gpu::setBlend(nullptr, Vec4(0, 0, 0, 0), 0xFFFFFFFF);
    Gpu::setDepthStencil(nullptr, 0);
    Gpu::setRaster(nullptr);
    Gpu::setTargets(nullptr, 0, nullptr);
    DisplayLock.unlock();
  }
};

TEST_F(GpuDraw, ClearFillsTheWholeTargetDespiteScissorAndMask) {
  Target t(4, 3);
  t.bind();
  Gpu::RasterDesc r;
  r.scissor = true;
  Gpu::RasterState* scissor = Gpu::createRasterState(r);
  Gpu::BlendDesc b;
  b.write_mask = 0;
  Gpu::BlendState* no_writes = Gpu::createBlendState(b);
  Gpu::setRaster(scissor);
  Gpu::setScissor(RectI(0, 0, 1, 1));
  Gpu::setBlend(no_writes, Vec4(0, 0, 0, 0), 0xFFFFFFFF);

  Gpu::Counters before = Gpu::counters();
  Gpu::clear(t.view, Vec4(1, 0.5f, 0, 1));
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Clear], 1u);
  std::vector<Byte> p = t.pixels();
  ASSERT_EQ(p.size(), 4u * 3 * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    EXPECT_EQ(p[i], 255);
    EXPECT_EQ(p[i + 1], 128);
    EXPECT_EQ(p[i + 2], 0);
    EXPECT_EQ(p[i + 3], 255);
  }
  Gpu::setRaster(nullptr);
  Gpu::setBlend(nullptr, Vec4(0, 0, 0, 0), 0xFFFFFFFF);
  Gpu::release(scissor);
  Gpu::release(no_writes);
}

// Direct3D's clip space: y = +1 is the top, and the top is row 0 of the
// texture; clockwise triangles face the viewer.
TEST_F(GpuDraw, TopOfClipSpaceIsRowZeroAndClockwiseFacesTheViewer) {
  FlatDraw flat;
  ASSERT_TRUE(flat.ok()) << Gpu::lastError();
  Target t(8, 8);
  t.bind();
  Gpu::clear(t.view, Vec4(0, 0, 0, 0));
  // Upper half of the screen, clockwise as seen on screen (y up in clip space).
  std::vector<Flt> cw = {-1, 1, 0, 1, 1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, -1, 0, 0};
  std::vector<Flt> ccw = {-1, 1, 0, 1, 0, 0, 1, 1, 0, -1, 1, 0, -1, 0, 0, 1, 0, 0};

  struct Case {
    Byte cull;
    Bool front_ccw;
    const std::vector<Flt>* tris;
    Bool drawn;
  } cases[] = {
      {Gpu::CULL_BACK, false, &cw, true},   {Gpu::CULL_BACK, false, &ccw, false},
      {Gpu::CULL_FRONT, false, &cw, false}, {Gpu::CULL_FRONT, false, &ccw, true},
      {Gpu::CULL_BACK, true, &ccw, true},   {Gpu::CULL_NONE, false, &ccw, true},
  };
  for (const Case& c : cases) {
    Gpu::RasterDesc r;
    r.cull = c.cull;
    r.front_ccw = c.front_ccw;
    Gpu::RasterState* state = Gpu::createRasterState(r);
    Gpu::setRaster(state);
    Gpu::clear(t.view, Vec4(0, 0, 0, 0));
    flat.draw(*c.tris, Vec4(1, 0, 0, 1));
    EXPECT_EQ(t.at(3, 0), c.drawn ? Rgba(255, 0, 0) : 0u) << "cull " << Int(c.cull) << " ccw " << c.front_ccw;
    EXPECT_EQ(t.at(3, 7), 0u);  // the lower half stays clear
    Gpu::setRaster(nullptr);
    Gpu::release(state);
  }
}

TEST_F(GpuDraw, ViewportAndScissorCountFromTheTopLeft) {
  FlatDraw flat;
  ASSERT_TRUE(flat.ok());
  Target t(8, 8);
  t.bind();
  Gpu::clear(t.view, Vec4(0, 0, 0, 0));
  std::vector<Flt> full = {-1, 1, 0, 3, 1, 0, -1, -3, 0};  // covers the whole viewport

  Gpu::Viewport v;
  v.x = 0;
  v.y = 0;
  v.w = 4;
  v.h = 2;  // the top-left 4x2
  Gpu::setViewport(v);
  flat.draw(full, Vec4(0, 1, 0, 1));
  EXPECT_EQ(t.at(0, 0), Rgba(0, 255, 0));
  EXPECT_EQ(t.at(3, 1), Rgba(0, 255, 0));
  EXPECT_EQ(t.at(4, 0), 0u);
  EXPECT_EQ(t.at(0, 2), 0u);

  t.bind();  // whole viewport again
  Gpu::RasterDesc r;
  r.cull = Gpu::CULL_NONE;
  r.scissor = true;
  Gpu::RasterState* scissor = Gpu::createRasterState(r);
  Gpu::setRaster(scissor);
  Gpu::setScissor(RectI(6, 5, 8, 8));  // the bottom-right corner
  flat.draw(full, Vec4(0, 0, 1, 1));
  EXPECT_EQ(t.at(6, 5), Rgba(0, 0, 255));
  EXPECT_EQ(t.at(7, 7), Rgba(0, 0, 255));
  EXPECT_EQ(t.at(5, 5), 0u);
  EXPECT_EQ(t.at(6, 4), 0u);
  Gpu::setRaster(nullptr);
  Gpu::release(scissor);
}

TEST_F(GpuDraw, BlendFactorsFollowDirect3DNames) {
  FlatDraw flat;
  ASSERT_TRUE(flat.ok());
  Target t(2, 2);
  t.bind();
  std::vector<Flt> full = {-1, 1, 0, 3, 1, 0, -1, -3, 0};
  struct Case {
    Byte src, dest, src_a, dest_a;
    Vec4 factor;
    UInt expected;
  } cases[] = {
      // half-transparent red over white: SRC_ALPHA, INV_SRC_ALPHA
      {Gpu::BLEND_SRC_ALPHA, Gpu::BLEND_INV_SRC_ALPHA, Gpu::BLEND_ZERO, Gpu::BLEND_ONE, Vec4(0, 0, 0, 0), Rgba(255, 128, 128)},
      // multiply by the destination colour
      {Gpu::BLEND_DEST_COLOR, Gpu::BLEND_ZERO, Gpu::BLEND_DEST_ALPHA, Gpu::BLEND_ZERO, Vec4(0, 0, 0, 0), Rgba(255, 0, 0, 128)},
      // the factor for colour, its alpha for alpha
      {Gpu::BLEND_FACTOR, Gpu::BLEND_INV_FACTOR, Gpu::BLEND_FACTOR, Gpu::BLEND_ZERO, Vec4(0.25f, 0.25f, 0.25f, 0.5f),
       Rgba(255, 191, 191, 64)},
  };
  for (const Case& c : cases) {
    Gpu::BlendDesc b;
    b.enable = true;
    b.src = c.src;
    b.dest = c.dest;
    b.src_alpha = c.src_a;
    b.dest_alpha = c.dest_a;
    Gpu::BlendState* state = Gpu::createBlendState(b);
    Gpu::clear(t.view, Vec4(1, 1, 1, 1));
    Gpu::setBlend(state, c.factor, 0xFFFFFFFF);
    flat.draw(full, Vec4(1, 0, 0, 0.5f));
    UInt got = t.at(1, 1);
    for (Int ch = 0; ch < 4; ch++)
      EXPECT_NEAR(Int((got >> ch * 8) & 255), Int((c.expected >> ch * 8) & 255), 1) << "src " << Int(c.src) << " channel " << ch;
    Gpu::setBlend(nullptr, Vec4(0, 0, 0, 0), 0xFFFFFFFF);
    Gpu::release(state);
  }
}

// The cache sends GL only what differs and counts what it skipped.
TEST_F(GpuDraw, StateCacheSkipsUnchangedAndSendsOnlyChangedFields) {
  Gpu::BlendDesc a, b;
  a.enable = b.enable = true;
  a.src = Gpu::BLEND_SRC_ALPHA;
  a.dest = Gpu::BLEND_INV_SRC_ALPHA;
  b.src = b.dest = Gpu::BLEND_ONE;
  Gpu::BlendState* sa = Gpu::createBlendState(a);
  Gpu::BlendState* sb = Gpu::createBlendState(b);
  Gpu::setBlend(sa, Vec4(0, 0, 0, 0), 0xFFFFFFFF);

  Gpu::Counters before = Gpu::counters();
  Gpu::setBlend(sa, Vec4(0, 0, 0, 0), 0xFFFFFFFF);
  Gpu::Counters same = Gpu::counters() - before;
  EXPECT_EQ(same.total(), 0u);
  EXPECT_EQ(same.skipped, 1u);

  before = Gpu::counters();
  Gpu::setBlend(sb, Vec4(0, 0, 0, 0), 0xFFFFFFFF);  // only the function differs
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::State], 1u);

  // A released object leaves the cache: a new one at any address is applied.
  Gpu::release(sb);
  Gpu::BlendState* sc = Gpu::createBlendState(a);
  before = Gpu::counters();
  Gpu::setBlend(sc, Vec4(0, 0, 0, 0), 0xFFFFFFFF);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::State], 1u);
  Gpu::setBlend(nullptr, Vec4(0, 0, 0, 0), 0xFFFFFFFF);
  Gpu::release(sa);
  Gpu::release(sc);
}

TEST_F(GpuDraw, ReleasedBufferIsNeverDrawnFromAgain) {
  FlatDraw flat;
  ASSERT_TRUE(flat.ok());
  Target t(2, 2);
  t.bind();
  Gpu::clear(t.view, Vec4(0, 0, 0, 0));
  flat.draw({-1, 1, 0, 3, 1, 0, -1, -3, 0}, Vec4(1, 1, 0, 1));
  EXPECT_EQ(t.at(0, 0), Rgba(255, 255, 0));
  // The next vertex buffer (maybe at the same address) must reach the vertex array.
  Gpu::clear(t.view, Vec4(0, 0, 0, 0));
  flat.draw({-1, 1, 0, 1, 1, 0, -1, -1, 0}, Vec4(1, 1, 0, 1));  // the top-left half only
  EXPECT_EQ(t.at(0, 0), Rgba(255, 255, 0));
  EXPECT_EQ(t.at(1, 1), 0u);
}

TEST_F(GpuDraw, IndexedDrawsReadSixteenAndThirtyTwoBitIndexes) {
  FlatDraw flat;
  ASSERT_TRUE(flat.ok());
  Target t(2, 2);
  t.bind();
  // Four corners; the indexes pick the top-left triangle only.
  std::vector<Flt> quad = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
  Gpu::BufferDesc b;
  b.bytes = Int(quad.size() * 4);
  b.bind = Gpu::BIND_VERTEX;
  Gpu::Buffer* vb = Gpu::createBuffer(b, quad.data());
  const UShort i16[] = {0, 0, 1, 2};  // first index skipped by first_index 1
  const UInt i32[] = {3, 2, 1};
  Gpu::BufferDesc ib;
  ib.bind = Gpu::BIND_INDEX;
  ib.bytes = sizeof(i16);
  Gpu::Buffer* b16 = Gpu::createBuffer(ib, i16);
  ib.bytes = sizeof(i32);
  Gpu::Buffer* b32 = Gpu::createBuffer(ib, i32);

  Gpu::RasterDesc r;
  r.cull = Gpu::CULL_NONE;
  Gpu::RasterState* both = Gpu::createRasterState(r);
  Gpu::setRaster(both);
  Vec4 red(1, 0, 0, 1);
  Gpu::update(flat.color, &red, 0, 16);
  Gpu::setPipeline(flat.pipeline);
  Gpu::setInputLayout(flat.layout);
  Gpu::setUniformBuffer(Gpu::UniformBinding(Gpu::Stage::Pixel, 0), flat.color);
  Gpu::setVertexBuffer(0, vb, 12);

  Gpu::clear(t.view, Vec4(0, 0, 0, 0));
  Gpu::setIndexBuffer(b16, true);
  Gpu::drawIndexed(3, 1, 0);
  EXPECT_EQ(t.at(0, 0), Rgba(255, 0, 0));
  EXPECT_EQ(t.at(1, 1), 0u);

  Gpu::clear(t.view, Vec4(0, 0, 0, 0));
  Gpu::setIndexBuffer(b32, false);
  Gpu::drawIndexed(3, 0, 0);
  EXPECT_EQ(t.at(1, 1), Rgba(255, 0, 0));
  EXPECT_EQ(t.at(0, 0), 0u);

  Gpu::setRaster(nullptr);
  Gpu::release(both);
  Gpu::release(b16);
  Gpu::release(b32);
  Gpu::release(vb);
}

TEST_F(GpuDraw, DepthTestAndReadOnlyDepthView) {
  FlatDraw flat;
  ASSERT_TRUE(flat.ok());
  Target t(2, 2);
  Gpu::TextureDesc d;
  d.width = d.height = 2;
  d.format = Gpu::Format::R24G8_TYPELESS;
  d.bind = Gpu::BIND_DEPTH_STENCIL | Gpu::BIND_SHADER_RESOURCE;
  Gpu::Texture* depth = Gpu::createTexture(d);
  ASSERT_TRUE(depth) << Gpu::lastError();
  Gpu::DepthView* dv = Gpu::createDepthView(depth);
  Gpu::ViewDesc ro;
  ro.read_only_depth = true;
  Gpu::DepthView* dv_ro = Gpu::createDepthView(depth, &ro);
  Gpu::DepthStencilDesc ds;
  ds.depth_func = Gpu::CMP_LESS;
  Gpu::DepthState* test = Gpu::createDepthState(ds);
  Gpu::setDepthStencil(test, 0);
  std::vector<Flt> near = {-1, 1, 0.25f, 3, 1, 0.25f, -1, -3, 0.25f};
  std::vector<Flt> far = {-1, 1, 0.75f, 3, 1, 0.75f, -1, -3, 0.75f};
  std::vector<Flt> nearer = {-1, 1, 0.1f, 3, 1, 0.1f, -1, -3, 0.1f};

  t.bind();
  Gpu::setTargets(&t.view, 1, dv);
  Gpu::clear(t.view, Vec4(0, 0, 0, 0));
  Gpu::clear(dv, Gpu::CLEAR_DEPTH | Gpu::CLEAR_STENCIL, 1, 0);
  flat.draw(near, Vec4(1, 0, 0, 1));
  flat.draw(far, Vec4(0, 1, 0, 1));  // behind: rejected
  EXPECT_EQ(t.at(0, 0), Rgba(255, 0, 0));

  // Through the read-only view the test still runs but nothing is written.
  Gpu::setTargets(&t.view, 1, dv_ro);
  flat.draw(nearer, Vec4(0, 0, 1, 1));
  EXPECT_EQ(t.at(0, 0), Rgba(0, 0, 255));
  std::vector<Byte> z = ReadBack(depth);
  ASSERT_EQ(z.size(), 16u);
  UInt word = UInt(z[0]) | UInt(z[1]) << 8 | UInt(z[2]) << 16 | UInt(z[3]) << 24;
  EXPECT_NEAR(Dbl(word & 0xFFFFFF) / 0xFFFFFF, 0.25, 1e-4);  // DXGI order: depth in the low 24 bits

  Gpu::setTargets(nullptr, 0, nullptr);
  Gpu::setDepthStencil(nullptr, 0);
  Gpu::release(test);
  Gpu::release(dv_ro);
  Gpu::release(dv);
  Gpu::release(depth);
}

// GL leaves a bound target that the pixel stage has no output for
// undefined (llvmpipe fills it from its stack); the engine binds a pass's
// targets once and draws techniques that write only some of them. Such a
// target keeps its pixels, and a clear of it afterwards still fills it.
TEST_F(GpuDraw, TargetsWithoutAPixelOutputKeepTheirPixels) {
  FlatDraw flat;
  ASSERT_TRUE(flat.ok());
  CChar8* const second_only = R"(#version 450
layout(std140, binding = 48) uniform Pixel { vec4 color; };
layout(location = 1) out vec4 result;
void main() { result = color; }
)";
  Gpu::Shader* ps1 = Gpu::createShader(Gpu::Stage::Pixel, second_only);
  Gpu::Pipeline* writes1 = Gpu::createPipeline(flat.vs, nullptr, nullptr, ps1);
  ASSERT_TRUE(writes1) << Gpu::lastError();
  Gpu::Pipeline* writes0 = flat.pipeline;
  Target a(2, 2), b(2, 2);
  Gpu::TargetView* both[] = {a.view, b.view};
  const UInt kept = Rgba(64, 128, 191);
  const std::vector<Flt> full = {-1, 1, 0, 3, 1, 0, -1, -3, 0};
  struct Case {
    CChar8* what;
    Gpu::Pipeline* pipeline;
    Int targets;              // bound: a alone, or a and b
    UInt a, b;                // expected afterwards
  } cases[] = {
      {"location 0 into a and b", writes0, 2, Rgba(255, 0, 0), kept},
      {"location 1 into a and b", writes1, 2, kept, Rgba(255, 0, 0)},
      {"location 1 into a alone", writes1, 1, kept, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gpu::clear(a.view, Vec4(0.25f, 0.5f, 0.75f, 1));
    Gpu::clear(b.view, Vec4(0.25f, 0.5f, 0.75f, 1));
    a.bind();  // and the viewport
    Gpu::setTargets(both, c.targets, nullptr);
    flat.pipeline = c.pipeline;
    flat.draw(full, Vec4(1, 0, 0, 1));
    flat.pipeline = writes0;
    EXPECT_EQ(a.at(1, 1), c.a);
    EXPECT_EQ(b.at(1, 1), c.b);
    Gpu::clear(a.view, Vec4(0, 1, 0, 1));  // through the framebuffer the draw used, for "a alone"
    EXPECT_EQ(a.at(1, 1), Rgba(0, 255, 0));
  }
  Gpu::release(writes1);
  Gpu::release(ps1);
}
