#pragma once
// Pairs: our code and its peer (the plain library or std equivalent) timed in
// one benchmark, alternately, batch by batch. On a shared, loaded machine two
// separate benchmarks see different loads; two batches run back to back see
// nearly the same, so their ratio holds where the absolute times wander.
//
// Each iteration runs one batch of each side, the first side alternating
// from one iteration to the next. A side is a callable: either it returns
// nothing and is timed as a whole, or it returns the seconds it measured
// itself (to leave its setup out). The iteration time is ours (register with
// ZR_PAIR, which asks for manual time); the counters are both sides' median
// time per item in nanoseconds and "ratio", the median of the per-iteration
// ratios ours / peer, so a stall that hits one batch does not move it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

namespace ZR::Bench {

using Clock = std::chrono::steady_clock;

template <typename F> double Seconds(F& f) {
  if constexpr (std::is_same_v<decltype(f()), double>) {
    return f();
  } else {
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  auto mid = v.begin() + ptrdiff_t(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// Fills the counters from the seconds of each side per iteration.
inline void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& peer, double items) {
  std::vector<double> ratio(ours.size());
  for (size_t i = 0; i < ours.size(); i++) ratio[i] = peer[i] > 0 ? ours[i] / peer[i] : 0;
  state.counters["ours_ns"] = Median(ours) / items * 1e9;
  state.counters["peer_ns"] = Median(peer) / items * 1e9;
  state.counters["ratio"] = Median(ratio);
  state.SetItemsProcessed(int64_t(double(state.iterations()) * items));
}

// items: operations in one batch of each side (for the per-item counters).
template <typename Ours, typename Peer> void Pair(benchmark::State& state, double items, Ours ours, Peer peer) {
  std::vector<double> a, b;
  bool peer_first = false;
  for (auto _ : state) {
    double x, y;
    if (peer_first) {
      y = Seconds(peer);
      x = Seconds(ours);
    } else {
      x = Seconds(ours);
      y = Seconds(peer);
    }
    peer_first = !peer_first;
    state.SetIterationTime(x);
    a.push_back(x);
    b.push_back(y);
  }
  Report(state, a, b, items);
}

// A team of threads that run one batch together: run(body) starts body(t)
// on every thread t at once and returns the wall time until the last one is
// done. The threads live as long as the team, so starting them is not timed.
class Team {
 public:
  explicit Team(int threads) : start_(threads + 1), done_(threads + 1) {
    for (int t = 0; t < threads; t++)
      threads_.emplace_back([this, t] {
        for (;;) {
          start_.arrive_and_wait();
          if (quit_) return;
          body_(t);
          done_.arrive_and_wait();
        }
      });
  }
  ~Team() {
    quit_ = true;
    start_.arrive_and_wait();
    for (auto& t : threads_) t.join();
  }
  template <typename Body> double run(Body body) {
    body_ = body;
    auto t0 = Clock::now();
    start_.arrive_and_wait();
    done_.arrive_and_wait();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }

 private:
  std::barrier<> start_, done_;
  std::function<void(int)> body_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

} // namespace ZR::Bench

#define ZR_PAIR(fn) BENCHMARK(fn)->UseManualTime()
