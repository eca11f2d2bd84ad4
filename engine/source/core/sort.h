#pragma once
// One in-place sort for every container and plain arrays: a quicksort that
// keeps its pending ranges on an explicit stack, orders three samples of each
// range and finishes small ranges (17 elements, 49 for floats) with insertion
// sort. It is not stable beyond those small ranges. The containers with
// stable addresses sort their order, not their element bytes (`Memx::sort`,
// `Meml::sort`).

#include "core/mem_base.h"

namespace ZR {

void Sort(Ptr data, Int elms, Int elm_size, CompareFunc compare);
void Sort(Flt* data, Int elms);  // ascending by <

// Searches a sorted array with compare(element, value). Found: index is the
// match. Not found: index is where value would be inserted to keep the order.
Bool BinarySearch(CPtr data, Int elms, Int elm_size, CPtr value, Int& index, CompareFunc compare);

// The same search over elements that need not lie in one block: elm(i)
// gives the address of element i.
template <typename ElmAt>
Bool BinarySearchAt(Int elms, ElmAt elm, CPtr value, Int& index, CompareFunc compare) {
  UInt lo = 0, hi = UInt(Max(elms, 0));
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    Int r = compare(elm(Int(mid)), value);
    if (r < 0) lo = mid + 1;
    else if (r > 0) hi = mid;
    else { index = Int(mid); return true; }
  }
  index = Int(lo);
  return false;
}

template <typename T>
void Sort(T* data, Int elms, Int (*compare)(const T& a, const T& b)) {
  static_assert(Relocatable<T>, "Sort moves elements as raw bytes: T must be trivially relocatable");
  Sort(static_cast<Ptr>(data), elms, Int(sizeof(T)), AsCompare(compare));
}

template <typename T, typename V>
Bool BinarySearch(const T* data, Int elms, const V& value, Int& index, Int (*compare)(const T& elm, const V& value)) {
  return BinarySearch(data, elms, Int(sizeof(T)), &value, index, AsCompare(compare));
}

} // namespace ZR
