/*
 * Adapts each storage layout to the one introsort: an accessor turns positions into elements, and
 * IntroSort works purely through its compare, swap, pivot and key calls. Raw arrays and Memb have
 * their element bytes moved, while Memx and Meml reorder indexes or pointers and leave the
 * elements in place. IntroSort copies the accessor, so the scratch key or pointer array it refers
 * to belongs to the calling function and must live until the sort returns. The untyped binary
 * search supplies just the address of element i and leaves the bisection to the header.
 */
#include "core/sort.h"

#include <cstring>

#include "core/mem_b.h"
#include "core/mem_l.h"
#include "core/mem_t.h"
#include "core/mem_x.h"
#include "core/memory.h"

namespace ZR {

namespace {

inline void SwapElm(Byte* a, Byte* b, size_t size) {
  switch (size) {
    // Both values are loaded before either is stored, so a == b is harmless, and memcpy asks for
    // no alignment.
    case 4: { UInt x, y; std::memcpy(&x, a, 4); std::memcpy(&y, b, 4); std::memcpy(a, &y, 4); std::memcpy(b, &x, 4); } break;
    case 8: { ULong x, y; std::memcpy(&x, a, 8); std::memcpy(&y, b, 8); std::memcpy(a, &y, 8); std::memcpy(b, &x, 8); } break;
    default: if (a != b) Swap(a, b, Int(size)); break;
  }
}

// Elements reached by address (D::elm), exchanged and compared as raw bytes.
// The key's copy lives in the caller's frame (key: one element's bytes).
template <typename D>
struct BytesAccessor {
  size_t size;
  CompareFunc compare;
  Byte* key;
  const Byte* pivot = nullptr;

