// The scene stages as Renderer.create installs them: where a frame draws,
// deferred rendering falling back to forward, the clear, the mirror pass,
// the modes and eyes the callback sees, the forward lights' passes, and
// the palette stage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "graphics/vr.h"
#include "image/render_target.h"
#include "math/rect.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

using Stages = RendererTest::Fixture;

std::vector<std::string> Notes;
std::string Joined() {
  std::string s;
  for (const std::string& e : Notes) (s += s.empty() ? "" : " ") += e;
  return s;
}

// The mode and eye of each call, "m" during the mirror pass.
void NoteModes() {
  Notes.push_back(std::to_string(Renderer.mode) + ":" + std::to_string(Renderer.eye) + (Renderer.mirror ? "m" : ""));
}

Int ReferencedRGBA(Int w, Int h) {
  Int n = 0;
  for (Int i = 0; i < RenderTargets.elms(); i++) {
    const RenderTargetImage& t = RenderTargets[i];
    if (t.ref_count && t.w() == w && t.h() == h && t.type == ImageType::R8G8B8A8) n++;
  }
  return n;
}

} // namespace

// Forward, no post effect, one sample and the output's size: the frame
// draws into the output itself, and no colour target of its size is
// pooled. Any wanted effect or another render size asks for one.
TEST_F(Stages, ForwardWithoutEffectsDrawsStraightIntoTheOutput) {
  ASSERT_TRUE(start());
  Renderer.setType(RT_FORWARD);
  Display.bloomScale(0);
  static Bool own;
  static Int pooled;
  struct Case {
    CChar8* what;
    void (*set)(Bool on);
    Bool own;
  } cases[] = {
      {"no effect", [](Bool) {}, false},
      {"bloom", [](Bool on) { Display.bloomScale(on ? 0.6f : 0); }, true},
      {"eye adaptation", [](Bool on) { Display.eyeAdaptation(on); }, true},
      {"half the render size", [](Bool on) { Display.densityByte(on ? 63 : 127); }, true},
  };
  for (const Case& c : cases) {
    c.set(true);
    Renderer.render([] {
      if (Renderer.mode != RM_PREPARE) return;
      own = Renderer.rtColor() != Renderer.rtOutput();
      pooled = ReferencedRGBA(Renderer.rtColor->w(), Renderer.rtColor->h());
    });
    c.set(false);
    EXPECT_EQ(own, c.own) << c.what;
    EXPECT_EQ(pooled, c.own ? 1 : 0) << c.what;
  }
}

// A device that cannot make the F32 linear depth: the deferred frame is
// rendered forward, and the type stays forward.
TEST_F(Stages, DeferredFallsBackToForwardForGood) {
  ASSERT_TRUE(start());
  Renderer.setType(RT_DEFERRED);
  static Int type_seen;
  for (Gpu::Format f : {Gpu::Format::R32_FLOAT, Gpu::Format::R16_FLOAT}) Gpu::refuse(f, Gpu::USE_RENDER_TARGET);
  Renderer.render([] {
    if (Renderer.mode == RM_PREPARE) type_seen = Renderer.type;
  });
  for (Gpu::Format f : {Gpu::Format::R32_FLOAT, Gpu::Format::R16_FLOAT}) Gpu::refuse(f, 0);
  EXPECT_EQ(type_seen, RT_FORWARD);
  EXPECT_EQ(Renderer.type, RT_FORWARD);
  EXPECT_EQ(Renderer.typeRequested, RT_FORWARD);
  EXPECT_EQ(RendererSeam.type, RT_FORWARD);
  Renderer.render([] {});
  EXPECT_EQ(Renderer.type, RT_FORWARD) << "and the next frame";
}

