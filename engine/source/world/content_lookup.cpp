/*
 * Both functions end in LogOnce; the asset form only words its sentence and passes it to the
 * general one.
 */
#include "world/content_lookup.h"

#include "core/log.h"

namespace ZR {

void TellMissingAsset(CChar8* owner, CChar8* type_name, const Str& name) {
  TellMissing(owner, Str("Can't load ") + type_name + " \"" + name + "\". Drawn without it.");
}

void TellMissing(CChar8* owner, const Str& what) { LogOnce(Str(owner ? owner : "") + ": " + what); }

} // namespace ZR