  BytesAccessor(Int elm_size, CompareFunc compare, Byte* key) : size(size_t(elm_size)), compare(compare), key(key) {}
  Byte* at(Int i) { return static_cast<D*>(this)->elm(i); }
  Int cmp(Int a, Int b) { return compare(at(a), at(b)); }
  void swap(Int a, Int b) { SwapElm(at(a), at(b), size); }
  // Keeps an address, not a copy: it stays valid because the partition leaves the pivot's slot
  // alone until its last swap.
  void setPivot(Int i) { pivot = at(i); }
  Int cmpPivot(Int i) { return compare(at(i), pivot); }
  // The key has to be a real copy, since putKey's shift overwrites slot i.
  void takeKey(Int i) { std::memcpy(key, at(i), size); }
  Int cmpKey(Int j) { return compare(at(j), key); }
};

struct ArrayAccessor : BytesAccessor<ArrayAccessor> {
  Byte* data;
  ArrayAccessor(Ptr data, Int elm_size, CompareFunc compare, Byte* key)
      : BytesAccessor(elm_size, compare, key), data(static_cast<Byte*>(data)) {}
  Byte* elm(Int i) const { return data + size_t(i) * size; }
  void putKey(Int i, Int pos) {
    // For i = 5, pos = 2 this moves elements 2..4 to 3..5; the ranges overlap, hence memmove.
    std::memmove(elm(pos + 1), elm(pos), size_t(i - pos) * size);
    std::memcpy(elm(pos), key, size);
  }
};

struct FloatAccessor {
  Flt* data;
  Flt pivot = 0;
  // A NaN gives 0 against everything, so the partition scans stop at it, but the order around it
  // is unspecified.
  static Int Order(Flt a, Flt b) { return (a > b) ? 1 : (a < b) ? -1 : 0; }
  Int cmp(Int a, Int b) const { return Order(data[a], data[b]); }
  void swap(Int a, Int b) { Swap(data[a], data[b]); }
  void setPivot(Int i) { pivot = data[i]; }
  Int cmpPivot(Int i) const { return Order(data[i], pivot); }
  // InsertionSort detects this method and calls it in place of takeKey, cmpKey and putKey. With 1
  // 3 5 2, k = 2 moves 5 and 3 up and lands at index 1.
  void insertionSort(Int lo, Int hi) {
    for (Int i = lo + 1; i <= hi; ++i) {
      Flt k = data[i];
      Int j = i - 1;
      for (; j >= lo && data[j] > k; --j) data[j + 1] = data[j];
      data[j + 1] = k;
    }
  }
};

// Elements that never move: the order is an array of pointers (or slot
// indexes), and the pivot and key are plain pointers to the elements.
struct PointerAccessor {
  Ptr* order;
  CompareFunc compare;
  // These address the elements themselves, so they stay right while the slots of order are
  // exchanged.
  CPtr pivot = nullptr, key = nullptr;
  Int cmp(Int a, Int b) const { return compare(order[a], order[b]); }
  void swap(Int a, Int b) { Swap(order[a], order[b]); }
  void setPivot(Int i) { pivot = order[i]; }
  Int cmpPivot(Int i) const { return compare(order[i], pivot); }
  void takeKey(Int i) { key = order[i]; }
  Int cmpKey(Int j) const { return compare(order[j], key); }
  void putKey(Int i, Int pos) {
    // Read before the memmove, which overwrites slot i.
    Ptr k = order[i];
    std::memmove(order + pos + 1, order + pos, size_t(i - pos) * sizeof(Ptr));
    order[pos] = k;
  }
};

} // namespace

// Raw arrays --------------------------------------------------------------------

void Sort(Ptr data, Int elms, Int elm_size, CompareFunc compare) {
  if (elms < 2 || elm_size <= 0) return;
  Memt<Byte> key;
  key.setNum(elm_size);
  SortAlgorithm::IntroSort(ArrayAccessor(data, elm_size, compare, key.data()), elms, 16);
}

void Sort(Flt* data, Int elms) {
  if (elms < 2) return;
  SortAlgorithm::IntroSort(FloatAccessor{data}, elms, 48);
}

Bool BinarySearch(CPtr data, Int elms, Int elm_size, CPtr value, Int& index, CompareFunc compare) {
  const Byte* d = static_cast<const Byte*>(data);
  // The product is formed in size_t: where that has 64 bits, element 300,000,000 of 16 bytes lies
  // at 4,800,000,000, past 32 bits. Among equal elements the first one probed wins: 20 in {10, 20,
  // 20, 30} gives index 2.
  return BinarySearchAt(elms, [&](Int i) { return d + size_t(UInt(i)) * UInt(elm_size); }, value, index, compare);
}

// Memb: elements exchanged as bytes, shifted one by one across blocks ----------

namespace {
struct MembAccessor : BytesAccessor<MembAccessor> {
  _Memb& memb;
  MembAccessor(_Memb& memb, CompareFunc compare, Byte* key) : BytesAccessor(Int(memb.elmSize()), compare, key), memb(memb) {}
  Byte* elm(Int i) const { return static_cast<Byte*>(memb[i]); }
  void putKey(Int i, Int pos) {
    // Neighbours may lie in different blocks, so no single memmove can do this. Copying runs from
    // the top down, or each element would be overwritten before it was read.
    for (Int k = i; k > pos; --k) std::memcpy(elm(k), elm(k - 1), size);
    std::memcpy(elm(pos), key, size);
  }
};
} // namespace

void _Memb::sort(CompareFunc compare) {
  if (_elms < 2 || !_elm_size) return;
  Memt<Byte> key;
  key.setNum(Int(_elm_size));
  SortAlgorithm::IntroSort(MembAccessor(*this, compare, key.data()), _elms, 16);
}

// Memx: the valid order is sorted; bodies stay where they are ------------------

struct MemxSorter {
  _Memx& x;
  CompareFunc compare;
  CPtr pivot = nullptr, key = nullptr;
  Int* valid() const { return static_cast<Int*>(x._valid.data()); }
  Ptr at(Int i) const { return x.body(valid()[i]); }
  Int cmp(Int a, Int b) const { return compare(at(a), at(b)); }
  void swap(Int a, Int b) { x.swapOrder(a, b); }
  void setPivot(Int i) { pivot = at(i); }
  Int cmpPivot(Int i) const { return compare(at(i), pivot); }
  void takeKey(Int i) { key = at(i); }
  Int cmpKey(Int j) const { return compare(at(j), key); }
  void putKey(Int i, Int pos) {
    Int* v = valid();
    Int k = v[i];
    std::memmove(v + pos + 1, v + pos, size_t(i - pos) * sizeof(Int));
    v[pos] = k;
    // Each header stores its element's place in the valid order; places pos..i have all changed,
    // so all are rewritten.
    for (Int n = pos; n <= i; ++n) x.header(v[n]) = n;
  }
};

void _Memx::sort(CompareFunc compare) {
  SortAlgorithm::IntroSort(MemxSorter{*this, compare}, elms(), 16);
}

// Meml: the nodes are sorted as an array of pointers, then relinked in order ---

void _Meml::sort(CompareFunc compare) {
  if (_elms < 2) return;
  Memt<Ptr> order;
  order.setNum(_elms);
  Int i = 0;
  // The array has _elms slots, so the count must match the chain's length.
  for (MemlNode* n = _first; n; n = n->_next) order[i++] = n->data();
  SortAlgorithm::IntroSort(PointerAccessor{order.data(), compare}, _elms, 16);
  // From here the nodes are reached through order alone, so the walk above must be complete before
  // the chain is rebuilt.
  _first = _last = nullptr;
  for (Int k = 0; k < _elms; ++k) link(MemlNode::FromData(order[k]), nullptr);
}

} // namespace ZR
