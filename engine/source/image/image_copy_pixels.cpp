// The copy engine: the first level of one image into the first level of
// another, converting the pixel type, resizing, or both.
//
// Decisions, in order: same size (rows, direct byte paths, or pixel by
// pixel), no stretch (filter 8), the integer half-size shortcuts (point,
// box, 3D box, the 8x8 Catmull-Rom), and last the general resampling, by
// area samplers when reducing and point samplers otherwise. Both decode each
// source row once, and share the kernel's weights among the pixels whose
// taps lie at the same offsets (the radial sinc computes many taps at a
// time).
//
// The 16-bit colour types (4:4:4, 5:5:5 and 5:6:5) have no float colour, so
// resampling routes them through R8G8B8A8 copies made with their byte
// encoding; otherwise a resize into one would read zeros and leave its
// memory unwritten.
//
// Sections: helpers | same size | no stretch | half size | resample | engine

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/memory.h"
#include "core/sort.h"
#include "image/image.h"
#include "image/image_internal.h"

namespace ZR {

using namespace ImagePrivate;

namespace {

/******************************************************************************/
// Helpers

Bool HasAlpha(ImageType type) { return TypeInfo(type).a > 0; }

Bool NoFloatColor(ImageType type) {
  switch (type) {
    case ImageType::B4G4R4X4: case ImageType::B4G4R4A4: case ImageType::B5G5R5X1: case ImageType::B5G5R5A1:
    case ImageType::B5G6R5: return true;
    default: return false;
  }
}

// Scalar resampling is enough when nothing but one channel is asked for.
Bool NeedsColorResample(ImageType src, ImageType dest) { return src != dest || TypeInfo(src).channels >= 2; }

Byte* Row(Image& img, Int y, Int z) { return img.data + IntPtr(z) * img.slice_pitch + IntPtr(y) * img.pitch; }
const Byte* Row(const Image& img, Int y, Int z) {
  return img.data + IntPtr(z) * img.slice_pitch + IntPtr(y) * img.pitch;
}

/******************************************************************************/
// Same size

void CopySameSize(const Image& src, Image& dst) {
  const IntVec& s = src.size;
  if (src.hw_type == dst.hw_type) {
    Int rows = ImageRows(s.x, s.y, 0, src.hw_type), bytes = Min(src.pitch, dst.pitch);
    for (Int z = 0; z < s.z; z++)
      for (Int y = 0; y < rows; y++) std::memcpy(Row(dst, y, z), Row(src, y, z), bytes);
    return;
  }
  if (src.hw_type == ImageType::R8G8B8 &&
      (dst.hw_type == ImageType::R8G8B8A8 || dst.hw_type == ImageType::B8G8R8A8)) {
    Bool swap = (dst.hw_type == ImageType::B8G8R8A8);
    for (Int z = 0; z < s.z; z++)
      for (Int y = 0; y < s.y; y++) {
        const Byte* p = Row(src, y, z);
        Byte* q = Row(dst, y, z);
        for (Int x = 0; x < s.x; x++, p += 3, q += 4) {
          q[0] = p[swap ? 2 : 0];
          q[1] = p[1];
          q[2] = p[swap ? 0 : 2];
          q[3] = 255;
        }
      }
    return;
  }
  if (IsHighPrecision(src.hw_type) && IsHighPrecision(dst.hw_type)) {
    for (Int z = 0; z < s.z; z++)
      for (Int y = 0; y < s.y; y++)
        for (Int x = 0; x < s.x; x++) dst.floatColor3D(x, y, z, src.floatColor3D(x, y, z));
    return;
  }
  for (Int z = 0; z < s.z; z++)
    for (Int y = 0; y < s.y; y++)
      for (Int x = 0; x < s.x; x++) dst.color3D(x, y, z, src.color3D(x, y, z));
}

/******************************************************************************/
// No stretch: the source repeats, or its last column and row extend.

void CopyNoStretch(const Image& src, Image& dst, Bool clamp) {
  const IntVec &s = src.size, &d = dst.size;
  auto map = [clamp](Int i, Int n) { return clamp ? Min(i, n - 1) : i % n; };
  if (IsHighPrecision(src.hw_type) && IsHighPrecision(dst.hw_type)) {
    for (Int z = 0; z < d.z; z++)
      for (Int y = 0; y < d.y; y++)
        for (Int x = 0; x < d.x; x++)
          dst.floatColor3D(x, y, z, src.floatColor3D(map(x, s.x), map(y, s.y), map(z, s.z)));
    return;
  }
  Int tiles_x = 0, tiles_y = 0;
  if (dst.hw_type == ImageType::R8G8B8A8) {
    tiles_x = d.x / 4;
    tiles_y = d.y / 4;
  }
  for (Int z = 0; z < d.z; z++) {
    Int zs = map(z, s.z);
    for (Int ty = 0; ty < tiles_y; ty++)
      for (Int tx = 0; tx < tiles_x; tx++) {
        Int xs[4], ys[4];
        for (Int i = 0; i < 4; i++) {
          xs[i] = map(tx * 4 + i, s.x);
          ys[i] = map(ty * 4 + i, s.y);
        }
        Color c[16];
        src.gatherColors3D(c, xs, 4, ys, 4, &zs, 1);
        for (Int j = 0; j < 4; j++) std::memcpy(Row(dst, ty * 4 + j, z) + tx * 16, c + j * 4, 16);
      }
    for (Int y = 0; y < d.y; y++)
      for (Int x = (y < tiles_y * 4) ? tiles_x * 4 : 0; x < d.x; x++)
        dst.color3D(x, y, z, src.color3D(map(x, s.x), map(y, s.y), zs));
  }
}

/******************************************************************************/
// Half size, in integers on byte colours.

// dst(x, y) = the source pixel (2x, 2y).
void HalfPoint(const Image& src, Image& dst) {
  for (Int y = 0; y < dst.size.y; y++)
    for (Int x = 0; x < dst.size.x; x++) dst.color(x, y, src.color(2 * x, 2 * y));
}

// The box of n pixels: the plain average (sum + n/2) / n, or weighted by
// alpha when aw is set and some pixel is not transparent.
Color BoxAverage(const Color* p, Int n, Int shift, Bool aw) {
  Int sum[4] = {0, 0, 0, 0};
  for (Int i = 0; i < n; i++) {
    sum[0] += p[i].r;
    sum[1] += p[i].g;
    sum[2] += p[i].b;
    sum[3] += p[i].a;
  }
  Int round = n / 2;
  if (!aw) return Color(Byte((sum[0] + round) >> shift), Byte((sum[1] + round) >> shift),
                        Byte((sum[2] + round) >> shift), Byte((sum[3] + round) >> shift));
  Int A = sum[3];
  if (!A) return Color(Byte((sum[0] + round) >> shift), Byte((sum[1] + round) >> shift),
                       Byte((sum[2] + round) >> shift), 0);
  Int ca[3] = {0, 0, 0};
  for (Int i = 0; i < n; i++) {
    ca[0] += p[i].r * p[i].a;
    ca[1] += p[i].g * p[i].a;
    ca[2] += p[i].b * p[i].a;
  }
  return Color(Byte((ca[0] + A / 2) / A), Byte((ca[1] + A / 2) / A), Byte((ca[2] + A / 2) / A),
               Byte((A + round) >> shift));
}

void HalfBox(const Image& src, Image& dst, Bool clamp, Bool aw) {
  const Int sw = src.size.x, sh = src.size.y;
  auto second = [clamp](Int i, Int n) { return clamp ? Min(i, n - 1) : i % n; };
  // Four-byte colours straight from memory: the common mip-map case.
  Bool direct = (src.hw_type == ImageType::R8G8B8A8 || src.hw_type == ImageType::B8G8R8A8) &&
                src.hw_type == dst.hw_type;
  for (Int y = 0; y < dst.size.y; y++) {
    Int y0 = 2 * y, y1 = second(2 * y + 1, sh);
    if (direct) {
      const Byte *r0 = Row(src, y0, 0), *r1 = Row(src, y1, 0);
      Byte* out = Row(dst, y, 0);
      for (Int x = 0; x < dst.size.x; x++, out += 4) {
        Int x0 = 8 * x, x1 = 4 * second(2 * x + 1, sw);
        if (!aw) {
          for (Int c = 0; c < 4; c++) out[c] = Byte((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) >> 2);
        } else {
          Color p[4];
          std::memcpy(&p[0], r0 + x0, 4);
          std::memcpy(&p[1], r0 + x1, 4);
          std::memcpy(&p[2], r1 + x0, 4);
          std::memcpy(&p[3], r1 + x1, 4);
          Color c = BoxAverage(p, 4, 2, true);  // channel order does not matter to the average
          std::memcpy(out, &c, 4);
        }
      }
      continue;
    }
    for (Int x = 0; x < dst.size.x; x++) {
      Int xs[2] = {2 * x, second(2 * x + 1, sw)}, ys[2] = {y0, y1};
      Color p[4];
      src.gatherColors(p, xs, 2, ys, 2);
      dst.color(x, y, BoxAverage(p, 4, 2, aw));
    }
  }
}

void HalfBox3D(const Image& src, Image& dst, Bool aw) {
  auto second = [](Int i, Int n) { return (n == 1) ? 0 : i; };
  for (Int z = 0; z < dst.size.z; z++)
    for (Int y = 0; y < dst.size.y; y++)
      for (Int x = 0; x < dst.size.x; x++) {
        Int xs[2] = {2 * x, second(2 * x + 1, src.size.x)}, ys[2] = {2 * y, second(2 * y + 1, src.size.y)},
            zs[2] = {2 * z, second(2 * z + 1, src.size.z)};
        Color p[8];
        src.gatherColors3D(p, xs, 2, ys, 2, zs, 2);
        dst.color3D(x, y, z, BoxAverage(p, 8, 3, aw));
      }
}

// The half-size Catmull-Rom: 8x8 taps around the point between source pixels
// 2x and 2x + 1, weighted by the radial kernel of their distance in
// destination pixels. Weights by distance class (0.5, 1.5, 2.5, 3.5 source
// pixels per axis): exact ones for plain colours and short ones for the
// alpha-weighted sums.
constexpr Int HalfW[4][4] = {{238767, 56591, -22888, -6558},
                             {56591, -8477, -21317, -1321},
                             {-22888, -21317, -6558, 0},
                             {-6558, -1321, 0, 0}};
constexpr Int HalfWShort[4][4] = {{5603, 1328, -537, -154},
                                  {1328, -199, -500, -31},
                                  {-537, -500, -154, 0},
                                  {-154, -31, 0, 0}};
constexpr Int HalfClass[8] = {3, 2, 1, 0, 0, 1, 2, 3};
constexpr Long HalfAlphaFloor = 436940;  // the alpha floor in short-weight units: alpha 20

inline Byte ClampByte(Long v) { return Byte(v < 0 ? 0 : v > 255 ? 255 : v); }

void HalfCatmullRom(const Image& src, Image& dst, Bool clamp, Bool aw) {
  const Int sw = src.size.x, sh = src.size.y, dw = dst.size.x, dh = dst.size.y;
  auto tap = [clamp](Int i, Int n) { return clamp ? Clamp(i, 0, n - 1) : (i < 0 ? Mod(i, n) : i % n); };
  // Column taps of every destination column, computed once.
  Int* cols = static_cast<Int*>(Alloc(MemBytes(ULong(dw) * 8, sizeof(Int))));
  for (Int x = 0; x < dw; x++)
    for (Int i = 0; i < 8; i++) cols[x * 8 + i] = tap(2 * x - 3 + i, sw);
  Color block[64];
  for (Int y = 0; y < dh; y++) {
    Int ys[8];
    for (Int j = 0; j < 8; j++) ys[j] = tap(2 * y - 3 + j, sh);
    for (Int x = 0; x < dw; x++) {
      src.gatherColors(block, cols + x * 8, 8, ys, 8);
      // Taps of one distance class share a weight: fold them first (exact in integers).
      if (!aw) {
        Int fold[4][4][4] = {};  // [class y][class x][channel]
        for (Int j = 0; j < 8; j++)
          for (Int i = 0; i < 8; i++) {
            const Color& c = block[j * 8 + i];
            Int* f = fold[HalfClass[j]][HalfClass[i]];
            f[0] += c.r, f[1] += c.g, f[2] += c.b, f[3] += c.a;
          }
        Int sum[4] = {0, 0, 0, 0};
        for (Int cy = 0; cy < 4; cy++)
          for (Int cx = 0; cx < 4; cx++)
            for (Int ch = 0; ch < 4; ch++) sum[ch] += fold[cy][cx][ch] * HalfW[cy][cx];
        dst.color(x, y, Color(ClampByte((sum[0] + 465491) / 930982), ClampByte((sum[1] + 465491) / 930982),
                              ClampByte((sum[2] + 465491) / 930982), ClampByte((sum[3] + 465491) / 930982)));
        continue;
      }
      Int fold_a[4][4] = {}, fold_ca[4][4][3] = {}, fold_c[4][4][3] = {};
      for (Int j = 0; j < 8; j++)
        for (Int i = 0; i < 8; i++) {
          const Color& c = block[j * 8 + i];
          Int cy = HalfClass[j], cx = HalfClass[i];
          fold_a[cy][cx] += c.a;
          fold_ca[cy][cx][0] += c.r * c.a, fold_ca[cy][cx][1] += c.g * c.a, fold_ca[cy][cx][2] += c.b * c.a;
          fold_c[cy][cx][0] += c.r, fold_c[cy][cx][1] += c.g, fold_c[cy][cx][2] += c.b;
        }
      Long Q = 0;
      for (Int cy = 0; cy < 4; cy++)
        for (Int cx = 0; cx < 4; cx++) Q += Long(fold_a[cy][cx]) * HalfWShort[cy][cx];
      auto weighted = [&](Long* sum) {
        for (Int cy = 0; cy < 4; cy++)
          for (Int cx = 0; cx < 4; cx++)
            for (Int ch = 0; ch < 3; ch++) sum[ch] += Long(fold_ca[cy][cx][ch]) * HalfWShort[cy][cx];
      };
      Byte a = ClampByte((Q + 10923) / 21847);
      if (Q >= HalfAlphaFloor) {
        Long sum[3] = {0, 0, 0};
        weighted(sum);
        dst.color(x, y, Color(ClampByte((sum[0] + Q / 2) / Q), ClampByte((sum[1] + Q / 2) / Q),
                              ClampByte((sum[2] + Q / 2) / Q), a));
        continue;
      }
      // The plain colour sums (exact weights): the colour of a transparent
      // block, and below the alpha floor the colour of the alpha the floor adds.
      Long plain[3] = {0, 0, 0};
      for (Int cy = 0; cy < 4; cy++)
        for (Int cx = 0; cx < 4; cx++)
          for (Int ch = 0; ch < 3; ch++) plain[ch] += Long(fold_c[cy][cx][ch]) * HalfW[cy][cx];
      if (Q < 1) {
        dst.color(x, y, Color(ClampByte((plain[0] + 465491) / 930982), ClampByte((plain[1] + 465491) / 930982),
                              ClampByte((plain[2] + 465491) / 930982), 0));
        continue;
      }
      // As the float normalisation: colour = (sum + (floor - Q) * plain / 930982) / floor, in one division.
      Long sum[3] = {0, 0, 0};
      weighted(sum);
      constexpr Long den = HalfAlphaFloor * 930982;
      auto floored = [&](Int ch) {
        return ClampByte((sum[ch] * 930982 + (HalfAlphaFloor - Q) * plain[ch] + den / 2) / den);
      };
      dst.color(x, y, Color(floored(0), floored(1), floored(2), a));
    }
  }
  Free(cols);
}

/******************************************************************************/
// Resample

struct Axes {
  Vec scale, offset, footprint;
};

Axes ResampleAxes(const IntVec& s, const IntVec& d, Bool keep_edges, Flt kernel_scale) {
  Axes a;
  const Int* sp = &s.x;
  const Int* dp = &d.x;
  Flt* scale = &a.scale.x;
  Flt* offset = &a.offset.x;
  for (Int i = 0; i < 3; i++) {
    // With one destination pixel there are no two centres to map the edges
    // onto: that axis is mapped as without keep_edges.
    if (keep_edges && dp[i] > 1) {
      scale[i] = Flt(sp[i] - 1) / (dp[i] - 1);
      offset[i] = 0;
    } else {
      scale[i] = Flt(sp[i]) / dp[i];
      offset[i] = 0.5f * scale[i] - 0.5f;
    }
  }
  a.footprint = a.scale * kernel_scale;
  return a;
}

// AccumulateColor and NormalizeColor in four lanes: every lane makes the same
// multiplications and additions in the same order, so the sums are the same.
class Accumulator {
 public:
  void add(const Vec4& c, Flt w) {
    _sum += Load(c) * w;
    _W += w;
  }
  void addWeighted(const Vec4& c, Flt w) {
    V4 v = Load(c);
    _rgb += v * w;
    Flt aw = c.w * w;
    v[3] = 1;  // the alpha lane adds aw itself
    _sum += v * aw;
    _W += w;
  }
  Vec4 result(Bool aw, Flt min_alpha) const {
    Vec4 sum(_sum[0], _sum[1], _sum[2], _sum[3]);
    NormalizeColor(sum, Vec(_rgb[0], _rgb[1], _rgb[2]), _W, aw, min_alpha);
    return sum;
  }

