#pragma once
// Mems: an array exactly as large as its contents. Every size change
// reallocates exactly, so it suits arrays whose size is set once (mesh parts,
// particles, tables loaded from files).

#include <cstring>

#include "core/exit.h"
#include "core/mem_base.h"
#include "core/memory.h"

namespace ZR {

template <typename T>
struct Mems {
  static_assert(Relocatable<T>, "Mems moves its elements as raw bytes: T must be trivially relocatable");

  Mems() = default;
  ~Mems() { del(); }
  Mems(const Mems&) = delete;
  Mems& operator=(const Mems&) = delete;

  Int elms() const { return _elms; }
  T* data() const { return _data; }
  T& operator[](Int i) const { return _data[i]; }  // no check
  T& operator()(Int i) {
    if (i < 0) Exit("i<0 inside 'Mems.operator()(Int i)'");
    if (i >= _elms) setNum(CountFor(i, sizeof(T)));
    return _data[i];
  }
  T& first() const { return _data[0]; }
  T& last() const { return _data[_elms - 1]; }
  T* begin() const { return _data; }
  T* end() const { return _data + _elms; }

  // Shrinking destructs the removed elements first to last, then copies the
  // kept ones; growing copies, then constructs the new ones first to last.
  Mems& setNum(Int n) {
    n = Max(n, 0);
    if (n == _elms) return *this;
    if constexpr (HasDel<T>)
      for (Int i = n; i < _elms; ++i) _data[i].~T();
    T* data = static_cast<T*>(Alloc(MemBytes(UInt(n), sizeof(T))));
    if (_data && data) std::memcpy(static_cast<void*>(data), _data, size_t(Min(n, _elms)) * sizeof(T));
    Free(_data);
    _data = data;
    if constexpr (HasNew<T>)
      for (Int i = _elms; i < n; ++i) new (_data + i) T;
    _elms = n;
    return *this;
  }

  T& New() { setNum(_elms + 1); return last(); }

  // Removes element i into a block of exactly elms - 1 elements.
  void remove(Int i) {
    if (!InRange(i, _elms)) return;
    if constexpr (HasDel<T>) _data[i].~T();
    T* data = static_cast<T*>(Alloc(MemBytes(UInt(_elms - 1), sizeof(T))));
    if (data) {
      std::memcpy(static_cast<void*>(data), _data, size_t(i) * sizeof(T));
      std::memcpy(static_cast<void*>(data + i), _data + i + 1, size_t(_elms - 1 - i) * sizeof(T));
    }
    Free(_data);
    _data = data;
    --_elms;
  }
  void removeLast() { remove(_elms - 1); }

  // Destructs every element, last first, and frees the block.
  void del() {
    if constexpr (HasDel<T>)
      for (Int i = _elms - 1; i >= 0; --i) _data[i].~T();
    Free(_data);
    _elms = 0;
  }

 private:
  T* _data = nullptr;
  Int _elms = 0;
};

template <typename T> struct IsRelocatable<Mems<T>> : std::true_type {};

} // namespace ZR
