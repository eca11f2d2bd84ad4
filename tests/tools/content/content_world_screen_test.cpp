// The in-world screen's content in the archives zr_content writes: every
// window file loads with the objects the game looks up, the story pages,
// marks, styles, skins and the world map's images load on the device, and
// the world map's zone picture (read on the CPU) puts the island where the
// map draws world points.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "content_paks.h"
#include "game/windows/world_screen_assets.h"
#include "content_checks.h"
#include "gui/gui_objs.h"
#include "gui/gui_skin.h"
#include "image/image.h"
#include "renderer/text_style.h"
#include "tools/content/content_zones.h"

namespace ZR {
namespace {

class WorldScreenContent : public ContentOnDevice {};

TEST_F(WorldScreenContent, FilesAndImagesLoad) {
  ContentCheck::ExpectGuiFilesLoad({
      {assetIds::achievementsWindow,
       {{u"window", GO_WINDOW}, {u"region", GO_REGION}, {u"nothing", GO_IMAGE}, {u"counter", GO_TEXT}}},
      {assetIds::tattooWindow,
       {{u"window", GO_WINDOW}, {u"tat0", GO_BUTTON}, {u"tat11", GO_BUTTON}, {u"but1", GO_CHECKBOX},
        {u"but3", GO_CHECKBOX}, {u"comp", GO_CHECKBOX}}},
      {assetIds::worldMenu,
       {{u"window", GO_WINDOW}, {u"createButton", GO_BUTTON}, {u"storyButton", GO_BUTTON},
        {u"exploreButton", GO_BUTTON}, {u"configButton", GO_BUTTON}, {u"closeButton", GO_BUTTON}, {u"f1", GO_TEXT},
        {u"f2", GO_TEXT}}},
      {assetIds::storyWindow, {{u"window", GO_WINDOW}, {u"1", GO_BUTTON}, {u"12", GO_BUTTON}}},
      {assetIds::storyPageWindow, {{u"window", GO_WINDOW}, {u"image", GO_IMAGE}}},
      {assetIds::pictureWindow, {{u"window", GO_WINDOW}}},
  });
  std::vector<UID> images = {assetIds::worldImage, assetIds::waypointMark, assetIds::domeMark,
                             assetIds::achievementBackground};
  for (Int i = 1; i <= 12; i++) images.push_back(assetIds::storyPage(i));
  for (Int z = 1; z <= 30; z++) images.push_back(assetIds::zoneHighlight(z)), images.push_back(assetIds::zoneCloseUp(z));
  for (const UID& id : images) EXPECT_TRUE(Images.get(id, nullptr, false)) << Str8(id.asText())();
  EXPECT_NE(Images.get(assetIds::storyPage(1), nullptr, false), Images.get(assetIds::storyPage(2), nullptr, false));
  EXPECT_TRUE(TextStyles.get(assetIds::achievementTitleStyle, nullptr, false));
  EXPECT_TRUE(GuiSkins.get(assetIds::achievementSkin, nullptr, false));
  EXPECT_TRUE(GuiSkins.get(assetIds::menuWindowSkin(), nullptr, false));

  // The island lies in the world map's zone picture where the map puts
  // world points: between the margins, north up (its mirror image in the
  // picture is sea).
  Image* zones = Images.get(assetIds::worldZoneImage, nullptr, false);
  ASSERT_TRUE(zones);
  Int n = zones->w(), margin = Int(n * 0.21666667f);
  Color sea = ContentTool::IslandZoneColor(0);
  auto land = [&](Int x, Int y) {
    Color c;
    std::memcpy(&c, zones->data + y * zones->pitch + x * 4, 4);
    return c.r != sea.r || c.g != sea.g || c.b != sea.b;
  };
  struct Point {
    Vec2 world;
    Bool land;
  } points[] = {{Vec2(128, 128), true}, {Vec2(110, 140), true}, {Vec2(2000, 2000), false}, {Vec2(128, 3000), false}};
  for (const Point& c : points) {
    Int x = margin + Int(c.world.x / 3840 * (n - 2 * margin)), y = zones->h() - 1 - Int(c.world.y / 3840 * zones->h());
    EXPECT_EQ(land(x, y), c.land) << c.world.x << ", " << c.world.y;
    if (c.land) {
      EXPECT_FALSE(land(x, zones->h() - 1 - y));
    }
    EXPECT_FALSE(land(margin / 2, y));  // the margins are sea
  }
}

} // namespace
} // namespace ZR
