/*
 * Decides whether a text may serve as an account name or a password, keeping no state between
 * calls. isValidName is a chain of tests, each able to refuse the name alone, with classOf and
 * countWords finding its words. isValidPassword and PasswordFault apply the same limits
 * separately, so a change to one must be made in the other.
 */
#include "game/windows/account_rules.h"

#include "core/char.h"
#include "core/text_search.h"
#include "core/util.h"
#include "game/windows/hidden_characters.h"

namespace gui {
using namespace ZR;

namespace {

enum class NameClass { Word, Space, Symbol, Other };

NameClass classOf(Char c) {
  if (c > 127 || c == u'_' || (c >= u'0' && c <= u'9')) return NameClass::Word;
  // A character that either case conversion changes is a letter; only ASCII gets this far.
  if (ToLower(c) != c || ToUpper(c) != c) return NameClass::Word;
  if (c == u' ') return NameClass::Space;
  // Printable ASCII that is neither a letter, a digit nor '_': 31 symbols.
  if (c > 32 && c < 127) return NameClass::Symbol;
  return NameClass::Other;
}

// Runs of word characters are one word each, every symbol is a word of its
// own, spaces and other characters only end the current word.
Int countWords(const Str& text) {
  // "ab-c" counts 3 and an empty text 0, while " bob" still counts 1.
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

} // namespace

Bool isValidName(const Str& name) {
  if (hasHiddenCharacter(name)) return false;
  if (countWords(name) != 1) return false;
  if (name.length() < 1 || name.length() > 32) return false;
  // The word count lets a leading space through, and a lone "." as one symbol. The length test
  // above ensures that there is a first character.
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
  // Length is tested first, so "abc" is told about its 3 characters and not yet about the missing
  // digit.
  if (n < 8 || n > 16)
    return Str(u"The password has ") + n + (n == 1 ? u" character" : u" characters") + u": " + PasswordRule;
  if (!HasDigit(password)) return Str(u"The password has no digit: ") + PasswordRule;
  if (!HasCapital(password)) return Str(u"The password has no capital letter: ") + PasswordRule;
  return Str();
}

} // namespace gui
