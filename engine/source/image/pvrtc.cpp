// PVRTC decoding (see pvrtc.h).

#include "image/pvrtc.h"

namespace ZR {

static Bool IsPow2(Int x) { return x > 0 && !(x & (x - 1)); }

UInt PVRTCWordIndex(Int x, Int y, Int width_words, Int height_words) {
  Int smaller = Min(width_words, height_words), bits = 0;
  while ((1 << bits) < smaller) bits++;
  UInt index = 0;
  for (Int i = 0; i < bits; i++) index |= UInt((y >> i) & 1) << (2 * i) | UInt((x >> i) & 1) << (2 * i + 1);
  UInt rest = UInt((width_words > height_words) ? x : y) >> bits;
  return index | rest << (2 * bits);
}

namespace {

// Colour as 5-bit red, green, blue and 4-bit alpha.
struct Color5 {
  Int r, g, b, a;
};

Int Widen(Int v, Int from, Int to) {  // bit replication
  Int out = v << (to - from);
  for (Int shift = from; shift < to; shift += from) out |= (v << (to - from)) >> shift;
  return out;
}

// Colour A: bits 15..1 of the colour word, colour B: bits 31..16. The top bit
// of each chooses opaque 5:5:5 (A's blue 4 bits) or translucent 3:4:4:4 (A's
// blue 3 bits).
Color5 ColorA(UInt word) {
  UInt v = word & 0xFFFF;
  if (v & 0x8000)
    return {Int((v >> 10) & 31), Int((v >> 5) & 31), Widen(Int((v >> 1) & 15), 4, 5), 15};
  return {Widen(Int((v >> 8) & 15), 4, 5), Widen(Int((v >> 4) & 15), 4, 5), Widen(Int((v >> 1) & 7), 3, 5),
          Widen(Int((v >> 12) & 7), 3, 4)};
}

Color5 ColorB(UInt word) {
  UInt v = word >> 16;
  if (v & 0x8000) return {Int((v >> 10) & 31), Int((v >> 5) & 31), Int(v & 31), 15};
  return {Widen(Int((v >> 8) & 15), 4, 5), Widen(Int((v >> 4) & 15), 4, 5), Widen(Int(v & 15), 4, 5),
          Widen(Int((v >> 12) & 7), 3, 4)};
}

// Modulation of the 2x2 words around one area: values 0..8 per pixel, with
// what a pixel without a stored value does about it.
enum Fill : Byte { STORED, AVERAGE_4, AVERAGE_V, AVERAGE_H };
constexpr Int PUNCH = 16;  // added to a value whose pixel is transparent

struct ModulationGrid {
  Int value[8][16];
  Byte fill[8][16];

  void unpack(UInt modulation, UInt color, Int col0, Int row0, Int bpp) {
    static const Int standard[4] = {0, 3, 5, 8}, punch_through[4] = {0, 4, 4 + PUNCH, 8};
    Bool flag = color & 1;
    if (bpp == 4) {
      const Int* table = flag ? punch_through : standard;
      for (Int y = 0; y < 4; y++)
        for (Int x = 0; x < 4; x++) {
          value[row0 + y][col0 + x] = table[(modulation >> (2 * (y * 4 + x))) & 3];
          fill[row0 + y][col0 + x] = STORED;
        }
      return;
    }
    if (!flag) {  // one bit per pixel: 0 or 8
      for (Int y = 0; y < 4; y++)
        for (Int x = 0; x < 8; x++) {
          value[row0 + y][col0 + x] = ((modulation >> (y * 8 + x)) & 1) ? 8 : 0;
          fill[row0 + y][col0 + x] = STORED;
        }
      return;
    }
    // Two bits on every other pixel. The first stored value's low bit says
    // whether the others are averaged from four neighbours or from two; for
    // two, the low bit of the value at (4, 2) says vertical or horizontal.
    // Both borrowed bits are replaced by their value's high bit.
    Fill mode = AVERAGE_4;
    if (modulation & 1) {
      mode = (modulation & (1u << 20)) ? AVERAGE_V : AVERAGE_H;
      modulation = (modulation & ~(1u << 20)) | ((modulation >> 1) & (1u << 20));
    }
    modulation = (modulation & ~1u) | ((modulation >> 1) & 1);
    for (Int y = 0; y < 4; y++)
      for (Int x = 0; x < 8; x++) {
        if (((x ^ y) & 1) == 0) {
          value[row0 + y][col0 + x] = standard[modulation & 3];
          fill[row0 + y][col0 + x] = STORED;
          modulation >>= 2;
        } else {
          value[row0 + y][col0 + x] = 0;
          fill[row0 + y][col0 + x] = mode;
        }
      }
  }

