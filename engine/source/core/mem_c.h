#pragma once
// Memc: the general growable array. Elements lie next to each other in one
// block whose capacity is a power of two; the block only shrinks in `del`
// and `replaceClass`, so appending is amortised constant time and `clear`
// keeps the memory for reuse.

#include <cstring>

#include "core/mem_base.h"
#include "core/sort.h"

namespace ZR {

// The untyped core; Memc<T> adds only the element type.
struct _Memc {
  _Memc(Int elm_size, ElmFunc new_, ElmFunc del) : _elm_size(UInt(Max(elm_size, 0))), _new(new_), _del(del) {}
  // The array's address goes to no out-of-line call here (nor in the typed
  // New): a local array then keeps its fields in registers as it fills.
  ~_Memc() {
    if (_data) Release(_data, _elms, _elm_size, _del);
  }
  _Memc(const _Memc&) = delete;
  _Memc& operator=(const _Memc&) = delete;
  // Moving hands over the block (so a function can return a new array); the
  // source keeps its element type and ends empty, without a block.
  _Memc(_Memc&& src) noexcept;
  _Memc& operator=(_Memc&& src) noexcept;  // destructs and frees what this held first

  Int elms() const { return _elms; }
  UInt elmSize() const { return _elm_size; }
  UInt maxElms() const { return _max_elms; }
  Ptr data() const { return _data; }

  // Runs the old destructor on every element (last first), frees the block
  // and starts again empty with the new element size and callbacks.
  void replaceClass(Int elm_size, ElmFunc new_, ElmFunc del);

  void setNum(Int n);      // new elements are not zeroed
  void setNumZero(Int n);  // new elements are zeroed before their constructor runs
  Int addNum(Int n);       // returns the index of the first new element
  Ptr New() {              // appends one element, returns it
    if (UInt(_elms) >= _max_elms) return newGrow();
    Ptr elm = (*this)[_elms++];
    if (_new) _new(elm);
    return elm;
  }
  Ptr NewAt(Int i);        // inserts one element at i (clamped to 0..elms)

  Ptr operator[](Int i) const { return _data + ptrdiff_t(i) * _elm_size; }  // no check
  Ptr operator()(Int i);   // grows to hold i; a negative i is fatal

  void remove(Int i, Bool keep_order = false);
  void removeData(CPtr elm, Bool keep_order = false);
  void removeLast();
  void clear();            // destructs everything, keeps the block
  void del();              // destructs everything, frees the block

  void copyFrom(CPtr src);  // raw bytes of all elements from src (null zero-fills)
  void reverseOrder();
  void swapOrder(Int i, Int j);

  // Raw element files: a count, then the elements' bytes in index order.
  template <typename F> Bool saveRaw(F& f) const;    // variable-length count
  template <typename F> Bool loadRaw(F& f);
  template <typename F> Bool saveRaw32(F& f) const;  // 32-bit count
  template <typename F> Bool loadRaw32(F& f);

 protected:
  void setNumCore(Int n, Bool zero);
  void take(_Memc& src);  // src's block and element type; src ends empty
  Ptr newGrow();
  void grow(Int n);
  struct Block {
    Byte* data;
    UInt max_elms;
  };
  // The block grown to hold n > max_elms elements, keeping the live bytes.
  static Block Grown(Byte* data, Int elms, UInt elm_size, Int n);
  static void Release(Byte* data, Int elms, UInt elm_size, ElmFunc del);  // destructs the elements, frees the block
  template <typename F> Bool loadRawBytes(F& f, UInt count);

  Int _elms = 0;
  UInt _elm_size = 0;
  UInt _max_elms = 0;
  Byte* _data = nullptr;
  ElmFunc _new = nullptr;
  ElmFunc _del = nullptr;
};

template <typename T>
struct Memc : _Memc {
  static_assert(Relocatable<T>, "Memc moves its elements as raw bytes: T must be trivially relocatable");

  Memc() : _Memc(sizeof(T), ClassNew<T>, ClassDel<T>) {}
  Memc(Memc&&) = default;
  Memc& operator=(Memc&&) = default;

  T* data() const { return reinterpret_cast<T*>(_data); }
  T& operator[](Int i) const { return data()[i]; }
  T& operator()(Int i) { return *static_cast<T*>(_Memc::operator()(i)); }
  T& first() const { return data()[0]; }
  T& last() const { return data()[_elms - 1]; }
  T* begin() const { return data(); }
  T* end() const { return data() + _elms; }

