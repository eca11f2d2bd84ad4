// Vector and colour texts.

#include "core/text_number.h"
#include "math/color.h"

namespace ZR {

static constexpr Int DefaultDigits = INT32_MAX;

static Str RealsText(const Dbl* c, Int n, Int digits) {
  TextBuffer temp;
  Str s;
  for (Int i = 0; i < n; i++) {
    if (i) s += ", ";
    s += TextReal(c[i], temp, digits, 0);
  }
  return s;
}

static Str FltsText(const Flt* c, Int n, Int digits) {
  Dbl d[4];
  for (Int i = 0; i < n; i++) d[i] = c[i];
  return RealsText(d, n, (digits == DefaultDigits) ? 3 : digits);
}

static Str DblsText(const Dbl* c, Int n, Int digits) { return RealsText(c, n, (digits == DefaultDigits) ? 9 : digits); }

Str Vec2::asText(Int digits) const { return FltsText(&x, 2, digits); }
Str Vec::asText(Int digits) const { return FltsText(&x, 3, digits); }
Str Vec4::asText(Int digits) const { return FltsText(&x, 4, digits); }
Str DblVec2::asText(Int digits) const { return DblsText(&x, 2, digits); }
Str DblVec::asText(Int digits) const { return DblsText(&x, 3, digits); }
Str DblVec4::asText(Int digits) const { return DblsText(&x, 4, digits); }

// The components in decimal joined by ", "; bytes unsigned.
template <typename T> static Str IntsText(const T* c, Int n) {
  Str s;
  for (Int i = 0; i < n; i++) {
    if (i) s += ", ";
    if constexpr (sizeof(T) == 1) s += Byte(c[i]);
    else s += Int(c[i]);
  }
  return s;
}

// The first component replaces the contents and the others are appended, so
// a fitting buffer is kept and a short one grows as every append does.
template <typename T> static Str& AssignInts(Str& s, const T* c, Int n) {
  TextBuffer temp;
  for (Int i = 0; i < n; i++) {
    CChar8* t;
    if constexpr (sizeof(T) == 1) t = TextDec(UInt(c[i]), temp);
    else t = TextDec(Int(c[i]), temp);
    if (!i) s = t;
    else { s += ", "; s += t; }
  }
  return s;
}

Str& Str::operator=(const IntVec2& v) { return AssignInts(*this, &v.x, 2); }
Str& Str::operator=(const IntVec& v) { return AssignInts(*this, &v.x, 3); }
Str& Str::operator=(const IntVec4& v) { return AssignInts(*this, &v.x, 4); }
Str& Str::operator=(const ByteVec& v) { return AssignInts(*this, &v.x, 3); }
Str& Str::operator=(const ByteVec4& v) { return AssignInts(*this, &v.x, 4); }

Str& operator+=(Str& s, const Vec& v) {
  s += v.x;
  s += ", ";
  s += v.y;
  s += ", ";
  s += v.z;
  return s;
}

Str& operator+=(Str& s, const IntVec2& v) {
  s += v.x;
  s += ", ";
  s += v.y;
  return s;
}

// A temporary left side gets the text appended and is then copied, so the
// result holds exactly its text.
Str operator+(Str&& s, const Vec& v) { s += v; return Str(static_cast<const Str&>(s)); }
Str operator+(Str&& s, const IntVec2& v) { s += v; return Str(static_cast<const Str&>(s)); }
Str operator+(const Str& s, const IntVec2& v) { return s + IntsText(&v.x, 2); }

Str Color::asText() const {
  Str s;
  s.reserve(18);
  s += r; s += ", ";
  s += g; s += ", ";
  s += b; s += ", ";
  s += a;
  return s;
}

Str Color::asTextHex() const { return TextHexMem(this, 4); }

/******************************************************************************/
// Reading: numbers separated by one character each, missing ones 0.

Vec TextVec(CChar* text) {
  CalcValue v[3];
  TextValues(text, v, 3);
  return Vec(v[0].asFlt(), v[1].asFlt(), v[2].asFlt());
}

IntVec2 TextIntVec2(CChar* text) {
  CalcValue v[2];
  TextValues(text, v, 2);
  return IntVec2(v[0].asInt(), v[1].asInt());
}

Color TextColor(CChar* text) {
  CalcValue v[4];
  TextValues(text, v, 4);
  return Color(Byte(v[0].asInt()), Byte(v[1].asInt()), Byte(v[2].asInt()), Byte(v[3].asInt()));
}

} // namespace ZR
