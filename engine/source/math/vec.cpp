/*
 * Resizes vectors, finds perpendiculars, bounds and angles, runs in-place passes over arrays, and
 * interpolates. Most unit vectors come from ScaleTo, so its rule that a zero vector stays zero
 * reaches CrossN, PerpN and AngleBetween. The Catmull-Rom overloads share one weight function, and
 * nothing here keeps state between calls.
 */
#include "math/vec.h"

#include "math/matrix.h"

namespace ZR {

const Vec VecZero(0, 0, 0);

// Scales v to the given length and returns the length it had; a zero vector
// stays as it is. Normalizing is the length 1 (1 / old, then one multiply a
// component).
template <typename V, typename T> static T ScaleTo(V& v, T length) {
  T s = v.length2();
  if (s == 0) return 0;
  T old = std::sqrt(s);
  // (3, 4) scaled to 10: s is 25, old is 5 and the factor 2, which gives (6, 8) and returns 5.
  v *= length / old;
  return old;
}

Flt Vec2::normalize() { return ScaleTo(*this, Flt(1)); }
Flt Vec::normalize() { return ScaleTo(*this, Flt(1)); }
Dbl DblVec2::normalize() { return ScaleTo(*this, Dbl(1)); }
Dbl DblVec::normalize() { return ScaleTo(*this, Dbl(1)); }

Dbl DblVec4::normalize() {
  Dbl s = length2();
  if (s == 0) return 0;
  Dbl l = std::sqrt(s);
  x /= l; y /= l; z /= l; w /= l;
  return l;
}

Flt Vec2::setLength(Flt l) { return ScaleTo(*this, l); }
Flt Vec::setLength(Flt l) { return ScaleTo(*this, l); }

Vec& Vec::clampLength(Flt max) {
  Flt s = length2();
  if (s > max * max) {
    // Only a vector that is too long pays for the root: (6, 8, 0) with max 5 has 100 > 25, so f is
    // 0.5.
    Flt f = max / std::sqrt(s);
    x *= f; y *= f; z *= f;
  }
  return *this;
}

Vec& Vec::negate() {
  x = -x; y = -y; z = -z;  // flips the sign bit, so 0 becomes -0
  return *this;
}

Vec2& Vec2::rotate(Flt angle) {
  Flt s, c;
  SinCos(s, c, angle);
  Flt nx = x * c - y * s;
  // Needs the old x, so the new one waits in nx.
  y = x * s + y * c;
  x = nx;
  return *this;
}

Vec CrossN(const Vec& a, const Vec& b) {
  Vec c = Cross(a, b);
  c.normalize();
  return c;
}

DblVec Perp(const DblVec& v) {
  // Each branch keeps a part of v that is nonzero unless v is zero, so the result vanishes only
  // then: (0, 0, 2) gives (0, 2, -0).
  if (v.y * v.y + v.z * v.z > v.x * v.x) return DblVec(0, v.z, -v.y);
  return DblVec(-v.y, v.x, 0);
}

Vec2 PerpN(const Vec2& v) {
  Vec2 p(v.y, -v.x);
  p.normalize();
  return p;
}

Vec PerpN(const Vec& v) {
  Vec p = (v.y * v.y + v.z * v.z > v.x * v.x) ? Vec(0, v.z, -v.y) : Vec(-v.y, v.x, 0);
  p.normalize();
  return p;
}

Int MaxIndex(Int a, Int b, Int c, Int d) {
  Int i = 0, m = a;
  if (b > m) { i = 1; m = b; }
  if (c > m) { i = 2; m = c; }
  if (d > m) { i = 3; }
  return i;
}

void Negate(Vec* v, Int n) {
  if (v) for (Int i = 0; i < n; i++) v[i].negate();
}

void Normalize(Vec* v, Int n) {
  if (v) for (Int i = 0; i < n; i++) v[i].normalize();
}

void Transform(Vec* v, const Matrix3& m, Int n) {
  if (v) for (Int i = 0; i < n; i++) v[i] *= m;
}

void Transform(Vec* v, const Matrix& m, Int n) {
  if (v) for (Int i = 0; i < n; i++) v[i] *= m;
}

void Reverse(IntVec2* v, Int n) {
  if (v) for (Int i = 0; i < n; i++) Swap(v[i].x, v[i].y);
}

void Reverse(IntVec* v, Int n) {
  if (v) for (Int i = 0; i < n; i++) Swap(v[i].x, v[i].z);
}

void Reverse(IntVec4* v, Int n) {
  if (v) for (Int i = 0; i < n; i++) { Swap(v[i].x, v[i].w); Swap(v[i].y, v[i].z); }
}

static inline void Extend(Flt v, Flt& min, Flt& max) {
  // Relies on min <= max, so a value above max needs no test against min; a NaN fails both tests
  // and changes nothing.
  if (v > max) max = v; else if (v < min) min = v;
}

Bool Bounds(const Vec* v, Int n, Vec& min, Vec& max) {
  if (!v || n < 1) return false;
  // Seeding with the first element establishes min <= max for Extend; without elements both
  // outputs stay untouched.
  min = max = v[0];
  for (Int i = 1; i < n; i++) {
    Extend(v[i].x, min.x, max.x);
    Extend(v[i].y, min.y, max.y);
    Extend(v[i].z, min.z, max.z);
  }
  return true;
}

Bool Bounds(const Vec4* v, Int n, Vec4& min, Vec4& max) {
  if (!v || n < 1) return false;
  min = max = v[0];
  for (Int i = 1; i < n; i++) {
    Extend(v[i].x, min.x, max.x);
    Extend(v[i].y, min.y, max.y);
    Extend(v[i].z, min.z, max.z);
    Extend(v[i].w, min.w, max.w);
  }
  return true;
}

Flt AngleBetween(const Vec& a, const Vec& b) {
  Vec na = a, nb = b;
  na.normalize();
  nb.normalize();
  Flt d = Dot(na, nb);
  // Rounding can push d slightly past 1 or -1, where acos returns NaN. A zero vector gives d = 0,
  // a right angle.
  return (d >= 1) ? 0.0f : (d <= -1) ? PI : std::acos(d);
}

// A cheap angle: linear in d/(|d| + |e|) between the four axis directions.
Flt AngleFast(const Vec& v, const Vec& x_axis, const Vec& y_axis) {
  Flt d = Dot(v, x_axis), e = Dot(v, y_axis), s = std::fabs(d) + std::fabs(e);
  if (s == 0) return 0;
  Flt q = d / s;
  // v along y_axis has q = 0 and gives PID_2, v against x_axis has q = -1 and gives 2 * PID_2; a
  // negative e mirrors the sign.
  return (e >= 0) ? Flt((1 - q) * PID_2) : Flt((q - 1) * PID_2);
}

Vec4 LerpCatmullRomWeights(Flt t) {
  Flt t2 = t * t, t3 = t2 * t;
  Vec4 w;
  w.x = t2 - (t3 + t) * 0.5f;
  w.y = 1.5f * t3 - 2.5f * t2 + 1;
  w.w = (t3 - t2) * 0.5f;
  // Takes the remainder, so the weights sum to 1: t = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625.
  w.z = 1 - w.x - w.y - w.w;
  return w;
}

Flt LerpCatmullRom(Flt p0, Flt p1, Flt p2, Flt p3, Flt t) {
  Vec4 w = LerpCatmullRomWeights(t);
  return p0 * w.x + p1 * w.y + p2 * w.z + p3 * w.w;
}

Vec LerpCatmullRom(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, Flt t) {
  Vec4 w = LerpCatmullRomWeights(t);
  return p0 * w.x + p1 * w.y + p2 * w.z + p3 * w.w;
}

Vec4 LerpCatmullRom(const Vec4& p0, const Vec4& p1, const Vec4& p2, const Vec4& p3, Flt t) {
  Vec4 w = LerpCatmullRomWeights(t);
  return p0 * w.x + p1 * w.y + p2 * w.z + p3 * w.w;
}

void AdjustTime(Vec& value, const Vec& target, Flt remain, Flt dt) {
  // remain is the share of the gap left after dt = 1, so steps compose: 0.25 with dt 0.5 leaves
  // half, and a second such step a quarter.
  Flt f = Pow(remain, dt);
  value = target + (value - target) * f;
}

} // namespace ZR
