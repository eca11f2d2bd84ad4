/*
 * Searches, replaces and skips over zero-terminated 16-bit and 8-bit text, with templates where
 * both widths are offered. Text searches go through Finder, which works out the whole-word
 * conditions once and then tests single positions; FindT and Replace walk the text and keep track
 * of the preceding character for it. Comparison without case uses ranks from the character tables,
 * so CharTablesCheck runs before they are read.
 */
#include "core/text_search.h"

#include "core/char.h"
#include "core/text.h"

namespace ZR {

/******************************************************************************/
// Single characters.

template <typename T>
static const T* TextPosT(const T* text, T c, Int skip) {
  if (!text || !c) return nullptr;
  // skip drops only on a hit: for 'b' in "abcb" with skip 1, the hit at 1 lowers it to 0 and the
  // hit at 3 is returned.
  for (; *text; text++)
    if (*text == c && !skip--) return text;
  return nullptr;
}

CChar*  TextPos(CChar* text, Char c, Int skip) { return TextPosT(text, c, skip); }
CChar8* TextPos(CChar8* text, Char8 c, Int skip) { return TextPosT(text, c, skip); }

Int TextIndex(CChar* text, Char c, Int skip) {
  CChar* p = TextPos(text, c, skip);
  return p ? Int(p - text) : -1;
}
Int TextIndex(CChar8* text, Char8 c, Int skip) {
  CChar8* p = TextPos(text, c, skip);
  return p ? Int(p - text) : -1;
}

Bool HasChar(CChar* text, Char c) { return TextPos(text, c) != nullptr; }

/******************************************************************************/
// Texts.

namespace {
inline UInt Code(Char c) { return c; }
inline UInt Code(Char8 c) { return Byte(c); }
inline UInt Rank(Char c) { return CharOrder[c]; }
// The cast keeps codes from 128 up from indexing below the table where Char8 is signed.
inline UInt Rank(Char8 c) { return CharOrder8[Byte(c)]; }
inline Bool Word(Char c) { return CharType(c) == CharType::Word; }
inline Bool Word(Char8 c) { return CharType(Char8To16[Byte(c)]) == CharType::Word; }

// A searched text with its whole-word conditions worked out once.
template <typename T> struct Finder {
  // Not copied: the searched text must outlive the Finder.
  const T* find;
  Int length;
  Bool case_sensitive, word_before, word_after;

  Finder(const T* f, Bool cs, Bool whole_word) : find(f), length(0), case_sensitive(cs) {
    CharTablesCheck();
    while (find[length]) length++;
    word_before = whole_word && length && Word(find[0]);
    word_after = whole_word && length && Word(find[length - 1]);
  }

  // The whole of find at text, with the first character tested by rank first.
  Bool matchAt(const T* text) const {
    if (Rank(text[0]) != Rank(find[0])) return false;
    if (case_sensitive) {
      // Equal ranks need not mean equal codes, so this loop tests character 0 again; the one
      // without case can start at 1.
      for (Int i = 0; i < length; i++)
        if (Code(text[i]) != Code(find[i])) return false;
    } else {
      for (Int i = 1; i < length; i++)
        if (Rank(text[i]) != Rank(find[i])) return false;
    }
    return true;
  }

  // prev is the character before the match (0 for none).
  Bool allowed(T prev, const T* match) const {
    if (word_before && prev && Word(prev)) return false;
    if (word_after && Word(match[length])) return false;
    return true;
  }
};

template <typename T>
const T* FindT(const T* text, const T* find, Int skip, Bool case_sensitive, Bool whole_word) {
  if (!text || !find || !*find) return nullptr;
  Finder<T> f(find, case_sensitive, whole_word);
  // Advances one character even after a skipped match: "aa" in "aaa" is found at 0, and at 1 with
  // skip 1. A match refused by the whole-word test does not use up skip.
  for (T prev = 0; *text; prev = *text++)
    if (f.matchAt(text) && f.allowed(prev, text) && !skip--) return text;
  return nullptr;
}
} // namespace

CChar8* TextPos(CChar8* text, CChar8* find, Int skip, Bool cs, Bool ww) { return FindT(text, find, skip, cs, ww); }

Int TextIndex(CChar8* text, CChar8* find, Int skip, Bool cs, Bool ww) {
  CChar8* p = FindT(text, find, skip, cs, ww);
  return p ? Int(p - text) : -1;
}

Bool Contains(CChar* text, CChar* find, Bool cs, Bool ww) {
  if (!text || !find) return false;
  // FindT reports nothing for an empty find, so that case is answered here.
  if (!*find) return true;
  return FindT(text, find, 0, cs, ww) != nullptr;
}

Bool ContainsAny(CChar* text, CChar* words, Bool cs, Bool ww) {
  if (!text || !words) return false;
  Str word;
  for (CChar* w = words;; w++) {
    if (*w == ' ' || !*w) {
      // Tested before the end check so that the last word counts too. Empty words from doubled
      // spaces are passed over, since Contains would accept them.
      if (word.is() && Contains(text, word(), cs, ww)) return true;
      if (!*w) return false;
      word.clear();
    } else {
      word += *w;
    }
  }
}

Str Replace(const Str& text, const Str& from, const Str& to, Bool cs, Bool ww) {
  if (!text.is() || !from.is()) return text;
  Finder<Char> f(from(), cs, ww);
  Str result;
  Char prev = 0;
  for (CChar* t = text(); *t;) {
    if (f.matchAt(t) && f.allowed(prev, t)) {
      result += to;
      // Jumping the whole match keeps replacements from overlapping: "aa" to "b" turns "aaa" into
      // "ba".
      t += f.length;
      prev = 0;  // a match right after a replaced one is never refused for its left side
    } else {
      prev = *t++;
      result += prev;
    }
  }
  return result;
}

/******************************************************************************/

template <typename T> static const T* SkipWhiteT(const T* text) {
  if (text)
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') text++;
  return text;
}

CChar*  SkipWhite(CChar* text) { return SkipWhiteT(text); }
CChar8* SkipWhite(CChar8* text) { return SkipWhiteT(text); }
Str     SkipWhite(const Str& text) { return Str(SkipWhite(text())); }

Str ToLower(const Str& text) {
  Str result(text);
  CharTablesCheck();
  // One unit maps to one unit, so the copy is rewritten in place and keeps its length.
  for (Int i = 0; i < result.length(); i++) result.data()[i] = CharLowerTable[result.data()[i]];
  return result;
}

CChar8* KeyCharName(Char c) {
  if (c == ' ') return "Space";
  if (c == '`') return "Tilde";
  return nullptr;
}

} // namespace ZR
