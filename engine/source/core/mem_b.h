#pragma once
// Memb: an array of equal blocks. Element i lives in block i >> shift; blocks
// are never moved or freed until `del`, `reset` or `replaceClass`, so other
// structures may keep plain pointers to elements while the array grows.

#include "core/mem_base.h"

namespace ZR {

struct _Memb {
  _Memb(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);
  ~_Memb() { del(); }
  _Memb(const _Memb&) = delete;
  _Memb& operator=(const _Memb&) = delete;

  Int elms() const { return _elms; }
  UInt elmSize() const { return _elm_size; }
  UInt blockElms() const { return _block_elms; }
  UInt blocks() const { return _blocks; }

  void replaceClass(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);

  Ptr operator[](Int i) const {  // no check
    return _block[UInt(i) >> _shift] + size_t(UInt(i) & (_block_elms - 1)) * _elm_size;
  }
  // Index of the element that starts at elm, or -1 when elm is not the start
  // of one of the elements 0..elms-1 (looks only at the block addresses).
  Int index(CPtr elm) const;

  void setNum(Int n);  // new elements are not zeroed
  Int addNum(Int n);   // returns the index of the first new element
  Ptr New() { return (*this)[addNum(1)]; }
  // Appends n > 0 elements that fit in the room left in the last block in
  // use, for elements without a constructor (raw bytes): their address, or
  // null (nothing changed) when they do not fit there.
  Ptr addInBlock(Int n) {
    UInt at = UInt(_elms), in = at & (_block_elms - 1);
    if ((at >> _shift) >= _blocks || in + UInt(n) > _block_elms || _new) return nullptr;
    _elms += n;
    return _block[at >> _shift] + size_t(in) * _elm_size;
  }

  void remove(Int i, Bool keep_order = false);
  void removeLast();
  void clear();  // destructs everything, keeps the blocks
  void reset(UInt keep_blocks = 1);  // clear, and free every block past the first keep_blocks (at least 1)
  void del();    // clear, and free every block and the block array

  void copyFrom(CPtr src);  // raw bytes of all elements from src (null zero-fills)
  void sort(CompareFunc compare);

  template <typename F> Bool saveRaw(F& f) const;
  template <typename F> Bool loadRaw(F& f);

 protected:
  void init(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);
  // Calls fn(bytes, size) for the raw bytes of every element, block by block.
  template <typename FN> void eachRun(FN&& fn) const;

  Int _elms = 0;
  UInt _elm_size = 0;
  UInt _block_elms = 1;
  UInt _blocks = 0;
  UInt _shift = 0;
  Byte** _block = nullptr;
  ElmFunc _new = nullptr;
  ElmFunc _del = nullptr;
};

template <typename T>
struct Memb : _Memb {
  static_assert(Relocatable<T>, "Memb moves its elements as raw bytes: T must be trivially relocatable");

  explicit Memb(Int block_elms = 32) : _Memb(sizeof(T), block_elms, ClassNew<T>, ClassDel<T>) {}

  T& operator[](Int i) const { return *static_cast<T*>(_Memb::operator[](i)); }
  T& first() const { return (*this)[0]; }
  T& last() const { return (*this)[_elms - 1]; }
  T& New() { return *static_cast<T*>(_Memb::New()); }
  Memb& setNum(Int n) { _Memb::setNum(n); return *this; }
  void sort(Int (*compare)(const T& a, const T& b)) { _Memb::sort(compare); }

  // Walks the elements in order, block by block (range-for).
  struct Iter {
    const Memb* memb;
    Int i;
    T& operator*() const { return (*memb)[i]; }
    Iter& operator++() { ++i; return *this; }
    Bool operator!=(const Iter& o) const { return i != o.i; }
  };
  Iter begin() const { return {this, 0}; }
  Iter end() const { return {this, _elms}; }
};

template <typename T> struct IsRelocatable<Memb<T>> : std::true_type {};

template <typename FN> void _Memb::eachRun(FN&& fn) const {
  Int left = _elms;
  for (UInt b = 0; left > 0; ++b) {
    Int n = Min(left, Int(_block_elms));
    fn(_block[b], size_t(n) * _elm_size);
    left -= n;
  }
}

template <typename F> Bool _Memb::saveRaw(F& f) const {
  f.putVarUInt(UInt(_elms));
  eachRun([&](Byte* bytes, size_t size) { f.put(bytes, Int(size)); });
  return MemFile::Ok(f);
}

template <typename F> Bool _Memb::loadRaw(F& f) {
  UInt count = MemFile::GetVarUInt(f);
  return MemFile::LoadRaw(*this, f, count, _elm_size,
                          [&] { eachRun([&](Byte* bytes, size_t size) { f.getNoFill(bytes, Int(size)); }); });
}

} // namespace ZR
