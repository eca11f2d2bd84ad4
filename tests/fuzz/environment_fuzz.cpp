// Environment files ("ENV" with its six sections), every image they name
// resolving to a sample: any bytes load or fail and leave the defaults;
// what loads is applied, written again and loads again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/world_fuzz.h"
#include "tools/world/world_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  Fuzz::WorldAssetsFromSamples();
  {
    File f(data, Int(size));
    Environment e;
    if (e.load(f, u"folder")) {
      e.set();
      File out;
      out.writeMem();
      SaveEnvironment(out, e);
      out.pos(0);
      Environment back;
      if (!back.load(out, nullptr)) __builtin_trap();  // what was written must load
    }
  }
  Fuzz::WorldAssetsDrop();
}

ZR_FUZZ_SEEDS(seeds) {
  Environment e;
  EnvImageNames names;
  names.clouds[1] = u"cloud.gfx";
  names.stars = u"Sky/stars.gfx";
  names.skybox = u"box.gfx";
  names.sun = u"sun.gfx";
  for (UInt bloom = 0; bloom <= 1; bloom++) {
    File f;
    f.writeMem();
    SaveEnvironment(f, e, names, bloom);
    seeds.add(bloom ? "bloom version 1" : "bloom version 0", f);
  }
}
