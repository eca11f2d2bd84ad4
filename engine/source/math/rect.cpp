#include "math/rect.h"

#include <cmath>

namespace ZR {

Bool Rect::from(const Vec* points, Int n) {
  Vec lo, hi;
  if (!Bounds(points, n, lo, hi)) { min.zero(); max.zero(); return false; }
  min.set(lo.x, lo.y);
  max.set(hi.x, hi.y);
  return true;
}

Rect& FitAspect(Rect& out, Flt aspect, const Rect& area, Int mode) {
  out = area;
  Bool fx = out.min.x > out.max.x, fy = out.min.y > out.max.y;
  if (fx) Swap(out.min.x, out.max.x);
  if (fy) Swap(out.min.y, out.max.y);
  Flt w = out.max.x - out.min.x, h = out.max.y - out.min.y;
  if (mode == 0) mode = (aspect > w / h) ? 2 : 3;
  else if (mode == 1) mode = (aspect < w / h) ? 2 : 3;
  if (mode == 2) {
    Flt d = (w / aspect - h) * 0.5f;
    out.min.y -= d; out.max.y += d;
  } else {
    Flt d = (h * aspect - w) * 0.5f;
    out.min.x -= d; out.max.x += d;
  }
  if (fx) Swap(out.min.x, out.max.x);
  if (fy) Swap(out.min.y, out.max.y);
  return out;
}

/******************************************************************************/
// RectGrid

namespace {

// Cells along one axis: the count clamped to 1..255 while still a float, so
// that a huge quotient (a tiny rectangle) gives 255 instead of an undefined
// conversion, and NaN gives 1.
Int GridCells(Flt n) { return (n >= 255) ? 255 : (n >= 1.5f) ? Round(n) : 1; }

// The cell of a distance along an axis: clamped while still a float (0/0
// and infinities included); a zero cell size gives 0.
Int GridCell(Flt d, Flt cell, Int n) {
  if (cell == 0) return 0;
  Flt f = d / cell;
  if (!(f > 0)) return 0;
  return (f >= Flt(n - 1)) ? n - 1 : Int(f);
}

} // namespace

RectGrid& RectGrid::set(const Rect& r, Int cells) {
  Flt w = r.w(), h = r.h();
  if (Max(w, h) >= 25 * Min(w, h)) {
    nx = (w > h) ? Min(cells, 255) : 1;
    ny = (w > h) ? 1 : Min(cells, 255);
    nx = Max(nx, 1), ny = Max(ny, 1);
  } else {
    Flt q = Flt(cells) / (w * h);
    Flt s = (q > 0) ? std::sqrt(q) : 0;
    nx = GridCells(s * w);
    ny = GridCells(s * h);
  }
  cellSize.set(w / Flt(nx), h / Flt(ny));
  rect = r;
  return *this;
}

IntVec2 RectGrid::cell(const Vec2& pos) const {
  return IntVec2(GridCell(pos.x - rect.min.x, cellSize.x, nx), GridCell(pos.y - rect.min.y, cellSize.y, ny));
}

} // namespace ZR
