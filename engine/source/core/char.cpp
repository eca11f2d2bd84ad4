#include "core/char.h"
#include "core/global_order.h"

namespace ZR {

Char   Char8To16[256];
Char8  Char16To8[65536];
Char   CharLowerTable[65536];
Char   CharUpperTable[65536];
UShort CharOrder[65536];
UShort CharOrder8[256];
Byte   CharFlagTable[65536];
Bool   CharTablesBuilt;

// The 8-bit code page is fixed to Windows-1252 (Western European): bytes
// 0x00-0x7F and 0xA0-0xFF are the same code points, 0x80-0x9F hold the
// typographic extras below. The five bytes that Windows-1252 leaves
// undefined (0 below) map to the code unit of their own value.
static const Char CodePage1252High[32] = {
  0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

static Char CodePageToWide(Int n) {
  if (n >= 0x80 && n < 0xA0) return CodePage1252High[n - 0x80];
  return Char(n);
}

// Case pairs beyond ASCII, as ranges of (upper first, lower first, count).
struct CasePairs { UShort upper, lower, count; };
static const CasePairs CaseRanges[] = {
  {0x00C0, 0x00E0, 23},  // À..Ö  à..ö
  {0x00D8, 0x00F8, 6},   // Ø..Ý  ø..ý
  {0x0104, 0x0105, 1},   // Ą ą
  {0x0106, 0x0107, 1},   // Ć ć
  {0x0118, 0x0119, 1},   // Ę ę
  {0x0141, 0x0142, 1},   // Ł ł
  {0x0143, 0x0144, 1},   // Ń ń
  {0x0154, 0x0155, 1},   // Ŕ ŕ
  {0x015A, 0x015B, 1},   // Ś ś
  {0x0179, 0x017A, 1},   // Ź ź
  {0x017B, 0x017C, 1},   // Ż ż
  {0x0391, 0x03B1, 17},  // Greek Α..Ρ  α..ρ
  {0x03A3, 0x03C3, 7},   // Greek Σ..Ω  σ..ω (final sigma has no pair)
  {0x0410, 0x0430, 32},  // Cyrillic А..Я  а..я
  {0x0401, 0x0451, 1},   // Ё ё
  {0x1E9E, 0x00DF, 1},   // ẞ ß
};

// Alphabetical order: every row is one rank; letter rows hold the capital
// and the small form. Rank 82 is left out on purpose (it was never given).
struct OrderRow { UShort rank; Char a, b; };
static const OrderRow OrderRows[] = {
  {1, '\r', 0}, {2, '\n', 0},
  {3, '/', 0}, {4, '\\', 0}, {5, '|', 0}, {6, '.', 0}, {7, ',', 0}, {8, '!', 0}, {9, '@', 0},
  {10, '#', 0}, {11, '$', 0}, {12, '%', 0}, {13, '^', 0}, {14, '&', 0}, {15, '*', 0},
  {16, '(', 0}, {17, ')', 0}, {18, '[', 0}, {19, ']', 0}, {20, '{', 0}, {21, '}', 0},
  {22, '<', 0}, {23, '>', 0}, {24, '~', 0}, {25, '-', 0}, {26, '+', 0}, {27, '=', 0},
  {28, ';', 0}, {29, ':', 0}, {30, '\'', 0}, {31, '"', 0}, {32, '?', 0},
  {33, ' ', 0}, {34, '_', 0},
  {35, '0', 0}, {36, '1', 0}, {37, '2', 0}, {38, '3', 0}, {39, '4', 0},
  {40, '5', 0}, {41, '6', 0}, {42, '7', 0}, {43, '8', 0}, {44, '9', 0},
  {45, 'A', 'a'}, {46, 0x0104, 0x0105},
  {47, 0x00C0, 0x00E0}, {48, 0x00C1, 0x00E1}, {49, 0x00C2, 0x00E2}, {50, 0x00C3, 0x00E3},
  {51, 0x00C4, 0x00E4}, {52, 0x00C5, 0x00E5}, {53, 0x00C6, 0x00E6},
  {54, 'B', 'b'}, {55, 'C', 'c'}, {56, 0x0106, 0x0107}, {57, 0x00C7, 0x00E7},
  {58, 'D', 'd'}, {59, 'E', 'e'}, {60, 0x0118, 0x0119},
  {61, 0x00C8, 0x00E8}, {62, 0x00C9, 0x00E9}, {63, 0x00CA, 0x00EA}, {64, 0x00CB, 0x00EB},
  {65, 'F', 'f'}, {66, 'G', 'g'}, {67, 'H', 'h'}, {68, 'I', 'i'},
  {69, 0x00CC, 0x00EC}, {70, 0x00CD, 0x00ED}, {71, 0x00CE, 0x00EE}, {72, 0x00CF, 0x00EF},
  {73, 'J', 'j'}, {74, 'K', 'k'}, {75, 'L', 'l'}, {76, 0x0141, 0x0142},
  {77, 'M', 'm'}, {78, 'N', 'n'}, {79, 0x0143, 0x0144}, {80, 0x00D1, 0x00F1},
  {81, 'O', 'o'},
  {83, 0x00D2, 0x00F2}, {84, 0x00D3, 0x00F3}, {85, 0x00D4, 0x00F4}, {86, 0x00D5, 0x00F5},
  {87, 0x00D6, 0x00F6}, {88, 0x00D8, 0x00F8},
  {89, 'P', 'p'}, {90, 'Q', 'q'}, {91, 'R', 'r'}, {92, 0x0154, 0x0155},
  {93, 'S', 's'}, {94, 0x015A, 0x015B}, {95, 0x00DF, 0x1E9E},
  {96, 'T', 't'}, {97, 'U', 'u'},
  {98, 0x00D9, 0x00F9}, {99, 0x00DA, 0x00FA}, {100, 0x00DB, 0x00FB}, {101, 0x00DC, 0x00FC},
  {102, 'V', 'v'}, {103, 'W', 'w'}, {104, 'X', 'x'}, {105, 'Y', 'y'},
  {106, 0x00DD, 0x00FD}, {107, 'Z', 'z'}, {108, 0x017B, 0x017C}, {109, 0x0179, 0x017A},
};

void InitCharTables() {
  // Code page, both ways; from the top down so that the lower byte wins
  // when two bytes give the same code unit.
  for (Int c = 0; c < 65536; c++) Char16To8[c] = '?';
  for (Int n = 255; n >= 0; n--) {
    Char c = CodePageToWide(n);
    if (c == '?' || c == 0) c = Char(n);
    Char8To16[n] = c;
    Char16To8[c] = Char8(n);
  }

  // Case.
  for (Int c = 0; c < 65536; c++) CharLowerTable[c] = CharUpperTable[c] = Char(c);
  for (Int c = 'A'; c <= 'Z'; c++) { CharLowerTable[c] = Char(c + 32); CharUpperTable[c + 32] = Char(c); }
  for (const CasePairs& r : CaseRanges)
    for (Int i = 0; i < r.count; i++) {
      CharLowerTable[r.upper + i] = Char(r.lower + i);
      CharUpperTable[r.lower + i] = Char(r.upper + i);
    }

  // Order: the listed characters first, then everything else by code unit.
  for (Int c = 0; c < 65536; c++) CharOrder[c] = 0;
  for (const OrderRow& r : OrderRows) {
    CharOrder[r.a] = r.rank;
    if (r.b) CharOrder[r.b] = r.rank;
  }
  Int rank = 110;
  for (Int c = 1; c < 65536; c++)
    if (!CharOrder[c]) CharOrder[c] = UShort(rank++);
  for (Int n = 0; n < 256; n++) CharOrder8[n] = CharOrder[Char8To16[n]];

  // Flags.
  for (Int c = 0; c < 65536; c++) CharFlagTable[c] = 0;
  CharFlagTable[u' '] |= CharFlag::Space;
  CharFlagTable[u'_'] |= CharFlag::Letter | CharFlag::Sign;
  CharFlagTable[u'0'] |= CharFlag::BinDigit;
  CharFlagTable[u'1'] |= CharFlag::BinDigit;
  for (Int c = '0'; c <= '9'; c++) CharFlagTable[c] |= CharFlag::Digit | CharFlag::Hex;
  for (Int c = 'a'; c <= 'f'; c++) { CharFlagTable[c] |= CharFlag::Hex; CharFlagTable[c - 32] |= CharFlag::Hex; }
  for (Int c = 0x21; c <= 0x7E; c++)
    if ((c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B))
      CharFlagTable[c] |= CharFlag::Sign;
  for (Int c = 65535; c >= 0; c--) {
    Byte& f = CharFlagTable[c];
    if (CharLowerTable[c] != c) f |= CharFlag::Letter | CharFlag::Upper;
    else if (CharUpperTable[c] != c || c >= 128) f |= CharFlag::Letter;
    if (!(f & CharFlag::Letter) || c == '_') f |= CharFlag::NotLetter;
  }

  CharTablesBuilt = true;
}

// Built before the entry point, before any second thread exists.
static const GlobalStep CharTablesAtStart ZR_GLOBAL(CharTables) = (CharTablesCheck(), true);
ZR_GLOBAL_MARK(CharTables);

/******************************************************************************/
// Classes.

enum CharType CharType(Char c) {
  Byte f = CharFlags(c);
  if (f & (CharFlag::Letter | CharFlag::Digit)) return CharType::Word;
  if (f & CharFlag::Space) return CharType::Space;
  if (f & CharFlag::Sign) return CharType::Sign;
  return CharType::Other;
}

Byte CharFlags(Char c) { CharTablesCheck(); return CharFlagTable[c]; }

Int HexDigitValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Char ToLower(Char c) { CharTablesCheck(); return CharLowerTable[c]; }
Char ToUpper(Char c) { CharTablesCheck(); return CharUpperTable[c]; }

/******************************************************************************/
// Comparisons. Each text width has a code (wide: the code unit, 8-bit in a
// mixed compare: the widened byte) and a rank; two 8-bit texts compare their
// raw bytes.

namespace {
struct Wide {
  static UInt Code(Char c) { return c; }
  static UInt Rank(Char c) { return CharOrder[c]; }
};
struct Narrow {  // 8-bit text against 8-bit text
  static UInt Code(Char8 c) { return Byte(c); }
  static UInt Rank(Char8 c) { return CharOrder8[Byte(c)]; }
};
struct Widened {  // 8-bit text against wide text
  static UInt Code(Char8 c) { return Char8To16[Byte(c)]; }
  static UInt Rank(Char8 c) { return CharOrder8[Byte(c)]; }
};

inline Int Sign3(UInt a, UInt b) { return (a < b) ? -1 : 1; }

// Null handling shared by the comparisons; true when it decided.
template <typename TA, typename TB>
inline Bool CompareNulls(const TA* a, const TB* b, Int& result) {
  if (!a) { result = (!b || !*b) ? 0 : -1; return true; }
  if (!b) { result = *a ? 1 : 0; return true; }
  return false;
}

template <typename A, typename B, typename TA, typename TB>
Int CompareT(const TA* a, const TB* b, Bool case_sensitive) {
  Int result;
  if (CompareNulls(a, b, result)) return result;
  CharTablesCheck();
  if (case_sensitive) {
    for (;; a++, b++) {
      UInt x = A::Code(*a), y = B::Code(*b);
      if (x != y) return Sign3(x, y);
      if (!x) return 0;
    }
  }
  // Equal code units have equal ranks: the tables are read only where the
  // texts differ (the terminator alone has rank 0).
  for (;; a++, b++) {
    UInt ca = A::Code(*a), cb = B::Code(*b);
    if (ca == cb) {
      if (!ca) return 0;
      continue;
    }
    UInt x = A::Rank(*a), y = B::Rank(*b);
    if (x != y) return Sign3(x, y);
    if (!x) return 0;
  }
}

template <typename T> inline Bool Digit(T c) { return c >= '0' && c <= '9'; }

template <typename A, typename T>
Int CompareNaturalT(const T* a, const T* b, Bool case_sensitive) {
  Int result;
  if (CompareNulls(a, b, result)) return result;
  CharTablesCheck();
  for (Int i = 0;; i++) {
    UInt x = A::Code(a[i]), y = A::Code(b[i]);
    if (x == y) {
      if (!x) return 0;
      continue;
    }
    if ((Digit(a[i]) && Digit(b[i])) || (i > 0 && Digit(a[i - 1]) && Digit(b[i - 1]))) {
      // Differing digit runs: the longer run is the greater number.
      for (Int j = i;; j++) {
        Bool da = Digit(a[j]), db = Digit(b[j]);
        if (!da) { if (db) return -1; break; }
        if (!db) return 1;
      }
    }
    if (!case_sensitive) { x = A::Rank(a[i]); y = A::Rank(b[i]); }
    if (x != y) return Sign3(x, y);
  }
}

inline Bool IsSep(Char c) { return c == '/' || c == '\\'; }
template <typename T> inline Bool IsSepT(T c) { return c == '/' || c == '\\'; }

template <typename A, typename B, typename TT, typename TS>
Bool StartsT(const TT* text, const TS* start, Bool case_sensitive, Bool whole_word) {
  if (!text || !start) return false;
  if (!*start) return true;
  CharTablesCheck();
  Int i = 0;
  for (; start[i]; i++) {
    Bool equal = case_sensitive ? (A::Code(text[i]) == B::Code(start[i]))
                                : (A::Rank(text[i]) == B::Rank(start[i]));
    if (!equal) return false;
  }
  if (whole_word && CharType(start[i - 1]) == CharType::Word && CharType(text[i]) == CharType::Word) return false;
  return true;
}

template <typename A, typename T>
const T* RelativePathT(const T* path, const T* start) {
  if (!start || !*start || !path) return path;
  CharTablesCheck();
  for (Int i = 0;; i++) {
    T p = path[i], s = start[i];
    if (A::Rank(p) == A::Rank(s)) {
      if (!p) return nullptr;  // path equals start
      continue;
    }
    if (IsSepT(p)) {
      if (IsSepT(s)) continue;
      if (!s) return path + i + 1;  // the rest after the separator (may be empty)
      return path;
    }
    if (!p && IsSepT(s) && !start[i + 1]) return nullptr;  // start is path plus one separator
    if (!s && i > 0 && IsSepT(path[i - 1])) return path + i;  // start ended with a separator
    return path;
  }
}
} // namespace

Int Compare(CChar8* a, CChar8* b, Bool cs) { return CompareT<Narrow, Narrow>(a, b, cs); }
Int Compare(CChar8* a, CChar*  b, Bool cs) { return CompareT<Widened, Wide>(a, b, cs); }
Int Compare(CChar*  a, CChar8* b, Bool cs) { return CompareT<Wide, Widened>(a, b, cs); }
Int Compare(CChar*  a, CChar*  b, Bool cs) { return CompareT<Wide, Wide>(a, b, cs); }

Int CompareNatural(CChar8* a, CChar8* b, Bool cs) { return CompareNaturalT<Narrow>(a, b, cs); }
Int CompareNatural(CChar*  a, CChar*  b, Bool cs) { return CompareNaturalT<Wide>(a, b, cs); }

Int ComparePath(CChar* a, CChar* b, Bool case_sensitive) {
  Int result;
  if (CompareNulls(a, b, result)) return result;
  CharTablesCheck();
  for (;;) {
    Char x = *a++, y = *b++;
    UInt kx = case_sensitive ? UInt(x) : CharOrder[x], ky = case_sensitive ? UInt(y) : CharOrder[y];
    if (kx == ky) {
      if (!x) return 0;
      continue;
    }
    if (IsSep(x)) {
      if (IsSep(y)) continue;
      if (!*a && !y) return 0;  // one trailing separator on the first path
    } else if (IsSep(y)) {
      if (!*b && !x) return 0;  // one trailing separator on the second path
    }
    return Sign3(kx, ky);
  }
}

Bool EqualChar(Char c, Char8 c8, Bool case_sensitive) {
  CharTablesCheck();
  return case_sensitive ? (c == Char8To16[Byte(c8)]) : (CharOrder[c] == CharOrder8[Byte(c8)]);
}

Bool EqualCS(Char8 a, Char b) { return b == Char8To16Safe(a); }

Bool Starts(CChar8* text, CChar8* start, Bool cs, Bool ww) { return StartsT<Narrow, Narrow>(text, start, cs, ww); }
Bool Starts(CChar*  text, CChar*  start, Bool cs, Bool ww) { return StartsT<Wide, Wide>(text, start, cs, ww); }
Bool Starts(CChar*  text, CChar8* start, Bool cs, Bool ww) { return StartsT<Wide, Widened>(text, start, cs, ww); }

Bool StartsPath(CChar* path, CChar* start) {
  if (!start || !*start) return true;
  if (!path) return false;
  CharTablesCheck();
  for (Int i = 0;; i++) {
    Char p = path[i], s = start[i];
    if (CharOrder[p] == CharOrder[s]) {
      if (!p) return true;  // path equals start
      continue;
    }
    if (IsSep(p)) {
      if (IsSep(s)) continue;
      return !s;
    }
    if (IsSep(s) && !start[i + 1] && !p) return true;
    if (s) return false;
    return i > 0 && IsSep(path[i - 1]);
  }
}

CChar* AfterPath(CChar* path, CChar* start) {
  if (!path || !start || !*start) return nullptr;
  CharTablesCheck();
  for (Int i = 0;; i++) {
    Char p = path[i], s = start[i];
    if (CharOrder[p] == CharOrder[s]) {
      if (!p) return nullptr;  // path equals start: nothing after it
      continue;
    }
    if (IsSep(p)) {
      if (IsSep(s)) continue;
      if (!s) return path[i + 1] ? path + i + 1 : nullptr;
      return nullptr;
    }
    if (!s && i > 0 && IsSep(path[i - 1])) return path + i;
    return nullptr;
  }
}

CChar8* RelativePath(CChar8* path, CChar8* start) { return RelativePathT<Narrow>(path, start); }
CChar*  RelativePath(CChar*  path, CChar*  start) { return RelativePathT<Wide>(path, start); }

} // namespace ZR
