#pragma once
// BC1, BC2 and BC3 blocks: 4x4 pixels each, stored row of blocks after row
// of blocks. A colour block is two RGB 5:6:5 endpoints (little-endian 16-bit)
// and 32 bits of 2-bit indices, pixel 0 lowest; BC1 is the colour block alone
// (8 bytes), BC2 puts 64 bits of 4-bit alpha before it, BC3 an alpha block of
// two 8-bit endpoints and sixteen 3-bit indices (16 bytes each).
//
// The encoders work on one block of float colours at a time (pixel i = 4y+x,
// channels in 0..1: the image-level encoder clamps a float image's pixels to
// that first) and carry the quantisation error of each pixel to
// its later neighbours inside the block (error diffusion), so gradients keep
// their average. Colours are fitted in a space scaled by per-block channel
// weights (`BCWeights`), which spends the endpoint precision where the block's
// own contrast is. The decoders use integer arithmetic with truncating
// divisions, so every decode of a block gives the same bytes.

#include "math/color.h"

namespace ZR {

enum class BCFormat : Byte { BC1, BC2, BC3 };

constexpr Int BCBlockSize(BCFormat format) { return (format == BCFormat::BC1) ? 8 : 16; }

/******************************************************************************/
// Encoding.

// Channel weights of one block from its own colours (min and max per channel):
// flat_weights favours no channel, otherwise red, green and blue get their
// share of perceived brightness on top.
Vec BCWeights(const Vec4 colors[16], Bool flat_weights);

void CompressBlockBC1(Byte* block, const Vec4 colors[16], const Vec& weights);  // alpha below 0.5 is transparent
void CompressBlockBC2(Byte* block, const Vec4 colors[16], const Vec& weights);
void CompressBlockBC3(Byte* block, const Vec4 colors[16], const Vec& weights);

// The 8-byte colour block shared by the three formats. With color_key, pixels
// whose alpha is below alpha_threshold make a three-colour block in which they
// take index 3 (transparent black); a block of only such pixels is
// 00 00 FF FF FF FF FF FF. Null weights weigh every channel 1.
void EncodeBC1Colors(Byte* colour_block, const Vec4 colors[16], const Vec* weights, Bool color_key,
                     Flt alpha_threshold);

// Least-squares endpoints of 3 or 4 colours (steps) for the 16 points (xyz
// used), and of 6 or 8 alphas for 16 values in 0..1. In the six-alpha form the
// values 0 and 1 are left to the block's fixed codes and do not pull the
// endpoints.
void OptimizeColorEndpoints(Vec& first, Vec& second, const Vec4 points[16], Int steps, const Vec* weights);
void OptimizeAlphaEndpoints(Flt& low, Flt& high, const Flt values[16], Int steps);

// Encodes a whole R8G8B8A8 surface (rows `pitch` bytes apart) into rows of
// blocks `dest_pitch` bytes apart. Sides need not be multiples of 4: a partial
// block repeats the last column and row. Bytes become floats as
// byte * 0.003921569, as the image's float gather gives them.
void CompressBCData(BCFormat format, const Byte* rgba, Int width, Int height, Int pitch, Byte* dest,
                    Int dest_pitch, Bool flat_weights);

/******************************************************************************/
// Decoding. Block decoders write 4 rows of 4 `Color`s, rows `pitch` bytes
// apart; pixel decoders decode one texel (x, y in 0..3) of a block.

void DecompressBlockBC1(const Byte* block, Color* dest, Int pitch);
void DecompressBlockBC2(const Byte* block, Color* dest, Int pitch);
void DecompressBlockBC3(const Byte* block, Color* dest, Int pitch);

void DecompressPixelBC1(Color& out, const Byte* block, Int x, Int y);
void DecompressPixelBC2(Color& out, const Byte* block, Int x, Int y);
void DecompressPixelBC3(Color& out, const Byte* block, Int x, Int y);

} // namespace ZR
