#pragma once
// Axis-aligned rectangles (y grows upwards) in floats and in integer cells,
// and a uniform grid over a rectangle. No operation reorders the corners;
// min > max on an axis means empty. The drawing members are the renderer's
// (declared here, defined in its library).

#include "math/vec.h"

namespace ZR {

struct Color;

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
  Rect& extend(Flt x, Flt y) { return extend(Vec2(x, y)); }
  Rect& extendX(Flt d) { min.x -= d; max.x += d; return *this; }
  Rect& extendY(Flt d) { min.y -= d; max.y += d; return *this; }
  // Per axis, a point below min moves min, else one above max moves max:
  // one side only, even on an inverted rectangle.
  Rect& include(const Vec2& p) { return includeX(p.x).includeY(p.y); }
  Rect& includeX(Flt x) {
    if (x < min.x) min.x = x;
    else if (x > max.x) max.x = x;
    return *this;
  }
  Rect& includeY(Flt y) {
    if (y < min.y) min.y = y;
    else if (y > max.y) max.y = y;
    return *this;
  }
  // min lowered to lo and max raised to hi, each on its own.
  Rect& includeX(Flt lo, Flt hi) { min.x = Min(min.x, lo); max.x = Max(max.x, hi); return *this; }
  Rect& includeY(Flt lo, Flt hi) { min.y = Min(min.y, lo); max.y = Max(max.y, hi); return *this; }
  Rect& swapY() { Swap(min.y, max.y); return *this; }

  // Immediate drawing in screen units. Filled: one strip; outline: a line
  // loop half a pixel inside, so that the lines fall on the rectangle's own
  // pixels. drawBorder: a frame of width inside the rectangle; drawFade:
  // filled with inner, fading to outer across a border of width.
  void draw(const Color& color, Bool fill = true) const;
  void drawBorder(const Color& color, Flt width) const;
  void drawFade(const Color& inner, const Color& outer, Flt width) const;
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
  RectI& extend(Int e) { min -= e; max += e; return *this; }
  RectI& include(const IntVec2& p) {
    if (p.x < min.x) min.x = p.x;
    else if (p.x > max.x) max.x = p.x;
    if (p.y < min.y) min.y = p.y;
    else if (p.y > max.y) max.y = p.y;
    return *this;
  }
  RectI& includeX(Int lo, Int hi) { min.x = Min(min.x, lo); max.x = Max(max.x, hi); return *this; }
  RectI& includeY(Int lo, Int hi) { min.y = Min(min.y, lo); max.y = Max(max.y, hi); return *this; }
};

static_assert(sizeof(Rect) == 16 && sizeof(RectI) == 16, "rectangle sizes");

inline Bool Overlaps(const Rect& a, const Rect& b) {
  return b.max.x >= a.min.x && a.max.x >= b.min.x && b.max.y >= a.min.y && a.max.y >= b.min.y;
}
// Touching edges count as overlap.
inline Bool Cuts(const RectI& a, const RectI& b) {
  return b.max.x >= a.min.x && b.min.x <= a.max.x && b.max.y >= a.min.y && b.min.y <= a.max.y;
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

// nx x ny equal cells over rect (vertex welding sorts points into them).
// set aims at about `cells` cells of near-square shape, at most 255 a side;
// a long thin rectangle (one side 25 times the other, or no area) gets one
// row or column. cell clamps a point outside to the nearest cell; an axis
// of zero cell size (no extent) always gives 0.
struct RectGrid {
  Int nx = 1, ny = 1;
  Vec2 cellSize{0, 0};
  Rect rect{0, 0, 0, 0};

  RectGrid& set(const Rect& rect, Int cells);
  IntVec2 cell(const Vec2& pos) const;
};

} // namespace ZR
