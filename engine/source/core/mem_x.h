#pragma once
// Memx: a pool of elements at stable addresses. Removed slots are reused
// before the pool grows, and the live elements keep a compact order (the
// valid order). A header before each element holds its valid index, so the
// index of any element pointer is known at once; `Map` and the resource
// caches use it to validate pointers handed back to them.

#include "core/mem_b.h"
#include "core/mem_c.h"

namespace ZR {

struct _Memx {
  // Bytes before each element body. Only the last four hold the header (the
  // valid index of a live slot, or its free-list position with the top bit set
  // for a free one); the rest keep every body 16-byte aligned.
  static constexpr Int HeaderSize = 16;

  _Memx(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);
  ~_Memx() { del(); }
  _Memx(const _Memx&) = delete;
  _Memx& operator=(const _Memx&) = delete;

  Int elms() const { return _valid.elms(); }
  UInt elmSize() const { return _elm_size; }
  UInt blockElms() const { return _abs.blockElms(); }

  UInt validCapacity() const { return _valid.maxElms(); }

  void replaceClass(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);

  Ptr operator[](Int i) const { return body(validAbs(i)); }  // element of valid index i; no check
  Ptr New();            // reuses a free slot or appends one; the body is not zeroed
  Ptr NewAt(Int i);     // New, then moved to valid index i (clamped to 0..old count)

  Int validIndex(CPtr elm) const;  // -1 when elm is not a live element of this pool
  void removeValid(Int i, Bool keep_order = false);
  void removeData(CPtr elm, Bool keep_order = false) { removeValid(validIndex(elm), keep_order); }
  void removeLast() { removeValid(elms() - 1, false); }
  void setNum(Int n);
  void swapOrder(Int a, Int b);
  void clear();  // destructs every live element, keeps the memory
  void del();    // destructs every live element, releases the memory

  void copyFrom(CPtr src);  // raw bodies in valid order from src (null zero-fills)
  void sort(CompareFunc compare);
  Bool binarySearch(CPtr value, Int& index, CompareFunc compare) const;

  template <typename F> Bool saveRaw(F& f) const;
  template <typename F> Bool loadRaw(F& f);

 protected:
  friend struct MemxSorter;

  void init(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);
  Int validAbs(Int i) const { return *static_cast<const Int*>(_valid[i]); }
  Byte* body(Int abs) const { return static_cast<Byte*>(_abs[abs]) + HeaderSize; }
  static Int& header(Ptr body) { return static_cast<Int*>(body)[-1]; }
  Int& header(Int abs) const { return header(body(abs)); }

  _Memb _abs;     // slots: header, then the body
  _Memc _valid;   // Int: slot of each live element, in valid order
  _Memc _invalid; // Int: free slots, used as a stack
  UInt _elm_size = 0;
  ElmFunc _new = nullptr;
  ElmFunc _del = nullptr;
};

template <typename T>
struct Memx : _Memx {
  // Checked where the pool is made, not where it is declared, so that a
  // type may hold a pool of itself (a tree node's children).
  explicit Memx(Int block_elms = 32) : _Memx(sizeof(T), block_elms, ClassNew<T>, ClassDel<T>) {
    static_assert(alignof(T) <= HeaderSize, "Memx keeps its elements 16-byte aligned");
  }

  T& operator[](Int i) const { return *static_cast<T*>(_Memx::operator[](i)); }
  T& first() const { return (*this)[0]; }
  T& last() const { return (*this)[elms() - 1]; }
  T& New() { return *static_cast<T*>(_Memx::New()); }
  T& NewAt(Int i) { return *static_cast<T*>(_Memx::NewAt(i)); }
  Memx& setNum(Int n) { _Memx::setNum(n); return *this; }

  void sort(Int (*compare)(const T& a, const T& b)) { _Memx::sort(compare); }
  template <typename V>
  Bool binarySearch(const V& value, Int& index, Int (*compare)(const T& elm, const V& value)) const {
    return _Memx::binarySearch(&value, index, compare);
  }
};

// Its elements stay where they are; the pool itself holds only heap pointers.
template <typename T> struct IsRelocatable<Memx<T>> : std::true_type {};

template <typename F> Bool _Memx::saveRaw(F& f) const {
  f.putVarUInt(UInt(elms()));
  for (Int i = 0; i < elms(); ++i) f.put((*this)[i], Int(_elm_size));
  return MemFile::Ok(f);
}

template <typename F> Bool _Memx::loadRaw(F& f) {
  UInt count = MemFile::GetVarUInt(f);
  return MemFile::LoadRaw(*this, f, count, _elm_size, [&] {
    for (Int i = 0; i < elms(); ++i) f.getNoFill((*this)[i], Int(_elm_size));
  });
}

} // namespace ZR
