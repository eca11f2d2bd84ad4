#pragma once
// Small helpers shared by the image sources; not part of the interface.

#include <cmath>

#include "core/types.h"
#include "image/image.h"
#include "math/scalar.h"
#include "math/vec.h"

namespace ZR::ImagePrivate {

// Floor and ceiling to Int; NaN and values past the Int range give the
// smallest Int, as the hardware conversion does, instead of an undefined one.
inline Int FloorInt(Flt x) {
  Flt f = std::floor(x);
  return (f > -2147483648.0f && f < 2147483648.0f) ? Int(f) : INT32_MIN;
}
inline Int CeilInt(Flt x) {
  Flt f = std::ceil(x);
  return (f > -2147483648.0f && f < 2147483648.0f) ? Int(f) : INT32_MIN;
}
inline Int TruncInt(Flt x) { return (x > -2147483648.0f && x < 2147483648.0f) ? Int(x) : INT32_MIN; }

// A tap coordinate brought inside 0..size - 1: clamped to the edge, or wrapped.
inline Int Edge(Int i, Int size, Bool clamp) { return clamp ? Clamp(i, 0, size - 1) : Mod(i, size); }

// The staging modes: Staging and the two after it, which behave alike.
inline Bool StagingMode(ImageMode mode) { return Int(mode) >= Int(ImageMode::Staging) && Int(mode) <= 7; }

// The device subresource of level mip of face face: a cube's faces hold
// their levels one after the other.
inline Int Subresource(const Image& img, Int mip, Int face) { return img.cube() ? face * img.mip_maps + mip : mip; }

// Level 0 of an image locked in one mode while it lives (if the lock succeeded).
class LevelLock {
 public:
  LevelLock(const Image& image, LockMode mode) : _image(const_cast<Image&>(image)), _locked(_image.lock(mode)) {}
  ~LevelLock() {
    if (_locked) _image.unlock();
  }
  LevelLock(const LevelLock&) = delete;
  LevelLock& operator=(const LevelLock&) = delete;
  explicit operator Bool() const { return _locked; }

