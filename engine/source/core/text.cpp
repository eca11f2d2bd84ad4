/*
 * Copies, converts, appends and joins terminated texts in arrays the caller owns. The public
 * functions are thin fronts to two templates, CopyT and AppendT, and choose the policy that maps
 * each character on its way. The forms that change the character width call CharTablesCheck first,
 * because Narrow and Widen index the code-page tables directly.
 */
#include "core/text.h"

#include "core/char.h"

namespace ZR {

Int Length(CChar8* text) {
  if (!text) return 0;
  CChar8* t = text;
  while (*t) t++;
  return Int(t - text);
}

Int Length(CChar* text) {
  if (!text) return 0;
  CChar* t = text;
  while (*t) t++;
  return Int(t - text);
}

namespace {
struct Same {
  template <typename T> static T Conv(T c) { return c; }
};
struct Narrow {
  static Char8 Conv(Char c) { return Char16To8[c]; }
};
struct Widen {
  // The cast keeps characters from 128 up from becoming negative indexes where Char8 is signed.
  static Char Conv(Char8 c) { return Char8To16[Byte(c)]; }
};

// Copies at most dest_elms - 1 characters and terminates; returns the count.
template <typename Cv, typename D, typename S>
Int CopyT(D* dest, const S* src, Int dest_elms) {
  if (!dest || dest_elms <= 0) return 0;
  Int n = 0;
  if (src)
    for (; n < dest_elms - 1 && src[n]; n++) dest[n] = D(Cv::Conv(src[n]));
  dest[n] = 0;
  return n;
}

template <typename Cv, typename D, typename S>
D* AppendT(D* dest, const S* src, Int dest_elms) {
  if (!dest) return nullptr;
  Int n = 0;
  while (n < dest_elms && dest[n]) n++;  // never look past the array
  // Two free elements are the least that helps, one character and the terminator; otherwise dest
  // stays as it is, even if it holds no terminator.
  if (src && dest_elms - n >= 2) CopyT<Cv>(dest + n, src, dest_elms - n);
  return dest;
}
} // namespace

Char8* Set(Char8* dest, CChar8* src, Int dest_elms) { CopyT<Same>(dest, src, dest_elms); return dest; }
Char8* Set(Char8* dest, CChar* src, Int dest_elms) { CharTablesCheck(); CopyT<Narrow>(dest, src, dest_elms); return dest; }
Char*  Set(Char* dest, CChar8* src, Int dest_elms) { CharTablesCheck(); CopyT<Widen>(dest, src, dest_elms); return dest; }
Char*  Set(Char* dest, CChar* src, Int dest_elms) { CopyT<Same>(dest, src, dest_elms); return dest; }

Int SetLen(Char* dest, CChar* src, Int dest_elms) { return CopyT<Same>(dest, src, dest_elms); }

Char8* Append(Char8* dest, CChar8* src, Int dest_elms) { return AppendT<Same>(dest, src, dest_elms); }
Char*  Append(Char* dest, CChar8* src, Int dest_elms) { CharTablesCheck(); return AppendT<Widen>(dest, src, dest_elms); }

Char* MergePath(Char* dest, CChar* path, CChar* name, Int dest_elms) {
  Int n = SetLen(dest, path, dest_elms);
  // The backslash goes in only if a terminator still fits behind it. Path "ab" in 8 elements puts
  // it at element 2, and the name starts at 3.
  if (n > 0 && n + 1 < dest_elms && dest[n - 1] != '/' && dest[n - 1] != '\\') {
    dest[n++] = '\\';
    dest[n] = 0;
  }
  if (dest && dest_elms - n > 0) CopyT<Same>(dest + n, name, dest_elms - n);
  return dest;
}

} // namespace ZR
