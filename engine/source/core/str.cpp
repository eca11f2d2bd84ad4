#include "core/str.h"

#include <cstring>

#include "core/memory.h"
#include "core/text.h"
#include "core/text_number.h"
#include "core/global_order.h"

namespace ZR {

const Str EmptyText ZR_GLOBAL(EmptyText);
ZR_GLOBAL_MARK(EmptyText);

// Both string widths share these operations on their three fields.
namespace {
template <typename T> struct View {
  T*& data;
  Int& max;
  Int& length;
};

template <typename T> Int Len(const T* text) {
  if (!text) return 0;
  const T* t = text;
  while (*t) t++;
  return Int(t - text);
}

// Capacity exactly n, keeping the text that fits. A text that would not fit
// is cut so that the terminator stays inside the buffer.
template <typename T> void SetMax(View<T> s, Int n) {
  n = Max(n, 0);
  if (n == s.max) return;
  if (!n) {
    Free(s.data);
    s.max = s.length = 0;
    return;
  }
  T* data = static_cast<T*>(Alloc(n * Int(sizeof(T))));
  if (s.data) std::memcpy(data, s.data, size_t(Min(s.length + 1, n)) * sizeof(T));
  Free(s.data);
  s.data = data;
  s.max = n;
  if (s.length >= n) s.length = n - 1;
  s.data[s.length] = 0;
}

// Exactly length + 1 for the new contents; a large enough buffer is reused.
template <typename T> T* Prepare(View<T> s, Int k) {
  if (s.max < k + 1) {
    Free(s.data);
    s.data = static_cast<T*>(Alloc((k + 1) * Int(sizeof(T))));
    s.max = k + 1;
  }
  s.length = k;
  s.data[k] = 0;
  return s.data;
}

template <typename T> void Clear(View<T> s) {
  s.length = 0;
  if (s.data) s.data[0] = 0;
}

template <typename T> void Assign(View<T> s, const T* text) {
  if (text == s.data) return;
  Int k = Len(text);
  if (!k) { Clear(s); return; }
  // text may lie inside the old buffer only when that buffer is big enough,
  // so Prepare keeps it; move the characters before the terminator is written.
  if (s.max < k + 1) Prepare(s, k);
  std::memmove(s.data, text, size_t(k) * sizeof(T));
  s.length = k;
  s.data[k] = 0;
}

template <typename T, typename S, typename Conv> void AssignConv(View<T> s, const S* text, Conv conv) {
  Int k = Len(text);
  if (!k) { Clear(s); return; }
  T* d = Prepare(s, k);
  for (Int i = 0; i < k; i++) d[i] = conv(text[i]);
}

// Beyond this capacity appends grow it at least twofold.
constexpr Int GeometricFrom = 256;

// The capacity an append grows max to when it asks for want.
inline Int GrownMax(Int max, Int want) {
  return want > GeometricFrom ? Max(want, Int(Min<Long>(Long(max) * 2, 0x7FFFFFFF))) : want;
}

template <typename T> void Grow(View<T> s, Int k) {
  Int needed = s.length + k + 1;
  if (s.max < needed) SetMax(s, GrownMax(s.max, needed + 16));
}

template <typename T> void AppendText(View<T> s, const T* text, Int k) {
  if (k <= 0) return;
  if (s.max < s.length + k + 1) {
    // The text may point into our own buffer: follow it to the new one.
    Int offset = -1;
    if (s.data && text >= s.data && text < s.data + s.length) offset = Int(text - s.data);
    Grow(s, k);
    if (offset >= 0) text = s.data + offset;
  }
  std::memmove(s.data + s.length, text, size_t(k) * sizeof(T));
  s.length += k;
  s.data[s.length] = 0;
}

template <typename T> void AppendChar(View<T> s, T c) {
  if (s.length + 1 >= s.max) SetMax(s, GrownMax(s.max, s.max + 32));
  s.data[s.length++] = c;
  s.data[s.length] = 0;
}

template <typename T> void Clip(View<T> s, Int n) {
  n = Max(n, 0);
  if (n < s.length) {
    s.length = n;
    s.data[n] = 0;
  }
}

template <typename T> void Reserve(View<T> s, Int n) {
  if (s.max < n + 1) SetMax(s, n + 1);
}

// Copy construction: exactly length + 1, no buffer when empty.
template <typename T, typename S, typename Conv> void Construct(View<T> s, const S* text, Int k, Conv conv) {
  if (k <= 0) return;
  T* d = Prepare(s, k);
  for (Int i = 0; i < k; i++) d[i] = conv(text[i]);
}

inline Char  Widen(Char8 c) { return Char8To16[Byte(c)]; }

// 8-bit text appended widened. The code page differs from the first 256 code
// units only above 127, so text without such bytes (nearly all of it) is
// zero-extended, which the compiler does many characters at a time.
void AppendWiden(View<Char> s, const Char8* text, Int k) {
  if (k <= 0) return;
  Grow(s, k);
  Char* d = s.data + s.length;
  Byte high = 0;
  for (Int i = 0; i < k; i++) high |= Byte(text[i]);
  if (high < 0x80)
    for (Int i = 0; i < k; i++) d[i] = Char(Byte(text[i]));
  else
    for (Int i = 0; i < k; i++) d[i] = Widen(text[i]);
  s.length += k;
  s.data[s.length] = 0;
}
inline Char8 Narrow(Char c) { return Char16To8[c]; }
template <typename T> inline T Same(T c) { return c; }
} // namespace

#define STR  View<Char>{_data, _max, _length}
#define STR8 View<Char8>{_data, _max, _length}

/******************************************************************************/
// Str

Str::Str(const Str& s) { Construct(STR, s._data, s._length, Same<Char>); }
Str::Str(Str&& s) { Swap(_data, s._data); Swap(_max, s._max); Swap(_length, s._length); }
Str::Str(const Str8& s) { CharTablesCheck(); Construct(STR, s._data, s._length, Widen); }
Str::Str(CChar* text) { Construct(STR, text, Len(text), Same<Char>); }
Str::Str(CChar8* text) { CharTablesCheck(); Construct(STR, text, Len(text), Widen); }
Str::Str(Char c) { if (c) Construct(STR, &c, 1, Same<Char>); }

Str& Str::operator=(const Str& s) { if (this != &s) Assign(STR, s._length ? s._data : nullptr); return *this; }
Str& Str::operator=(const Str8& s) { CharTablesCheck(); AssignConv(STR, s._data, Widen); return *this; }
Str& Str::operator=(CChar* text) { Assign(STR, text); return *this; }
Str& Str::operator=(CChar8* text) { CharTablesCheck(); AssignConv(STR, text, Widen); return *this; }

Str& Str::operator=(Char c) {
  if (!c) return clear();
  if (_max < 2) SetMax(STR, 32);
  _data[0] = c;
  _data[1] = 0;
  _length = 1;
  return *this;
}

Str& Str::appendText(CChar* text, Int k) { AppendText(STR, text, k); return *this; }
Str& Str::appendText8(CChar8* text, Int k) { CharTablesCheck(); AppendWiden(STR, text, k); return *this; }

// A string appended to itself doubles: AppendText follows its own buffer.
Str& Str::operator+=(const Str& s) { return appendText(s._data, s._length); }
Str& Str::operator+=(const Str8& s) { return appendText8(s._data, s._length); }
Str& Str::operator+=(CChar* text) { return appendText(text, Len(text)); }
Str& Str::operator+=(CChar8* text) { return appendText8(text, Len(text)); }
Str::Room Str::GrowChar(Char* data, Int max, Int length) {
  View<Char> s{data, max, length};
  AppendChar(s, Char(' '));  // grows by the one-character rule; the caller writes the character
  return {data, max};
}
void Str::FreeText(Char* data) { Free(data); }
Str& Str::operator+=(Char8 c) { if (c) AppendChar(STR, Char8To16Safe(c)); return *this; }
Str& Str::operator+=(Bool b) { AppendChar(STR, Char(b ? '1' : '0')); return *this; }
Str& Str::operator+=(Byte b) { TextBuffer temp; return *this += TextDec(UInt(b), temp); }
Str& Str::operator+=(Int i) { TextBuffer temp; return *this += TextDec(i, temp); }
Str& Str::operator+=(UInt u) { TextBuffer temp; return *this += TextDec(u, temp); }
Str& Str::operator+=(Flt f) { TextBuffer temp; return *this += TextReal(f, temp, 3); }

Str& Str::operator+=(CPtr p) {
  // Eight digits as the 32-bit pointers always had; a 64-bit address that
  // does not fit shows all sixteen rather than lose its high half.
  ULong v = ULong(UIntPtr(p));
  TextBuffer temp;
  return *this += TextHex(v, temp, (v >> 32) ? 16 : 8, 0, true);
}

Str& Str::clear() { Clear(STR); return *this; }
Str& Str::del() { Free(_data); _max = _length = 0; return *this; }
Str& Str::clip(Int n) { Clip(STR, n); return *this; }
Str& Str::reserve(Int n) { Reserve(STR, n); return *this; }
Str& Str::setMax(Int n) { SetMax(STR, n); return *this; }

Str& Str::insert(Int i, const Str& text) {
  if (&text == this) return insert(i, Str(text));
  Int k = text._length;
  if (k <= 0) return *this;
  i = Mid(i, 0, _length);
  if (_max < _length + k + 1) SetMax(STR, _length + k + 1);
  std::memmove(_data + i + k, _data + i, size_t(_length - i + 1) * sizeof(Char));
  std::memcpy(_data + i, text._data, size_t(k) * sizeof(Char));
  _length += k;
  return *this;
}

Str& Str::remove(Int i, Int num) {
  if (i < 0) { num += i; i = 0; }
  num = Min(num, _length - i);
  if (num <= 0) return *this;
  std::memmove(_data + i, _data + i + num, size_t(_length - i - num + 1) * sizeof(Char));
  _length -= num;
  return *this;
}

Str& Str::removeLast(Int n) {
  if (!_length || n <= 0) return *this;
  _length = Max(0, _length - n);
  _data[_length] = 0;
  return *this;
}

Str& Str::replace(Char from, Char to) {
  if (!from || from == to) return *this;
  for (Int i = _length; i-- > 0;)
    if (_data[i] == from) {
      if (to) _data[i] = to;
      else remove(i, 1);
    }
  return *this;
}

Str& Str::line(Int n) {
  if (is() && last() != '\n')
    for (; n > 0; n--) *this += Char('\n');
  return *this;
}

Str& Str::space(Int n) {
  if (is() && last() != '\n' && last() != ' ')
    for (; n > 0; n--) *this += Char(' ');
  return *this;
}

Str& Str::tailSlash(Bool on) {
  Char l = last();
  Bool slash = (l == '/' || l == '\\');
  if (on) {
    if (is() && !slash) *this += Char('\\');
  } else if (slash && _length > 1) {
    removeLast(1);
  }
  return *this;
}

/******************************************************************************/
// Str8

Str8::Str8(const Str8& s) { Construct(STR8, s._data, s._length, Same<Char8>); }
Str8::Str8(Str8&& s) { Swap(_data, s._data); Swap(_max, s._max); Swap(_length, s._length); }
Str8::Str8(const Str& s) { CharTablesCheck(); Construct(STR8, s._data, s._length, Narrow); }
Str8::Str8(CChar8* text) { Construct(STR8, text, Len(text), Same<Char8>); }
Str8::Str8(CChar* text) { CharTablesCheck(); Construct(STR8, text, Len(text), Narrow); }

Str8& Str8::operator=(const Str8& s) { if (this != &s) Assign(STR8, s._length ? s._data : nullptr); return *this; }
Str8& Str8::operator=(const Str& s) { CharTablesCheck(); AssignConv(STR8, s._data, Narrow); return *this; }
Str8& Str8::operator=(CChar8* text) { Assign(STR8, text); return *this; }
Str8& Str8::operator=(CChar* text) { CharTablesCheck(); AssignConv(STR8, text, Narrow); return *this; }

Str8& Str8::appendText(CChar8* text, Int k) { AppendText(STR8, text, k); return *this; }

Str8& Str8::operator+=(const Str8& s) { return appendText(s._data, s._length); }
Str8& Str8::operator+=(CChar8* text) { return appendText(text, Len(text)); }
Str8& Str8::operator+=(Char8 c) { if (c) AppendChar(STR8, c); return *this; }
Str8& Str8::operator+=(Char c) { if (c) AppendChar(STR8, Char16To8Safe(c)); return *this; }
Str8& Str8::operator+=(Int i) { TextBuffer temp; return *this += TextDec(i, temp); }

Str8& Str8::clear() { Clear(STR8); return *this; }
Str8& Str8::del() { Free(_data); _max = _length = 0; return *this; }
Str8& Str8::clip(Int n) { Clip(STR8, n); return *this; }
Str8& Str8::reserve(Int n) { Reserve(STR8, n); return *this; }
Str8& Str8::setMax(Int n) { SetMax(STR8, n); return *this; }

#undef STR
#undef STR8

/******************************************************************************/
// Concatenation.

// Concatenation builds its result in place: the right operand's k
// characters (8-bit ones widened) are copied straight after the left text.
struct StrJoin {
  static void Put(Char* d, CChar* b, Int k) { std::memcpy(d, b, size_t(k) * sizeof(Char)); }
  static void Put(Char* d, CChar8* b, Int k) {
    CharTablesCheck();
    for (Int i = 0; i < k; i++) d[i] = Widen(b[i]);
  }

