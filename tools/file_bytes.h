#pragma once
// What our writers hand back: the whole content of a file they wrote into
// memory, as bytes (the position is kept).

#include "core/file.h"
#include "core/mem_c.h"

namespace ZR {

inline Memc<Byte> FileBytes(File& f) {
  Memc<Byte> out;
  Long at = f.pos();
  out.setNum(Int(f.size()));
  f.pos(0);
  f.get(out.data(), out.elms());
  f.pos(at);
  return out;
}

} // namespace ZR
