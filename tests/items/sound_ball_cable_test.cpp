// A sound ball's effect cable drawn on llvmpipe: the tube from the ball to
// the DSP object that filters it, in the effect type's colour, found in the
// pixels read back; the frame saved as screenshots/items/SoundBallCable.png.

#include "game/items/dsp_effects.h"
#include "graphics/main_shader.h"
#include "math/matrix.h"
#include "renderer/draw_fixture.h"
#include "renderer/renderer.h"

namespace ZR {
namespace {

class SoundBallCable : public DrawTest::Fixture {
 protected:
  void SetUp() override {
    DrawTest::Fixture::SetUp();
    ASSERT_TRUE(start(320, 160));  // the cable is 0.01 thick: about 3 pixels here
    mode_ = Renderer.mode;
    MainShader.params.MatrixOC0->set(MatrixIdentity);  // the world is clip space
    Matrix4 proj;
    proj.identity();
    MainShader.params.MatrixProj->set(proj);
  }
  void TearDown() override {
    Renderer.mode = mode_;
    Renderer.hasGlow = false;
    DrawTest::Fixture::TearDown();
  }
  Int mode_ = 0;
};

struct Ball : dspBall {
  explicit Ball(const Vec& p) { dspPos = p; }
};
struct Dsp : dspSource {
  netItem item;
  Dsp(Int type, const Vec& p) {
    item.range = 1;
    params = &item;
    effectType = type;
    dspPos = p;
  }
};

TEST_F(SoundBallCable, TheCableRunsFromTheBallToTheDspObjectInItsTypesColour) {
  // A low pass (type 1) across the picture; the ball within half the reach,
  // so the cable is at full impact: its colour opaque.
  Ball ball(Vec(-0.8f, 0, 0.5f));
  Dsp dsp(1, Vec(0.8f, 0, 0.5f));
  updateDspEffects(0.01f);
  ASSERT_EQ(ball.processor.chain.elms(), 1);
  dspEffect& link = *ball.processor.chain[0];
  EXPECT_EQ(link.cable.colour, Color(78, 18, 187, 255));

  Renderer.mode = 0;
  Display.alpha(AlphaMode::Off);
  ball.processor.drawCables();
  Memc<Color> px = pixels();
  Int cable = 0, columns = 0, first = target.w(), last = -1;
  for (Int x = 0; x < target.w(); x++) {
    Bool in_column = false;
    for (Int y = 0; y < target.h(); y++) {
      const Color& c = px[y * target.w() + x];
      // The cable's hue: blue over red over green, whatever the shading.
      if (c.b > 60 && c.b > c.r && c.r > c.g) {
        cable++;
        in_column = true;
      }
    }
    columns += in_column;
    if (in_column) first = Min(first, x), last = x;
  }
  EXPECT_GT(cable, 20) << "pixels of the cable's colour";
  // From the ball (a tenth in from the left) to the DSP object (a tenth in
  // from the right). The cable shakes at random in depth, and a tube this
  // thin, seen tilted, can miss a few pixel centres: most columns, not all.
  EXPECT_LT(first, target.w() * 3 / 20) << "the cable starts at the ball";
  EXPECT_GT(last, target.w() * 17 / 20) << "the cable ends at the DSP object";
  EXPECT_GT(columns, target.w() * 3 / 5) << "the cable runs the way between";
  SaveOpaqueScreenshot(target, "items", "SoundBallCable");
}

} // namespace
} // namespace ZR
