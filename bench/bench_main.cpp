// The benchmarks' main: Google Benchmark's own, but the exit status tells
// whether a pair failed (bench/pair.h `Fail`), which benchmark_main's does not.

#include <benchmark/benchmark.h>

#include "pair.h"

int main(int argc, char** argv) {
  ZR::Bench::CommandLineMinTime(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return ZR::Bench::Failures() ? 1 : 0;
}
