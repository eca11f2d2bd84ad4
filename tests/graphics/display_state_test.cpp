// The display state: its tables, the cache by the GPU layer's counters, the
// depth lock, clipping and the clip plane, and restore. Pixels where the
// counters cannot tell.

#include "display_fixture.h"

#include "platform/gpu/gpu_test.h"
#include "core/thread.h"

using namespace ZR;
using DisplayTest::Fixture;

class DisplayStateTest : public Fixture {};

TEST_F(DisplayStateTest, BlendTableFollowsTheAlphaModes) {
  ASSERT_TRUE(start());
  using namespace Gpu;
  struct Row { Byte src, dest, src_a, dest_a; };
  const Row rows[16] = {
      {0, 0, 0, 0},
      {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLEND_INV_DEST_ALPHA, BLEND_ONE},
      {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLEND_ZERO, BLEND_INV_SRC_ALPHA},
      {BLEND_ONE, BLEND_ONE, BLEND_ONE, BLEND_ONE},
      {BLEND_DEST_COLOR, BLEND_ZERO, BLEND_DEST_ALPHA, BLEND_ZERO},
      {BLEND_ONE, BLEND_INV_SRC_ALPHA, BLEND_INV_DEST_ALPHA, BLEND_ONE},
      {BLEND_SRC_ALPHA, BLEND_ONE, BLEND_ZERO, BLEND_ONE},
      {BLEND_ONE, BLEND_ONE, BLEND_ZERO, BLEND_ONE},
      {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLEND_FACTOR, BLEND_INV_SRC_ALPHA},
      {BLEND_ONE, BLEND_ONE, BLEND_FACTOR, BLEND_ONE},
      {BLEND_SRC_ALPHA, BLEND_ZERO, BLEND_ONE, BLEND_ZERO},
      {BLEND_FACTOR, BLEND_INV_FACTOR, BLEND_FACTOR, BLEND_INV_FACTOR},
      {BLEND_ONE, BLEND_ZERO, BLEND_ONE, BLEND_ONE},
      {BLEND_INV_DEST_COLOR, BLEND_ZERO, BLEND_INV_DEST_ALPHA, BLEND_ZERO},
      {BLEND_FACTOR, BLEND_INV_SRC_COLOR, BLEND_FACTOR, BLEND_INV_SRC_ALPHA},
      {BLEND_FACTOR, BLEND_INV_SRC_COLOR, BLEND_ZERO, BLEND_INV_SRC_ALPHA},
  };
  for (Int m = 0; m < 16; m++) {
    const BlendDesc* d = stateDesc(DisplayBlendState(AlphaMode(m)));
    ASSERT_TRUE(d) << m;
    EXPECT_EQ(d->enable, m != 0) << m;
    EXPECT_EQ(d->write_mask, 0xF);
    EXPECT_FALSE(d->alpha_to_coverage);
    if (!m) continue;
    EXPECT_EQ(d->src, rows[m].src) << m;
    EXPECT_EQ(d->dest, rows[m].dest) << m;
    EXPECT_EQ(d->src_alpha, rows[m].src_a) << m;
    EXPECT_EQ(d->dest_alpha, rows[m].dest_a) << m;
    EXPECT_EQ(d->op, BLEND_OP_ADD);
    EXPECT_EQ(d->op_alpha, BLEND_OP_ADD);
  }
}

