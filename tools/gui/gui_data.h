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
#include "tools/gui/gui_writer.h"

namespace ZR::GuiTool {

// The colours of the data set, for the writer and for tests that look.
namespace GuiDataColor {
constexpr Color Border{30, 30, 35, 255};
constexpr Color ButtonNormal{90, 140, 200, 255}, ButtonPushed{40, 80, 150, 255};
constexpr Color ButtonDisabled{150, 150, 150, 255}, ButtonPushedDisabled{100, 100, 100, 255};
constexpr Color CheckOff{200, 60, 60, 255}, CheckOn{60, 180, 80, 255}, CheckMulti{210, 180, 40, 255};
constexpr Color ListCursor{120, 180, 255, 255}, ListHighlight{180, 210, 255, 255}, ListSelection{60, 120, 230, 255};
constexpr Color BarBackground{210, 210, 215, 255}, BarHighlight{140, 170, 230, 255};
constexpr Color ProgressBackground{60, 60, 70, 255}, ProgressBar{70, 200, 120, 255};
constexpr Color SlideBarBackground{170, 170, 180, 255};
constexpr Color SliderBackground{80, 80, 90, 255}, SliderProgress{230, 150, 50, 255}, SliderHandle{240, 240, 245, 255};
constexpr Color TextLineNormal{250, 250, 250, 255}, TextLineDisabled{200, 200, 200, 255};
constexpr Color WindowBody{230, 230, 235, 255}, WindowBar{70, 90, 120, 255}, WindowBarActive{40, 110, 200, 255};
constexpr Color Region{240, 240, 240, 255}, Menu{250, 250, 240, 255}, Desc{255, 255, 200, 255}, Imm{220, 240, 255, 255};
} // namespace GuiDataColor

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
