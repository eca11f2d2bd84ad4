// The heads-up display's content, made in memory the way zr_content makes
// it: the minimap's and the notifications' GUI object files load with the
// objects the game looks up, and every image
// (the seventeen framing images, the minimap's, the cursors, the icons)
// loads on the device.

#include <gtest/gtest.h>

#include <vector>

#include "core/pak.h"
#include "game/windows/hud_assets.h"
#include "gui/gui_objs.h"
#include "gui/gui_skin.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"
#include "tools/content/content_hud.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

TEST(HudContent, FilesAndImagesLoad) {
  PakWriter pak;
  Str8 error;
  ASSERT_TRUE(ContentTool::AddHudContent(pak, error)) << error();
  Memc<Byte> archive;
  ASSERT_TRUE(pak.save(archive));
  ASSERT_TRUE(Paks.addMemTry(archive.data(), archive.elms()));
  ASSERT_TRUE(Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok);

  struct Named {
    CChar* name;
    Int type;
  };
  struct Case {
    const UID& id;
    std::vector<Named> objects;
  } files[] = {
      {hudAssets::minimapWindow,
       {{u"window", GO_WINDOW}, {u"plus_button", GO_BUTTON}, {u"minus_button", GO_BUTTON}, {u"openButton", GO_BUTTON},
        {u"header", GO_TEXT}}},
      {hudAssets::notificationWindow,
       {{u"window", GO_WINDOW}, {u"icon", GO_IMAGE}, {u"title", GO_TEXT}, {u"text", GO_TEXT}, {u"close", GO_BUTTON}}},
  };
  for (const Case& c : files) {
    GuiObjs set;
    ASSERT_TRUE(set.load(c.id)) << Str8(c.id.asText())();
    for (const Named& n : c.objects) EXPECT_TRUE(set.find(n.name, n.type)) << Str8(Str(n.name))();
  }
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
