#pragma once
// A fuzz input as the one entry of a pak in memory, added to the pak set for
// as long as the object lives (the pak set is emptied again after).

#include "core/mem_c.h"
#include "core/pak.h"
#include "tools/pak/pak_writer.h"

namespace ZR::Fuzz {

struct PakInput {
  Memc<Byte> pak;
  Bool ok = false;

  PakInput(CChar* name, const Byte* data, size_t size) {
    PakWriter w;
    if (size > 0x7FFFFFFF || !w.addFile(name, data, Int(size)) || !w.save(pak, 3)) return;
    Paks.addMem(pak.data(), pak.elms());
    ok = true;
  }
  ~PakInput() { Paks.del(); }
  PakInput(const PakInput&) = delete;
  PakInput& operator=(const PakInput&) = delete;
};

} // namespace ZR::Fuzz
