/*
 * Turns numbers into text and text into numbers. Formatting fills a caller's TextBuffer leftwards
 * from its end, or both ways from a fixed decimal point for reals, so callers must use the
 * returned pointer and not the buffer's start; it is good only while the buffer lives, and the Str
 * forms copy the text out of a local one. Reading uses one template for both character widths,
 * which fills a CalcValue and returns where it stopped, so that TextValues can walk a list.
 */
#include "core/text_number.h"

#include <cmath>

#include "core/char.h"
#include "core/text.h"

namespace ZR {

static CChar8 HexDigits[] = "0123456789ABCDEF";

// Digits leftwards from the end of the buffer. The loop stops short of the
// buffer's start so that a sign or prefix still fits, whatever digits asks.
// The base is a constant, so each digit costs a multiplication, not a division.
template <typename U, UInt base>
static Char8* WriteDigits(U value, TextBuffer& temp, Int digits, Int separate) {
  Char8* t = temp + 255;
  *t = 0;
  // Negative digits means as many as the value needs, and zero needs this case because the loop
  // would write nothing. Otherwise exactly that many are written: 42 with 5 gives "00042", 1234
  // with 2 gives "34".
  if (digits < 0 && value == 0) { *--t = '0'; return t; }
  // Counts down to the next space. Starting one higher lets the first group fill before a space is
  // due: with separate = 3, 1234567 becomes "1 234 567".
  Int group = (separate > 0) ? separate + 1 : 0;
  while ((digits < 0) ? value != 0 : digits-- > 0) {
    // One pass may write a space and a digit, so the last one starts at temp + 4 at the lowest and
    // ends at temp + 2, which leaves the two elements "0x" needs.
    if (t <= temp + 3) break;
    if (separate > 0) {
      if (group == 1) { *--t = ' '; group = separate; }
      else group--;
    }
    *--t = HexDigits[value % base];
    value /= base;
  }
  return t;
}

template <typename S, typename U>
static CChar8* TextDecSigned(S value, TextBuffer& temp, Int digits, Int separate) {
  // Negated as unsigned, since the lowest value has no positive counterpart in S: Int -2147483648
  // gives the magnitude 2147483648 without overflow.
  U magnitude = (value < 0) ? U(0) - U(value) : U(value);
  Char8* t = WriteDigits<U, 10>(magnitude, temp, digits, separate);
  // The sign comes on top of the digits asked for: -5 with 3 digits is "-005".
  if (value < 0) *--t = '-';
  return t;
}

CChar8* TextDec(Int value, TextBuffer& temp, Int digits, Int separate) { return TextDecSigned<Int, UInt>(value, temp, digits, separate); }
CChar8* TextDec(Long value, TextBuffer& temp, Int digits, Int separate) { return TextDecSigned<Long, ULong>(value, temp, digits, separate); }
CChar8* TextDec(UInt value, TextBuffer& temp, Int digits, Int separate) { return WriteDigits<UInt, 10>(value, temp, digits, separate); }
CChar8* TextDec(ULong value, TextBuffer& temp, Int digits, Int separate) { return WriteDigits<ULong, 10>(value, temp, digits, separate); }

template <typename U>
static CChar8* TextHexT(U value, TextBuffer& temp, Int digits, Int separate, Bool prefix) {
  Char8* t = WriteDigits<U, 16>(value, temp, digits, separate);
  if (prefix) { *--t = 'x'; *--t = '0'; }
  return t;
}

CChar8* TextHex(UInt value, TextBuffer& temp, Int digits, Int separate, Bool prefix) { return TextHexT(value, temp, digits, separate, prefix); }
CChar8* TextHex(ULong value, TextBuffer& temp, Int digits, Int separate, Bool prefix) { return TextHexT(value, temp, digits, separate, prefix); }

static Dbl Frac(Dbl x) { return x - std::floor(x); }

// A precision from 0 up writes exactly that many decimals; a negative one writes at most that many
// and drops trailing zeros.
CChar8* TextReal(Dbl value, TextBuffer& temp, Int precision, Int separate) {
  if (std::isinf(value)) return Set(temp, (value < 0) ? "-Inf" : "Inf");
  if (std::isnan(value)) return Set(temp, "NaN");

  static const Dbl Pow10[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  static const Dbl Pow01[16] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
  Int p = Mid(precision, -9, 15), n = (p < 0) ? -p : p;
  // Half a unit of the last decimal is added to the fraction and to the whole value alike, so a
  // carry shows in both. 1.996 with 2 decimals: the fraction wraps to 0.001 and gives "00", the
  // integral part sees 2.001, and the text is "2.00".
  Dbl v = std::fabs(value), half = 0.5 * Pow01[n];

  // The fraction goes rightwards from the decimal point at element 128.
  Char8* point = temp + 128;
  Char8* end = point;
  if (n > 0) {
    Dbl f = Frac(Frac(v) + half);
    if (p < 0) {
      ULong m = ULong(Pow10[n] * f);
      if (m) {
        Char8 d[16] = {};
        for (Int i = n; i-- > 0; m /= 10) d[i] = Char8('0' + m % 10);
        // Some digit is not zero because m was not, so the trimming loop stops inside d. 0.25 at
        // precision -3 gives the digits 250 and keeps 2 of them.
        Int keep = n;
        while (d[keep - 1] == '0') keep--;
        *end++ = '.';
        for (Int i = 0; i < keep; i++) *end++ = d[i];
      }
    } else {
      Char8 d[16] = {};
      if (p <= 9) {
        ULong m = ULong(Pow10[n] * f);
        for (Int i = n; i-- > 0; m /= 10) d[i] = Char8('0' + m % 10);
      } else {
        for (Int i = 0; i < n; i++) {
          // Brings the next decimal in front of the point, after dropping the one already taken:
          // 0.25 gives 2.5, then 5.
          f = Frac(f) * 10;
          d[i] = Char8('0' + ULong(f) % 10);
        }
      }
      *end++ = '.';
      for (Int i = 0; i < n; i++) {
        if (separate > 0 && i > 0 && i % separate == 0) *end++ = ' ';
        *end++ = d[i];
      }
    }
  }
  *end = 0;
  Bool fraction = (end != point);

  // The integral part leftwards from the point.
  Char8* t = point;
  Dbl w = v + half;
  Bool integral = false;
  Int group = (separate > 0) ? separate + 1 : 0;
  auto digit = [&](Int d) {
    if (separate > 0) {
      if (group == 1) { *--t = ' '; group = separate; }
      else group--;
    }
    *--t = Char8('0' + d);
  };
  // What fits a UInt is split with exact integer division; larger values go through the
  // floating-point loop below.
  if (w <= 4294967295.0) {
    UInt u = UInt(w);
    if (!u) *--t = '0';
    else integral = true;
    for (; u; u /= 10) digit(Int(u % 10));
  } else {
    integral = true;
    Dbl i = std::floor(w);
    do {
      i *= 0.1;
      // Multiplying by 0.1 is inexact, so the digit is rounded and not cut: a fraction of 0.2999
      // still gives 3. The remainder by 10 turns a digit rounded up to 10 into 0. The loop's bound
      // leaves an element for the sign even after a space and a digit.
      digit(Int(Frac(i) * 10 + 0.5) % 10);
      i = std::floor(i);
    } while (i != 0 && point - t < 126);
  }
  // A value that rounds to a bare "0" gets no sign: -0.001 is "0" at precision -2, but "-0.00" at
  // precision 2, where a fraction was written.
  if ((integral || fraction) && value < 0) *--t = '-';
  return t;
}

Str TextDec(Int value, Int digits, Int separate) { TextBuffer temp; return Str(TextDec(value, temp, digits, separate)); }
Str TextHex(UInt value, Int digits, Int separate, Bool prefix) { TextBuffer temp; return Str(TextHex(value, temp, digits, separate, prefix)); }
Str TextReal(Dbl value, Int precision, Int separate) { TextBuffer temp; return Str(TextReal(value, temp, precision, separate)); }

Str TextHexMem(CPtr data, Int size, Bool prefix) {
  Str s;
  // Null data counts as no bytes, which still yields "0x" when the prefix is asked for.
  if (!data) size = 0;
  size = Max(size, 0);
  Int length = (prefix ? 2 : 0) + 2 * size;
  if (!length) return s;
  s.reserve(length);
  if (prefix) s += "0x";
  const Byte* b = static_cast<const Byte*>(data);
  for (Int i = 0; i < size; i++) {
    // High half first, bytes in memory order: A5 0F becomes "A50F".
    s += Char(HexDigits[b[i] >> 4]);
    s += Char(HexDigits[b[i] & 15]);
  }
  return s;
}

/******************************************************************************/
// Reading.

template <typename T>
static const T* TextValueT(const T* text, CalcValue& value, Bool allow_real) {
  // Set before anything is read, so null or text without a number leaves the type None. The
  // returned pointer is the first character not taken, past any spaces, minus sign and base
  // prefix.
  value.type = CalcType::None;
  value.i = 0;
  if (!text) return nullptr;
  while (*text == ' ') text++;
  Bool negative = false;
  if (*text == '-') { negative = true; text++; }

  UInt base = 10;
  if (text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) { base = 2; text += 2; }
  else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) { base = 16; text += 2; }
  // Digit counts that cannot overflow, leading zeros included: 9 decimal digits fit 32 bits, and
  // 10 more make 19, which fit 64 unsigned bits. Hexadecimal allows 8 and 8, binary 32 and 32.
  Int budget32 = (base == 10) ? 9 : (base == 16) ? 8 : 32;
  Int budget64 = (base == 10) ? 10 : (base == 16) ? 8 : 32;

  // The accumulator only moves to a wider state, taking its value along: the 10th decimal digit
  // moves v32 to v64, the 20th moves v64 to d.
  enum { Bits32, Bits64, Real } state = Bits32;
  UInt v32 = 0;
  ULong v64 = 0;
  Dbl d = 0;
  Int used32 = 0, used64 = 0, places = 0;
  Bool digit = false, point = false;
  for (;; text++) {
    T c = *text;
    Int dv = (c < 128) ? HexDigitValue(Char(c)) : -1;
    if (dv >= 0 && UInt(dv) < base) {
      digit = true;
      // Decimals go straight into d, which the point has already loaded with the integral part:
      // "1.25" adds 0.2 and 0.05 to 1.
      if (point) d += dv * std::pow(Dbl(base), Dbl(-++places));
      else if (state == Bits32 && used32 < budget32) { v32 = v32 * base + UInt(dv); used32++; }
      else if (state != Real && used64 < budget64) {
        if (state == Bits32) { v64 = v32; state = Bits64; }
        v64 = v64 * base + UInt(dv);
        used64++;
      } else {
        if (state == Bits64) { d = Dbl(v64); state = Real; }
        d = d * base + dv;
      }
      continue;
    }
    if (c == '.' && allow_real && !point) {
      point = true;
      if (state == Bits32) d = Dbl(v32);
      else if (state == Bits64) d = Dbl(v64);
      state = Real;
      continue;
    }
    // An exponent counts only after a point: "1.0e3" is 1000, while "1e3" reads as 1 and stops at
    // the e.
    if ((c == 'e' || c == 'E') && point && base == 10 && allow_real) {
      text++;
      Bool minus = false;
      if (*text == '-') { minus = true; text++; }
      else if (*text == '+') text++;
      Int e = 0;
      for (; *text >= '0' && *text <= '9'; text++)
        if (e < 100000) e = e * 10 + Int(*text - '0');  // beyond any double's range anyway
      if (e) d = minus ? d / std::pow(10.0, Dbl(e)) : d * std::pow(10.0, Dbl(e));
    }
    break;
  }

  // A lone "." counts as the real number 0 when reals are allowed; "-" or "0x" alone is no number.
  if (!digit && !point) return text;
  if (state == Bits32) value.setInt(negative ? -Long(v32) : Long(v32));
  else if (state == Bits64) {
    // A Long reaches 2^63 only on the negative side, so that magnitude stays an integer with a
    // minus sign; anything beyond becomes a real.
    const ULong top = ULong(1) << 63;
    if (v64 < top || (v64 == top && negative)) value.setInt(Long(negative ? ULong(0) - v64 : v64));
    else value.setReal(negative ? -Dbl(v64) : Dbl(v64));
  } else value.setReal(negative ? -d : d);
  return text;
}

CChar8* TextValue(CChar8* text, CalcValue& value, Bool allow_real) {
  // Unsigned bytes, so that code-page letters never look like digits.
  return reinterpret_cast<CChar8*>(TextValueT(reinterpret_cast<const Byte*>(text), value, allow_real));
}
CChar* TextValue(CChar* text, CalcValue& value, Bool allow_real) { return TextValueT(text, value, allow_real); }

Int TextInt(CChar8* text) { CalcValue v; TextValue(text, v, true); return v.asInt(); }
Int TextInt(CChar* text) { CalcValue v; TextValue(text, v, true); return v.asInt(); }
Flt TextFlt(CChar* text) { CalcValue v; TextValue(text, v, true); return v.asFlt(); }

Bool TextBool(CChar* text) {
  CalcValue v;
  TextValue(text, v, true);
  // Apart from numbers, only the whole text "true" counts, in either case of letters.
  return v.asInt() != 0 || Compare(text, u"true", false) == 0;
}

void TextValues(CChar* text, CalcValue* values, Int count) {
  for (Int i = 0; i < count; i++) {
    // An empty place keeps its position: "1,,2" gives 1, None, 2. Once the text has ended, the
    // remaining values are still written, as None.
    text = TextValue(text, values[i], true);
    if (text && *text) text++;  // the separator, whatever it is
    else text = nullptr;        // the rest reads as no number
  }
}

} // namespace ZR
