/*
 * Builds image files in memory: the chosen version's header goes out field by field in that
 * version's own order, then the caller's level bytes follow unchanged. The two type lookups search
 * a table backwards, from a current type number to an older one. The header's type is stored as
 * given, so a caller writing an old version converts it first.
 */
#include "tools/gfx/gfx_writer.h"

#include "core/file.h"
#include "tools/file_bytes.h"

namespace ZR {

namespace {
// Current type numbers at the positions of the old numbers.
constexpr Byte V3[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
constexpr Byte V0[] = {0, 1, 1, 3, 0, 0, 0, 6, 6, 7, 13, 0, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

Byte Old(const Byte* table, Int n, Byte type) {
  for (Int i = n - 1; i > 0; i--)  // the later number where two map alike
    if (table[i] == type) return Byte(i);
  return 0;
}
} // namespace

Byte GfxTypeV3(Byte type) { return Old(V3, Elms(V3), type); }
Byte GfxTypeV0(Byte type) { return Old(V0, Elms(V0), type); }

Memc<Byte> GfxFile(const GfxHeader& h, const Byte* levels, Int bytes, Bool body_only) {
  File f;
  f.writeMem();
  if (!body_only) f.put(UInt(0x00584647));
  f.putVarUInt(UInt(h.version));
  Byte pad = 0;
  if (h.version >= 3) {
    f.put(h.w), f.put(h.h), f.put(h.d), f.put(h.type), f.put(h.mode), f.put(h.levels);
  } else if (h.version >= 1) {
    f.put(pad), f.put(h.w), f.put(h.h), f.put(h.d), f.put(pad), f.put(h.type), f.put(h.mode), f.put(h.levels);
  } else {
    // Levels come before mode here, the reverse of the two branches above.
    f.put(pad), f.put(h.w), f.put(h.h), f.put(pad), f.put(h.type), f.put(h.levels), f.put(h.mode);
  }
  f.put(levels, bytes);
  return FileBytes(f);
}

} // namespace ZR
