#pragma once
// Axis-aligned rectangles (y grows upwards) in floats and in integer cells.
// No operation reorders the corners; min > max on an axis means empty.

#include "math/vec.h"

namespace ZR {

struct Rect {
  Vec2 min, max;

  Rect() = default;
  constexpr Rect(const Vec2& min, const Vec2& max) : min(min), max(max) {}
  constexpr Rect(Flt min_x, Flt min_y, Flt max_x, Flt max_y) : min(min_x, min_y), max(max_x, max_y) {}

  // The x and y extent of the bounds of the points; the zero rectangle when
  // there are none (the mesh code passes its vertex positions).
  Bool from(const Vec* points, Int n);

  Flt w() const { return max.x - min.x; }
  Flt h() const { return max.y - min.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return Vec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }

  // Intersection bounds; disjoint rectangles leave min > max on some axis.
  Rect& operator&=(const Rect& r) {
    if (r.min.x > min.x) min.x = r.min.x;
    if (r.min.y > min.y) min.y = r.min.y;
    if (r.max.x < max.x) max.x = r.max.x;
    if (r.max.y < max.y) max.y = r.max.y;
    return *this;
  }
  // Union bounds.
  Rect& include(const Rect& r) {
    min.x = Min(min.x, r.min.x); min.y = Min(min.y, r.min.y);
    max.x = Max(max.x, r.max.x); max.y = Max(max.y, r.max.y);
    return *this;
  }
  Rect& extend(const Vec2& d) { min -= d; max += d; return *this; }
  Rect& extend(Flt e) { min -= e; max += e; return *this; }
};

// Both corners lie inside it.
struct RectI {
  IntVec2 min, max;

  RectI() = default;
  constexpr RectI(const IntVec2& min, const IntVec2& max) : min(min), max(max) {}
  constexpr RectI(Int min_x, Int min_y, Int max_x, Int max_y) : min(min_x, min_y), max(max_x, max_y) {}

  RectI& operator&=(const RectI& r) {
    if (r.min.x > min.x) min.x = r.min.x;
    if (r.min.y > min.y) min.y = r.min.y;
    if (r.max.x < max.x) max.x = r.max.x;
    if (r.max.y < max.y) max.y = r.max.y;
    return *this;
  }
};

static_assert(sizeof(Rect) == 16 && sizeof(RectI) == 16, "rectangle sizes");

inline Bool Overlaps(const Rect& a, const Rect& b) {
  return b.max.x >= a.min.x && a.max.x >= b.min.x && b.max.y >= a.min.y && a.max.y >= b.min.y;
}
inline Bool Inside(const Vec2& p, const Rect& r) {
  return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y;
}
inline Bool Inside(const IntVec2& p, const RectI& r) {
  return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y;
}

// A rectangle of width/height ratio `aspect` centred on area. mode 0 fits
// inside area, 1 covers it, 2 keeps its width, 3 (and any other) its height.
// Corners given in reverse order come back in that order.
Rect& FitAspect(Rect& out, Flt aspect, const Rect& area, Int mode);

} // namespace ZR
