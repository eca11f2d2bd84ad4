#pragma once
// What every container of the family shares: the per-type element callbacks,
// the relocation trait, capacity rounding and the raw element file helpers.
//
// Containers move their elements as raw bytes (growth, insertion, removal,
// sorting) and never call a copy constructor or a destructor for a moved
// element. Construction and destruction go through two plain functions per
// type; a type with nothing to do gets a null function and no loop runs.

#include <cstddef>
#include <new>
#include <type_traits>

#include "core/callback.h"
#include "core/types.h"

namespace ZR {

using ElmFunc = void (*)(Ptr elm);  // constructs or destructs one element in place
// Compares two elements by address: <0: a before b, 0: equal, >0: a after b.
// Made from Int(CPtr a, CPtr b) or from a typed Int(const A& a, const B& b).
using CompareFunc = Callback<Int(CPtr a, CPtr b)>;

template <typename T> void ElmConstruct(Ptr elm) { new (elm) T; }
template <typename T> void ElmDestruct(Ptr elm) { static_cast<T*>(elm)->~T(); }

// The callbacks a container of T stores: null when T has nothing to do.
template <typename T> inline constexpr Bool HasNew = !std::is_trivially_default_constructible_v<T>;
template <typename T> inline constexpr Bool HasDel = !std::is_trivially_destructible_v<T>;
template <typename T> inline constexpr ElmFunc ClassNew = HasNew<T> ? &ElmConstruct<T> : nullptr;
template <typename T> inline constexpr ElmFunc ClassDel = HasDel<T> ? &ElmDestruct<T> : nullptr;

// True when a T stays valid after its bytes are copied to another address and
// the old bytes are forgotten. Trivially copyable types are; a type that owns
// heap memory through plain pointers (and never points into itself) opts in:
//   template <> struct IsRelocatable<Str> : std::true_type {};
// std::string, std::function and anything holding a pointer into itself must not.
template <typename T> struct IsRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {};
template <typename T, size_t N> struct IsRelocatable<T[N]> : IsRelocatable<T> {};
template <typename T> inline constexpr Bool Relocatable = IsRelocatable<std::remove_cv_t<T>>::value;

// Smallest power of two >= n, starting from 1 (0 and 1 give 1), at most 2^31.
constexpr UInt CeilPow2(UInt n) {
  if (n <= 1) return 1;
  if (n > 0x80000000u) return 0x80000000u;
  UInt p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Index of the highest set bit (0 for 0 and 1).
constexpr UInt BitHi(UInt n) {
  UInt b = 0;
  while (n >>= 1) ++b;
  return b;
}

// Bytes of elms elements of elm_size bytes, as an allocation size. A product
// that does not fit an allocation ends the process as an exhausted heap would.
Int MemBytes(ULong elms, ULong elm_size);

// The count that holds index i, i + 1. No block holds 2^31 elements, so the
// index 0x7FFFFFFF ends the process as an exhausted heap would, instead of
// wrapping to a negative count.
inline Int CountFor(Int i, UInt elm_size) {
  return (i < 0x7FFFFFFF) ? i + 1 : MemBytes(0x80000000ull, Max(elm_size, 1u));
}

[[noreturn]] void MemZeroSizeFatal(CChar8* container);  // the "zero size" misuse text of a container

// Raw element files are written and read through the engine's File. The
// functions are templates over the stream so that the containers do not
// depend on it; these helpers read the few File members they use.
namespace MemFile {

template <typename F> Bool Ok(const F& f) {
  if constexpr (requires { Bool(f.ok()); }) return f.ok();
  else return f.ok;
}

template <typename F> Long Left(const F& f) {
  if constexpr (requires { f.left(); }) return Long(f.left());
  else return Long(f.size()) - Long(f.pos());
}

template <typename F> UInt GetVarUInt(F& f) {
  if constexpr (requires { UInt(f.getVarUInt()); }) return UInt(f.getVarUInt());
  else { UInt v = 0; f.getVarUInt(v); return v; }
}

// A stored element count is trusted only when its elements fit in the bytes
// still unread; the product is taken in 64 bits so a damaged count can not wrap.
template <typename F> Bool CountFits(const F& f, UInt count, ULong elm_size) {
  Long left = Left(f);
  return left >= 0 && ULong(count) * elm_size <= ULong(left) && count <= 0x7FFFFFFFu;
}

// What every raw element load shares: a damaged count fails before anything
// is allocated, read fills the count elements, and on any failure the
// container ends empty (its elements destructed).
template <typename C, typename F, typename Read> Bool LoadRaw(C& c, F& f, UInt count, ULong elm_size, Read read) {
  if (CountFits(f, count, elm_size)) {
    c.setNum(Int(count));
    read();
    if (Ok(f)) return true;
  }
  c.clear();
  return false;
}

} // namespace MemFile

} // namespace ZR
