// The engine's archive: the default GUI data set, its skin also under the
// id the game starts the GUI with, and the default font and text style the
// skin names.

#include <filesystem>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "gui/gui_skin_records.h"
#include "renderer/text_style.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/font/font_writer.h"
#include "tools/gui/gui_data.h"
#include "tools/gui/gui_style.h"
#include "tools/pak/pak_writer.h"
#include "tools/text_style/text_style_writer.h"

namespace ZR::ContentTool {

namespace {

namespace fs = std::filesystem;

// The TrueType font the default font is made from (a Debian package the
// set-up installs).
constexpr CChar8* DefaultTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The GUI data set's writer works on a folder: it is written into a scratch
// folder and taken into the archive from there. The game starts the GUI
// with a skin id of its own, so the skin goes in under that id as well.
Bool AddGuiData(PakWriter& pak, Str8& error) {
  ScratchFolder scratch;
  if (scratch.path.empty()) {
    error = "Can't make a scratch folder";
    return false;
  }
  if (!GuiTool::WriteGuiData(Str(Str8(scratch.path.c_str())), error)) return false;
  std::error_code ec;
  fs::path root(scratch.path);
  fs::copy_file(root / Str8(GuiSkinDefaultId().asFileName())(), root / Str8(assetIds::guiSkin.asFileName())(), ec);
  if (ec) {
    error = "Can't copy the GUI skin";
    return false;
  }
  // The account windows' field skins (a check passed, failed, refused by
  // the server): the game's own skin with the text line's face tinted
  // green, red and orange, so the three tell apart at a glance.
  struct FieldSkin {
    const UID& id;
    CChar8* face;
    Color fill;
  } fields[] = {
      {assetIds::validSkin, "Gui/Skin/field_valid.pimg", Color(215, 245, 215, 255)},
      {assetIds::invalidSkin, "Gui/Skin/field_invalid.pimg", Color(250, 210, 210, 255)},
      {assetIds::rejectedSkin, "Gui/Skin/field_rejected.pimg", Color(250, 200, 120, 255)},
  };
  for (const FieldSkin& field : fields) {
    GuiSkinSource skin = GuiTool::GuiDataSkin();
    skin.textLine.normal = field.face;
    File face, file;
    face.writeMem();
    GuiTool::WritePanelImage(face, GuiTool::GuiDataStateImage(field.fill));
    file.writeMem();
    GuiTool::WriteGuiSkin(file, skin, 0);
    if (!AddEntry(pak, field.face, FileBytes(face), error) ||
        !AddEntry(pak, IdPath(field.id), FileBytes(file), error))
      return false;
  }
  return AddFolder(pak, scratch.path, error);
}

// The skin's one text style: the default ink, flat (no shadow, no
// shading), so that what a window's text shows is the colour the look
// chose against its panels.
TextStyleParams InkStyle() {
  TextStyleParams s;
  s.color = GuiTool::GuiStyle::Ink;
  s.shadow = 0;
  s.shade = 0;
  s.size = Vec2(GuiTool::GuiStyle::TextSize, GuiTool::GuiStyle::TextSize);
  return s;
}

// The same font as the build writes beside the program, with the look's
// text style.
Bool AddFontAndStyle(PakWriter& pak, Str8& error) {
  FontTool::FontDesc font;
  if (!FontTool::Rasterize(DefaultTtf, FontTool::RasterOptions(), font, error)) return false;
  return AddEntry(pak, "Gui/Default.font", FontTool::FontBytes(font, 5), error) &&
         AddEntry(pak, "Gui/Default.txds", TextStyleBytes(InkStyle(), Str(u"Default.font"), 4), error);
}

} // namespace

Bool AddEngineContent(PakWriter& pak, Str8& error) { return AddGuiData(pak, error) && AddFontAndStyle(pak, error); }

} // namespace ZR::ContentTool
