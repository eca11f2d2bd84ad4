#pragma once
// What the skeleton and animation loaders share.

#include <cstring>

#include "core/file.h"
#include "core/uid.h"

namespace ZR {

// Opens the file through the pak set, then the disk, and loads it; a file
// that can not be opened leaves the asset empty.
template <typename T> Bool LoadNamed(T& asset, const Str& name) {
  File f;
  if (f.readTry(name())) return asset.load(f);
  asset.del();
  return false;
}

// The four-character magic and the version; false for another magic, a
// version above max_version or a short read.
inline Bool GetHeader(File& f, CChar8* magic, UInt max_version, UInt& version) {
  Byte got[4];
  f.get(got, 4);
  version = f.getVarUInt();
  return f.ok() && !std::memcmp(got, magic, 4) && version <= max_version;
}

// The name a cache finds an asset of id under: its 24-character file-name
// form, empty for the zero id, which names nothing.
inline Str IDName(const UID& id) {
  Char text[25];
  return id.valid() ? Str(EncodeFileName(id, text)) : Str();
}

// Fixed name fields are searched as zero-terminated texts: whatever a file
// held, the last byte ends them.
template <typename RECORDS> void TerminateNames(RECORDS& records) {
  for (auto& r : records) r.name[Elms(r.name) - 1] = 0;
}

} // namespace ZR