TEST_F(DisplayStateTest, DepthStencilAndRasterTables) {
  ASSERT_TRUE(start());
  using namespace Gpu;
  struct Row {
    StencilMode mode;
    Byte read, write;
    StencilFace front, back;
  } rows[] = {
      {StencilMode::Set, 0xFF, 0xFF, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_REPLACE, CMP_ALWAYS}, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_REPLACE, CMP_ALWAYS}},
      {StencilMode::Test80, 0x80, 0x00, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_KEEP, CMP_EQUAL}, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_KEEP, CMP_EQUAL}},
      {StencilMode::Set20, 0x20, 0x20, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_REPLACE, CMP_ALWAYS}, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_REPLACE, CMP_ALWAYS}},
      {StencilMode::TestLow, 0x1F, 0x00, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_KEEP, CMP_EQUAL}, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_KEEP, CMP_EQUAL}},
      {StencilMode::CountFail, 0x1F, 0x1F, {STENCIL_KEEP, STENCIL_INCR_SAT, STENCIL_KEEP, CMP_ALWAYS}, {STENCIL_KEEP, STENCIL_DECR_SAT, STENCIL_KEEP, CMP_ALWAYS}},
      {StencilMode::CountPass, 0x1F, 0x1F, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_DECR_SAT, CMP_ALWAYS}, {STENCIL_KEEP, STENCIL_KEEP, STENCIL_INCR_SAT, CMP_ALWAYS}},
  };
  auto same = [](const StencilFace& a, const StencilFace& b) {
    return a.fail == b.fail && a.depth_fail == b.depth_fail && a.pass == b.pass && a.func == b.func;
  };
  for (const Row& r : rows) {
    const DepthStencilDesc* d = stateDesc(DisplayDepthState(r.mode, true, false, 3));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->stencil && d->depth && !d->depth_write);
    EXPECT_EQ(d->depth_func, CMP_EQUAL);
    EXPECT_EQ(d->read_mask, r.read) << Int(r.mode);
    EXPECT_EQ(d->write_mask, r.write) << Int(r.mode);
    EXPECT_TRUE(same(d->front, r.front) && same(d->back, r.back)) << Int(r.mode);
  }
  EXPECT_FALSE(stateDesc(DisplayDepthState(StencilMode::None, false, true, 8))->stencil);

  struct Bias { BiasMode mode; Int bias; Flt slope; } biases[] = {
      {BiasMode::None, 0, 0}, {BiasMode::Shadow, 0, 2.0f}, {BiasMode::Pull, -5, -1.0f}, {BiasMode::PullFine, -10, -0.0036f}};
  for (const Bias& b : biases) {
    const RasterDesc* d = stateDesc(DisplayRasterState(2, b.mode, true, true, true));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->depth_bias, b.bias);
    EXPECT_FLOAT_EQ(d->slope_bias, b.slope);
    EXPECT_EQ(d->cull, CULL_FRONT);
    EXPECT_EQ(d->fill, FILL_WIREFRAME);
    EXPECT_TRUE(d->scissor && d->depth_clip && !d->front_ccw);
    EXPECT_TRUE(d->line_smooth && !d->multisample);
  }
  // Below shader model 7 lines are multisampled, never smoothed.
  Display.shaderModel = 6;
  Display.DisplayState::create();
  const RasterDesc* old = stateDesc(DisplayRasterState(0, BiasMode::None, true, true, false));
  EXPECT_TRUE(old->multisample && !old->line_smooth && old->cull == CULL_NONE && old->fill == FILL_WIREFRAME);
}

TEST_F(DisplayStateTest, UnchangedSettersMakeNoCall) {
  ASSERT_TRUE(start());
  MutexLocker lock(DisplayLock);
  Display.alpha(AlphaMode::Add);
  Display.cull(true);
  Display.depth(true);
  Gpu::Counters before = Gpu::counters();
  EXPECT_EQ(Display.alpha(AlphaMode::Add), AlphaMode::Add);
  Display.cull(true);
  Display.depth(true);
  Display.depthWrite(true);
  Display.stencil(StencilMode::None);
  Display.depthBias(BiasMode::None);
  Display.alphaFactor(Color(0, 0, 0, 0));
  Gpu::Counters same = Gpu::counters() - before;
  EXPECT_EQ(same.total(), 0u);
  EXPECT_EQ(same.skipped, 0u);  // never reached the layer

  before = Gpu::counters();
  EXPECT_EQ(Display.alpha(AlphaMode::Mul), AlphaMode::Add);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::State], 1u);  // the function only
}

TEST_F(DisplayStateTest, DepthLockHoldsTheTest) {
  Display.depthLock(true);
  Display.depth(false);
  EXPECT_TRUE(Display._depth_on);
  EXPECT_FALSE(Display._depth_write_on);
  EXPECT_EQ(Display._depth_func, UInt(Gpu::CMP_LESS_EQUAL));
  Display.depthLock(false);
  EXPECT_EQ(Display._depth_func, UInt(Gpu::CMP_GREATER));
  Display.depthUnlock();
  EXPECT_FALSE(Display._depth_locked);
  EXPECT_TRUE(Display._depth_write_on);
  EXPECT_EQ(Display._depth_func, UInt(Gpu::CMP_LESS_EQUAL));
  Display.depthOnLock(false);
  Display.depth(true);
  EXPECT_FALSE(Display._depth_on);
  Display.depthUnlockOnly();
  Display.depth(true);
  EXPECT_TRUE(Display._depth_on);
}

// Screen rectangles become pixels through the renderer (here: the screen is
// the 8x8 target, one unit a pixel, y down as the test's stand-in).
static RectI PixelsOf(const Rect& r) {
  return RectI(Int(r.min.x), Int(r.min.y), Int(r.max.x), Int(r.max.y));
}