 private:
  typedef Flt V4 __attribute__((vector_size(16)));
  static V4 Load(const Vec4& c) {
    V4 v;
    std::memcpy(&v, &c, 16);
    return v;
  }
  V4 _sum = {0, 0, 0, 0}, _rgb = {0, 0, 0, 0};
  Flt _W = 0;
};

// The area samplers over a whole destination. The footprint is the same for
// every destination pixel, so each axis' taps, their offsets and (for the
// separable kernels) their weights are computed once per column and once per
// row. Columns whose taps lie at the same offsets share their weights: per
// destination row the kernel is evaluated once for each such group of
// columns (an offset pattern repeats along the row: reducing 1024 to 700 it
// takes 175 of them), not for every pixel. The source rows are converted to
// float colours once, for all the destination rows that reach them. Sums run
// in the order of the area samplers and give their values exactly.
struct AreaAxis {
  Memc<Int> first, count;  // per destination index: where its taps start, how many
  Memc<Int> taps;          // source indexes after the edge rule
  Memc<Flt> offset, weight;  // normalised offsets; separable kernel values
  Int most = 0;
};

template <typename K>
void BuildAreaAxis(AreaAxis& axis, Int dst_n, Int src_n, Flt scale, Flt offset, Flt footprint, const AreaShape& shape,
                   Bool clamp, Bool separable, K kernel) {
  Flt r = Max(shape.factor * footprint, shape.min_r), k = shape.support / r;
  axis.first.setNum(dst_n);
  axis.count.setNum(dst_n);
  for (Int i = 0; i < dst_n; i++) {
    Flt pos = i * scale + offset;
    Int lo = CeilInt(pos - r), hi = FloorInt(pos + r);
    axis.first[i] = axis.taps.elms();
    axis.count[i] = Max(0, hi - lo + 1);
    axis.most = Max(axis.most, axis.count[i]);
    for (Int t = lo; t <= hi; t++) {
      Flt d = (t - pos) * k;
      axis.taps.New() = Edge(t, src_n, clamp);
      axis.offset.New() = d;
      axis.weight.New() = separable ? kernel(d) : 0;
    }
  }
}

// The destination indexes of an axis grouped by their taps' offsets (the
// same count, the same bits): group[i] is i's group, first[g] an index of
// group g. Indexes of one group get the same weights.
void OffsetGroups(const AreaAxis& axis, Int n, Memc<Int>& group, Memc<Int>& first) {
  auto order = [&axis](const Int& a, const Int& b) -> Int {
    if (axis.count[a] != axis.count[b]) return (axis.count[a] < axis.count[b]) ? -1 : 1;
    return std::memcmp(&axis.offset[axis.first[a]], &axis.offset[axis.first[b]], sizeof(Flt) * axis.count[a]);
  };
  Memc<Int> sorted;
  sorted.setNum(n);
  for (Int i = 0; i < n; i++) sorted[i] = i;
  Sort(sorted.data(), n, [&order](const Int& a, const Int& b) { return (a == b) ? 0 : order(a, b); });
  group.setNum(n);
  first.clear();
  for (Int k = 0; k < n; k++) {
    if (!k || order(sorted[k - 1], sorted[k])) first.New() = sorted[k];
    group[sorted[k]] = first.elms() - 1;
  }
}

// Source rows as float colours, converted once and kept while destination
// rows need them. A destination row asks for at most `slots` distinct rows
// (next() starts one); a row it does not hold replaces the one unused the
// longest, never one the current destination row holds.
class FloatRows {
 public:
  FloatRows(const Image& src, Int slots) : _src(src), _w(src.size.x) {
    _cols.setNum(_w);
    for (Int i = 0; i < _w; i++) _cols[i] = i;
    _rows.setNum(Max(1, Int(MemBytes(ULong(slots), ULong(_w)))));
    _held.setNum(slots);
    _used.setNum(slots);
    for (Int s = 0; s < slots; s++) _held[s] = _used[s] = -1;
  }
  void next() { _stamp++; }
  const Vec4* data() const { return _rows.data(); }
  // Where row y starts in data().
  Int row(Int y) {
    Int victim = -1;
    for (Int s = 0; s < _held.elms(); s++) {
      if (_held[s] == y) {
        _used[s] = _stamp;
        return s * _w;
      }
      if (_used[s] != _stamp && (victim < 0 || _used[s] < _used[victim])) victim = s;
    }
    _src.gatherFloatColors(_rows.data() + IntPtr(victim) * _w, _cols.data(), _w, &y, 1);
    _held[victim] = y;
    _used[victim] = _stamp;
    return victim * _w;
  }

