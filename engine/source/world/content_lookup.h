#pragma once
// Content that world objects, characters, pets and items look up while the
// world is played: an asset that the archives lack (or that has not come
// yet) is said once in the log, with the kind of object that asked for it,
// and the caller goes on without it, drawing nothing in its place or its
// own default. `Cache::require`, which ends the program, stays for what the
// program can not start without. The skeleton's points and animations have
// the same forms on `SkelPose` (findPoint, findSkelAnim with an owner).
//
// The line: `<owner>: Can't load <cache type> "<name>". Drawn without it.`

#include "core/cache.h"
#include "core/uid.h"

namespace ZR {

void TellMissingAsset(CChar8* owner, CChar8* type_name, const Str& name);
void TellMissing(CChar8* owner, const Str& what);  // `<owner>: <what>`, once

// The asset of the name into ptr (counted), or ptr emptied; a name that
// does not load is told (an empty name is no asset). True when ptr holds it.
template <typename T, Cache<T>& C> Bool FindAsset(CachePtr<T, C>& ptr, const Str& name, CChar8* owner) {
  if (!name.is()) {
    ptr.clear();
    return false;
  }
  if (ptr.get(name)) return true;
  TellMissingAsset(owner, C.typeName(), name);
  return false;
}

// The same by id, as its file name (an invalid id is no asset).
template <typename T, Cache<T>& C> Bool FindAsset(CachePtr<T, C>& ptr, const UID& id, CChar8* owner) {
  if (!id.valid()) {
    ptr.clear();
    return false;
  }
  return FindAsset(ptr, id.asFileName(), owner);
}

} // namespace ZR
