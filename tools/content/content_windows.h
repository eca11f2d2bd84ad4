#pragma once
// What the game's windows load from the project's archive, made by our own
// writers: the GUI object files of the popups and of the item info window,
// the fonts of the menu buttons and of the fading notice, the knob's four
// images and the graph's point marker (each under its id in
// game/client/asset_ids.h), and a small demo set of game windows that shows
// the common parts together: windows of the stack, a knob and a graph.

#include "core/uid.h"

namespace ZR {
class PakWriter;
}

namespace ZR::ContentTool {

// The demo windows, by their GUI object files' ids: each a Window
// "window" with a Button "close"; the first also holds a Slider "knob"
// (made a knob by its owner) and a GuiCustom "graph".
namespace DemoWindows {
inline const UID knobGraph{0x03EB365C, 0x32EE21DA, 0x7BD6251A, 0x524D41F7};
inline const UID first{0xF1058E1C, 0xC1F6B69E, 0x316F2AA0, 0x9D1D6F0B};
inline const UID second{0x89471204, 0x1B1A3AEA, 0x58C7E22C, 0xBD6A7656};
} // namespace DemoWindows

// The TrueType font of the menu buttons and the notice (a Debian package
// the set-up installs).
constexpr CChar8* WindowFontTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

Bool AddWindowContent(PakWriter& pak, Str8& error);
// The login screen's account windows (content_login.cpp).
Bool AddLoginContent(PakWriter& pak, Str8& error);
// The quest editor, its dialogs and small windows, and the canvas's images
// (content_quests.cpp).
Bool AddQuestContent(PakWriter& pak, Str8& error);

} // namespace ZR::ContentTool
