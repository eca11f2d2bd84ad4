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
