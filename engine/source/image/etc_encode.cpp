// ETC1 encoder (see etc.h).
//
// Sections:
//   tables
//   one-colour blocks and halves
//   the colour search of a half
//   blocks and surfaces

#include <algorithm>
#include <vector>

#include "image/block_rgba.h"
#include "image/etc.h"
#include "image/etc_tables.h"

namespace ZR {

using namespace ETC;

/******************************************************************************/
// Tables.

// Modifier rows in ascending order: a selector s indexes its row; the block
// stores it as the pixel code SelectorCode[s].
static const Int Modifiers[8][4] = {{-8, -2, 2, 8},     {-17, -5, 5, 17},   {-29, -9, 9, 29},   {-42, -13, 13, 42},
                                    {-60, -18, 18, 60}, {-80, -24, 24, 80}, {-106, -33, 33, 106}, {-183, -47, 47, 183}};
static const Byte SelectorCode[4] = {3, 2, 0, 1};

static Int ExpandMode(Int c, Int differential) { return differential ? Expand5(c) : Expand4(c); }
static Int PaletteValue(Int c, Int differential, Int t, Int s) {
  return Mid(ExpandMode(c, differential) + Modifiers[t][s], 0, 255);
}

// For mode d, table t, selector s and a wanted 8-bit value: the packed
// component whose palette value lies nearest (the first on ties) and that
// distance, as (distance << 8) | c at [d + (t << 1) + (s << 4)][value].
// For every 8-bit value, every (d, t, s, c) whose palette value is exactly
// that value with c the smallest such component, as c << 8 | s << 4 | t << 1
// | d, individual mode first, then by table, then by component.
struct ETC1Tables {
  UShort inverse[64][256];
  std::vector<UShort> solid[256];

