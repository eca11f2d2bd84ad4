#pragma once
// Lock kinds of images (and of GPU buffers): which CPU access a lock gives
// and which locks may nest inside it.

#include "core/types.h"

namespace ZR {

enum class LockMode : Byte {
  None,       // not locked
  Read,
  Write,      // the previous contents are not kept
  ReadWrite,
  Append,     // write without discarding
};

// Whether a lock of kind wanted may nest inside one of kind current: Read
// only in Read, Write and Append in each other, anything in ReadWrite.
Bool CompatibleLock(LockMode current, LockMode wanted);

} // namespace ZR
