#pragma once
// Memp: a small typed pointer through which a function accepts any container
// of the family, or a plain array, and reads, resizes or appends to it without
// knowing which kind it got. A plain array supports reading only: resizing
// calls that would change it end the process.

#include "core/exit.h"
#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/mem_l.h"
#include "core/mem_s.h"
#include "core/mem_t.h"
#include "core/mem_x.h"

namespace ZR {

enum class MempKind : UInt { Ptr = 0, Mems = 1, Memc = 2, Memt = 3, Memb = 4, Memx = 5, Meml = 6 };

template <typename T>
struct Memp {
  Memp() = default;
  Memp(T* data, Int elms) : _ptr(data), _kind(MempKind::Ptr), _elms(Max(elms, 0)) {}
  template <size_t N> Memp(T (&data)[N]) : Memp(data, Int(N)) {}
  Memp(Mems<T>& c) : _ptr(&c), _kind(MempKind::Mems) {}
  Memp(Memc<T>& c) : _ptr(static_cast<_Memc*>(&c)), _kind(MempKind::Memc) {}
  Memp(_Memt<T>& c) : _ptr(&c), _kind(MempKind::Memt) {}
  Memp(Memb<T>& c) : _ptr(static_cast<_Memb*>(&c)), _kind(MempKind::Memb) {}
  Memp(Memx<T>& c) : _ptr(static_cast<_Memx*>(&c)), _kind(MempKind::Memx) {}
  Memp(Meml<T>& c) : _ptr(static_cast<_Meml*>(&c)), _kind(MempKind::Meml) {}

  MempKind kind() const { return _kind; }

  Int elms() const {
    switch (_kind) {
      case MempKind::Ptr: return _elms;
      case MempKind::Mems: return mems()->elms();
      case MempKind::Memc: return memc()->elms();
      case MempKind::Memt: return memt()->elms();
      case MempKind::Memb: return memb()->elms();
      case MempKind::Memx: return memx()->elms();
      case MempKind::Meml: return meml()->elms();
    }
    return 0;
  }
  Bool validIndex(Int i) const { return InRange(i, elms()); }

  // Address of element i; no check, except that a list gives null out of range.
  T* addr(Int i) const {
    switch (_kind) {
      case MempKind::Ptr: return static_cast<T*>(_ptr) + i;
      case MempKind::Mems: return mems()->data() + i;
      case MempKind::Memc: return static_cast<T*>(Ptr(static_cast<Byte*>(memc()->data()) + ptrdiff_t(i) * memc()->elmSize()));
      case MempKind::Memt: return memt()->data() + i;
      case MempKind::Memb: return static_cast<T*>((*memb())[i]);
      case MempKind::Memx: return static_cast<T*>((*memx())[i]);
      case MempKind::Meml: return static_cast<T*>((*meml())[i]);
    }
    return nullptr;
  }
  T& operator[](Int i) const { return *addr(i); }
  T& last() const { return *addr(elms() - 1); }  // only when there is at least one element

  T& New() {
    switch (_kind) {
      case MempKind::Ptr: Exit("'Memp.New' does not support PTR mode");
      case MempKind::Mems: return mems()->New();
      case MempKind::Memc: return *static_cast<T*>(memc()->New());
      case MempKind::Memt: return memt()->New();
      case MempKind::Memb: return *static_cast<T*>(memb()->New());
      case MempKind::Memx: return *static_cast<T*>(memx()->New());
      case MempKind::Meml: return *static_cast<T*>(meml()->New());
    }
    Exit("'Memp.New' does not support PTR mode");
  }

  Memp& setNum(Int n) {
    switch (_kind) {
      case MempKind::Ptr: if (n != _elms) Exit("'Memp.setNum' does not support PTR mode"); break;
      case MempKind::Mems: mems()->setNum(n); break;
      case MempKind::Memc: memc()->setNum(n); break;
      case MempKind::Memt: memt()->setNum(n); break;
      case MempKind::Memb: memb()->setNum(n); break;
      case MempKind::Memx: memx()->setNum(n); break;
      case MempKind::Meml: meml()->setNum(n); break;
    }
    return *this;
  }

  void clear() {
    switch (_kind) {
      case MempKind::Ptr: if (_elms) Exit("'Memp.clear' does not support PTR mode"); break;
      case MempKind::Mems: mems()->del(); break;
      case MempKind::Memc: memc()->clear(); break;
      case MempKind::Memt: memt()->clear(); break;
      case MempKind::Memb: memb()->clear(); break;
      case MempKind::Memx: memx()->clear(); break;
      case MempKind::Meml: meml()->del(); break;
    }
  }

  void removeLast() {
    switch (_kind) {
      case MempKind::Ptr: if (_elms) Exit("'Memp.removeLast' does not support PTR mode"); break;
      case MempKind::Mems: mems()->removeLast(); break;
      case MempKind::Memc: memc()->removeLast(); break;
      case MempKind::Memt: memt()->removeLast(); break;
      case MempKind::Memb: memb()->removeLast(); break;
      case MempKind::Memx: memx()->removeLast(); break;
      case MempKind::Meml: meml()->removeLast(); break;
    }
  }

 private:
  Mems<T>* mems() const { return static_cast<Mems<T>*>(_ptr); }
  _Memc* memc() const { return static_cast<_Memc*>(_ptr); }
  _Memt<T>* memt() const { return static_cast<_Memt<T>*>(_ptr); }
  _Memb* memb() const { return static_cast<_Memb*>(_ptr); }
  _Memx* memx() const { return static_cast<_Memx*>(_ptr); }
  _Meml* meml() const { return static_cast<_Meml*>(_ptr); }

  Ptr _ptr = nullptr;
  MempKind _kind = MempKind::Ptr;
  Int _elms = 0;  // plain arrays only
};

// Number of true flags, which sizes the destination of CopySelected.
Int CountIs(const Memp<Bool>& is);

// Packs into dest the elements i of src whose flag is[i] is true; the flags
// may lie in any container.
void CopySelected(Ptr dest, CPtr src, const Memp<Bool>& is, Int elm_size);

} // namespace ZR
