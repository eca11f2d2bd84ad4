#pragma once
// Heap allocation for the whole program (the global new and delete included)
// and the raw block functions the containers are built on.

#include "core/types.h"

namespace ZR {

// Number of live heap blocks handed out by the functions below.
Int MemoryLiveCount();

Ptr Alloc(Int size);       // size <= 0: null. Never fails (out of memory is fatal).
Ptr AllocZero(Int size);
Ptr AllocAlign(Int size);  // 16-byte aligned; release with FreeAlign
void Free(Ptr& data);      // null: nothing; afterwards data is null
void FreeAlign(Ptr& data);

template <typename T> void Free(T*& data) { Ptr p = const_cast<void*>(static_cast<const void*>(data)); Free(p); data = nullptr; }
template <typename T> void FreeAlign(T*& data) { Ptr p = const_cast<void*>(static_cast<const void*>(data)); FreeAlign(p); data = nullptr; }

} // namespace ZR
