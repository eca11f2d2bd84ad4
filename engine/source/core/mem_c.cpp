/*
 * Keeps an array in one contiguous allocation whose capacity grows in powers of two. Growth goes
 * through setNumCore or NewAt and may move the data, so element pointers hold only until then.
 * Elements are shifted as raw bytes; the stored constructor and destructor run only for elements
 * that are added or dropped.
 */
#include "core/mem_c.h"

#include <cstring>

#include "core/exit.h"
#include "core/memory.h"

namespace ZR {

_Memc::_Memc(_Memc&& src) noexcept { take(src); }

_Memc& _Memc::operator=(_Memc&& src) noexcept {
  if (this != &src) {
    del();
    take(src);
  }
  return *this;
}

// Overwrites the fields without freeing anything, so the assignment calls del first. src keeps its
// element size and callbacks and can be filled again.
void _Memc::take(_Memc& src) {
  _elms = src._elms;
  _elm_size = src._elm_size;
  _max_elms = src._max_elms;
  _data = src._data;
  _new = src._new;
  _del = src._del;
  src._elms = 0;
  src._max_elms = 0;
  src._data = nullptr;
}

void _Memc::replaceClass(Int elm_size, ElmFunc new_, ElmFunc del) {
  this->del();
  _elm_size = UInt(Max(elm_size, 0));
  _new = new_;
  _del = del;
}

// Capacity for n elements: the next power of two, keeping the live bytes.
_Memc::Block _Memc::Grown(Byte* data, Int elms, UInt elm_size, Int n) {
  if (!elm_size) MemZeroSizeFatal("Memc");
  UInt max_elms = CeilPow2(UInt(n));
  // Only the live elements count as old bytes, not the whole old capacity. An n of 5 gives room
  // for 8.
  Realloc(data, MemBytes(max_elms, elm_size), MemBytes(UInt(elms), elm_size));
  return {data, max_elms};
}

void _Memc::grow(Int n) {
  Block b = Grown(_data, _elms, _elm_size, n);
  _data = b.data;
  _max_elms = b.max_elms;
}

void _Memc::Release(Byte* data, Int elms, UInt elm_size, ElmFunc del) {
  if (del)
    for (Int i = elms - 1; i >= 0; --i) del(data + size_t(i) * elm_size);
  Free(data);
}

void _Memc::setNumCore(Int n, Bool zero) {
  n = Max(n, 0);
  if (n > _elms) {
    if (_max_elms < UInt(n)) grow(n);
    Int old = _elms;
    _elms = n;
    // Taken after grow, which may have moved _data. Zeroing comes before the constructors so that
    // it can't wipe what they set.
    Byte* first = _data + size_t(old) * _elm_size;
    if (zero) std::memset(first, 0, size_t(n - old) * _elm_size);
    if (_new)
      for (Int i = old; i < n; ++i) _new(first + size_t(i - old) * _elm_size);
  } else if (n < _elms) {
    if (_del)
      for (Int i = _elms - 1; i >= n; --i) _del((*this)[i]);
    _elms = n;
  }
}

void _Memc::setNum(Int n) { setNumCore(n, false); }
void _Memc::setNumZero(Int n) { setNumCore(n, true); }

Int _Memc::addNum(Int n) {
  Int old = _elms;
  setNum(_elms + n);
  return old;
}

Ptr _Memc::newGrow() { return (*this)[addNum(1)]; }

Ptr _Memc::operator()(Int i) {
  if (i < 0) Exit("i<0 inside _Memc.operator()(Int i)");
  // Fills the gap too: index 5 in an array of 2 creates zeroed elements 2 to 5.
  if (i >= _elms) setNumZero(CountFor(i, _elm_size));
  return (*this)[i];
}

Ptr _Memc::NewAt(Int i) {
  i = Mid(i, 0, _elms);
  Int count = _elms + 1;
  if (UInt(count) > _max_elms) {
    if (!_elm_size) MemZeroSizeFatal("Memc");
    UInt max_elms = CeilPow2(UInt(count));
    Byte* data = static_cast<Byte*>(Alloc(MemBytes(max_elms, _elm_size)));
    if (_data) {
      // Both halves go straight to their final places around the free slot: inserting at 1 in a
      // full A B C D copies A to slot 0 and B C D to slots 2 to 4.
      std::memcpy(data, _data, size_t(i) * _elm_size);
      std::memcpy(data + size_t(i + 1) * _elm_size, _data + size_t(i) * _elm_size, size_t(_elms - i) * _elm_size);
      Free(_data);
    }
    _data = data;
    _max_elms = max_elms;
  } else if (i < _elms) {
    std::memmove((*this)[i + 1], (*this)[i], size_t(_elms - i) * _elm_size);
  }
  _elms = count;
  Ptr elm = (*this)[i];
  if (_new) _new(elm);
  return elm;
}

void _Memc::remove(Int i, Bool keep_order) {
  if (!InRange(i, _elms)) return;
  if (_del) _del((*this)[i]);
  if (i < _elms - 1) {
    if (keep_order) std::memmove((*this)[i], (*this)[i + 1], size_t(_elms - i - 1) * _elm_size);
    else std::memcpy((*this)[i], (*this)[_elms - 1], _elm_size);
  }
  --_elms;
}

void _Memc::removeData(CPtr elm, Bool keep_order) {
  UIntPtr offset = UIntPtr(elm) - UIntPtr(_data);
  // An address before the array wraps to a large offset and is ignored. One inside an element
  // counts as that element: offset 30 with 12-byte elements removes number 2.
  if (_elm_size && offset < UIntPtr(_elms) * _elm_size) remove(Int(offset / _elm_size), keep_order);
}

void _Memc::removeLast() {
  if (_elms <= 0) return;
  if (_del) _del((*this)[_elms - 1]);
  --_elms;
}

void _Memc::clear() {
  if (_del)
    for (Int i = _elms - 1; i >= 0; --i) _del((*this)[i]);
  _elms = 0;
}

void _Memc::del() {
  // Destructors need the elements' memory, so they run before it is freed.
  clear();
  Free(_data);
  _max_elms = 0;
}

void _Memc::copyFrom(CPtr src) { Copy(_data, src, MemBytes(UInt(_elms), _elm_size)); }

void _Memc::reverseOrder() { ReverseOrder(_data, _elms, Int(_elm_size)); }

void _Memc::swapOrder(Int i, Int j) {
  if (InRange(i, _elms) && InRange(j, _elms)) SwapChecked((*this)[i], (*this)[j], Int(_elm_size));
}

} // namespace ZR