 private:
  const Image& _src;
  Int _w, _stamp = 0;
  Memc<Int> _cols, _held, _used;
  Memc<Vec4> _rows;  // [slot][column]
};

constexpr ULong AreaBlockMost = 1 << 16;  // taps of one pixel, or the sampler gathers them itself
constexpr ULong AreaTapsMost = 1 << 20;   // taps held for a row's groups of columns

// batch: a radial kernel's weights of many squared distances at once (the
// same bits as kernel's one by one); null for the separable ones.
using KernelBatch = void (*)(Flt* w, const Flt* d2, Int n);

template <Bool Radial, typename K, typename S>
void AreaResample(const Image& src, Image& dst, const Axes& a, Bool clamp, Bool aw, const AreaShape& shape,
                  K kernel, S sample, KernelBatch batch = nullptr) {
  AreaAxis ax, ay;
  BuildAreaAxis(ax, dst.size.x, src.size.x, a.scale.x, a.offset.x, a.footprint.x, shape, clamp, !Radial, kernel);
  BuildAreaAxis(ay, dst.size.y, src.size.y, a.scale.y, a.offset.y, a.footprint.y, shape, clamp, !Radial, kernel);
  if (ULong(ax.most) * ULong(ay.most) > AreaBlockMost) {
    // Footprints this large are few pixels: the sampler gathers them row by row.
    Vec2 size(a.footprint.x, a.footprint.y);
    for (Int y = 0; y < dst.size.y; y++)
      for (Int x = 0; x < dst.size.x; x++)
        dst.floatColor(x, y, sample(Vec2(x * a.scale.x + a.offset.x, y * a.scale.y + a.offset.y), size));
    return;
  }
  Memc<Int> col_group, group_first;
  OffsetGroups(ax, dst.size.x, col_group, group_first);
  const Int block = ax.most * ay.most;
  // The weights of every group are held for a row when they fit
  // AreaTapsMost; else (a footprint of hundreds of pixels) each pixel
  // computes its own.
  const Bool shared = ULong(group_first.elms()) * ULong(block) <= AreaTapsMost;
  const Int groups = shared ? group_first.elms() : 1;

  // A destination row's weights: for each group of columns, its taps that
  // count (inside the radius of a radial kernel), each as where its source
  // row starts in the row cache plus the tap's place among the pixel's
  // taps, that place and the weight. A pixel whose taps are consecutive
  // source columns (all but a few at the edges) reads the cache at at +
  // its first column; the others follow the edge rule through their column
  // list.
  struct Tap {
    Int at, col;
    Flt w;
  };
  Memc<Tap> taps;
  taps.setNum(Max(1, Int(MemBytes(ULong(groups), ULong(block)))));
  Memc<Int> tap_count, run;  // run: a column's first source column when its taps are consecutive, else -1
  tap_count.setNum(groups);
  run.setNum(dst.size.x);
  for (Int x = 0; x < dst.size.x; x++) {
    const Int *c = &ax.taps[ax.first[x]], n = ax.count[x];
    Bool consecutive = n > 0;
    for (Int i = 1; i < n && consecutive; i++) consecutive = c[i] == c[0] + i;
    run[x] = consecutive ? c[0] : -1;
  }
  Memc<Flt> d2s;  // a group's squared distances, then their weights
  d2s.setNum((block + 3) / 4 * 4);
  Memc<Int> rows;  // where each of the row's source rows starts in the cache
  rows.setNum(Max(1, ay.most));
  FloatRows cache(src, Max(1, ay.most));
  const Vec4* colors = cache.data();
  Flt s2 = shape.support * shape.support;
  Memc<Flt> dx2;  // the squares of the column offsets
  dx2.setNum(Max(1, ax.offset.elms()));
  for (Int i = 0; i < ax.offset.elms(); i++) dx2[i] = ax.offset[i] * ax.offset[i];
  for (Int y = 0; y < dst.size.y; y++) {
    Int fy = ay.first[y], ny = ay.count[y];
    cache.next();
    for (Int j = 0; j < ny; j++) rows[j] = cache.row(ay.taps[fy + j]);
    // The taps of column x's group into slot g.
    auto weigh = [&](Int x, Int g) {
      Int fx = ax.first[x], nx = ax.count[x], n = 0;
      Tap* t = &taps[g * block];
      for (Int j = 0; j < ny; j++) {
        Flt dy = ay.offset[fy + j], wy = ay.weight[fy + j], dy2 = dy * dy;
        for (Int i = 0; i < nx; i++) {
          if constexpr (Radial) {
            Flt d2 = dx2[fx + i] + dy2;
            if (!(d2 < s2)) continue;
            d2s[n] = d2;
            t[n++] = Tap{rows[j] + i, i, 0};
          } else {
            t[n++] = Tap{rows[j] + i, i, ax.weight[fx + i] * wy};
          }
        }
      }
      tap_count[g] = n;
      if constexpr (Radial) {
        for (Int k = n; k < (n + 3) / 4 * 4; k++) d2s[k] = 0;
        if (batch) batch(d2s.data(), d2s.data(), n);
        else
          for (Int k = 0; k < n; k++) d2s[k] = kernel(d2s[k]);
        for (Int k = 0; k < n; k++) t[k].w = d2s[k];
      }
    };
    if (shared)
      for (Int g = 0; g < groups; g++) weigh(group_first[g], g);
    for (Int x = 0; x < dst.size.x; x++) {
      Int g = shared ? col_group[x] : 0;
      if (!shared) weigh(x, 0);
      const Tap* t = &taps[g * block];
      const Int n = tap_count[g], first = run[x];
      Accumulator acc;
      if (first >= 0) {
        const Vec4* c = colors + first;
        if (aw)
          for (Int k = 0; k < n; k++) acc.addWeighted(c[t[k].at], t[k].w);
        else
          for (Int k = 0; k < n; k++) acc.add(c[t[k].at], t[k].w);
      } else {
        const Int* cols = &ax.taps[ax.first[x]];
        for (Int k = 0; k < n; k++) {
          const Vec4& c = colors[t[k].at - t[k].col + cols[t[k].col]];
          aw ? acc.addWeighted(c, t[k].w) : acc.add(c, t[k].w);
        }
      }
      dst.floatColor(x, y, acc.result(aw, shape.min_alpha));
    }
  }
}

// The radial sinc's weights at one sub-pixel offset (fx, fy): the taps of
// the 6 x 6 block inside the radius, in the sampler's order (the sums add
// the weights in that order too). Pixels at the same offset share them: an
// enlargement by a simple ratio meets few offsets (by 2: two per axis), so
// the kernel is computed once per pair of offsets instead of once per pixel.
struct SincTaps {
  Int n;       // taps inside the radius
  Int at[36];  // where they are in the rows (SincRows), from the block's corner
  Flt w[36];

