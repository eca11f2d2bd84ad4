#pragma once
// The build menu's and the dome windows' content: the three dome windows'
// GUI object files and the build menu's button
// images (each under its id in game/windows/build_assets.h).

#include "core/str.h"

namespace ZR {
class PakWriter;
}

namespace ZR::ContentTool {

Bool AddBuildMenuContent(PakWriter& pak, Str8& error);

} // namespace ZR::ContentTool
