#include "core/mem_p.h"

namespace ZR {

Int CountIs(const Memp<Bool>& is) {
  Int count = 0;
  for (Int i = 0, n = is.elms(); i < n; ++i) count += Byte(is[i]);
  return count;
}

} // namespace ZR