  // stride: from one source row of SincRows to the next.
  void set(Flt fx, Flt fy, Int stride) {
    n = 0;
    for (Int j = 0; j < 6; j++) {
      Flt dy = fy - (j - 2);
      for (Int i = 0; i < 6; i++) {
        Flt dx = fx - (i - 2), d2 = dx * dx + dy * dy;
        at[n] = j * stride + i;  // kept if inside, without a branch: the corners
        w[n] = d2;               // come and go with the offset
        n += (d2 < 9);
      }
    }
    for (Int t = n; t < (n + 3) / 4 * 4; t++) w[t] = 0;  // whole groups of four
    SincWindowedSqBatch(w, w, n);
  }
};

// Destination indexes 0 .. n - 1 of one axis grouped by the bits of the
// fraction of their source position (i * scale + offset, as Resample places
// them): keys[k] holds a fraction's bits above an index, sorted, so that the
// indexes of one group follow each other; group[i] is the number of i's
// group in that order and fraction[g] the fraction of group g.
void FractionGroups(Int n, Flt scale, Flt offset, Memc<ULong>& keys, Memc<Int>& group, Memc<Flt>& fraction) {
  keys.setNum(n);
  for (Int i = 0; i < n; i++) {
    Flt p = i * scale + offset, f = p - FloorInt(p);
    UInt bits;
    std::memcpy(&bits, &f, 4);
    keys[i] = ULong(bits) << 32 | UInt(i);
  }
  std::sort(keys.data(), keys.data() + n);
  group.setNum(n);
  fraction.clear();
  for (Int k = 0; k < n; k++) {
    UInt bits = UInt(keys[k] >> 32);
    if (!k || bits != UInt(keys[k - 1] >> 32)) {
      Flt f;
      std::memcpy(&f, &bits, 4);
      fraction.New() = f;
    }
    group[Int(keys[k] & 0xFFFFFFFFu)] = fraction.elms() - 1;
  }
}

// The radial sinc over a destination row: the six source rows around the
// row's position, gathered over the columns the row reaches and kept for the
// next rows that need them, and the pixels taken two at a time, so that their two sums (each a chain of
// dependent additions) run side by side. Each sum runs in the order of
// sampleSincRadial and so gives its value exactly.
template <Bool Scalar>
class SincRows {
 public:
  using Value = std::conditional_t<Scalar, Flt, Vec4>;

