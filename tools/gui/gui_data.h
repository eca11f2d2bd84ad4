#pragma once
// The default GUI data set, drawn by code: a panel image for every state of
// every skin record (each state its own flat colour inside a dark border,
// so that pictures tell states apart), the panels of windows, regions,
// menus, tooltips and the input-method window, the images the skin and the
// GUI manager name ("Gui/shadow.gfx", "Gui/close.gfx", "Gui/drag.gfx", the
// resize cursors), and the skin itself, stored under the file-name form of
// `GuiSkinDefaultId` at the folder's root. Its font and text style are the
// default ones the build writes into the same folder ("Gui/Default.font",
// "Gui/Default.txds"); this writer names them and never writes them.

#include "core/str.h"
#include "math/color.h"
#include "tools/gui/gui_style.h"
#include "tools/gui/gui_writer.h"

namespace ZR::GuiTool {

// The colours of the data set, for the writer and for tests that look:
// the default look (tools/gui/gui_style.h).
namespace GuiDataColor = GuiStyle;

// The named files of the set, relative to its folder.
struct GuiDataPanelImage {
  CChar8* name;
  Color fill;
};
extern const GuiDataPanelImage GuiDataPanelImages[20];
extern CChar8* const GuiDataPanels[8];  // window normal, active, normal without bar, active without bar, region, menu, desc, imm
extern CChar8* const GuiDataImages[16];

// Writes the set into folder (made when missing); false with a message when
// a file can not be written.
Bool WriteGuiData(const Str& folder, Str8& error);

// The set's skin as it is written, and the panel image of one state (a
// flat colour inside the dark border): a variant skin starts from them.
GuiSkinSource GuiDataSkin();
PanelImageSource GuiDataStateImage(const Color& fill);

} // namespace ZR::GuiTool
