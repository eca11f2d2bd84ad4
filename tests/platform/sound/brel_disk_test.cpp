// The sound engine to a real device: SDL's disk driver writes the exact PCM
// it is given to a file. SDL opens one audio device per process, so this
// test runs in its own process, registered apart with SDL_AUDIODRIVER=disk.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/sound/sound.h"
#include "tests/platform/sound/brel_fixture.h"

namespace ZR::BrelTest {
namespace {

TEST(BrelDisk, AnFxSoundReachesTheFrontPairOfTheDevice) {
  const char* driver = getenv("SDL_AUDIODRIVER");
  if (!driver || std::string(driver) != "disk") GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk";
  char dir[] = "/tmp/zr_brel_disk_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/out.raw";
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

  std::vector<Short> tone = TestTone(11025, 2, 44100, 4);
  ASSERT_TRUE(Brel::System().init());
  UseMemFiles();
  Files()["tone.wav"] = Wav(44100, 2, tone);
  // Six channels: the mix goes to the front pair, the rest stay silent.
  Brel::DEVICE::setupObject setup;
  ASSERT_TRUE(Brel::System().openDevice(setup, Brel::DEVICE::surround51Side));
  ASSERT_EQ(SoundOutput.rate(), 44100);  // the sound's own rate: nothing is resampled
  ASSERT_EQ(SoundOutput.deviceChannels(), 6);
  {
    Brel::SOUND::interfaceObject s;
    s.create("tone.wav", &Brel::ChannelFX(), false, 1, false).set2D(true).play();
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
         !s.isStopped() && std::chrono::steady_clock::now() < give_up;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(s.isStopped());
  }
  std::vector<UInt> front, want;  // one left-right pair a frame
  for (size_t i = 0; i + 1 < tone.size(); i += 2) want.push_back(UInt(UShort(tone[i])) | UInt(UShort(tone[i + 1])) << 16);
  Int rear = 0;
  auto heard = [&] {
    std::ifstream in(file, std::ios::binary);
    std::vector<Byte> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    front.clear();
    rear = 0;
    for (size_t at = 0; at + 12 <= raw.size(); at += 12) {
      const Byte* f = raw.data() + at;
      front.push_back(UInt(f[0] | f[1] << 8 | f[2] << 16 | f[3] << 24));
      for (Int b = 4; b < 12; ++b) rear += f[b] != 0;
    }
    return std::search(front.begin(), front.end(), want.begin(), want.end()) != front.end();
  };
  // What the mix thread mixed ahead reaches the file while the device keeps
  // writing: wait until the whole tone is there.
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
       !heard() && std::chrono::steady_clock::now() < give_up;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Brel::System().close();
  ResetIo();
  Files().clear();

  EXPECT_TRUE(heard());
  EXPECT_EQ(rear, 0);
  std::remove(file.c_str());
  rmdir(dir);
}

} // namespace
} // namespace ZR::BrelTest
