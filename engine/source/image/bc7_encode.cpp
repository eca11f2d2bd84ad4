// BC7 block encoder (see bc7.h).
//
// Every subset is fitted the same way: the principal axis of its pixels gives
// a first pair of endpoints, which are quantised to the mode's precision
// (trying the P-bits), indexed, then refitted by least squares to the chosen
// indices until that stops helping. The modes with partitions first rank all
// 64 partitions by how far their subsets lie from a line, and fit only the
// best few.
//
// Sections:
//   subset fit
//   partition ranking
//   block assembly
//   mode search

#include <cfloat>
#include <climits>

#include "image/bc7.h"
#include "image/bc7_format.h"

namespace ZR {

using namespace BC7;

namespace {

/******************************************************************************/
// Subset fit.

struct FitSpec {
  Int first, count;  // channels first .. first+count-1
  Int bits[4];       // endpoint field bits by channel
  Int pbits;         // 0 none, 1 per endpoint, 2 shared by the subset's endpoints
  Int index_bits;
};

struct SubsetCode {
  Int raw[2][4];   // endpoint fields as stored, P-bit apart
  Int p[2];        // P-bits
  Byte index[16];  // by pixel position, members only
  Long err;
};

struct Members {
  const Int (*px)[4];
  Byte members[16];
  Int count;
};

// For every field width (1 to 8 bits), P-bit (none, 0, 1) and 8-bit target:
// the stored field whose widened value lies nearest.
struct QuantTables {
  Byte field[9][3][256] = {};
  QuantTables() {
    for (Int bits = 1; bits <= 8; bits++)
      for (Int p = -1; p <= (bits < 8 ? 1 : -1); p++)  // with its P-bit a field has at most 8 bits
        for (Int v = 0; v < 256; v++) {
          Int best = 0, best_err = INT_MAX;
          for (Int c = 0; c < (1 << bits); c++) {
            Int e = std::abs(Expand((p >= 0) ? (c << 1) | p : c, bits + (p >= 0)) - v);
            if (e < best_err) {
              best_err = e;
              best = c;
            }
          }
          field[bits][p + 1][v] = Byte(best);
        }
  }
};

// Nearest stored field for a target value in 0..255: q of `bits` bits with
// P-bit p appended when p >= 0. Returns the widened value.
static Int Quantize(Flt x, Int bits, Int p, Int& q) {
  static const QuantTables tables;
  q = tables.field[bits][p + 1][Mid(Int(x + 0.5f), 0, 255)];
  return Expand((p >= 0) ? (q << 1) | p : q, bits + (p >= 0));
}

// Indexes the subset's pixels against the palette of the quantised endpoints;
// the error over the fitted channels. The palette lies on the line between
// the endpoints, so a pixel's projection onto it finds its entry up to the
// rounding of the entries: the neighbours on either side are measured too.
static Long IndexSubset(const Members& s, const FitSpec& spec, const Int e0[4], const Int e1[4], Byte* index) {
  Int entries = 1 << spec.index_bits, c0 = spec.first, c1 = spec.first + spec.count;
  const Byte* w = WeightsFor(spec.index_bits);
  Int pal[16][4], dir[4] = {0, 0, 0, 0}, len2 = 0;
  for (Int k = 0; k < entries; k++)
    for (Int c = c0; c < c1; c++) pal[k][c] = Interpolate(e0[c], e1[c], w[k]);
  for (Int c = c0; c < c1; c++) {
    dir[c] = e1[c] - e0[c];
    len2 += dir[c] * dir[c];
  }
  Flt scale = len2 ? Flt(entries - 1) / Flt(len2) : 0;
  Long total = 0;
  for (Int m = 0; m < s.count; m++) {
    const Int* p = s.px[s.members[m]];
    Int dot = 0;
    for (Int c = c0; c < c1; c++) dot += (p[c] - e0[c]) * dir[c];
    Int guess = Mid(Int(Flt(dot) * scale + 0.5f), 0, entries - 1), best = guess, best_err = INT_MAX;
    for (Int k = Max(guess - 1, 0); k <= Min(guess + 1, entries - 1); k++) {
      Int e = 0;
      for (Int c = c0; c < c1; c++) e += (pal[k][c] - p[c]) * (pal[k][c] - p[c]);
      if (e < best_err) {
        best_err = e;
        best = k;
      }
    }
    index[s.members[m]] = Byte(best);
    total += best_err;
  }
  return total;
}

// Quantises a pair of float endpoints with every admissible P-bit choice and
// keeps the best indexing in out when it beats out.err.
static void Evaluate(const Members& s, const FitSpec& spec, const Flt f0[4], const Flt f1[4], SubsetCode& out) {
  static const Int combos[3][4][2] = {{{-1, -1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}}};
  static const Int combo_count[3] = {1, 4, 2};
  for (Int k = 0; k < combo_count[spec.pbits]; k++) {
    SubsetCode code;
    Int e0[4], e1[4];
    code.p[0] = combos[spec.pbits][k][0];
    code.p[1] = combos[spec.pbits][k][1];
    for (Int c = spec.first; c < spec.first + spec.count; c++) {
      e0[c] = Quantize(f0[c], spec.bits[c], code.p[0], code.raw[0][c]);
      e1[c] = Quantize(f1[c], spec.bits[c], code.p[1], code.raw[1][c]);
    }
    code.err = IndexSubset(s, spec, e0, e1, code.index);
    if (code.err < out.err) {
      for (Int m = 0; m < s.count; m++) out.index[s.members[m]] = code.index[s.members[m]];
      for (Int e = 0; e < 2; e++) {
        out.p[e] = code.p[e];
        for (Int c = spec.first; c < spec.first + spec.count; c++) out.raw[e][c] = code.raw[e][c];
      }
      out.err = code.err;
    }
  }
}

// Principal axis of the subset's pixels over the channels the fit covers.
static void PrincipalAxis(const Members& s, const FitSpec& spec, Flt mean[4], Flt axis[4]) {
  Int c0 = spec.first, c1 = spec.first + spec.count;
  for (Int c = c0; c < c1; c++) {
    Int sum = 0;
    for (Int m = 0; m < s.count; m++) sum += s.px[s.members[m]][c];
    mean[c] = Flt(sum) / Flt(s.count);
  }
  Flt cov[4][4] = {};
  for (Int m = 0; m < s.count; m++) {
    const Int* p = s.px[s.members[m]];
    for (Int a = c0; a < c1; a++)
      for (Int b = a; b < c1; b++) cov[a][b] += (Flt(p[a]) - mean[a]) * (Flt(p[b]) - mean[b]);
  }
  for (Int a = c0; a < c1; a++)
    for (Int b = c0; b < a; b++) cov[a][b] = cov[b][a];
  // Power iteration from the channel of largest variance.
  Int start = c0;
  for (Int c = c0; c < c1; c++)
    if (cov[c][c] > cov[start][start]) start = c;
  for (Int c = c0; c < c1; c++) axis[c] = cov[start][c];
  for (Int iter = 0; iter < 6; iter++) {
    Flt next[4] = {}, len = 0;
    for (Int a = c0; a < c1; a++) {
      for (Int b = c0; b < c1; b++) next[a] += cov[a][b] * axis[b];
      len += next[a] * next[a];
    }
    if (len < 1e-12f) break;
    len = 1 / std::sqrt(len);
    for (Int a = c0; a < c1; a++) axis[a] = next[a] * len;
  }
}

static void FitSubset(const Members& s, const FitSpec& spec, SubsetCode& out) {
  out.err = LLONG_MAX;
  Int c0 = spec.first, c1 = spec.first + spec.count;
  Flt mean[4] = {}, axis[4] = {}, f0[4], f1[4];
  PrincipalAxis(s, spec, mean, axis);
  Flt len = 0;
  for (Int c = c0; c < c1; c++) len += axis[c] * axis[c];
  Flt tmin = 0, tmax = 0;
  if (len > 1e-12f) {
    tmin = FLT_MAX;
    tmax = -FLT_MAX;
    for (Int m = 0; m < s.count; m++) {
      Flt t = 0;
      for (Int c = c0; c < c1; c++) t += (Flt(s.px[s.members[m]][c]) - mean[c]) * axis[c];
      tmin = Min(tmin, t);
      tmax = Max(tmax, t);
    }
  }
  for (Int c = c0; c < c1; c++) {
    f0[c] = Mid(mean[c] + axis[c] * tmin, 0.0f, 255.0f);
    f1[c] = Mid(mean[c] + axis[c] * tmax, 0.0f, 255.0f);
  }
  Evaluate(s, spec, f0, f1, out);

  // Least squares on the chosen indices: each pixel is (1 - w) e0 + w e1.
  const Byte* weights = WeightsFor(spec.index_bits);
  for (Int iter = 0; iter < 2 && out.err > 0; iter++) {
    Flt aa = 0, ab = 0, bb = 0, xa[4] = {}, xb[4] = {};
    for (Int m = 0; m < s.count; m++) {
      Flt w = weights[out.index[s.members[m]]] / 64.0f, v = 1 - w;
      aa += v * v;
      ab += v * w;
      bb += w * w;
      for (Int c = c0; c < c1; c++) {
        xa[c] += v * Flt(s.px[s.members[m]][c]);
        xb[c] += w * Flt(s.px[s.members[m]][c]);
      }
    }
    Flt det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f) break;
    for (Int c = c0; c < c1; c++) {
      f0[c] = Mid((bb * xa[c] - ab * xb[c]) / det, 0.0f, 255.0f);
      f1[c] = Mid((aa * xb[c] - ab * xa[c]) / det, 0.0f, 255.0f);
    }
    Long before = out.err;
    Evaluate(s, spec, f0, f1, out);
    if (out.err >= before) break;
  }
}

/******************************************************************************/
// Partition ranking.

// How far the two subsets of every partition lie from their best lines (the
// scatter left after the principal direction); the `count` best partitions
// go to best[].
static void RankPartitions2(const Int px[16][4], Int channels, Int best[], Int count) {
  // Per pixel: the channels and their pairwise products.
  Flt p[16][4], pp[16][10];
  for (Int i = 0; i < 16; i++) {
    Int k = 0;
    for (Int a = 0; a < channels; a++) {
      p[i][a] = Flt(px[i][a]);
      for (Int b = a; b < channels; b++) pp[i][k++] = Flt(px[i][a] * px[i][b]);
    }
  }
  Int products = channels * (channels + 1) / 2;
  Flt score[64];
  for (Int part = 0; part < 64; part++) {
    Flt sum[2][4] = {}, sum2[2][10] = {};
    Int n[2] = {0, 0};
    UInt mask = Partitions2[part];
    for (Int i = 0; i < 16; i++) {
      Int s = (mask >> i) & 1;
      n[s]++;
      for (Int a = 0; a < channels; a++) sum[s][a] += p[i][a];
      for (Int k = 0; k < products; k++) sum2[s][k] += pp[i][k];
    }
    Flt total = 0;
    for (Int s = 0; s < 2; s++) {
      Flt cov[4][4];
      Int k = 0;
      Flt inv = 1.0f / Flt(n[s]), trace = 0;
      for (Int a = 0; a < channels; a++)
        for (Int b = a; b < channels; b++, k++) cov[a][b] = cov[b][a] = sum2[s][k] - sum[s][a] * sum[s][b] * inv;
      for (Int a = 0; a < channels; a++) trace += cov[a][a];
      Flt v[4] = {1, 1, 1, 1}, lambda = 0;
      for (Int iter = 0; iter < 4; iter++) {
        Flt next[4] = {}, len = 0;
        for (Int a = 0; a < channels; a++) {
          for (Int b = 0; b < channels; b++) next[a] += cov[a][b] * v[b];
          len += next[a] * next[a];
        }
        if (len < 1e-12f) break;
        len = std::sqrt(len);
        Flt inv = 1 / len;
        for (Int a = 0; a < channels; a++) v[a] = next[a] * inv;
        lambda = len;
      }
      total += trace - lambda;
    }
    score[part] = total;
  }
  for (Int k = 0; k < count; k++) {
    Int pick = -1;
    for (Int part = 0; part < 64; part++) {
      Bool taken = false;
      for (Int j = 0; j < k; j++) taken |= best[j] == part;
      if (!taken && (pick < 0 || score[part] < score[pick])) pick = part;
    }
    best[k] = pick;
  }
}

/******************************************************************************/
// Block assembly.

struct Candidate {
  Int mode, partition, rotation, isb;
  SubsetCode sub[3];  // one per subset; modes 4 and 5: sub[0] colour, sub[1] alpha
  Long err = LLONG_MAX;
};

// A subset's anchor pixel is stored without its index's top bit, which must
// therefore be 0: when it is not, the endpoints swap and the indices flip.
static void FixAnchor(SubsetCode& code, Int index_bits, Int anchor, Int partition, Int subsets, Int subset) {
  Int top = (1 << index_bits) - 1;
  if (!(code.index[anchor] >> (index_bits - 1))) return;
  for (Int c = 0; c < 4; c++) Swap(code.raw[0][c], code.raw[1][c]);
  Swap(code.p[0], code.p[1]);
  for (Int i = 0; i < 16; i++)
    if (Subset(subsets, partition, i) == subset) code.index[i] = Byte(top - code.index[i]);
}

static void Pack(Candidate& c, Byte* block) {
  const Mode& m = Modes[c.mode];
  Bool separate = m.index2_bits != 0;
  Int color_ib = (separate && c.isb) ? m.index2_bits : m.index_bits;
  Int alpha_ib = (separate && c.isb) ? m.index_bits : m.index2_bits;
  if (separate) {
    FixAnchor(c.sub[0], color_ib, 0, 0, 1, 0);
    FixAnchor(c.sub[1], alpha_ib, 0, 0, 1, 0);
  } else {
    for (Int s = 0; s < m.subsets; s++)
      FixAnchor(c.sub[s], m.index_bits, Anchor(m.subsets, c.partition, s), c.partition, m.subsets, s);
  }

  BitWriter bits;
  bits.write(1u << c.mode, c.mode + 1);
  bits.write(UInt(c.partition), m.partition_bits);
  bits.write(UInt(c.rotation), m.rotation_bits);
  bits.write(UInt(c.isb), m.isb_bits);
  for (Int ch = 0; ch < 4; ch++) {
    Int field = (ch < 3) ? m.color_bits : m.alpha_bits;
    for (Int s = 0; s < m.subsets; s++)
      for (Int e = 0; e < 2; e++) {
        const SubsetCode& code = (separate && ch == 3) ? c.sub[1] : c.sub[s];
        bits.write(UInt(code.raw[e][ch]), field);
      }
  }
  for (Int s = 0; s < m.subsets; s++) {
    if (m.endpoint_pbits) {
      bits.write(UInt(c.sub[s].p[0]), 1);
      bits.write(UInt(c.sub[s].p[1]), 1);
    } else if (m.shared_pbits) {
      bits.write(UInt(c.sub[s].p[0]), 1);
    }
  }
  if (separate) {
    const SubsetCode& primary = c.isb ? c.sub[1] : c.sub[0];
    const SubsetCode& secondary = c.isb ? c.sub[0] : c.sub[1];
    for (Int i = 0; i < 16; i++) bits.write(primary.index[i], m.index_bits - (i == 0));
    for (Int i = 0; i < 16; i++) bits.write(secondary.index[i], m.index2_bits - (i == 0));
  } else {
    for (Int i = 0; i < 16; i++) {
      Int s = Subset(m.subsets, c.partition, i);
      bits.write(c.sub[s].index[i], m.index_bits - (i == Anchor(m.subsets, c.partition, s)));
    }
  }
  for (Int i = 0; i < 16; i++) block[i] = bits.bytes()[i];
}

/******************************************************************************/
// Mode search.

static FitSpec SpecFor(const Mode& m, Int first, Int count, Int index_bits) {
  FitSpec spec;
  spec.first = first;
  spec.count = count;
  spec.bits[0] = spec.bits[1] = spec.bits[2] = m.color_bits;
  spec.bits[3] = m.alpha_bits;
  spec.pbits = m.endpoint_pbits ? 1 : m.shared_pbits ? 2 : 0;
  spec.index_bits = index_bits;
  return spec;
}

// Modes whose channels share one index per pixel: 0 to 3 (colour only, the
// block must be opaque) and 6, 7 (with alpha).
static void TryJoint(const Int px[16][4], Int mode, Int partition, Candidate& best) {
  const Mode& m = Modes[mode];
  Candidate c;
  c.mode = mode;
  c.partition = partition;
  c.rotation = c.isb = 0;
  c.err = 0;
  FitSpec spec = SpecFor(m, 0, m.alpha_bits ? 4 : 3, m.index_bits);
  for (Int s = 0; s < m.subsets && c.err < best.err; s++) {
    Members subset{px, {}, 0};
    for (Int i = 0; i < 16; i++)
      if (Subset(m.subsets, partition, i) == s) subset.members[subset.count++] = Byte(i);
    FitSubset(subset, spec, c.sub[s]);
    c.err += c.sub[s].err;
  }
  if (c.err < best.err) best = c;
}

// Modes 4 and 5: colour and alpha indexed separately, one channel swapped
// into the alpha slot by the rotation.
static void TrySeparate(const Int px[16][4], Int mode, Int rotation, Int isb, Candidate& best) {
  const Mode& m = Modes[mode];
  Int rotated[16][4];
  for (Int i = 0; i < 16; i++) {
    for (Int ch = 0; ch < 4; ch++) rotated[i][ch] = px[i][ch];
    if (rotation) Swap(rotated[i][3], rotated[i][rotation - 1]);
  }
  Members all{rotated, {}, 16};
  for (Int i = 0; i < 16; i++) all.members[i] = Byte(i);
  Candidate c;
  c.mode = mode;
  c.partition = 0;
  c.rotation = rotation;
  c.isb = isb;
  FitSubset(all, SpecFor(m, 0, 3, isb ? m.index2_bits : m.index_bits), c.sub[0]);
  if (c.sub[0].err >= best.err) return;
  FitSubset(all, SpecFor(m, 3, 1, isb ? m.index_bits : m.index2_bits), c.sub[1]);
  c.err = c.sub[0].err + c.sub[1].err;
  if (c.err < best.err) best = c;
}

} // namespace

void CompressBlockBC7(Byte* block, const Color pixels[16]) {
  Int px[16][4];
  Bool opaque = true;
  for (Int i = 0; i < 16; i++) {
    px[i][0] = pixels[i].r;
    px[i][1] = pixels[i].g;
    px[i][2] = pixels[i].b;
    px[i][3] = pixels[i].a;
    opaque &= pixels[i].a == 255;
  }
  Candidate best;
  TryJoint(px, 6, 0, best);
  if (best.err > 0) {
    Int parts[2];
    if (opaque) {
      RankPartitions2(px, 3, parts, 2);
      TryJoint(px, 1, parts[0], best);
      TryJoint(px, 1, parts[1], best);
      TryJoint(px, 3, parts[0], best);
    } else {
      for (Int rotation = 0; rotation < 4; rotation++) {
        TrySeparate(px, 5, rotation, 0, best);
        TrySeparate(px, 4, rotation, 0, best);
        TrySeparate(px, 4, rotation, 1, best);
      }
      RankPartitions2(px, 4, parts, 2);
      TryJoint(px, 7, parts[0], best);
      TryJoint(px, 7, parts[1], best);
    }
  }
  Pack(best, block);
}

} // namespace ZR