// Without a sky the colour is cleared every frame; a sky over a
// perspective view covers it, so it is not.
TEST_F(Stages, ClearWithAndWithoutSky) {
  ASSERT_TRUE(start());
  Renderer.setType(RT_FORWARD);
  Display.bloomScale(0);
  for (Bool sky : {false, true}) {
    Renderer.setMainTargets();
    Display.clearCol(Color(255, 0, 0, 255));
    Renderer.stages.skyOn = sky ? +[] { return true; } : nullptr;
    Renderer.render([] {});
    EXPECT_EQ(pixel(10, 10), sky ? Color(255, 0, 0, 255) : Color(0, 0, 0, 0)) << (sky ? "sky" : "no sky");
  }
}

// A mirror requested in the frame renders once, before the solid stage,
// with eye adaptation and shadows off (unless asked for); the display's
// settings come back, and the main frame finds the mirrored image.
TEST_F(Stages, MirrorPassOnceBeforeTheSolidStage) {
  ASSERT_TRUE(start());
  Renderer.setType(RT_DEFERRED);
  RendererSeam.setWaterMode(RT_DEFERRED);  // the mirror pass renders in the water's type
  Display.eyeAdaptation(true);
  Renderer.stages.waterPrepare = [] {
    Renderer.requestMirror(Vec(0, 0, 0), Vec(0, 1, 0), 1, false, 1);
    Renderer.requestMirror(Vec(0, 0, 0), Vec(0, 1, 0), 1, false, 1);
  };
  static Bool settings_off, mirror_image;
  Notes.clear();
  settings_off = true;
  Renderer.render([] {
    NoteModes();
    if (Renderer.mirror) settings_off &= !Display.eyeAdaptation() && Display.shadowMode() == 0;
    else if (Renderer.mode == RM_PREPARE) mirror_image = Renderer.rtMirror;
  });
  // The water (13) draws its meshes once the solid stages are done.
  EXPECT_EQ(Joined(), "16:1m 2:0m 4:0m 16:1 2:0 5:0 13:0 4:0 12:0 9:0 7:0 6:0");
  EXPECT_TRUE(settings_off);
  EXPECT_TRUE(mirror_image);
  EXPECT_TRUE(Display.eyeAdaptation());
  EXPECT_EQ(Display.shadowMode(), 1);
  EXPECT_FALSE(Renderer.mirror);
  Display.eyeAdaptation(false);
  RendererSeam.setWaterMode(RT_SIMPLE);
}

// The modes and eyes the callback sees: the preparing mode once (eye 1),
// the others per eye, eye 1 first, mono and stereo; the clouds' mode (12)
// while the frame has a linear depth, the outline mode (6) last. The water (13) asks
// first for the water above the camera and for the meshes' mirror
// requests, then draws its meshes per eye after the solid stages (deferred)
// or after the lights (forward and simple).
TEST_F(Stages, ModesAndEyesMonoAndStereo) {
  ASSERT_TRUE(start());
  struct Case {
    Int type;
    Bool stereo;
    CChar8* notes;
  } cases[] = {
      {RT_DEFERRED, false, "13:0 13:0 16:1 2:0 5:0 13:0 4:0 12:0 9:0 7:0 6:0"},
      {RT_FORWARD, false, "13:0 13:0 16:1 2:0 5:0 13:0 12:0 9:0 7:0 6:0"},
      {RT_SIMPLE, false, "13:0 13:0 16:1 2:0 5:0 13:0 12:0 9:0 7:0 6:0"},
      {RT_DEFERRED, true, "13:0 13:0 16:1 2:1 2:0 5:1 5:0 13:1 13:0 4:1 4:0 12:1 12:0 9:1 9:0 7:1 7:0 6:1 6:0"},
      {RT_FORWARD, true, "13:0 13:0 16:1 2:1 2:0 5:1 5:0 13:1 13:0 12:1 12:0 9:1 9:0 7:1 7:0 6:1 6:0"},
  };
  for (const Case& c : cases) {
    Renderer.setType(c.type);
    Ptr session = VR.session;
    if (c.stereo) VR.session = &Notes;  // a headset drawing both eyes
    Notes.clear();
    Renderer.render(NoteModes);
    VR.session = session;
    EXPECT_EQ(Joined(), c.notes) << c.type << (c.stereo ? " stereo" : "");
  }
}

