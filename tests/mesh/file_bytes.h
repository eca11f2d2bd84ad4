#pragma once
// The whole content of a File, whatever its position (which ends at the end).

#include <vector>

#include "core/file.h"

namespace ZR::test {

inline std::vector<Byte> Bytes(File& f) {
  std::vector<Byte> out(size_t(f.size()));
  f.pos(0);
  f.get(out.data(), Int(out.size()));
  return out;
}

} // namespace ZR::test
