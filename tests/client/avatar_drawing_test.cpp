// An avatar on the screen: another player's avatar, arrived, with its
// bunny beside it, drawn by the renderer on llvmpipe through the peers'
// part of the render modes, under a sun. Its pixels are the ones that
// differ from the same frame drawn without it, tinted with the player's
// colour; the frame is saved as screenshots/client/Avatar.png.

#include <gtest/gtest.h>

#include <vector>

#include "build_paths.h"
#include "core/pak.h"
#include "core/time.h"
#include "game/client/avatar_peer.h"
#include "game/client/avatar_pets.h"
#include "game/client/sound_start.h"
#include "graphics/display.h"
#include "math/random.h"
#include "mesh/anim_fixtures.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
#include "screenshot.h"
#include "world/object.h"
#include "world/physics/physics.h"

namespace ZR {
namespace {

constexpr Int W = 160, H = 120;

class AvatarFrame : public RendererTest::Fixture {
 protected:
  avatar::avatarPetsHook savedPets = avatar::avatarPets;
  avatar::avatarWorldHook savedWorld = avatar::avatarWorld;
  Randomizer savedRandom = Random;
  Flt bloom = 0;

  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(W, H));
    for (const char* pak : {"/Bin/Engine.pak", "/Bin/Project.pak"})
      ASSERT_TRUE(Paks.addTry(Str((BuildPath() + pak).c_str())()));
    ASSERT_TRUE(Physics.createTry());
    startSoundEngine();
    Random = Randomizer(UID(7, 7, 7, 7));
    avatar::avatarWorld.height = [](const Vec2&) { return 0.0f; };
    avatar::avatarWorld.material = [](const Vec2&) { return MaterialPtr(); };
    avatar::avatarWorld.water = [](const Vec&) { return false; };
    avatar::avatarWorld.area = [](const Vec2&) -> Game::Area* { return nullptr; };
    avatar::installPets();
    bloom = Display.bloomScale();
    Display.bloomScale(0);
  }
  void TearDown() override {
    avatar::clearPeers();
    avatar::uninstallPets();
    avatar::avatarPets = savedPets;
    avatar::avatarWorld = savedWorld;
    Random = savedRandom;
    Display.bloomScale(bloom);
    Objects.del();
    Brel::System().close();
    Physics.del();
    Paks.del();
    Fixture::TearDown();
  }

  static void Sun() {
    static LightDir sun{Vec(0.3f, -1, 0.5f), Vec(0.8f, 0.8f, 0.8f), 0, 1, 0};
    if (Renderer.mode == RM_PREPARE) sun.add(false, &sun);
  }
  static void WithAvatars() {
    Sun();
    avatar::drawPeers(Renderer.mode);
  }

  // The whole main colour target, row by row.
  std::vector<Color> frame() {
    std::vector<Color> out;
    Image& target = Renderer.mainColorImage;
    if (!target.lockRead()) {
      ADD_FAILURE() << "the main colour target can not be read";
      return out;
    }
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++) out.push_back(target.color(x, y));
    target.unlock();
    return out;
  }
  static IntVec2 Screen(const Vec& pos) {
    Vec2 s;
    EXPECT_TRUE(PosToScreen(pos, s));
    return Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
  }
};

Bool Differs(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
}

TEST_F(AvatarFrame, APeerAndItsBunnyShowInTheFrame) {
  test::FrameClock clock{1.0f / 60};
  SockAddr at;
  at.setIPv4(0x0100000A, 5000);
  avatar::peer& p = *avatar::avatarPeers.get(at);
  peerIntroduction intro;
  intro.colour = Vec(1, 0.1f, 0.1f);
  intro.bunny = true;
  p.introduce(intro, peerNet);
  ASSERT_TRUE(p.mesh);
  ASSERT_EQ(avatar::bunnies.elms(), 1);
  peerState s;
  s.pos = Vec(0, 0, 0);
  p.takeState(s);
  clock.step();
  avatar::updatePeers();
  p.appear = -1;  // arrived: the body, not the beams
  avatar::bunny& b = avatar::bunnies[0];
  b.timer = 100;
  b.pos(Vec(0.9f, 0, -0.6f));
  clock.step();
  avatar::updatePeers();

  Camera().setFromAt(Vec(0, 1.2f, -4), Vec(0, 0.8f, 0), 0).set();
  Renderer.render(Sun);
  std::vector<Color> empty = frame();
  Renderer.render(WithAvatars);
  std::vector<Color> drawn = frame();
  ASSERT_EQ(empty.size(), drawn.size());
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "client", "Avatar"));

  // The body: a tall patch of changed pixels about its middle, reddish
  // with the player's colour (about 400 pixels at its own size, whatever
  // the phase of its sway).
  Int changed = 0;
  for (size_t i = 0; i < drawn.size(); i++) changed += Differs(drawn[i], empty[i]);
  EXPECT_GT(changed, W * H / 60);
  IntVec2 body = Screen(p.pos() + Vec(0, 0.9f, 0));
  ASSERT_TRUE(body.x >= 0 && body.x < W && body.y >= 0 && body.y < H);
  const Color mid = drawn[size_t(body.y * W + body.x)];
  EXPECT_TRUE(Differs(mid, empty[size_t(body.y * W + body.x)]));
  EXPECT_GT(mid.r, mid.g + 20) << Int(mid.r) << " " << Int(mid.g) << " " << Int(mid.b);
  EXPECT_GT(mid.r, mid.b + 20);
  // The bunny, low beside it.
  IntVec2 pet = Screen(b.pos() + Vec(0, 0.12f, 0));
  ASSERT_TRUE(pet.x >= 0 && pet.x < W && pet.y >= 0 && pet.y < H);
  EXPECT_TRUE(Differs(drawn[size_t(pet.y * W + pet.x)], empty[size_t(pet.y * W + pet.x)]));
}

} // namespace
} // namespace ZR