  // The typed forms of the hot operations stay inline and move elements by
  // sizeof(T), a size the compiler knows; growth and the rest go through
  // the untyped core. A type without a constructor or destructor has null
  // callbacks (a typed array keeps its type), so none is looked for.
  T& New() {
    Int elms = _elms;
    if (UInt(elms) >= _max_elms) [[unlikely]] {
      Block b = Grown(_data, elms, _elm_size, elms + 1);
      _data = b.data;
      _max_elms = b.max_elms;
    }
    _elms = elms + 1;
    T* elm = data() + elms;
    if constexpr (HasNew<T>) _new(elm);
    return *elm;
  }
  T& NewAt(Int i) { return *static_cast<T*>(_Memc::NewAt(i)); }
  Memc& setNum(Int n) { _Memc::setNum(n); return *this; }
  Memc& setNumZero(Int n) { _Memc::setNumZero(n); return *this; }

  void remove(Int i, Bool keep_order = false) {
    if (!InRange(i, _elms)) return;
    T* elm = data() + i;
    if constexpr (HasDel<T>) _del(elm);
    // Unordered, the last element's bytes fill the gap; when i is the last
    // they land on themselves, which spares a branch.
    if (!keep_order) std::memmove(static_cast<void*>(elm), data() + _elms - 1, sizeof(T));
    else if (i < _elms - 1) std::memmove(static_cast<void*>(elm), elm + 1, size_t(_elms - i - 1) * sizeof(T));
    --_elms;
  }
  void removeLast() {
    if (_elms <= 0) return;
    if constexpr (HasDel<T>) _del(data() + _elms - 1);
    --_elms;
  }
  void removeData(const T* elm, Bool keep_order = false) {
    UIntPtr offset = UIntPtr(elm) - UIntPtr(_data);
    if (offset < UIntPtr(_elms) * sizeof(T)) remove(Int(offset / sizeof(T)), keep_order);
  }

  // Value searches compare the element bytes (pointers, ids), from the last
  // element towards the first.
  Int findLast(const T& value) const {
    for (Int i = _elms - 1; i >= 0; --i)
      if (EqualBytes(data()[i], value)) return i;
    return -1;
  }
  // Removes the last element equal to value; false when there is none.
  Bool exclude(const T& value, Bool keep_order = false) {
    Int i = findLast(value);
    if (i < 0) return false;
    remove(i, keep_order);
    return true;
  }
  // Appends value unless an equal element exists; true when it was appended.
  Bool include(const T& value) {
    if (findLast(value) >= 0) return false;
    New() = value;
    return true;
  }

  void sort(Int (*compare)(const T& a, const T& b)) { Sort(data(), _elms, compare); }
  template <typename V>
  Bool binarySearch(const V& value, Int& index, Int (*compare)(const T& elm, const V& value)) const {
    return BinarySearch(data(), _elms, value, index, compare);
  }

 private:
  static Bool EqualBytes(const T& a, const T& b) {
    const Byte* x = reinterpret_cast<const Byte*>(&a);
    const Byte* y = reinterpret_cast<const Byte*>(&b);
    for (size_t k = 0; k < sizeof(T); ++k)
      if (x[k] != y[k]) return false;
    return true;
  }
};

template <typename T> struct IsRelocatable<Memc<T>> : std::true_type {};

// Raw element files ----------------------------------------------------------

template <typename F> Bool _Memc::saveRaw(F& f) const {
  f.putVarUInt(UInt(_elms));
  f.put(_data, MemBytes(UInt(_elms), _elm_size));
  return MemFile::Ok(f);
}

template <typename F> Bool _Memc::saveRaw32(F& f) const {
  Int count = _elms;  // the engine's data is little-endian, as is this machine
  f.put(&count, 4);
  f.put(_data, MemBytes(UInt(_elms), _elm_size));
  return MemFile::Ok(f);
}

template <typename F> Bool _Memc::loadRawBytes(F& f, UInt count) {
  return MemFile::LoadRaw(*this, f, count, _elm_size, [&] { f.getNoFill(_data, MemBytes(UInt(_elms), _elm_size)); });
}

template <typename F> Bool _Memc::loadRaw(F& f) { return loadRawBytes(f, MemFile::GetVarUInt(f)); }

template <typename F> Bool _Memc::loadRaw32(F& f) {
  UInt count = 0;
  if (f.get(&count, 4)) return loadRawBytes(f, count);
  clear();
  return false;
}

} // namespace ZR
