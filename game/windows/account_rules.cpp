#include "game/windows/account_rules.h"

#include "core/char.h"
#include "core/text_search.h"
#include "core/util.h"

namespace gui {
using namespace ZR;

namespace {

enum class NameClass { Word, Space, Symbol, Other };

NameClass classOf(Char c) {
  if (c > 127 || c == u'_' || (c >= u'0' && c <= u'9')) return NameClass::Word;
  if (ToLower(c) != c || ToUpper(c) != c) return NameClass::Word;
  if (c == u' ') return NameClass::Space;
  // Printable ASCII that is neither a letter, a digit nor '_': 31 symbols.
  if (c > 32 && c < 127) return NameClass::Symbol;
  return NameClass::Other;
}

// Runs of word characters are one word each, every symbol is a word of its
// own, spaces and other characters only end the current word.
Int countWords(const Str& text) {
  Int words = 0;
  Bool in_word = false;
  for (Int i = 0; i < text.length(); ++i) {
    switch (classOf(text[i])) {
      case NameClass::Word:
        if (!in_word) ++words;
        in_word = true;
        break;
      case NameClass::Symbol:
        ++words;
        in_word = false;
        break;
      default: in_word = false; break;
    }
  }
  return words;
}

Bool sameIgnoringCase(const Str& a, const Str& b) {
  return a.length() == b.length() && Compare(a(), b(), false) == 0;
}

// A character that shows as a blank or as nothing at all, or that steers
// the text round it without showing: a name holding one reads like another
// name in chat and over a head ("alice" with a no-break space after it is
// not "alice", yet looks it). Control characters (C0, DEL, C1), every
// space separator, the line and paragraph separators, format characters
// (zero-width spaces and joiners, direction marks and overrides, the word
// joiner and invisible operators, the byte order mark, tags) and the
// Hangul fillers, which are letters that draw as a blank.
Bool isHiddenCharacter(UInt c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  struct Range {
    UInt first, last;
  };
  static constexpr Range Hidden[] = {
      {0x0020, 0x0020},   {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
      {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
      {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},
      {0x2066, 0x206F},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
      {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Range& r : Hidden)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// Whether any character of the text, a surrogate pair read as the one
// character it stands for, is hidden.
Bool hasHiddenCharacter(const Str& text) {
  for (Int i = 0; i < text.length(); ++i) {
    UInt c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (UInt(text[++i]) - 0xDC00);
    if (isHiddenCharacter(c)) return true;
  }
  return false;
}

} // namespace

Bool isValidName(const Str& name) {
  if (hasHiddenCharacter(name)) return false;
  if (countWords(name) != 1) return false;
  if (name.length() < 1 || name.length() > 32) return false;
  if (name.first() == u' ' || name.first() == u'.') return false;
  if (!sameIgnoringCase(name, GetBase(name))) return false;
  if (!sameIgnoringCase(name, CleanFileName(name))) return false;
  for (Int i = 0; i < name.length(); ++i)
    if (name[i] == u'@') return false;
  return true;
}

namespace {
Bool HasDigit(const Str& password) { return ContainsAny(password(), u"0 1 2 3 4 5 6 7 8 9"); }
Bool HasCapital(const Str& password) { return Compare(password(), ToLower(password)(), true) != 0; }
} // namespace

Bool isValidPassword(const Str& password) {
  return HasDigit(password) && HasCapital(password) && password.length() >= 8 && password.length() <= 16;
}

Str PasswordFault(const Str& password) {
  Int n = password.length();
  if (n < 8 || n > 16)
    return Str(u"The password has ") + n + (n == 1 ? u" character" : u" characters") + u": " + PasswordRule;
  if (!HasDigit(password)) return Str(u"The password has no digit: ") + PasswordRule;
  if (!HasCapital(password)) return Str(u"The password has no capital letter: ") + PasswordRule;
  return Str();
}

} // namespace gui
