// The assets play looks up after start-up, found at start: the game's own
// content has every one, and a content set that lacks some gets one error
// before play that names each of them, by its type, file name and user.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "game/client/asset_ids.h"
#include "game/windows/build_assets.h"
#include "game/windows/start_assets.h"
#include "game/windows/world_screen_assets.h"
#include "game_harness.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

class StartAssets : public GameTest::Harness {
 protected:
  void installData() override {
    GameTest::Harness::installData();
    linkPassShaders();  // the player's template loads its mesh
  }
  void release() override { ReleaseStartAssets(); }
  Memc<Byte> removals_;  // the archive the pak set reads while the test runs
};

TEST_F(StartAssets, TheGamesContentHasEveryOne) { EXPECT_EQ(std::string(Str8(FindStartAssets())()), ""); }

// One asset of each kind taken out of the content by a later archive's
// removal markers: the start's error names every one of them.
TEST_F(StartAssets, AContentSetThatLacksSomeIsToldBeforePlayNamingEach) {
  struct Case {
    UID id;
    CChar8* line;  // after the file name
  } cases[] = {
      {assetIds::playerTemplate, "Object \"%s\" (the avatar creation's preview)"},
      {assetIds::avatarRoomMaterial, "Material \"%s\" (the avatar creation's room)"},
      {assetIds::knobPointer, "Image \"%s\" (the knobs)"},
      {assetIds::storyPage(3), "Image \"%s\" (the story)"},
      {assetIds::buildCategoryImage(0, 0), "Image \"%s\" (the build menu)"},
      {assetIds::menuButtonFont, "Font \"%s\" (the menu buttons)"},
      {assetIds::waterMaterial, "Water Material \"%s\" (the water of every entry)"},
  };
  PakWriter writer;
  for (const Case& c : cases) ASSERT_TRUE(writer.addRemoval(c.id.asFileName()()));
  ASSERT_TRUE(writer.save(removals_));
  ASSERT_TRUE(Paks.addMemTry(removals_.data(), removals_.elms()));

  const std::string error = std::string(Str8(FindStartAssets())());
  EXPECT_EQ(error.rfind("The game's content lacks what it needs to be played:\n", 0), 0u) << error;
  for (const Case& c : cases) {
    char line[160];
    std::snprintf(line, sizeof(line), c.line, Str8(c.id.asFileName())());
    EXPECT_NE(error.find(std::string("\n  ") + line), std::string::npos) << line << "\n" << error;
  }
  EXPECT_EQ(Int(std::count(error.begin(), error.end(), '\n')), Int(std::size(cases))) << error;
}

} // namespace
} // namespace ZR