  Int at(Int row, Int col) const {
    switch (fill[row][col]) {
      case AVERAGE_4:
        return (value[row - 1][col] + value[row + 1][col] + value[row][col - 1] + value[row][col + 1] + 2) / 4;
      case AVERAGE_V: return (value[row - 1][col] + value[row + 1][col] + 1) / 2;
      case AVERAGE_H: return (value[row][col - 1] + value[row][col + 1] + 1) / 2;
      default: return value[row][col];
    }
  }
};

// Bilinear upscale of one colour over the area between four word centres
// (p top left, q top right, r bottom left, s bottom right), in fixed point
// (weights summing to 4 x word width), reduced to 8 bits.
void Upscale(const Color5& p, const Color5& q, const Color5& r, const Color5& s, Int word_width, Int out[32][4]) {
  const Int pc[4] = {p.r, p.g, p.b, p.a}, qc[4] = {q.r, q.g, q.b, q.a};
  const Int rc[4] = {r.r, r.g, r.b, r.a}, sc[4] = {s.r, s.g, s.b, s.a};
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < word_width; x++)
      for (Int c = 0; c < 4; c++) {
        Int v = (word_width - x) * (4 - y) * pc[c] + x * (4 - y) * qc[c] + (word_width - x) * y * rc[c] + x * y * sc[c];
        Int& o = out[y * word_width + x][c];
        if (word_width == 8)
          o = (c < 3) ? (v >> 7) + (v >> 2) : (v >> 5) + (v >> 1);
        else
          o = (c < 3) ? (v >> 6) + (v >> 1) : v + (v >> 4);
      }
}

} // namespace

void DecompressPVRTCData(const UInt* words, Byte* dest, Int width, Int height, Int bpp) {
  Int word_width = (bpp == 2) ? 8 : 4;
  if (height < 4 || width < word_width || !IsPow2(width) || !IsPow2(height)) return;
  Int xwords = width / word_width, ywords = height / 4;
  for (Int y = 0; y < ywords; y++)
    for (Int x = 0; x < xwords; x++) {
      Int x0 = (x + xwords - 1) % xwords, y0 = (y + ywords - 1) % ywords;
      const UInt* w[4] = {words + 2 * PVRTCWordIndex(x0, y0, xwords, ywords), words + 2 * PVRTCWordIndex(x, y0, xwords, ywords),
                          words + 2 * PVRTCWordIndex(x0, y, xwords, ywords), words + 2 * PVRTCWordIndex(x, y, xwords, ywords)};
      ModulationGrid grid;
      for (Int k = 0; k < 4; k++) grid.unpack(w[k][0], w[k][1], (k & 1) * word_width, (k >> 1) * 4, bpp);
      Int a[32][4], b[32][4];
      Upscale(ColorA(w[0][1]), ColorA(w[1][1]), ColorA(w[2][1]), ColorA(w[3][1]), word_width, a);
      Upscale(ColorB(w[0][1]), ColorB(w[1][1]), ColorB(w[2][1]), ColorB(w[3][1]), word_width, b);

      // The area starts at the centre of the top-left word and covers a
      // quadrant of each of the four words.
      for (Int py = 0; py < 4; py++) {
        Int out_y = (y * 4 - 2 + py + height) % height;
        for (Int px = 0; px < word_width; px++) {
          Int out_x = (x * word_width - word_width / 2 + px + width) % width;
          Int m = grid.at(py + 2, px + word_width / 2), i = py * word_width + px;
          Bool punch = m >= PUNCH;
          if (punch) m -= PUNCH;
          Byte* o = dest + (IntPtr(out_y) * width + out_x) * 4;
          for (Int c = 0; c < 4; c++) o[c] = Byte((a[i][c] * (8 - m) + b[i][c] * m) / 8);
          if (punch) o[3] = 0;
        }
      }
    }
}

} // namespace ZR
