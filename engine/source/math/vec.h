/*
 * Gives the float, integer and double vectors in-place compound operators and builds the binary
 * operators from them by macro, so both forms round and overflow alike. Comparisons, products,
 * distances, mirroring and interpolation are free functions on top, overloaded by type. Float
 * vectors widen to double ones implicitly and nothing here converts back, which decides the
 * overload a mixed call reaches. Methods that change a vector mostly return it for chaining, but
 * normalize and setLength return the former length.
 */
#pragma once
// The engine's small fixed-size vectors. Float vectors are the working types;
// integer vectors carry grid and pixel coordinates and index tuples; double
// vectors serve the expression evaluator; byte vectors are packed vertex data.
// All are plain records with their components in order and nothing between.

#include "core/str.h"
#include "core/types.h"
#include "math/scalar.h"

namespace ZR {

// Declarations are enough here, since the matrices appear only as reference parameters; code that
// uses their members needs math/matrix.h.
struct Matrix3;
struct Matrix;

// ---------------------------------------------------------------------------
struct Vec2 {
  // The order matters: asText passes &x on as the start of an array of components.
  Flt x, y;

  // Defaulted, so a plain local "Vec2 v;" holds indeterminate values, while "Vec2()" is zeroed.
  // The other vector types follow the same rule.
  Vec2() = default;
  constexpr Vec2(Flt x, Flt y) : x(x), y(y) {}
  // Explicit, so a scalar never turns into a vector unnoticed; the mixed operators have scalar
  // overloads of their own.
  constexpr explicit Vec2(Flt r) : x(r), y(r) {}

  Vec2& set(Flt x, Flt y) { this->x = x; this->y = y; return *this; }
  Vec2& zero() { x = y = 0; return *this; }

  Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
  Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
  Vec2& operator*=(const Vec2& v) { x *= v.x; y *= v.y; return *this; }
  // Divides component by component without a test, so a zero in v yields an infinity or a NaN on
  // that axis.
  Vec2& operator/=(const Vec2& v) { x /= v.x; y /= v.y; return *this; }
  Vec2& operator+=(Flt r) { x += r; y += r; return *this; }
  Vec2& operator-=(Flt r) { x -= r; y -= r; return *this; }
  Vec2& operator*=(Flt r) { x *= r; y *= r; return *this; }
  // One division and two multiplies. The reciprocal is rounded first, so the last bit can differ
  // from x / r.
  Vec2& operator/=(Flt r) { Flt i = 1 / r; x *= i; y *= i; return *this; }
  Vec2& operator*=(const Matrix3& m);
  Vec2& operator*=(const Matrix& m);

  // Enough for comparing lengths, since it skips the root: (3, 4) gives 25 where length() gives 5.
  Flt length2() const { return x * x + y * y; }
  Flt length() const { return std::sqrt(x * x + y * y); }
  // Returns the length before the change, so one call yields both direction and distance; 0 means
  // the vector was zero and has no direction.
  Flt normalize();
  // Also returns the former length, not l. A zero vector has no direction to stretch and stays
  // zero; a negative l turns the vector round.
  Flt setLength(Flt l);
  Vec2& abs() { x = std::fabs(x); y = std::fabs(y); return *this; }
  Vec2& rotate(Flt angle);
  // Per axis: below min becomes min, else above max becomes max.
  Vec2& clamp(const Vec2& min, const Vec2& max) {
    // Both bounds are allowed values, and a NaN fails both tests and passes through unchanged.
    if (x < min.x) x = min.x; else if (x > max.x) x = max.x;
    if (y < min.y) y = min.y; else if (y > max.y) y = max.y;
    return *this;
  }
  // Takes any type whose min and max members can be passed as Vec2.
  template <typename RECT> Vec2& clamp(const RECT& rect) { return clamp(rect.min, rect.max); }

  // The default for digits is a marker rather than a count: the float vectors replace it by 3, the
  // double vectors by 9. The components are joined by ", ".
  Str asText(Int digits = INT32_MAX) const;
};

// ---------------------------------------------------------------------------
struct Vec {
  Flt x, y, z;

