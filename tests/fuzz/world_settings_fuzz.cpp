// A world's "Settings", the environment it names resolving to a sample: any
// bytes load or fail and leave the defaults; what loads is written and loads
// again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/world_fuzz.h"
#include "tools/world/world_writer.h"
#include "world/world_settings.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  Fuzz::WorldAssetsFromSamples();
  {
    File f(data, Int(size));
    WorldSettings s;
    if (s.load(f, u"folder")) {
      File out;
      out.writeMem();
      CChar* env = s.environment ? Environments.name(s.environment()) : nullptr;
      SaveWorldSettings(out, env ? 1 : 0, s.areaSize, s.second, s.pathRes, env ? Str(env) : Str());
      out.pos(0);
      WorldSettings back;
      if (!back.load(out, nullptr)) __builtin_trap();  // what was written must load
    } else if (s.environment || s.areaSize != 32 || s.second != 65 || s.pathRes != 32) {
      __builtin_trap();  // a refused file leaves the defaults
    }
  }
  Fuzz::WorldAssetsDrop();
}

ZR_FUZZ_SEEDS(seeds) {
  File v0, v1;
  v0.writeMem();
  SaveWorldSettings(v0, 0, 32, 65, 32);
  seeds.add("version 0", v0);
  v1.writeMem();
  SaveWorldSettings(v1, 1, 64, 65, 16, u"Env/day.env");
  seeds.add("version 1", v1);
}
