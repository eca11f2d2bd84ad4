#pragma once
// Where the benchmarks' scenes put their falling boxes: columns of ten by
// ten, layers 1.5 apart, from one unit above the floor.

#include "math/vec.h"

namespace ZR::Bench {

inline Vec BoxPlace(Int i) {
  Int layer = i / 100, k = i % 100;
  return Vec((k % 10) * 1.2f - 6, 1 + layer * 1.5f, (k / 10) * 1.2f - 6);
}

} // namespace ZR::Bench
