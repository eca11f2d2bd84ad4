/*
 * Computes allocation sizes for the containers, and ends the process with a message when a size is
 * too large or an element has size zero.
 */
#include "core/mem_base.h"

#include <cstdio>

#include "core/exit.h"

namespace ZR {

Int MemBytes(ULong elms, ULong elm_size) {
  ULong bytes = elms * elm_size;
  // Dividing back detects a product that wrapped in 64 bits, which could otherwise look small
  // enough to pass the limit.
  if ((elm_size && bytes / elm_size != elms) || bytes > 0x7FFFFFFFull) {
    // More than one allocation can hold: the same end as an exhausted heap.
    Char8 text[128];
    std::snprintf(text, sizeof(text), "Can't allocate %llu elements of %llu bytes of memory.",
                  (unsigned long long)elms, (unsigned long long)elm_size);
    Exit(text);
  }
  return Int(bytes);
}

void MemZeroSizeFatal(CChar8* container) {
  Char8 text[256];
  std::snprintf(text, sizeof(text),
                "Attempting to create an object of zero size in %s container.\n"
                "The container is not initialized or it is abstract and 'replaceClass' hasn't been called.",
                container);
  Exit(text);
}

} // namespace ZR
