#include "world/world_settings.h"
#include "core/global_order.h"

#include "app/net_world.h"
#include "core/file.h"
#include "core/util.h"

namespace ZR {

WorldSettings& WorldSettings::reset() {
  environment.clear();
  areaSize = 32;
  second = 65;
  pathRes = 32;
  return *this;
}

Bool WorldSettings::load(File& f, CChar* path) {
  reset();
  UInt version = f.getVarUInt();
  f.get(areaSize);
  f.get(second);
  f.get(pathRes);
  Str env;
  if (version == 1) GetWholeStr32(f, env);
  if (!f.ok() || version > 1) {
    reset();
    return false;
  }
  environment.require(env, path);
  return true;
}

Bool WorldSettings::load(const Str& name, CChar* path) {
  File f;
  if (f.readTry(name())) return load(f, path);
  reset();
  return false;
}

// The net world's area size: the settings are read with the file's folder
// as the environment's path, and released at once.
static Bool LoadAreaSize(const Str& file, Flt& area_size) {
  WorldSettings settings;
  if (!settings.load(file, GetPath(file)())) return false;
  area_size = settings.areaSize;
  return true;
}
static const GlobalStep NetWorldHooked ZR_GLOBAL(WorldSettingsSeam) = (WorldSettingsHook.loadAreaSize = LoadAreaSize, true);
ZR_GLOBAL_MARK(WorldSettingsSeam);

} // namespace ZR
