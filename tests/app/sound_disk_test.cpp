// The whole path to a real device: SDL's disk driver writes the exact PCM it
// is given to a file. SDL opens one audio device per process, so this test
// runs in its own process, registered apart with SDL_AUDIODRIVER=disk.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/sound_voice.h"
#include "core/time.h"
#include "tests/app/sound_fixtures.h"
#include "tools/sound/sound_plain.h"
#include "sign_wait.h"

namespace ZR {
namespace {

// Where pcm (interleaved 16-bit) lies in out, exactly; -1 when nowhere.
Long FindExact(const std::vector<Short>& out, const std::vector<Short>& pcm) {
  size_t k = 0;
  while (k < pcm.size() && pcm[k] == 0) ++k;
  if (k == pcm.size()) return -1;
  for (size_t j = k; j + pcm.size() - k <= out.size(); ++j) {
    if (out[j] != pcm[k] || (j - k) % 2) continue;
    if (std::equal(pcm.begin(), pcm.end(), out.begin() + Long(j - k))) return Long(j - k);
  }
  return -1;
}

std::vector<Short> AsShorts(const std::vector<Byte>& bytes) {
  std::vector<Short> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = Short(UShort(bytes[2 * i] | bytes[2 * i + 1] << 8));
  return out;
}

void PlayToTheEnd(const char16_t* name) {
  SoundPlay(name, nullptr);
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
       SoundVoiceCount() && std::chrono::steady_clock::now() < give_up;) {
    SoundWake();
    usleep(10000);
  }
  EXPECT_EQ(SoundVoiceCount(), 0);
}

TEST(SoundDisk, SoundsReachTheDeviceExactlyAndInOrder) {
  const char* driver = getenv("SDL_AUDIODRIVER");
  if (!driver || std::string(driver) != "disk") GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk";
  char dir[] = "/tmp/zr_sound_disk_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/out.raw";
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

  std::vector<Short> wav = TestTone(22050, 2, 44100, 11), tone = TestTone(22050, 2, 44100, 12);
  std::vector<Byte> ogg = EncodeVorbis(tone, 2, 44100), decoded;
  ASSERT_GT(PlainVorbis(ogg, &decoded), 0);
  PakFixture pak;
  pak.add(u"a.wav", Wav(44100, 2, wav));
  pak.add(u"b.ogg", ogg);
  pak.mount();

  Time.create();
  UInt flags = Application.flags;
  Application.flags |= APPF_RUN_INACTIVE;  // no window has the focus here
  InitSound();
  ASSERT_TRUE(SoundDevice.available);
  ASSERT_EQ(SoundOutput.rate(), 44100);  // the sounds' own rate: nothing is resampled
  PlayToTheEnd(u"a.wav");
  PlayToTheEnd(u"b.ogg");
  ShutSound();
  Application.flags = flags;

  std::ifstream in(file, std::ios::binary);
  std::vector<Byte> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Short> out = AsShorts(raw);
  Long a = FindExact(out, wav);
  Long b = FindExact(out, AsShorts(decoded));
  EXPECT_GE(a, 0);
  EXPECT_GT(b, a + Long(wav.size()));
  std::remove(file.c_str());
  rmdir(dir);
}

} // namespace
} // namespace ZR
