/*
 * Writes a water material's version, numbers and image names in the fixed order a reader must
 * follow, to a File or to memory.
 */
#include "tools/water/water_writer.h"

#include "core/file.h"
#include "tools/file_bytes.h"

namespace ZR {

void SaveWaterMaterial(File& f, const WaterMaterialSource& m) {
  f.putVarUInt(m.version);
  for (Flt v : m.values) f.put(v);
  for (const Vec& c : m.colors) f.put(c.x), f.put(c.y), f.put(c.z);
  for (const Str& name : m.images) f.putStr(name);
}

Memc<Byte> WaterMaterialFile(const WaterMaterialSource& m) {
  File f;
  f.writeMem();
  SaveWaterMaterial(f, m);
  return FileBytes(f);
}

} // namespace ZR
