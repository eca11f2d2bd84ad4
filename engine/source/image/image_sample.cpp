// Image sampling: reconstruction kernels, alpha-weighted accumulation, the
// point samplers (2D and 3D, colour and scalar) and the area samplers that
// average a source footprint under a stretched kernel.
//
// Positions are in source pixels of the locked level, pixel i centred on i.
// Taps outside the level are brought inside by the edge rule (clamp, or wrap
// by Mod); an empty level samples as zero. The point samplers fetch their
// whole tap block with one gather; nothing here allocates.
//
// Sections: kernels | accumulation | taps | separable samplers | radial
//           samplers | the samplers | area

#include <immintrin.h>

#include <cmath>

#include "image/image.h"
#include "image/image_internal.h"

namespace ZR {

using namespace ImagePrivate;

/******************************************************************************/
// Kernels

Flt CatmullRomSquared(Flt d2) { return CatmullRomSq(d2); }
Flt MitchellNetravaliSquared(Flt d2) { return MitchellNetravaliSq(d2); }
Flt WindowedSinc(Flt x) { return SincWindowed(x); }
Flt WindowedSincSquared(Flt d2) { return SincWindowedSq(d2); }

namespace ImagePrivate {

namespace {

// Both sine paths below: x = r + k pi with |r| <= pi/2 for 0 <= x < 10 (pi in
// two parts; the first has three trailing zero bits, so k times it is exact
// for k <= 3, and x - k pi_hi is exact too), then the odd Taylor polynomial
// to r^17, whose truncation error at pi/2 is below 4.5e-14.
constexpr Dbl SinRound = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
constexpr Dbl InvPi = 0.31830988618379067, PiHi = 3.141592653589793116, PiLo = 1.2246467991473532e-16;
constexpr Dbl SinTaylor[] = {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                             -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0};
constexpr Int SinTerms = sizeof(SinTaylor) / sizeof(SinTaylor[0]);

// Whether 3 sin a sin b computed as p rounds to the float the library sines
// give: both sines are within E = 2^-43 of the true ones (ours by the
// polynomial and a few roundings, the library's within an ulp) and at most
// 1 + E in size, so p is within 3 E (|sin a| + |sin b|) + 2^-50 |p| < 10 E
// of the library's product; when p - 10 E and p + 10 E round to one float,
// so do p and the library's product.
constexpr Dbl ProductError = 10 * 0x1p-43;

__m128d Sin2(__m128d x) {
  __m128d q = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(InvPi)), _mm_set1_pd(SinRound));
  __m128d k = _mm_sub_pd(q, _mm_set1_pd(SinRound));
  __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(PiHi))), _mm_mul_pd(k, _mm_set1_pd(PiLo)));
  __m128d sign = _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(q), 63));  // odd k: -sin r
  __m128d r2 = _mm_mul_pd(r, r);
  __m128d p = _mm_set1_pd(SinTaylor[0]);
  for (Int i = 1; i < SinTerms; i++) p = _mm_add_pd(_mm_mul_pd(p, r2), _mm_set1_pd(SinTaylor[i]));
  p = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, r2), p));
  return _mm_xor_pd(p, sign);
}

// 3 sin a sin b of two lanes as floats (the low two), and whether each is the library's.
__m128 SineProduct2(__m128d a, __m128d b, __m128& ok) {
  __m128d p = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(3), Sin2(a)), Sin2(b)), m = _mm_set1_pd(ProductError);
  ok = _mm_cmpeq_ps(_mm_cvtpd_ps(_mm_sub_pd(p, m)), _mm_cvtpd_ps(_mm_add_pd(p, m)));
  return _mm_cvtpd_ps(p);
}

// The same four lanes at a time with AVX2 and fused multiply-adds (no less
// accurate, so the same bound holds).
__attribute__((target("avx2,fma"), always_inline)) inline __m256d Sin4(__m256d x) {
  __m256d q = _mm256_fmadd_pd(x, _mm256_set1_pd(InvPi), _mm256_set1_pd(SinRound));
  __m256d k = _mm256_sub_pd(q, _mm256_set1_pd(SinRound));
  __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(PiLo), _mm256_fnmadd_pd(k, _mm256_set1_pd(PiHi), x));
  __m256d sign = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(q), 63));
  __m256d r2 = _mm256_mul_pd(r, r);
  __m256d p = _mm256_set1_pd(SinTaylor[0]);
  for (Int i = 1; i < SinTerms; i++) p = _mm256_fmadd_pd(p, r2, _mm256_set1_pd(SinTaylor[i]));
  p = _mm256_fmadd_pd(_mm256_mul_pd(r, r2), p, r);
  return _mm256_xor_pd(p, sign);
}

