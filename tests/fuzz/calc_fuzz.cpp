// The calculator's expression evaluator.
#include "fuzz/fuzz.h"

#include "core/calc_value.h"
#include "core/str.h"
#include "math/calc.h"

using namespace ZR;

// Evaluates the input as an expression twice, first as wide text and then converted to narrow
// characters, with both calls writing into the same reused result.
ZR_FUZZ_TARGET(data, size) {
  Str text = Fuzz::Text(data, size);
  CalcValue result;
  Calculate(result, text());
  Str8 narrow = text;
  Calculate(result, narrow());
}

ZR_FUZZ_SEEDS(seeds) {
  for (const char* text : {"1+2*3", "-(4 - 2.5) / 0", "sqrt(16) + sin(pi/2)", "max(1, 7, 3)", "vec(1,2,3) * 2",
                           "2^10 % 7", "0x10 | 3 << 2", "!1 && 0 || 1"})
    seeds.add(text, Fuzz::TextSeed(text));
}
