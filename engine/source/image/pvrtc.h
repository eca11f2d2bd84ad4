#pragma once
// PVRTC (version 1) decoding at 2 and 4 bits per pixel. A texture is a
// square power of two made of 64-bit words: 32 modulation bits, then a colour
// word holding colours A and B and a mode flag. A word covers 8x4 pixels at
// 2 bits per pixel, 4x4 at 4, and words are stored in Morton order. Every
// pixel blends the bilinear upscale of colours A and B of the four nearest
// words by its modulation value (0..8), so a word's colours reach half a word
// into its neighbours, wrapping around the texture's edges.
//
// There is no PVRTC encoder.

#include "core/types.h"

namespace ZR {

// Index of word (x, y) among width_words x height_words words: the bits of x
// and y interleaved (y's the lower of each pair) for as many bits as the
// smaller count needs, the larger coordinate's remaining bits above them.
UInt PVRTCWordIndex(Int x, Int y, Int width_words, Int height_words);

// Decodes one level of width x height pixels (powers of two, bpp 2 or 4;
// words as pairs of little-endian 32-bit values, modulation first) into
// R8G8B8A8 rows of width * 4 bytes. Nothing is decoded below one word per
// side or for sides that are not powers of two.
void DecompressPVRTCData(const UInt* words, Byte* dest, Int width, Int height, Int bpp);

} // namespace ZR
