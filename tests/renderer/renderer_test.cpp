#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "graphics/vr.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/renderer.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

using Targets = RendererTest::Fixture;
using Frame = RendererTest::Fixture;

ULong Calls(const Gpu::Counters& before) {
  Gpu::Counters d = Gpu::counters() - before;
  return d.total() + d.skipped;
}

} // namespace

/******************************************************************************/
// Targets

// Binding what is bound reaches nothing; with the viewport, only a changed
// rectangle is applied.
TEST_F(Targets, SameTargetsTwiceMakeNoCall) {
  ASSERT_TRUE(start(96, 64));
  RendererClass& r = Renderer;
  RenderTargetPtr extra;
  extra.get(RenderTargetDesc(96, 64, RenderTargetKind::RGBA));
  r.setTargets(extra, nullptr, nullptr, nullptr, r.mainDepth, false);
  Gpu::Counters before = Gpu::counters();
  r.setTargets(extra, nullptr, nullptr, nullptr, r.mainDepth, false);
  EXPECT_EQ(Calls(before), 0u);
  EXPECT_EQ(RendererSeam.cur[0], extra());
  EXPECT_EQ(RendererSeam.target_size, IntVec2(96, 64));

  r.setTargets(extra, nullptr, nullptr, nullptr, r.mainDepth, true);
  before = Gpu::counters();
  r.setTargets(extra, nullptr, nullptr, nullptr, r.mainDepth, true);
  EXPECT_EQ(Calls(before), 0u);
  RectI half(0, 0, 48, 32);
  Display.viewRectPixels(&half);  // the main view's rectangle moves
  r.setTargets(extra, nullptr, nullptr, nullptr, r.mainDepth, false);
  before = Gpu::counters();
  r.setTargets(extra, nullptr, nullptr, nullptr, r.mainDepth, true);
  Gpu::Counters d = Gpu::counters() - before;
  EXPECT_EQ(d[Gpu::Call::Bind], 0u);  // no targets bound again
  EXPECT_EQ(Display.viewActive.rect.max, IntVec2(48, 32));
}

// The shadow-map atlas fits the largest texture, trying depth formats from
// D32 down to D16.
TEST_F(Targets, ShadowAtlasSizeAndFormats) {
  ASSERT_TRUE(start());
  Display.maxTexSize = 2048;
  ASSERT_TRUE(Renderer.rtCreate());
  EXPECT_EQ(Renderer.shadowMap.w(), 1364);
  EXPECT_EQ(Renderer.shadowMap.h(), 2046);
  EXPECT_EQ(Renderer.shadowMapSize, 682);
  EXPECT_EQ(Renderer.shadowMap1.w(), 160);
  EXPECT_EQ(Renderer.shadowMap1.h(), 240);
  EXPECT_EQ(MainShader.images.ShdMap->get(), &Renderer.shadowMap);

  // Refused formats walk the list (D24X8 and D24S8 are one device format).
  struct Case {
    Int refused;  // of the formats below, from the first
    ImageType type;
    Int shadow_mode;
  } cases[] = {{0, ImageType::D32, 1}, {2, ImageType::D24X8, 1}, {4, ImageType::D16, 1}, {6, ImageType::None, 0}};
  const Gpu::Format formats[] = {Gpu::Format::D32_FLOAT,         Gpu::Format::R32_TYPELESS,
                                 Gpu::Format::D24_UNORM_S8_UINT, Gpu::Format::R24G8_TYPELESS,
                                 Gpu::Format::D16_UNORM,         Gpu::Format::R16_TYPELESS};
  Int mode = Display.shadowMode();
  for (const Case& c : cases) {
    for (Int i = 0; i < c.refused; i++) Gpu::refuse(formats[i], Gpu::USE_DEPTH_STENCIL);
    Display.shadowMode(1);
    Bool made = Renderer.createShadowMaps();
    for (Gpu::Format f : formats) Gpu::refuse(f, 0);
    EXPECT_EQ(made, c.type != ImageType::None);
    EXPECT_EQ(Renderer.shadowMap.type, c.type) << c.refused;
    EXPECT_EQ(Display.shadowMode(), c.shadow_mode);
    EXPECT_EQ(Renderer.shadowMapSize, made ? 682 : 0);
  }
  Display.shadowMode(mode);
}

// Targets that can not be made: the start-up's fatal text, a failed reset.
TEST_F(Targets, FailingTargetsFailStartAndReset) {
  ASSERT_TRUE(start());
  for (Gpu::Format f : {Gpu::Format::D24_UNORM_S8_UINT, Gpu::Format::R24G8_TYPELESS})
    Gpu::refuse(f, Gpu::USE_DEPTH_STENCIL);
  ResetResult r = Display.reset();
  for (Gpu::Format f : {Gpu::Format::D24_UNORM_S8_UINT, Gpu::Format::R24G8_TYPELESS}) Gpu::refuse(f, 0);
  EXPECT_EQ(r, RESET_RENDER_TARGET_FAILED);
  EXPECT_EQ(Display.reset(), RESET_OK);
}

