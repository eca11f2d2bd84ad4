#pragma once
// 16-byte ids of assets and world objects, and their text forms.

#include "core/types.h"

namespace ZR {

struct UID {
  union {
    Byte b[16];
    UInt i[4];   // word 0 first in memory
    ULong l[2];  // low half = words 0 and 1
  };

  UID() : l{0, 0} {}
  UID(UInt w0, UInt w1, UInt w2, UInt w3) : i{w0, w1, w2, w3} {}

  Bool valid() const { return l[0] || l[1]; }
  UID& zero() { l[0] = l[1] = 0; return *this; }
  UID& randomize();  // 16 unpredictable bytes from the system

  Bool operator==(const UID& o) const { return l[0] == o.l[0] && l[1] == o.l[1]; }
  Bool operator!=(const UID& o) const { return !(*this == o); }
};
static_assert(sizeof(UID) == 16, "UID is stored as its 16 bytes");

extern const UID UIDZero;

// Key order of maps keyed by id: high half first, both as unsigned 64-bit.
Int Compare(const UID& a, const UID& b);

// The 24-character base-41 file-name form and a terminating 0; returns dest.
Char* EncodeFileName(const UID& id, Char dest[25]);
// Reads exactly 24 characters of the file-name form (letters in either case).
Bool DecodeFileName(CChar* text, UID& id);

// Value of a file-name character, or -1 when the character is not one.
Int FileNameDigit(Char c);

} // namespace ZR
