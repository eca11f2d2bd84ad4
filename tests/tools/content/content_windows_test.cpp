// The game windows' content, made in memory the way zr_content makes it:
// every GUI object file loads with the objects the game looks up by name
// and type, and the fonts and widget images load on the device.

#include <gtest/gtest.h>

#include <vector>

#include "core/pak.h"
#include "game/client/asset_ids.h"
#include "content_checks.h"
#include "gui/gui_objs.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"
#include "renderer/font.h"
#include "tools/content/content_windows.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

TEST(WindowContent, FilesFontsAndImagesLoad) {
  Memc<Byte> archive;
  ASSERT_NO_FATAL_FAILURE(ContentCheck::AddInMemory(ContentTool::AddWindowContent, archive));

  namespace Demo = ContentTool::DemoWindows;
  ContentCheck::ExpectGuiFilesLoad({
      {assetIds::popupWindow,
       {{u"window", GO_WINDOW}, {u"left", GO_BUTTON}, {u"right", GO_BUTTON}, {u"message", GO_TEXT},
        {u"header", GO_TEXT}}},
      {assetIds::itemInfoWindow,
       {{u"window", GO_WINDOW}, {u"title", GO_TEXT}, {u"type", GO_TEXT}, {u"category", GO_TEXT},
        {u"okButton", GO_BUTTON}, {u"image", GO_IMAGE}, {u"controlRegion", GO_REGION}, {u"controlText", GO_TEXT},
        {u"controlPlay", GO_CHECKBOX}, {u"controlPause", GO_CHECKBOX}, {u"controlStop", GO_CHECKBOX}}},
      {Demo::knobGraph, {{u"window", GO_WINDOW}, {u"knob", GO_SLIDER}, {u"graph", GO_CUSTOM}, {u"close", GO_BUTTON}}},
      {Demo::first, {{u"window", GO_WINDOW}, {u"close", GO_BUTTON}}},
      {Demo::second, {{u"window", GO_WINDOW}, {u"close", GO_BUTTON}}},
  });
  for (const UID* id : {&assetIds::menuButtonFont, &assetIds::noticeFont}) {
    Font* font = Fonts.get(*id, nullptr, false);
    ASSERT_TRUE(font) << Str8(id->asText())();
  }
  for (const UID* id : {&assetIds::knobBackground, &assetIds::knobPointer, &assetIds::knobDotLit,
                        &assetIds::knobDotUnlit, &assetIds::graphPoint}) {
    Image* image = Images.get(*id, nullptr, false);
    ASSERT_TRUE(image) << Str8(id->asText())();
    EXPECT_GE(image->w(), 16);
  }
  Fonts.del();
  Images.del();
  Paks.del();
}

} // namespace
} // namespace ZR
