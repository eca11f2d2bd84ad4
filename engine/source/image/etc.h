#pragma once
// ETC1, ETC2 and EAC blocks: 4x4 pixels in 8 bytes (ETC2 with EAC alpha in
// front: 16 bytes). Inside a block pixel (x, y) has index 4x + y, column by
// column; decoded blocks are 16 R8G8B8A8 pixels row by row.
//
// ETC1 splits the block into two 2x4 or 4x2 halves (the flip bit), each with
// a base colour (two 4:4:4 colours, or a 5:5:5 colour and a 3-bit signed
// difference for the second) and a row of intensity modifiers chosen per
// pixel. ETC2 reuses the differential colours that overflow 0..31 to select
// its T, H and planar modes; its punch-through form turns one modifier code
// into a transparent pixel.
//
// The ETC1 encoder searches each half's base colour on the 4- or 5-bit
// lattice around the half's average colour, orders the pixels by luma so the
// modifier of each pixel follows from three comparisons, refines the colour
// by least squares and handles one-colour blocks and halves exactly from
// tables. There is no ETC2 encoder.

#include "math/color.h"

namespace ZR {

constexpr Int ETC_BLOCK_SIZE = 8;
constexpr Int ETC2_A8_BLOCK_SIZE = 16;

/******************************************************************************/
// Decoding.

Bool DecompressBlockETC1(const Byte* block, Color dest[16]);  // false when a differential colour had to be clamped
void DecompressBlockETC2(const Byte* block, Color dest[16]);
void DecompressBlockETC2A1(const Byte* block, Color dest[16]);  // punch-through alpha
void DecompressBlockETC2A8(const Byte* block, Color dest[16]);  // EAC alpha, then an ETC2 colour block

/******************************************************************************/
// ETC1 encoding.

// One half of a block: its packed base colour (4- or 5-bit components), the
// modifier table and the selector (0..3, ascending modifiers) of each of its
// 8 pixels, and the summed squared RGB error.
struct ETC1Solution {
  Byte r, g, b;
  Bool color4;  // individual mode (4-bit colour)
  Int table;
  Byte selectors[8];
  ULong error;
  Bool valid;
};

// The search for one half's base colour. `init` takes the half's 8 pixels,
// the mode, the scan deltas tried around the start coordinate and, for the
// second half of a differential block, the first half's colour, against
// which the second's must lie within -4..3 per channel. `compute` keeps the
// best solution across calls (for a second pass with wider deltas).
class ETC1Optimizer {
 public:
  void init(const Color pixels[8], Bool use_color4, const Int* deltas, Int delta_count, const Byte* base);
  void setDeltas(const Int* deltas, Int delta_count) { deltas_ = deltas; delta_count_ = delta_count; }
  Bool compute();                     // false when no admissible colour was found
  Bool evaluate(const Int coord[3]);  // true when the colour improved the best solution
  const ETC1Solution& best() const { return best_; }

 private:
  Color pixels_[8];
  Bool color4_;
  Int limit_;
  Flt avg_[3];
  Int start_[3];
  Int sorted_[8];        // pixel positions by ascending luma
  Int sorted_luma_[8];
  Bool has_base_;
  Int base_[3];
  const Int* deltas_;
  Int delta_count_;
  ETC1Solution best_;
};

UInt PackETC1Block(Byte* block, const Color pixels[16]);  // pixels in row order; the summed error
UInt PackETC1SolidBlock(Byte* block, const Color& color);  // error per pixel
// One-colour half in the given mode, its colour within -4..3 of base when
// given; 8 x the per-pixel error, or 0xFFFFFFFF when no colour fits.
UInt PackETC1SolidSubblock(ETC1Solution& out, const Color& color, Bool differential, const Byte* base);

// Encodes an R8G8B8A8 surface (rows `pitch` bytes apart) into rows of blocks
// `dest_pitch` bytes apart; a partial block repeats the last column and row.
void CompressETC1Data(const Byte* rgba, Int width, Int height, Int pitch, Byte* dest, Int dest_pitch);

} // namespace ZR
