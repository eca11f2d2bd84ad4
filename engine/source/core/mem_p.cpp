/*
 * Counts true flags and packs the flagged elements together, whichever container holds the flags.
 * Contiguous flags go to the plain-pointer overload; the other kinds are read one by one.
 */
#include "core/mem_p.h"

#include "core/memory.h"

namespace ZR {

Int CountIs(const Memp<Bool>& is) {
  Int count = 0;
  for (Int i = 0, n = is.elms(); i < n; ++i) count += Byte(is[i]);
  return count;
}

void CopySelected(Ptr dest, CPtr src, const Memp<Bool>& is, Int elm_size) {
  if (!dest || !src) return;
  switch (is.kind()) {  // the flags lie in one block: the plain form does it
    case MempKind::Ptr: case MempKind::Mems: case MempKind::Memc: case MempKind::Memt:
      if (is.elms()) CopySelected(dest, src, is.addr(0), is.elms(), elm_size);
      return;
    default: break;
  }
  Byte* to = static_cast<Byte*>(dest);
  const Byte* from = static_cast<const Byte*>(src);
  for (Int i = 0, n = is.elms(); i < n; ++i)
    if (is[i]) {
      // Flags 1, 0, 1 with 4-byte elements copy source offsets 0 and 8 to 0 and 4.
      Copy(to, from + size_t(i) * UInt(elm_size), elm_size);
      to += elm_size;
    }
}

} // namespace ZR
