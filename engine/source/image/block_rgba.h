#pragma once
// Helpers the block codecs share for R8G8B8A8 surfaces.

#include "math/color.h"

namespace ZR {

// The 16 pixels of block (bx, by) of a width x height surface, rows `pitch`
// bytes apart, in row order. Coordinates past the edge are clamped, so a
// partial block repeats the surface's last column and row.
inline void GatherBlockRGBA(Color out[16], const Byte* rgba, Int width, Int height, Int pitch, Int bx, Int by) {
  Int xs[4];
  for (Int i = 0; i < 4; i++) xs[i] = Min(bx * 4 + i, width - 1);
  for (Int y = 0; y < 4; y++) {
    const Color* row = reinterpret_cast<const Color*>(rgba + IntPtr(Min(by * 4 + y, height - 1)) * pitch);
    for (Int x = 0; x < 4; x++) out[y * 4 + x] = row[xs[x]];
  }
}

// Little-endian stores and loads of block fields.
inline void Store16(Byte* p, UInt v) { p[0] = Byte(v); p[1] = Byte(v >> 8); }
inline void Store32(Byte* p, UInt v) { Store16(p, v); Store16(p + 2, v >> 16); }
inline UInt Load16(const Byte* p) { return UInt(p[0]) | UInt(p[1]) << 8; }
inline UInt Load32(const Byte* p) { return Load16(p) | Load16(p + 2) << 16; }

} // namespace ZR
