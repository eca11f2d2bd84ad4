// The engine's archive: the default GUI data set, its skin also under the
// id the game starts the GUI with, and the default font and text style the
// skin names.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/client/asset_ids.h"
#include "gui/gui_skin_records.h"
#include "renderer/text_style.h"
#include "tools/content/content.h"
#include "tools/font/font_writer.h"
#include "tools/gui/gui_data.h"
#include "tools/pak/pak_writer.h"
#include "tools/text_style/text_style_writer.h"

namespace ZR::ContentTool {

namespace {

namespace fs = std::filesystem;

// The TrueType font the default font is made from (a Debian package the
// set-up installs).
constexpr CChar8* DefaultTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A folder of its own under the system's temporary folder, removed when
// this goes out of scope.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "zr_content_XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Every file under root, as archive paths relative to it, in name order:
// the disk lists a folder in an order of its own, and the archive's bytes
// must not depend on it.
Bool AddFolder(PakWriter& pak, const fs::path& root, Str8& error) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) names.push_back(fs::relative(it->path(), root).generic_string());
  if (ec) {
    error = Str8("Can't list \"") + root.c_str() + "\"";
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream in(root / name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      error = Str8("Can't read \"") + (root / name).c_str() + "\"";
      return false;
    }
    if (!AddEntry(pak, Str8(name.c_str()), reinterpret_cast<const Byte*>(bytes.data()), Int(bytes.size()), error))
      return false;
  }
  return true;
}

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
  fs::copy_file(scratch.path / Str8(GuiSkinDefaultId().asFileName())(),
                scratch.path / Str8(assetIds::guiSkin.asFileName())(), ec);
  if (ec) {
    error = "Can't copy the GUI skin";
    return false;
  }
  return AddFolder(pak, scratch.path, error);
}

// The same font and style the build writes beside the program.
Bool AddFontAndStyle(PakWriter& pak, Str8& error) {
  FontTool::FontDesc font;
  if (!FontTool::Rasterize(DefaultTtf, FontTool::RasterOptions(), font, error)) return false;
  return AddEntry(pak, "Gui/Default.font", FontTool::FontBytes(font, 5), error) &&
         AddEntry(pak, "Gui/Default.txds", TextStyleBytes(TextStyleParams(), Str(u"Default.font"), 4), error);
}

} // namespace

Bool AddEngineContent(PakWriter& pak, Str8& error) { return AddGuiData(pak, error) && AddFontAndStyle(pak, error); }

} // namespace ZR::ContentTool
