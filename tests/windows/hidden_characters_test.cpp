// The hidden-character table held against Unicode's own lists, as the
// unicode-data package ships them (scripts/setup installs it), over every
// code point; and the UTF-16 walk that feeds it whole code points.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/windows/hidden_characters.h"

namespace ZR {
namespace {

constexpr UInt CodePoints = 0x110000;
constexpr const char* UnicodeFolder = "/usr/share/unicode/";

// Marks every code point that one of Unicode's property files ("first..last
// ; value # note" or "one ; value # note" a line) gives the value; returns
// how many lines named it, or -1 when the file can not be read.
Int markProperty(const std::string& file, const std::string& value, std::vector<Bool>& marks) {
  std::ifstream in(UnicodeFolder + file);
  if (!in) return -1;
  auto trim = [](std::string s) {
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t\r") + 1);
    return s;
  };
  Int lines = 0;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::string::size_type semicolon = line.find(';');
    if (semicolon == std::string::npos || trim(line.substr(semicolon + 1)) != value) continue;
    std::string range = trim(line.substr(0, semicolon));
    std::string::size_type dots = range.find("..");
    UInt first = std::stoul(range.substr(0, dots), nullptr, 16);
    UInt last = dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (UInt c = first; c <= last && c < CodePoints; ++c) marks[c] = true;
    ++lines;
  }
  return lines;
}

std::string hex(UInt c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", c);
  return text;
}

// The table is exactly Unicode's default-ignorable, white-space, control
// and format characters and the few that draw as a blank: nothing of those
// lists is missing (a later Unicode file that grows them fails here until
// the table follows), and nothing else is refused.
TEST(HiddenCharacters, TheTableIsUnicodesIgnorableSpaceControlAndFormatSetsWithTheBlankLookingOnes) {
  std::vector<Bool> expected(CodePoints, false);
  const struct {
    const char* file;
    const char* value;
  } sources[] = {
      {"DerivedCoreProperties.txt", "Default_Ignorable_Code_Point"},
      {"PropList.txt", "White_Space"},
      {"extracted/DerivedGeneralCategory.txt", "Cc"},
      {"extracted/DerivedGeneralCategory.txt", "Cf"},
  };
  for (const auto& source : sources) {
    Int lines = markProperty(source.file, source.value, expected);
    ASSERT_GE(lines, 0) << "can not read " << UnicodeFolder << source.file
                        << ": the unicode-data package is missing (scripts/setup installs it)";
    ASSERT_GT(lines, 0) << "no line of " << source.file << " names " << source.value;
  }
  // Drawn, but nothing one can see (the Hangul fillers are ignorable
  // already), and the two replacement characters.
  for (UInt c : {0x2800u, 0x13441u, 0x13442u, 0x16FE4u, 0x1D159u, 0xFFFCu, 0xFFFDu}) expected[c] = true;

  std::string differences;
  Int count = 0, hidden = 0;
  for (UInt c = 0; c < CodePoints; ++c) {
    Bool is = gui::isHiddenCharacter(c);
    hidden += is;
    if (is == expected[c]) continue;
    if (++count <= 20) differences += " " + hex(c) + (is ? " refused" : " let through");
  }
  EXPECT_EQ(count, 0) << "the table and Unicode's lists differ at" << differences;
  // The lists hold the reserved ranges kept for future ignorable ones (the
  // rest of the tags' block alone is 3,600 code points).
  EXPECT_GT(hidden, 4000);
  EXPECT_FALSE(gui::isHiddenCharacter(CodePoints)) << "past the last code point";
}

// A surrogate pair is the one code point it stands for, whichever the
// table says of its halves; a half alone is refused wherever it stands.
TEST(HiddenCharacters, TextIsReadByWholeCodePointsAndALoneSurrogateIsHidden) {
  const struct {
    std::u16string text;
    Bool hidden;
  } cases[] = {
      {u"alice", false},
      {u"", false},
      {u"alice\U0001F600", false},   // a pair that shows
      {u"alice\U000E0100", true},    // variation selector 17: D840 DD00, neither half hidden alone
      {u"\U000E0041alice", true},    // tag letter A
      {u"\U0001D159", true},         // the null notehead
      {u"\U0001D15A", false},        // its neighbour, a white notehead
      {u"alice\xD83D", true},        // a high half at the end
      {u"\xD83D" u"alice", true},    // a high half before a letter
      {u"alice\xDE00", true},        // a low half alone
      {u"ali\xDE00\xD83D" u"ce", true},  // a pair's halves the wrong way round
      {u"ali\xD83D\xD83D\xDE00" u"ce", true},  // a high half before a whole pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(gui::hasHiddenCharacter(Str(c.text.c_str())), c.hidden);
  }
}

} // namespace
} // namespace ZR
