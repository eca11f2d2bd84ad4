#pragma once
// Our writer of "GFX" image files of every version, for tests, fuzz seeds
// and fixtures. The engine itself writes only the current version
// (`Image::save`); the older headers, type numbers and row lengths are
// written here byte by byte as those versions stored them.

#include "core/mem_c.h"
#include "core/types.h"

namespace ZR {

struct GfxHeader {
  Int version = 4;
  Int w = 0, h = 0, d = 1;  // version 0 stores no depth
  Byte type = 0;            // the type number of that version's table
  Byte mode = 0;            // as stored (version 0: 1 is soft)
  Byte levels = 1;
};

// The file: magic (unless body_only), version, the version's header, then
// the level bytes as given.
Memc<Byte> GfxFile(const GfxHeader& header, const Byte* levels, Int bytes, Bool body_only = false);
inline Memc<Byte> GfxFile(const GfxHeader& header, const Memc<Byte>& levels, Bool body_only = false) {
  return GfxFile(header, levels.data(), levels.elms(), body_only);
}

// Type numbers of version 3 and of versions 0 to 2 for a current type
// number; 0 when that version has none.
Byte GfxTypeV3(Byte type);
Byte GfxTypeV0(Byte type);

} // namespace ZR