__attribute__((target("avx2,fma"), always_inline)) inline __m128 SineProduct4(__m128 a, __m128 b, __m128& ok) {
  __m256d p = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(3), Sin4(_mm256_cvtps_pd(a))), Sin4(_mm256_cvtps_pd(b)));
  __m256d m = _mm256_set1_pd(ProductError);
  ok = _mm_cmpeq_ps(_mm256_cvtpd_ps(_mm256_sub_pd(p, m)), _mm256_cvtpd_ps(_mm256_add_pd(p, m)));
  return _mm256_cvtpd_ps(p);
}

// Four taps of the batch: the float steps of SincWindowedSq before and after the sines.
struct Taps4 {
  Flt d2[4];  // kept: the output may overwrite the input
  __m128 in, t, t2, tb;

  explicit Taps4(const Flt* from) {
    __m128 d = _mm_loadu_ps(from);
    _mm_storeu_ps(d2, d);
    in = _mm_cmplt_ps(d, _mm_set1_ps(9));
    t = _mm_mul_ps(_mm_set1_ps(3.1415927f), _mm_sqrt_ps(_mm_and_ps(d, in)));
    t2 = _mm_mul_ps(t, t);
    tb = _mm_mul_ps(t, _mm_set1_ps(0.41666666f));
  }

  // v: the products as floats; ok: those that are the library's.
  void finish(Flt* w, __m128 v, __m128 ok) const {
    v = _mm_div_ps(v, t2);
    // Past 1.5 pixels only the negative lobes; 1.25 at 0; nothing outside.
    __m128 cut = _mm_and_ps(_mm_cmpge_ps(t, _mm_set1_ps(4.712389f)), _mm_cmpgt_ps(v, _mm_setzero_ps()));
    v = _mm_andnot_ps(cut, v);
    __m128 zero = _mm_cmpeq_ps(t2, _mm_setzero_ps());
    v = _mm_or_ps(_mm_and_ps(zero, _mm_set1_ps(1.25f)), _mm_andnot_ps(zero, v));
    _mm_storeu_ps(w, _mm_and_ps(v, in));
    Int redo = _mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(ok, zero), in));
    for (Int j = 0; j < 4; j++)
      if (redo >> j & 1) w[j] = SincWindowedSq(d2[j]);
  }
};

void BatchSse2(Flt* w, const Flt* d2, Int n) {
  for (Int i = 0; i < n; i += 4) {
    Taps4 taps(d2 + i);
    __m128 ok_lo, ok_hi;
    __m128 lo = SineProduct2(_mm_cvtps_pd(taps.t), _mm_cvtps_pd(taps.tb), ok_lo);
    __m128 hi = SineProduct2(_mm_cvtps_pd(_mm_movehl_ps(taps.t, taps.t)),
                             _mm_cvtps_pd(_mm_movehl_ps(taps.tb, taps.tb)), ok_hi);
    taps.finish(w + i, _mm_movelh_ps(lo, hi), _mm_movelh_ps(ok_lo, ok_hi));
  }
}

// Taps4's steps in eight lanes, for the AVX2 and AVX-512 paths.
struct Taps8 {
  Flt d2[8];
  __m256 in, t, t2, tb;

  __attribute__((target("avx2"))) explicit Taps8(const Flt* from) {
    __m256 d = _mm256_loadu_ps(from);
    _mm256_storeu_ps(d2, d);
    in = _mm256_cmp_ps(d, _mm256_set1_ps(9), _CMP_LT_OQ);
    t = _mm256_mul_ps(_mm256_set1_ps(3.1415927f), _mm256_sqrt_ps(_mm256_and_ps(d, in)));
    t2 = _mm256_mul_ps(t, t);
    tb = _mm256_mul_ps(t, _mm256_set1_ps(0.41666666f));
  }

