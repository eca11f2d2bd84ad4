#pragma once
// Meml: a doubly linked list of separately allocated nodes. Elements never
// move; indexing walks from the nearer end.

#include "core/mem_base.h"

namespace ZR {

// One heap block: the links, then the element body (16-byte aligned).
struct MemlNode {
  MemlNode* prev() const { return _prev; }
  MemlNode* next() const { return _next; }
  Ptr data() { return this + 1; }
  CPtr data() const { return this + 1; }
  static MemlNode* FromData(CPtr elm) { return const_cast<MemlNode*>(static_cast<const MemlNode*>(elm) - 1); }

 private:
  friend struct _Meml;
  MemlNode* _prev;
  MemlNode* _next;
};
static_assert(sizeof(MemlNode) == 16, "element bodies follow the links 16-byte aligned");

struct _Meml {
  _Meml(Int elm_size, ElmFunc new_, ElmFunc del);
  ~_Meml() { del(); }
  _Meml(const _Meml&) = delete;
  _Meml& operator=(const _Meml&) = delete;

  Int elms() const { return _elms; }
  UInt elmSize() const { return _elm_size; }
  MemlNode* first() const { return _first; }
  MemlNode* last() const { return _last; }

  MemlNode* node(Int i) const;                  // null out of range
  Ptr operator[](Int i) const { MemlNode* n = node(i); return n ? n->data() : nullptr; }

  Ptr New() { return NewNode()->data(); }       // appends
  MemlNode* NewNode();
  Ptr NewAt(Int i);                             // before element i (i <= 0: front; i >= elms: appends)
  MemlNode* NewBefore(MemlNode* node);          // null node: null

  void removeNode(MemlNode* node);
  void removeData(CPtr elm);                    // nothing when elm is not an element of this list
  void remove(Int i) { removeNode(node(i)); }
  void removeLast() { removeNode(_last); }
  void setNum(Int n);
  void swapOrder(Int a, Int b);
  void del();
  void clear() { del(); }

  void copyFrom(CPtr src);  // raw bodies node by node from src (null zero-fills)
  void sort(CompareFunc compare);

  template <typename F> Bool saveRaw(F& f) const;
  template <typename F> Bool loadRaw(F& f);

 protected:
  MemlNode* alloc();
  void link(MemlNode* node, MemlNode* before);  // before null: at the end
  void unlink(MemlNode* node);
  void swapNodes(MemlNode* a, MemlNode* b);

  MemlNode* _first = nullptr;
  MemlNode* _last = nullptr;
  Int _elms = 0;
  UInt _elm_size = 0;
  ElmFunc _new = nullptr;
  ElmFunc _del = nullptr;
};

template <typename T>
struct Meml : _Meml {
  static_assert(alignof(T) <= 16, "Meml keeps its elements 16-byte aligned");

  Meml() : _Meml(sizeof(T), ClassNew<T>, ClassDel<T>) {}

  static T& Data(MemlNode* node) { return *static_cast<T*>(node->data()); }
  T* operator[](Int i) const { return static_cast<T*>(_Meml::operator[](i)); }  // null out of range
  T& New() { return *static_cast<T*>(_Meml::New()); }
  T& NewAt(Int i) { return *static_cast<T*>(_Meml::NewAt(i)); }
  void removeData(const T* elm) { _Meml::removeData(elm); }
  Meml& setNum(Int n) { _Meml::setNum(n); return *this; }
  void sort(Int (*compare)(const T& a, const T& b)) { _Meml::sort(compare); }
};

// No node points back at the list object.
template <typename T> struct IsRelocatable<Meml<T>> : std::true_type {};

template <typename F> Bool _Meml::saveRaw(F& f) const {
  f.putVarUInt(UInt(_elms));
  for (MemlNode* n = _first; n; n = n->next()) f.put(n->data(), Int(_elm_size));
  return MemFile::Ok(f);
}

template <typename F> Bool _Meml::loadRaw(F& f) {
  UInt count = MemFile::GetVarUInt(f);
  return MemFile::LoadRaw(*this, f, count, _elm_size, [&] {
    for (MemlNode* n = _first; n; n = n->next()) f.getNoFill(n->data(), Int(_elm_size));
  });
}

} // namespace ZR
