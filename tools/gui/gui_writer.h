#pragma once
// Our writers of the GUI's asset files, for tests, fuzz seeds and the
// default GUI data set (`zr_guidata`): panel images ("PIMG"), panels
// ("GSTL", every version 0 to 5), image atlases ("IMGA", 0 and 1) and skins
// ("GSKN", textLine sections of version 0 or 1). The engine only reads
// these formats.

#include <vector>

#include "core/file.h"
#include "core/mem_c.h"
#include "gui/gui_skin_records.h"
#include "gui/image_atlas.h"
#include "gui/panel.h"
#include "gui/panel_image.h"
#include "tools/file_bytes.h"  // FileBytes

namespace ZR::GuiTool {

// A picture of w x h pixels, row 0 at the top.
struct Picture {
  Int w = 0, h = 0;
  std::vector<Color> pixels;

  Picture() = default;
  Picture(Int w, Int h, const Color& fill);
  Color& at(Int x, Int y) { return pixels[size_t(y * w + x)]; }
  void fill(Int x0, Int y0, Int x1, Int y1, const Color& c);  // [x0, x1) x [y0, y1), clipped
};

// An engine image file (with its magic) of the picture, R8G8B8A8: a device
// texture, or a soft image (for readers with no device, such as fuzzing).
void WriteImage(File& f, const Picture& p, Bool soft = false);

struct PanelImageSource {
  Bool uniformColumns = false, extend = false, extendRelativeX = false, extendRelativeY = false;
  PanelImageLayout layout{};
  Picture picture;
  Bool soft = false;
};
void WritePanelImage(File& f, const PanelImageSource& s);

// A panel in any version 0 to 5; what an older version can not hold is
// left out (its reader completes it the way that version did).
constexpr Int PanelVersionLast = 5;
void WritePanel(File& f, const PanelParams& p, const PanelNames& n, Int version = PanelVersionLast);

// An atlas of version 0 or 1; version 0 drops byte1.
void WriteAtlas(File& f, const Memc<ImageAtlasPart>& parts, const std::vector<Picture>& pages, Int version = 1,
                Bool soft = false);

// A skin; its textLine section in version 1 names its assets by id (names
// that are not an id's file-name form are written as the zero id).
void WriteGuiSkin(File& f, const GuiSkinSource& skin, UInt text_line_version = 1);

} // namespace ZR::GuiTool
