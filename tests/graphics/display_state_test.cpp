// The display state: its tables, the cache by the GPU layer's counters, the
// depth lock, clipping and the clip plane, and restore. Pixels where the
// counters cannot tell.

#include "app/video_seam.h"
#include "display_fixture.h"

#include "platform/gpu/gpu_test.h"
#include "core/thread.h"

using namespace ZR;
using DisplayTest::Fixture;

class DisplayStateTest : public Fixture {};

// Mode numbers are turned into state handles and each handle back into its description, so the
// table is compared by what was really created, without drawing anything.
TEST_F(DisplayStateTest, BlendTableFollowsTheAlphaModes) {
  ASSERT_TRUE(start());
  using namespace Gpu;
  struct Row { Byte src, dest, src_a, dest_a; };
  // Indexed by the numeric value of the alpha mode, so the rows must keep the order of the
  // enumeration. Row 0 is only a filler: that mode has blending disabled and its factors are not
  // compared.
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

// Every slot of the 352 depth-stencil and 96 rasterizer states: each index
// selects what it names, and the stencil modes and biases hold their rows.
TEST_F(DisplayStateTest, DepthStencilAndRasterTables) {
  // The states exist only while the device does, so the lookups below need a started display.
  ASSERT_TRUE(start());
  using namespace Gpu;
  constexpr Byte K = STENCIL_KEEP, R = STENCIL_REPLACE, I = STENCIL_INCR_SAT, D = STENCIL_DECR_SAT;
  // One row for each stencil mode, in the order of the enumeration. A face lists the operations
  // for stencil fail, depth fail and pass, then the comparison. The two volume rows are the ones
  // whose front and back faces differ: one counts up where the other counts down.
  struct Row {
    Byte read, write;
    StencilFace front, back;
  } rows[Int(StencilMode::Num)] = {
      {0xFF, 0xFF, {K, 0, 0, 0}, {K, 0, 0, 0}},  // off: only the fail operation set
      {0xFF, 0xFF, {K, K, R, CMP_ALWAYS}, {K, K, R, CMP_ALWAYS}},
      {0x80, 0x00, {K, K, K, CMP_EQUAL}, {K, K, K, CMP_EQUAL}},
      {0x40, 0x40, {K, K, R, CMP_ALWAYS}, {K, K, R, CMP_ALWAYS}},
      {0x40, 0x00, {K, K, K, CMP_EQUAL}, {K, K, K, CMP_EQUAL}},
      {0x20, 0x20, {K, K, R, CMP_ALWAYS}, {K, K, R, CMP_ALWAYS}},
      {0x20, 0x00, {K, K, K, CMP_EQUAL}, {K, K, K, CMP_EQUAL}},
      {0x1F, 0x1F, {K, K, R, CMP_ALWAYS}, {K, K, R, CMP_ALWAYS}},
      {0x1F, 0x00, {K, K, K, CMP_EQUAL}, {K, K, K, CMP_EQUAL}},
      {0x1F, 0x1F, {K, I, K, CMP_ALWAYS}, {K, D, K, CMP_ALWAYS}},  // volumes: depth fails counted
      {0x1F, 0x1F, {K, K, D, CMP_ALWAYS}, {K, K, I, CMP_ALWAYS}},  // volumes: depth passes counted
  };
  auto same = [](const StencilFace& a, const StencilFace& b) {
    return a.fail == b.fail && a.depth_fail == b.depth_fail && a.pass == b.pass && a.func == b.func;
  };
  // 11 stencil modes x 2 depth tests x 2 depth writes x 8 comparisons make the 352 slots. A slip
  // in the index arithmetic would return a neighbour's description and fail one of the field
  // checks.
  for (Int m = 0; m < Int(StencilMode::Num); m++)
    for (Int depth = 0; depth < 2; depth++)
      for (Int write = 0; write < 2; write++)
        for (UInt func = 1; func <= 8; func++) {
          const DepthStencilDesc* d = stateDesc(DisplayDepthState(StencilMode(m), depth, write, func));
          ASSERT_TRUE(d) << m << depth << write << func;
          EXPECT_EQ(d->stencil, m != 0) << m;
          EXPECT_EQ(d->depth, Bool(depth));
          EXPECT_EQ(d->depth_write, Bool(write));
          EXPECT_EQ(d->depth_func, func);
          EXPECT_EQ(d->read_mask, rows[m].read) << m;
          EXPECT_EQ(d->write_mask, rows[m].write) << m;
          EXPECT_TRUE(same(d->front, rows[m].front) && same(d->back, rows[m].back)) << m;
        }
  // Comparisons run from 1 to 8. The values just outside must give a null state and not the slot
  // of a neighbouring combination.
  EXPECT_FALSE(DisplayDepthState(StencilMode::None, true, true, 0));
  EXPECT_FALSE(DisplayDepthState(StencilMode::None, true, true, 9));

  struct Bias { Int bias; Flt slope; } biases[Int(BiasMode::Num)] = {{0, 0}, {0, 2.0f}, {-5, -1.0f}, {-10, -0.0036f}};
  const Byte culls[3] = {CULL_NONE, CULL_BACK, CULL_FRONT};
  // 3 cull modes x 4 biases x 2 line x 2 wire x 2 scissor make the 96 slots.
  for (Int cull = 0; cull < 3; cull++)
    for (Int bias = 0; bias < Int(BiasMode::Num); bias++)
      for (Int line = 0; line < 2; line++)
        for (Int wire = 0; wire < 2; wire++)
          for (Int scissor = 0; scissor < 2; scissor++) {
            const RasterDesc* d = stateDesc(DisplayRasterState(cull, BiasMode(bias), line, wire, scissor));
            ASSERT_TRUE(d) << cull << bias << line << wire << scissor;
            EXPECT_EQ(d->cull, culls[cull]);
            EXPECT_EQ(d->depth_bias, biases[bias].bias);
            EXPECT_FLOAT_EQ(d->slope_bias, biases[bias].slope);
            EXPECT_EQ(d->depth_bias_clamp, 0);
            EXPECT_EQ(d->fill, wire ? FILL_WIREFRAME : FILL_SOLID);
            EXPECT_EQ(d->scissor, Bool(scissor));
            EXPECT_TRUE(d->depth_clip && !d->front_ccw);
            EXPECT_EQ(d->line_smooth, Bool(line));  // shader model 8
            EXPECT_FALSE(d->multisample);
          }
  // Cull modes are 0 to 2, so 3 is the first index past the table and gives null.
  EXPECT_FALSE(DisplayRasterState(3, BiasMode::None, false, false, false));
  // Below shader model 7 lines are multisampled, never smoothed.
  Display.shaderModel = 6;
  // How lines are drawn is settled when the states are created, so a changed shader model shows
  // only after the tables are built again and the state is looked up anew.
  Display.DisplayState::create();
  const RasterDesc* old = stateDesc(DisplayRasterState(0, BiasMode::None, true, true, false));
  EXPECT_TRUE(old->multisample && !old->line_smooth && old->cull == CULL_NONE && old->fill == FILL_WIREFRAME);
}

TEST_F(DisplayStateTest, UnchangedSettersMakeNoCall) {
  ASSERT_TRUE(start());
  // Held for the whole test, so that no hand-over of the context falls between two readings of the
  // counters.
  MutexLocker lock(DisplayLock);
  // These three bring the cache to known values before the first reading. The other setters below
  // are given the values that start-up leaves, so they must cost nothing even on their first call.
  Display.alpha(AlphaMode::Add);
  Display.cull(true);
  Display.depth(true);
  Gpu::Counters before = Gpu::counters();
  // The setter returns the mode that was set before it, which here is the same one.
  EXPECT_EQ(Display.alpha(AlphaMode::Add), AlphaMode::Add);
  Display.cull(true);
  Display.depth(true);
  Display.depthWrite(true);
  Display.stencil(StencilMode::None);
  Display.depthBias(BiasMode::None);
  Display.alphaFactor(Color(0, 0, 0, 0));
  Gpu::Counters same = Gpu::counters() - before;
  EXPECT_EQ(same.total(), 0u);
  // The total alone could be zero if the layer itself dropped repeated calls; no skipped calls
  // either means that the display's own comparison stopped them.
  EXPECT_EQ(same.skipped, 0u);  // never reached the layer

  before = Gpu::counters();
  EXPECT_EQ(Display.alpha(AlphaMode::Mul), AlphaMode::Add);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::State], 1u);  // the function only
}

