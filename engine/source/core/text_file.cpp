#include "core/text_file.h"

#include <type_traits>

#include "core/char.h"
#include "core/uid.h"

namespace ZR {

TextEncoding ReadBOM(File& f) {
  if (f.left() < 2) return TextEncoding::Ansi;
  Long start = f.pos();
  Byte b[2];
  f.get(b, 2);
  if (b[0] == 0xEF && b[1] == 0xBB) {
    if (f.getByte() == 0xBF) return TextEncoding::Utf8;
  } else if (b[0] == 0xFF && b[1] == 0xFE) {
    return TextEncoding::Utf16;
  }
  f.pos(start);
  return TextEncoding::Ansi;
}

// Writes the mark of the encoding (nothing for those without one).
static void WriteBOM(File& f, TextEncoding encoding) {
  static const Byte utf16[] = {0xFF, 0xFE}, utf8[] = {0xEF, 0xBB, 0xBF};
  switch (encoding) {
    case TextEncoding::Utf16: f.put(utf16, 2); break;
    case TextEncoding::Utf8: f.put(utf8, 3); break;
    default: break;
  }
}

void TextFile::defaults() {
  crlf = true;
  indent = 1;
  depth = 0;
  encoding = TextEncoding::Ansi;
}

TextFile& TextFile::del() {
  f.del();
  defaults();
  return *this;
}

Bool TextFile::read(CChar* name, Cipher* cipher) {
  defaults();
  if (!f.readTry(name, cipher)) return false;
  encoding = ReadBOM(f);
  return true;
}

Bool TextFile::read(const UID& id, Cipher* cipher) {
  defaults();
  if (!f.readTry(id, cipher)) return false;
  encoding = ReadBOM(f);
  return true;
}

Bool TextFile::readMem(CPtr data, Int size, Int enc, Cipher* cipher) {
  defaults();
  if (!f.readMem(data, size, cipher)) return false;
  encoding = ReadBOM(f);
  if (enc >= 0) encoding = TextEncoding(enc);
  return true;
}

Bool TextFile::write(CChar* name, TextEncoding enc, Cipher* cipher) {
  defaults();
  if (!f.writeTry(name, cipher)) return false;
  encoding = enc;
  WriteBOM(f, encoding);
  return true;
}

void TextFile::writeMem(TextEncoding enc) {
  defaults();
  f.writeMem();
  encoding = enc;
  WriteBOM(f, encoding);
}

Bool TextFile::append(CChar* name, TextEncoding enc, Cipher* cipher) {
  defaults();
  // Opened for writing first: the open excludes other writers, so the mark
  // read below is the one the file keeps.
  if (!f.appendTry(name, cipher)) return false;
  encoding = enc;
  if (f.size() > 0) {
    File existing;
    if (existing.readStdTry(name, cipher)) encoding = ReadBOM(existing);
  } else {
    WriteBOM(f, encoding);
  }
  return true;
}

/******************************************************************************/
// Reading

Char TextFile::getChar() {
  switch (encoding) {
    case TextEncoding::Ansi: return Char8To16Safe(Char8(f.getByte()));
    case TextEncoding::Utf16: { Char c = 0; f.get(c); return c; }
    case TextEncoding::Utf8:
    case TextEncoding::Utf8NoBom: {
      // Continuation bytes are taken as they come; code points above 0xFFFF
      // have no single UTF-16 unit and read as '?'.
      Byte b0 = f.getByte();
      if (b0 < 0x80) return b0;
      Byte b1 = f.getByte();
      if ((b0 & 0x60) != 0x60) return Char(((b0 & 0x1F) << 6) | (b1 & 0x3F));
      Byte b2 = f.getByte();
      if (!(b0 & 0x10)) return Char(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
      f.getByte();
      return '?';
    }
  }
  return 0;
}

template <typename S, typename Narrow>
static void GetLine(TextFile& t, S& s, Narrow narrow) {
  s.clear();
  while (!t.end()) {
    // Once the line has begun, every character from space up and TAB is
    // kept as it is: a run of them is taken at once.
    if constexpr (std::is_same_v<S, Str>) {
      if (s.is()) {
        t.appendRun(s, [](Char c) { return c >= 32 || c == '\t'; });
        if (t.end()) break;
      }
      // In the 8-bit encodings an ASCII byte is its own character: the line
      // end, dropped control characters and leading blanks are taken where
      // they lie in the File's memory or buffer.
      if (t.encoding != TextEncoding::Utf16) {
        while (const Byte* p = t.f.readSpan(1)) {
          Byte b = *p;
          if (b == '\n') {
            t.f.skipSpan(1);
            return;
          }
          if (!((b < 32 && b != '\t') || ((b == ' ' || b == '\t') && !s.is()))) break;
          t.f.skipSpan(1);
        }
        if (t.end()) break;
      }
    }
    Char c = t.getChar();
    if (c == '\n') break;
    if (c < 32 && c != '\t') continue;
    if ((c == ' ' || c == '\t') && !s.is()) continue;
    // The room doubles as the line grows, so a long line reads in linear time.
    if (s.length() + 1 >= s.max()) s.reserve(Max(32, s.length() * 2));
    s += narrow(c);
  }
}

TextFile& TextFile::getLine(Str& s) {
  GetLine(*this, s, [](Char c) { return c; });
  return *this;
}

TextFile& TextFile::getLine(Str8& s) {
  GetLine(*this, s, [](Char c) { return Char16To8Safe(c); });
  return *this;
}

/******************************************************************************/
// Writing

// UTF-8 of one code unit (a surrogate on its own takes three bytes); returns
// the number of bytes.
static Int EncodeUtf8(Char c, Byte* out) {
  if (c < 0x80) { out[0] = Byte(c); return 1; }
  if (c < 0x800) {
    out[0] = Byte(0xC0 | (c >> 6));
    out[1] = Byte(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = Byte(0xE0 | (c >> 12));
  out[1] = Byte(0x80 | ((c >> 6) & 0x3F));
  out[2] = Byte(0x80 | (c & 0x3F));
  return 3;
}

TextFile& TextFile::endLine() {
  static const Byte wide[] = {0x0D, 0, 0x0A, 0}, narrow[] = {0x0D, 0x0A};
  if (encoding == TextEncoding::Utf16) f.put(crlf ? wide : wide + 2, crlf ? 4 : 2);
  else f.put(crlf ? narrow : narrow + 1, crlf ? 2 : 1);
  return *this;
}

TextFile& TextFile::startLine() {
  if (indent == 0 || depth <= 0) return *this;
  if (indent == 1) {
    for (Int i = 0; i < depth; i++) putChar(Char('\t'));
  } else {
    for (Int i = 0; i < depth; i++) { putChar(Char(' ')); putChar(Char(' ')); putChar(Char(' ')); }
  }
  return *this;
}

TextFile& TextFile::putChar(Char c) {
  if (c == '\n') return endLine();
  if (c == '\r' && crlf) return *this;
  switch (encoding) {
    case TextEncoding::Ansi: { Char8 b = Char16To8Safe(c); f.put(&b, 1); } break;
    case TextEncoding::Utf16: f.put(c); break;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8NoBom: { Byte b[3]; f.put(b, EncodeUtf8(c, b)); } break;
  }
  return *this;
}

TextFile& TextFile::putChar(Char8 c) {
  if (c == '\n') return endLine();
  if (c == '\r' && crlf) return *this;
  switch (encoding) {
    case TextEncoding::Ansi: f.put(&c, 1); break;
    // An 8-bit character is one of the code page: its UTF-16 and UTF-8 forms
    // are those of the character it stands for.
    case TextEncoding::Utf16: f.put(Char8To16Safe(c)); break;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8NoBom: { Byte b[3]; f.put(b, EncodeUtf8(Char8To16Safe(c), b)); } break;
  }
  return *this;
}

TextFile& TextFile::putText(const Str& text) {
  Int n = text.length();
  if (!n) return *this;
  if (Byte(encoding) > Byte(TextEncoding::Utf8NoBom)) return *this;
  CharTablesCheck();
  CChar* src = text();
  // Converted in pieces of at most 64 KB, each written with one put.
  constexpr Int Piece = 65536;
  Byte buf[Piece];
  Int len = 0;
  auto add = [&](Char c) {
    switch (encoding) {
      case TextEncoding::Ansi:
        if (len + 1 > Piece) { f.put(buf, len); len = 0; }
        buf[len++] = Byte(Char16To8Fast(c));
        break;
      case TextEncoding::Utf16:
        if (len + 2 > Piece) { f.put(buf, len); len = 0; }
        buf[len++] = Byte(c);
        buf[len++] = Byte(c >> 8);
        break;
      default:
        if (len + 3 > Piece) { f.put(buf, len); len = 0; }
        len += EncodeUtf8(c, buf + len);
        break;
    }
  };
  for (Int i = 0; i < n; i++) {
    Char c = src[i];
    if (crlf) {
      if (c == '\r') continue;
      if (c == '\n') { add('\r'); add('\n'); continue; }
      // Narrow text with CR LF line ends drops the character 0, as the
      // whole-text line-end conversion does.
      if (c == 0 && encoding == TextEncoding::Ansi) continue;
    }
    add(c);
  }
  if (len) f.put(buf, len);
  return *this;
}

} // namespace ZR
