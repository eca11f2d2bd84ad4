// The hour's colours on the drawn sky: a zone with a bright noon and a dark
// night, drawn by the renderer on llvmpipe looking up at the sky.

#include <gtest/gtest.h>

#include "game/client/zone_manager.h"
#include "renderer/camera.h"
#include "renderer/clouds.h"
#include "renderer/renderer.h"
#include "renderer/sky.h"
#include "screenshot.h"
#include "tests/renderer/renderer_fixture.h"

namespace ZR {
namespace {

class ZoneSky : public RendererTest::Fixture {
 protected:
  void TearDown() override {
    Sky.clear();
    Sky.setHorizonColor(Vec4(0.4f, 0.48f, 0.64f, 1));
    Sky.setSkyColor(Vec4(0.27f, 0.34f, 0.49f, 0.9f));
    Fixture::TearDown();
  }
};

TEST_F(ZoneSky, NoonIsBrightAndMidnightDark) {
  ASSERT_TRUE(start(64, 64));
  zoneManagerClass zones;
  zoneInfo& zone = zones.zones.New();
  zoneHour& night = zone.keys.New();
  night.hour = 0;
  night.horizon = Vec(0.05f, 0.05f, 0.12f);
  night.sky = Vec(0.01f, 0.01f, 0.05f);
  zoneHour& noon = zone.keys.New();
  noon.hour = 12;
  noon.horizon = Vec(0.7f, 0.8f, 0.95f);
  noon.sky = Vec(0.25f, 0.5f, 0.9f);
  // Only the sky: no clouds, fog or discs that other tests left.
  LayeredClouds.set(0, ImagePtr());
  Fog = FogClass();
  Sun.image = nullptr;
  Sky.setAtmospheric();
  Camera cam;
  cam.setFromAt(Vec(0, 1, 0), Vec(0, 6, 10)).set();  // up at the sky

  struct Case { Flt clock; CChar8* name; } cases[] = {{12, "sky_noon"}, {0, "sky_midnight"}, {6, "sky_morning"}};
  Int brightness[3];
  for (Int i = 0; i < 3; i++) {
    zones.clock = cases[i].clock;
    zones.blendEnvironment(0);
    Renderer.render([] {});
    Color c = pixel(32, 16);
    brightness[i] = c.r + c.g + c.b;
    EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "client", cases[i].name));
  }
  EXPECT_GT(brightness[0], brightness[2]);  // noon over the morning's halfway
  EXPECT_GT(brightness[2], brightness[1]);  // and the morning over midnight
  EXPECT_GT(brightness[0], 3 * brightness[1]);
}

} // namespace
} // namespace ZR
