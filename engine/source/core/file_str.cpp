// String and asset-reference encodings of File. Every count read from the
// stream is checked against the bytes left before anything is allocated.

#include <cstring>

#include "core/file.h"
#include "core/memory.h"
#include "core/uid.h"

namespace ZR {

// Largest string held in memory at once.
static constexpr Long MaxStrBytes = 0x7FFFFF00;

// Scratch characters for one string: on the stack when short.
template <typename T> struct Scratch {
  T local[256];
  T* data;
  explicit Scratch(Long n) : data((n + 1) * Long(sizeof(T)) <= Long(sizeof(local)) ? local : static_cast<T*>(Alloc(Int((n + 1) * Long(sizeof(T)))))) {}
  ~Scratch() {
    if (data != local) Free(data);
  }
};

// The n characters of chars (terminated at n) into text, zero characters
// included: a string is read by its count, and assignment would stop at the
// first zero (raw bytes packed into a text hold some). Stand-ins are
// appended and the zeros put in their places.
template <typename S, typename C> static void SetChars(S& text, const C* chars, Long n) {
  Long zero = 0;
  while (zero < n && chars[zero]) zero++;
  if (zero == n) {
    text = chars;
    return;
  }
  text.clear();
  text.reserve(Int(n));
  for (Long i = 0; i < n; i++) {
    C c = chars[i];
    text += c ? c : C(1);
    if (!c) text.data()[i] = 0;
  }
}

// Widened 8-bit text or UTF-16 units of n characters into a Str.
static void ReadChars(File& f, Str& text, Long n, Bool wide) {
  Scratch<Char> buf(n);
  if (wide) {
    f.get(buf.data, Int(n * 2));
  } else {
    Byte* bytes = reinterpret_cast<Byte*>(buf.data) + n;  // upper half; widened from the front
    f.get(bytes, Int(n));
    CharTablesCheck();
    for (Long i = 0; i < n; i++) buf.data[i] = Char8To16Fast(Char8(bytes[i]));
  }
  buf.data[n] = 0;
  SetChars(text, buf.data, n);
}

static void ReadChars(File& f, Str8& text, Long n, Bool wide) {
  if (wide) {
    Scratch<Char> buf(n);
    f.get(buf.data, Int(n * 2));
    CharTablesCheck();
    Char8* narrow = reinterpret_cast<Char8*>(buf.data);
    for (Long i = 0; i < n; i++) narrow[i] = Char16To8Fast(buf.data[i]);  // in place: never overtakes the source
    narrow[n] = 0;
    SetChars(text, narrow, n);
  } else {
    Scratch<Char8> buf(n);
    f.get(buf.data, Int(n));
    buf.data[n] = 0;
    SetChars(text, buf.data, n);
  }
}

// Fails the File for a count the data cannot hold: ok cleared, position at
// the end. Nothing is allocated for such a count.
static void FailCount(File& f) {
  f.clearOk();
  f.pos(Max(f.pos(), f.size()));
}

// Reads the signed count and returns the byte count, or -1 after failing
// the File when the data cannot hold it.
static Long StrBytes(File& f, Bool& wide) {
  Int n;
  f.getVarInt(n);
  wide = n < 0;
  Long bytes = wide ? -Long(n) * 2 : Long(n);
  if (bytes > f.left() || bytes > MaxStrBytes) {
    FailCount(f);
    return -1;
  }
  return bytes;
}

// n characters stored wide or narrow into a buffer of elms (> 0) units: the
// first elms - 1 are kept and the rest skipped.
static void ReadCut(File& f, Char8* text, Int elms, Long n, Bool wide) {
  Int keep = Int(Mid<Long>(n, 0, elms - 1));
  if (n > 0) {
    if (wide) {
      CharTablesCheck();
      for (Int i = 0; i < keep; i++) {
        Char c;
        f.get(&c, 2);
        text[i] = Char16To8Fast(c);
      }
      f.get(nullptr, Int((n - keep) * 2));
    } else {
      f.get(text, keep);
      f.get(nullptr, Int(n - keep));
    }
  }
  text[keep] = 0;
  if (!f.ok()) text[0] = 0;
}

static void ReadCut(File& f, Char* text, Int elms, Long n, Bool wide) {
  Int keep = Int(Mid<Long>(n, 0, elms - 1));
  if (n > 0) {
    if (wide) {
      f.get(text, keep * 2);
      f.get(nullptr, Int((n - keep) * 2));
    } else {
      CharTablesCheck();
      for (Int i = 0; i < keep; i++) text[i] = Char8To16Fast(Char8(f.getByte()));
      f.get(nullptr, Int(n - keep));
    }
  }
  text[keep] = 0;
  if (!f.ok()) text[0] = 0;
}

// length characters of text, which may hold zero characters (raw bytes
// packed into a Str travel whole).
static void PutStr(File& f, CChar* text, Int length) {
  Bool wide = false;
  for (Int i = 0; i < length; i++)
    if (text[i] > 127) { wide = true; break; }
  f.putVarInt(wide ? -length : length);
  if (wide) {
    f.put(text, length * 2);
  } else {
    Scratch<Char8> buf(length);
    for (Int i = 0; i < length; i++) buf.data[i] = Char8(text[i]);  // all below 128
    f.put(buf.data, length);
  }
}

File& File::putStr(CChar* text) {
  Int length = 0;
  if (text)
    while (text[length]) length++;
  PutStr(*this, text, length);
  return *this;
}

File& File::putStr(const Str& text) {
  PutStr(*this, text(), text.length());
  return *this;
}

template <typename S> static void GetStr(File& f, S& text) {
  Bool wide;
  Long bytes = StrBytes(f, wide);
  if (bytes > 0) ReadChars(f, text, wide ? bytes / 2 : bytes, wide);
  else text.clear();
  if (!f.ok()) text.clear();
}

File& File::getStr(Str& text) {
  GetStr(*this, text);
  return *this;
}

File& File::getStr(Str8& text) {
  GetStr(*this, text);
  return *this;
}

// Into a fixed buffer: at most elms - 1 characters, the rest skipped.
template <typename T> static void GetStrCut(File& f, T* text, Int elms) {
  if (!text || elms <= 0) {
    f.skipStr();
    return;
  }
  Bool wide;
  Long bytes = StrBytes(f, wide);
  ReadCut(f, text, elms, wide ? bytes / 2 : bytes, wide);
}

File& File::getStr(Char8* text, Int elms) {
  GetStrCut(*this, text, elms);
  return *this;
}

File& File::getStr(Char* text, Int elms) {
  GetStrCut(*this, text, elms);
  return *this;
}

File& File::putStr32(const Str& text) {
  Int length = text.length();
  Bool wide = HasNonAscii(text);
  UInt count = UInt(length) | (wide ? 0x80000000u : 0);
  put(&count, 4);
  if (wide) {
    put(text(), length * 2);
  } else {
    Scratch<Char8> buf(length);
    for (Int i = 0; i < length; i++) buf.data[i] = Char8(text()[i]);
    put(buf.data, length);
  }
  return *this;
}

// The 32-bit count form into a Str or Str8. A count the File cannot hold
// (a damaged or cut-short file) fails the File, as the other forms do: a
// string read short would pass as whole.
template <typename S> static void GetStr32(File& f, S& text) {
  UInt count;
  f.get(&count, 4);
  Bool wide = (count & 0x80000000u) != 0;
  Long n = count & 0x7FFFFFFF;
  Long bytes = wide ? n * 2 : n;
  if (bytes > f.left() || bytes > MaxStrBytes) {
    FailCount(f);
    text.clear();
    return;
  }
  if (n > 0) ReadChars(f, text, n, wide);
  else text.clear();
  if (!f.ok()) text.clear();
}

File& File::getStr32(Str& text) {
  GetStr32(*this, text);
  return *this;
}

File& File::getStr32(Str8& text) {
  GetStr32(*this, text);
  return *this;
}

File& File::getStr32(Char* text, Int elms) {
  UInt count;
  get(&count, 4);
  Bool wide = (count & 0x80000000u) != 0;
  Long n = count & 0x7FFFFFFF;
  Long bytes = wide ? n * 2 : n;
  if (bytes > left() || bytes > MaxStrBytes) {
    FailCount(*this);
    if (text && elms > 0) text[0] = 0;
    return *this;
  }
  if (!text || elms <= 0) {
    get(nullptr, Int(bytes));
    return *this;
  }
  ReadCut(*this, text, elms, n, wide);
  return *this;
}

// The zero-terminated forms: Int32 length n, then n + 1 units of T.
template <typename T, typename S> static void GetStrZ(File& f, S& text) {
  Int n;
  f.get(&n, 4);
  Long bytes = (Long(n) + 1) * Long(sizeof(T));
  if (n < 0 || bytes > f.left() || bytes > MaxStrBytes) {
    FailCount(f);
    text.clear();
    return;
  }
  Scratch<T> buf(n);
  f.get(buf.data, Int(bytes));
  buf.data[n] = 0;
  text = buf.data;
  if (!f.ok()) text.clear();
}

File& File::getStrZ16(Str& text) {
  GetStrZ<Char>(*this, text);
  return *this;
}

File& File::getStrZ8(Str8& text) {
  GetStrZ<Char8>(*this, text);
  return *this;
}

// True when name is exactly the file-name form of an id: other names of 24
// such characters (capitals, or digits beyond what a word holds) decode too,
// but would come back as another text.
static Bool IsFileNameForm(CChar* name, UID& id) {
  if (!DecodeFileName(name, id)) return false;
  Char text[25];
  EncodeFileName(id, text);
  for (Int i = 0; i < 24; i++)
    if (text[i] != name[i]) return false;
  return true;
}

File& File::putAsset(CChar* name) {
  UID id;
  if (!name || !name[0]) {
    putByte(0);
  } else if (IsFileNameForm(name, id)) {
    putByte(2);
    put(id.b, 16);
  } else {
    putByte(1);
    putStr(name);
  }
  return *this;
}

File& File::getAsset(Str& name) {
  Byte tag = getByte();
  if (tag == 1) {
    getStr(name);
  } else if (tag == 2) {
    UID id;
    get(id.b, 16);
    Char text[25];
    name = EncodeFileName(id, text);
  } else {
    name.clear();
  }
  return *this;
}

File& File::getAssetID(Str& name) {
  Byte n = getByte();
  if (n >= 1 && n <= 16) {
    UID id;
    if (get(id.b, n)) {
      Char text[25];
      name = EncodeFileName(id, text);
    } else {
      name.clear();
    }
  } else if (n == 255) {
    getStr(name);
  } else {
    name.clear();
  }
  return *this;
}

} // namespace ZR
