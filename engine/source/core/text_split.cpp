/*
 * Both cutters clear the output, then walk the text once, growing its newest element until a
 * separator or a change of character kind calls for another.
 */
#include "core/text_split.h"

namespace ZR {

void Split(Memp<Str> out, const Str& text, Char separator) {
  out.clear();
  Str* piece = &out.New();
  for (Int i = 0; i < text.length(); i++) {
    Char c = text[i];
    if (c == separator) piece = &out.New();
    else *piece += c;
  }
}

Memc<Str> Split(const Str& text, Char separator) {
  Memc<Str> pieces;
  Split(pieces, text, separator);
  return pieces;
}

void Tokenize(Memp<Str> out, const Str& text) {
  out.clear();
  enum CharType state = CharType::Other;
  for (Int i = 0; i < text.length(); i++) {
    Char c = text[i];
    enum CharType type = CharType(c);
    switch (type) {
      case CharType::Word:
        if (state == CharType::Word) out.last() += c;
        else out.New() = c;
        break;
      case CharType::Sign: out.New() = c; break;
      default: break;  // spaces and control characters only end a word
    }
    // Spaces are remembered too, so the next word character opens a new token: "a b" gives a and
    // b, not ab.
    state = type;
  }
}

} // namespace ZR
