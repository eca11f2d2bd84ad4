#pragma once
// Wall time of one run of a piece of work, for the ratio counters of the
// benchmark pairs: one warm-up run, then whole runs until 0.3 s have passed.

#include <chrono>

#include "core/types.h"

namespace ZR {

template <typename FN> Dbl SecondsPerRun(FN fn) {
  using Clock = std::chrono::steady_clock;
  fn();
  Int runs = 0;
  auto start = Clock::now();
  Dbl elapsed = 0;
  do {
    fn();
    ++runs;
    elapsed = std::chrono::duration<Dbl>(Clock::now() - start).count();
  } while (elapsed < 0.3);
  return elapsed / runs;
}

} // namespace ZR