  // A constant left operand: a new string of exactly the joined length + 1.
  template <typename T> static Str Join(const Str& a, const T* b, Int k) {
    Str r;
    Int n = a._length + k;
    if (!n) return r;
    r._data = static_cast<Char*>(Alloc((n + 1) * Int(sizeof(Char))));
    r._max = n + 1;
    r._length = n;
    if (a._length) std::memcpy(r._data, a._data, size_t(a._length) * sizeof(Char));
    Put(r._data + a._length, b, k);
    r._data[n] = 0;
    return r;
  }

  // A temporary left operand becomes the result: its block is resized to
  // exactly the joined length + 1 (often where it lies), the right operand
  // is put after its text and the string moved out. A right operand that
  // lies in the temporary's own block is appended first and the whole copied.
  template <typename T> static Str JoinTo(Str& a, const T* b, Int k) {
    Bool own = a._data && b >= static_cast<const void*>(a._data) && b < static_cast<const void*>(a._data + a._max);
    if (own || a._length + k == 0) {
      a.append(b, k);
      return Str(static_cast<const Str&>(a));
    }
    Int n = a._length + k;
    if (a._max != n + 1) {
      Ptr data = a._data;
      if (!ReallocTry(data, (n + 1) * Int(sizeof(Char)), a._max * Int(sizeof(Char)))) OutOfMemory((n + 1) * Int(sizeof(Char)));
      a._data = static_cast<Char*>(data);
      a._max = n + 1;
    }
    Put(a._data + a._length, b, k);
    a._length = n;
    a._data[n] = 0;
    return Str(static_cast<Str&&>(a));
  }
};

// The result of a constant left operand (8-bit strings).
static Str8 Join(const Str8& a, CChar8* b, Int k) {
  Str8 r;
  if (a.length() + k == 0) return r;
  r.reserve(a.length() + k);
  r += a;
  r += b;
  return r;
}

Str operator+(const Str& a, const Str& b) { return StrJoin::Join(a, b(), b.length()); }
Str operator+(const Str& a, CChar* b) { return StrJoin::Join(a, b, Len(b)); }
Str operator+(const Str& a, CChar8* b) { return StrJoin::Join(a, b, Len(b)); }
Str operator+(const Str& a, Char b) { CChar t[2] = {b, 0}; return StrJoin::Join(a, t, b ? 1 : 0); }
Str operator+(const Str& a, Char8 b) { CChar8 t[2] = {b, 0}; return StrJoin::Join(a, t, b ? 1 : 0); }
Str operator+(const Str& a, Bool b) { return StrJoin::Join(a, b ? "1" : "0", 1); }
Str operator+(const Str& a, Byte b) { TextBuffer temp; CChar8* t = TextDec(UInt(b), temp); return StrJoin::Join(a, t, Len(t)); }
Str operator+(const Str& a, Int b) { TextBuffer temp; CChar8* t = TextDec(b, temp); return StrJoin::Join(a, t, Len(t)); }
Str operator+(const Str& a, UInt b) { TextBuffer temp; CChar8* t = TextDec(b, temp); return StrJoin::Join(a, t, Len(t)); }
Str operator+(const Str& a, Flt b) { TextBuffer temp; CChar8* t = TextReal(b, temp, 3); return StrJoin::Join(a, t, Len(t)); }

Str operator+(Str&& a, const Str& b) { return StrJoin::JoinTo(a, b(), b.length()); }
Str operator+(Str&& a, const Str8& b) { return StrJoin::JoinTo(a, b(), b.length()); }
Str operator+(Str&& a, CChar* b) { return StrJoin::JoinTo(a, b, Len(b)); }
Str operator+(Str&& a, CChar8* b) { return StrJoin::JoinTo(a, b, Len(b)); }
Str operator+(Str&& a, Char b) { CChar t[2] = {b, 0}; return StrJoin::JoinTo(a, t, b ? 1 : 0); }
Str operator+(Str&& a, Char8 b) { CChar8 t[2] = {b, 0}; return StrJoin::JoinTo(a, t, b ? 1 : 0); }
Str operator+(Str&& a, Byte b) { TextBuffer temp; CChar8* t = TextDec(UInt(b), temp); return StrJoin::JoinTo(a, t, Len(t)); }
Str operator+(Str&& a, Bool b) { return StrJoin::JoinTo(a, b ? "1" : "0", 1); }
Str operator+(Str&& a, UInt b) { TextBuffer temp; CChar8* t = TextDec(b, temp); return StrJoin::JoinTo(a, t, Len(t)); }
Str operator+(Str&& a, Int b) { TextBuffer temp; CChar8* t = TextDec(b, temp); return StrJoin::JoinTo(a, t, Len(t)); }
Str operator+(Str&& a, Flt b) { TextBuffer temp; CChar8* t = TextReal(b, temp, 3); return StrJoin::JoinTo(a, t, Len(t)); }

Str8 operator+(const Str8& a, CChar8* b) { return Join(a, b, Len(b)); }

/******************************************************************************/
// Whole-text conversions.

Str ToCrLf(const Str& text) {
  Str r;
  if (text.length()) r.reserve(text.length());
  for (Int i = 0; i < text.length(); i++) {
    Char c = text[i];
    if (c == '\n') { r += Char('\r'); r += Char('\n'); }
    else if (c != '\r') r += c;  // += drops the NUL itself
  }
  return r;
}

Str FromUtf8(CChar8* text) {
  Str r;
  if (!text) return r;
  const Byte* t = reinterpret_cast<const Byte*>(text);
  for (;;) {
    UInt c = *t++;
    Int more = (c < 0x80) ? 0 : (c < 0xE0) ? 1 : (c < 0xF0) ? 2 : 3;
    c &= (more == 0) ? 0x7F : (more == 1) ? 0x1F : (more == 2) ? 0x0F : 0x07;
    for (; more > 0; more--) {
      if (!*t) return r;  // cut short by the end of the text: the partial character is dropped
      c = (c << 6) | (*t++ & 0x3F);
    }
    if (!c) return r;
    r += Char((c > 0xFFFF) ? '?' : c);
  }
}

Int Utf8Char(CChar* text, Char8 out[4], Int& units) {
  UInt c = text[0];
  units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (UInt(text[1]) - 0xDC00);
    units = 2;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    c = 0xFFFD;
  }
  if (c < 0x80) {
    out[0] = Char8(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = Char8(0xC0 | (c >> 6));
    out[1] = Char8(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = Char8(0xE0 | (c >> 12));
    out[1] = Char8(0x80 | ((c >> 6) & 0x3F));
    out[2] = Char8(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = Char8(0xF0 | (c >> 18));
  out[1] = Char8(0x80 | ((c >> 12) & 0x3F));
  out[2] = Char8(0x80 | ((c >> 6) & 0x3F));
  out[3] = Char8(0x80 | (c & 0x3F));
  return 4;
}

Str8 ToUtf8(const Str& text) {
  Str8 r;
  if (text.length()) r.reserve(text.length() * 3);  // no UTF-16 unit takes more than 3 bytes
  CChar* t = text();
  for (Int i = 0, units = 1; i < text.length(); i += units) {
    Char8 bytes[4];
    Int n = Utf8Char(t + i, bytes, units);
    for (Int k = 0; k < n; k++) r += bytes[k];
  }
  return r;
}

Bool HasNonAscii(CChar* text) {
  if (text)
    for (; *text; text++)
      if (*text > 127) return true;
  return false;
}

Bool HasNonAscii(const Str& text) {
  for (Int i = 0; i < text.length(); i++)
    if (text[i] > 127) return true;
  return false;
}

} // namespace ZR