  // Columns first - 2 .. last + 3 (the blocks of the pixels from column
  // first to column last), by the edge rule.
  SincRows(const Image& src, Bool clamp, Bool aw, Int first, Int last)
      : _src(src), _clamp(clamp), _aw(aw), _first(first - 2) {
    _cols.setNum(last - first + 6);
    for (Int i = 0; i < _cols.elms(); i++) _cols[i] = Edge(_first + i, src.lock_size.x, clamp);
    _rows.setNum(12 * _cols.elms());
    for (Int& r : _held) r = INT32_MIN;
  }

  Int stride() const { return _cols.elms(); }

  // Makes the rows around source row position y the current six. Row r
  // (before the edge rule) lives in slot r mod 6 and again 6 slots further,
  // so that any six consecutive rows lie one after the other.
  void start(Flt y) {
    Int iy = FloorInt(y), w = _cols.elms();
    for (Int j = 0; j < 6; j++) {
      Int r = iy - 2 + j, slot = Mod(r, 6);
      if (_held[slot] == r) continue;
      _held[slot] = r;
      Int from = Edge(r, _src.lock_size.y, _clamp);
      Value* row = _rows.data() + IntPtr(slot) * w;
      if constexpr (Scalar)
        _src.gatherScalars(row, _cols.data(), w, &from, 1);
      else
        _src.gatherFloatColors(row, _cols.data(), w, &from, 1);
      std::memcpy(row + IntPtr(6) * w, row, sizeof(Value) * w);
    }
    _base = _rows.data() + IntPtr(Mod(iy - 2, 6)) * w;
  }

