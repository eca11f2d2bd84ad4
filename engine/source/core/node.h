#pragma once
// Node: one record and its child nodes, the tree an application builds to
// describe nested data in one go (a menu and its sub-menus). Children live
// in a `Memx`, so a node keeps its address while siblings are added or
// removed, and deleting a node deletes its whole subtree.

#include "core/mem_x.h"

namespace ZR {

template <typename T>
struct Node {
  T data;
  Memx<Node> children;

  Int elms() const { return children.elms(); }
  Node& operator[](Int i) const { return children[i]; }  // no check
  Node& New() { return children.New(); }
  // A child holding a copy of elm.
  Node& operator+=(const T& elm) {
    Node& n = New();
    n.data = elm;
    return n;
  }
};

} // namespace ZR
