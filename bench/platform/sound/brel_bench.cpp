// The sound engine's mix: one second of 48 kHz stereo from 32 voices.
//
// BM_BrelMix2D, in pairs (bench/pair.h, per frame, wall clock): the same 32
// decoded buffers (1 s of 48 kHz 16-bit stereo each, looping), mixed 1,024
// frames at a time into 16-bit stereo. Ours mixes in floats and converts
// once with the output's own conversion. The peers: the plain loop it
// stands for (the buffers summed in floats, one conversion), and
// SDL_MixAudioFormat, which adds each buffer into the 16-bit block with
// clipping. Loading and starting happen outside the timed part.
//
// BM_BrelMix3D: the same voices in 3D around the listener at pitches a
// little off their own (so every voice is resampled), each through a low
// pass, on a channel sent through the reverb. "realtime" is how many times
// faster than real time one core mixes it.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pair.h"
#include "platform/sound/sound.h"
#include "tests/platform/sound/brel_mem_files.h"
#include "tools/sound/sound_writer.h"

namespace {

using namespace ZR;

constexpr Int Rate = 48000, Voices = 32, Chunk = 1024;

// "v0", "v1", ...: built by appending (GCC 12 warns falsely of an overlap in
// a literal + std::string concatenation).
std::string VoiceName(Int v) {
  std::string name = "v";
  return name += std::to_string(v);
}

struct Bank {
  std::vector<std::vector<Short>> pcm;
  Bank() {
    for (Int v = 0; v < Voices; ++v) {
      pcm.push_back(TestTone(Rate, 2, Rate, UInt(100 + v)));
      for (Short& s : pcm.back()) s = Short(s / 4);
      BrelTest::Files()[VoiceName(v)] = WavFile(Rate, 16, 2, pcm.back().data(), Int(pcm.back().size() * 2));
    }
  }
};
const Bank& Sounds() {
  static const Bank bank;
  return bank;
}

// The engine offline with the 32 sounds loaded and playing.
struct Engine {
  std::vector<std::unique_ptr<Brel::SOUND::interfaceObject>> sounds;
  std::vector<std::unique_ptr<Brel::DSP::MODULES::lowPassFilter>> filters;
  explicit Engine(Bool is3D) {
    Sounds();
    Brel::System().initOffline();
    BrelTest::UseMemFiles();
    if (is3D) {
      Brel::ChannelFX().attachReverb();
      Brel::System().getGlobalReverb().setActive(true).setPreset(1);
    }
    for (Int v = 0; v < Voices; ++v) {
      auto s = std::make_unique<Brel::SOUND::interfaceObject>();
      s->create(VoiceName(v).c_str(), &Brel::ChannelFX(), true, 1, false);
      if (is3D) {
        Flt a = Flt(v) / Voices * 6.2831853f;
        s->setPosition(Brel::Vec{3 * std::cos(a), 0, 3 * std::sin(a) + 1});
        s->setSpeed(Brel::DSP::MidiToFreq(69 + Flt(v % 5) - 2) / 440);
        auto f = std::make_unique<Brel::DSP::MODULES::lowPassFilter>();
        f->frequency(800 + 100 * Flt(v));
        s->setDSP(f.get());
        filters.push_back(std::move(f));
      } else {
        s->set2D(true);
      }
      s->play();
      sounds.push_back(std::move(s));
    }
    for (auto& s : sounds)
      while (s->isValid() && !s->isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Engine() {
    sounds.clear();
    Brel::System().close();
    BrelTest::ResetIo();
  }
  Dbl second(std::vector<Flt>& mix, std::vector<Short>& out) {
    Bench::Stopwatch watch;
    for (Int at = 0; at < Rate; at += Chunk) {
      Int n = Min(Chunk, Rate - at);
      Brel::System().render(mix.data(), n, Rate);
      SoundToShorts(mix.data(), out.data(), n * 2);
      benchmark::DoNotOptimize(out.data());
    }
    return watch.seconds();
  }
};

Dbl SdlSecond(std::vector<Short>& out) {
  const Bank& bank = Sounds();
  Bench::Stopwatch watch;
  for (Int at = 0; at < Rate; at += Chunk) {
    Int n = Min(Chunk, Rate - at);
    std::memset(out.data(), 0, size_t(n) * 4);
    for (const std::vector<Short>& p : bank.pcm)
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(p.data() + size_t(at) * 2),
                         AUDIO_S16SYS, Uint32(n) * 4, SDL_MIX_MAXVOLUME);
    benchmark::DoNotOptimize(out.data());
  }
  return watch.seconds();
}

// The loop the mixer stands for: the same buffers summed in floats (at the
// scale the mixer reads 16-bit samples at), then one conversion to 16 bits
// through the output's own.
Dbl PlainSecond(std::vector<Flt>& mix, std::vector<Short>& out) {
  const Bank& bank = Sounds();
  Bench::Stopwatch watch;
  for (Int at = 0; at < Rate; at += Chunk) {
    Int n = Min(Chunk, Rate - at) * 2;
    std::fill(mix.begin(), mix.begin() + n, 0.0f);
    for (const std::vector<Short>& p : bank.pcm) {
      const Short* in = p.data() + size_t(at) * 2;
      for (Int i = 0; i < n; i++) mix[size_t(i)] += Flt(in[i]) * (1.0f / 32768);
    }
    SoundToShorts(mix.data(), out.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  return watch.seconds();
}

// Arg: the peer, 0 the plain loop, 1 SDL's mixing routine.
void BM_BrelMix2D(benchmark::State& state) {
  Engine engine(false);
  std::vector<Flt> mix(size_t(Chunk) * 2), peer_mix(size_t(Chunk) * 2);
  std::vector<Short> out(size_t(Chunk) * 2);
  if (state.range(0)) {
    Bench::Pair(state, Rate, [&] { return engine.second(mix, out); }, [&] { return SdlSecond(out); });
    state.SetLabel("SDL_MixAudioFormat");
  } else {
    Bench::Pair(state, Rate, [&] { return engine.second(mix, out); }, [&] { return PlainSecond(peer_mix, out); });
    state.SetLabel("plain float sum");
  }
}
BENCHMARK(BM_BrelMix2D)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BrelMix3D(benchmark::State& state) {
  Engine engine(true);
  std::vector<Flt> mix(size_t(Chunk) * 2);
  std::vector<Short> out(size_t(Chunk) * 2);
  Dbl total = 0;
  for (auto _ : state) {
    Dbl a = engine.second(mix, out);
    state.SetIterationTime(a);
    total += a;
  }
  state.counters["realtime"] = total > 0 ? Dbl(state.iterations()) / total : 0;
}
BENCHMARK(BM_BrelMix3D)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
