// Str appends against std::u16string, and the case-insensitive compare
// against a plain case-sensitive walk.
#include <benchmark/benchmark.h>

#include <string>

#include "core/char.h"
#include "core/str.h"
#include "core/text_number.h"

using namespace ZR;

static void StrAppendChar(benchmark::State& state) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    Str s;
    for (Int i = 0; i < n; i++) s += Char(u'a' + (i & 15));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StrAppendChar)->Arg(64)->Arg(4096);

static void U16AppendChar(benchmark::State& state) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    std::u16string s;
    for (Int i = 0; i < n; i++) s += char16_t(u'a' + (i & 15));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(U16AppendChar)->Arg(64)->Arg(4096);

static void StrAppendText(benchmark::State& state) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    Str s;
    for (Int i = 0; i < n; i++) s += u"name_";
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StrAppendText)->Arg(16)->Arg(1024);

static void U16AppendText(benchmark::State& state) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    std::u16string s;
    for (Int i = 0; i < n; i++) s += u"name_";
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(U16AppendText)->Arg(16)->Arg(1024);

static void StrAppendInt(benchmark::State& state) {
  for (auto _ : state) {
    Str s;
    for (Int i = 0; i < 256; i++) s += i * 7919;
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(StrAppendInt);

static void U16AppendInt(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s;
    for (Int i = 0; i < 256; i++) {
      std::string t = std::to_string(i * 7919);
      s.append(t.begin(), t.end());
    }
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(U16AppendInt);

static void StrConcat(benchmark::State& state) {
  const Str folder(u"Data/Meshes/"), ext(u".mesh");
  for (auto _ : state) {
    Str s = folder + u"TreeOak" + ext;
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(StrConcat);

static void U16Concat(benchmark::State& state) {
  const std::u16string folder(u"Data/Meshes/"), ext(u".mesh");
  for (auto _ : state) {
    std::u16string s = folder + u"TreeOak" + ext;
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(U16Concat);

// Name lookup: case-insensitive compares of names sharing a long prefix.
static void CompareNoCase(benchmark::State& state) {
  CChar* a = u"Data/Meshes/Trees/OakLarge_03.mesh";
  CChar* b = u"data/meshes/trees/oaklarge_04.MESH";
  for (auto _ : state) benchmark::DoNotOptimize(Compare(a, b, false));
}
BENCHMARK(CompareNoCase);

static void CompareU16(benchmark::State& state) {
  std::u16string a = u"Data/Meshes/Trees/OakLarge_03.mesh";
  std::u16string b = u"Data/Meshes/Trees/OakLarge_04.mesh";
  for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(CompareU16);
