#pragma once
// Pairs: our code and its peer (the plain library, std, or a hand-written
// loop doing the same work) timed in one benchmark, alternately, batch by
// batch. On a shared, loaded machine two separate benchmarks see different
// loads; two batches run back to back see nearly the same, so their ratio
// holds where the absolute times wander. Every pair of the project goes
// through `Pair`, so all ratios mean the same thing.
//
// Each iteration runs one batch of each side, the first side alternating
// from one iteration to the next. A side is a callable: either it returns
// nothing and is timed as a whole, or it returns the seconds it measured
// itself with a `Stopwatch` on the pair's timer (to leave its set-up out).
// The iteration time is ours (register with ZR_PAIR, which asks for manual
// time); the counters are both sides' median time per item in nanoseconds
// ("ours_ns", "peer_ns") and "ratio", the median of the per-iteration ratios
// ours / peer, so a stall that hits one batch does not move it.
//
// Timers: pairs whose sides run on other threads (a pool, a team, a
// device's workers) or wait (sockets, disks) time the wall clock; pairs that
// compute on the calling thread alone may time its CPU time, which leaves
// out what other processes take from it on a busy machine.
//
// `PairOverBase` times a third side beside the two, a baseline whose cost
// is part of the peer's but not of the work compared (the upload, draw and
// read-back around a GPU decode): it adds "base_ns" and "ratio_corrected",
// the median of ours / (peer - base). scripts/bench shows every "ratio_<x>"
// counter as a row of its own.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace ZR::Bench {

using Clock = std::chrono::steady_clock;

enum class Timer {
  Wall,    // the steady clock
  Thread,  // the calling thread's CPU time (user and system)
};

