#pragma once
// Searching and rewriting text: characters and texts found with a case flag
// and a whole-word flag, replacement, white-space skipping and case change.
//
// Whole words: when the searched text starts with a word character (letter,
// digit, '_', any code unit from 128 up) the character before a match must
// not be one; when it ends with a word character, neither may the character
// after the match. Searched texts bounded by signs ignore the flag.

#include "core/str.h"
#include "core/types.h"

namespace ZR {

// The skip-th (from 0) occurrence of c; c = 0 is never found.
CChar*  TextPos(CChar* text, Char c, Int skip = 0);
CChar8* TextPos(CChar8* text, Char8 c, Int skip = 0);
Int     TextIndex(CChar* text, Char c, Int skip = 0);   // -1 when absent
Int     TextIndex(CChar8* text, Char8 c, Int skip = 0);
Bool    HasChar(CChar* text, Char c);

// The skip-th match of find (matches may overlap); -1 / null when there is
// none, or when find is null or empty.
Int     TextIndex(CChar8* text, CChar8* find, Int skip = 0, Bool case_sensitive = false, Bool whole_word = false);
CChar8* TextPos(CChar8* text, CChar8* find, Int skip = 0, Bool case_sensitive = false, Bool whole_word = false);

// True when find occurs; an empty find always does, a null text never.
Bool Contains(CChar* text, CChar* find, Bool case_sensitive = false, Bool whole_word = false);
// True when any of the space-separated words occurs.
Bool ContainsAny(CChar* text, CChar* words, Bool case_sensitive = false, Bool whole_word = false);

// Every match of from replaced by to.
Str Replace(const Str& text, const Str& from, const Str& to, Bool case_sensitive = false, Bool whole_word = false);

// Leading TAB, LF, CR and spaces skipped.
Str     SkipWhite(const Str& text);
CChar*  SkipWhite(CChar* text);   // null gives null
CChar8* SkipWhite(CChar8* text);

Str ToLower(const Str& text);  // exactly length + 1, no buffer when empty

// Key names of the characters that have one: "Space", "Tilde"; else null.
CChar8* KeyCharName(Char c);

} // namespace ZR