  Vec() = default;
  constexpr Vec(Flt x, Flt y, Flt z) : x(x), y(y), z(z) {}
  constexpr explicit Vec(Flt r) : x(r), y(r), z(r) {}
  // Extends a 2D vector by a third component; xy() goes the other way and returns a copy, so
  // changing that copy leaves this vector alone.
  constexpr Vec(const Vec2& xy, Flt z) : x(xy.x), y(xy.y), z(z) {}

  Vec& set(Flt x, Flt y, Flt z) { this->x = x; this->y = y; this->z = z; return *this; }
  Vec& zero() { x = y = z = 0; return *this; }
  Vec2 xy() const { return Vec2(x, y); }

  Vec& operator+=(const Vec& v) { x += v.x; y += v.y; z += v.z; return *this; }
  Vec& operator-=(const Vec& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  Vec& operator*=(const Vec& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
  Vec& operator/=(const Vec& v) { x /= v.x; y /= v.y; z /= v.z; return *this; }
  Vec& operator+=(Flt r) { x += r; y += r; z += r; return *this; }
  Vec& operator-=(Flt r) { x -= r; y -= r; z -= r; return *this; }
  Vec& operator*=(Flt r) { x *= r; y *= r; z *= r; return *this; }
  // Uses the rounded reciprocal as Vec2 does, so an r of zero makes i infinite and turns zero
  // components into NaN.
  Vec& operator/=(Flt r) { Flt i = 1 / r; x *= i; y *= i; z *= i; return *this; }
  Vec& operator*=(const Matrix3& m);  // direction form
  Vec& operator*=(const Matrix& m);   // point form
  // Into the local space of m: dots with its axes, divided by their squared
  // lengths unless the axes are known to be unit.
  Vec& div(const Matrix3& m, Bool normalized = false);
  Vec& div(const Matrix& m, Bool normalized = false);

  Flt length2() const { return x * x + y * y + z * z; }
  Flt length() const { return std::sqrt(x * x + y * y + z * z); }
  Flt normalize();
  Flt setLength(Flt l);
  // Only ever shortens. It returns the vector itself, unlike setLength, so it can be chained.
  Vec& clampLength(Flt max);
  Vec& negate();
  Vec& abs() { x = std::fabs(x); y = std::fabs(y); z = std::fabs(z); return *this; }

  Str asText(Int digits = INT32_MAX) const;
};

// ---------------------------------------------------------------------------
struct Vec4 {
  Flt x, y, z, w;

  Vec4() = default;
  constexpr Vec4(Flt x, Flt y, Flt z, Flt w) : x(x), y(y), z(z), w(w) {}
  constexpr explicit Vec4(Flt r) : x(r), y(r), z(r), w(r) {}
  // Appends w to a 3D vector; xyz() drops it again without dividing by it.
  constexpr Vec4(const Vec& xyz, Flt w) : x(xyz.x), y(xyz.y), z(xyz.z), w(w) {}

  Vec4& set(Flt x, Flt y, Flt z, Flt w) { this->x = x; this->y = y; this->z = z; this->w = w; return *this; }
  Vec4& zero() { x = y = z = w = 0; return *this; }
  Vec xyz() const { return Vec(x, y, z); }

  Vec4& operator+=(const Vec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  Vec4& operator-=(const Vec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  Vec4& operator*=(const Vec4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
  Vec4& operator/=(const Vec4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
  Vec4& operator+=(Flt r) { x += r; y += r; z += r; w += r; return *this; }
  Vec4& operator-=(Flt r) { x -= r; y -= r; z -= r; w -= r; return *this; }
  Vec4& operator*=(Flt r) { x *= r; y *= r; z *= r; w *= r; return *this; }
  // Divides each component directly, unlike Vec2 and Vec, so each result is rounded once.
  Vec4& operator/=(Flt r) { x /= r; y /= r; z /= r; w /= r; return *this; }

  Flt length2() const { return x * x + y * y + z * z + w * w; }

  Str asText(Int digits = INT32_MAX) const;
};

// ---------------------------------------------------------------------------
struct IntVec2 {
  // The operators below work in plain signed arithmetic, so sums and products have to fit an Int;
  // negate and Dist2 go through unsigned values instead.
  Int x, y;

  IntVec2() = default;
  constexpr IntVec2(Int x, Int y) : x(x), y(y) {}
  constexpr explicit IntVec2(Int r) : x(r), y(r) {}

  IntVec2& set(Int x, Int y) { this->x = x; this->y = y; return *this; }
  IntVec2& zero() { x = y = 0; return *this; }
  IntVec2& operator+=(const IntVec2& v) { x += v.x; y += v.y; return *this; }
  IntVec2& operator-=(const IntVec2& v) { x -= v.x; y -= v.y; return *this; }
  IntVec2& operator*=(const IntVec2& v) { x *= v.x; y *= v.y; return *this; }
  IntVec2& operator+=(Int r) { x += r; y += r; return *this; }
  IntVec2& operator-=(Int r) { x -= r; y -= r; return *this; }
  IntVec2& operator*=(Int r) { x *= r; y *= r; return *this; }
  // Subtracting as unsigned keeps the smallest Int defined: it wraps back to itself. The unary
  // minus multiplies by -1 instead and needs a component above that value.
  IntVec2& negate() { x = Int(0u - UInt(x)); y = Int(0u - UInt(y)); return *this; }
  IntVec2& clamp(const IntVec2& min, const IntVec2& max) {
    // The upper bound is inclusive: with min 0 and max 9, 12 becomes 9 and 9 stays. For pixel
    // indices max is therefore the last valid index, not the size.
    if (x < min.x) x = min.x; else if (x > max.x) x = max.x;
    if (y < min.y) y = min.y; else if (y > max.y) y = max.y;
    return *this;
  }
  template <typename RECT> IntVec2& clamp(const RECT& rect) { return clamp(rect.min, rect.max); }
};

// Same arithmetic rules as IntVec2: results have to fit an Int, and there is no division operator.
struct IntVec {
  Int x, y, z;

  IntVec() = default;
  constexpr IntVec(Int x, Int y, Int z) : x(x), y(y), z(z) {}
  constexpr explicit IntVec(Int r) : x(r), y(r), z(r) {}

  IntVec& set(Int x, Int y, Int z) { this->x = x; this->y = y; this->z = z; return *this; }
  IntVec& zero() { x = y = z = 0; return *this; }
  IntVec& operator+=(const IntVec& v) { x += v.x; y += v.y; z += v.z; return *this; }
  IntVec& operator-=(const IntVec& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  IntVec& operator*=(const IntVec& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
  IntVec& operator+=(Int r) { x += r; y += r; z += r; return *this; }
  IntVec& operator-=(Int r) { x -= r; y -= r; z -= r; return *this; }
  IntVec& operator*=(Int r) { x *= r; y *= r; z *= r; return *this; }
};

// Four integers under the rules of IntVec2; Compare orders them from x to w, so x weighs most.
struct IntVec4 {
  Int x, y, z, w;

  IntVec4() = default;
  constexpr IntVec4(Int x, Int y, Int z, Int w) : x(x), y(y), z(z), w(w) {}
  constexpr explicit IntVec4(Int r) : x(r), y(r), z(r), w(r) {}

  IntVec4& set(Int x, Int y, Int z, Int w) { this->x = x; this->y = y; this->z = z; this->w = w; return *this; }
  IntVec4& zero() { x = y = z = w = 0; return *this; }
  IntVec4& operator+=(const IntVec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  IntVec4& operator-=(const IntVec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  IntVec4& operator*=(const IntVec4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
  IntVec4& operator+=(Int r) { x += r; y += r; z += r; w += r; return *this; }
  IntVec4& operator-=(Int r) { x -= r; y -= r; z -= r; w -= r; return *this; }
  IntVec4& operator*=(Int r) { x *= r; y *= r; z *= r; w *= r; return *this; }
};

// ---------------------------------------------------------------------------
struct DblVec2 {
  Dbl x, y;

  DblVec2() = default;
  constexpr DblVec2(Dbl x, Dbl y) : x(x), y(y) {}
  constexpr explicit DblVec2(Dbl r) : x(r), y(r) {}
  // Implicit on purpose of overloads: a Vec2 can be passed where a DblVec2 is expected, and
  // widening a float to double is exact. Going back loses precision and has to be written out by
  // component.
  constexpr DblVec2(const Vec2& v) : x(v.x), y(v.y) {}

  DblVec2& set(Dbl x, Dbl y) { this->x = x; this->y = y; return *this; }
  DblVec2& operator+=(const DblVec2& v) { x += v.x; y += v.y; return *this; }
  DblVec2& operator-=(const DblVec2& v) { x -= v.x; y -= v.y; return *this; }
  DblVec2& operator*=(const DblVec2& v) { x *= v.x; y *= v.y; return *this; }
  DblVec2& operator/=(const DblVec2& v) { x /= v.x; y /= v.y; return *this; }
  DblVec2& operator+=(Dbl r) { x += r; y += r; return *this; }
  DblVec2& operator-=(Dbl r) { x -= r; y -= r; return *this; }
  DblVec2& operator*=(Dbl r) { x *= r; y *= r; return *this; }
  // Multiplies by the rounded reciprocal, as the float vectors of this size do.
  DblVec2& operator/=(Dbl r) { Dbl i = 1 / r; x *= i; y *= i; return *this; }

  Dbl length2() const { return x * x + y * y; }
  Dbl length() const { return std::sqrt(x * x + y * y); }
  Dbl normalize();
  DblVec2& abs() { x = std::fabs(x); y = std::fabs(y); return *this; }
  DblVec2& sat() { x = Sat(x); y = Sat(y); return *this; }

  // Left at its default, digits becomes 9 here, against 3 for the float vectors.
  Str asText(Int digits = INT32_MAX) const;
};

struct DblVec {
  Dbl x, y, z;

  DblVec() = default;
  constexpr DblVec(Dbl x, Dbl y, Dbl z) : x(x), y(y), z(z) {}
  constexpr explicit DblVec(Dbl r) : x(r), y(r), z(r) {}
  // Lets a Vec reach functions that exist only for DblVec, such as the three-component Perp; the
  // result is then double as well.
  constexpr DblVec(const Vec& v) : x(v.x), y(v.y), z(v.z) {}

  DblVec& set(Dbl x, Dbl y, Dbl z) { this->x = x; this->y = y; this->z = z; return *this; }
  DblVec& operator+=(const DblVec& v) { x += v.x; y += v.y; z += v.z; return *this; }
  DblVec& operator-=(const DblVec& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  DblVec& operator*=(const DblVec& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
  DblVec& operator/=(const DblVec& v) { x /= v.x; y /= v.y; z /= v.z; return *this; }
  DblVec& operator+=(Dbl r) { x += r; y += r; z += r; return *this; }
  DblVec& operator-=(Dbl r) { x -= r; y -= r; z -= r; return *this; }
  DblVec& operator*=(Dbl r) { x *= r; y *= r; z *= r; return *this; }
  DblVec& operator/=(Dbl r) { Dbl i = 1 / r; x *= i; y *= i; z *= i; return *this; }

  Dbl length2() const { return x * x + y * y + z * z; }
  Dbl length() const { return std::sqrt(x * x + y * y + z * z); }
  Dbl normalize();
  DblVec& abs() { x = std::fabs(x); y = std::fabs(y); z = std::fabs(z); return *this; }
  DblVec& sat() { x = Sat(x); y = Sat(y); z = Sat(z); return *this; }

  Str asText(Int digits = INT32_MAX) const;
};

// Unlike the smaller double vectors it divides by a scalar directly, in both operator/= and
// normalize, instead of multiplying by a factor.
struct DblVec4 {
  Dbl x, y, z, w;

  DblVec4() = default;
  constexpr DblVec4(Dbl x, Dbl y, Dbl z, Dbl w) : x(x), y(y), z(z), w(w) {}
  constexpr explicit DblVec4(Dbl r) : x(r), y(r), z(r), w(r) {}
  constexpr DblVec4(const Vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}

  DblVec4& set(Dbl x, Dbl y, Dbl z, Dbl w) { this->x = x; this->y = y; this->z = z; this->w = w; return *this; }
  DblVec4& operator+=(const DblVec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  DblVec4& operator-=(const DblVec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  DblVec4& operator*=(const DblVec4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
  DblVec4& operator/=(const DblVec4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
  DblVec4& operator+=(Dbl r) { x += r; y += r; z += r; w += r; return *this; }
  DblVec4& operator-=(Dbl r) { x -= r; y -= r; z -= r; w -= r; return *this; }
  DblVec4& operator*=(Dbl r) { x *= r; y *= r; z *= r; w *= r; return *this; }
  DblVec4& operator/=(Dbl r) { x /= r; y /= r; z /= r; w /= r; return *this; }

  Dbl length2() const { return x * x + y * y + z * z + w * w; }
  Dbl length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
  // Returns the former length; a zero vector is left as it is and returns 0, so no division by
  // zero takes place.
  Dbl normalize();
  DblVec4& abs() { x = std::fabs(x); y = std::fabs(y); z = std::fabs(z); w = std::fabs(w); return *this; }
  DblVec4& sat() { x = Sat(x); y = Sat(y); z = Sat(z); w = Sat(w); return *this; }

  Str asText(Int digits = INT32_MAX) const;
};

// ---------------------------------------------------------------------------
struct ByteVec {
  // Single bytes need no alignment, so an array of these advances by 3 bytes an element. The type
  // has no arithmetic; it is compared and turned into text.
  Byte x, y, z;
  ByteVec() = default;
  constexpr ByteVec(Byte x, Byte y, Byte z) : x(x), y(y), z(z) {}
};

// The fourth component makes an element 4 bytes, with no padding involved.
struct ByteVec4 {
  Byte x, y, z, w;
  ByteVec4() = default;
  constexpr ByteVec4(Byte x, Byte y, Byte z, Byte w) : x(x), y(y), z(z), w(w) {}
};

// Code that walks the components from &x, or reads arrays of vectors as raw memory, depends on
// these sizes. Added members, padding or a wider scalar type stop the build here instead of
// shifting data at run time.
static_assert(sizeof(Vec2) == 8 && sizeof(Vec) == 12 && sizeof(Vec4) == 16, "vector sizes");
static_assert(sizeof(IntVec2) == 8 && sizeof(IntVec) == 12 && sizeof(IntVec4) == 16, "vector sizes");
static_assert(sizeof(DblVec2) == 16 && sizeof(DblVec) == 24 && sizeof(DblVec4) == 32, "vector sizes");
static_assert(sizeof(ByteVec) == 3 && sizeof(ByteVec4) == 4, "vector sizes");

// Never written: passed where an offset or a velocity of zero is meant.
extern const Vec VecZero;

// ---------------------------------------------------------------------------
// Arithmetic operators, component by component. A division by a scalar of the
// 2 and 3 component float vectors multiplies by the reciprocal.
#define ZR_VEC_OPS(V, S)                                                                \
  inline V operator-(const V& v) { V r = v; r *= S(-1); return r; }                    \
  inline V operator+(const V& a, const V& b) { V r = a; r += b; return r; }             \
  inline V operator-(const V& a, const V& b) { V r = a; r -= b; return r; }             \
  inline V operator*(const V& a, const V& b) { V r = a; r *= b; return r; }             \
  inline V operator+(const V& a, S b) { V r = a; r += b; return r; }                    \
  inline V operator-(const V& a, S b) { V r = a; r -= b; return r; }                    \
  inline V operator*(const V& a, S b) { V r = a; r *= b; return r; }                    \
  inline V operator+(S a, const V& b) { V r = b; r += a; return r; }                    \
  inline V operator*(S a, const V& b) { V r = b; r *= a; return r; }

// Kept apart from ZR_VEC_OPS so that a type can have the other operators without division. Both
// macros copy the left operand and apply the compound operator, so a / b rounds exactly as a /= b
// does.
#define ZR_VEC_DIV(V, S)                                                                \
  inline V operator/(const V& a, const V& b) { V r = a; r /= b; return r; }             \
  inline V operator/(const V& a, S b) { V r = a; r /= b; return r; }

// The six floating-point types get both macros, the three integer types only the first. Both names
// are undefined afterwards, so they don't leak into files that include this header.
ZR_VEC_OPS(Vec2, Flt) ZR_VEC_DIV(Vec2, Flt)
ZR_VEC_OPS(Vec, Flt) ZR_VEC_DIV(Vec, Flt)
ZR_VEC_OPS(Vec4, Flt) ZR_VEC_DIV(Vec4, Flt)
ZR_VEC_OPS(DblVec2, Dbl) ZR_VEC_DIV(DblVec2, Dbl)
ZR_VEC_OPS(DblVec, Dbl) ZR_VEC_DIV(DblVec, Dbl)
ZR_VEC_OPS(DblVec4, Dbl) ZR_VEC_DIV(DblVec4, Dbl)
ZR_VEC_OPS(IntVec2, Int)
ZR_VEC_OPS(IntVec, Int)
ZR_VEC_OPS(IntVec4, Int)
#undef ZR_VEC_OPS
#undef ZR_VEC_DIV

// Scalar minus vector keeps the operand order: s - v gives (s - v.x, ...).
inline Vec2 operator-(Flt s, const Vec2& v) { return Vec2(s - v.x, s - v.y); }
// Needs its own function because subtraction doesn't commute; the macro can serve s + v and s * v
// by swapping the operands.
inline Vec operator-(Flt s, const Vec& v) { return Vec(s - v.x, s - v.y, s - v.z); }
inline Vec4 operator-(Flt s, const Vec4& v) { return Vec4(s - v.x, s - v.y, s - v.z, s - v.w); }
// Divides the scalar by each component, so 1 / (2, 4) gives (0.5, 0.25); a zero component yields
// an infinity, or a NaN if s is zero too.
inline Vec2 operator/(Flt s, const Vec2& v) { return Vec2(s / v.x, s / v.y); }
inline Vec operator/(Flt s, const Vec& v) { return Vec(s / v.x, s / v.y, s / v.z); }

// Exact comparison; a NaN component makes the vectors unequal.
inline Bool operator==(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }
// Defined as the negation of ==, so the two can't disagree: a vector with a NaN differs even from
// itself, while 0 and -0 count as equal.
inline Bool operator!=(const Vec2& a, const Vec2& b) { return !(a == b); }
inline Bool operator==(const Vec& a, const Vec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline Bool operator!=(const Vec& a, const Vec& b) { return !(a == b); }
// Spelled out in full, as there is no Vec4 == here to negate; the NaN rule is the same.
inline Bool operator!=(const Vec4& a, const Vec4& b) { return !(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w); }
// A float vector compared with a double one is widened first, so 0.1f against 0.1 is unequal: the
// float carries its own rounding error along.
inline Bool operator==(const DblVec2& a, const DblVec2& b) { return a.x == b.x && a.y == b.y; }
inline Bool operator!=(const DblVec2& a, const DblVec2& b) { return !(a == b); }
inline Bool operator==(const DblVec& a, const DblVec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline Bool operator!=(const DblVec& a, const DblVec& b) { return !(a == b); }
inline Bool operator==(const DblVec4& a, const DblVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline Bool operator!=(const DblVec4& a, const DblVec4& b) { return !(a == b); }
inline Bool operator==(const IntVec2& a, const IntVec2& b) { return a.x == b.x && a.y == b.y; }
inline Bool operator!=(const IntVec2& a, const IntVec2& b) { return !(a == b); }
inline Bool operator==(const IntVec& a, const IntVec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline Bool operator!=(const IntVec& a, const IntVec& b) { return !(a == b); }
inline Bool operator==(const IntVec4& a, const IntVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline Bool operator!=(const IntVec4& a, const IntVec4& b) { return !(a == b); }

// Approximate comparison: every |a.c - b.c| <= eps.
inline Bool Equal(Flt a, Flt b, Flt eps = EPS) { return std::fabs(a - b) <= eps; }
// The tolerance holds per axis, so it spans a square and not a circle: with eps 1, (0, 0) and (1,
// 1) are equal though about 1.41 apart. A NaN is never equal, nor are two equal infinities, whose
// difference is NaN. The relation isn't transitive, so it can't serve as a key for sorting or
// grouping.
inline Bool Equal(const Vec2& a, const Vec2& b, Flt eps = EPS) { return Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps); }
inline Bool Equal(const Vec& a, const Vec& b, Flt eps = EPS) {
  return Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps) && Equal(a.z, b.z, eps);
}

// Lexicographic -1, 0, 1 from the first component; a NaN component compares as
// equal and passes to the next one.
namespace Private {
// Uses only <, never a subtraction, so integers far apart can't overflow into the wrong sign.
template <typename T> constexpr Int CompareValue(T a, T b) { return (a < b) ? -1 : (b < a) ? 1 : 0; }
// One body serves two, three and four components. (1, 5) against (1, 3): x ties, then 3 < 5 makes
// the result 1.
template <typename V> constexpr Int CompareComponents(const V& a, const V& b) {
  // A nonzero c settles the order at once; a tie falls through to the next component.
  if (Int c = CompareValue(a.x, b.x)) return c;
  if (Int c = CompareValue(a.y, b.y)) return c;
  // Resolved at compile time: for a type without z the whole block is dropped, which is what lets
  // it compile. The test for w sits inside because a type with w also has z.
  if constexpr (requires { a.z; }) {
    if (Int c = CompareValue(a.z, b.z)) return c;
    if constexpr (requires { a.w; }) return CompareValue(a.w, b.w);
  }
  return 0;
}
}
// Fits sorting as long as no component is NaN. A NaN ties with every number, so 1 and 2 would both
// equal it yet differ from each other, which is no consistent order. Compare can then return 0
// where == says false.
inline Int Compare(const Vec2& a, const Vec2& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const Vec& a, const Vec& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const Vec4& a, const Vec4& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const IntVec2& a, const IntVec2& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const IntVec& a, const IntVec& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const IntVec4& a, const IntVec4& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const DblVec2& a, const DblVec2& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const DblVec& a, const DblVec& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const DblVec4& a, const DblVec4& b) { return Private::CompareComponents(a, b); }
inline Int Compare(const ByteVec& a, const ByteVec& b) { return Private::CompareComponents(a, b); }

// Products.
inline Flt Dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
// Dot(v, v) is length2(). The sign tells the side: positive for less than a right angle between a
// and b, negative for more.
inline Flt Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Flt Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Dbl Dot(const DblVec2& a, const DblVec2& b) { return a.x * b.x + a.y * b.y; }
inline Dbl Dot(const DblVec& a, const DblVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Dbl Dot(const DblVec4& a, const DblVec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// The z component of the 3D cross product. With y up it is positive when b lies counterclockwise
// of a: (1, 0) and (0, 1) give 1, and swapping them gives -1.
inline Flt Cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }
// Perpendicular to both inputs, and zero when they are parallel. The order sets the direction: x
// axis times y axis gives the z axis, and swapping the operands negates it.
inline Vec Cross(const Vec& a, const Vec& b) {
  return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline DblVec Cross(const DblVec& a, const DblVec& b) {
  return DblVec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// The cross product at unit length; parallel inputs give the zero vector rather than NaN, so
// callers can test for it.
Vec CrossN(const Vec& a, const Vec& b);

// Distances.
inline Flt Dist2(const Vec2& a, const Vec2& b) { return (a - b).length2(); }
inline Flt Dist2(const Vec& a, const Vec& b) { return (a - b).length2(); }
// Wraps on overflow (two's complement) instead of being undefined.
inline Int Dist2(const IntVec2& a, const IntVec2& b) {
  // A negative difference wraps to a large unsigned value whose square is still right modulo 2^32:
  // -3 gives 9. The result is exact while the sum fits an Int. A gap of 50000 on one axis makes
  // 2500000000, which comes back as -1794967296, so far apart points can't be ranked by it.
  UInt x = UInt(a.x) - UInt(b.x), y = UInt(a.y) - UInt(b.y);
  return Int(x * x + y * y);
}
inline Flt Dist(const Vec2& a, const Vec2& b) { return SqrtS(Dist2(a, b)); }
inline Flt Dist(const Vec& a, const Vec& b) { return SqrtS(Dist2(a, b)); }

// Perpendiculars.
inline Vec2 Perp(const Vec2& v) { return Vec2(v.y, -v.x); }
// A quarter turn, clockwise with y up: (1, 0) becomes (0, -1). The length is kept, and the dot
// product with v is x * y - y * x = 0.
inline DblVec2 Perp(const DblVec2& v) { return DblVec2(v.y, -v.x); }
inline IntVec2 Perp(const IntVec2& v) { return IntVec2(v.y, -v.x); }
// In three dimensions many perpendiculars exist; this picks one, and its length generally differs
// from that of v.
DblVec Perp(const DblVec& v);
Vec2 PerpN(const Vec2& v);
// The choice of axes switches where x * x passes y * y + z * z, so the result can jump while v
// turns smoothly.
Vec PerpN(const Vec& v);

// Mirror images in planes.
inline Vec Mirror(const Vec& dir, const Vec& normal) { return dir - normal * (2 * Dot(dir, normal)); }
// The dot product is the signed distance to the plane, and moving back twice that far lands on the
// other side: height 5 over a plane at height 2 gives 5 - 2 * 3 = -1. plane_normal has to be of
// unit length, but either of its two directions will do.
inline Vec Mirror(const Vec& point, const Vec& plane_pos, const Vec& plane_normal) {
  return point - plane_normal * (2 * Dot(point - plane_pos, plane_normal));
}

// Index 0..3 of the largest value; a tie goes to the lower index.
Int MaxIndex(Int a, Int b, Int c, Int d);
// Strict, as an ordering predicate has to be: equal values are not less.
inline Bool Less(Int a, Int b) { return a < b; }

// Arrays (a null pointer or a count <= 0 does nothing).
void Negate(Vec* v, Int n);
// The former lengths are dropped, and zero vectors in the array stay zero.
void Normalize(Vec* v, Int n);
// The matrix type selects the meaning: Matrix3 treats the elements as directions, Matrix as
// points.
void Transform(Vec* v, const Matrix3& m, Int n);
void Transform(Vec* v, const Matrix& m, Int n);
// Reverses the components inside each element, not the order of the array: (1, 2, 3, 4) becomes
// (4, 3, 2, 1), and the middle component of an IntVec stays put.
void Reverse(IntVec2* v, Int n);
void Reverse(IntVec* v, Int n);
void Reverse(IntVec4* v, Int n);
// Returns false when there is nothing to measure and then leaves min and max unwritten, so test
// the result before reading them.
Bool Bounds(const Vec* v, Int n, Vec& min, Vec& max);
Bool Bounds(const Vec4* v, Int n, Vec4& min, Vec4& max);

// Angles of vectors.
inline Flt Angle(const Vec2& v) { return std::atan2(v.y, v.x); }
// In radians from the x axis, between -pi and pi. atan2 takes y first and sorts out the quadrant,
// so x may be zero: (0, 1) gives pi / 2.
inline Dbl Angle(const DblVec2& v) { return std::atan2(v.y, v.x); }
Flt AngleBetween(const Vec& a, const Vec& b);
// The length of v cancels out, but the axes have to be perpendicular and equally long for the
// ratio to mean an angle. Exact on the axes and halfway between them, approximate elsewhere.
Flt AngleFast(const Vec& v, const Vec& x_axis, const Vec& y_axis);

// Interpolation.
Vec4 LerpCatmullRomWeights(Flt t);
// The curve runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the slopes at those ends,
// so neighbouring segments join smoothly when each moves on by one point.
Vec LerpCatmullRom(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, Flt t);
Vec4 LerpCatmullRom(const Vec4& p0, const Vec4& p1, const Vec4& p2, const Vec4& p3, Flt t);
// t isn't limited to 0..1, so values outside extrapolate. From 2 to 10, t = 0.25 gives 4. At t = 1
// rounding can leave the result slightly off b.
inline Vec2 Lerp(const Vec2& a, const Vec2& b, Flt t) { return a + (b - a) * t; }
inline Vec Lerp(const Vec& a, const Vec& b, Flt t) { return a + (b - a) * t; }
inline Vec4 Lerp(const Vec4& a, const Vec4& b, Flt t) { return a + (b - a) * t; }
// Moves value toward target by a share that depends on elapsed time, so the speed doesn't change
// with the frame rate. A remain of 1 holds value still; smaller ones close the gap faster.
void AdjustTime(Vec& value, const Vec& target, Flt remain, Flt dt);

// Vector texts appended to strings: Vec with three decimals per component,
// IntVec2 in signed decimal, joined by ", ".
Str& operator+=(Str& s, const Vec& v);
Str& operator+=(Str& s, const IntVec2& v);
// Appends to the left operand itself before copying it, so a named string passed in with std::move
// ends up holding the longer text.
Str operator+(Str&& s, const Vec& v);
Str operator+(Str&& s, const IntVec2& v);
Str operator+(const Str& s, const IntVec2& v);

// Vectors read from text: numbers separated by one character each, whatever
// it is ("1, 2, 3" or "1;2;3"); missing numbers read as 0.
Vec TextVec(CChar* text);
// "10,20" gives (10, 20) and "7" gives (7, 0), so a missing number can't be told from a written 0.
IntVec2 TextIntVec2(CChar* text);

} // namespace ZR
