#pragma once
// Index-level machinery under the mesh classes: the compact stored form of
// index arrays, remapping through old-to-new tables, and writing triangles and
// quads as a triangle list.
//
// Packed index array (inside the geometry record; the count is known outside):
//   Byte  header       bytes per index * 8 (8, 16, 24 or 32); low 3 bits 0, ignored
//   count * n bytes    each index little-endian, unsigned, its low n bytes only

#include "core/mem_p.h"
#include "math/vec.h"

namespace ZR {

class File;

// Bytes per index from max, the number of values the indexes may take (the
// vertex count): max <= 0 gives 4, <= 256 1, <= 65536 2, < 16777217 3, else 4.
Int PackedIndexBytes(Int max);
// Writes the header and the narrowed indexes; the file's ok flag.
Bool WritePackedIndexes(File& f, const Int* indexes, Int count, Int max);
// Reads count indexes, widening narrow ones with zeros. False for a header
// that is not 1 to 4 bytes (its bytes are still read past) or a short read.
Bool ReadPackedIndexes(File& f, Int* indexes, Int count);

// Every value v becomes remap[v], or -1 when v (taken as unsigned) is not
// below the remap's count.
void RemapIndexes(const Memp<Int>& remap, Int* values, Int count);
// remap gets count entries numbering the kept elements 0, 1, ... in order;
// the others (and those beyond keep's count) get -1.
void SetRemap(Memp<Int> remap, const Memp<Bool>& keep, Int count);

// Index k of an index buffer's bytes, 16-bit or 32-bit.
inline UInt GetIndex(CPtr data, Bool bit16, Int k) {
  return bit16 ? static_cast<const UShort*>(data)[k] : static_cast<const UInt*>(data)[k];
}
inline void SetIndex(Ptr data, Bool bit16, Int k, UInt v) {
  if (bit16) static_cast<UShort*>(data)[k] = UShort(v);
  else static_cast<UInt*>(data)[k] = v;
}

// The triangles' indexes in order, then each quad (a, b, c, d) as (a, b, d)
// and (d, b, c); 16-bit (truncated) or 32-bit.
void SetFaceIndexes(Ptr dest, const IntVec* tris, Int tri_count, const IntVec4* quads, Int quad_count, Bool bit16);

} // namespace ZR