// Forward lights: the base light is drawn opaque and the others added,
// from the last to the first; lights [directional with shadows, point with
// shadows] have no base light (the unlit pass, then both added); lights
// [directional with shadows, directional without] draw the first as the
// base and add the second.
TEST_F(Stages, ForwardBaseLight) {
  ASSERT_TRUE(start());
  Renderer.setType(RT_FORWARD);
  static Int second_kind;
  struct Case {
    Int second;  // the second light's kind
    CChar8* passes;  // (entry, blending) of each solid pass
  } cases[] = {{LIGHT_POINT, "0/0 9/7 7/7"}, {LIGHT_DIR, "7/0 1/7"}};
  for (const Case& c : cases) {
    second_kind = c.second;
    Notes.clear();
    Renderer.render([] {
      if (Renderer.mode == RM_PREPARE) {
        LightDir{Vec(0, -1, 0.2f), Vec(0.5f), 0, 0, 0}.add(true);
        if (second_kind == LIGHT_POINT) LightPoint{1, 0, 0, Vec(0, 1, 2), Vec(1, 1, 1)}.add(1);
        else LightDir{Vec(1, -1, 0), Vec(0.3f), 0, 0, 0}.add(false);
      } else if (Renderer.mode == RM_SOLID) {
        Notes.push_back(std::to_string(Renderer.lightTech) + "/" + std::to_string(Int(Display._alpha)));
      }
    });
    EXPECT_EQ(Joined(), c.passes) << c.second;
  }
}

// The palette stage draws through the palette the display was given, as
// the renderer records it (its hook takes Display.setColorPalette): with
// palette 0 set the callback sees the stage's mode, and without one the
// stage draws nothing.
TEST_F(Stages, ThePaletteStageDrawsThroughTheDisplaysPalette) {
  ASSERT_TRUE(start());
  Renderer.setType(RT_FORWARD);
  Image palette;
  ASSERT_TRUE(palette.createTry(8, 4, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  static Bool seen;
  for (Bool given : {true, false}) {
    Display.setColorPalette(0, given ? &palette : nullptr);
    ASSERT_EQ(Renderer.colorPalette[0], given ? &palette : nullptr);
    seen = false;
    Renderer.render([] { seen |= Renderer.mode == RM_PALETTE; });
    EXPECT_EQ(seen, given);
  }
}

// The palette target goes over colour through the palette only when
// something was drawn into it: an empty one would leave colour as it is
// and still shade every pixel (a world whose palette is set but shows no
// palette particle, as the plaza did on the light settings). The frame's
// technique quads beside a frame without a palette.
TEST_F(Stages, AnEmptyPaletteTargetIsNotDrawnOverColour) {
  ASSERT_TRUE(start());
  Renderer.setType(RT_SIMPLE);
  Display.bloomScale(0);
  Image palette;
  ASSERT_TRUE(palette.createTry(8, 4, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  static Bool draw_in_palette;
  auto frame_quads = [] {
    const ULong before = TechQuads.passes;
    Renderer.render([] {
      if (Renderer.mode == RM_PALETTE && draw_in_palette) Rect(-0.5f, -0.5f, 0.5f, 0.5f).draw(Color(255, 0, 0, 255));
    });
    return TechQuads.passes - before;
  };
  Display.setColorPalette(0, nullptr);
  draw_in_palette = false;
  const ULong plain = frame_quads();
  struct Case {
    CChar8* what;
    Bool given, draw;
    ULong more;  // quads beyond the plain frame's
  } cases[] = {
      {"no palette, a rectangle in its mode", false, true, 0},
      {"a palette, nothing drawn", true, false, 0},
      {"a palette, a rectangle drawn", true, true, 1},
  };
  for (const Case& c : cases) {
    Display.setColorPalette(0, c.given ? &palette : nullptr);
    draw_in_palette = c.draw;
    EXPECT_EQ(frame_quads(), plain + c.more) << c.what;
  }
  Display.setColorPalette(0, nullptr);
}
