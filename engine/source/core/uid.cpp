/*
 * Converts 16-byte ids to text and back, and packs raw bytes into text. Ids are written as 32 hex
 * digits, as a decimal tuple, or as 24 base-41 characters for file names. The general reader first
 * cuts the id out of the surrounding text, then tries the three parsers in turn; each sets all 16
 * bytes even when it fails, so a failed try leaves nothing stale for the next. The byte encoder
 * reuses the base-41 alphabet for data of any length.
 */
#include "core/uid.h"

#include "core/cipher.h"
#include "core/memory.h"
#include "core/text_number.h"

namespace ZR {

const UID UIDZero;

// A character's index is its digit value, and FileNameDigit repeats this order by hand: signs from
// 0, numerals from 5, letters from 15. Change both together, or existing names decode to other
// ids.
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
    // Six digits hold a word because 41^6 is 4750104241, just above 2^32. The lowest comes first:
    // 100 is 18 + 2 * 41, so it gives d^ and then four ! for the zero digits.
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
      // The terminating 0 is no digit either, so a short text stops here and is not read past its
      // end.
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

namespace ZR {

Str UID::asFileName() const {
  Char text[25];
  return Str(EncodeFileName(*this, text));
}

Str UID::asText() const {
  Str s = u"UID(";
  s += i[0];
  s += u", ";
  s += i[1];
  s += u", ";
  s += i[2];
  s += u", ";
  s += i[3];
  s += u')';
  return s;
}

Str UID::asHex() const {
  static const Char8 digits[] = "0123456789ABCDEF";
  Char text[33];
  for (Int k = 0; k < 16; k++) {
    // With byte 15 first, the digits read on a little-endian machine as one 128-bit number, so hex
    // texts sort the way Compare does.
    Byte v = b[15 - k];
    text[k * 2] = Char(digits[v >> 4]);
    text[k * 2 + 1] = Char(digits[v & 15]);
  }
  text[32] = 0;
  return Str(text);
}

static Int HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Fills from byte 15 down and keeps what it could read even when it returns false. ABC sets b[15]
// to 0xAB and b[14] to 0xC0, clears the other bytes and fails.
Bool UID::fromHex(const Str& text) {
  Int length = text.length();
  Int n = Min((length + 1) / 2, 16);
  Int lowest = 16;  // index of the last byte written
  Bool valid = true;
  for (Int k = 0; k < n; k++) {
    Int hi = HexDigit(text[k * 2]);  // past the end reads 0: invalid
    if (hi < 0) { valid = false; break; }
    Int lo = (k * 2 + 1 < length) ? HexDigit(text[k * 2 + 1]) : -1;
    lowest = 15 - k;
    if (lo < 0) {
      b[lowest] = Byte(hi * 16);
      valid = false;
      break;
    }
    b[lowest] = Byte(hi * 16 + lo);
  }
  for (Int k = 0; k < lowest; k++) b[k] = 0;
  return valid && length == 32;
}

Bool UID::fromTuple(const Str& text) {
  CChar* t = text();
  while (IsWhite(*t)) t++;
  if ((t[0] == u'U' || t[0] == u'u') && (t[1] == u'I' || t[1] == u'i') && (t[2] == u'D' || t[2] == u'd')) {
    t += 3;
    while (IsWhite(*t)) t++;
  }
  if (t[0] != u'(' || !t[1]) {
    zero();
    return false;
  }
  t++;
  Int commas = 0;
  // The comma count alone picks the layout: 15 for bytes, 3 for words, 1 for halves. Commas after
  // the closing bracket would count too; fromText cuts the text there before calling.
  for (CChar* p = t; *p; p++)
    if (*p == u',') commas++;
  Int count, bits;
  switch (commas) {
    case 15: count = 16; bits = 8; break;
    case 3: count = 4; bits = 32; break;
    case 1: count = 2; bits = 64; break;
    default: zero(); return false;
  }
  for (Int k = 0; k < count; k++) {
    CalcValue v;
    CChar* after = TextValue(t, v, true);
    if (v.type == CalcType::None || !after) {
      zero();
      return false;
    }
    ULong x;
    if (v.type == CalcType::Int) x = ULong(v.i);
    else {
      // Reals round to the nearest integer and are clamped to 0 and all ones, because converting
      // an out-of-range double is undefined. NaN fails both comparisons and gives 0.
      Dbl r = v.r + 0.5;
      x = (r >= 0 && r < 18446744073709551616.0) ? ULong(r) : (r >= 0 ? ~ULong(0) : 0);
    }
    if (bits == 8) b[k] = Byte(x);
    else if (bits == 32) i[k] = UInt(x);
    else l[k] = x;
    t = after;
    if (k + 1 < count) {
      while (*t && *t != u',') t++;
      if (*t) t++;
    }
  }
  while (IsWhite(*t)) t++;
  return *t == u')';
}

Bool UID::fromText(const Str& text) {
  Int length = text.length();
  CChar* t = text();
  Int end = length;
  for (Int k = 0; k < end; k++)
    if (t[k] == u')') { end = k + 1; break; }
  Int first = 0;
  while (first < end && t[first] == u' ') first++;
  // Starting one past the first non-space keeps an opening quote from being taken for the closing
  // one: "abc" followed by more text yields abc.
  for (Int k = first + 1; k < end; k++)
    if (t[k] == u'"') { end = k; break; }
  for (Int k = 0; k < end; k++)
    if (t[k] == u'\n') { end = k; break; }
  Int start = 0;
  while (end > 0 && t[end - 1] == u' ') end--;
  while (start < end && t[start] == u' ') start++;
  if (start < end && t[start] == u'"') start++;
  Char local[128];
  Char* copy = local;
  Int n = end - start;
  if (n + 1 > Elms(local)) copy = static_cast<Char*>(Alloc((n + 1) * Int(sizeof(Char))));
  for (Int k = 0; k < n; k++) copy[k] = t[start + k];
  copy[n] = 0;
  Str cut(copy);
  // The forms cannot be confused: hex needs 32 characters, a file name 24, and a tuple an opening
  // bracket, which is no base-41 digit.
  Bool ok = fromHex(cut) || fromTuple(cut) || DecodeFileName(copy, *this);
  if (copy != local) Free(copy);
  if (!ok) zero();
  return ok;
}

Str EncodeFileName(CPtr data, Int size) {
  Str s;
  if (!data || size <= 0) return s;
  const Byte* d = static_cast<const Byte*>(data);
  s.reserve(Int(Min<Long>(Long(size / 4) * 6 + 5, 0x7FFFFFF0)));
  // counter starts at the group's largest value and shrinks along with v, so the digit count
  // depends on the size and not on the data: 1, 2, 3 or 4 bytes give 2, 3, 5 or 6 digits.
  auto digits = [&](UInt v, UInt counter) {
    while (counter) {
      s += Char(FileNameAlphabet[v % 41]);
      v /= 41;
      counter /= 41;
    }
  };
  Int k = 0;
  for (; k + 4 <= size; k += 4) digits(UInt(d[k]) | (UInt(d[k + 1]) << 8) | (UInt(d[k + 2]) << 16) | (UInt(d[k + 3]) << 24), 0xFFFFFFFFu);
  switch (size - k) {
    case 1: digits(d[k], 0xFF); break;
    case 2: digits(UInt(d[k]) | (UInt(d[k + 1]) << 8), 0xFFFF); break;
    case 3: digits(UInt(d[k]) | (UInt(d[k + 1]) << 8) | (UInt(d[k + 2]) << 16), 0xFFFFFF); break;
    default: break;
  }
  return s;
}

UID FileNameToID(const Str& path) {
  Int end = path.length();
  CChar* t = path();
  if (end && (t[end - 1] == u'/' || t[end - 1] == u'\\')) end--;
  Int start = end;
  while (start > 0 && t[start - 1] != u'/' && t[start - 1] != u'\\') start--;
  if (end - start != 24) return UIDZero;
  // Copied because DecodeFileName rejects text that goes on after 24 characters, and path may
  // still have a separator there.
  Char name[25];
  for (Int k = 0; k < 24; k++) name[k] = t[start + k];
  name[24] = 0;
  UID id;
  return DecodeFileName(name, id) ? id : UIDZero;
}

Str BytesToStr(CPtr data, Int size) {
  Str s;
  if (!data || size <= 0) return s;
  const Byte* d = static_cast<const Byte*>(data);
  Int n = (size + 1) / 2;
  s.reserve(n);
  for (Int k = 0; k < n; k++) {
    Char c = Char(d[k * 2] | ((k * 2 + 1 < size) ? d[k * 2 + 1] << 8 : 0));
    // Appending skips the character 0: append a stand-in, then put the zero
    // in its place inside the text.
    s += c ? c : Char(1);
    if (!c) s.data()[k] = 0;
  }
  return s;
}

Bool StrToBytes(const Str& text, Ptr dest, Int size) {
  // An odd size rounds up: 3 bytes need 2 characters, and the high half of the last one is
  // ignored.
  if (text.length() != (Max(0, size) + 1) / 2) return false;
  if (!dest) return true;
  Byte* d = static_cast<Byte*>(dest);
  for (Int k = 0; k < size; k++) {
    Char c = text()[k / 2];
    d[k] = Byte((k & 1) ? (c >> 8) : c);
  }
  return true;
}

} // namespace ZR
