// The name and password rules as tables of typed texts.

#include <gtest/gtest.h>

#include <string>

#include "game/windows/account_rules.h"

namespace ZR {
namespace {

Str text(const std::u16string& s) { return Str(s.c_str()); }

struct Case {
  std::u16string text;
  Bool valid;
};

TEST(AccountRules, NameRule) {
  const Case cases[] = {
      {u"", false},
      {std::u16string(32, u'a'), true},
      {std::u16string(33, u'a'), false},
      {u"two words", false},
      {u"joined_by_underscore", true},
      {u"a-b", false},       // three words
      {u"-", true},          // one symbol is one word
      {u".", false},         // starts with a full stop
      {u"@", false},
      {u"a@", false},        // two words
      {u".name", false},
      {u" name", false},
      {u"name ", false},     // cleaned file name drops the space
      {u"Zo\u00EB", true},   // accented letters are word characters
      {u"\u00C9mile", true},
      {u"ab\u0007cd", false},  // a control character splits the word
      {u"ab\tcd", false},
      {u"\U0001F600", true},  // a surrogate pair: two word units
      {u"Player42", true},
      {u"a/b", false},
      {u"a\\b", false},
      {u"a.b", false},
      {u"Name!", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gui::isValidName(text(c.text)), c.valid) << std::string(c.text.begin(), c.text.end());
}

// Every kind of blank, control, format and ignorable character, and half
// of a surrogate pair alone, at the start, at the end and inside an
// otherwise valid name: each would let a second "alice" read like the
// first.
TEST(AccountRules, NamesWithHiddenCharactersAnywhereAreRefused) {
  const std::u16string hidden[] = {
      u"\u0001", u"\u0009", u"\u001F", u"\u007F", u"\u0080", u"\u0085", u"\u009F",  // C0, DEL, C1
      u" ", u"\u00A0", u"\u1680", u"\u2000", u"\u2005", u"\u200A", u"\u202F", u"\u205F",
      u"\u3000",                                                                       // blanks
      u"\u2028", u"\u2029",                                                            // line, paragraph
      u"\u00AD", u"\u061C", u"\u180E", u"\u200B", u"\u200C", u"\u200D", u"\u200E", u"\u200F",
      u"\u202A", u"\u202E", u"\u2060", u"\u2063", u"\u2066", u"\u2069", u"\uFEFF", u"\uFFF9",
      u"\U000E0001", u"\U000E0041", u"\U0001D173",                                   // format
      u"\u115F", u"\u3164", u"\uFFA0",                                                 // Hangul fillers
      // Ignorable: combining grapheme joiner, variation selectors (one a pair),
      // Mongolian selector, Khmer inherent vowel, a reserved code point.
      u"\u034F", u"\uFE00", u"\uFE0F", u"\U000E0100", u"\u180B", u"\u17B4", u"\u2065",
      u"\u2800", u"\uFFFC", u"\uFFFD",                                                 // blank, replacements
      u"\xD83D", u"\xDE00",                                                             // a pair's half alone
  };
  for (const std::u16string& h : hidden)
    for (const std::u16string& name : {h + u"alice", u"alice" + h, u"ali" + h + u"ce"}) {
      SCOPED_TRACE(::testing::Message() << "unit " << std::hex << Int(h[0]) << " at " << name.find(h));
      EXPECT_FALSE(gui::isValidName(text(name)));
    }
  // Their neighbours that show stay word characters.
  for (const char16_t* shown : {u"alice\u00A1", u"\u00AEalice", u"ali\u2010ce", u"alice\u3001", u"\u1681x", u"a\u2070",
                                u"alice\u034E", u"alice\u2801", u"alice\u17B6", u"\u3165alice", u"alice\U0001D15A"})
    EXPECT_TRUE(gui::isValidName(text(shown))) << Str8(Str(shown))();
}

TEST(AccountRules, SurrogatePairCountsTwoUnitsTowardsTheLimit) {
  std::u16string thirty(30, u'a');
  EXPECT_TRUE(gui::isValidName(text(thirty + u"\U0001F600")));         // 32 units
  EXPECT_FALSE(gui::isValidName(text(thirty + u"a\U0001F600")));       // 33 units
}

TEST(AccountRules, PasswordRule) {
  const Case cases[] = {
      {u"abcdefgH1", true},          // nine, one upper, one digit
      {u"abcdefgh1", false},         // lower-casing changes nothing
      {u"ABCDEFGH", false},          // no digit
      {u"aB1cd", false},             // five
      {u"Ab1", false},
      {u"1234567A", true},           // digits and one upper, no lower
      {u"Abcdefg1", true},           // 8
      {u"Abcdefghijklmn1", true},    // 15
      {u"Abcdefghijklmno1", true},   // 16
      {u"Abcdefghijklmnop1", false}, // 17
      {u"\u00C9bcdefg1", true},      // an accented capital counts as upper-case
      {u"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gui::isValidPassword(text(c.text)), c.valid) << std::string(c.text.begin(), c.text.end());
}

} // namespace
} // namespace ZR
