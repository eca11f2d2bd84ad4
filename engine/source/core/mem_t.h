#pragma once
// Memt: a temporary array that keeps its elements in a buffer inside the
// object (65,536 bytes unless the instance says otherwise) and moves them to
// the heap only when they no longer fit. Declared as a local it costs no heap
// allocation; `del` returns it to the inline buffer.

#include <cstring>

#include "core/exit.h"
#include "core/mem_base.h"
#include "core/memory.h"

namespace ZR {

// Everything but the inline buffer, which follows this header directly; the
// container pointer reaches any Memt<T, SIZE> through it.
template <typename T>
struct _Memt {
  static_assert(Relocatable<T>, "Memt moves its elements as raw bytes: T must be trivially relocatable");
  static_assert(alignof(T) <= 16, "Memt aligns its inline buffer to 16 bytes");

  Int elms() const { return _elms; }
  Int maxElms() const { return _max_elms; }
  T* data() const { return _data ? _data : inlineData(); }  // the storage in use
  T& operator[](Int i) const { return data()[i]; }         // no check
  T& operator()(Int i) {
    if (i < 0) Exit("i<0 inside 'Memt.operator()(Int i)'");
    if (i >= _elms) setNum(CountFor(i, sizeof(T)));
    return data()[i];
  }
  T& first() const { return data()[0]; }
  T& last() const { return data()[_elms - 1]; }
  T* begin() const { return data(); }
  T* end() const { return data() + _elms; }

  // Capacity for n elements: the next power of two, on the heap.
  void reserve(Int n) {
    if (_max_elms >= n) return;
    UInt max_elms = CeilPow2(UInt(n));
    T* heap = static_cast<T*>(Alloc(MemBytes(max_elms, sizeof(T))));
    std::memcpy(static_cast<void*>(heap), data(), size_t(UInt(_elms)) * sizeof(T));
    Free(_data);
    _data = heap;
    _max_elms = Int(max_elms);
  }

  // Growing constructs the new elements first to last; shrinking destructs
  // the removed ones first to last. Storage is never given back.
  void setNum(Int n) {
    n = Max(n, 0);
    if (n > _elms) {
      reserve(n);
      if constexpr (HasNew<T>)
        for (Int i = _elms; i < n; ++i) new (data() + i) T;
      _elms = n;
    } else if (n < _elms) {
      if constexpr (HasDel<T>)
        for (Int i = n; i < _elms; ++i) data()[i].~T();
      _elms = n;
    }
  }
  T& New() { setNum(_elms + 1); return last(); }
  void removeLast() { if (_elms > 0) setNum(_elms - 1); }
  void clear() { setNum(0); }

  // Destructs the elements, frees the heap block and returns to the inline buffer.
  void del() {
    setNum(0);
    Free(_data);
    _max_elms = _inline_max;
  }

  _Memt(const _Memt&) = delete;
  _Memt& operator=(const _Memt&) = delete;

 protected:
  explicit _Memt(Int inline_max) : _max_elms(inline_max), _inline_max(inline_max) {}
  ~_Memt() { del(); }
  T* inlineData() const {
    return reinterpret_cast<T*>(const_cast<Byte*>(reinterpret_cast<const Byte*>(this)) + sizeof(_Memt));
  }

  T* _data = nullptr;  // heap block, null while the inline buffer is in use
  Int _elms = 0;
  Int _max_elms;
  Int _inline_max;
  Int _reserved[3] = {};  // pads the header to 32 bytes so the buffer follows it 16-byte aligned
};

template <typename T, Int SIZE = 65536>
struct Memt : _Memt<T> {
  static_assert(SIZE >= Int(sizeof(T)), "the inline buffer must hold at least one element");

  Memt() : _Memt<T>(SIZE / Int(sizeof(T))) {
    static_assert(sizeof(_Memt<T>) == 32 && sizeof(Memt) == 32 + ((SIZE + 15) & ~15),
                  "the inline buffer must follow the header directly");
  }

 private:
  alignas(16) Byte _buf[SIZE];
};

} // namespace ZR
