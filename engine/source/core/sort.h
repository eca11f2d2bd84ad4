#pragma once
// One in-place sort for every container and plain arrays, an introsort: a
// quicksort that orders three samples of each range and takes the middle one
// as the pivot, finishes small ranges (17 elements, 49 for floats) with
// insertion sort, and hands a range that is still being split after
// 2·log2(n) levels to heapsort. No order of input, however it was chosen,
// costs more than O(n log n) compares. After each split the smaller part is
// sorted at once and the larger waits on a small fixed stack, so at most
// log2(n) ranges ever wait. A partition that exchanged nothing leaves parts
// that are often in order already: a part that ascends without a tie is
// done, so sorted input costs linear time. It is not stable beyond the small
// ranges, but equal elements always end in the same order: the one the
// plain quicksort (the same samples, partition and insertion sort, without
// the shortcut) gives, which callers such as the convex hull depend on.
// Only heapsort, reached on input chosen against the samples, orders them
// otherwise.
//
// Typed arrays sort through the template below, which calls the comparison
// through its own type (a lambda or function object is inlined). The untyped
// forms call a CompareFunc. The containers with stable addresses sort their
// order, not their element bytes (`Memx::sort`, `Meml::sort`).

#include <cstring>
#include <new>

#include "core/mem_base.h"

namespace ZR {

void Sort(Ptr data, Int elms, Int elm_size, CompareFunc compare);
void Sort(Flt* data, Int elms);  // ascending by <

// Sorts data[0, elms) by compare(const T& a, const T& b) (any callable
// returning the Int order).
template <typename T, typename Compare>
  requires requires(Compare c, const T& a) { Int(c(a, a)); }
void Sort(T* data, Int elms, Compare compare);

// The bisection every search shares: order(i) compares element i with the
// value searched for. Found: index is the match. Not found: index is where
// the value would be inserted to keep the order.
template <typename Order>
Bool Bisect(Int elms, Int& index, Order order) {
  UInt lo = 0, hi = UInt(Max(elms, 0));
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    Int r = order(Int(mid));
    if (r < 0) lo = mid + 1;
    else if (r > 0) hi = mid;
    else { index = Int(mid); return true; }
  }
  index = Int(lo);
  return false;
}

// Searches a sorted array with compare(element, value).
Bool BinarySearch(CPtr data, Int elms, Int elm_size, CPtr value, Int& index, CompareFunc compare);

template <typename T, typename V, typename Compare>
Bool BinarySearch(const T* data, Int elms, const V& value, Int& index, Compare compare) {
  return Bisect(elms, index, [&](Int i) { return Int(compare(data[i], value)); });
}

// The same search over elements that need not lie in one block: elm(i)
// gives the address of element i.
template <typename ElmAt>
Bool BinarySearchAt(Int elms, ElmAt elm, CPtr value, Int& index, CompareFunc compare) {
  return Bisect(elms, index, [&](Int i) { return compare(elm(i), value); });
}

/******************************************************************************/
// The algorithm, over an accessor A that gives the positions of the order
// being sorted:
//   cmp(a, b)       compare(element a, element b)
//   swap(a, b)      exchange the elements at two positions
//   setPivot(i)     remember element i as the pivot (it stays at i during the partition)
//   cmpPivot(i)     compare(element i, pivot)
//   takeKey(i)      remember element i as the insertion key
//   cmpKey(j)       compare(element j, key)
//   putKey(i, pos)  move the key from i to pos <= i, shifting pos..i-1 one place up
// or, in place of the last three, insertionSort(lo, hi) (see InsertionSort).

namespace SortAlgorithm {

template <typename A>
void HeapSort(A& a, Int lo, Int hi) {
  Int n = hi - lo + 1;
  auto sift = [&](Int root, Int end) {  // positions relative to lo, end excluded
    for (;;) {
      Int child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && a.cmp(lo + child, lo + child + 1) < 0) child++;
      if (a.cmp(lo + root, lo + child) >= 0) return;
      a.swap(lo + root, lo + child);
      root = child;
    }
  };
  for (Int i = n / 2 - 1; i >= 0; --i) sift(i, n);
  for (Int end = n - 1; end > 0; --end) {
    a.swap(lo, lo + end);
    sift(0, end);
  }
}

// Insertion sort of lo..hi: each element moves down past those greater than
// it, so equal elements keep their order. An accessor may bring its own
// (with the same compares) that shifts the elements as it scans.
template <typename A>
void InsertionSort(A& a, Int lo, Int hi) {
  if constexpr (requires { a.insertionSort(lo, hi); }) {
    a.insertionSort(lo, hi);
  } else {
    for (Int i = lo + 1; i <= hi; ++i) {
      a.takeKey(i);
      Int j = i - 1;
      while (j >= lo && a.cmpKey(j) > 0) --j;
      if (j + 1 != i) a.putKey(i, j + 1);
    }
  }
}

