#pragma once
// The building windows' content: the GUI object files of the ten DSP effect
// windows, the sound-ball window and the building tool, and the images of
// their buttons, each under its id in game/windows/building_assets.h.

#include "core/str.h"

namespace ZR {
class PakWriter;
}

namespace ZR::ContentTool {

Bool AddBuildingWindowContent(PakWriter& pak, Str8& error);

} // namespace ZR::ContentTool
