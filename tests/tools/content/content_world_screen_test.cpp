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

  // The world map's zone picture puts each world point's zone where the
  // map draws that point (sea below the water line): the world's extent
  // between the margins, as wide as high (the map keeps the picture's
  // aspect), north up; the island spans most of it and the margins are sea.
  Image* zones = Images.get(assetIds::worldZoneImage, nullptr, false);
  ASSERT_TRUE(zones);
  Int w = zones->w(), h = zones->h(), margin = Int(w * 0.21666667f);
  EXPECT_NEAR(w - 2 * margin, h, 1) << "the world between the margins is square";
  Flt extent = ContentTool::WorldAreas * ContentTool::WorldAreaSize;
  auto pixel = [&](Int x, Int y) {
    Color c;
    std::memcpy(&c, zones->data + y * zones->pitch + x * 4, 4);
    return c;
  };
  auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  const Vec2 points[] = {{128, 128}, {110, 140}, {150, 200}, {90, 60}, {200, 120}, {5, 5}, {128, 250}};
  for (const Vec2& p : points) {
    Int x = margin + Int(p.x / extent * (w - 2 * margin)), y = h - 1 - Int(p.y / extent * h);
    Flt u = (x + 0.5f - margin) / (w - 2 * margin), v = 1 - (y + 0.5f) / h;  // the pixel's middle
    Int zone = ContentTool::IslandGround(u * extent, v * extent) > 0 ? ContentTool::IslandZoneAt(u * extent, v * extent) : 0;
    Color want = ContentTool::IslandZoneColor(zone);
    EXPECT_TRUE(same(pixel(x, y), want)) << p.x << ", " << p.y;
    EXPECT_TRUE(same(pixel(margin / 2, y), ContentTool::IslandZoneColor(0))) << "the margins are sea";
  }
  Int land = 0;
  for (Int x = margin; x < w - margin; x++) land += !same(pixel(x, h / 2), ContentTool::IslandZoneColor(0));
  EXPECT_GT(land, (w - 2 * margin) * 6 / 10) << "the island across the middle";
}

} // namespace
} // namespace ZR
