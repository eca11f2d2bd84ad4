/*
 * Grows, shrinks and frees an array split into equal blocks. Growth in setNum adds blocks and may
 * move the array of block pointers, but the elements keep their addresses. Shrinking and clear run
 * destructors and keep the blocks for later growth, while reset and del give memory back.
 */
#include "core/mem_b.h"

#include <cstring>

#include "core/memory.h"

namespace ZR {

_Memb::_Memb(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del) { init(elm_size, block_elms, new_, del); }

void _Memb::init(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del) {
  _elm_size = UInt(Max(elm_size, 0));
  // A power of two lets operator[] split an index by shift and mask: 50 becomes 64 with shift 6,
  // so element 130 is slot 2 of block 2.
  _block_elms = CeilPow2(UInt(Max(block_elms, 1)));
  _shift = BitHi(_block_elms);
  _new = new_;
  _del = del;
}

void _Memb::replaceClass(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del) {
  this->del();
  init(elm_size, block_elms, new_, del);
}

Int _Memb::index(CPtr elm) const {
  if (!_elm_size) return -1;
  UIntPtr block_bytes = UIntPtr(_block_elms) * _elm_size;
  for (UInt b = 0; b < _blocks; ++b) {
    // An address below the block wraps to a huge offset, so one comparison rejects both sides.
    UIntPtr offset = UIntPtr(elm) - UIntPtr(_block[b]);
    if (offset < block_bytes) {
      if (offset % _elm_size) return -1;
      ULong i = (ULong(b) << _shift) + offset / _elm_size;
      return i < ULong(_elms) ? Int(i) : -1;
    }
  }
  return -1;
}

void _Memb::setNum(Int n) {
  n = Max(n, 0);
  if (n == _elms) return;
  if (n < _elms) {
    if (_del)
      for (Int i = _elms - 1; i >= n; --i) _del((*this)[i]);
    _elms = n;
    return;
  }
  Int old = _elms;
  _elms = n;
  // Rounds up: 130 elements in blocks of 64 need 3 blocks, and the block count then goes up to 4.
  UInt needed = UInt((ULong(n) + _block_elms - 1) >> _shift);
  if (needed > _blocks) {
    if (!_elm_size) MemZeroSizeFatal("Memb");
    Int block_bytes = MemBytes(_block_elms, _elm_size);
    UInt blocks = CeilPow2(needed);
    Realloc(_block, MemBytes(blocks, sizeof(Byte*)), Int(_blocks * sizeof(Byte*)));
    for (; _blocks < blocks; ++_blocks) _block[_blocks] = static_cast<Byte*>(Alloc(block_bytes));
  }
  if (_new)
    for (Int i = old; i < n; ++i) _new((*this)[i]);
}

Int _Memb::addNum(Int n) {
  Int old = _elms;
  setNum(_elms + n);
  return old;
}

void _Memb::remove(Int i, Bool keep_order) {
  if (!InRange(i, _elms)) return;
  if (_del) _del((*this)[i]);
  if (i < _elms - 1) {
    // Neighbours may lie in different blocks, so elements shift down one at a time. Without
    // keep_order the last one fills the hole: A B C D without B becomes A D C. Either way,
    // pointers to moved elements go stale.
    if (keep_order)
      for (Int k = i; k < _elms - 1; ++k) std::memcpy((*this)[k], (*this)[k + 1], _elm_size);
    else
      std::memcpy((*this)[i], (*this)[_elms - 1], _elm_size);
  }
  --_elms;
}

void _Memb::removeLast() {
  if (_elms <= 0) return;
  if (_del) _del((*this)[_elms - 1]);
  --_elms;
}

void _Memb::clear() {
  if (_del)
    for (Int i = _elms - 1; i >= 0; --i) _del((*this)[i]);
  _elms = 0;
}

void _Memb::reset(UInt keep_blocks) {
  clear();
  // The kept count stays a power of two, as growth leaves it.
  keep_blocks = 1u << BitHi(Max(keep_blocks, 1u));
  // The rounding is downward, so asking for 3 keeps 2. At least 1 is kept, so the unsigned b can't
  // wrap below 0.
  if (_blocks > keep_blocks) {
    for (UInt b = _blocks - 1; b >= keep_blocks; --b) Free(_block[b]);
    Realloc(_block, Int(keep_blocks * sizeof(Byte*)), Int(_blocks * sizeof(Byte*)));
    _blocks = keep_blocks;
  }
}

void _Memb::del() {
  clear();
  for (UInt b = _blocks; b-- > 0;) Free(_block[b]);
  Free(_block);
  _blocks = 0;
}

void _Memb::copyFrom(CPtr src) {
  const Byte* from = static_cast<const Byte*>(src);
  eachRun([&](Byte* bytes, size_t size) {
    Copy(bytes, from, Int(size));
    if (from) from += size;
  });
}

} // namespace ZR
