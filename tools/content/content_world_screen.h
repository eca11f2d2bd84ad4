#pragma once
// The in-world screen's content: the GUI object files of the achievements,
// tattoo, world menu, story index, story page and credits windows, the
// achievement entries' background, skin and text styles, the twelve story
// pages, and the world map's overview (drawn over the zone map), the 30
// zones' highlights and close-ups and the waypoint and dome marks, each
// under its id in game/windows/world_screen_assets.h.

#include "core/str.h"

namespace ZR {
class PakWriter;
}

namespace ZR::ContentTool {

Bool AddWorldScreenContent(PakWriter& pak, Str8& error);

} // namespace ZR::ContentTool
