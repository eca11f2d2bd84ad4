/*
 * Each open makes a heap cursor over bytes in one map shared by the whole program; reads, seeks
 * and end checks work through that cursor until close deletes it.
 */
#pragma once
// Files in memory, by name, served through the sound engine's seven file
// callbacks: for its tests and its fuzz target.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/sound/brel.h"

namespace ZR::BrelTest {

inline std::map<std::string, std::vector<Byte>>& Files() {
  static std::map<std::string, std::vector<Byte>> files;
  return files;
}

// Borrows the bytes, so the map entry must not be erased or refilled while a handle is open.
struct MemFile {
  const std::vector<Byte>* data;
  Long pos = 0;
};

inline MemFile& F(Ptr h) { return *static_cast<MemFile*>(h); }

inline void UseMemFiles() {
  Brel::IO()
      .read([](Ptr buffer, Int count, Ptr h) {
        // Cut to what is left: 10 bytes asked at position 6 of 8 gives 2, then 0.
        Int n = Int(Min<Long>(count, Long(F(h).data->size()) - F(h).pos));
        std::memcpy(buffer, F(h).data->data() + F(h).pos, size_t(Max(n, 0)));
        F(h).pos += Max(n, 0);
        return Max(n, 0);
      })
      .endOfFile([](Ptr h) { return F(h).pos >= Long(F(h).data->size()); })
      .fileExists([](CChar8* name) { return Files().count(name) > 0; })
      .getPosition([](Ptr h) { return F(h).pos; })
      .setPosition([](Long pos, Ptr h) {
        // The size itself is allowed: there endOfFile holds and a read gives 0.
        if (pos < 0 || pos > Long(F(h).data->size())) return false;
        F(h).pos = pos;
        return true;
      })
      .open([](CChar8* name, Long* size, Ptr* handle) {
        auto it = Files().find(name);
        if (it == Files().end()) return false;
        *size = Long(it->second.size());
        *handle = new MemFile{&it->second};
        return true;
      })
      .close([](Ptr h) { delete &F(h); })
      .setActive(true);
}

// The fixtures call this after closing the engine and before clearing the map.
inline void ResetIo() {
  Brel::IO().read(nullptr).endOfFile(nullptr).fileExists(nullptr).getPosition(nullptr).setPosition(nullptr);
  Brel::IO().open(nullptr).close(nullptr).setActive(false);
}

} // namespace ZR::BrelTest
