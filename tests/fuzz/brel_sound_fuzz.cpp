// Sound files of every format through the sound engine's file callbacks, as
// its loader and mix thread read them: loaded whole and streamed, played
// looping at a changed speed, then moved to the middle and played on.
#include "fuzz/fuzz.h"

#include <thread>

#include "tests/platform/sound/brel_mem_files.h"
#include "tools/sound/sound_writer.h"

using namespace ZR;

namespace {

void Wait(const Brel::SOUND::interfaceObject& s) {
  while (s.isValid() && !s.isReady()) std::this_thread::yield();
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  BrelTest::Files()["s"] = std::vector<Byte>(data, data + size);
  Brel::System().initOffline();
  BrelTest::UseMemFiles();
  {
    Brel::SOUND::interfaceObject whole, streamed;
    whole.create("s", nullptr, true, 1, false).setSpeed(1.5f).play();
    streamed.create("s", nullptr, true, 1, true).setPosition(Brel::Vec{1, 0, 2}).play();
    Wait(whole);
    Wait(streamed);
    static Flt out[2 * 8192];
    Brel::System().render(out, 8192, 44100);
    whole.setTime(Flt(whole.getLength() / 2));
    streamed.setTime(Flt(streamed.getLength() / 2)).setSpeed(0.7f);
    Brel::System().render(out, 8192, 48000);
  }
  Brel::System().close();
  BrelTest::ResetIo();
  BrelTest::Files().clear();
}

ZR_FUZZ_SEEDS(seeds) {
  std::vector<Short> stereo = TestTone(4410, 2, 44100, 1), mono = TestTone(2205, 1, 22050, 2);
  std::vector<Short> opus = TestTone(4800, 2, 48000, 3);
  std::vector<Int> wide(stereo.begin(), stereo.end()), eight;
  for (Short s : mono) eight.push_back(s >> 8);
  std::vector<Byte> pcm8(mono.size());
  for (size_t i = 0; i < mono.size(); ++i) pcm8[i] = Byte((mono[i] >> 8) + 128);
  seeds.add("wav16", WavFile(44100, 16, 2, stereo.data(), Int(stereo.size() * 2)));
  seeds.add("wav8_odd_unpadded", WavFile(22050, 8, 1, pcm8.data(), Int(pcm8.size()), {.odd_chunk = 3, .pad = false}));
  seeds.add("flac16", EncodeFlac(wide, 2, 16, 44100));
  seeds.add("flac8", EncodeFlac(eight, 1, 8, 22050));
  seeds.add("vorbis", EncodeVorbis(mono, 1, 22050));
  seeds.add("opus", EncodeOpus(opus, 2));
  seeds.add("mp3", EncodeMp3(mono, 1, 22050));
}
