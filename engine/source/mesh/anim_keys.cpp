// Key evaluation: the keys around a time, the fraction between them, and the
// value, linear or Catmull-Rom through the two neighbours. A looping track
// wraps from its last key to its first across the end of the animation.

#include "mesh/animation.h"

namespace ZR {

namespace {

// Where a time falls: one key's value (single), or between prev and next at f,
// with the neighbours that shape a Catmull-Rom curve.
struct Span {
  Int single = -1;
  Int before, prev, next, after;
  Flt f;
};

template <typename KEY> Bool Locate(const Mems<KEY>& keys, const AnimParams& p, Span& s) {
  Int n = keys.elms();
  if (!n) return false;
  if (n == 1) {
    s.single = 0;
    return true;
  }
  // The first key later than the time.
  Int lo = 0, hi = n;
  while (lo < hi) {
    Int mid = (lo + hi) / 2;
    if (keys[mid].time <= p.time) lo = mid + 1;
    else hi = mid;
  }
  s.next = lo;
  s.prev = lo - 1;
  Flt span;
  if (s.prev < 0 || s.next == n) {
    Int end = (s.prev < 0) ? 0 : n - 1;  // the key held without looping
    if (!p.loop) {
      s.single = end;
      return true;
    }
    s.prev = n - 1;
    s.next = 0;
    span = p.length - keys[n - 1].time + keys[0].time;
    if (!span) {
      s.single = end;
      return true;
    }
    s.f = (p.time - keys[n - 1].time + ((end == 0) ? p.length : 0)) / span;
  } else {
    span = keys[s.next].time - keys[s.prev].time;
    if (!span) {  // keys sharing a time: the earlier one
      s.single = s.prev;
      return true;
    }
    s.f = (p.time - keys[s.prev].time) / span;
  }
  if (p.loop) {
    s.before = (s.prev + n - 1) % n;
    s.after = (s.next + 1) % n;
    // A last key that repeats the first one a length later closes the loop;
    // it is the same point, so the curve takes the key beyond it.
    if (Equal(keys[n - 1].time, p.length + keys[0].time)) {
      if (s.prev == 0) s.before = n - 2;
      if (s.next == n - 1) s.after = 1;
    }
  } else {
    s.before = Max(s.prev - 1, 0);
    s.after = Min(s.next + 1, n - 1);
  }
  return true;
}

// The value between prev and next of the vectors get(i) of the keys.
template <typename GET> Vec Blend(const Span& s, const AnimParams& p, GET get) {
  Vec a = get(s.prev), b = get(s.next);
  if (p.linear) return a + (b - a) * s.f;
  return LerpCatmullRom(get(s.before), a, b, get(s.after), s.f);
}

} // namespace

Bool AnimKeys::orn(Orient& o, const AnimParams& p) const {
  Span s;
  if (!Locate(orns, p, s)) return false;
  if (s.single >= 0) {
    o = orns[s.single].orn;
    return true;
  }
  // dir and perp follow their own curves and are squared up afterwards.
  o.dir = Blend(s, p, [&](Int i) { return orns[i].orn.dir; });
  o.perp = Blend(s, p, [&](Int i) { return orns[i].orn.perp; });
  o.orthonormalize();
  return true;
}

Bool AnimKeys::pos(Vec& v, const AnimParams& p) const {
  Span s;
  if (!Locate(poss, p, s)) return false;
  v = (s.single >= 0) ? poss[s.single].pos : Blend(s, p, [&](Int i) { return poss[i].pos; });
  return true;
}

Bool AnimKeys::scale(Vec& v, const AnimParams& p) const {
  Span s;
  if (!Locate(scales, p, s)) return false;
  v = (s.single >= 0) ? scales[s.single].scale : Blend(s, p, [&](Int i) { return scales[i].scale; });
  return true;
}

} // namespace ZR