  // The samples of the pixels with blocks at columns ix (and jx) - 2 on,
  // with the weights of their offsets.
  Value sample(Int ix, const SincTaps& a) const {
    Sum s = begin();
    const Value* p = block(ix);
    for (Int t = 0; t < a.n; t++) add(s, p[a.at[t]], a.w[t]);
    return end(s);
  }
  void samplePair(Int ix, const SincTaps& a, Int jx, const SincTaps& b, Value& va, Value& vb) const {
    Sum sa = begin(), sb = begin();
    const Value *p = block(ix), *q = block(jx);
    Int both = Min(a.n, b.n), t = 0;
    for (; t < both; t++) {
      add(sa, p[a.at[t]], a.w[t]);
      add(sb, q[b.at[t]], b.w[t]);
    }
    for (Int u = t; u < a.n; u++) add(sa, p[a.at[u]], a.w[u]);
    for (Int u = t; u < b.n; u++) add(sb, q[b.at[u]], b.w[u]);
    va = end(sa);
    vb = end(sb);
  }

 private:
  // The scalar sum and the weights' sum, added as sampleScalarSincRadial does.
  struct ScalarSum {
    Flt sum = 0, W = 0;
  };
  using Sum = std::conditional_t<Scalar, ScalarSum, Accumulator>;
  const Image& _src;
  Bool _clamp, _aw;
  Int _first;
  Memc<Int> _cols;
  Memc<Value> _rows;  // [slot][column], 12 slots
  Int _held[6];       // the row in each slot
  const Value* _base = nullptr;  // the current six rows

  const Value* block(Int ix) const { return _base + (ix - 2 - _first); }
  static Sum begin() { return Sum(); }
  void add(Sum& s, const Value& v, Flt w) const {
    if constexpr (Scalar) {
      s.sum += v * w;
      s.W += w;
    } else if (_aw)
      s.addWeighted(v, w);
    else
      s.add(v, w);
  }
  Value end(const Sum& s) const {
    if constexpr (Scalar)
      return s.sum / s.W;
    else
      return s.result(_aw, 0.04f);
  }
};

// A 2D result goes into every slice of the destination.
inline void WriteSlices(Image& dst, Int x, Int y, Flt v) {
  for (Int z = 0; z < dst.size.z; z++) dst.scalar3D(x, y, z, v);
}
inline void WriteSlices(Image& dst, Int x, Int y, const Vec4& c) {
  Bool rgba = (dst.hw_type == ImageType::R8G8B8A8);
  if ((rgba || dst.hw_type == ImageType::B8G8R8A8) && x < dst.lock_size.x && y < dst.lock_size.y &&
      dst.size.z <= dst.lock_size.z) {
    // FltToByte in four lanes (the common destinations, a pixel at a time
    // through floatColor3D a good part of the resize): v * 255 + 0.5
    // truncated, where NaN and values out of the Int range give the smallest
    // Int, then clamped to 0 .. 255 by the saturating packs.
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&c.x), _mm_set1_ps(255)), _mm_set1_ps(0.5f));
    __m128i i = _mm_cvttps_epi32(v);
    if (!rgba) i = _mm_shuffle_epi32(i, _MM_SHUFFLE(3, 0, 1, 2));
    i = _mm_packs_epi32(i, i);
    UInt bytes = UInt(_mm_cvtsi128_si32(_mm_packus_epi16(i, i)));
    for (Int z = 0; z < dst.size.z; z++) std::memcpy(Row(dst, y, z) + 4 * IntPtr(x), &bytes, 4);
    return;
  }
  for (Int z = 0; z < dst.size.z; z++) dst.floatColor3D(x, y, z, c);
}

// The radial sinc of a flat source over the whole destination, rows taken
// group by group of equal offset so that each group computes the weights of
// its column offsets once. Past SincTablesMost column offsets (a very wide
// destination) the weights are computed pixel by pixel instead of held.
constexpr Int SincTablesMost = 1 << 14;

template <Bool Scalar>
void SincResample(const Image& src, Image& dst, const Axes& a, Bool clamp, Bool aw) {
  const IntVec& d = dst.size;
  Memc<ULong> col_keys, row_keys;
  Memc<Int> col_group, row_group;
  Memc<Flt> col_fraction, row_fraction;
  FractionGroups(d.x, a.scale.x, a.offset.x, col_keys, col_group, col_fraction);
  FractionGroups(d.y, a.scale.y, a.offset.y, row_keys, row_group, row_fraction);
  Bool held = col_fraction.elms() <= SincTablesMost;
  // Rows go group by group, unless every row is a group of its own: then in
  // order, where each row needs about one new source row.
  Bool in_order = (row_fraction.elms() == d.y);
  Memc<SincTaps> taps;
  taps.setNum(held ? col_fraction.elms() : 2);
  auto pos = [&a](Int i, Int axis) { return i * (&a.scale.x)[axis] + (&a.offset.x)[axis]; };
  // Positions grow with the column, so the first and last pixels bound the columns.
  SincRows<Scalar> rows(src, clamp, aw, FloorInt(pos(0, 0)), FloorInt(pos(d.x - 1, 0)));
  Int stride = rows.stride();
  for (Int k = 0, group = -1; k < d.y; k++) {
    Int y = in_order ? k : Int(row_keys[k] & 0xFFFFFFFFu);
    Flt fy = row_fraction[row_group[y]];
    if (held && row_group[y] != group) {
      group = row_group[y];
      for (Int g = 0; g < taps.elms(); g++) taps[g].set(col_fraction[g], fy, stride);
    }
    rows.start(pos(y, 1));
    auto weights = [&](Int x, Int slot) -> const SincTaps& {
      if (held) return taps[col_group[x]];
      taps[slot].set(col_fraction[col_group[x]], fy, stride);
      return taps[slot];
    };
    Int x = 0;
    for (; x + 1 < d.x; x += 2) {
      typename SincRows<Scalar>::Value va, vb;
      rows.samplePair(FloorInt(pos(x, 0)), weights(x, 0), FloorInt(pos(x + 1, 0)), weights(x + 1, 1), va, vb);
      WriteSlices(dst, x, y, va);
      WriteSlices(dst, x + 1, y, vb);
    }
    if (x < d.x) WriteSlices(dst, x, y, rows.sample(FloorInt(pos(x, 0)), weights(x, 0)));
  }
}

