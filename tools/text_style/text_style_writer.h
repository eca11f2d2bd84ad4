#pragma once
// Our writer of "TXDS" text style files of every version (0..4; the engine
// only reads them). The font is named as each version stores it: an asset
// reference (4), a 32-bit counted string (1..3) or an old 8-bit string (0:
// a 32-bit length, the characters and a zero). Fields a version lacks are left out (the selection colour before 4,
// the shade in 0).

#include "core/file.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "renderer/text_style.h"

namespace ZR {

void WriteTextStyle(const TextStyleParams& style, const Str& font, Int version, File& f);
Memc<Byte> TextStyleBytes(const TextStyleParams& style, const Str& font, Int version);

} // namespace ZR
