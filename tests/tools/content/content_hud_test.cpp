// The heads-up display's content, made in memory the way zr_content makes
// it: the minimap's and the notifications' GUI object files load with the
// objects the game looks up, and every image
// (the seventeen framing images, the minimap's, the cursors, the icons)
// loads on the device.

#include <gtest/gtest.h>

#include <vector>

#include "core/pak.h"
#include "game/windows/hud_assets.h"
#include "content_checks.h"
#include "gui/gui_objs.h"
#include "gui/gui_skin.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"
#include "tools/content/content_hud.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

TEST(HudContent, FilesAndImagesLoad) {
  Memc<Byte> archive;
  ASSERT_NO_FATAL_FAILURE(ContentCheck::AddInMemory(ContentTool::AddHudContent, archive));

  ContentCheck::ExpectGuiFilesLoad({
      {hudAssets::minimapWindow,
       {{u"window", GO_WINDOW}, {u"plus_button", GO_BUTTON}, {u"minus_button", GO_BUTTON}, {u"openButton", GO_BUTTON},
        {u"header", GO_TEXT}}},
      {hudAssets::notificationWindow,
       {{u"window", GO_WINDOW}, {u"icon", GO_IMAGE}, {u"title", GO_TEXT}, {u"text", GO_TEXT}, {u"close", GO_BUTTON}}},
  });
  std::vector<const UID*> images = {&hudAssets::minimapArrow, &hudAssets::minimapFrameA, &hudAssets::minimapFrameB,
                                    &hudAssets::minimapMask,  &hudAssets::minimapPeer,   &hudAssets::textCursor,
                                    &hudAssets::arrowCursor};
  for (const UID& id : hudAssets::hudImages) images.push_back(&id);
  for (const UID& id : hudAssets::notificationIcons) images.push_back(&id);
  for (const UID* id : images) {
    Image* image = Images.get(*id, nullptr, false);
    ASSERT_TRUE(image) << Str8(id->asText())();
    EXPECT_GE(image->w(), 16);
  }
  Images.del();
  GuiSkins.del();
  Paks.del();
}

} // namespace
} // namespace ZR
