// Numbers, vectors and colours read from text, 8-bit and wide.
#include "fuzz/fuzz.h"

#include "core/calc_value.h"
#include "core/text_number.h"
#include "math/color.h"
#include "math/vec.h"

using namespace ZR;

// No result is compared: a run passes when every parser returns, whatever it made of the text.
ZR_FUZZ_TARGET(data, size) {
  Str text = Fuzz::Text(data, size);
  CalcValue value;
  TextValue(text(), value);
  TextValue(text(), value, false);
  Str8 narrow = text;
  TextValue(narrow(), value);
  TextInt(text());
  TextInt(narrow());
  TextFlt(text());
  TextBool(text());
  CalcValue values[4];
  // The count must not exceed the size of values, as the parser gets only a pointer.
  TextValues(text(), values, 4);
  TextVec(text());
  TextIntVec2(text());
  TextColor(text());
}

ZR_FUZZ_SEEDS(seeds) {
  // 1e400 is beyond the range of a double, which ends near 1.8e308.
  for (const char* text : {"-12345", "0x1F", "3.25e-7", "true", "1, 2.5, -3", "255 128 0 64", "#FF8800", "1e400"})
    seeds.add(text, Fuzz::TextSeed(text));
}