using TargetsDeathTest = Targets;

TEST_F(TargetsDeathTest, NoMainDepthIsFatalAtStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static void (*samplers)() = DisplayHook.initSamplers;  // the first step after the device exists
  EXPECT_DEATH(
      {
        DisplayHook.initSamplers = [] {
          for (Gpu::Format f : {Gpu::Format::D24_UNORM_S8_UINT, Gpu::Format::R24G8_TYPELESS})
            Gpu::refuse(f, Gpu::USE_DEPTH_STENCIL);
          samplers();
        };
        start();
      },
      "Can't create Render Targets\\.");
}

// The pool is the renderer's: a reset and the shut empty it (every pooled
// texture deleted), while a reference held elsewhere keeps its target.
TEST_F(Targets, PoolAroundResetsAndShut) {
  ASSERT_TRUE(start());
  Renderer.rtHalf[0].get(RenderTargetDesc(32, 32, RenderTargetKind::RGBA));
  Renderer.rtQuarter[0].get(RenderTargetDesc(16, 16, RenderTargetKind::RGBA));
  RenderTargetPtr held;
  held.get(RenderTargetDesc(8, 8, RenderTargetKind::ONE));
  EXPECT_EQ(RenderTargets.elms(), 3);
  Gpu::Counters before = Gpu::counters();
  ASSERT_EQ(Display.reset(), RESET_OK);
  EXPECT_GE((Gpu::counters() - before)[Gpu::Call::Delete], 2u);
  EXPECT_FALSE(Renderer.rtHalf[0]);
  ASSERT_EQ(RenderTargets.elms(), 1);
  EXPECT_EQ(&RenderTargets[0], held());
  EXPECT_TRUE(held->is());
  EXPECT_EQ(held->ref_count, 1);

  // rtDel: the slots and what nobody holds go; a target held elsewhere stays.
  Renderer.rtHalf[1].get(RenderTargetDesc(32, 32, RenderTargetKind::RGBA));
  {
    RenderTargetPtr dropped;
    dropped.get(RenderTargetDesc(4, 4, RenderTargetKind::RGBA));
  }
  EXPECT_EQ(RenderTargets.elms(), 3);
  Renderer.rtDel();
  EXPECT_FALSE(Renderer.rtHalf[1]);
  ASSERT_EQ(RenderTargets.elms(), 1);
  EXPECT_EQ(&RenderTargets[0], held());

  held.clear();
  Display.del();
  EXPECT_EQ(RenderTargets.elms(), 0);
  EXPECT_FALSE(Renderer.mainColorImage.is());
}

// Screen units to pixels of the bound target and back.
TEST_F(Targets, ScreenAndPixels) {
  ASSERT_TRUE(start(1920, 1080));
  const RendererClass& r = Renderer;
  Rect full = Display.rect();
  EXPECT_EQ(r.screenToPixel(full).min, IntVec2(0, 0));
  EXPECT_EQ(r.screenToPixel(full).max, IntVec2(1920, 1080));
  RectI p(100, 50, 300, 250);
  RectI back = r.screenToPixel(r.pixelToScreen(p));
  EXPECT_EQ(back.min, p.min);
  EXPECT_EQ(back.max, p.max);
  Vec2 size = r.screenToPixelSize(Vec2(Display.w(), Display.h()));
  EXPECT_FLOAT_EQ(size.x, 960);
  EXPECT_FLOAT_EQ(size.y, 540);
}

// A window drawing itself offscreen: the capture takes the main targets'
// place until it ends, and a held capture colour is used again.
TEST_F(Targets, CaptureTakesTheMainTargetsPlace) {
  ASSERT_TRUE(start(64, 32));
  RendererClass& r = Renderer;
  r.captureBegin(nullptr);
  Image* captured = r.mainColor;
  EXPECT_NE(captured, &r.mainColorImage);
  EXPECT_EQ(RendererSeam.cur[0], captured);
  EXPECT_EQ(captured->w(), 64);
  r.captureBegin(nullptr);
  EXPECT_EQ(r.mainColor, captured);
  RenderTargetPtr out = r.captureEnd();
  EXPECT_EQ(out(), captured);
  EXPECT_EQ(r.mainColor, &r.mainColorImage);
  EXPECT_EQ(RendererSeam.cur[0], &r.mainColorImage);
  EXPECT_FALSE(r.rtCaptureColor);
}