  __attribute__((target("avx2"))) void finish(Flt* w, __m256 v, __m256 ok) const {
    v = _mm256_div_ps(v, t2);
    __m256 cut = _mm256_and_ps(_mm256_cmp_ps(t, _mm256_set1_ps(4.712389f), _CMP_GE_OQ),
                               _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ));
    v = _mm256_andnot_ps(cut, v);
    __m256 zero = _mm256_cmp_ps(t2, _mm256_setzero_ps(), _CMP_EQ_OQ);
    v = _mm256_or_ps(_mm256_and_ps(zero, _mm256_set1_ps(1.25f)), _mm256_andnot_ps(zero, v));
    _mm256_storeu_ps(w, _mm256_and_ps(v, in));
    Int redo = _mm256_movemask_ps(_mm256_andnot_ps(_mm256_or_ps(ok, zero), in));
    for (Int j = 0; j < 8; j++)
      if (redo >> j & 1) w[j] = SincWindowedSq(d2[j]);
  }
};

// The AVX2 path takes eight taps a step (the sines in two halves), and a
// last four by Taps4.
__attribute__((target("avx2,fma"))) void BatchAvx2(Flt* w, const Flt* d2, Int n) {
  Int i = 0;
  for (; i + 4 < n; i += 8) {
    Taps8 taps(d2 + i);
    __m128 ok_lo, ok_hi;
    __m128 lo = SineProduct4(_mm256_castps256_ps128(taps.t), _mm256_castps256_ps128(taps.tb), ok_lo);
    __m128 hi = SineProduct4(_mm256_extractf128_ps(taps.t, 1), _mm256_extractf128_ps(taps.tb, 1), ok_hi);
    taps.finish(w + i, _mm256_set_m128(hi, lo), _mm256_set_m128(ok_hi, ok_lo));
  }
  if (i < n) {
    Taps4 a(d2 + i);
    __m128 ok;
    __m128 v = SineProduct4(a.t, a.tb, ok);
    a.finish(w + i, v, ok);
  }
}

// With AVX-512 the eight lanes' sines take one step each. (GCC 12's AVX-512
// conversions start from an undefined register, which it then warns about.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
__attribute__((target("avx512f"), always_inline)) inline __m512d Sin8(__m512d x) {
  __m512d q = _mm512_fmadd_pd(x, _mm512_set1_pd(InvPi), _mm512_set1_pd(SinRound));
  __m512d k = _mm512_sub_pd(q, _mm512_set1_pd(SinRound));
  __m512d r = _mm512_fnmadd_pd(k, _mm512_set1_pd(PiLo), _mm512_fnmadd_pd(k, _mm512_set1_pd(PiHi), x));
  __m512i sign = _mm512_slli_epi64(_mm512_castpd_si512(q), 63);
  __m512d r2 = _mm512_mul_pd(r, r);
  __m512d p = _mm512_set1_pd(SinTaylor[0]);
  for (Int i = 1; i < SinTerms; i++) p = _mm512_fmadd_pd(p, r2, _mm512_set1_pd(SinTaylor[i]));
  p = _mm512_fmadd_pd(_mm512_mul_pd(r, r2), p, r);
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(p), sign));
}

__attribute__((target("avx512f"))) void BatchAvx512(Flt* w, const Flt* d2, Int n) {
  Int i = 0;
  for (; i + 4 < n; i += 8) {
    Taps8 taps(d2 + i);
    __m512d p = _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(3), Sin8(_mm512_cvtps_pd(taps.t))),
                              Sin8(_mm512_cvtps_pd(taps.tb)));
    __m512d m = _mm512_set1_pd(ProductError);
    __m256 ok = _mm256_cmp_ps(_mm512_cvtpd_ps(_mm512_sub_pd(p, m)), _mm512_cvtpd_ps(_mm512_add_pd(p, m)), _CMP_EQ_OQ);
    taps.finish(w + i, _mm512_cvtpd_ps(p), ok);
  }
  if (i < n) BatchAvx2(w + i, d2 + i, n - i);
}
#pragma GCC diagnostic pop

