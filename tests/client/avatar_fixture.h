#pragma once
// Avatars on real physics and the real sound engine (SDL's dummy driver),
// made from the content the build writes: the local player's template with
// the avatar skeleton, its animations and its 48 sounds. The world's
// answers under the avatar (ground height, ground material, water, the
// area) come from the test through `avatarWorld`; the files a case writes
// (materials, meshes, templates) go into the test's own folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_paths.h"
#include "core/pak.h"
#include "game/client/asset_ids.h"
#include "game/client/avatar_character.h"
#include "game/client/sound_start.h"
#include "mesh/anim_fixtures.h"
#include "mesh/material.h"
#include "tests/platform/sound/brel_fixture.h"
#include "tools/material/material_writer.h"
#include "world/game/area.h"
#include "world/physics/physics.h"
#include "world/physics/physics_fixture.h"
#include "world/world_files.h"

namespace ZR::AvatarTest {

// The world's answers the test sets.
struct Ground {
  Flt height = -10;           // below the floor actor: the avatar stands on area meshes
  MaterialPtr material;       // of the heightmap
  Flt waterFrom = 1e9f;       // water where x >= waterFrom and y < 5
  Game::Area* area = nullptr;
};
inline Ground& TestGround() {
  static Ground g;
  return g;
}

class Avatars : public WorldTest::Files {
 protected:
  test::FrameClock clock{1.0f / 60};
  Actor floor;
  avatar::avatarWorldHook savedWorld = avatar::avatarWorld;

  void SetUp() override {
    Files::SetUp();
    ASSERT_TRUE(Physics.createTry());
    for (const char* pak : {"/Bin/Engine.pak", "/Bin/Project.pak"})
      ASSERT_TRUE(Paks.addTry(Str((BuildPath() + pak).c_str())()));
    startSoundEngine();
    ASSERT_TRUE(Brel::System().isInitialised());
    TestGround() = Ground();
    avatar::avatarWorld.height = [](const Vec2&) { return TestGround().height; };
    avatar::avatarWorld.material = [](const Vec2&) { return TestGround().material; };
    avatar::avatarWorld.water = [](const Vec& p) { return p.x >= TestGround().waterFrom && p.y < 5; };
    avatar::avatarWorld.area = [](const Vec2&) { return TestGround().area; };
    Floor(floor);
  }
  void TearDown() override {
    TestGround() = Ground();
    avatar::avatarWorld = savedWorld;
    floor.del();
    Brel::System().close();
    Files::TearDown();
    Physics.del();
    Paks.del();
  }

  // Created from the local player's template at (x, z) and settled on the floor.
  template <typename AVATAR> void Stand(AVATAR& a, Flt x = 0, Flt z = 0) {
    Object* t = Objects.get(assetIds::playerTemplate, nullptr, false);
    ASSERT_TRUE(t);
    Object at = *t;
    at.matrix.pos = Vec(x, 0.05f, z);
    a.create(at);
    for (const auto& s : a.sounds) BrelTest::WaitLoaded(s);
    Frames(a, 20);
  }
  template <typename AVATAR> void Frame(AVATAR& a) {
    clock.step();
    Physics.startSimulation(Time.d());
    Physics.stopSimulation();
    ASSERT_TRUE(a.update());
  }
  template <typename AVATAR> void Frames(AVATAR& a, Int n) {
    for (Int i = 0; i < n; i++) Frame(a);
  }

  // The sounds playing now, by index.
  static std::vector<Int> Playing(const avatar::character& a) {
    std::vector<Int> out;
    for (Int i = 0; i < avatar::character::Sounds; i++)
      if (a.sounds[i].isPlaying()) out.push_back(i);
    return out;
  }
  static void StopAll(avatar::character& a) {
    for (auto& s : a.sounds) s.stop();
  }
  // The group a sound index belongs to.
  static Int GroupOf(Int sound) {
    for (Int g = 1; g <= avatar::character::Groups; g++) {
      const auto& group = avatar::character::SoundGroups[g];
      if (sound >= group.first && sound < group.first + group.count) return g;
    }
    return 0;
  }

  // A material file of the test's folder, loaded, with that user type.
  static MaterialPtr GroundMaterial(const char* name, Int user_type) {
    write(Str(name), MaterialFile(MaterialSource()));
    MaterialPtr m;
    m.require(Str(name));
    if (m) m->user_type = user_type;
    return m;
  }
};

} // namespace ZR::AvatarTest