  ETC1Tables() {
    for (Int d = 0; d < 2; d++)
      for (Int t = 0; t < 8; t++)
        for (Int s = 0; s < 4; s++)
          for (Int v = 0; v < 256; v++) {
            Int best_c = 0, best_dist = 256;
            for (Int c = 0; c <= (d ? 31 : 15); c++) {
              Int dist = std::abs(PaletteValue(c, d, t, s) - v);
              if (dist < best_dist) {
                best_dist = dist;
                best_c = c;
              }
            }
            inverse[d + (t << 1) + (s << 4)][v] = UShort(best_dist << 8 | best_c);
          }
    for (Int v = 0; v < 256; v++)
      for (Int d = 0; d < 2; d++)
        for (Int t = 0; t < 8; t++) {
          UShort row[4];
          Int n = 0;
          for (Int s = 0; s < 4; s++)
            for (Int c = 0; c <= (d ? 31 : 15); c++)
              if (PaletteValue(c, d, t, s) == v) {
                row[n++] = UShort(c << 8 | s << 4 | t << 1 | d);
                break;
              }
          for (Int i = 1; i < n; i++)  // by component, then selector
            for (Int j = i; j > 0 && row[j] < row[j - 1]; j--) Swap(row[j], row[j - 1]);
          solid[v].insert(solid[v].end(), row, row + n);
        }
  }
};

// Built once: the tables are constant, and sharing one copy keeps encoders
// on several threads from rewriting what the others read.
static const ETC1Tables& Tables() {
  static const ETC1Tables tables;
  return tables;
}

/******************************************************************************/
// One-colour blocks and halves.

namespace {
struct SolidChoice {
  Int d, t, s;
  Int c[3];
  Int error;  // per pixel
};
}

// The best exact-table colour for one 8-bit colour: one channel (the pivot)
// is matched exactly at v-1, v or v+1, the other two as near as the same
// mode, table and selector allow.
static Bool SolidSearch(const Color& color, Int mode, const Byte* base, SolidChoice& out) {
  const ETC1Tables& tables = Tables();
  const Int v[3] = {color.r, color.g, color.b};
  out.error = INT32_MAX;
  for (Int pivot = 0; pivot < 3; pivot++) {
    Int o1 = (pivot + 1) % 3, o2 = (pivot + 2) % 3;
    for (Int dv = -1; dv <= 1; dv++) {
      Int target = Mid(v[pivot] + dv, 0, 255);
      for (UShort entry : tables.solid[target]) {
        Int d = entry & 1, t = (entry >> 1) & 7, s = (entry >> 4) & 3, c = entry >> 8;
        if (mode >= 0 && d != mode) continue;
        UShort inv1 = tables.inverse[d + (t << 1) + (s << 4)][v[o1]];
        UShort inv2 = tables.inverse[d + (t << 1) + (s << 4)][v[o2]];
        Int packed[3];
        packed[pivot] = c;
        packed[o1] = inv1 & 0xFF;
        packed[o2] = inv2 & 0xFF;
        if (base) {
          Bool admissible = true;
          for (Int k = 0; k < 3; k++) admissible &= packed[k] - base[k] >= -4 && packed[k] - base[k] <= 3;
          if (!admissible) continue;
        }
        Int error = (target - v[pivot]) * (target - v[pivot]) + (inv1 >> 8) * (inv1 >> 8) + (inv2 >> 8) * (inv2 >> 8);
        if (error < out.error) {
          out = SolidChoice{d, t, s, {packed[0], packed[1], packed[2]}, error};
          if (!error) return true;
        }
      }
    }
  }
  return out.error != INT32_MAX;
}

static void StoreBase(Byte* block, const Int c0[3], const Int c1[3], Bool differential) {
  for (Int k = 0; k < 3; k++)
    block[k] = differential ? Byte(c0[k] << 3 | ((c1[k] - c0[k]) & 7)) : Byte(c0[k] << 4 | c1[k]);
}

UInt PackETC1SolidBlock(Byte* block, const Color& color) {
  SolidChoice choice{};
  SolidSearch(color, -1, nullptr, choice);  // always finds one: every value has exact entries
  StoreBase(block, choice.c, choice.c, choice.d);
  block[3] = Byte(choice.t << 5 | choice.t << 2 | choice.d << 1);
  Byte code = SelectorCode[choice.s];
  block[4] = block[5] = (code >> 1) ? 0xFF : 0;
  block[6] = block[7] = (code & 1) ? 0xFF : 0;
  return UInt(choice.error);
}

UInt PackETC1SolidSubblock(ETC1Solution& out, const Color& color, Bool differential, const Byte* base) {
  SolidChoice choice;
  if (!SolidSearch(color, differential, base, choice)) {
    out.error = ~0ull;
    out.valid = false;
    return 0xFFFFFFFF;
  }
  out.r = Byte(choice.c[0]);
  out.g = Byte(choice.c[1]);
  out.b = Byte(choice.c[2]);
  out.color4 = !differential;
  out.table = choice.t;
  for (Byte& s : out.selectors) s = Byte(choice.s);
  out.error = ULong(choice.error) * 8;
  out.valid = true;
  return UInt(out.error);
}

/******************************************************************************/
// The colour search of a half.

void ETC1Optimizer::init(const Color pixels[8], Bool use_color4, const Int* deltas, Int delta_count,
                         const Byte* base) {
  color4_ = use_color4;
  limit_ = use_color4 ? 15 : 31;
  Int sum[3] = {0, 0, 0}, luma[8];
  for (Int i = 0; i < 8; i++) {
    pixels_[i] = pixels[i];
    sum[0] += pixels[i].r;
    sum[1] += pixels[i].g;
    sum[2] += pixels[i].b;
    luma[i] = pixels[i].r + pixels[i].g + pixels[i].b;
    sorted_[i] = i;
  }
  for (Int c = 0; c < 3; c++) {
    avg_[c] = Flt(sum[c]) / 8;
    start_[c] = Mid(Int(avg_[c] * Flt(limit_) / 255 + 0.5f), 0, limit_);
  }
  std::stable_sort(sorted_, sorted_ + 8, [&luma](Int a, Int b) { return luma[a] < luma[b]; });
  for (Int i = 0; i < 8; i++) sorted_luma_[i] = luma[sorted_[i]];
  has_base_ = base != nullptr;
  if (base)
    for (Int c = 0; c < 3; c++) base_[c] = base[c];
  deltas_ = deltas;
  delta_count_ = delta_count;
  best_ = ETC1Solution{};
  best_.error = ~0ull;
  best_.valid = false;
}

Bool ETC1Optimizer::evaluate(const Int coord[3]) {
  if (has_base_)
    for (Int c = 0; c < 3; c++)
      if (coord[c] - base_[c] < -4 || coord[c] - base_[c] > 3) return false;
  Int col[3];
  for (Int c = 0; c < 3; c++) col[c] = color4_ ? Expand4(coord[c]) : Expand5(coord[c]);

  ETC1Solution trial{};
  trial.error = ~0ull;
  for (Int t = 7; t >= 0; t--) {
    Int pal[4][3], lum[4];
    for (Int s = 0; s < 4; s++) {
      lum[s] = 0;
      for (Int c = 0; c < 3; c++) lum[s] += pal[s][c] = Mid(col[c] + Modifiers[t][s], 0, 255);
    }
    Int mid[3] = {lum[0] + lum[1], lum[1] + lum[2], lum[2] + lum[3]};
    Int y0 = sorted_luma_[0], y7 = sorted_luma_[7];
    Byte sel[8];
    // Luma picks each pixel's selector: the midpoints between palette lumas
    // split the sorted pixels into four runs.
    if (2 * y7 < mid[0]) {
      if (lum[0] > y7 && ULong(lum[0] - y7) >= trial.error) continue;
      for (Byte& s : sel) s = 0;
    } else if (2 * y0 >= mid[2]) {
      if (y0 > lum[3] && ULong(y0 - lum[3]) >= trial.error) continue;
      for (Byte& s : sel) s = 3;
    } else {
      Int s = 0;
      for (Int k = 0; k < 8; k++) {
        while (s < 3 && 2 * sorted_luma_[k] >= mid[s]) s++;
        sel[sorted_[k]] = Byte(s);
      }
    }
    ULong error = 0;
    for (Int i = 0; i < 8; i++) {
      const Int* p = pal[sel[i]];
      Int dr = pixels_[i].r - p[0], dg = pixels_[i].g - p[1], db = pixels_[i].b - p[2];
      error += ULong(dr * dr + dg * dg + db * db);
    }
    if (error < trial.error) {
      trial.error = error;
      trial.table = t;
      for (Int i = 0; i < 8; i++) trial.selectors[i] = sel[i];
      if (!error) break;
    }
  }
  if (trial.error >= best_.error) return false;
  trial.r = Byte(coord[0]);
  trial.g = Byte(coord[1]);
  trial.b = Byte(coord[2]);
  trial.color4 = color4_;
  trial.valid = true;
  best_ = trial;
  return true;
}

Bool ETC1Optimizer::compute() {
  for (Int zi = 0; zi < delta_count_; zi++) {
    Int bb = start_[2] + deltas_[zi];
    if (bb < 0) continue;
    if (bb > limit_) break;
    for (Int yi = 0; yi < delta_count_; yi++) {
      Int bg = start_[1] + deltas_[yi];
      if (bg < 0) continue;
      if (bg > limit_) break;
      for (Int xi = 0; xi < delta_count_; xi++) {
        Int br = start_[0] + deltas_[xi];
        if (br < 0) continue;
        if (br > limit_) break;
        const Int coord[3] = {br, bg, bb};
        if (!evaluate(coord)) continue;

        // Refine: move the base colour by the average modifier the chosen
        // selectors actually add (clamping included).
        Int trials = (deltas_[xi] == 0 && deltas_[yi] == 0 && deltas_[zi] == 0) ? 4 : 2;
        for (Int trial = 0; trial < trials; trial++) {
          Int base[3] = {best_.r, best_.g, best_.b}, base8[3], sum[3] = {0, 0, 0};
          for (Int c = 0; c < 3; c++) base8[c] = color4_ ? Expand4(base[c]) : Expand5(base[c]);
          for (Int i = 0; i < 8; i++)
            for (Int c = 0; c < 3; c++)
              sum[c] += Mid(base8[c] + Modifiers[best_.table][best_.selectors[i]], 0, 255) - base8[c];
          if (!sum[0] && !sum[1] && !sum[2]) break;
          Int next[3];
          for (Int c = 0; c < 3; c++)
            next[c] = Mid(Int((avg_[c] - Flt(sum[c]) / 8) * Flt(limit_) * (1.0f / 255) + 0.5f), 0, limit_);
          auto same = [&next](const Int* other) { return next[0] == other[0] && next[1] == other[1] && next[2] == other[2]; };
          if (same(coord) || same(base) || same(start_)) break;
          if (!evaluate(next)) break;
        }
      }
    }
  }
  return best_.valid;
}

/******************************************************************************/
// Blocks and surfaces.

UInt PackETC1Block(Byte* block, const Color pixels[16]) {
  Bool solid = true;
  for (Int i = 1; i < 16; i++) solid &= pixels[i] == pixels[0];
  if (solid) return PackETC1SolidBlock(block, pixels[0]) * 16;

  static const Int near_deltas[3] = {-1, 0, 1}, far_deltas[4] = {-3, -2, 2, 3};
  ETC1Optimizer optimizer;
  ETC1Solution best[2];
  Bool best_flip = false, best_differential = false;
  ULong best_error = ~0ull;
  // Flip 0 halves are the left and right column pairs, listed column by
  // column; flip 1 halves the top and bottom row pairs, row by row.
  Int positions[2][2][8];
  for (Int k = 0; k < 2; k++)
    for (Int j = 0; j < 8; j++) {
      positions[0][k][j] = (j >> 2) + 2 * k + 4 * (j & 3);  // x = 2k + j/4, y = j%4
      positions[1][k][j] = j + 8 * k;
    }

  for (Int config = 0; config < 4; config++) {
    Bool flip = config >= 2, differential = !(config & 1);
    ETC1Solution result[2] = {};
    ULong total = 0;
    Bool complete = true;
    for (Int k = 0; k < 2 && complete; k++) {
      Color half[8];
      for (Int j = 0; j < 8; j++) half[j] = pixels[positions[flip][k][j]];
      Byte base_color[3] = {result[0].r, result[0].g, result[0].b};
      const Byte* base = (k == 1 && differential) ? base_color : nullptr;

      ETC1Solution solid_half{};
      solid_half.error = ~0ull;
      Bool one_colour = true;
      for (Int j = 1; j < 8; j++) one_colour &= half[j] == half[0];
      if (one_colour && (k == 1 || !differential)) PackETC1SolidSubblock(solid_half, half[0], differential, base);

      optimizer.init(half, !differential, near_deltas, 3, base);
      if (!optimizer.compute()) {
        complete = false;
        break;
      }
      if (optimizer.best().error > 3000) {
        optimizer.setDeltas(far_deltas, 4);
        optimizer.compute();
      }
      result[k] = optimizer.best();
      if (solid_half.error < result[k].error) result[k] = solid_half;
      total += result[k].error;
      if (total >= best_error) complete = false;
    }
    if (!complete) continue;
    best[0] = result[0];
    best[1] = result[1];
    best_flip = flip;
    best_differential = differential;
    best_error = total;
  }

  const Int c0[3] = {best[0].r, best[0].g, best[0].b}, c1[3] = {best[1].r, best[1].g, best[1].b};
  StoreBase(block, c0, c1, best_differential);
  block[3] = Byte(best[0].table << 5 | best[1].table << 2 | best_differential << 1 | best_flip);
  UInt msb = 0, lsb = 0;
  for (Int k = 0; k < 2; k++)
    for (Int j = 0; j < 8; j++) {
      Int pos = positions[best_flip][k][j], x = pos & 3, y = pos >> 2;
      Byte code = SelectorCode[best[k].selectors[j]];
      msb |= UInt(code >> 1) << (4 * x + y);
      lsb |= UInt(code & 1) << (4 * x + y);
    }
  block[4] = Byte(msb >> 8);
  block[5] = Byte(msb);
  block[6] = Byte(lsb >> 8);
  block[7] = Byte(lsb);
  return UInt(Min(best_error, ULong(0xFFFFFFFF)));
}

void CompressETC1Data(const Byte* rgba, Int width, Int height, Int pitch, Byte* dest, Int dest_pitch) {
  for (Int by = 0; by < (height + 3) / 4; by++) {
    Byte* out = dest + IntPtr(by) * dest_pitch;
    for (Int bx = 0; bx < (width + 3) / 4; bx++, out += ETC_BLOCK_SIZE) {
      Color pixels[16];
      GatherBlockRGBA(pixels, rgba, width, height, pitch, bx, by);
      PackETC1Block(out, pixels);
    }
  }
}

} // namespace ZR