/******************************************************************************/
// The frame

namespace {

std::vector<std::string> Notes;

void NoteCallback() { Notes.push_back(std::to_string(Renderer.mode) + ":" + std::to_string(Renderer.eye)); }

// Stage doubles: a scene stage sets its mode and runs its eyes; the others
// note that they ran.
RendererStages Doubles() {
  RendererStages s;
#define NOTE(name) [] { Notes.push_back(name); }
  s.waterPrepare = NOTE("waterPrepare");
  s.mirror = NOTE("mirror");
  s.solid = RendererTest::PrepareStage;
  s.solidDraw = RendererTest::SolidDrawStage;
  s.overlay = NOTE("overlay");
  s.waterDeferred = NOTE("waterDeferred");
  s.lights = NOTE("lights");
  s.water = NOTE("water");
  s.edgeDetect = NOTE("edgeDetect");
  s.sky = NOTE("sky");
  s.blend = [] {
    Renderer.setMode(RM_BLEND);
    SortBlendList();
    Renderer.eyes([](Bool last) {
      Renderer.renderCallback();
      DrawBlendList(last);
    });
  };
  s.sunRaysPre = NOTE("sunRaysPre");
  s.palette = [](Int index) { Notes.push_back("palette" + std::to_string(index)); };
  s.behind = NOTE("behind");
  s.outline = NOTE("outline");
  s.outlineApply = NOTE("outlineApply");
  s.sunRays = NOTE("sunRays");
  s.volumetric = NOTE("volumetric");
  s.underwater = NOTE("underwater");
  s.post = NOTE("post");
  s.skyFracParams = NOTE("skyFracParams");
#undef NOTE
  return s;
}

std::string Joined() {
  std::string s;
  for (const std::string& e : Notes) (s += s.empty() ? "" : " ") += e;
  return s;
}

} // namespace

// The stages in their order, the modes and eyes the callback sees, mono and
// stereo (a headset session double): per-eye stages draw eye 1 first, the
// solid stage once.
TEST_F(Frame, StagesAndEyes) {
  ASSERT_TRUE(start());
  Renderer.stages = Doubles();
  const std::string stages =
      "waterPrepare mirror 16:1 2:0 overlay waterDeferred lights water edgeDetect sky 9:0 palette0 palette1 behind "
      "outline outlineApply sunRays volumetric underwater post skyFracParams";
  Notes.clear();
  Renderer.render(NoteCallback);
  EXPECT_EQ(Joined(), stages);  // no linear depth: no sun-ray pre-pass
  EXPECT_EQ(Renderer.mode, RM_NONE);
  EXPECT_FALSE(Renderer.renderCallback);

  Ptr session = VR.session;
  VR.session = &Notes;  // a headset drawing both eyes
  Notes.clear();
  Renderer.render(NoteCallback);
  VR.session = session;
  EXPECT_TRUE(Renderer.stereo);
  EXPECT_EQ(Renderer.eyeCount, 2);
  EXPECT_EQ(Joined(),
            "waterPrepare mirror 16:1 2:1 2:0 overlay waterDeferred lights water edgeDetect sky 9:1 9:0 palette0 "
            "palette1 behind outline outlineApply sunRays volumetric underwater post skyFracParams");
}

// The end of a frame: mode 0, the main targets bound, the frame's targets
// and lists released; no stage at all draws nothing.
TEST_F(Frame, EndOfFrame) {
  ASSERT_TRUE(start());
  Renderer.rtDepth.get(RenderTargetDesc(64, 64, RenderTargetKind::DS));
  Renderer.rtColor.get(RenderTargetDesc(64, 64, RenderTargetKind::RGBA));
  Renderer.setTargets(Renderer.rtColor, nullptr, nullptr, nullptr, nullptr, false);
  Renderer.stages = RendererStages();
  Gpu::Counters before = Gpu::counters();
  Renderer.render(NoteCallback);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Draw], 0u);
  EXPECT_FALSE(Renderer.rtDepth);
  EXPECT_TRUE(Renderer.rtColor);  // the colour slot belongs to the post chain
  EXPECT_EQ(RendererSeam.cur[0], Renderer.mainColor);
  EXPECT_EQ(RendererSeam.cur_ds, Renderer.mainDepth);
  EXPECT_FALSE(Renderer.rtOutput);
}

