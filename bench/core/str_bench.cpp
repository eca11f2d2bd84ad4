// Str against std::u16string, in pairs (bench/pair.h, this thread's CPU
// time): appends of characters, texts and numbers, concatenation, and the
// case-insensitive compare against a plain walk that folds ASCII letters.

#include <string>

#include "core/char.h"
#include "core/str.h"
#include "core/text_number.h"
#include "pair.h"

using namespace ZR;
using namespace ZR::Bench;

namespace {

// Builds so many fresh strings of n appends that a batch holds about 64K.
template <typename S, typename Add> void Build(Int n, Add add) {
  for (Int r = Max(1, 65536 / n); r > 0; --r) {
    S s;
    for (Int i = 0; i < n; i++) add(s, i);
    benchmark::DoNotOptimize(s.data());
  }
}
double Items(Int n) { return double(Max(1, 65536 / n)) * n; }

void StrAppendChar(benchmark::State& state) {
  const Int n = Int(state.range(0));
  Pair(state, Items(n),
       [&] { Build<Str>(n, [](Str& s, Int i) { s += Char(u'a' + (i & 15)); }); },
       [&] { Build<std::u16string>(n, [](std::u16string& s, Int i) { s += char16_t(u'a' + (i & 15)); }); }, Timer::Thread);
}
ZR_PAIR(StrAppendChar)->Arg(64)->Arg(4096);

void StrAppendText(benchmark::State& state) {
  const Int n = Int(state.range(0));
  Pair(state, Items(n),
       [&] { Build<Str>(n, [](Str& s, Int) { s += u"name_"; }); },
       [&] { Build<std::u16string>(n, [](std::u16string& s, Int) { s += u"name_"; }); }, Timer::Thread);
}
ZR_PAIR(StrAppendText)->Arg(16)->Arg(1024);

void StrAppendInt(benchmark::State& state) {
  Pair(state, Items(256),
       [&] { Build<Str>(256, [](Str& s, Int i) { s += i * 7919; }); },
       [&] {
         Build<std::u16string>(256, [](std::u16string& s, Int i) {
           std::string t = std::to_string(i * 7919);
           s.append(t.begin(), t.end());
         });
       }, Timer::Thread);
}
ZR_PAIR(StrAppendInt);

constexpr Int Batch = 4096;

// Over 1.2 (1.3 to 2.1 from run to run): both sides allocate twice, but ours sizes the first
// join exactly (its documented capacity rule) so the second grows it by a
// reallocation into a larger block, copying, where std's first string
// already has room from its doubling growth and its second append is in
// place. Giving joins slack would change the capacity every caller and
// test relies on.
void StrConcat(benchmark::State& state) {
  const Str folder(u"Data/Meshes/"), ext(u".mesh");
  const std::u16string std_folder(u"Data/Meshes/"), std_ext(u".mesh");
  Pair(state, Batch,
       [&] {
         for (Int i = 0; i < Batch; i++) {
           Str s = folder + u"TreeOak" + ext;
           benchmark::DoNotOptimize(s.data());
         }
       },
       [&] {
         for (Int i = 0; i < Batch; i++) {
           std::u16string s = std_folder + u"TreeOak" + std_ext;
           benchmark::DoNotOptimize(s.data());
         }
       }, Timer::Thread);
}
ZR_PAIR(StrConcat);

// Name lookup: case-insensitive compares of names sharing a long prefix.
void StrCompareNoCase(benchmark::State& state) {
  CChar* a = u"Data/Meshes/Trees/OakLarge_03.mesh";
  CChar* b = u"data/meshes/trees/oaklarge_04.MESH";
  Pair(state, Batch,
       [&] {
         for (Int i = 0; i < Batch; i++) {
           benchmark::DoNotOptimize(a);
           benchmark::DoNotOptimize(Compare(a, b, false));
         }
       },
       [&] {
         for (Int i = 0; i < Batch; i++) {
           benchmark::DoNotOptimize(a);
           Int r = 0;
           for (Int k = 0;; k++) {
             char16_t x = a[k], y = b[k];
             if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
             if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
             if (x != y || !x) {
               r = (x > y) - (x < y);
               break;
             }
           }
           benchmark::DoNotOptimize(r);
         }
       }, Timer::Thread);
}
ZR_PAIR(StrCompareNoCase);

} // namespace
