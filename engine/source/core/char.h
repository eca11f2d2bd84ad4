#pragma once
// Character knowledge of the engine: the code-page, case, order and flag
// tables, the character classes read from them, and the text comparisons
// used for sorting and name lookup everywhere.
//
// The tables are built once per process (from a static initialiser, or by
// the first function that needs them if an earlier static initialiser gets
// there first) and are only read afterwards.

#include "core/types.h"

namespace ZR {

// Bits of the flag table.
namespace CharFlag {
enum : Byte {
  BinDigit  = 0x01,  // '0' '1'
  Digit     = 0x02,  // '0'..'9'
  Hex       = 0x04,  // '0'..'9' 'a'..'f' 'A'..'F'
  Sign      = 0x08,  // printable ASCII that is neither letter, digit nor space ('_' included)
  Letter    = 0x10,  // cased letters, every code unit from 128 up, and '_'
  Upper     = 0x20,  // code units that the lower-case table changes
  Space     = 0x40,  // ' ' only
  NotLetter = 0x80,  // everything without Letter, and '_'
};
}

// Character class. Note that `CharType` is also the name of the function that
// reads it; `CharType::Word` still names the value, and a variable of the
// class is declared as `enum CharType`.
enum class CharType : Byte {
  Other = 0,  // control characters and the like
  Word  = 1,  // letters (all code units >= 128), digits, '_'
  Space = 2,
  Sign  = 3,
};

// The seven tables. Read them through the functions below unless the
// tables are known to exist (CharTablesBuilt).
extern Char   Char8To16[256];     // byte -> UTF-16 code unit (Windows-1252)
extern Char8  Char16To8[65536];   // code unit -> byte, '?' where the code page has none
extern Char   CharLowerTable[65536];
extern Char   CharUpperTable[65536];
extern UShort CharOrder[65536];   // alphabetical rank; equal ranks compare equal without case
extern UShort CharOrder8[256];    // rank of each byte (the rank of its wide form)
extern Byte   CharFlagTable[65536];
extern Bool   CharTablesBuilt;

void InitCharTables();
inline void CharTablesCheck() { if (!CharTablesBuilt) InitCharTables(); }

inline Char   Char8To16Fast(Char8 c) { return Char8To16[Byte(c)]; }   // tables must exist
inline Char8  Char16To8Fast(Char c) { return Char16To8[c]; }
inline Char   Char8To16Safe(Char8 c) { CharTablesCheck(); return Char8To16[Byte(c)]; }
inline Char8  Char16To8Safe(Char c) { CharTablesCheck(); return Char16To8[c]; }

// Character classes.
enum CharType CharType(Char c);
inline enum CharType CharType(Char8 c) { return CharType(Char8To16Safe(c)); }
Byte CharFlags(Char c);
inline Byte CharFlags(Char8 c) { return CharFlags(Char8To16Safe(c)); }
// Flags of both characters or-ed together. Reads the tables without building
// them: text-editing code that runs after start-up only.
inline Byte CharFlagsPair(Char a, Char b) { return CharFlagTable[a] | CharFlagTable[b]; }
inline Byte CharFlagsPair(Char8 a, Char8 b) { return CharFlagTable[Char8To16[Byte(a)]] | CharFlagTable[Char8To16[Byte(b)]]; }

Int HexDigitValue(Char c);  // 0..15, or -1
inline Bool IsWhite(Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline Bool IsDigit(Char c) { return c >= '0' && c <= '9'; }

Char ToLower(Char c);
Char ToUpper(Char c);

// Three-way comparisons (-1, 0, 1); a null text equals an empty one.
Int Compare(CChar8* a, CChar8* b, Bool case_sensitive = false);
Int Compare(CChar8* a, CChar*  b, Bool case_sensitive = false);
Int Compare(CChar*  a, CChar8* b, Bool case_sensitive = false);
Int Compare(CChar*  a, CChar*  b, Bool case_sensitive = false);

// Digit runs compare by their length first, then digit by digit.
Int CompareNatural(CChar8* a, CChar8* b, Bool case_sensitive = false);
Int CompareNatural(CChar*  a, CChar*  b, Bool case_sensitive = false);

// '/' and '\' compare alike and one trailing separator is ignored.
Int ComparePath(CChar* a, CChar* b, Bool case_sensitive = false);

Bool EqualChar(Char c, Char8 c8, Bool case_sensitive = false);
Bool EqualCS(Char8 a, Char b);  // b equals the widened a

// text begins with start; with whole_word a start ending in a word character
// must not be followed by another word character.
Bool Starts(CChar8* text, CChar8* start, Bool case_sensitive = false, Bool whole_word = false);
Bool Starts(CChar*  text, CChar*  start, Bool case_sensitive = false, Bool whole_word = false);
Bool Starts(CChar*  text, CChar8* start, Bool case_sensitive = false, Bool whole_word = false);

// start is a leading run of whole components of path (no case).
Bool StartsPath(CChar* path, CChar* start);
// The part of path after its leading folder start, or null.
CChar* AfterPath(CChar* path, CChar* start);
// path relative to the folder start: path itself when start is not its
// leading folder, null when nothing follows the folder.
CChar8* RelativePath(CChar8* path, CChar8* start);
CChar*  RelativePath(CChar*  path, CChar*  start);

} // namespace ZR
