#include "core/memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/exit.h"

namespace ZR {

static std::atomic<Int> LiveBlocks{0};

Int MemoryLiveCount() { return LiveBlocks.load(std::memory_order_relaxed); }

[[noreturn]] static void OutOfMemoryMinimal() { ExitNow(u"Can't allocate memory."); }

Ptr Alloc(Int size) {
  if (size <= 0) return nullptr;
  Ptr p = std::malloc(size_t(size));
  if (!p) OutOfMemoryMinimal();
  LiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

Ptr AllocZero(Int size) {
  if (size <= 0) return nullptr;
  Ptr p = std::calloc(1, size_t(size));
  if (!p) OutOfMemoryMinimal();
  LiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

Ptr AllocAlign(Int size) {
  if (size <= 0) return nullptr;
  Ptr p = std::aligned_alloc(16, (size_t(size) + 15) & ~size_t(15));
  if (!p) OutOfMemoryMinimal();
  LiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void Free(Ptr& data) {
  if (!data) return;
  LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(data);
  data = nullptr;
}

void FreeAlign(Ptr& data) { Free(data); }

} // namespace ZR