// The widest path the processor has: 0 SSE2, 1 AVX2 with FMA, 2 AVX-512.
Int SimdLevel() {
  static const Int level = [] {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 0;
    return __builtin_cpu_supports("avx512f") ? 2 : 1;
  }();
  return level;
}

} // namespace

namespace {
// A cubic of the distance x = sqrt(d2), as CatmullRomCubic and
// MitchellNetravaliCubic write theirs: ((a x) x) x - (b x) x + c up to 1,
// ((d x) x - ((e x) x) x) - f x + g beyond.
struct Cubic {
  Flt a, b, c, d, e, f, g;
};
void CubicSqBatch(Flt* w, const Flt* d2, Int n, const Cubic& k) {
  auto set = [](Flt v) { return _mm_set1_ps(v); };
  for (Int i = 0; i < n; i += 4) {
    __m128 x = _mm_sqrt_ps(_mm_loadu_ps(d2 + i));
    __m128 near = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(set(k.a), x), x), x),
                                        _mm_mul_ps(_mm_mul_ps(set(k.b), x), x)),
                             set(k.c));
    __m128 far = _mm_add_ps(
        _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(set(k.d), x), x), _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(set(k.e), x), x), x)),
                   _mm_mul_ps(set(k.f), x)),
        set(k.g));
    __m128 is_near = _mm_cmple_ps(x, set(1));
    _mm_storeu_ps(w + i, _mm_or_ps(_mm_and_ps(is_near, near), _mm_andnot_ps(is_near, far)));
  }
}
} // namespace

void CatmullRomSqBatch(Flt* w, const Flt* d2, Int n) { CubicSqBatch(w, d2, n, Cubic{1.5f, 2.5f, 1, 2.5f, 0.5f, 4, 2}); }
void MitchellNetravaliSqBatch(Flt* w, const Flt* d2, Int n) {
  CubicSqBatch(w, d2, n, Cubic{1.1666666f, 2, 0.8888889f, 2, 0.3888889f, 3.3333335f, 1.7777778f});
}

void SincWindowedSqBatch(Flt* w, const Flt* d2, Int n, Int widest) {
  switch (Min(widest, SimdLevel())) {
    case 0: BatchSse2(w, d2, n); break;
    case 1: BatchAvx2(w, d2, n); break;
    default: BatchAvx512(w, d2, n); break;
  }
}

} // namespace ImagePrivate

/******************************************************************************/
// Accumulation

void AccumulateColor(Vec4& sum, Vec& rgb_sum, const Vec4& c, Flt w, Bool alpha_weight) {
  AccumulateColorInline(sum, rgb_sum, c, w, alpha_weight);
}

void NormalizeColor(Vec4& sum, const Vec& rgb_sum, Flt W, Bool alpha_weight, Flt min_alpha) {
  Flt inv = 1 / W;
  if (!alpha_weight) {
    sum *= inv;
  } else if (sum.w > 0) {
    FloorAlphaWeighted(sum, rgb_sum, W * min_alpha, inv);
    sum.w *= inv;
  } else {
    sum.set(rgb_sum.x * inv, rgb_sum.y * inv, rgb_sum.z * inv, 0);
  }
}

/******************************************************************************/
// Taps

namespace {

inline Bool Empty2D(const Image& img) { return img.lock_size.x <= 0 || img.lock_size.y <= 0 || !img.data; }
inline Bool Empty3D(const Image& img) { return Empty2D(img) || img.lock_size.z <= 0; }

// Weights of the radial samplers for an N x N block with tap offsets from
// first: d2 per tap, and whether the tap is inside the kernel.
template <Int N>
struct RadialBlock {
  Flt w[N * N];
  Bool in[N * N];
  template <typename K>
  RadialBlock(Flt fx, Flt fy, Int first, Flt limit2, K kernel) {
    for (Int j = 0; j < N; j++)
      for (Int i = 0; i < N; i++) {
        Flt dx = fx - (first + i), dy = fy - (first + j), d2 = dx * dx + dy * dy;
        in[j * N + i] = d2 < limit2;
        w[j * N + i] = in[j * N + i] ? kernel(d2) : 0;
      }
  }
};

} // namespace

