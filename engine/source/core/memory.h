#pragma once
// Heap allocation for the whole program (the global new and delete included)
// and the raw block functions the containers are built on.
//
// Every block handed out here is counted (`MemoryLiveCount`), so shut-down can
// report leaks; each thread counts on its own, and the count is their sum. An allocation never fails: when the heap refuses, the process
// ends with a report of the machine's memory figures. Sizes are signed byte
// counts; a size of 0 or less does nothing (and allocates nothing).
//
// The global operator new/delete in all their forms (array, sized, aligned,
// non-throwing) are defined next to `Alloc` and count alike. Unlike `Alloc`,
// `new` of 0 bytes gives a unique block (the language requires it, and the
// standard library and every dependency share these operators).

#include "core/types.h"

namespace ZR {

// The machine's memory figures. Physical: RAM. Paged: RAM and swap together
// (what the system can commit). Virtual: this process's address space (its
// limit, and what of it is not yet mapped).
struct MemStats {
  Int usage;  // percent of physical memory in use
  ULong avail_phys, total_phys;
  ULong avail_page, total_page;
  ULong avail_virtual, total_virtual;
};

// Number of live heap blocks handed out by the functions below and by new,
// exact whenever no other thread is allocating or freeing at that moment.
Int MemoryLiveCount();

Ptr Alloc(Int size);       // size <= 0: null. Contents undefined.
Ptr AllocZero(Int size);   // as Alloc, zero-filled
Ptr AllocAlign(Int size);  // 16-byte aligned; release with FreeAlign
Ptr& Alloc(Ptr& data, Int size);  // data = Alloc(size) (the old block is not freed)
void Free(Ptr& data);      // null: nothing; afterwards data is null
void FreeAlign(Ptr& data);
// Resizes a block to new_size bytes keeping the first min(new_size, old_size)
// (zeros when data is null); bytes past old_size are undefined. Equal sizes
// change nothing; new_size 0 frees the block and leaves data null.
void Realloc(Ptr& data, Int new_size, Int old_size);
// The same two for blocks whose size comes from outside data (a header, a
// count): a damaged size must fail the read, not end the process. Null, or
// false with data unchanged, when the heap refuses.
Ptr AllocTry(Int size);
Bool ReallocTry(Ptr& data, Int new_size, Int old_size);

template <typename T> void Free(T*& data) { Ptr p = const_cast<void*>(static_cast<const void*>(data)); Free(p); data = nullptr; }
template <typename T> void FreeAlign(T*& data) { Ptr p = const_cast<void*>(static_cast<const void*>(data)); FreeAlign(p); data = nullptr; }
template <typename T> void Realloc(T*& data, Int new_size, Int old_size) {
  Ptr p = const_cast<void*>(static_cast<const void*>(data));
  Realloc(p, new_size, old_size);
  data = static_cast<T*>(p);
}

// Ends the process with a report of the failed request and the memory figures.
[[noreturn]] void OutOfMemory(Int size);
// Fills stats from the system; on failure zeroes them all and returns false.
Bool GetMemStats(MemStats& stats);
// The out-of-memory report for size (the memory lines only when stats is
// given), cut to fit text_elms including the terminator. Returns its length.
// Allocates nothing.
Int OutOfMemoryText(Char* text, Int text_elms, Long size, const MemStats* stats);

/******************************************************************************/
// Block functions. None allocates unless stated; null pointers and sizes of
// 0 or less do nothing, except that Copy from a null source zero-fills.

void Copy(Ptr dest, CPtr src, Int size);  // ranges may overlap
void SetMem(Ptr dest, Byte value, Int size);
void Zero(Ptr dest, Int size);
Bool EqualMem(CPtr a, CPtr b, Int size);  // true for size <= 0 or a == b; false when one is null
void Swap(Ptr a, Ptr b, Int size);         // no checks; size >= 0; the blocks must not overlap
void SwapChecked(Ptr a, Ptr b, Int size);  // only when both are non-null, differ, and size > 0

// Moves element elm of an array to new_index (clamped to the array), shifting
// the elements between. Nothing when elm is outside the array.
void MoveElm(Ptr data, Int elms, Int elm_size, Int elm, Int new_index);
void ReverseOrder(Ptr data, Int elms, Int elm_size);
// Packs into dest the elements i of src whose flag is[i] is true (is_elms
// flags). Sizes 1 and 4 are copied directly, others byte-wise. The form over
// any flag container is with the container pointer (core/mem_p.h).
void CopySelected(Ptr dest, CPtr src, const Bool* is, Int is_elms, Int elm_size);

// Element-width converters over count elements (zero-extend up, truncate down;
// 24-bit values are 3 packed bytes, low byte first). Neither 24-bit form
// touches a byte past the last element.
void Copy8To32(Ptr dest, CPtr src, Int count);
void Copy16To32(Ptr dest, CPtr src, Int count);
void Copy24To32(Ptr dest, CPtr src, Int count);
void Copy32To8(Ptr dest, CPtr src, Int count);
void Copy32To16(Ptr dest, CPtr src, Int count);
void Copy32To24(Ptr dest, CPtr src, Int count);

} // namespace ZR
