/*
 * Checks that a Callback declared with untyped parameters can hold functions, and a lambda,
 * written with typed ones, and still hand them the right objects. Small functions are wrapped,
 * called with raw addresses and judged by their return value, or through the global Seen where
 * they return nothing. The last test covers the empty state.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/callback.h"
#include "core/str.h"

using namespace ZR;

namespace {

struct Base {
  Int id;
};
struct Derived : Base {
  Int twice() const { return id * 2; }
};

Int CompareInts(const Int& a, const Int& b) { return a - b; }
Int CompareText(CChar* const& a, CChar* const& b) { return Int(a[0]) - Int(b[0]); }
Int CompareUntyped(CPtr a, CPtr b) { return *static_cast<const Int*>(a) - *static_cast<const Int*>(b); }
Int Seen = 0;
void Visit(Derived& d, Ptr user) { Seen = d.twice() + *static_cast<Int*>(user); }
Bool Load(Str& s, const Str& name) {
  s = name;
  return true;
}

} // namespace

// Each typed form receives the untyped arguments as what they point at or
// refer to; the function itself is always called through its own type.
TEST(Callback, PassesUntypedArgumentsAsTheTypedOnes) {
  Callback<Int(CPtr, CPtr)> ints(CompareInts), text(CompareText), untyped(CompareUntyped);
  Int three = 3, five = 5;
  EXPECT_EQ(ints(&five, &three), 2);
  EXPECT_EQ(untyped(&three, &five), -2);
  CChar* a = u"a";
  CChar* c = u"c";
  EXPECT_EQ(text(&c, &a), 2);  // the addresses of two text pointers

  Callback<void(Base&, Ptr)> visit(Visit);
  Derived d;
  d.id = 20;
  Int one = 1;
  visit(d, &one);
  // twice() doubles the id of 20 and user adds 1, so 41 shows that both the step from Base& to
  // Derived& and the Ptr argument arrived intact.
  EXPECT_EQ(Seen, 41);

  Callback<Bool(Ptr, const Str&)> load(Load);
  Str target;
  EXPECT_TRUE(load(&target, Str(u"name")));
  EXPECT_EQ(std::u16string(target()), u"name");

  Callback<Int(CPtr, CPtr)> lambda([](const Int& x, const Int& y) { return x * y; });
  EXPECT_EQ(lambda(&three, &five), 15);
}

TEST(Callback, NullIsEmpty) {
  Callback<Int(CPtr, CPtr)> none, null(nullptr), typed(static_cast<Int (*)(const Int&, const Int&)>(nullptr));
  EXPECT_FALSE(none);
  EXPECT_FALSE(null);
  EXPECT_FALSE(typed);
  EXPECT_TRUE(Callback<Int(CPtr, CPtr)>(CompareInts));
}
