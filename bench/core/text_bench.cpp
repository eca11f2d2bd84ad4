// Reading long texts: a TextFile line and a TextTree value against
// std::getline over the same bytes (kept open on both sides), widened to
// UTF-16; in pairs (bench/pair.h, this thread's CPU time). Both must stay
// linear in the length.

#include <sstream>
#include <string>

#include "core/text_tree.h"
#include "pair.h"

namespace {

using namespace ZR;
using namespace ZR::Bench;

void Widen(const std::string& s, std::u16string& w) {
  w.resize(s.size());
  for (size_t i = 0; i < s.size(); i++) w[i] = char16_t(Byte(s[i]));
}

std::u16string Widen(const std::string& s) {
  std::u16string w;
  Widen(s, w);
  return w;
}

// One node whose back-quoted value holds n characters with a line feed
// escape every 64 characters.
std::string LongValue(Int n) {
  std::string s = "a=`";
  for (Int i = 0; i < n; i++) s += (i % 64 == 63) ? "~n" : "x";
  s += "`";
  return s;
}

void TextTreeLongValue(benchmark::State& state) {
  const std::string text = LongValue(Int(state.range(0)));
  std::istringstream in(text);
  Pair(state, Dbl(text.size()),
       [&] {
         TextFile f;
         f.readMem(text.data(), Int(text.size()), Int(TextEncoding::Ansi));
         TextTree t;
         benchmark::DoNotOptimize(t.load(f));
       },
       [&] {
         in.clear();
         in.seekg(0);
         std::string name, value;
         std::getline(in, name, '`');
         std::getline(in, value, '`');
         std::u16string w = Widen(value);
         benchmark::DoNotOptimize(w.data());
       }, Timer::Thread);
}
ZR_PAIR(TextTreeLongValue)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// Reads the first line of text (all: every line) with a TextFile, and the
// same with std::getline from in, widening each line into a kept string.
void OurLines(const std::string& text, Bool all) {
  TextFile f;
  f.readMem(text.data(), Int(text.size()), Int(TextEncoding::Ansi));
  Str line;
  do {
    f.getLine(line);
    benchmark::DoNotOptimize(line());
  } while (all && !f.end());
}

void StdLines(std::istringstream& in, Bool all) {
  in.clear();
  in.seekg(0);
  std::string line;
  std::u16string w;
  while (std::getline(in, line)) {
    Widen(line, w);
    benchmark::DoNotOptimize(w.data());
    if (!all) break;
  }
}

void TextFileLongLine(benchmark::State& state) {
  std::string text(size_t(state.range(0)), 'x');
  text += "\r\n";
  std::istringstream in(text);
  Pair(state, Dbl(text.size()), [&] { OurLines(text, false); }, [&] { StdLines(in, false); }, Timer::Thread);
}
ZR_PAIR(TextFileLongLine)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// Many short lines of a typical settings file.
void TextFileShortLines(benchmark::State& state) {
  std::string text;
  for (Int i = 0; i < 4096; i++) text += "\tname_" + std::to_string(i) + " = value " + std::to_string(i * 7) + "\r\n";
  std::istringstream in(text);
  Pair(state, 4096, [&] { OurLines(text, true); }, [&] { StdLines(in, true); }, Timer::Thread);
}
ZR_PAIR(TextFileShortLines);

} // namespace
