// BC1 to BC3 encoders and decoders (see bc.h).
//
// Sections:
//   error diffusion and palettes
//   endpoint optimisers
//   colour block encoder
//   block encoders
//   surface encoder
//   decoders

#include "image/bc.h"

#include <cfloat>

#include "image/block_rgba.h"
#include "math/scalar.h"

namespace ZR {

/******************************************************************************/
// Error diffusion and palettes.

// Spreads the error of pixel i over its later neighbours in the block, so the
// block keeps its average colour; nothing crosses a block edge. Inline: it
// runs once per pixel of every block, and the loops that call it are
// unrolled, so that its neighbours and branches fold to constants.
template <typename T>
[[gnu::always_inline]] static inline void Diffuse(T err[16], Int i, const T& e) {
  // Weights are the 7, 3, 5 and 1 sixteenths of Floyd-Steinberg. Shares that would leave the block
  // are dropped, not handed to other pixels: pixel 0 passes on 13/16 of its error, pixel 3 only
  // 8/16 and pixel 15 none.
  Bool last_in_row = (i & 3) == 3;
  if (!last_in_row) err[i + 1] += e * (7.0f / 16);
  if (i < 12) {
    if (i & 3) err[i + 3] += e * (3.0f / 16);
    err[i + 4] += e * (5.0f / 16);
    if (!last_in_row) err[i + 5] += e * (1.0f / 16);
  }
}

// Interpolation weights of the palette steps, by position along the line
// from the first endpoint (C) to the second (D).
static const Flt C3[3] = {1, 0.5f, 0}, D3[3] = {0, 0.5f, 1};
static const Flt C4[4] = {1, 2.0f / 3, 1.0f / 3, 0}, D4[4] = {0, 1.0f / 3, 2.0f / 3, 1};
static const Flt C6[6] = {1, 0.8f, 0.6f, 0.4f, 0.2f, 0}, D6[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
static const Flt C8[8] = {1, 6.0f / 7, 5.0f / 7, 4.0f / 7, 3.0f / 7, 2.0f / 7, 1.0f / 7, 0};
static const Flt D8[8] = {0, 1.0f / 7, 2.0f / 7, 3.0f / 7, 4.0f / 7, 5.0f / 7, 6.0f / 7, 1};

// Position along the endpoint line -> index stored in the block.
static const Byte Pos3[3] = {0, 2, 1};
static const Byte Pos4[4] = {0, 2, 3, 1};
static const Byte Pos6[6] = {0, 2, 3, 4, 5, 1};
static const Byte Pos8[8] = {0, 2, 3, 4, 5, 6, 7, 1};

// Any count other than 3, 4 or 6 gets the eight-step tables, so callers must size their palettes
// for the count they pass.
static void Steps(Int steps, const Flt*& c, const Flt*& d) {
  switch (steps) {
    case 3: c = C3; d = D3; break;
    case 4: c = C4; d = D4; break;
    case 6: c = C6; d = D6; break;
    default: c = C8; d = D8; break;
  }
}

static Vec Min(const Vec& a, const Vec& b) { return Vec(ZR::Min(a.x, b.x), ZR::Min(a.y, b.y), ZR::Min(a.z, b.z)); }
static Vec Max(const Vec& a, const Vec& b) { return Vec(ZR::Max(a.x, b.x), ZR::Max(a.y, b.y), ZR::Max(a.z, b.z)); }

// The clamp matters because fitted endpoints can land slightly outside 0..1, and an oversized
// channel would spill into its neighbour's bits. Rounding is to nearest: 0.5 becomes 16 of 31 in
// red and 32 of 63 in green.
static UInt Pack565(const Vec& c) {
  return UInt(Int(Mid(c.x, 0.0f, 1.0f) * 31 + 0.5f)) << 11 | UInt(Int(Mid(c.y, 0.0f, 1.0f) * 63 + 0.5f)) << 5 |
         UInt(Int(Mid(c.z, 0.0f, 1.0f) * 31 + 0.5f));
}
static Vec Unpack565(UInt c) { return Vec(Flt(c >> 11) / 31, Flt((c >> 5) & 63) / 63, Flt(c & 31) / 31); }

/******************************************************************************/
// Endpoint optimisers.

void OptimizeColorEndpoints(Vec& first, Vec& second, const Vec4 points[16], Int steps, const Vec* weights) {
  // The points arrive already multiplied by the weights, so a channel's upper limit is its weight
  // rather than 1; the minimum search starts there.
  first = weights ? *weights : Vec(1);
  second = Vec(0);
  for (Int i = 0; i < 16; i++) {
    first = Min(first, points[i].xyz());
    second = Max(second, points[i].xyz());
  }
  Vec span = second - first;
  Flt len2 = span.length2();
  // All points coincide: both endpoints already hold that colour, and going on would divide by a
  // zero length.
  if (len2 < FLT_MIN) return;

  // The box spans min..max on every channel; pick the box diagonal along
  // which the points vary most and orient the endpoints along it.
  Vec dir(span.x / len2, span.y / len2, span.z / len2), mid = (first + second) * 0.5f;
  // Each entry sums the squared spread along one diagonal, with red always positive and the signs
  // of green and blue varied. If red rises while blue falls, x + y - z gives the largest sum,
  // entry 1 wins and only blue is swapped between the endpoints below.
  Flt diag[4] = {0, 0, 0, 0};
  for (Int i = 0; i < 16; i++) {
    Vec v = (points[i].xyz() - mid) * dir;
    diag[0] += Sqr(v.x + v.y + v.z);
    diag[1] += Sqr(v.x + v.y - v.z);
    diag[2] += Sqr(v.x - v.y + v.z);
    diag[3] += Sqr(v.x - v.y - v.z);
  }
  Int best = 0;
  for (Int k = 1; k < 4; k++)
    if (diag[k] > diag[best]) best = k;
  if (best == 2 || best == 3) Swap(first.y, second.y);
  if (best == 1 || best == 3) Swap(first.z, second.z);
  // A box diagonal shorter than 1/64 is left as it is; refining so small a range is skipped.
  if (len2 < 1.0f / 4096) return;

  const Flt *c, *d;
  Steps(steps, c, d);
  // Each round assigns every point to its nearest palette step, then moves both endpoints to
  // reduce the squared error of that assignment. It ends after eight rounds, or sooner once the
  // line collapses or the corrections become tiny.
  for (Int iter = 0; iter < 8; iter++) {
    Vec pal[4];
    for (Int k = 0; k < steps; k++) pal[k] = first * c[k] + second * d[k];
    Vec line = second - first;
    Flt line2 = line.length2();
    if (line2 < 1.0f / 4096) break;
    // Scaled so that the dot product with a point's offset from `first` counts palette steps: 0 at
    // `first`, steps - 1 at `second`. Rounding it gives the nearest step directly.
    Vec step_dir = line * (Flt(steps - 1) / line2);
    Vec dx(0), dy(0);
    Flt d2x = 0, d2y = 0;
    for (Int i = 0; i < 16; i++) {
      Vec p = points[i].xyz();
      Flt t = Dot(p - first, step_dir);
      Int k = (t <= 0) ? 0 : (t >= steps - 1) ? steps - 1 : Int(t + 0.5f);
      Vec e = pal[k] - p;
      // The division by 8 cancels in the quotients below and only scales the convergence test: dx
      // under 1/256 means a weighted error sum under 1/32.
      Flt fc = c[k] / 8, fd = d[k] / 8;
      d2x += fc * c[k];
      dx += e * fc;
      d2y += fd * d[k];
      dy += e * fd;
    }
    // A Newton step for each endpoint with the other held still, using errors measured before
    // either moved. A denominator of zero means that no point leans on this endpoint, so it stays
    // put.
    if (d2x > 0) first -= Vec(dx.x / d2x, dx.y / d2x, dx.z / d2x);
    if (d2y > 0) second -= Vec(dy.x / d2y, dy.y / d2y, dy.z / d2y);
    const Flt eps = 1.0f / 65536;
    if (Sqr(dx.x) < eps && Sqr(dx.y) < eps && Sqr(dx.z) < eps && Sqr(dy.x) < eps && Sqr(dy.y) < eps &&
        Sqr(dy.z) < eps)
      break;
  }
}

void OptimizeAlphaEndpoints(Flt& low, Flt& high, const Flt values[16], Int steps) {
  low = 1;
  high = 0;
  // With eight steps the range is the plain minimum and maximum. With six, exact 0 and 1 are kept
  // out, so 0, 0.3, 0.6 and 1 start from 0.3 and 0.6.
  if (steps == 8) {
    for (Int i = 0; i < 16; i++) {
      low = ZR::Min(low, values[i]);
      high = ZR::Max(high, values[i]);
    }
  } else {
    for (Int i = 0; i < 16; i++) {
      if (values[i] > 0) low = ZR::Min(low, values[i]);
      if (values[i] < 1) high = ZR::Max(high, values[i]);
    }
    // A single value between 0 and 1 would give an empty range, so the upper end is opened to 1.
    // If there are only zeros and ones, low stays 1 and high 0, and the loop below stops at once;
    // the BC3 encoder then stores 255 and 0, whose entries 0 and 1 are exactly those two values.
    if (low == high) high = 1;
  }

  const Flt *c, *d;
  Steps(steps, c, d);
  for (Int iter = 0; iter < 8; iter++) {
    if (high - low < 1.0f / 256) break;
    Flt scale = Flt(steps - 1) / (high - low);
    Flt pal[8];
    for (Int k = 0; k < steps; k++) pal[k] = c[k] * low + d[k] * high;
    Flt dx = 0, d2x = 0, dy = 0, d2y = 0;
    for (Int i = 0; i < 16; i++) {
      Flt v = values[i], t = (v - low) * scale;
      Int k;
      // In the six-alpha form a value beyond an endpoint goes to the fixed 0 or 1 when that is
      // nearer. With low at 0.4, 0.15 takes code 6 and is left out of the fit, while 0.3 stays
      // with low and pulls it down.
      if (t <= 0)
        k = (steps == 6 && v <= low / 2) ? 6 : 0;
      else if (t >= steps - 1)
        k = (steps == 6 && v >= (high + 1) / 2) ? 7 : steps - 1;
      else
        k = Int(t + 0.5f);
      if (k >= steps) continue;  // the six-alpha block's own 0 and 1
      Flt e = pal[k] - v;
      dx += c[k] * e;
      d2x += c[k] * c[k];
      dy += d[k] * e;
      d2y += d[k] * d[k];
    }
    if (d2x > 0) low -= dx / d2x;
    if (d2y > 0) high -= dy / d2y;
    // The two independent steps can cross over. Restoring the order keeps the range test and
    // `scale` meaningful in the next round, and lets the caller rely on the order when it chooses
    // the block form.
    if (low > high) Swap(low, high);
    if (dx * dx < 1.0f / 64 && dy * dy < 1.0f / 64) break;
  }
  // The fit may overshoot, and the BC3 encoder turns these straight into bytes.
  low = Mid(low, 0.0f, 1.0f);
  high = Mid(high, 0.0f, 1.0f);
}

/******************************************************************************/
// Colour block encoder.

void EncodeBC1Colors(Byte* block, const Vec4 colors[16], const Vec* weights, Bool color_key, Flt alpha_threshold) {
  Int steps = 4;
  if (color_key) {
    Int below = 0;
    for (Int i = 0; i < 16; i++)
      if (colors[i].w < alpha_threshold) below++;
    if (below == 16) {
      // Endpoint 0 is 0 and endpoint 1 is 0xFFFF, which selects the three-colour form; with every
      // index at 3 the whole block decodes as transparent black.
      Store32(block, 0xFFFF0000u);
      Store32(block + 4, 0xFFFFFFFFu);
      return;
    }
    // A single transparent pixel is enough to cost the block its fourth colour, because index 3 is
    // then reserved.
    if (below) steps = 3;
  }
  Vec w = weights ? *weights : Vec(1);

  // The endpoints are fitted to the colours as 5:6:5 can hold them, the
  // rounding of each carried on to its neighbours.
  Vec4 points[16];
  Vec err[16];
  for (Vec& e : err) e.zero();
  #pragma GCC unroll 16
  for (Int i = 0; i < 16; i++) {
    // The error is carried in plain colour units here, and the weights are applied only to the
    // rounded result. The second diffusion pass further down works in weighted units instead, so
    // the two must not share leftovers in `err`.
    Vec v = colors[i].xyz() + err[i];
    Vec q(Flt(Int(v.x * 31 + 0.5f)) / 31, Flt(Int(v.y * 63 + 0.5f)) / 63, Flt(Int(v.z * 31 + 0.5f)) / 31);
    Diffuse(err, i, v - q);
    points[i] = Vec4(q * w, 0);
  }
  Vec first, second;
  OptimizeColorEndpoints(first, second, points, steps, weights);
  // Back from weighted space to real colour before packing. The weights must therefore be
  // non-zero, which `BCWeights` ensures for colours in 0..1 by its positive addends.
  UInt ca = Pack565(Vec(first.x / w.x, first.y / w.y, first.z / w.z));
  UInt cb = Pack565(Vec(second.x / w.x, second.y / w.y, second.z / w.z));
  // Equal endpoints read as a three-colour block in BC1, where index 3 would be transparent. Index
  // 0 everywhere gives the endpoint colour under either reading.
  if (steps == 4 && ca == cb) {
    Store16(block, ca);
    Store16(block + 2, cb);
    Store32(block + 4, 0);
    return;
  }

  // The endpoint order tells the decoder the block's kind: endpoint 0 above
  // endpoint 1 is a four-colour block.
  UInt e0 = ca, e1 = cb;
  // Swaps when the order contradicts the wanted form. For four colours, 0x001F and 0xF800 are
  // swapped so that the larger comes first; for three colours the same pair stays as it is.
  if ((steps == 3) != (ca <= cb)) Swap(e0, e1);
  // The palette is rebuilt from the packed endpoints, not the fitted ones, so that index choice
  // and diffusion account for the precision lost in 5:6:5.
  Vec pal[4];
  pal[0] = Unpack565(e0) * w;
  pal[1] = Unpack565(e1) * w;
  Vec span = pal[1] - pal[0];
  const Byte* pos;
  if (steps == 3) {
    pal[2] = pal[0] + span * 0.5f;
    pos = Pos3;
  } else {
    pal[2] = pal[0] + Vec(span.x / 3, span.y / 3, span.z / 3);
    pal[3] = pal[0] + Vec(span.x * 2 / 3, span.y * 2 / 3, span.z * 2 / 3);
    pos = Pos4;
  }
  // Left at zero when the endpoints are equal, which can still happen with three colours: every
  // opaque pixel then projects to 0 and takes index 0, with no division by a zero length.
  Vec dir(0);
  if (ca != cb) dir = span * (Flt(steps - 1) / span.length2());

  for (Vec& e : err) e.zero();
  UInt indices = 0;
  #pragma GCC unroll 16
  for (Int i = 0; i < 16; i++) {
    UInt index;
    // Transparent pixels neither use the error that reached them nor pass any on, so their hidden
    // colour does not disturb visible neighbours.
    if (steps == 3 && colors[i].w < alpha_threshold) {
      index = 3;
    } else {
      Vec c = colors[i].xyz() * w + err[i];
      Flt t = Dot(c - pal[0], dir);
      // `t` counts steps from endpoint 0, and the table turns that position into the stored code.
      // With four colours, 1.2 rounds to position 1, which is index 2; anything from 3 up is
      // endpoint 1, index 1.
      index = (t <= 0) ? 0 : (t >= steps - 1) ? 1 : pos[Int(t + 0.5f)];
      Diffuse(err, i, c - pal[index]);
    }
    indices |= index << (2 * i);
  }
  Store16(block, e0);
  Store16(block + 2, e1);
  Store32(block + 4, indices);
}

/******************************************************************************/
// Block encoders.

Vec BCWeights(const Vec4 colors[16], Bool flat_weights) {
  Vec lo = colors[0].xyz(), hi = lo;
  for (Int i = 1; i < 16; i++) {
    lo = Min(lo, colors[i].xyz());
    hi = Max(hi, colors[i].xyz());
  }
  // This is the maximum plus the range, so bright and contrasting channels weigh more: a channel
  // running from 0.2 to 0.6 gets 1.0, a constant 0.6 only 0.6. The addends below keep a black
  // channel's weight above zero.
  Vec w = hi * 2 - lo;
  // The addends are 0.65 times the luma share of each channel.
  if (flat_weights) return Vec(0.5f * w.x + 1.0f / 255, w.y + 1.0f / 255, w.z + 1.0f / 255);
  return Vec(w.x + 0.138125f, w.y + 0.46501f, w.z + 0.046865f);
}

void CompressBlockBC1(Byte* block, const Vec4 colors[16], const Vec& weights) {
  // Alpha is on or off: round it, carrying the error, before the colour key.
  Vec4 keyed[16];
  // Diffusion turns partial alpha into a pattern. With alpha 0.4 throughout, pixel 0 rounds to 0
  // and passes on 0.4; pixel 1 then sees 0.4 + 0.175 = 0.575 and rounds to 1. The colour encoder's
  // threshold of 0.5 then separates exact zeros and ones.
  Flt err[16] = {};
  #pragma GCC unroll 16
  for (Int i = 0; i < 16; i++) {
    Flt v = colors[i].w + err[i], q = Flt(Int(v + 0.5f));
    Diffuse(err, i, v - q);
    keyed[i] = Vec4(colors[i].xyz(), q);
  }
  EncodeBC1Colors(block, keyed, &weights, true, 0.5f);
}

void CompressBlockBC2(Byte* block, const Vec4 colors[16], const Vec& weights) {
  Flt err[16] = {};
  // Four bits per pixel with pixel 0 lowest; the low half is stored first, the layout
  // `ExplicitAlpha` reads back.
  ULong alpha = 0;
  #pragma GCC unroll 16
  for (Int i = 0; i < 16; i++) {
    Flt v = colors[i].w + err[i];
    // Clamped so that alpha outside 0..1 cannot spill into the next pixel's bits.
    Int q = Mid(Int(v * 15 + 0.5f), 0, 15);
    Diffuse(err, i, v - Flt(q) / 15);
    alpha |= ULong(q) << (4 * i);
  }
  Store32(block, UInt(alpha));
  Store32(block + 4, UInt(alpha >> 32));
  EncodeBC1Colors(block + 8, colors, &weights, false, 0);
}

void CompressBlockBC3(Byte* block, const Vec4 colors[16], const Vec& weights) {
  // `q` is the alpha rounded to bytes with its error carried on. It serves the range and the
  // endpoint fit only; the index pass starts again from the original alpha.
  Flt q[16], err[16] = {};
  Flt lo = colors[0].w, hi = lo;
  #pragma GCC unroll 16
  for (Int i = 0; i < 16; i++) {
    Flt v = colors[i].w + err[i];
    q[i] = Flt(Int(v * 255 + 0.5f)) / 255;
    Diffuse(err, i, v - q[i]);
    lo = ZR::Min(lo, q[i]);
    hi = ZR::Max(hi, q[i]);
  }
  EncodeBC1Colors(block + 8, colors, &weights, false, 0);
  // Fully opaque blocks need no fit: both endpoints are 255 and every index is 0.
  if (lo >= 1) {
    block[0] = block[1] = 255;
    for (Int i = 2; i < 8; i++) block[i] = 0;
    return;
  }

  // Blocks that reach 0 or 1 take the six-alpha form, which holds both exactly.
  Int steps = (lo <= 0 || hi >= 1) ? 6 : 8;
  Flt low, high;
  OptimizeAlphaEndpoints(low, high, q, steps);
  Int a = Int(low * 255 + 0.5f), b = Int(high * 255 + 0.5f);
  Flt al = Flt(a) / 255, ah = Flt(b) / 255;
  Flt pal[8];
  const Byte* pos;
  if (steps == 8) {
    // Endpoints that round to the same byte would be read as the six-alpha form, but index 0 still
    // yields that value.
    if (a == b) {
      block[0] = Byte(a);
      block[1] = Byte(b);
      for (Int i = 2; i < 8; i++) block[i] = 0;
      return;
    }
    // The larger endpoint goes first, since that order is what makes the decoder build eight
    // alphas. `pal` is filled by stored index, so entry 0 is the high end here and the low end in
    // the other branch.
    block[0] = Byte(b);
    block[1] = Byte(a);
    pal[0] = ah;
    pal[1] = al;
    for (Int k = 1; k <= 6; k++) pal[k + 1] = (Flt(7 - k) * ah + Flt(k) * al) / 7;
    pos = Pos8;
  } else {
    block[0] = Byte(a);
    block[1] = Byte(b);
    pal[0] = al;
    pal[1] = ah;
    for (Int k = 1; k <= 4; k++) pal[k + 1] = (Flt(5 - k) * al + Flt(k) * ah) / 5;
    pal[6] = 0;
    pal[7] = 1;
    pos = Pos6;
  }
  // Negative in the eight-alpha form, where entry 0 is the high end, so `t` still runs upwards
  // from 0. With ends 0.8 and 0.1 the scale is -10; 0.5 gives t = 3, code 4, and entry 4 is (4 x
  // 0.8 + 3 x 0.1) / 7 = 0.5.
  Flt scale = (pal[0] == pal[1]) ? 0 : Flt(steps - 1) / (pal[1] - pal[0]);

  for (Flt& e : err) e = 0;
  ULong indices = 0;
  #pragma GCC unroll 16
  for (Int i = 0; i < 16; i++) {
    Flt v = colors[i].w + err[i], t = (v - pal[0]) * scale;
    UInt index;
    if (t <= 0)
      index = (steps == 6 && v <= pal[0] / 2) ? 6 : 0;
    else if (t >= steps - 1)
      index = (steps == 6 && v >= (pal[1] + 1) / 2) ? 7 : 1;
    else
      index = pos[Int(t + 0.5f)];
    Diffuse(err, i, v - pal[index]);
    indices |= ULong(index) << (3 * i);
  }
  // Sixteen 3-bit codes fill 48 bits, low byte first. Codes cross byte borders: pixel 2 uses bits
  // 6 to 8.
  for (Int i = 0; i < 6; i++) block[2 + i] = Byte(indices >> (8 * i));
}

/******************************************************************************/
// Surface encoder.

void CompressBCData(BCFormat format, const Byte* rgba, Int width, Int height, Int pitch, Byte* dest, Int dest_pitch,
                    Bool flat_weights) {
  // `dest` needs room for the rounded-up block count: a 10 x 5 surface in BC3 writes 2 rows of 3
  // blocks, 48 bytes each.
  Int block_size = BCBlockSize(format);
  for (Int by = 0; by < (height + 3) / 4; by++) {
    Byte* out = dest + IntPtr(by) * dest_pitch;
    for (Int bx = 0; bx < (width + 3) / 4; bx++, out += block_size) {
      Color pixels[16];
      GatherBlockRGBA(pixels, rgba, width, height, pitch, bx, by);
      Vec4 colors[16];
      for (Int i = 0; i < 16; i++)
        colors[i] = Vec4(pixels[i].r * 0.003921569f, pixels[i].g * 0.003921569f, pixels[i].b * 0.003921569f,
                         pixels[i].a * 0.003921569f);
      Vec weights = BCWeights(colors, flat_weights);
      switch (format) {
        case BCFormat::BC1: CompressBlockBC1(out, colors, weights); break;
        case BCFormat::BC2: CompressBlockBC2(out, colors, weights); break;
        case BCFormat::BC3: CompressBlockBC3(out, colors, weights); break;
      }
    }
  }
}

/******************************************************************************/
// Decoders.

static Color Expand565(UInt c) {
  // Truncates, but keeps the ends exact: 31 gives 255, while 16 gives 4080 / 31 = 131.
  return Color(Byte((c >> 11) * 255 / 31), Byte(((c >> 5) & 63) * 255 / 63), Byte((c & 31) * 255 / 31), 255);
}

// The four colours of a colour block; BC1 blocks with endpoint 0 <= endpoint 1
// have three colours and transparent black.
static void ColorPalette(Color pal[4], const Byte* block, Bool bc1) {
  UInt c0 = Load16(block), c1 = Load16(block + 2);
  pal[0] = Expand565(c0);
  pal[1] = Expand565(c1);
  const Color &a = pal[0], &b = pal[1];
  // BC2 and BC3 take four colours whatever the endpoint order. The + 1 before dividing by 3 rounds
  // to nearest: channel values 10 and 12 give 33 / 3 = 11 for entry 2.
  if (!bc1 || c0 > c1) {
    pal[2] = Color(Byte((2 * a.r + b.r + 1) / 3), Byte((2 * a.g + b.g + 1) / 3), Byte((2 * a.b + b.b + 1) / 3), 255);
    pal[3] = Color(Byte((a.r + 2 * b.r + 1) / 3), Byte((a.g + 2 * b.g + 1) / 3), Byte((a.b + 2 * b.b + 1) / 3), 255);
  } else {
    pal[2] = Color(Byte((a.r + b.r + 1) / 2), Byte((a.g + b.g + 1) / 2), Byte((a.b + b.b + 1) / 2), 255);
    pal[3] = Color(0, 0, 0, 0);
  }
}

static void AlphaPalette(Byte pal[8], const Byte* block) {
  Int a0 = block[0], a1 = block[1];
  pal[0] = Byte(a0);
  pal[1] = Byte(a1);
  // The added 3 and 2 round the sevenths and fifths to nearest; 255 and 0 give 1533 / 7 = 219 for
  // entry 2. Equal endpoints fall into the six-alpha form.
  if (a0 > a1) {
    for (Int k = 1; k <= 6; k++) pal[k + 1] = Byte(((7 - k) * a0 + k * a1 + 3) / 7);
  } else {
    for (Int k = 1; k <= 4; k++) pal[k + 1] = Byte(((5 - k) * a0 + k * a1 + 2) / 5);
    pal[6] = 0;
    pal[7] = 255;
  }
}

static ULong AlphaIndices(const Byte* block) {
  ULong bits = 0;
  for (Int i = 0; i < 6; i++) bits |= ULong(block[2 + i]) << (8 * i);
  return bits;
}

// Two pixels share a byte, the even one in the low half: pixel 5 is the high half of byte 2. The
// scaling is exact, 17 per level.
static Byte ExplicitAlpha(const Byte* block, Int i) { return Byte(((block[i >> 1] >> ((i & 1) * 4)) & 15) * 255 / 15); }

// The pitch counts bytes, not pixels, hence the step through `Byte`.
static Color* Row(Color* dest, Int pitch, Int y) {
  return reinterpret_cast<Color*>(reinterpret_cast<Byte*>(dest) + IntPtr(y) * pitch);
}

void DecompressBlockBC1(const Byte* block, Color* dest, Int pitch) {
  Color pal[4];
  ColorPalette(pal, block, true);
  UInt indices = Load32(block + 4);
  for (Int y = 0; y < 4; y++) {
    Color* row = Row(dest, pitch, y);
    for (Int x = 0; x < 4; x++) row[x] = pal[(indices >> (2 * (y * 4 + x))) & 3];
  }
}

void DecompressBlockBC2(const Byte* block, Color* dest, Int pitch) {
  Color pal[4];
  ColorPalette(pal, block + 8, false);
  UInt indices = Load32(block + 12);
  for (Int y = 0; y < 4; y++) {
    Color* row = Row(dest, pitch, y);
    for (Int x = 0; x < 4; x++) {
      Int i = y * 4 + x;
      row[x] = pal[(indices >> (2 * i)) & 3];
      // Must follow the palette copy, which sets alpha to 255.
      row[x].a = ExplicitAlpha(block, i);
    }
  }
}

void DecompressBlockBC3(const Byte* block, Color* dest, Int pitch) {
  Color pal[4];
  Byte alpha[8];
  ColorPalette(pal, block + 8, false);
  AlphaPalette(alpha, block);
  UInt indices = Load32(block + 12);
  ULong alpha_indices = AlphaIndices(block);
  for (Int y = 0; y < 4; y++) {
    Color* row = Row(dest, pitch, y);
    for (Int x = 0; x < 4; x++) {
      Int i = y * 4 + x;
      row[x] = pal[(indices >> (2 * i)) & 3];
      row[x].a = alpha[(alpha_indices >> (3 * i)) & 7];
    }
  }
}

// Rebuilds the palette on each call, so reading many texels of one block is cheaper through the
// block decoder; the results are the same.
void DecompressPixelBC1(Color& out, const Byte* block, Int x, Int y) {
  Color pal[4];
  ColorPalette(pal, block, true);
  out = pal[(Load32(block + 4) >> (2 * (y * 4 + x))) & 3];
}

void DecompressPixelBC2(Color& out, const Byte* block, Int x, Int y) {
  Color pal[4];
  ColorPalette(pal, block + 8, false);
  Int i = y * 4 + x;
  out = pal[(Load32(block + 12) >> (2 * i)) & 3];
  out.a = ExplicitAlpha(block, i);
}

void DecompressPixelBC3(Color& out, const Byte* block, Int x, Int y) {
  Color pal[4];
  Byte alpha[8];
  ColorPalette(pal, block + 8, false);
  AlphaPalette(alpha, block);
  Int i = y * 4 + x;
  out = pal[(Load32(block + 12) >> (2 * i)) & 3];
  out.a = alpha[(AlphaIndices(block) >> (3 * i)) & 7];
}

} // namespace ZR
