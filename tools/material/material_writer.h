#pragma once
// Writes "MTRL" material files of every version (0 to 8) for tests and
// content; the engine only reads them. The writer is the reader's inverse:
// what an older version does not store is left out (names beyond its
// fields are cut), version 0 stores its technique as the old code (1 -> 1,
// 2 -> 4, 3 -> 5, others 0), and versions 0 to 2 keep technique 2's detail
// power in the colour's alpha.

#include "core/mem_c.h"
#include "core/str.h"
#include "math/vec.h"

namespace ZR {

class File;

constexpr Int MaterialVersionLast = 8;

// What a file holds, in the order of the engine's 64-byte block.
struct MaterialSource {
  Vec4 color{1, 1, 1, 1};
  Vec ambient{0, 0, 0};
  Flt specular = 0, extra = 0, glow = 0, normal = 1, bump = 0.03f, tex_scale = 1, det_scale = 4,
      det_power = 0.3f, reflect = 0.2f;
  Bool cull = true;
  Byte technique = 0;
  Str8 col, nrm, det, mac, rfl, lum;  // image names, empty for none
  Str8 user_shader, user_type;
};
static_assert(sizeof(Vec4) + sizeof(Vec) + 9 * sizeof(Flt) == 64, "the block of versions 4 to 8");

// Writes the magic, the version and the body; false for an unknown version.
Bool SaveMaterial(File& f, const MaterialSource& m, Int version = MaterialVersionLast);
// The same as a whole file in memory; empty when the writer refused.
Memc<Byte> MaterialFile(const MaterialSource& m, Int version = MaterialVersionLast);

} // namespace ZR
