#pragma once
// TextFile: text over a File in one of the engine's encodings. Reading
// detects the encoding from the byte-order mark; writing puts the mark at the
// start of a new file, turns line ends into CR LF and keeps an indentation
// depth for structured output.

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

  // Writing. LF writes the line end; CR is dropped while line ends are CR LF.
  TextFile& putChar(Char c);
  TextFile& putChar(Char8 c);
  TextFile& putText(const Str& text);
  TextFile& endLine();    // CR LF, or LF alone
  TextFile& startLine();  // the indentation of the current depth

 private:
  void defaults();
};

} // namespace ZR