// The video's conversion to RGBA sets its blend mode through its seam.
TEST_F(DisplayStateTest, TheVideoSeamSwitchesBlendingAndGivesThePreviousMode) {
  ASSERT_TRUE(start());
  MutexLocker lock(DisplayLock);
  ASSERT_NE(VideoDrawHook.alpha, nullptr);
  Display.alpha(AlphaMode::Add);
  EXPECT_EQ(VideoDrawHook.alpha(Int(AlphaMode::Off)), Int(AlphaMode::Add));
  // Getting Off back from the direct setter shows that the seam changed the display's cached mode
  // too. Had it gone past the cache, this would return Add and the next change could be wrongly
  // skipped.
  EXPECT_EQ(Display.alpha(AlphaMode::Add), AlphaMode::Off);
}

// Runs without a device: the setters then only store, so the stored fields are read directly.
TEST_F(DisplayStateTest, DepthLockHoldsTheTest) {
  Display.depthLock(true);
  Display.depth(false);
  // The lock keeps the test on although depth(false) was just called.
  EXPECT_TRUE(Display._depth_on);
  EXPECT_FALSE(Display._depth_write_on);
  EXPECT_EQ(Display._depth_func, UInt(Gpu::CMP_LESS_EQUAL));
  // Locking again while locked is allowed and changes the comparison: false selects the pixels
  // behind the stored depth, true those at or before it.
  Display.depthLock(false);
  EXPECT_EQ(Display._depth_func, UInt(Gpu::CMP_GREATER));
  Display.depthUnlock();
  EXPECT_FALSE(Display._depth_locked);
  EXPECT_TRUE(Display._depth_write_on);
  EXPECT_EQ(Display._depth_func, UInt(Gpu::CMP_LESS_EQUAL));
  // The lock works in the other direction too: with the test locked off, depth(true) is ignored
  // until the lock is released.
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
  // The casts cut off fractions, which is exact here because the rectangles used below have whole
  // coordinates.
  return RectI(Int(r.min.x), Int(r.min.y), Int(r.max.x), Int(r.max.y));
}