TEST_F(DisplayStateTest, ClipRectanglesAndTheMasterSwitch) {
  RendererSeam.screenToPixel = PixelsOf;
  RendererSeam.target_size = IntVec2(8, 8);
  ASSERT_TRUE(start());
  MutexLocker lock(DisplayLock);
  GpuTest::FlatDraw flat;
  GpuTest::Target t(8, 8);
  t.bind();
  Display.viewport(RectI(0, 0, 8, 8));
  auto drawn = [&](Int x, Int y) {
    Gpu::clear(t.view, Vec4(0, 0, 0, 0));
    flat.draw({-1, 1, 0, 3, 1, 0, -1, -3, 0}, Vec4(1, 1, 1, 1));
    return t.at(x, y) != 0;
  };
  Display.alpha(AlphaMode::Off);

  Rect part(2, 2, 4, 4);
  Display.clip(&part);
  EXPECT_TRUE(Display._clip_on && Display._scissor_on);
  EXPECT_TRUE(drawn(3, 3));
  EXPECT_FALSE(drawn(5, 5));

  Display.clipAllow(false);  // keeps the rectangle
  EXPECT_FALSE(Display._scissor_on);
  EXPECT_TRUE(drawn(5, 5));
  Display.clipAllow(true);  // the rectangle again, without a new clip
  EXPECT_TRUE(Display._scissor_on);
  EXPECT_FALSE(drawn(5, 5));

  Rect whole(0, 0, 8, 8);
  Display.clip(&whole);  // covering the target: no scissor at all
  EXPECT_FALSE(Display._clip_on || Display._scissor_on);
  EXPECT_TRUE(drawn(7, 7));

  Rect empty(5, 5, 5, 7);
  Display.clip(&empty);  // nothing passes
  EXPECT_TRUE(Display._scissor_on);
  EXPECT_FALSE(drawn(5, 5));
  EXPECT_FALSE(drawn(0, 0));

  Display.clip(nullptr);
  EXPECT_FALSE(Display._scissor_on);
  EXPECT_TRUE(drawn(0, 0));
  Gpu::setTargets(nullptr, 0, nullptr);
}

TEST_F(DisplayStateTest, ClipPlaneGoesToTheShadersInViewSpace) {
  static Vec4 param(9, 9, 9, 9);
  static Matrix inverse;
  inverse.identity();
  inverse.pos = Vec(0, 0, -5);  // the camera stands at z = 5
  DisplayHook.clipPlane = [](const Vec4& p) { param = p; };
  RendererSeam.cameraInverse = [] { return static_cast<const Matrix*>(&inverse); };
  Display.clipPlane(Plane(Vec(0, 0, 10), Vec(0, 0, 1)));
  EXPECT_EQ(param.x, 9);  // stored only while switched off
  Display.clipPlane(true);
  EXPECT_FLOAT_EQ(param.z, 1);
  EXPECT_FLOAT_EQ(param.w, -5);  // the plane lies 5 in front of the camera
  Display.clipPlane(false);
  EXPECT_EQ(param.x, 0);
  EXPECT_EQ(param.y, 0);
  EXPECT_EQ(param.z, 0);
  EXPECT_EQ(param.w, 1);
}

// Setters before the device only store; create and restore send them.
TEST_F(DisplayStateTest, StateSetBeforeTheDeviceIsRestored) {
  static Int sampler_clamp = -1;
  DisplayHook.pixelSampler0 = [](Bool clamp) { sampler_clamp = clamp; };
  Display.alpha(AlphaMode::Add);
  Display.samplerDefault();
  EXPECT_EQ(sampler_clamp, 0);
  ASSERT_TRUE(start());
  EXPECT_EQ(sampler_clamp, 1);  // restore puts the clamping sampler back
  EXPECT_TRUE(Display._sampler_clamp_on);

  MutexLocker lock(DisplayLock);
  GpuTest::FlatDraw flat;
  GpuTest::Target t(2, 2);
  t.bind();
  Display.viewport(RectI(0, 0, 2, 2));
  Gpu::clear(t.view, Vec4(0.25f, 0, 0, 1));
  flat.draw({-1, 1, 0, 3, 1, 0, -1, -3, 0}, Vec4(0.5f, 0, 0, 1));
  EXPECT_NEAR(Int(t.at(0, 0) & 0xFF), 192, 1);  // added, not replaced
  Gpu::setTargets(nullptr, 0, nullptr);
}
