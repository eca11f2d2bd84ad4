// The engine's archive: the default GUI data set, its skin also under the
// id the game starts the GUI with, the default font and text style the
// skin names, and colour palette 0, which the display loads at its start.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "gui/gui_skin_records.h"
#include "renderer/text_style.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/font/font_writer.h"
#include "tools/gui/gui_writer.h"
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

// The palette particles' colours. The palette pass looks a pixel's summed
// red up along the image (its middle row), the normal pass a particle's age
// from the right (rows 0 to 3 weighed by its colour's channels): every row
// holds the same ramp, so both read alike. Faint is a transparent deep
// violet, dense a pale lilac, through magenta; no yellow anywhere (the
// quest mark's colour stays the mark's).
GuiTool::Picture ColorPalettePicture() {
  constexpr Int W = 256, Rows = 4;
  GuiTool::Picture p(W, Rows, Color(0, 0, 0, 0));
  const Vec stops[] = {{70, 20, 140}, {150, 50, 230}, {230, 90, 250}, {250, 200, 255}};
  for (Int x = 0; x < W; x++) {
    Flt t = Flt(x) / (W - 1), at = t * 3;
    Int i = std::min(Int(at), 2);
    Vec c = stops[i] + (stops[i + 1] - stops[i]) * (at - i);
    Byte a = Byte(std::lround(std::min(1.0f, t * 4) * 255));
    for (Int y = 0; y < Rows; y++) p.at(x, y) = Color(Byte(std::lround(c.x)), Byte(std::lround(c.y)), Byte(std::lround(c.z)), a);
  }
  return p;
}

Bool AddEngineContent(PakWriter& pak, Str8& error) {
  File palette;
  palette.writeMem();
  GuiTool::WriteImage(palette, ColorPalettePicture());
  return AddGuiData(pak, error) && AddFontAndStyle(pak, error) &&
         AddEntry(pak, ColorPaletteName, FileBytes(palette), error);
}

} // namespace ZR::ContentTool