TEST_F(DisplayStateTest, ClipRectanglesAndTheMasterSwitch) {
  RendererSeam.screenToPixel = PixelsOf;
  // The clip rectangle is compared with this size to tell whether it covers the whole target.
  RendererSeam.target_size = IntVec2(8, 8);
  ASSERT_TRUE(start());
  MutexLocker lock(DisplayLock);
  GpuTest::FlatDraw flat;
  GpuTest::Target t(8, 8);
  t.bind();
  Display.viewport(RectI(0, 0, 8, 8));
  // Clears first, so that each probe depends on its own draw alone and not on pixels left by an
  // earlier one.
  auto drawn = [&](Int x, Int y) {
    Gpu::clear(t.view, Vec4(0, 0, 0, 0));
    // One triangle covers all of clip space: its long edge, y = x - 2, just touches the corner (1,
    // -1). A pixel left at zero was therefore cut by the scissor, not missed by the shape.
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

  // Width 5 - 5 = 0. An empty rectangle must keep the scissor on, unlike a null one, which removes
  // the clip and lets everything through.
  Rect empty(5, 5, 5, 7);
  Display.clip(&empty);  // nothing passes
  EXPECT_TRUE(Display._scissor_on);
  EXPECT_FALSE(drawn(5, 5));
  EXPECT_FALSE(drawn(0, 0));

  Display.clip(nullptr);
  EXPECT_FALSE(Display._scissor_on);
  EXPECT_TRUE(drawn(0, 0));
  // The target is local to the test, so it is unbound before it goes out of scope.
  Gpu::setTargets(nullptr, 0, nullptr);
}

TEST_F(DisplayStateTest, ClipPlaneGoesToTheShadersInViewSpace) {
  // Static, because a lambda without captures can reach only such variables; it is therefore set
  // again on each run.
  static Vec4 param;
  // A marker that neither the plane nor the switched-off value contains, so an unwanted call of
  // the hook would show.
  param = Vec4(9, 9, 9, 9);
  static Matrix inverse;
  inverse.identity();
  inverse.pos = Vec(0, 0, -5);  // the camera stands at z = 5
  DisplayHook.clipPlane = [](const Vec4& p) { param = p; };
  RendererSeam.cameraInverse = [] { return static_cast<const Matrix*>(&inverse); };
  Display.clipPlane(Plane(Vec(0, 0, 10), Vec(0, 0, 1)));
  EXPECT_EQ(param.x, 9);  // stored only while switched off
  Display.clipPlane(true);
  EXPECT_FLOAT_EQ(param.z, 1);
  // In view space the plane's point is at z = 10 - 5 = 5, and with the normal (0, 0, 1) the
  // equation z + w = 0 gives w = -5.
  EXPECT_FLOAT_EQ(param.w, -5);  // the plane lies 5 in front of the camera
  Display.clipPlane(false);
  // Switching off sends (0, 0, 0, 1), which evaluates to 1 at every point, so the result no longer
  // depends on position.
  EXPECT_EQ(param.x, 0);
  EXPECT_EQ(param.y, 0);
  EXPECT_EQ(param.z, 0);
  EXPECT_EQ(param.w, 1);
}

// Setters before the device only store; create and restore send them.
TEST_F(DisplayStateTest, StateSetBeforeTheDeviceIsRestored) {
  // Starts at -1, which is neither false nor true, so the first check also proves that the hook
  // was called.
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
  // Red is 0.25 + 0.5 = 0.75, about 191 of 255, within the tolerance of one. Without the stored
  // blend mode the draw would replace the clear colour and give about 128.
  EXPECT_NEAR(Int(t.at(0, 0) & 0xFF), 192, 1);  // added, not replaced
  Gpu::setTargets(nullptr, 0, nullptr);
}