inline double Now(Timer timer) {
  if (timer == Timer::Thread) {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Seconds since it was made (or restarted), on one timer.
class Stopwatch {
 public:
  explicit Stopwatch(Timer timer = Timer::Wall) : timer_(timer), start_(Now(timer)) {}
  void restart() { start_ = Now(timer_); }
  double seconds() const { return Now(timer_) - start_; }

 private:
  Timer timer_;
  double start_;
};

template <typename F> double Seconds(F& f, Timer timer) {
  if constexpr (std::is_same_v<decltype(f()), double>) {
    return f();
  } else {
    Stopwatch watch(timer);
    f();
    return watch.seconds();
  }
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  auto mid = v.begin() + ptrdiff_t(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// The median of a[i] / b[i] over the iterations where b[i] is positive (0
// when it never is: a corrected time lost in the noise).
inline double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratio;
  for (size_t i = 0; i < a.size(); i++)
    if (b[i] > 0) ratio.push_back(a[i] / b[i]);
  return Median(ratio);
}

// A pair whose sides did not do the same work (pictures that differ,
// results that disagree) measured nothing worth a ratio: `Fail` ends it with
// an error, and the executable's exit status (bench_main.cpp) is non-zero
// after such a run, so the build's smoke run of the benchmarks fails on it
// rather than printing a counter nobody reads.
inline int& Failures() {
  static int n = 0;
  return n;
}
inline void Fail(benchmark::State& state, const char* why) {
  Failures()++;
  state.SkipWithError(why);
}
// The share (0..1) of the output where both sides agree, as the "same"
// counter; below least the pair fails.
inline void RequireSame(benchmark::State& state, double share, double least) {
  state.counters["same"] = share;
  if (share < least) Fail(state, "the two sides drew different pictures");
}

// Fills the counters from the seconds of each side per iteration.
inline void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& peer, double items) {
  state.counters["ours_ns"] = Median(ours) / items * 1e9;
  state.counters["peer_ns"] = Median(peer) / items * 1e9;
  state.counters["ratio"] = MedianRatio(ours, peer);
  state.SetItemsProcessed(int64_t(double(state.iterations()) * items));
}

// Runs the sides in turn, each iteration starting one further along, and
// keeps each side's seconds per iteration; ours (the first) is the
// iteration's time. One untimed batch of each side goes first: a side's
// first batch pays what happens once (the driver compiling its shaders at
// the first draw, memory touched for the first time), and a benchmark whose
// batches are long runs a single timed iteration, whose first side would
// carry all of it.
template <typename... Sides>
void Alternate(benchmark::State& state, Timer timer, std::vector<double> (&seconds)[sizeof...(Sides)], Sides&... sides) {
  constexpr size_t n = sizeof...(Sides);
  std::function<double()> side[n] = {[&sides, timer] { return Seconds(sides, timer); }...};
  for (size_t s = 0; s < n; s++) side[s]();
  size_t first = 0;
  for (auto _ : state) {
    double t[n];
    for (size_t k = 0; k < n; k++) {
      size_t s = (first + k) % n;
      t[s] = side[s]();
    }
    first = (first + 1) % n;
    state.SetIterationTime(t[0]);
    for (size_t s = 0; s < n; s++) seconds[s].push_back(t[s]);
  }
}

// items: operations in one batch of each side (for the per-item counters).
template <typename Ours, typename Peer>
void Pair(benchmark::State& state, double items, Ours ours, Peer peer, Timer timer = Timer::Wall) {
  std::vector<double> seconds[2];
  Alternate(state, timer, seconds, ours, peer);
  Report(state, seconds[0], seconds[1], items);
}

// The same with sides that do one operation each: a batch calls each side
// batch times (items are those calls).
// The loop costs little beside an operation of a few cycles: the count is
// a copy (a side that clobbers memory, as benchmark::DoNotOptimize does,
// need not read it again every call) and the loop is unrolled.
template <typename Ours, typename Peer>
void PairEach(benchmark::State& state, int batch, Ours ours, Peer peer, Timer timer = Timer::Wall) {
  Pair(
      state, double(batch),
      [&ours, batch] {
#pragma GCC unroll 8
        for (int i = 0; i < batch; i++) ours();
      },
      [&peer, batch] {
#pragma GCC unroll 8
        for (int i = 0; i < batch; i++) peer();
      },
      timer);
}

template <typename Ours, typename Peer, typename Base>
void PairOverBase(benchmark::State& state, double items, Ours ours, Peer peer, Base base, Timer timer = Timer::Wall) {
  std::vector<double> seconds[3];
  Alternate(state, timer, seconds, ours, peer, base);
  Report(state, seconds[0], seconds[1], items);
  std::vector<double> work(seconds[1].size());
  for (size_t i = 0; i < work.size(); i++) work[i] = seconds[1][i] - seconds[2][i];
  state.counters["base_ns"] = Median(seconds[2]) / items * 1e9;
  state.counters["ratio_corrected"] = MedianRatio(seconds[0], work);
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
    Stopwatch watch;
    start_.arrive_and_wait();
    done_.arrive_and_wait();
    return watch.seconds();
  }

 private:
  std::barrier<> start_, done_;
  std::function<void(int)> body_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// A benchmark's own minimum time: ->Apply(OwnMinTime<1>) where
// ->MinTime(1) would stand. Google Benchmark lets a benchmark's own time
// win over --benchmark_min_time, so the build's smoke run (0.001 s) would
// still spend the whole time on it, and scripts/bench --min-time would
// leave it out; main hands the command line's time to these.
inline std::vector<benchmark::internal::Benchmark*>& OwnMinTimes() {
  static std::vector<benchmark::internal::Benchmark*> benchmarks;
  return benchmarks;
}
template <int Seconds> void OwnMinTime(benchmark::internal::Benchmark* b) {
  b->MinTime(Seconds);
  OwnMinTimes().push_back(b);
}
// Before benchmark::Initialize takes the flags out of argv: a minimum time
// in seconds on the command line becomes those benchmarks' own.
inline void CommandLineMinTime(int argc, char** argv) {
  const std::string_view flag = "--benchmark_min_time=";
  for (int i = 1; i < argc; i++) {
    std::string_view arg = argv[i];
    if (arg.substr(0, flag.size()) != flag) continue;
    const char* value = argv[i] + flag.size();
    char* end = nullptr;
    double seconds = std::strtod(value, &end);
    if (end == value || !(seconds > 0) || (*end && std::string_view(end) != "s")) continue;  // not seconds
    for (benchmark::internal::Benchmark* b : OwnMinTimes()) b->MinTime(seconds);
  }
}

} // namespace ZR::Bench

#define ZR_PAIR(fn) BENCHMARK(fn)->UseManualTime()