/******************************************************************************/
// Separable samplers: per-axis weights and taps, in 2D and 3D

namespace {

// Linear and Catmull-Rom are not normalised (their weights sum to 1); with
// alpha weighting they normalise by W = 1. The sinc divides by the product of
// its axis sums, and its alpha floor is not scaled by them.
Vec4 SeparableColor(const Image& img, Separable kind, Flt x, Flt y, Bool clamp, Bool alpha_weight) {
  if (Empty2D(img)) return Vec4(0, 0, 0, 0);
  AxisWeights ax = Axis(kind, x, img.lock_size.x, clamp), ay = Axis(kind, y, img.lock_size.y, clamp);
  Int n = TapsOf(kind);
  Vec4 c[36];
  img.gatherFloatColors(c, ax.taps, n, ay.taps, n);
  return SeparableColorSum(kind, ax, ay, alpha_weight, MinAlphaOf(kind),
                           [&c, n](Int i, Int j) -> const Vec4& { return c[j * n + i]; });
}

Flt SeparableScalar(const Image& img, Separable kind, Flt x, Flt y, Bool clamp) {
  if (Empty2D(img)) return 0;
  AxisWeights ax = Axis(kind, x, img.lock_size.x, clamp), ay = Axis(kind, y, img.lock_size.y, clamp);
  Int n = TapsOf(kind);
  Flt v[36];
  img.gatherScalars(v, ax.taps, n, ay.taps, n);
  return SeparableScalarSum(kind, ax, ay, [&v, n](Int i, Int j) { return v[j * n + i]; });
}

// 3D: the same weights on three axes, read pixel by pixel.
template <typename T, typename Read>
T Separable3D(const Image& img, Separable kind, Flt x, Flt y, Flt z, Bool clamp, T zero, Read read) {
  if (Empty3D(img)) return zero;
  AxisWeights ax = Axis(kind, x, img.lock_size.x, clamp), ay = Axis(kind, y, img.lock_size.y, clamp),
              az = Axis(kind, z, img.lock_size.z, clamp);
  Int n = TapsOf(kind);
  T sum = zero;
  for (Int k = 0; k < n; k++)
    for (Int j = 0; j < n; j++)
      for (Int i = 0; i < n; i++)
        sum += read(ax.taps[i], ay.taps[j], az.taps[k]) * (ax.w[i] * ay.w[j] * az.w[k]);
  if (kind == Separable::Sinc) sum = sum * (1 / (ax.sum * ay.sum * az.sum));
  return sum;
}

template <Separable Kind>
Vec4 Color3D(const Image& img, Flt x, Flt y, Flt z, Bool clamp) {
  return Separable3D(img, Kind, x, y, z, clamp, Vec4(0, 0, 0, 0),
                     [&img](Int i, Int j, Int k) { return img.floatColor3D(i, j, k); });
}
template <Separable Kind>
Flt Scalar3D(const Image& img, Flt x, Flt y, Flt z, Bool clamp) {
  return Separable3D(img, Kind, x, y, z, clamp, 0.0f, [&img](Int i, Int j, Int k) { return img.scalar3D(i, j, k); });
}

/******************************************************************************/
// Radial samplers: taps inside the kernel's radius, normalised by W.

// The N x N taps around (x, y), from first = -(N/2 - 1) on, and the fractions.
template <Int N>
struct RadialTaps {
  static constexpr Int first = -(N / 2 - 1);
  Int xs[N], ys[N];
  Flt fx, fy;
  RadialTaps(const Image& img, Flt x, Flt y, Bool clamp) {
    Int ix = FloorInt(x), iy = FloorInt(y);
    fx = x - ix, fy = y - iy;
    Taps(xs, ix + first, N, img.lock_size.x, clamp);
    Taps(ys, iy + first, N, img.lock_size.y, clamp);
  }
};

template <Int N, typename K>
Vec4 RadialColor(const Image& img, Flt x, Flt y, Bool clamp, Bool alpha_weight, Flt limit2, Flt min_alpha,
                 K kernel) {
  if (Empty2D(img)) return Vec4(0, 0, 0, 0);
  RadialTaps<N> t(img, x, y, clamp);
  RadialBlock<N> block(t.fx, t.fy, t.first, limit2, kernel);
  Vec4 c[N * N];
  img.gatherFloatColors(c, t.xs, N, t.ys, N);
  Vec4 sum(0, 0, 0, 0);
  Vec rgb(0, 0, 0);
  Flt W = 0;
  for (Int t = 0; t < N * N; t++)
    if (block.in[t]) {
      AccumulateColor(sum, rgb, c[t], block.w[t], alpha_weight);
      W += block.w[t];
    }
  NormalizeColor(sum, rgb, W, alpha_weight, min_alpha);
  return sum;
}

template <Int N, typename K>
Flt RadialScalar(const Image& img, Flt x, Flt y, Bool clamp, Flt limit2, K kernel) {
  if (Empty2D(img)) return 0;
  RadialTaps<N> t(img, x, y, clamp);
  RadialBlock<N> block(t.fx, t.fy, t.first, limit2, kernel);
  Flt v[N * N];
  img.gatherScalars(v, t.xs, N, t.ys, N);
  Flt sum = 0, W = 0;
  for (Int t = 0; t < N * N; t++)
    if (block.in[t]) {
      sum += v[t] * block.w[t];
      W += block.w[t];
    }
  return sum / W;
}

} // namespace

