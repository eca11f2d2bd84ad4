#pragma once
// Plain terminated texts in fixed arrays: length, copy, convert, join.
// dest_elms is the size of dest in elements, terminator included; nothing is
// ever written past it. A null source counts as empty text.

#include "core/types.h"

namespace ZR {

Int Length(CChar8* text);  // 0 for null
Int Length(CChar* text);

// Copy at most dest_elms - 1 characters and terminate; nothing at all when
// dest is null or dest_elms <= 0. Returns dest.
Char8* Set(Char8* dest, CChar8* src, Int dest_elms);
Char8* Set(Char8* dest, CChar* src, Int dest_elms);   // narrowed through the code page
Char*  Set(Char* dest, CChar8* src, Int dest_elms);   // widened through the code page
Char*  Set(Char* dest, CChar* src, Int dest_elms);
template <Int N> Char8* Set(Char8 (&dest)[N], CChar8* src) { return Set(dest, src, N); }
template <Int N> Char8* Set(Char8 (&dest)[N], CChar* src) { return Set(dest, src, N); }
template <Int N> Char*  Set(Char (&dest)[N], CChar8* src) { return Set(dest, src, N); }
template <Int N> Char*  Set(Char (&dest)[N], CChar* src) { return Set(dest, src, N); }

// As the wide Set, returning the number of characters copied.
Int SetLen(Char* dest, CChar* src, Int dest_elms);

// Appends src after the text already in dest, as far as room allows.
Char8* Append(Char8* dest, CChar8* src, Int dest_elms);
Char*  Append(Char* dest, CChar8* src, Int dest_elms);
template <Int N> Char8* Append(Char8 (&dest)[N], CChar8* src) { return Append(dest, src, N); }
template <Int N> Char*  Append(Char (&dest)[N], CChar8* src) { return Append(dest, src, N); }

// path, a backslash unless path is empty or already ends with a separator, then name.
Char* MergePath(Char* dest, CChar* path, CChar* name, Int dest_elms);
template <Int N> Char* MergePath(Char (&dest)[N], CChar* path, CChar* name) { return MergePath(dest, path, name, N); }

} // namespace ZR
