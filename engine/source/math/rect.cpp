#include "math/rect.h"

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

} // namespace ZR
