// The DSP effect chain against plain forms of the same work:
//   BM_DspChain  a ball's processor running 8 modules over 1 s of 44.1 kHz
//                stereo (in mix blocks of 1,024 frames), against the same
//                modules' process called in a plain loop: the lock and the
//                bypass test are all the processor adds.
//   BM_DspPairs  the per-frame pass over 64 balls and 32 DSP objects (every
//                pair linked, each link updated), against the same links in
//                a sorted std::vector found by std::lower_bound and updated
//                by the same calls: the pool of links and its search.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/pair.h"
#include "game/items/dsp_effects.h"

namespace ZR {
namespace {

struct Ball : dspBall {
  explicit Ball(const Vec& p) { dspPos = p; }
};

struct Dsp : dspSource {
  netItem item;
  Dsp(Int type, Flt range, const Vec& p) {
    item.range = range;
    for (Int i = 0; i < 7; i++) item.parameters[i] = 0.2f + 0.05f * Flt(i);
    params = &item;
    effectType = type;
    dspPos = p;
  }
};

void BM_DspChain(benchmark::State& state) {
  Ball ball(Vec(0));
  std::vector<std::unique_ptr<Dsp>> dsps;
  const Int types[8] = {0, 1, 2, 3, 4, 6, 7, 9};
  for (Int i = 0; i < 8; i++) dsps.push_back(std::make_unique<Dsp>(types[i], 1, Vec(0.1f * Flt(i), 0, 0)));
  updateDspEffects(0.01f);
  ball.processor.sortByDistance();

  constexpr Int Frames = 44100, Block = 1024;
  std::vector<Flt> ours(Frames * 2), peer(Frames * 2);
  for (Int i = 0; i < Frames * 2; i++) ours[size_t(i)] = peer[size_t(i)] = Flt((i * 37) % 200 - 100) * 0.005f;
  std::vector<dspEffect*> chain(ball.processor.chain.begin(), ball.processor.chain.end());

  Bench::Pair(
      state, Frames,
      [&] {
        for (Int at = 0; at < Frames; at += Block) {
          Brel::DSP::buffer b{ours.data() + at * 2, Min(Block, Frames - at), 2, 44100};
          ball.processor.process(b);
        }
        benchmark::DoNotOptimize(ours.data());
      },
      [&] {
        for (Int at = 0; at < Frames; at += Block) {
          Brel::DSP::buffer b{peer.data() + at * 2, Min(Block, Frames - at), 2, 44100};
          for (dspEffect* e : chain) e->module->process(b);
        }
        benchmark::DoNotOptimize(peer.data());
      },
      Bench::Timer::Thread);
  dsps.clear();
}
ZR_PAIR(BM_DspChain);

// The plain pass: the same pairs and the same link calls, the links in a
// sorted std::vector.
struct PlainPass {
  struct Less {
    Bool operator()(const std::unique_ptr<dspEffect>& e, const std::pair<dspBall*, dspSource*>& k) const {
      return e->ball != k.first ? std::less<dspBall*>()(e->ball, k.first) : std::less<dspSource*>()(e->dsp, k.second);
    }
  };
  std::vector<std::unique_ptr<dspEffect>> links;

  void run(const std::vector<dspBall*>& balls, const std::vector<dspSource*>& dsps, Flt frame_time) {
    for (auto b = balls.rbegin(); b != balls.rend(); ++b)
      for (auto d = dsps.rbegin(); d != dsps.rend(); ++d) {
        if (!(Dist((*b)->dspPos, (*d)->dspPos) < (*d)->reach())) continue;
        std::pair<dspBall*, dspSource*> key(*b, *d);
        auto at = std::lower_bound(links.begin(), links.end(), key, Less());
        if (at != links.end() && (*at)->ball == *b && (*at)->dsp == *d) continue;
        auto e = std::make_unique<dspEffect>();
        e->link(**b, **d);
        links.insert(at, std::move(e));
      }
    for (auto e = links.rbegin(); e != links.rend(); ++e) {
      dspEffect& link = **e;
      link.setActive(link.distance() < link.radius());
      link.applyBypass();
      if (link.active) link.update(frame_time);
    }
  }
  ~PlainPass() {
    for (auto& e : links) e->unlink();
  }
};

void BM_DspPairs(benchmark::State& state) {
  std::vector<std::unique_ptr<Ball>> balls;
  std::vector<std::unique_ptr<Dsp>> dsps;
  std::vector<dspBall*> ball_list;
  std::vector<dspSource*> dsp_list;
  for (Int i = 0; i < 64; i++) {
    balls.push_back(std::make_unique<Ball>(Vec(Flt(i % 8) * 0.5f, 0, Flt(i / 8) * 0.5f)));
    ball_list.push_back(balls.back().get());
  }
  for (Int i = 0; i < 32; i++) {
    dsps.push_back(std::make_unique<Dsp>(1 + i % 2, 1.1f, Vec(Flt(i % 4), 0.5f, Flt(i / 4) * 0.5f)));
    dsp_list.push_back(dsps.back().get());
  }
  PlainPass plain;
  updateDspEffects(0.01f);
  plain.run(ball_list, dsp_list, 0.01f);
  constexpr Int Frames = 16;

  Bench::Pair(
      state, Frames * 64 * 32,
      [&] {
        for (Int f = 0; f < Frames; f++) updateDspEffects(0.01f);
      },
      [&] {
        for (Int f = 0; f < Frames; f++) plain.run(ball_list, dsp_list, 0.01f);
      },
      Bench::Timer::Thread);
  state.counters["links"] = Flt(dspEffects::links.elms());
}
ZR_PAIR(BM_DspPairs);

} // namespace
} // namespace ZR