// True when lo..hi ascends without two equal neighbours. The quicksort would
// move nothing in such a range (each partition gives its elements back to
// their places), so it is done as it stands; a tie would let the partition
// exchange equal elements, so then the range is sorted in full.
template <typename A>
Bool StrictlyAscending(A& a, Int lo, Int hi) {
  for (Int k = lo; k < hi; ++k)
    if (a.cmp(k, k + 1) >= 0) return false;
  return true;
}

// The accessor is taken by value: a local copy whose address goes nowhere
// lets the compiler keep its fields in registers while elements are stored.
template <typename A>
void IntroSort(A a, Int elms, Int threshold) {
  if (elms < 2) return;
  struct Range {
    Int lo, hi, depth;
  };
  // Each waiting range is the larger part of a split whose smaller part goes
  // on, so every wait at least halves what is left: 2^31 elements need 31.
  Range waiting[40];
  Int waits = 0;
  Int lo = 0, hi = elms - 1, depth = 2 * Int(BitHi(UInt(elms)));
  auto next = [&] {  // the range done, takes the last waiting one; false when none waits
    if (!waits) return false;
    const Range& r = waiting[--waits];
    lo = r.lo;
    hi = r.hi;
    depth = r.depth;
    return true;
  };
  for (;;) {
    if (hi - lo <= threshold || depth <= 0) {
      if (hi - lo <= threshold) {  // small (or empty) range: insertion sort
        InsertionSort(a, lo, hi);
      } else {
        HeapSort(a, lo, hi);  // split too often: the samples are being played against
      }
      if (!next()) return;
      continue;
    }
    --depth;

    // Order three samples and take the middle one, moved to hi, as the pivot.
    // (The greatest sample would split sorted input one element at a time.)
    Int mid = Int((UInt(lo) + UInt(hi)) / 2);
    Bool samples_in_order = true;
    if (a.cmp(lo, hi) > 0) {
      a.swap(lo, hi);
      samples_in_order = false;
    }
    if (a.cmp(lo, mid) > 0) {
      a.swap(lo, mid);
      samples_in_order = false;
    }
    if (a.cmp(mid, hi) > 0) {
      a.swap(mid, hi);
      samples_in_order = false;
    }
    a.swap(mid, hi);
    a.setPivot(hi);

    // The upward scan starts at lo itself: a sample equal to the pivot stops
    // it there and is exchanged, which decides where equal elements end. The
    // pivot stops it at hi at the latest; the downward scan keeps its bound
    // only against a comparison that contradicts itself.
    Int i = lo - 1, j = hi;
    while (a.cmpPivot(++i) < 0) {}
    while (a.cmpPivot(--j) > 0 && j > lo) {}
    const Bool exchanged = i < j;
    while (i < j) {
      a.swap(i, j);
      while (a.cmpPivot(++i) < 0) {}
      while (a.cmpPivot(--j) > 0 && j > lo) {}
    }
    a.swap(i, hi);

    // Samples in order and nothing exchanged: the range may have been in
    // order already.
    if (samples_in_order && !exchanged && StrictlyAscending(a, lo, i - 1) && StrictlyAscending(a, i + 1, hi)) {
      if (!next()) return;
      continue;
    }

    if (i - lo > hi - i) {
      waiting[waits++] = Range{lo, i - 1, depth};
      lo = i + 1;
    } else {
      waiting[waits++] = Range{i + 1, hi, depth};
      hi = i - 1;
    }
  }
}

// Elements of a typed array, moved as raw bytes (they are relocatable) and
// compared through the caller's comparison.
template <typename T, typename Compare>
struct TypedAccessor {
  T* data;
  Compare* compare;
  const T* pivot = nullptr;

  static void CopyElm(void* dest, const void* src) { std::memcpy(dest, src, sizeof(T)); }

  Int cmp(Int a, Int b) const { return (*compare)(data[a], data[b]); }
  void swap(Int a, Int b) const {
    alignas(T) Byte t[sizeof(T)];
    CopyElm(t, data + a);
    CopyElm(data + a, data + b);
    CopyElm(data + b, t);
  }
  void setPivot(Int i) { pivot = data + i; }
  Int cmpPivot(Int i) const { return (*compare)(data[i], *pivot); }
  void insertionSort(Int lo, Int hi) const {
    alignas(T) Byte key[sizeof(T)];
    const T& k = *std::launder(reinterpret_cast<const T*>(key));
    for (Int i = lo + 1; i <= hi; ++i) {
      if ((*compare)(data[i - 1], data[i]) <= 0) continue;
      CopyElm(key, data + i);
      Int j = i - 1;
      do {
        CopyElm(data + j + 1, data + j);
        --j;
      } while (j >= lo && (*compare)(data[j], k) > 0);
      CopyElm(data + j + 1, key);
    }
  }
};

} // namespace SortAlgorithm

template <typename T, typename Compare>
  requires requires(Compare c, const T& a) { Int(c(a, a)); }
void Sort(T* data, Int elms, Compare compare) {
  static_assert(Relocatable<T>, "Sort moves elements as raw bytes: T must be trivially relocatable");
  if (elms < 2) return;
  SortAlgorithm::IntroSort(SortAlgorithm::TypedAccessor<T, Compare>{data, &compare}, elms, 16);
}

} // namespace ZR
