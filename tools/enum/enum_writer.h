#pragma once
// Writes "ENUM" files (versions 0 to 2) for tests and content; the engine
// only reads them. Version 0 keeps 63 characters of the enum's and each
// element's name and stores no ids (the reader makes them from the names);
// versions 1 (32-bit counts) and 2 (signed counts) store whole names and ids.

#include <cstring>

#include "core/file.h"
#include "core/uid.h"

namespace ZR {

struct EnumFileItem {
  CChar8* name;
  UID id;
};

inline void WriteEnumFile(File& f, Int version, CChar8* name, const EnumFileItem* items, Int count) {
  f.put("ENUM", 4);
  f.putVarUInt(UInt(version));
  if (version == 0) {
    auto putFixed = [&](CChar8* text) {
      Char8 fixed[64] = {};
      std::strncpy(fixed, text, 63);
      f.put(fixed, 64);
    };
    f.putByte(0);
    putFixed(name);
    f.put(UInt(count));
    for (Int i = 0; i < count; i++) putFixed(items[i].name);
    for (Int i = 0; i < count; i++) f.put(UInt(0xDEADBEEF));  // a word the reader skips
    return;
  }
  auto putName = [&](CChar8* text) {
    if (version == 1) f.putStr32(Str(text));
    else f.putStr(Str(text));
  };
  putName(name);
  f.putVarUInt(UInt(count));
  for (Int i = 0; i < count; i++) {
    putName(items[i].name);
    f.put(items[i].id);
  }
}

} // namespace ZR
