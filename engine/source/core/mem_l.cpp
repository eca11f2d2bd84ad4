/*
 * Keeps a doubly linked list of separately allocated nodes consistent while elements are added,
 * removed and swapped. An insertion allocates, links, counts and only then constructs, so the
 * constructor meets a node already in the list. The link and unlink helpers change pointers alone
 * and leave _elms to their callers, which lets swapNodes reorder nodes without touching the count
 * or the bodies.
 */
#include "core/mem_l.h"

#include "core/memory.h"

namespace ZR {

_Meml::_Meml(Int elm_size, ElmFunc new_, ElmFunc del) : _elm_size(UInt(Max(elm_size, 0))), _new(new_), _del(del) {}

MemlNode* _Meml::alloc() {
  return static_cast<MemlNode*>(Alloc(MemBytes(ULong(sizeof(MemlNode)) + _elm_size, 1)));
}

void _Meml::link(MemlNode* node, MemlNode* before) {
  node->_next = before;
  // With before null the old tail becomes the predecessor; in an empty list that is null too, so
  // the new node becomes both _first and _last.
  node->_prev = before ? before->_prev : _last;
  (node->_prev ? node->_prev->_next : _first) = node;
  (before ? before->_prev : _last) = node;
}

void _Meml::unlink(MemlNode* node) {
  (node->_prev ? node->_prev->_next : _first) = node->_next;
  (node->_next ? node->_next->_prev : _last) = node->_prev;
}

MemlNode* _Meml::node(Int i) const {
  if (!InRange(i, _elms)) return nullptr;
  MemlNode* n;
  if (i < _elms / 2) {
    for (n = _first; i > 0; --i) n = n->_next;
  } else {
    // With 10 elements, i = 7 becomes 2 steps back from the tail: 9, 8, 7.
    for (n = _last, i = _elms - 1 - i; i > 0; --i) n = n->_prev;
  }
  return n;
}

MemlNode* _Meml::NewNode() {
  MemlNode* n = alloc();
  link(n, nullptr);
  ++_elms;
  if (_new) _new(n->data());
  return n;
}

Ptr _Meml::NewAt(Int i) {
  i = Max(i, 0);  // an empty list has no front node to insert before: appending is the same
  if (i >= _elms) return New();
  return NewBefore(node(i))->data();
}

MemlNode* _Meml::NewBefore(MemlNode* before) {
  if (!before) return nullptr;
  MemlNode* n = alloc();
  link(n, before);
  ++_elms;
  if (_new) _new(n->data());
  return n;
}

void _Meml::removeNode(MemlNode* node) {
  if (!node) return;
  if (_del) _del(node->data());
  --_elms;
  unlink(node);
  Free(node);
}

void _Meml::removeData(CPtr elm) {
  if (!elm) return;
  // Only a node of this list may be unlinked: anything else is left alone.
  MemlNode* target = MemlNode::FromData(elm);
  for (MemlNode* n = _first; n; n = n->_next)
    if (n == target) { removeNode(n); return; }
}

void _Meml::setNum(Int n) {
  n = Max(n, 0);
  while (_elms > n) removeNode(_last);
  while (_elms < n) NewNode();
}

void _Meml::swapNodes(MemlNode* a, MemlNode* b) {
  if (a == b) return;
  if (a->_next == b) {
    unlink(b);
    link(b, a);
  } else if (b->_next == a) {
    unlink(a);
    link(a, b);
  } else {
    // Both successors are saved before the links change. Neither can be a or b, since neighbours
    // were handled above, so they remain in the list as insertion points.
    MemlNode* after_a = a->_next;
    MemlNode* after_b = b->_next;
    unlink(a);
    unlink(b);
    link(a, after_b);
    link(b, after_a);
  }
}

void _Meml::swapOrder(Int a, Int b) {
  if (!InRange(a, _elms) || !InRange(b, _elms) || a == b) return;
  swapNodes(node(a), node(b));
}

void _Meml::del() {
  for (MemlNode* n = _first; n;) {
    // Read before Free, which takes the links away with the node.
    MemlNode* next = n->_next;
    if (_del) _del(n->data());
    Free(n);
    n = next;
  }
  _first = _last = nullptr;
  _elms = 0;
}

void _Meml::copyFrom(CPtr src) {
  const Byte* from = static_cast<const Byte*>(src);
  for (MemlNode* n = _first; n; n = n->_next) {
    Copy(n->data(), from, Int(_elm_size));
    if (from) from += _elm_size;
  }
}

} // namespace ZR
