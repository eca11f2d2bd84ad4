#pragma once
// The engine's text strings: `Str` holds UTF-16 code units, `Str8` bytes of
// the 8-bit code page. Both are plain value types with a fixed growth policy:
//   - appending a text of k characters grows to length + k + 1 + 16 when short,
//   - appending one character grows the capacity by 32,
//   - beyond 256 characters either append at least doubles the capacity, so
//     that a string built piece by piece costs linear time,
//   - copies, assignments and constructors allocate exactly length + 1.
// An empty string may own no buffer at all. Every function taking a plain
// text pointer treats null as empty text. Elements move as raw bytes.
//
// Vector texts (`Str += Vec`, `Str = IntVec2`, ...) are defined with the math
// types; a vector never turns into a string by itself.

#include "core/char.h"
#include "core/mem_base.h"
#include "core/types.h"

namespace ZR {

struct Str8;
struct IntVec2;
struct IntVec;
struct IntVec4;
struct ByteVec;
struct ByteVec4;

struct Str {
  Str() {}
  Str(const Str& s);
  Str(Str&& s);  // takes the source's buffer; the source ends empty
  Str(const Str8& s);
  Str(CChar* text);
  Str(CChar8* text);
  Str(Char c);  // capacity 2; no buffer for the character 0
  ~Str() {
    if (_data) FreeText(_data);
  }

  // Reading.
  Bool   is() const { return _length > 0; }
  Int    length() const { return _length; }
  Int    max() const { return _max; }  // capacity, terminator included
  CChar* operator()() const { return _data ? _data : u""; }  // never null
  CChar* data() const { return _data; }  // null while no buffer is owned
  Char*  data() { return _data; }
  Char   operator[](Int i) const { return InRange(i, _length) ? _data[i] : Char(0); }  // 0 outside
  Char   first() const { return _length ? _data[0] : Char(0); }
  Char   last() const { return _length ? _data[_length - 1] : Char(0); }

  // Assignment (a string or its own data pointer assigned to itself is a no-op).
  Str& operator=(const Str& s);
  Str& operator=(const Str8& s);
  Str& operator=(CChar* text);
  Str& operator=(CChar8* text);
  Str& operator=(Char c);
  // The components in decimal joined by ", " (list columns of the GUI).
  Str& operator=(const IntVec2& v);
  Str& operator=(const IntVec& v);
  Str& operator=(const IntVec4& v);
  Str& operator=(const ByteVec& v);
  Str& operator=(const ByteVec4& v);

  // Appending the text form of the operand.
  Str& operator+=(const Str& s);  // also a string to itself
  Str& operator+=(const Str8& s);
  Str& operator+=(CChar* text);   // may point into this string's own text
  Str& operator+=(CChar8* text);
  // Inline, and the string's address goes to no out-of-line call (the
  // growth gets and gives the fields by value): a string built in a loop
  // then keeps its fields in registers.
  Str& operator+=(Char c) {
    Int length = _length;
    if (!c) return *this;
    if (length + 1 >= _max) {
      Room r = GrowChar(_data, _max, length);
      _data = r.data;
      _max = r.max;
    }
    Char* d = _data;
    d[length] = c;
    d[length + 1] = 0;
    _length = length + 1;
    return *this;
  }
  Str& operator+=(Char8 c);
  // The first k characters of a text (which need not end there), appended as
  // a text; 8-bit characters are widened through the code page.
  Str& append(CChar* text, Int k) { return appendText(text, k); }
  Str& append(CChar8* text, Int k) { return appendText8(text, k); }
  Str& operator+=(Bool b);   // '1' or '0'
  Str& operator+=(Byte b);   // unsigned decimal
  Str& operator+=(Int i);
  Str& operator+=(UInt u);
  Str& operator+=(Flt f);    // always three decimals
  Str& operator+=(CPtr p);   // "0x" and upper-case hexadecimal digits

  // Editing.
  Str& clear();             // keeps the buffer
  Str& del();               // frees the buffer
  Str& clip(Int n);         // cut to n characters
  Str& reserve(Int n);      // room for n characters and the terminator
  Str& setMax(Int n);       // capacity exactly n; cuts the text when it does not fit
  Str& insert(Int i, const Str& text);
  Str& remove(Int i, Int num);
  Str& removeLast(Int n);
  Str& replace(Char from, Char to);  // to = 0 removes
  Str& line(Int n = 1);     // n LF unless empty or already ending with LF
  Str& space(Int n = 1);    // n spaces unless empty or ending with LF or space
  Str& tailSlash(Bool on);

 private:
  Char* _data = nullptr;
  Int   _max = 0;
  Int   _length = 0;