// The separable point samplers over a flat source, with the values of
// sampleLinear, sampleCatmullRom and sampleSinc (and their scalar forms):
// each column's weights and taps are computed once for the destination,
// each row's once, and each source row is converted to float once while the
// destination rows that reach it are made, where sampling pixel by pixel
// converted and weighed every tap again.
template <Separable Kind, Bool Scalar>
void SeparableResample(const Image& src, Image& dst, const Axes& a, Bool clamp, Bool aw) {
  using Value = std::conditional_t<Scalar, Flt, Vec4>;
  constexpr Int n = TapsOf(Kind);
  const IntVec& d = dst.size;
  Int w = src.lock_size.x, h = src.lock_size.y;
  auto pos = [&a](Int i, Int axis) { return i * (&a.scale.x)[axis] + (&a.offset.x)[axis]; };
  Memc<AxisWeights> cols;
  cols.setNum(d.x);
  for (Int x = 0; x < d.x; x++) cols[x] = Axis(Kind, pos(x, 0), w, clamp);
  Memc<Int> columns;
  columns.setNum(w);
  for (Int i = 0; i < w; i++) columns[i] = i;
  // Source row r (before the edge rule) lives in slot r mod n: the n rows of
  // a destination row are consecutive, so they never share a slot.
  Memc<Value> rows;
  rows.setNum(n * w);
  Int held[n];
  for (Int& r : held) r = INT32_MIN;
  const Value* row[n];
  for (Int y = 0; y < d.y; y++) {
    AxisWeights ay = Axis(Kind, pos(y, 1), h, clamp);
    for (Int j = 0; j < n; j++) {
      Int r = ay.first + j, slot = Mod(r, n);
      Value* p = rows.data() + IntPtr(slot) * w;
      if (held[slot] != r) {
        held[slot] = r;
        if constexpr (Scalar)
          src.gatherScalars(p, columns.data(), w, &ay.taps[j], 1);
        else
          src.gatherFloatColors(p, columns.data(), w, &ay.taps[j], 1);
      }
      row[j] = p;
    }
    for (Int x = 0; x < d.x; x++) {
      const AxisWeights& ax = cols[x];
      auto tap = [&ax, &row](Int i, Int j) -> const Value& { return row[j][ax.taps[i]]; };
      if constexpr (Scalar)
        WriteSlices(dst, x, y, SeparableScalarSum(Kind, ax, ay, tap));
      else
        WriteSlices(dst, x, y, SeparableColorSum(Kind, ax, ay, aw, MinAlphaOf(Kind), tap));
    }
  }
}

template <Separable Kind>
void SeparableResample(const Image& src, Image& dst, const Axes& a, Bool clamp, Bool aw, Bool color) {
  if (color)
    SeparableResample<Kind, false>(src, dst, a, clamp, aw);
  else
    SeparableResample<Kind, true>(src, dst, a, clamp, aw);
}

