// Environments: files of every section, what a damaged file leaves, images
// found beside the file in a pak, and what `set` hands to the display and
// the renderer's scene, in order.

#include "core/pak.h"
#include "scene_recorder.h"
#include "tools/pak/pak_writer.h"
#include "tools/world/world_writer.h"
#include "world_files.h"

using namespace ZR;
using namespace ZR::WorldTest;

namespace {

// One pixel, a soft image.
std::vector<Byte> PixelFile(const Color& c) {
  Image img;
  img.create(1, 1, 1, ImageType::R8G8B8A8, ImageMode::Soft);
  img.color(0, 0, c);
  return Written([&](File& f) { EXPECT_TRUE(img.save(f)); });
}

// An environment with a value other than the default everywhere.
void Changed(Environment& e) {
  e.ambient.on = false;
  e.ambient.color = Vec(0.1f, 0.2f, 0.3f);
  e.bloom = {false, false, true, 3, 0.5f, 0.3f, 0.7f, 2};
  e.clouds.on = false;
  e.clouds.scaleY = 1.5f;
  e.clouds.maskContrast = 2;
  for (Int i = 0; i < 4; i++) {
    e.clouds.layers[i].scale = Flt(i + 1);
    e.clouds.layers[i].velocity = Vec2(Flt(i), -Flt(i));
    e.clouds.layers[i].color = Vec4(0.25f * i, 0.5f, 1, 0.2f);
  }
  e.fog = {true, true, 0.5f, Vec(1, 0, 0)};
  e.sky.on = false;
  e.sky.frac = 0.5f;
  e.sky.density = 2;
  e.sky.horizonExp = 3;
  e.sky.horizonColor = Vec4(1, 0, 0, 1);
  e.sky.skyColor = Vec4(0, 1, 0, 1);
  e.sky.starOrientation = Matrix3(Vec(0, 1, 0), Vec(1, 0, 0), Vec(0, 0, 1));
  e.sun.on = false;
  e.sun.blend = false;
  e.sun.glow = 0;
  e.sun.size = 0.3f;
  e.sun.skyHighlight = Vec2(0.5f, 0.25f);
  e.sun.direction = Vec(0, 1, 0);
  e.sun.lightColor = Vec(1, 1, 0);
  e.sun.raysColor = Vec(0, 0, 1);
  e.sun.imageColor = Vec4(0.5f, 0.5f, 0.5f, 1);
}

// The values (not the images) of two environments, equal or not.
std::vector<Byte> Values(const Environment& e) { return Written([&](File& f) { SaveEnvironment(f, e); }); }

Bool AtDefaults(const Environment& e) {
  Environment defaults;
  return Values(e) == Values(defaults) && !e.sky.stars && !e.sky.skybox && !e.sun.image && !e.clouds.layers[0].image;
}

Bool Load(Environment& e, const std::vector<Byte>& bytes, CChar* path = nullptr) {
  File f(bytes.data(), Int(bytes.size()));
  return e.load(f, path);
}

class Environments_ : public Files {};

} // namespace

TEST_F(Environments_, EverySectionComesBack) {
  write(u"Env/Sky/stars.gfx", PixelFile(Color(1, 2, 3, 4)));
  write(u"Env/sun.gfx", PixelFile(Color(5, 6, 7, 8)));
  Environment e;
  Changed(e);
  EnvImageNames names;
  names.stars = u"Sky/stars.gfx";
  names.sun = u"sun.gfx";
  std::vector<Byte> bytes = Written([&](File& f) { SaveEnvironment(f, e, names); });
  Environment back;
  ASSERT_TRUE(Load(back, bytes, u"Env"));
  EXPECT_EQ(Values(back), Values(e));
  ASSERT_TRUE(back.sky.stars);
  EXPECT_EQ(back.sky.stars->color(0, 0), Color(1, 2, 3, 4));
  ASSERT_TRUE(back.sun.image);
  EXPECT_FALSE(back.sky.skybox);

  back.reset();
  EXPECT_TRUE(AtDefaults(back));
  EXPECT_EQ(Images.elms(), 0);  // the references went with the reset
}

TEST_F(Environments_, BloomOfVersionZeroMeantTwiceItsScale) {
  Environment e;
  e.bloom.scale = 0.3f;
  for (UInt version : {0u, 1u}) {
    Environment back;
    ASSERT_TRUE(Load(back, Written([&](File& f) { SaveEnvironment(f, e, EnvImageNames(), version); })));
    EXPECT_FLOAT_EQ(back.bloom.scale, version ? 0.3f : 0.6f);
  }
}

// Whatever went wrong, the whole environment is back at its defaults.
TEST_F(Environments_, RefusedFilesLeaveTheDefaults) {
  Environment changed;
  Changed(changed);
  std::vector<Byte> good = Values(changed);
  std::vector<Byte> ambient_v1 = good;
  ambient_v1[5] = 1;  // after the magic and the file version
  std::vector<Byte> bloom_v2 = good;
  bloom_v2[5 + 1 + 1 + 12] = 2;
  EnvImageNames sun;
  sun.sun = u"sun.gfx";
  std::vector<Byte> named = Written([&](File& f) { SaveEnvironment(f, changed, sun); });
  named.pop_back();  // "sun.gf" is not the name the file gave
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"file version 1", {'E', 'N', 'V', 0, 1}},
      {"another magic", {'E', 'N', 'W', 0, 0}},
      {"ambient version 1", ambient_v1},
      {"bloom version 2", bloom_v2},
      {"cut in the sun", std::vector<Byte>(good.begin(), good.end() - 10)},
      {"cut in the sun's image name", named},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    Environment e;
    ASSERT_TRUE(Load(e, good));
    EXPECT_FALSE(Load(e, c.bytes)) << c.what;
    EXPECT_TRUE(AtDefaults(e)) << c.what;
  }
  Environment e;
  Changed(e);
  EXPECT_FALSE(e.load(u"absent.env"));
  EXPECT_TRUE(AtDefaults(e));
}

