// The dome windows' GUI object files and the build menu's images. Positions
// are screen units in each window's client coordinates (y up from the
// client area's top-left corner); the game lays the windows out again with
// its own skin when it loads them.

#include "tools/content/content_build_menu.h"

#include "game/windows/build_assets.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/progress.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/content/content_gui_file.h"
#include "tools/gui/gui_writer.h"

namespace ZR::ContentTool {

namespace {

// The dome manager: the two list boxes on top, the page arrows and counter,
// the dome's texts and health, its three buttons, the unused count and the
// create and close buttons at the bottom.
Bool AddDomeManagerFile(PakWriter& pak, Str8& error) {
  WindowFile f(At(-0.7f, 0.6f, 1.4f, 1.2f), u"Dome Manager");
  f.check(u"myDomesCheck", At(0.05f, -0.03f, 0.07f, 0.07f));
  f.text(u"myDomesText", u"Show my domes (0)", At(0.15f, -0.03f, 1.1f, 0.07f));
  f.check(u"likedDomesCheck", At(0.05f, -0.11f, 0.07f, 0.07f));
  f.text(u"likedDomesText", u"Show domes I like (0)", At(0.15f, -0.11f, 1.1f, 0.07f));
  f.button(u"previousButton", u"<", At(0.05f, -0.18f, 0.12f, 0.08f));
  f.button(u"nextButton", u">", At(1.23f, -0.18f, 0.12f, 0.08f));
  f.text(u"counterText", u"", At(0.5f, -0.18f, 0.4f, 0.08f));
  f.text(u"nameText", u"", At(0.05f, -0.28f, 1.3f, 0.09f));
  f.text(u"regionText", u"", At(0.05f, -0.39f, 1.3f, 0.07f));
  f.text(u"ownerText", u"", At(0.05f, -0.48f, 1.3f, 0.07f));
  f.text(u"likesMonthText", u"0", At(0.05f, -0.57f, 0.6f, 0.07f));
  f.text(u"likesTotalText", u"0", At(0.7f, -0.57f, 0.6f, 0.07f));
  f.bar(u"healthBar", At(0.05f, -0.67f, 1.3f, 0.06f));
  f.button(u"repairButton", u"Repair", At(0.05f, -0.77f, 0.4f, 0.1f));
  f.button(u"goButton", u"Go", At(0.5f, -0.77f, 0.4f, 0.1f));
  f.button(u"removeButton", u"Remove", At(0.95f, -0.77f, 0.4f, 0.1f));
  f.text(u"unusedText", u"You have 0 unused domes", At(0.05f, -0.91f, 1.3f, 0.07f));
  f.button(u"createButton", u"Create dome", At(0.05f, -1.0f, 0.6f, 0.1f));
  f.button(u"closeButton", u"Close", At(0.75f, -1.0f, 0.6f, 0.1f));
  return f.save(pak, assetIds::domeManagerWindow, error);
}

// The create-dome window: the name field and the create button.
Bool AddCreateDomeFile(PakWriter& pak, Str8& error) {
  return AddNameEntryFile(pak, assetIds::createDomeWindow, u"New dome", u"Create", 0.9f, 0.8f, 0.4f, error);
}

// The dome info window: the dome's texts and the like button.
Bool AddDomeInfoFile(PakWriter& pak, Str8& error) {
  WindowFile f(At(0, 0, 0.9f, 0.62f), u"Dome");
  f.button(u"likeButton", u"Like", At(0.25f, -0.45f, 0.4f, 0.09f));
  f.text(u"nameText", u"", At(0.05f, -0.03f, 0.8f, 0.08f));
  f.text(u"ownerText", u"", At(0.05f, -0.12f, 0.8f, 0.07f));
  f.text(u"totalLikesText", u"", At(0.05f, -0.2f, 0.8f, 0.07f));
  f.text(u"monthLikesText", u"", At(0.05f, -0.28f, 0.8f, 0.07f));
  f.text(u"youLikeText", u"", At(0.05f, -0.36f, 0.8f, 0.07f));
  return f.save(pak, assetIds::domeInfoWindow, error);
}

// The build menu's button images: a coloured tile with a light frame, one
// hue per tab, lighter for each category of it; the dome button amber.
GuiTool::Picture Tile(const Color& c) {
  GuiTool::Picture p(32, 32, Color(230, 230, 236, 255));
  p.fill(3, 3, 29, 29, c);
  return p;
}

Bool AddBuildMenuImages(PakWriter& pak, Str8& error) {
  const Color hues[4] = {Color(60, 120, 220, 255), Color(150, 110, 70, 255), Color(200, 70, 150, 255),
                         Color(70, 170, 110, 255)};
  for (Int t = 0; t < 4; t++)
    if (!AddPicture(pak, assetIds::buildTabImage(t), Tile(hues[t]), error)) return false;
  for (Int t = 0; t < 3; t++)
    for (Int b = 0; b < 7; b++) {
      if ((t == 1 && b == 1) || (t == 2 && b >= 5)) continue;  // the structures tab's own; no button
      const Color& h = hues[t];
      Color c(Byte(Min(255, h.r + 20 * b)), Byte(Min(255, h.g + 20 * b)), Byte(Min(255, h.b + 10 * b)), 255);
      if (!AddPicture(pak, assetIds::buildCategoryImage(t, b), Tile(c), error)) return false;
    }
  return AddPicture(pak, assetIds::domeManagerButtonImage, Tile(Color(235, 170, 40, 255)), error);
}

} // namespace

Bool AddBuildMenuContent(PakWriter& pak, Str8& error) {
  return AddDomeManagerFile(pak, error) && AddCreateDomeFile(pak, error) && AddDomeInfoFile(pak, error) &&
         AddBuildMenuImages(pak, error);
}

} // namespace ZR::ContentTool
