#include "core/uid.h"

#include "core/cipher.h"

namespace ZR {

const UID UIDZero;

static constexpr Char8 FileNameAlphabet[] = "!#^-_0123456789abcdefghijklmnopqrstuvwxyz";
static_assert(sizeof(FileNameAlphabet) == 42, "41 digits");

UID& UID::randomize() {
  RandomBytes(b, 16);
  return *this;
}

Int Compare(const UID& a, const UID& b) {
  if (a.l[1] < b.l[1]) return -1;
  if (a.l[1] > b.l[1]) return 1;
  if (a.l[0] < b.l[0]) return -1;
  if (a.l[0] > b.l[0]) return 1;
  return 0;
}

Int FileNameDigit(Char c) {
  if (c >= u'a' && c <= u'z') return 15 + (c - u'a');
  if (c >= u'A' && c <= u'Z') return 15 + (c - u'A');
  if (c >= u'0' && c <= u'9') return 5 + (c - u'0');
  switch (c) {
    case u'!': return 0;
    case u'#': return 1;
    case u'^': return 2;
    case u'-': return 3;
    case u'_': return 4;
    default: return -1;
  }
}

Char* EncodeFileName(const UID& id, Char dest[25]) {
  Char* d = dest;
  for (Int w = 0; w < 4; w++) {
    UInt v = id.i[w];
    for (Int k = 0; k < 5; k++) {
      *d++ = Char(FileNameAlphabet[v % 41]);
      v /= 41;
    }
    *d++ = Char(FileNameAlphabet[v]);  // at most 37
  }
  *d = 0;
  return dest;
}

Bool DecodeFileName(CChar* text, UID& id) {
  if (!text) {
    id.zero();
    return false;
  }
  for (Int w = 0; w < 4; w++) {
    UInt value = 0, mul = 1;
    for (Int k = 0; k < 6; k++) {
      Int digit = FileNameDigit(*text++);
      if (digit < 0) {
        // Keep the words decoded so far, clear the rest.
        id.i[w] = value;
        for (Int r = w + 1; r < 4; r++) id.i[r] = 0;
        return false;
      }
      value += UInt(digit) * mul;
      mul *= 41;
    }
    id.i[w] = value;
  }
  if (*text) {
    id.zero();
    return false;
  }
  return true;
}

} // namespace ZR
