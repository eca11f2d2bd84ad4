// SoundStream::read per codec, from a pak entry in memory, against the codec
// library's own read loop over the same bytes in memory (WAV against a plain
// memcpy of its samples). Both sides open, read everything into one reused
// buffer and close, alternating within each iteration; only the read loops
// are timed. The counter "ratio" is our time over the library's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/sound_stream.h"
#include "core/pak.h"
#include "pair.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_plain.h"
#include "tools/sound/sound_writer.h"

namespace {

using namespace ZR;
using Clock = std::chrono::steady_clock;

constexpr Int Rate = 44100;
constexpr Int Piece = 16384;  // bytes asked per read on both sides

struct Sounds {
  std::vector<Byte> wav, ogg, opus, mp3, flac;
  Memc<Byte> pak;
  Sounds() {
    std::vector<Short> tone = TestTone(Rate * 3, 2, Rate, 21), tone48 = TestTone(48000 * 3, 2, 48000, 22);
    std::vector<Int> wide(tone.begin(), tone.end());
    wav = WavFile(Rate, 16, 2, tone.data(), Int(tone.size() * 2));
    ogg = EncodeVorbis(tone, 2, Rate);
    opus = EncodeOpus(tone48, 2);
    mp3 = EncodeMp3(tone, 2, Rate);
    flac = EncodeFlac(wide, 2, 16, Rate);
    PakWriter w;
    w.addFile(u"s.wav", wav.data(), Int(wav.size()));
    w.addFile(u"s.ogg", ogg.data(), Int(ogg.size()));
    w.addFile(u"s.opus", opus.data(), Int(opus.size()));
    w.addFile(u"s.mp3", mp3.data(), Int(mp3.size()));
    w.addFile(u"s.flac", flac.data(), Int(flac.size()));
    w.save(pak);
    Paks.addMem(pak.data(), pak.elms());
    SoundDecodersInit();
  }
};
const Sounds& Data() {
  static const Sounds sounds;
  return sounds;
}

// The read loops only: opening (which for us tries the decoders in their
// order) and closing happen outside the timed part on both sides.
Dbl Timed(const std::function<void()>& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<Dbl>(Clock::now() - t0).count();
}

Dbl Ours(const char16_t* name, std::vector<Byte>& buf) {
  SoundStream s;
  s.open(name);
  return Timed([&] {
    while (s.read(buf.data(), Piece) > 0) benchmark::DoNotOptimize(buf.data());
  });
}

Dbl Library(PlainCodec codec, const std::vector<Byte>& file) {
  PlainDecoder d(codec, file);
  return Timed([&] { d.decode(nullptr); });
}

Dbl Memcpy(const std::vector<Byte>& wav, std::vector<Byte>& buf) {
  const Byte* pcm = wav.data() + 44;  // after our writer's header
  Long total = Long(wav.size()) - 44;
  return Timed([&] {
    for (Long at = 0; at < total; at += Piece) {
      std::memcpy(buf.data(), pcm + at, size_t(Min<Long>(Piece, total - at)));
      benchmark::DoNotOptimize(buf.data());
    }
  });
}

// Both sides in each iteration, in alternating order; the iteration time
// reported is ours.
void Pair(benchmark::State& state, const char16_t* name, const std::function<Dbl(std::vector<Byte>&)>& theirs) {
  Data();
  std::vector<Byte> buf(static_cast<size_t>(Piece));
  Bench::Pair(state, 1, [&] { return Ours(name, buf); }, [&] { return theirs(buf); });
}

void BM_SoundStreamWav(benchmark::State& s) { Pair(s, u"s.wav", [](std::vector<Byte>& b) { return Memcpy(Data().wav, b); }); }
void BM_SoundStreamVorbis(benchmark::State& s) { Pair(s, u"s.ogg", [](std::vector<Byte>&) { return Library(PlainCodec::Vorbis, Data().ogg); }); }
void BM_SoundStreamOpus(benchmark::State& s) { Pair(s, u"s.opus", [](std::vector<Byte>&) { return Library(PlainCodec::Opus, Data().opus); }); }
void BM_SoundStreamMp3(benchmark::State& s) { Pair(s, u"s.mp3", [](std::vector<Byte>&) { return Library(PlainCodec::Mp3, Data().mp3); }); }
void BM_SoundStreamFlac(benchmark::State& s) { Pair(s, u"s.flac", [](std::vector<Byte>&) { return Library(PlainCodec::Flac, Data().flac); }); }
BENCHMARK(BM_SoundStreamWav)->UseManualTime();
BENCHMARK(BM_SoundStreamVorbis)->UseManualTime();
BENCHMARK(BM_SoundStreamOpus)->UseManualTime();
BENCHMARK(BM_SoundStreamMp3)->UseManualTime();
BENCHMARK(BM_SoundStreamFlac)->UseManualTime();

} // namespace