// Names inside a pak resolve against the environment file's folder.
TEST_F(Environments_, ImagesAreFoundBesideTheFileInAPak) {
  Environment e;
  EnvImageNames names;
  names.skybox = u"Sky/box.gfx";
  names.clouds[2] = u"cloud.gfx";
  std::vector<Byte> env = Written([&](File& f) { SaveEnvironment(f, e, names); });
  std::vector<Byte> box = PixelFile(Color(9, 9, 9, 9)), cloud = PixelFile(Color(1, 1, 1, 1));
  PakWriter w;
  ASSERT_TRUE(w.addFile(u"World/Env/day.env", env.data(), Int(env.size())));
  ASSERT_TRUE(w.addFile(u"World/Env/Sky/box.gfx", box.data(), Int(box.size())));
  ASSERT_TRUE(w.addFile(u"World/Env/cloud.gfx", cloud.data(), Int(cloud.size())));
  Memc<Byte> pak;
  ASSERT_TRUE(w.save(pak));
  Paks.addMem(pak.data(), pak.elms());
  {
    EnvironmentPtr day;
    day.require(u"World/Env/day.env");
    ASSERT_TRUE(day);
    ASSERT_TRUE(day->sky.skybox);
    EXPECT_EQ(day->sky.skybox->color(0, 0), Color(9, 9, 9, 9));
    ASSERT_TRUE(day->clouds.layers[2].image);
    EXPECT_FALSE(day->clouds.layers[1].image);
  }
  Environments.del();
  Images.del();
  Paks.del();
}

// The order of the Part: ambient, bloom, clouds (packed), fog, sky, sun.
TEST_F(Environments_, SetHandsEverythingOverInOrder) {
  write(u"a.gfx", PixelFile(Color(1, 1, 1, 1)));
  write(u"b.gfx", PixelFile(Color(2, 2, 2, 2)));
  write(u"box.gfx", PixelFile(Color(3, 3, 3, 3)));
  Environment e;
  e.clouds.layers[1].image.require(u"a.gfx");
  e.clouds.layers[3].image.require(u"b.gfx");
  e.clouds.layers[1].color = Vec4(1, 0.5f, 0, 1);
  SceneRecorder scene;

  e.set();
  const std::vector<std::string> order = {
      "cloudsLayer", "cloudsLayer", "cloudsSet",  "cloudsScaleY", "cloudsMaskContrast", "fog", "skyFrac", "skyDensity",
      "skyHorizonExp", "skyHorizonColor", "skySkyColor", "skyStars", "skyStarOrientation", "skyAtmospheric", "sun"};
  EXPECT_EQ(SceneRecorder::names(), order);
  const auto& calls = SceneRecorder::calls;
  // Layers 1 and 3 arrive as the renderer's first two.
  EXPECT_EQ(calls[0].values, (std::vector<Flt>{0, e.clouds.layers[1].scale, 0.008f, 0.008f, 255, 128, 0, 255}));
  EXPECT_EQ(calls[0].image, e.clouds.layers[1].image());
  EXPECT_EQ(calls[1].values[0], 1);
  EXPECT_EQ(calls[1].image, e.clouds.layers[3].image());
  EXPECT_EQ(calls[2].values[0], 2);
  EXPECT_EQ(calls[5].values, (std::vector<Flt>{0, 0, 0.02f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(calls.back().values[2], 128);  // the sun's glow
  EXPECT_EQ(Display.ambientColor(), Vec(0.4f, 0.4f, 0.4f));
  EXPECT_FLOAT_EQ(Display.bloomScale(), 0.6f);

  // Off: no cloud layer drawn, the sky's seven setters and then clear, no
  // ambient light, the bloom at its neutral weights.
  e.clouds.on = false;
  e.sky.on = false;
  e.sky.skybox.require(u"box.gfx");
  e.ambient.on = false;
  e.bloom.on = false;
  e.bloom.cut = 0.9f;
  SceneRecorder::calls.clear();
  e.set();
  std::vector<std::string> names = SceneRecorder::names();
  ASSERT_EQ(names.size(), order.size());
  EXPECT_EQ(SceneRecorder::calls[2].values[0], 0);
  EXPECT_EQ(names[13], "skyClear");
  EXPECT_EQ(Display.ambientColor(), Vec(0));
  EXPECT_EQ(Display.bloomOriginal(), 1);
  EXPECT_EQ(Display.bloomScale(), 0);
  EXPECT_FLOAT_EQ(Display.bloomCut(), 0.9f);
  EXPECT_EQ(Display.bloomContrast(), 1);

  // A skybox when the sky is on.
  e.sky.on = true;
  SceneRecorder::calls.clear();
  e.set();
  EXPECT_EQ(SceneRecorder::calls[13].name, "skySkybox");
  EXPECT_EQ(SceneRecorder::calls[13].image, e.sky.skybox());
  e.reset();
}

// Without a renderer nothing but the display hears of it.
TEST_F(Environments_, SetWithoutARendererReachesOnlyTheDisplay) {
  SceneRecorder scene;
  SceneSeam = SceneHook();
  Environment e;
  e.ambient.color = Vec(0.2f, 0.2f, 0.2f);
  e.set();
  EXPECT_EQ(Display.ambientColor(), Vec(0.2f, 0.2f, 0.2f));
  EXPECT_TRUE(SceneRecorder::calls.empty());
}