 private:
  Image& _image;
  Bool _locked;
};

/******************************************************************************/
// Kernels, shared by the samplers and the copy engine's table-driven paths so
// that both give the same values.

// Catmull-Rom and Mitchell-Netravali (B = C = 1/3) cubics of a distance x in 0..2.
inline Flt CatmullRomCubic(Flt x) {
  return (x <= 1) ? 1.5f * x * x * x - 2.5f * x * x + 1 : 2.5f * x * x - 0.5f * x * x * x - 4 * x + 2;
}
inline Flt MitchellNetravaliCubic(Flt x) {
  return (x <= 1) ? 1.1666666f * x * x * x - 2 * x * x + 0.8888889f
                  : 2 * x * x - 0.3888889f * x * x * x - 3.3333335f * x + 1.7777778f;
}
inline Flt CatmullRomSq(Flt d2) { return CatmullRomCubic(std::sqrt(d2)); }
inline Flt MitchellNetravaliSq(Flt d2) { return MitchellNetravaliCubic(std::sqrt(d2)); }
// The same of n squared distances, four at a time, with the same operations
// in the same order (so the same bits); w and d2 (which may be one array)
// hold n rounded up to a multiple of 4.
void CatmullRomSqBatch(Flt* w, const Flt* d2, Int n);
void MitchellNetravaliSqBatch(Flt* w, const Flt* d2, Int n);

// A sinc windowed by a sine of rate 1/2.4, 1.25 at 0; past 1.5 pixels only
// its negative lobes remain. The squared form uses the double-precision sine.
inline Flt SincWindowed(Flt x) {
  x = std::fabs(x);
  if (!(x < 3)) return 0;
  Flt t = 3.1415927f * x, t2 = t * t;
  if (t2 == 0) return 1.25f;
  Flt v = 3 * std::sin(t) * std::sin(t * 0.41666666f) / t2;
  return (t >= 4.712389f && v > 0) ? 0 : v;
}
inline Flt SincWindowedSq(Flt d2) {
  if (!(d2 < 9)) return 0;
  Flt t = 3.1415927f * std::sqrt(d2), t2 = t * t;
  if (t2 == 0) return 1.25f;
  Flt v = Flt(3 * std::sin(Dbl(t)) * std::sin(Dbl(t * 0.41666666f))) / t2;
  return (t >= 4.712389f && v > 0) ? 0 : v;
}
// SincWindowedSq of n squared distances at once, with the same bits (d2 and
// w may be one array; both hold n rounded up to a multiple of 4): the sines
// come from a polynomial four taps at a time, and the rare products too close
// to a float rounding boundary for its error bound are computed again by
// SincWindowedSq. widest: the widest instructions to use where the processor
// has them (0 SSE2, 1 AVX2 with FMA, 2 AVX-512).
void SincWindowedSqBatch(Flt* w, const Flt* d2, Int n, Int widest = 2);

// AccumulateColor, inline for the loops that call it once per tap.
inline void AccumulateColorInline(Vec4& sum, Vec& rgb_sum, const Vec4& c, Flt w, Bool alpha_weight) {
  if (!alpha_weight) {
    sum.x += c.x * w;
    sum.y += c.y * w;
    sum.z += c.z * w;
    sum.w += c.w * w;
    return;
  }
  rgb_sum.x += c.x * w;
  rgb_sum.y += c.y * w;
  rgb_sum.z += c.z * w;
  Flt aw = c.w * w;
  sum.x += c.x * aw;
  sum.y += c.y * aw;
  sum.z += c.z * aw;
  sum.w += aw;
}

// The colour of an alpha-weighted sum with an alpha sum above 0, normalised
// in place (alpha is the caller's). The divisor is at least floor, so that a
// nearly vanishing alpha sum cannot blow the colour up; the alpha the floor
// adds takes the plain average colour (rgb_sum times inv, the reciprocal of
// the weight sum). Without that every faint pixel darkened, a uniform one too,
// and the colour jumped to the plain average where the alpha sum reaches 0.
inline void FloorAlphaWeighted(Vec4& sum, const Vec& rgb_sum, Flt floor, Flt inv) {
  if (sum.w >= floor) {
    Flt k = 1 / sum.w;
    sum.x *= k;
    sum.y *= k;
    sum.z *= k;
    return;
  }
  Flt fill = (floor - sum.w) * inv, k = 1 / floor;
  sum.x = (sum.x + rgb_sum.x * fill) * k;
  sum.y = (sum.y + rgb_sum.y * fill) * k;
  sum.z = (sum.z + rgb_sum.z * fill) * k;
}

// The separable point samplers (linear, Catmull-Rom, sinc): per axis the
// weights around a position and their taps after the edge rule, then the sum
// over the n x n taps. The samplers and the resampling that keeps converted
// source rows share them, so both give the same bits.
enum class Separable { Linear, CatmullRom, Sinc };

constexpr Int TapsOf(Separable kind) { return kind == Separable::Linear ? 2 : kind == Separable::CatmullRom ? 4 : 6; }
// The alpha floor of each one's alpha-weighted normalisation.
constexpr Flt MinAlphaOf(Separable kind) {
  return kind == Separable::Linear ? 0 : kind == Separable::CatmullRom ? 0.015f : 0.04f;
}

// n tap coordinates from first on, by the edge rule.
inline void Taps(Int* out, Int first, Int n, Int size, Bool clamp) {
  for (Int i = 0; i < n; i++) out[i] = Edge(first + i, size, clamp);
}

// The weights of one axis around pos, their taps, the first tap before the
// edge rule, and the sum of the weights (1 except for the sinc).
struct AxisWeights {
  Flt w[6];
  Int taps[6];
  Int first;
  Flt sum = 1;
};

inline AxisWeights Axis(Separable kind, Flt pos, Int size, Bool clamp) {
  AxisWeights a;
  Int i0 = FloorInt(pos);
  Flt f = pos - i0;
  switch (kind) {
    case Separable::Linear:
      a.w[0] = 1 - f;
      a.w[1] = f;
      a.first = i0;
      break;
    case Separable::CatmullRom: {
      Vec4 w = LerpCatmullRomWeights(f);
      a.w[0] = w.x, a.w[1] = w.y, a.w[2] = w.z, a.w[3] = w.w;
      a.first = i0 - 1;
    } break;
    case Separable::Sinc:
      a.sum = 0;
      for (Int i = 0; i < 6; i++) a.sum += (a.w[i] = SincWindowed(f - (i - 2)));
      a.first = i0 - 2;
      break;
  }
  Taps(a.taps, a.first, TapsOf(kind), size, clamp);
  return a;
}

// tap(i, j): the colour of tap i of ax and tap j of ay. Linear and
// Catmull-Rom are not normalised (their weights sum to 1); with alpha
// weighting they normalise by W = 1. The sinc divides by the product of its
// axis sums, and its alpha floor is not scaled by them.
template <typename Tap>
inline Vec4 SeparableColorSum(Separable kind, const AxisWeights& ax, const AxisWeights& ay, Bool alpha_weight,
                              Flt min_alpha, Tap tap) {
  Int n = TapsOf(kind);
  Vec4 sum(0, 0, 0, 0);
  Vec rgb(0, 0, 0);
  for (Int j = 0; j < n; j++)
    for (Int i = 0; i < n; i++) AccumulateColorInline(sum, rgb, tap(i, j), ax.w[i] * ay.w[j], alpha_weight);
  if (kind != Separable::Sinc) {
    if (alpha_weight) NormalizeColor(sum, rgb, 1, true, min_alpha);
    return sum;
  }
  Flt inv = 1 / (ax.sum * ay.sum);
  if (!alpha_weight) return sum * inv;
  if (sum.w > 0) {
    FloorAlphaWeighted(sum, rgb, min_alpha, inv);
    sum.w *= inv;
    return sum;
  }
  return Vec4(rgb.x * inv, rgb.y * inv, rgb.z * inv, 0);
}
template <typename Tap>
inline Flt SeparableScalarSum(Separable kind, const AxisWeights& ax, const AxisWeights& ay, Tap tap) {
  Int n = TapsOf(kind);
  Flt sum = 0;
  for (Int j = 0; j < n; j++)
    for (Int i = 0; i < n; i++) sum += tap(i, j) * (ax.w[i] * ay.w[j]);
  return (kind == Separable::Sinc) ? sum / (ax.sum * ay.sum) : sum;
}

// The separable area kernels of a signed distance, zero outside their support.
inline Flt AreaTent(Flt d) { d = std::fabs(d); return d < 1 ? 1 - d : 0; }
inline Flt AreaCatmullRom(Flt d) { d = std::fabs(d); return d < 2 ? CatmullRomCubic(d) : 0; }

// The shapes of the area samplers: radius = max(factor * footprint, min_r),
// the kernel's support, and the alpha floor of the normalisation.
struct AreaShape {
  Flt factor, min_r, support, min_alpha;
};
constexpr AreaShape AreaLinearShape{0.85f, 1, 1, 0}, AreaCubicShape{2, 2, 2, 0.015f},
    AreaCubicRadialShape{2, 2, 2, 0.08f}, AreaSincShape{3, 3, 3, 0.04f};

// What the display says about the device (image_device.cpp): the largest
// texture side (0: no limit known), and whether 2D (0), 3D (1) and cube (2)
// textures must have power-of-two sides.
Int DeviceMaxTexSize();
Bool DevicePow2(Int kind);

} // namespace ZR::ImagePrivate
