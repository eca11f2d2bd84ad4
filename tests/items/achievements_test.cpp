// The achievement definitions: their texts as the player sees them, the
// shared image, and the dates.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/pak.h"
#include "game/client/asset_ids.h"
#include "game/items/achievements.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

// Checks the achievement records against a pak made in memory. The fixture writes one small image
// under the name the records use, mounts the pak and fills the global achievementList. The tests
// then compare selected texts and the shared image, format dates from hand-set fields, and stamp a
// record with the current time. The list outlives each test, while the pak is mounted and
// unmounted around every one.
std::string Text(const Str& s) { return Str8(s)(); }

// The image every record shows, in a pak of its own while the test runs;
// the list is built once per process, as the game's start-up does.
class Achievements : public testing::Test {
 protected:
  void SetUp() override {
    File f;
    f.writeMem();
    GuiTool::WriteImage(f, GuiTool::Picture(8, 8, Color(200, 180, 40, 255)), true);
    Memc<Byte> image = FileBytes(f);
    PakWriter writer;
    writer.addFile(assetIds::achievementImage.asFileName()(), image.data(), image.elms());
    // The archive is a member so that its bytes stay alive until TearDown has emptied Paks.
    ASSERT_TRUE(writer.save(archive_));
    ASSERT_TRUE(Paks.addMemTry(archive_.data(), archive_.elms()));
    // Mounting comes first so that the image can be found while the list is built. Later tests in
    // the same process find the list filled and only mount the pak again.
    if (!achievementList.elms()) buildAchievements();
  }
  void TearDown() override { Paks.del(); }
  Memc<Byte> archive_;
};

TEST_F(Achievements, TextsKeepTheirPunctuationAndCase) {
  ASSERT_EQ(achievementList.elms(), 37);
  struct Row {
    Int index;
    CChar8 *title, *text, *reward;
  } rows[] = {
      {0, "Baby Steps", "You've got a long way to go.", ""},
      {2, "No... it's THAT way!", "Need new shoes?.", ""},
      {9, "Farewell, and cheers for the gills!", "Stay under water for one hour.", "A fish Tattoo"},
      {22, "We Love You", "You're sooo cute!", "We love you"},
      {30, "Death by Color", "Yum!.", "A paintbrush Tattoo"},
      {34, "Good Vibrations", "Add a hundred DSP objects.", ""},
      {36, "Master of Sorv-K", "You should probably get a life.", "An Sorv-K Tattoo"},
  };
  for (const Row& r : rows) {
    const achievementInfo& a = achievementList[r.index];
    EXPECT_EQ(Text(a.title), r.title) << r.index;
    EXPECT_EQ(Text(a.text), r.text) << r.index;
    EXPECT_EQ(Text(a.reward), r.reward) << r.index;
  }
  Int rewards = 0;
  // The loop covers all 37 records, not only the rows above: 13 must have a reward, and rows 9,
  // 22, 30 and 36 are four of them.
  for (const achievementInfo& a : achievementList) {
    rewards += a.reward.is();
    EXPECT_TRUE(a.image);
    EXPECT_TRUE(a.image == achievementList[0].image);
  }
  EXPECT_EQ(rewards, 13);
}

TEST_F(Achievements, DateTextShowsTheDayWithoutLeadingZeros) {
  struct Case {
    Int year, month, day;
    CChar8* text;
  } cases[] = {{0, 0, 0, "0/0/0"}, {2016, 3, 7, "2016/3/7"}, {2026, 12, 31, "2026/12/31"}};
  for (const Case& c : cases) {
    achievementInfo a;
    a.achieved.year = c.year;
    a.achieved.month = Byte(c.month);
    a.achieved.day = Byte(c.day);
    // The hour is set to show that it does not enter the text, and "stale" below that the old
    // contents are replaced.
    a.achieved.hour = 23;
    Str text = "stale";
    EXPECT_EQ(Text(a.dateText(text)), c.text);
  }
}

TEST_F(Achievements, StampNowTakesTodaysDateInUtc) {
  achievementInfo a;
  std::time_t now = std::time(nullptr);
  a.stampNow();
  std::tm t;
  gmtime_r(&now, &t);
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for 2026 and December.
  EXPECT_EQ(a.achieved.year, t.tm_year + 1900);
  EXPECT_EQ(a.achieved.month, t.tm_mon + 1);
  EXPECT_GE(a.achieved.day, 1);
}

} // namespace
} // namespace ZR
