#pragma once
// Cutting a text into pieces: at a separator character, or into the word and
// sign tokens of simple parsers. The output may be any container of strings.

#include "core/mem_p.h"
#include "core/str.h"

namespace ZR {

// n separators give n + 1 pieces; an empty text gives one empty piece and
// neighbouring separators give empty pieces.
void Split(Memp<Str> out, const Str& text, Char separator);
Memc<Str> Split(const Str& text, Char separator);  // the pieces in a new array

// Runs of word characters (letters, digits, '_', code units from 128 up) are
// tokens; every sign is a token of its own; spaces and control characters
// only separate. "a_b+=7 c" gives a_b, +, =, 7, c.
void Tokenize(Memp<Str> out, const Str& text);

} // namespace ZR
