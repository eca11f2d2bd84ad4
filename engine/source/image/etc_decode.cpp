// ETC1, ETC2 and EAC block decoders (see etc.h).

#include "image/etc.h"

#include "image/etc_tables.h"

namespace ZR {

using namespace ETC;

// Decodes ETC blocks into 16 pixels by packing the eight colour bytes into one 64-bit word and
// cutting bit fields out of it. ETC1 goes straight to the two base colours and their modifier
// palettes. ETC2 first tests the differential sums, and an overflow in red, green or blue diverts
// the block to T, H or planar decoding. The A8 form decodes its colour half first and then
// overwrites the alpha. Nothing is kept between calls but the constant tables.
static Byte Clamp255(Int v) { return Byte(Mid(v, 0, 255)); }
static Int SignExtend3(Int v) { return (v & 4) ? v - 8 : v; }
static Int Field(ULong w, Int low_bit, Int bits) { return Int((w >> low_bit) & ((1u << bits) - 1)); }

// Byte 0 lands in bits 63..56 and byte 3 in bits 39..32, which is why the flip bit is read at 32
// and the differential bit at 33.
static ULong LoadBE64(const Byte* p) {
  ULong w = 0;
  for (Int i = 0; i < 8; i++) w = (w << 8) | p[i];
  return w;
}

// The 2-bit code of pixel p (= 4x + y): high bit from bytes 4-5, low bit
// from bytes 6-7.
static Int PixelCode(ULong w, Int p) { return Int((w >> (16 + p)) & 1) << 1 | Int((w >> p) & 1); }

/******************************************************************************/
// Individual and differential modes.

// Base colours of the two halves (8-bit); false when the differential second
// colour left 0..31 and was clamped.
static Bool HalfColors(ULong w, Bool differential, Int col[2][3]) {
  Bool ok = true;
  for (Int c = 0; c < 3; c++) {
    if (!differential) {
      col[0][c] = Field(w, 60 - 8 * c, 4) * 17;
      col[1][c] = Field(w, 56 - 8 * c, 4) * 17;
      continue;
    }
    // A difference field of 5 means 5 - 8 = -3, so base 10 gives 7; base 30 with field 3 gives 33,
    // which is clamped to 31 and reported.
    Int base = Field(w, 59 - 8 * c, 5), second = base + SignExtend3(Field(w, 56 - 8 * c, 3));
    if (second < 0 || second > 31) {
      ok = false;
      second = Mid(second, 0, 31);
    }
    col[0][c] = Expand5(base);
    col[1][c] = Expand5(second);
  }
  return ok;
}

// With punch_through the small modifiers are 0 and code 2 is transparent.
static void DecodeHalves(ULong w, const Int col[2][3], Bool punch_through, Color out[16]) {
  Color palette[2][4];
  for (Int half = 0; half < 2; half++) {
    Int table = Field(w, half ? 34 : 37, 3);
    Int small = punch_through ? 0 : ETC1Modifiers[table][0], large = ETC1Modifiers[table][1];
    const Int mods[4] = {small, large, -small, -large};
    const Int* c = col[half];
    for (Int code = 0; code < 4; code++)
      palette[half][code] = Color(Clamp255(c[0] + mods[code]), Clamp255(c[1] + mods[code]), Clamp255(c[2] + mods[code]), 255);
    // With the small modifier at 0, codes 0 and 2 would both give the plain base colour, so code 2
    // is free to mean transparent.
    if (punch_through) palette[half][2] = Color(0, 0, 0, 0);
  }
  Bool flip = (w >> 32) & 1;
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) out[y * 4 + x] = palette[flip ? (y >= 2) : (x >= 2)][PixelCode(w, 4 * x + y)];
}

Bool DecompressBlockETC1(const Byte* block, Color dest[16]) {
  ULong w = LoadBE64(block);
  Int col[2][3];
  Bool ok = HalfColors(w, (w >> 33) & 1, col);
  DecodeHalves(w, col, false, dest);
  return ok;
}

/******************************************************************************/
// T, H and planar modes.

// Paint colours of T mode (red overflowed) and H mode (green overflowed).
static void PaintColors(ULong w, Bool t_mode, Int paint[4][3]) {
  Int c1[3], c2[3], index;
  if (t_mode) {
    // Red skips bits 63..61 and 58, which are left free to push the red sum out of 0..31 and so
    // mark the block as T mode.
    c1[0] = Field(w, 59, 2) << 2 | Field(w, 56, 2);
    c1[1] = Field(w, 52, 4);
    c1[2] = Field(w, 48, 4);
    c2[0] = Field(w, 44, 4);
    c2[1] = Field(w, 40, 4);
    c2[2] = Field(w, 36, 4);
    index = Field(w, 34, 2) << 1 | Field(w, 32, 1);
  } else {
    c1[0] = Field(w, 59, 4);
    c1[1] = Field(w, 56, 3) << 1 | Field(w, 52, 1);
    c1[2] = Field(w, 51, 1) << 3 | Field(w, 47, 3);
    c2[0] = Field(w, 43, 4);
    c2[1] = Field(w, 39, 4);
    c2[2] = Field(w, 35, 4);
    // The order of the two colours carries the distance index's lowest bit.
    Int v1 = c1[0] << 8 | c1[1] << 4 | c1[2], v2 = c2[0] << 8 | c2[1] << 4 | c2[2];
    // Equal colours count as 1: bits 1 and 0 then give index 4 + 0 + 1 = 5, a distance of 32.
    index = Field(w, 34, 1) << 2 | Field(w, 32, 1) << 1 | (v1 >= v2);
  }
  Int d = ETC2Distances[index];
  for (Int c = 0; c < 3; c++) {
    Int a = c1[c] * 17, b = c2[c] * 17;
    if (t_mode) {
      paint[0][c] = a;
      paint[1][c] = Mid(b + d, 0, 255);
      paint[2][c] = b;
      paint[3][c] = Mid(b - d, 0, 255);
    } else {
      paint[0][c] = Mid(a + d, 0, 255);
      paint[1][c] = Mid(a - d, 0, 255);
      paint[2][c] = Mid(b + d, 0, 255);
      paint[3][c] = Mid(b - d, 0, 255);
    }
  }
}

