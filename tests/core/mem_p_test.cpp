/*
 * Tests one pointer type that gives several containers, and plain arrays, a common interface.
 * Exercise runs the same growing, indexing and shrinking calls on whatever container it is handed
 * and checks the reported kind. Plain arrays can be read and indexed, but a call that would change
 * their size ends the process. The remaining tests cover helpers that take flags through the same
 * pointer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/mem_p.h"

using namespace ZR;

namespace {
// The same calls through the pointer, whatever it points at.
void Exercise(Memp<Int> p, MempKind kind) {
  // Adds the kind to failure messages, since the checks below are shared by six containers.
  SCOPED_TRACE(int(kind));
  EXPECT_EQ(p.kind(), kind);
  p.setNum(3);
  for (Int i = 0; i < 3; ++i) p[i] = i + 1;
  p.New() = 4;
  EXPECT_EQ(p.elms(), 4);
  EXPECT_EQ(p.last(), 4);
  EXPECT_TRUE(p.validIndex(3));
  EXPECT_FALSE(p.validIndex(4));
  EXPECT_FALSE(p.validIndex(-1));
  Int sum = 0;
  for (Int i = 0; i < p.elms(); ++i) sum += p[i];
  EXPECT_EQ(sum, 10);
  p.removeLast();
  EXPECT_EQ(p.elms(), 3);
  EXPECT_EQ(p.last(), 3);
  p.clear();
  EXPECT_EQ(p.elms(), 0);
}
} // namespace

TEST(Memp, EveryKindBehavesAlike) {
  Mems<Int> s;
  Memc<Int> c;
  Memt<Int, 16> t;  // 4 inline: the fourth New moves it to the heap
  Memb<Int> b(2);
  Memx<Int> x;
  Meml<Int> l;
  Exercise(s, MempKind::Mems);
  Exercise(c, MempKind::Memc);
  Exercise(t, MempKind::Memt);
  Exercise(b, MempKind::Memb);
  Exercise(x, MempKind::Memx);
  Exercise(l, MempKind::Meml);
  // Exercise left the list empty, so it gets two elements here and index 2 is the first one out of
  // range.
  l.setNum(2);
  EXPECT_EQ(Memp<Int>(l).addr(2), nullptr);  // a list gives null out of range
  EXPECT_EQ(Memp<Int>(l).addr(-1), nullptr);
}

TEST(Memp, PlainArraysAreReadOnly) {
  Int data[4] = {1, 2, 3, 4};
  Memp<Int> p(data);
  EXPECT_EQ(p.kind(), MempKind::Ptr);
  EXPECT_EQ(p.elms(), 4);
  EXPECT_EQ(p.last(), 4);
  EXPECT_EQ(&p[2], &data[2]);
  p.setNum(4);  // changes nothing: allowed
  // With a count of zero, clear and removeLast have nothing to change, so they are allowed here
  // although they end the process on a filled array.
  Memp<Int> empty(data, 0);
  empty.clear();
  empty.removeLast();
  EXPECT_EQ(Memp<Int>().elms(), 0);
}

TEST(Memp, CountIsCountsTrueFlags) {
  Bool flags[4] = {true, false, true, true};
  EXPECT_EQ(CountIs(flags), 3);
  Memc<Bool> c;
  EXPECT_EQ(CountIs(c), 0);
  c.New() = true;
  EXPECT_EQ(CountIs(c), 1);
}

TEST(MempDeath, PlainArraysRefuseToChangeSize) {
  Int data[4] = {1, 2, 3, 4};
  Memp<Int> p(data);
  // Each death statement runs in a child process, so p still has four elements for the next one.
  EXPECT_DEATH(p.setNum(5), "'Memp\\.setNum' does not support PTR mode");
  EXPECT_DEATH(p.New(), "'Memp\\.New' does not support PTR mode");
  EXPECT_DEATH(p.clear(), "'Memp\\.clear' does not support PTR mode");
  EXPECT_DEATH(p.removeLast(), "'Memp\\.removeLast' does not support PTR mode");
}

TEST(Memp, CopySelectedFromAnyFlagContainer) {
  Int src[5] = {10, 11, 12, 13, 14};
  Memb<Bool> flags(2);
  // Five flags at two per block span three blocks, so the flags cannot be read as one flat array.
  for (Bool f : {true, false, false, true, true}) flags.New() = f;
  Int dest[5] = {};
  CopySelected(dest, src, flags, sizeof(Int));
  // Selected elements are packed to the front: flags 0, 3 and 4 pick 10, 13 and 14, and the rest
  // of dest is untouched.
  EXPECT_EQ(dest[0], 10);
  EXPECT_EQ(dest[1], 13);
  EXPECT_EQ(dest[2], 14);
  EXPECT_EQ(dest[3], 0);
  Bool plain[3] = {false, true, false};
  // The number of flags sets how many source elements are looked at, here three. One is selected,
  // so dest[1] keeps 13 from the previous call.
  CopySelected(dest, src, plain, sizeof(Int));
  EXPECT_EQ(dest[0], 11);
  EXPECT_EQ(dest[1], 13);
}