// Shadow fade and vertex fog as multiply-adds of the squared distance.
TEST_F(Frame, FrameValues) {
  ASSERT_TRUE(start());
  Display.viewRange(100);
  auto read = [](ShaderParam* p) {
    Vec2 v;
    std::memcpy(&v, p->data, 8);
    return v;
  };
  const MainShaderClass::Params& p = MainShader.params;
  Renderer.render(NoteCallback);
  EXPECT_EQ(read(p.ShdRangeMulAdd), Vec2(0, 0));  // the fade reaches the view range: none
  Flt s = 80, e = 97, mul = 1 / (e * e - s * s);
  Vec2 fog = read(p.VertexFogMulAdd);
  EXPECT_FLOAT_EQ(fog.x, -mul);
  EXPECT_FLOAT_EQ(fog.y, 1 + s * s * mul);
  EXPECT_NEAR(fog.x * s * s + fog.y, 1, 1e-5f);
  EXPECT_NEAR(fog.x * e * e + fog.y, 0, 1e-5f);

  Flt fade = Display.rendererScales[1];
  Display.rendererScales[1] = 0.5f;
  Renderer.fogStart = 1;
  Renderer.render(NoteCallback);
  Display.rendererScales[1] = fade;
  Renderer.fogStart = 0.8f;
  Vec2 shd = read(p.ShdRangeMulAdd);
  EXPECT_FLOAT_EQ(shd.x, 1 / (100.0f * 100 - 50 * 50));
  EXPECT_EQ(read(p.VertexFogMulAdd), Vec2(0, 1));
}

// Types asked for are clamped; deferred needs four colour targets.
TEST_F(Frame, SetType) {
  ASSERT_TRUE(start());
  struct Case {
    Int asked, targets, expect;
  } cases[] = {{5, 8, RT_SIMPLE}, {-3, 8, RT_DEFERRED}, {1, 8, RT_FORWARD}, {0, 3, RT_FORWARD}, {2, 3, RT_SIMPLE}};
  Byte targets = Display.maxRenderTargets;
  for (const Case& c : cases) {
    Display.maxRenderTargets = Byte(c.targets);
    Renderer.setType(c.asked);
    EXPECT_EQ(Renderer.type, c.expect) << c.asked;
    EXPECT_EQ(Renderer.typeRequested, c.expect) << c.asked;
    EXPECT_EQ(RendererSeam.type, c.expect);
  }
  Display.maxRenderTargets = targets;
}

// A pending mirror request stays against one of lower or equal priority.
TEST_F(Frame, MirrorPriorities) {
  RendererClass& r = Renderer;
  r.mirrorWanted = false;
  r.requestMirror(Vec(0, 1, 0), Vec(0, 1, 0), 2, false, 1);
  r.requestMirror(Vec(0, 5, 0), Vec(0, 1, 0), 2, true, 2);
  EXPECT_EQ(r.mirrorPlane.pos.y, 1);
  EXPECT_FALSE(r.mirrorShadows);
  r.requestMirror(Vec(0, 7, 0), Vec(1, 0, 0), 3, true, 2);
  EXPECT_TRUE(r.mirrorWanted);
  EXPECT_EQ(r.mirrorPlane.pos.y, 7);
  EXPECT_EQ(r.mirrorPlane.normal.x, 1);
  EXPECT_TRUE(r.mirrorShadows);
  EXPECT_EQ(r.mirrorShrink, 2);
  EXPECT_EQ(r.mirrorPriority, 3);
  r.mirrorWanted = false;
}

// Modes select what mesh draws read; a mirrored view culls front faces.
TEST_F(Frame, ModesSelectPassAndCulling) {
  ASSERT_TRUE(start());
  RendererClass& r = Renderer;
  struct Case {
    Int type;
    Bool mirror;
    Int mode, pass, cull;
  } cases[] = {{RT_DEFERRED, false, RM_SOLID, 2, 1}, {RT_DEFERRED, true, RM_SOLID, 3, 2},
               {RT_DEFERRED, true, RM_SHADOW, 3, 1}, {RT_SIMPLE, true, RM_SOLID, 0, 2},
               {RT_FORWARD, false, RM_PALETTE, 2, 1}};
  for (const Case& c : cases) {
    r.type = c.type;
    r.mirror = c.mirror;
    r.setMode(c.mode);
    EXPECT_EQ(r.solidPass, c.pass);
    EXPECT_EQ(RendererSeam.cull_table[1], c.cull);
    EXPECT_EQ(RendererSeam.mode(), c.mode);
    EXPECT_EQ(r.palette, c.mode == RM_PALETTE);
  }
  r.mirror = false;
  r.setMode(RM_NONE);
}

using FrameDeathTest = Frame;

// A change set still linked when the frame ends is a programming error,
// found after the frame's targets were released.
TEST_F(FrameDeathTest, LinkedChangesAtTheEndAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(start());
  static ShaderParamChanges changes;
  EXPECT_DEATH(
      {
        LinkShaderParamChanges(changes);
        Renderer.render(NoteCallback);
      },
      "'LinkShaderParamChanges' was called without 'UnlinkShaderParamChanges'\\.");
}
