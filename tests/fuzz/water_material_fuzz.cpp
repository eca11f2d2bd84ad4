// Water material files: the record read alone, then, for files naming no
// image (an image is required from the cache, which a missing file ends the
// program for by design), the whole load.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "renderer/water_material.h"
#include "tools/water/water_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  WaterMaterialParams params;
  Str images[3];
  if (!ReadWaterMaterial(f, params, images)) return;
  for (const Str& name : images)
    if (name.is()) return;
  File again(data, Int(size));
  WaterMaterial m;
  if (m.load(again, Str())) m.waves();
}

ZR_FUZZ_SEEDS(seeds) {
  WaterMaterialSource plain;
  seeds.add("defaults", WaterMaterialFile(plain));
  WaterMaterialSource murky;
  murky.values[0] = 0.9f;
  murky.colors[1].set(0.1f, 0.3f, 0.2f);
  seeds.add("murky", WaterMaterialFile(murky));
  WaterMaterialSource mapped;
  mapped.images[0] = u"waves.gfx";
  mapped.images[1] = u"Water/normal.gfx";
  seeds.add("with_images", WaterMaterialFile(mapped));
}