/******************************************************************************/
// The samplers

Vec4 Image::sampleLinear(Flt x, Flt y, Bool clamp, Bool alpha_weight) const {
  return SeparableColor(*this, Separable::Linear, x, y, clamp, alpha_weight);
}
Vec4 Image::sampleCatmullRom(Flt x, Flt y, Bool clamp, Bool alpha_weight) const {
  return SeparableColor(*this, Separable::CatmullRom, x, y, clamp, alpha_weight);
}
Vec4 Image::sampleSinc(Flt x, Flt y, Bool clamp, Bool alpha_weight) const {
  return SeparableColor(*this, Separable::Sinc, x, y, clamp, alpha_weight);
}
Vec4 Image::sampleMitchellNetravali(Flt x, Flt y, Bool clamp, Bool alpha_weight) const {
  return RadialColor<4>(*this, x, y, clamp, alpha_weight, 4, 0.015f, MitchellNetravaliSq);
}
Vec4 Image::sampleCatmullRomRadial(Flt x, Flt y, Bool clamp, Bool alpha_weight) const {
  return RadialColor<4>(*this, x, y, clamp, alpha_weight, 4, 0.08f, CatmullRomSq);
}
Vec4 Image::sampleSincRadial(Flt x, Flt y, Bool clamp, Bool alpha_weight) const {
  return RadialColor<6>(*this, x, y, clamp, alpha_weight, 9, 0.04f, SincWindowedSq);
}

Flt Image::sampleScalarLinear(Flt x, Flt y, Bool clamp) const {
  return SeparableScalar(*this, Separable::Linear, x, y, clamp);
}
Flt Image::sampleScalarCatmullRom(Flt x, Flt y, Bool clamp) const {
  return SeparableScalar(*this, Separable::CatmullRom, x, y, clamp);
}
Flt Image::sampleScalarSinc(Flt x, Flt y, Bool clamp) const { return SeparableScalar(*this, Separable::Sinc, x, y, clamp); }
Flt Image::sampleScalarMitchellNetravali(Flt x, Flt y, Bool clamp) const {
  return RadialScalar<4>(*this, x, y, clamp, 4, MitchellNetravaliSq);
}
Flt Image::sampleScalarCatmullRomRadial(Flt x, Flt y, Bool clamp) const {
  return RadialScalar<4>(*this, x, y, clamp, 4, CatmullRomSq);
}
Flt Image::sampleScalarSincRadial(Flt x, Flt y, Bool clamp) const {
  return RadialScalar<6>(*this, x, y, clamp, 9, SincWindowedSq);
}

