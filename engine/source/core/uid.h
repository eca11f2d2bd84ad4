#pragma once
// 16-byte ids of assets and world objects, and their text forms.

#include "core/str.h"
#include "core/types.h"

namespace ZR {

struct UID {
  union {
    Byte b[16];
    UInt i[4];   // word 0 first in memory
    ULong l[2];  // low half = words 0 and 1
  };

  constexpr UID() : l{0, 0} {}
  constexpr UID(UInt w0, UInt w1, UInt w2, UInt w3) : i{w0, w1, w2, w3} {}

  Bool valid() const { return l[0] || l[1]; }
  UID& zero() { l[0] = l[1] = 0; return *this; }
  UID& randomize();  // 16 unpredictable bytes from the system

  Str asText() const;  // "UID(w0, w1, w2, w3)", unsigned decimal words
  Str asHex() const;   // 32 capital hex digits, byte 15 first
  Str asFileName() const;  // the 24-character file-name form
  Bool fromHex(const Str& text);    // true only for exactly 32 valid digits
  Bool fromTuple(const Str& text);  // "UID(" and 16 bytes, 4 words or 2 halves
  Bool fromText(const Str& text);   // any of the three forms, quoted or followed by more text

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

// Base-41 text of any bytes (no reader exists for it); empty for no data.
Str EncodeFileName(CPtr data, Int size);
// The id whose file-name form is the last component of path, else UIDZero.
UID FileNameToID(const Str& path);

// Raw bytes packed two per character (little-endian); an odd last byte is a
// character of its own. StrToBytes checks the length ((size + 1) / 2) and,
// with a dest, copies size bytes out.
Str BytesToStr(CPtr data, Int size);
Bool StrToBytes(const Str& text, Ptr dest, Int size);

// Value of a file-name character, or -1 when the character is not one.
Int FileNameDigit(Char c);

} // namespace ZR
