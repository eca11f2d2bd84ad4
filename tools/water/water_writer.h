#pragma once
// Writes water material files for tests and content; the engine only reads
// them. Written field by field from the file's layout (see
// renderer/water_material.h), apart from the engine's reader.

#include "core/mem_c.h"
#include "core/str.h"
#include "math/vec.h"

namespace ZR {

class File;

// What a file holds, in file order, with the engine's defaults.
struct WaterMaterialSource {
  Flt values[17] = {0.3f, 0.45f, 0.02f, 0.6f, 200, 10, 100, 1, 0.1f, 0.18f, 0.1f, 0.06f, 0.01f, 1.5f, 0.25f, 5.5f, 4};
  Vec colors[4] = {{0.1f, 0.1f, 0.1f}, {0.42f, 0.5f, 0.58f}, {0.26f, 0.35f, 0.42f}, {0.1f, 0.2f, 0.3f}};
  Str images[3];  // colour, normal and reflection map names, empty for none
  UInt version = 0;
};

// The version, the values and the names.
void SaveWaterMaterial(File& f, const WaterMaterialSource& m);
// The same as a whole file in memory.
Memc<Byte> WaterMaterialFile(const WaterMaterialSource& m);

} // namespace ZR