static void DecodeTH(ULong w, Bool t_mode, Bool punch_through, Color out[16]) {
  Int paint[4][3];
  PaintColors(w, t_mode, paint);
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) {
      Int code = PixelCode(w, 4 * x + y);
      out[y * 4 + x] = (punch_through && code == 2)
                           ? Color(0, 0, 0, 0)
                           : Color(Byte(paint[code][0]), Byte(paint[code][1]), Byte(paint[code][2]), 255);
    }
}

static void DecodePlanar(ULong w, Color out[16]) {
  auto e6 = [](Int v) { return (v << 2) | (v >> 4); };
  auto e7 = [](Int v) { return (v << 1) | (v >> 6); };
  // Colours at the origin, at x = 4 and at y = 4, in 6, 7 and 6 bits; repeating the top bits makes
  // 63 and 127 both expand to 255.
  Int o[3] = {e6(Field(w, 57, 6)), e7(Field(w, 56, 1) << 6 | Field(w, 49, 6)),
              e6(Field(w, 48, 1) << 5 | Field(w, 43, 2) << 3 | Field(w, 39, 3))};
  Int h[3] = {e6(Field(w, 34, 5) << 1 | Field(w, 32, 1)), e7(Field(w, 25, 7)), e6(Field(w, 19, 6))};
  Int v[3] = {e6(Field(w, 13, 6)), e7(Field(w, 6, 7)), e6(Field(w, 0, 6))};
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) {
      Byte c[3];
      // Works in quarters, with 2 added to round. The far corner extrapolates: o = 0 and h = v =
      // 255 give 1532 >> 2 = 383 at (3, 3), hence the clamp.
      for (Int k = 0; k < 3; k++) c[k] = Clamp255((x * (h[k] - o[k]) + y * (v[k] - o[k]) + 4 * o[k] + 2) >> 2);
      out[y * 4 + x] = Color(c[0], c[1], c[2], 255);
    }
}

// ETC2 colour in every mode but individual: the differential sums that
// leave 0..31 select T (red), H (green) or planar (blue).
static void DecodeETC2Differential(ULong w, Bool punch_through, Color out[16]) {
  auto overflows = [w](Int c) {
    Int sum = Field(w, 59 - 8 * c, 5) + SignExtend3(Field(w, 56 - 8 * c, 3));
    return sum < 0 || sum > 31;
  };
  // The order matters: a T block's green and blue bits hold colour data and may overflow too, so
  // red must be tested first.
  if (overflows(0)) return DecodeTH(w, true, punch_through, out);
  if (overflows(1)) return DecodeTH(w, false, punch_through, out);
  if (overflows(2)) return DecodePlanar(w, out);
  Int col[2][3];
  // The result can be ignored, since the three tests above have ruled out a clamp.
  HalfColors(w, true, col);
  DecodeHalves(w, col, punch_through, out);
}

void DecompressBlockETC2(const Byte* block, Color dest[16]) {
  ULong w = LoadBE64(block);
  if ((w >> 33) & 1) return DecodeETC2Differential(w, false, dest);
  Int col[2][3];
  HalfColors(w, false, col);
  DecodeHalves(w, col, false, dest);
}

void DecompressBlockETC2A1(const Byte* block, Color dest[16]) {
  ULong w = LoadBE64(block);
  DecodeETC2Differential(w, !((w >> 33) & 1), dest);  // the opaque bit takes the differential bit's place
}

void DecompressBlockETC2A8(const Byte* block, Color dest[16]) {
  // Must run before the alpha loop, because it writes whole pixels with alpha 255.
  DecompressBlockETC2(block + 8, dest);
  Int base = block[0], multiplier = block[1] >> 4;
  const Int* mods = EACModifiers[block[1] & 15];
  ULong bits = 0;
  for (Int i = 2; i < 8; i++) bits = (bits << 8) | block[i];
  for (Int x = 0; x < 4; x++)
    for (Int y = 0; y < 4; y++) {
      // Sixteen 3-bit indices fill 48 bits from the top: pixel 0 sits at bit 45, pixel 15 at bit
      // 0.
      Int index = Int((bits >> (45 - 3 * (4 * x + y))) & 7);
      // Base 128, multiplier 4 and modifier 14 give 184; a multiplier of 0 leaves every pixel at
      // the base.
      dest[y * 4 + x].a = Clamp255(base + mods[index] * multiplier);
    }
}

} // namespace ZR
