// The game's sound start-up: names of assets, the file callbacks over the
// pak set, sounds loaded by id, and the occlusion test through the physics
// seam.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/pak.h"
#include "game/client/sound_start.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"
#include "sign_wait.h"

namespace ZR {
namespace {

Str FileName(const UID& id) {
  Char name[25];
  return Str(EncodeFileName(id, name));
}

// Entries named by the ids' file-name form, in a pak that joins the pak set
// while the object lives.
struct IdPak {
  PakWriter writer;
  Memc<Byte> archive;
  void add(const UID& id, const std::vector<Byte>& data) { writer.addFile(FileName(id)(), data.data(), Int(data.size())); }
  void mount() {
    ASSERT_TRUE(writer.save(archive));
    ASSERT_TRUE(Paks.addMemTry(archive.data(), archive.elms()));
  }
  ~IdPak() { Paks.del(); }
};

const UID Asset(0x88C63FBF, 0x4380A9BB, 0x270CB490, 0x77535B15);

TEST(SoundStart, SoundNamesReadBackAsTheirIds) {
  struct Case { UID id; const char* text; } cases[] = {
      {Asset, "UID(2294693823, 1132505531, 655144080, 2001951509)"},
      {UID(0xFFFFFFFF, 0, 1, 0x80000000), "UID(4294967295, 0, 1, 2147483648)"},
      {UID(), "UID(0, 0, 0, 0)"},
  };
  for (const Case& c : cases) {
    Str8 name = soundName(c.id);
    EXPECT_STREQ(name(), c.text);
    UID back(1, 2, 3, 4);
    EXPECT_TRUE(back.fromTuple(Str(name)));
    EXPECT_EQ(back, c.id);
    EXPECT_EQ(soundFileExists(name()), c.id.valid()) << c.text;  // nothing looked up, the zero id refused
  }
  for (const char* bad : {"", "sound.wav", "UID()", "UID(1, 2, 3)"}) EXPECT_FALSE(soundFileExists(bad)) << bad;
  EXPECT_FALSE(soundFileExists(nullptr));
}

TEST(SoundStart, CallbacksReadAPakEntryByItsId) {
  std::vector<Byte> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = Byte(i * 7);
  IdPak pak;
  pak.add(Asset, data);
  pak.mount();

  Ptr h = reinterpret_cast<Ptr>(1);
  Long size = -1;
  for (const char* bad : {"UID(1, 2, 3, 4)", "nothing", "UID(0, 0, 0, 0)"}) {
    EXPECT_FALSE(soundFileOpen(bad, &size, &h)) << bad;
    EXPECT_EQ(h, nullptr);
  }
  ASSERT_TRUE(soundFileOpen(soundName(Asset)(), &size, &h));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(size, 1000);

  std::vector<Byte> got(1500, 0xEE);
  Int total = 0;
  for (Int n; (n = soundFileRead(got.data() + total, 700, h)) > 0;) total += n;  // 700 then 300, then 0
  EXPECT_EQ(total, 1000);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_TRUE(soundFileAtEnd(h));
  EXPECT_EQ(soundFileRead(got.data(), 2000, h), 0);
  EXPECT_EQ(soundFileRead(got.data(), -5, h), 0);

  EXPECT_FALSE(soundFileSeek(-1, h));
  ASSERT_TRUE(soundFileSeek(998, h));
  EXPECT_EQ(soundFilePosition(h), 998);
  EXPECT_FALSE(soundFileAtEnd(h));
  EXPECT_EQ(soundFileRead(got.data(), 5000, h), 2);
  EXPECT_EQ(got[1], data[999]);
  soundFileClose(h);
  soundFileClose(nullptr);
}

TEST(SoundStart, SoundsOfThePakSetLoadByTheirNames) {
  std::vector<Short> tone = TestTone(22050, 1, 44100, 2);
  IdPak pak;
  pak.add(Asset, WavFile(44100, 16, 1, tone.data(), Int(tone.size() * 2)));
  pak.mount();
  startSoundEngine();
  EXPECT_TRUE(Brel::IO().isActive());

  Brel::SOUND::interfaceObject found, missing;
  found.create(soundName(Asset)(), &Brel::ChannelFX(), true, 1, false);
  missing.create(soundName(UID(5, 6, 7, 8))(), &Brel::ChannelFX(), true, 1, true);
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
       !(found.isReady() && !missing.isValid()) && std::chrono::steady_clock::now() < give_up;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(found.isReady());
  EXPECT_EQ(found.getLength(), 22050u);
  EXPECT_FALSE(missing.isReady());
  EXPECT_FALSE(missing.isValid());

  found.release();
  missing.release();
  Brel::System().close();
  Brel::IO().setActive(false);
}

// The physics scene as a double: one box of blocking groups, hit when the
// ray's segment crosses it.
struct Box {
  Vec min, max;
  UInt group_bits;
};
Box Scene;
Vec RayFrom, RayMove;
UInt RayGroups;

Bool Ray(const Vec& pos, const Vec& move, UInt groups) {
  RayFrom = pos;
  RayMove = move;
  RayGroups = groups;
  if (!(groups & Scene.group_bits)) return false;
  Flt t0 = 0, t1 = 1;  // the segment against each slab
  const Flt p[3] = {pos.x, pos.y, pos.z}, m[3] = {move.x, move.y, move.z};
  const Flt lo[3] = {Scene.min.x, Scene.min.y, Scene.min.z}, hi[3] = {Scene.max.x, Scene.max.y, Scene.max.z};
  for (Int k = 0; k < 3; ++k) {
    if (m[k] == 0) {
      if (p[k] < lo[k] || p[k] > hi[k]) return false;
      continue;
    }
    Flt a = (lo[k] - p[k]) / m[k], b = (hi[k] - p[k]) / m[k];
    t0 = Max(t0, Min(a, b));
    t1 = Min(t1, Max(a, b));
  }
  return t0 <= t1;
}

TEST(SoundStart, OcclusionAsksThePhysicsRayBetweenRaisedPoints) {
  Brel::Vec a{0, 0, 0}, b{10, 0, 0};
  // A sound block (group 2) standing across the path at x = 5.
  struct Case { const char* label; Box box; Bool seam; Flt result; } cases[] = {
      {"block across", {{4.5f, 0, -1}, {5.5f, 1, 1}, 1u << 2}, true, 1},
      {"block below the raised path", {{4.5f, 0, -1}, {5.5f, 0.4f, 1}, 1u << 2}, true, 0},
      {"box of a group not asked", {{4.5f, 0, -1}, {5.5f, 1, 1}, 1u << 3}, true, 0},
      {"portal across", {{4.5f, 0, -1}, {5.5f, 1, 1}, 1u << 29}, true, 1},
      {"no physics", {{4.5f, 0, -1}, {5.5f, 1, 1}, 1u << 2}, false, 0},
  };
  const SoundRayHook kept = SoundRaySeam;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene = c.box;
    SoundRaySeam.ray = c.seam ? Ray : nullptr;
    EXPECT_EQ(soundOcclusion(a, b), c.result);
  }
  SoundRaySeam = kept;
  EXPECT_EQ(RayFrom, Vec(0, 0.5f, 0));
  EXPECT_EQ(RayMove, Vec(10, 0, 0));
  EXPECT_EQ(RayGroups, 0xA0000004u);
}

// The seam starts as the physics scene's own ray: a static sound block across
// the raised path occludes, one of a group not asked does not, and without a
// scene nothing does.
TEST(SoundStart, OcclusionRaysGoThroughThePhysicsScene) {
  const Brel::Vec a{0, 0, 0}, b{10, 0, 0};
  EXPECT_EQ(soundOcclusion(a, b), 0);  // no scene
  ASSERT_TRUE(Physics.createTry());
  Actor block;
  ASSERT_TRUE(block.createTry(ZR::Box(Vec(4.5f, 0, -1), Vec(5.5f, 1, 1)), 0));
  block.group(2);
  EXPECT_EQ(soundOcclusion(a, b), 1);
  block.group(3);
  EXPECT_EQ(soundOcclusion(a, b), 0);
  block.del();
  Physics.del();
}

// The sound engine's mix thread asks the physics scene about a playing sound,
// streamed through the game's file callbacks, while the game thread steps
// the scene and moves the block in and out of the blocking groups: neither
// waits for the other for long, and both answers come through.
TEST(SoundStart, OcclusionOfAPlayingSoundComesFromThePhysicsScene) {
  std::vector<Short> tone = TestTone(44100, 1, 44100, 6);
  IdPak pak;
  pak.add(Asset, WavFile(44100, 16, 1, tone.data(), Int(tone.size() * 2)));
  pak.mount();
  ASSERT_TRUE(Physics.createTry());
  Actor block;
  ASSERT_TRUE(block.createTry(ZR::Box(Vec(4.5f, 0, -1), Vec(5.5f, 1, 1)), 0));
  startSoundEngine();
  Brel::System().occlusionCallback(soundOcclusion);
  static SoundRayHook scene;  // the seam as it starts: the scene's ray
  static std::atomic<Int> blocked, clear;
  blocked = clear = 0;
  scene = SoundRaySeam;
  SoundRaySeam.ray = [](const Vec& pos, const Vec& move, UInt groups) {
    Bool hit = scene.ray(pos, move, groups);
    (hit ? blocked : clear)++;
    return hit;
  };
  {
    Brel::SOUND::interfaceObject s;
    s.create(soundName(Asset)(), &Brel::ChannelFX(), true, 1, true).setPosition(Brel::Vec{10, 0, 0}).setOcclusion(true);
    s.play();
    auto start = std::chrono::steady_clock::now();
    for (Int i = 0; (blocked < 2 || clear < 2) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10); ++i) {
      block.group((i / 20) % 2 ? 2 : 3);
      Physics.startSimulation(1.0f / 60);
      while (Physics.steps_pending) Physics.subStep();
      Physics.stopSimulation();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(s.isReady());
  }
  Brel::System().close();
  Brel::IO().setActive(false);
  SoundRaySeam = scene;
  block.del();
  Physics.del();
  EXPECT_GE(blocked, 2);
  EXPECT_GE(clear, 2);
}

} // namespace
} // namespace ZR
