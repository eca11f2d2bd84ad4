#pragma once
// Smooth motion of a vector received at irregular intervals (positions of
// remote objects): each new target starts a blend from where the value is
// now, paced by an IntervalEstimator. Header-only, over the math library's
// inline vector arithmetic.

#include "core/time.h"
#include "math/vec.h"

namespace ZR {

struct VecInterpolator {
  Vec value{0, 0, 0};
  Vec from{0, 0, 0};
  Vec to{0, 0, 0};

  // A new target arrived; est has progressed to where the blend stands now.
  void add(const Vec& target, const IntervalEstimator& est) {
    if (est.first) {
      value = from = to = target;
      return;
    }
    value = from + (to - from) * est.frac;
    from = value;
    to = target;
  }
};

} // namespace ZR
