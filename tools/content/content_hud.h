#pragma once
// The heads-up display's content (content_hud.cpp): its seventeen images,
// the minimap's window, frames, arrow, mask and markers with its frameless
// skin, the two game cursors, the notification window and its three icons,
// each under its id in game/windows/hud_assets.h.

#include "core/str.h"

namespace ZR {
class PakWriter;
}

namespace ZR::ContentTool {

Bool AddHudContent(PakWriter& pak, Str8& error);

} // namespace ZR::ContentTool