  friend struct Str8;
  friend struct StrJoin;  // concatenation (core/str.cpp)
  struct Room {
    Char* data;
    Int max;
  };
  static Room GrowChar(Char* data, Int max, Int length);  // room for one more character
  static void FreeText(Char* data);
  Str& appendText(CChar* text, Int k);
  Str& appendText8(CChar8* text, Int k);
};

struct Str8 {
  Str8() {}
  Str8(const Str8& s);
  Str8(Str8&& s);
  Str8(const Str& s);  // narrowed, '?' for what the code page lacks
  Str8(CChar8* text);
  Str8(CChar* text);
  ~Str8() { del(); }

  Bool    is() const { return _length > 0; }
  Int     length() const { return _length; }
  Int     max() const { return _max; }
  CChar8* operator()() const { return _data ? _data : ""; }
  CChar8* data() const { return _data; }
  Char8*  data() { return _data; }
  Char8   operator[](Int i) const { return InRange(i, _length) ? _data[i] : Char8(0); }
  Char8   first() const { return _length ? _data[0] : Char8(0); }
  Char8   last() const { return _length ? _data[_length - 1] : Char8(0); }

  Str8& operator=(const Str8& s);
  Str8& operator=(const Str& s);
  Str8& operator=(CChar8* text);
  Str8& operator=(CChar* text);

  Str8& operator+=(const Str8& s);
  Str8& operator+=(CChar8* text);  // may point into this string's own text
  Str8& operator+=(Char8 c);
  Str8& operator+=(Char c);
  Str8& operator+=(Int i);

  Str8& clear();
  Str8& del();
  Str8& clip(Int n);
  Str8& reserve(Int n);
  Str8& setMax(Int n);

 private:
  Char8* _data = nullptr;
  Int    _max = 0;
  Int    _length = 0;

  friend struct Str;
  Str8& appendText(CChar8* text, Int k);
};

static_assert(sizeof(Str) == 16 && sizeof(Str8) == 16, "strings move as raw bytes");
// A string owns its buffer through a plain pointer and never points into
// itself, so containers may move it as raw bytes.
template <> struct IsRelocatable<Str> : std::true_type {};
template <> struct IsRelocatable<Str8> : std::true_type {};

// Concatenation: a new string of exactly the result's length + 1 (no buffer
// when empty). A temporary left operand is appended to, then copied.
Str operator+(const Str& a, const Str& b);
Str operator+(const Str& a, CChar* b);
Str operator+(const Str& a, CChar8* b);
Str operator+(const Str& a, Char b);
Str operator+(const Str& a, Char8 b);
Str operator+(const Str& a, Bool b);
Str operator+(const Str& a, Byte b);
Str operator+(const Str& a, Int b);
Str operator+(const Str& a, UInt b);
Str operator+(const Str& a, Flt b);

Str operator+(Str&& a, const Str& b);
Str operator+(Str&& a, const Str8& b);
Str operator+(Str&& a, CChar* b);
Str operator+(Str&& a, CChar8* b);
Str operator+(Str&& a, Char b);
Str operator+(Str&& a, Char8 b);
Str operator+(Str&& a, Byte b);
Str operator+(Str&& a, Bool b);  // both kept so that a temporary left
Str operator+(Str&& a, UInt b);  // operand never makes the call ambiguous
Str operator+(Str&& a, Int b);
Str operator+(Str&& a, Flt b);

Str8 operator+(const Str8& a, CChar8* b);

// The comparisons of core/char.h for strings.
inline Int Compare(const Str& a, const Str& b, Bool case_sensitive = false) { return Compare(a(), b(), case_sensitive); }
inline Int Compare(const Str& a, CChar* b, Bool case_sensitive = false) { return Compare(a(), b, case_sensitive); }
inline Int Compare(const Str& a, CChar8* b, Bool case_sensitive = false) { return Compare(a(), b, case_sensitive); }
inline Int Compare(const Str8& a, const Str8& b, Bool case_sensitive = false) { return Compare(a(), b(), case_sensitive); }
inline Int Compare(const Str8& a, CChar8* b, Bool case_sensitive = false) { return Compare(a(), b, case_sensitive); }

// Whole-text conversions.
Str  ToCrLf(const Str& text);     // LF -> CR LF, CR and NUL dropped
Str  FromUtf8(CChar8* text);      // code points above 0xFFFF become '?'
Str8 ToUtf8(const Str& text);     // for the system: surrogate pairs as one character
// The UTF-8 bytes of the character at text into out: a surrogate pair is one
// character, a lone surrogate U+FFFD. Returns the count of bytes (1 to 4) and
// sets units to the UTF-16 units taken (1 or 2). text is not at its end.
// Allocates nothing (the fatal path writes with it).
Int  Utf8Char(CChar* text, Char8 out[4], Int& units);
Bool HasNonAscii(const Str& text);
Bool HasNonAscii(CChar* text);

// The shared empty text, for functions that return a text by reference and
// have none.
extern const Str EmptyText;

} // namespace ZR
