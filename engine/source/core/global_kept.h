#pragma once
// A global built at its place and never destroyed, for an object that other
// globals may still reach while the program ends (a container the world or
// the peer link walks from their own destructors):
//
//   static GlobalKept<Memc<Int>> Values ZR_GLOBAL(row);
//   Memc<Int>& values = Values.object;  // bound when the program is loaded
//
// The reference is bound to an object of static storage, so it needs no code
// of its own at start-up; the object's construction runs at the row's place.

namespace ZR {

template <class T>
union GlobalKept {
  T object;
  template <class... A>
  explicit GlobalKept(A&&... a) : object(static_cast<A&&>(a)...) {}
  ~GlobalKept() {}  // the object is left alone at exit
};

} // namespace ZR