Vec4 Image::sampleLinear3D(Flt x, Flt y, Flt z, Bool clamp) const {
  return Color3D<Separable::Linear>(*this, x, y, z, clamp);
}
Vec4 Image::sampleCatmullRom3D(Flt x, Flt y, Flt z, Bool clamp) const {
  return Color3D<Separable::CatmullRom>(*this, x, y, z, clamp);
}
Vec4 Image::sampleSinc3D(Flt x, Flt y, Flt z, Bool clamp) const { return Color3D<Separable::Sinc>(*this, x, y, z, clamp); }
Flt Image::sampleScalarLinear3D(Flt x, Flt y, Flt z, Bool clamp) const {
  return Scalar3D<Separable::Linear>(*this, x, y, z, clamp);
}
Flt Image::sampleScalarCatmullRom3D(Flt x, Flt y, Flt z, Bool clamp) const {
  return Scalar3D<Separable::CatmullRom>(*this, x, y, z, clamp);
}
Flt Image::sampleScalarSinc3D(Flt x, Flt y, Flt z, Bool clamp) const {
  return Scalar3D<Separable::Sinc>(*this, x, y, z, clamp);
}

/******************************************************************************/
// Area samplers. The footprint can be any size, so tap rows are gathered in
// runs of at most Run columns.

namespace {

constexpr Int Run = 64;

template <Bool Radial, typename K>
Vec4 AreaColor(const Image& img, const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight,
               const AreaShape& shape, K kernel) {
  if (Empty2D(img)) return Vec4(0, 0, 0, 0);
  Flt s = shape.support, min_alpha = shape.min_alpha;
  Vec2 r(Max(shape.factor * size.x, shape.min_r), Max(shape.factor * size.y, shape.min_r));
  Int x0 = CeilInt(pos.x - r.x), x1 = FloorInt(pos.x + r.x);
  Int y0 = CeilInt(pos.y - r.y), y1 = FloorInt(pos.y + r.y);
  Flt kx = s / r.x, ky = s / r.y, s2 = s * s;
  Vec4 sum(0, 0, 0, 0);
  Vec rgb(0, 0, 0);
  Flt W = 0;
  Int xs[Run];
  Flt wx[Run];
  Vec4 c[Run];
  for (Int y = y0; y <= y1; y++) {
    Int ty = Edge(y, img.lock_size.y, clamp);
    Flt dy = (y - pos.y) * ky;
    Flt wy = Radial ? 0 : kernel(dy);
    for (Int x = x0; x <= x1; x += Run) {
      Int n = Min(Run, x1 - x + 1);
      for (Int i = 0; i < n; i++) {
        xs[i] = Edge(x + i, img.lock_size.x, clamp);
        Flt dx = (x + i - pos.x) * kx;
        if (Radial) {
          Flt d2 = dx * dx + dy * dy;
          wx[i] = (d2 < s2) ? kernel(d2) : NAN;  // NaN marks a skipped tap
        } else {
          wx[i] = kernel(dx) * wy;
        }
      }
      img.gatherFloatColors(c, xs, n, &ty, 1);
      for (Int i = 0; i < n; i++) {
        if (Radial && std::isnan(wx[i])) continue;
        AccumulateColor(sum, rgb, c[i], wx[i], alpha_weight);
        W += wx[i];
      }
    }
  }
  NormalizeColor(sum, rgb, W, alpha_weight, min_alpha);
  return sum;
}


} // namespace

Vec4 Image::areaColorLinear(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight) const {
  return AreaColor<false>(*this, pos, size, clamp, alpha_weight, AreaLinearShape, AreaTent);
}
Vec4 Image::areaColorCatmullRom(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight) const {
  return AreaColor<false>(*this, pos, size, clamp, alpha_weight, AreaCubicShape, AreaCatmullRom);
}
Vec4 Image::areaColorMitchellNetravali(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight) const {
  return AreaColor<true>(*this, pos, size, clamp, alpha_weight, AreaCubicShape, MitchellNetravaliSq);
}
Vec4 Image::areaColorCatmullRomRadial(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight) const {
  return AreaColor<true>(*this, pos, size, clamp, alpha_weight, AreaCubicRadialShape, CatmullRomSq);
}
Vec4 Image::areaColorSinc(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight) const {
  return AreaColor<false>(*this, pos, size, clamp, alpha_weight, AreaSincShape, SincWindowed);
}
Vec4 Image::areaColorSincRadial(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight) const {
  return AreaColor<true>(*this, pos, size, clamp, alpha_weight, AreaSincShape, SincWindowedSq);
}

} // namespace ZR
