#pragma once
// TextFile: text over a File in one of the engine's encodings. Reading
// detects the encoding from the byte-order mark; writing puts the mark at the
// start of a new file, turns line ends into CR LF and keeps an indentation
// depth for structured output.

#include <type_traits>

#include "core/file.h"
#include "core/str.h"
#include "core/types.h"

namespace ZR {

struct UID;

enum class TextEncoding : Byte {
  Ansi      = 0,  // one byte per character, in the system code page; no mark
  Utf16     = 1,  // little-endian code units; mark FF FE
  Utf8      = 2,  // mark EF BB BF
  Utf8NoBom = 3,  // UTF-8 without a mark
};

// Detects the encoding from the mark at the File's start and leaves the File
// after the mark. A File without a mark (or shorter than 2 bytes) is Ansi and
// is left at its start.
TextEncoding ReadBOM(File& f);

class TextFile {
 public:
  Bool crlf = true;  // line ends as CR LF (else LF alone)
  Int indent = 1;    // 0 none, 1 one TAB per level, other values three spaces per level
  Int depth = 0;     // indentation level, changed directly by the writers that use it
  TextEncoding encoding = TextEncoding::Ansi;
  File f;

  TextFile() {}
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  TextFile& del();  // closes the File and restores the defaults

  // Opening for reading: restore the defaults, open, detect the encoding.
  Bool read(CChar* name, Cipher* cipher = nullptr);  // pak set entry, else disk
  Bool read(const UID& id, Cipher* cipher = nullptr);
  // encoding >= 0 replaces the detected one (a mark has been skipped all the same).
  Bool readMem(CPtr data, Int size, Int encoding = -1, Cipher* cipher = nullptr);

  // Opening for writing: a new file with the encoding's mark.
  Bool write(CChar* name, TextEncoding encoding, Cipher* cipher = nullptr);
  // The same into a memory File, for a caller that then writes it safely
  // (SafeOverwrite) from its start.
  void writeMem(TextEncoding encoding);
  // Appending: a file that exists and is not empty keeps the encoding its mark
  // shows, whatever is asked; a file that is still empty gets the asked mark.
  Bool append(CChar* name, TextEncoding encoding, Cipher* cipher = nullptr);

  // Reading. Past the end every character is 0.
  Char getChar();
  // One line without its LF; control characters other than TAB are dropped
  // (CR included), and so are spaces and TABs before the first other character.
  TextFile& getLine(Str& s);
  TextFile& getLine(Str8& s);
  Bool end() const { return f.end(); }
  // Appends to s the characters from the position on for which plain(c)
  // holds, stopping before the first other one (left for getChar) or at the
  // end. Runs of characters that take one byte (Ansi, ASCII in UTF-8) or one
  // unit (UTF-16) are taken from the File's memory or buffer at once, the
  // string's room growing at least twofold, so long texts read in linear
  // time; anything else ends the run.
  template <typename Plain> void appendRun(Str& s, Plain plain);

  // Writing. LF writes the line end; CR is dropped while line ends are CR LF.
  TextFile& putChar(Char c);
  TextFile& putChar(Char8 c);
  TextFile& putText(const Str& text);
  TextFile& endLine();    // CR LF, or LF alone
  TextFile& startLine();  // the indentation of the current depth

 private:
  void defaults();
};

template <typename Plain> void TextFile::appendRun(Str& s, Plain plain) {
  // Which bytes end a run, in each 8-bit encoding, made once for each kind
  // of run from its test (so the test is a lambda without captures).
  static_assert(std::is_empty_v<Plain>, "appendRun takes a lambda without captures");
  struct Stops {
    Bool ansi[256], utf8[256];
  };
  static const Stops stops = [] {
    CharTablesCheck();
    Stops t;
    for (Int b = 0; b < 256; b++) {
      t.ansi[b] = !Plain{}(Char8To16[b]);
      t.utf8[b] = b >= 0x80 || !Plain{}(Char(b));  // ASCII is the same in the code page
    }
    return t;
  }();
  for (;;) {
    Int left = f.spanLeft();
    if (left <= 0) return;
    const Byte* p = f.readSpan(left);
    Int n = 0;
    if (encoding == TextEncoding::Utf16) {
      Int units = left / 2;
      while (n < units && plain(Char(p[2 * n] | (p[2 * n + 1] << 8)))) n++;
      if (n && s.length() + n >= s.max()) s.reserve(Max(s.length() + n, s.length() * 2));
      for (Int i = 0; i < n; i++) s += Char(p[2 * i] | (p[2 * i + 1] << 8));
      f.skipSpan(2 * n);
      if (n < units || !units) return;
    } else {
      const Bool* stop = (encoding == TextEncoding::Ansi) ? stops.ansi : stops.utf8;
      // Eight bytes are tested with one branch: a long run costs a table
      // look-up per byte and little else.
      while (n + 8 <= left && !(stop[p[n]] | stop[p[n + 1]] | stop[p[n + 2]] | stop[p[n + 3]] | stop[p[n + 4]] |
                                stop[p[n + 5]] | stop[p[n + 6]] | stop[p[n + 7]]))
        n += 8;
      while (n < left && !stop[p[n]]) n++;
      if (n && s.length() + n >= s.max()) s.reserve(Max(s.length() + n, s.length() * 2));
      if (n) {
        s.append(reinterpret_cast<CChar8*>(p), n);
        f.skipSpan(n);
      }
      if (n < left) return;
    }
  }
}

} // namespace ZR