void Resample(const Image& src, Image& dst, Int filter, Bool clamp, Bool aw, Bool keep_edges, Flt kernel_scale,
              Bool color) {
  const IntVec &s = src.size, &d = dst.size;
  Axes a = ResampleAxes(s, d, keep_edges, kernel_scale);
  auto pos = [&a](Int i, Int axis) { return i * (&a.scale.x)[axis] + (&a.offset.x)[axis]; };

  // Reducing: average the footprint.
  if (filter != ImageFilter::Nearest && (a.footprint.x > 1 || a.footprint.y > 1) && s.z == 1 && d.z == 1) {
    const Image& i = src;
    switch (filter) {
      case ImageFilter::Linear:
        AreaResample<false>(src, dst, a, clamp, aw, AreaLinearShape, [](Flt d) { return AreaTent(d); },
                            [&](Vec2 p, Vec2 f) { return i.areaColorLinear(p, f, clamp, aw); });
        break;
      case ImageFilter::CatmullRom:
        AreaResample<false>(src, dst, a, clamp, aw, AreaCubicShape, [](Flt d) { return AreaCatmullRom(d); },
                            [&](Vec2 p, Vec2 f) { return i.areaColorCatmullRom(p, f, clamp, aw); });
        break;
      case ImageFilter::MitchellNetravali:
        AreaResample<true>(src, dst, a, clamp, aw, AreaCubicShape, [](Flt d) { return MitchellNetravaliSq(d); },
                           [&](Vec2 p, Vec2 f) { return i.areaColorMitchellNetravali(p, f, clamp, aw); },
                           MitchellNetravaliSqBatch);
        break;
      case ImageFilter::Sinc:
        AreaResample<false>(src, dst, a, clamp, aw, AreaSincShape, [](Flt d) { return SincWindowed(d); },
                            [&](Vec2 p, Vec2 f) { return i.areaColorSinc(p, f, clamp, aw); });
        break;
      case ImageFilter::SincRadial:
        AreaResample<true>(src, dst, a, clamp, aw, AreaSincShape, [](Flt d) { return SincWindowedSq(d); },
                           [&](Vec2 p, Vec2 f) { return i.areaColorSincRadial(p, f, clamp, aw); },
                           [](Flt* w, const Flt* d2, Int n) { SincWindowedSqBatch(w, d2, n); });
        break;
      default:
        AreaResample<true>(src, dst, a, clamp, aw, AreaCubicRadialShape, [](Flt d) { return CatmullRomSq(d); },
                           [&](Vec2 p, Vec2 f) { return i.areaColorCatmullRomRadial(p, f, clamp, aw); },
                           CatmullRomSqBatch);
        break;
    }
    return;
  }

  Bool flat = (s.z == 1);
  if (filter == ImageFilter::Nearest) {
    for (Int z = 0; z < d.z; z++)
      for (Int y = 0; y < d.y; y++)
        for (Int x = 0; x < d.x; x++) {
          Int sx = Clamp(TruncInt(pos(x, 0) + 0.5f), 0, s.x - 1), sy = Clamp(TruncInt(pos(y, 1) + 0.5f), 0, s.y - 1),
              sz = Clamp(TruncInt(pos(z, 2) + 0.5f), 0, s.z - 1);
          if (color)
            dst.floatColor3D(x, y, z, flat ? src.floatColor(sx, sy) : src.floatColor3D(sx, sy, sz));
          else
            dst.scalar3D(x, y, z, flat ? src.scalar(sx, sy) : src.scalar3D(sx, sy, sz));
        }
    return;
  }

  Bool radial_sinc = (filter < ImageFilter::Nearest || filter >= ImageFilter::SincRadial);
  if (flat && radial_sinc && a.scale.x <= 1) {
    if (color)
      SincResample<false>(src, dst, a, clamp, aw);
    else
      SincResample<true>(src, dst, a, clamp, aw);
    return;
  }

  if (flat && src.lock_size.x > 0 && src.lock_size.y > 0 && src.data) {
    switch (filter) {
      case ImageFilter::Linear: SeparableResample<Separable::Linear>(src, dst, a, clamp, aw, color); return;
      case ImageFilter::CatmullRom: SeparableResample<Separable::CatmullRom>(src, dst, a, clamp, aw, color); return;
      case ImageFilter::Sinc: SeparableResample<Separable::Sinc>(src, dst, a, clamp, aw, color); return;
    }
  }

  for (Int z = 0; z < (flat ? 1 : d.z); z++)
    for (Int y = 0; y < d.y; y++)
      for (Int x = 0; x < d.x; x++) {
        Flt px = pos(x, 0), py = pos(y, 1), pz = pos(z, 2);
        if (color) {
          Vec4 c;
          if (flat) switch (filter) {
              case ImageFilter::Linear: c = src.sampleLinear(px, py, clamp, aw); break;
              case ImageFilter::CatmullRom: c = src.sampleCatmullRom(px, py, clamp, aw); break;
              case ImageFilter::MitchellNetravali: c = src.sampleMitchellNetravali(px, py, clamp, aw); break;
              case ImageFilter::CatmullRomRadial: c = src.sampleCatmullRomRadial(px, py, clamp, aw); break;
              case ImageFilter::Sinc: c = src.sampleSinc(px, py, clamp, aw); break;
              default: c = src.sampleSincRadial(px, py, clamp, aw); break;
            }
          else switch (filter) {
              case ImageFilter::Linear: c = src.sampleLinear3D(px, py, pz, clamp); break;
              case ImageFilter::CatmullRom:
              case ImageFilter::MitchellNetravali:
              case ImageFilter::CatmullRomRadial: c = src.sampleCatmullRom3D(px, py, pz, clamp); break;
              default: c = src.sampleSinc3D(px, py, pz, clamp); break;
            }
          if (flat) WriteSlices(dst, x, y, c);
          else dst.floatColor3D(x, y, z, c);
        } else {
          Flt v;
          if (flat) switch (filter) {
              case ImageFilter::Linear: v = src.sampleScalarLinear(px, py, clamp); break;
              case ImageFilter::CatmullRom: v = src.sampleScalarCatmullRom(px, py, clamp); break;
              case ImageFilter::MitchellNetravali: v = src.sampleScalarMitchellNetravali(px, py, clamp); break;
              case ImageFilter::CatmullRomRadial: v = src.sampleScalarCatmullRomRadial(px, py, clamp); break;
              case ImageFilter::Sinc: v = src.sampleScalarSinc(px, py, clamp); break;
              default: v = src.sampleScalarSincRadial(px, py, clamp); break;
            }
          else switch (filter) {
              case ImageFilter::Linear: v = src.sampleScalarLinear3D(px, py, pz, clamp); break;
              case ImageFilter::CatmullRom:
              case ImageFilter::MitchellNetravali:
              case ImageFilter::CatmullRomRadial: v = src.sampleScalarCatmullRom3D(px, py, pz, clamp); break;
              default: v = src.sampleScalarSinc3D(px, py, pz, clamp); break;
            }
          if (flat) WriteSlices(dst, x, y, v);
          else dst.scalar3D(x, y, z, v);
        }
      }
}

// A soft R8G8B8A8 copy of img's first level, made through its byte colours.
Bool ByteColorCopy(const Image& img, Image& out) {
  if (!out.createTry(img.size.x, img.size.y, img.size.z, ImageType::R8G8B8A8, ImageMode::Soft, 1, false))
    return false;
  CopySameSize(img, out);
  return true;
}

} // namespace

/******************************************************************************/
// Engine

Bool Image::copyPixels(Image& dest, Int filter, Bool clamp, Bool alpha_weight, Bool keep_edges,
                       Flt kernel_scale) const {
  if (&dest == this) return true;
  if (!lockRead()) return false;
  if (!dest.lock(LockMode::Write)) {
    unlock();
    return false;
  }
  Bool aw = alpha_weight && HasAlpha(hw_type);
  const IntVec &s = size, &d = dest.size;
  if (s == d) {
    CopySameSize(*this, dest);
  } else if (filter == ImageFilter::NoStretch) {
    CopyNoStretch(*this, dest, clamp);
  } else if (!keep_edges && d == IntVec(Max(1, s.x >> 1), Max(1, s.y >> 1), Max(1, s.z >> 1)) &&
             !IsHighPrecision(hw_type) && !IsHighPrecision(dest.hw_type) &&
             (Equal(kernel_scale, 1) || filter == ImageFilter::Nearest) &&
             (s.z >= 2 || filter == ImageFilter::Nearest || filter == ImageFilter::Linear ||
              filter == ImageFilter::CatmullRomRadial || filter == ImageFilter::Adaptive)) {
    if (s.z >= 2) HalfBox3D(*this, dest, aw);
    else if (filter == ImageFilter::Nearest) HalfPoint(*this, dest);
    else if (filter == ImageFilter::Linear) HalfBox(*this, dest, clamp, aw);
    else HalfCatmullRom(*this, dest, clamp, aw);
  } else {
    Bool color = NeedsColorResample(type, dest.type);
    // Types without float colours resample through byte-encoded copies.
    Image src_bytes, dst_bytes;
    const Image* from = this;
    Image* to = &dest;
    Bool ok = true;
    if (NoFloatColor(hw_type)) {
      ok = ByteColorCopy(*this, src_bytes);
      from = &src_bytes;
    }
    if (ok && NoFloatColor(dest.hw_type)) {
      ok = dst_bytes.createTry(d.x, d.y, d.z, ImageType::R8G8B8A8, ImageMode::Soft, 1, false);
      to = &dst_bytes;
    }
    if (ok) {
      Resample(*from, *to, filter, clamp, aw, keep_edges, kernel_scale, color);
      if (to != &dest) CopySameSize(*to, dest);
    }
  }
  dest.unlock();
  unlock();
  return true;
}

} // namespace ZR
