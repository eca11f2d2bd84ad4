// Reading long texts: TextTree values and TextFile lines against a plain
// std::string scan of the same bytes. Both must stay linear in the length.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "core/text_tree.h"

namespace {

using namespace ZR;

// One node whose back-quoted value holds n characters with a line feed escape
// every 64 characters.
std::string LongValue(Int n) {
  std::string s = "a=`";
  for (Int i = 0; i < n; i++) s += (i % 64 == 63) ? "~n" : "x";
  s += "`";
  return s;
}

void BM_TextTreeLongValue(benchmark::State& state) {
  std::string text = LongValue(Int(state.range(0)));
  for (auto _ : state) {
    TextFile f;
    f.readMem(text.data(), Int(text.size()), Int(TextEncoding::Ansi));
    TextTree t;
    benchmark::DoNotOptimize(t.load(f));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TextTreeLongValue)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// The same scan into a std::u16string: escapes turned into their characters.
void BM_StdLongValue(benchmark::State& state) {
  std::string text = LongValue(Int(state.range(0)));
  for (auto _ : state) {
    std::u16string value;
    for (size_t i = 3; i + 1 < text.size(); i++) {
      char c = text[i];
      if (c == '~') c = text[++i] == 'n' ? '\n' : text[i];
      value += char16_t(Byte(c));
    }
    benchmark::DoNotOptimize(value.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StdLongValue)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void BM_TextFileLongLine(benchmark::State& state) {
  std::string text(size_t(state.range(0)), 'x');
  text += "\r\n";
  for (auto _ : state) {
    TextFile f;
    f.readMem(text.data(), Int(text.size()), Int(TextEncoding::Ansi));
    Str line;
    f.getLine(line);
    benchmark::DoNotOptimize(line());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TextFileLongLine)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void BM_StdGetline(benchmark::State& state) {
  std::string text(size_t(state.range(0)), 'x');
  text += "\r\n";
  for (auto _ : state) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StdGetline)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

} // namespace
