#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/mem_c.h"
#include "core/mem_s.h"
#include "core/mem_t.h"
#include "core/memory.h"
#include "mem_test_stream.h"

using namespace ZR;

namespace {

// 12-byte element that records which elements were constructed and destructed.
struct Rec {
  Int id, a, b;
  static std::vector<Int> news, dels;
  Rec() : id(-1), a(7), b(0) { news.push_back(a); }
  ~Rec() { dels.push_back(id); }
};
std::vector<Int> Rec::news, Rec::dels;
static_assert(sizeof(Rec) == 12);

struct Plain {
  Int v;
};

Int ComparePlain(const Plain& a, const Plain& b) { return (a.v > b.v) - (a.v < b.v); }

std::vector<Int> Values(const Memc<Plain>& c) {
  std::vector<Int> out;
  for (const Plain& p : c) out.push_back(p.v);
  return out;
}

Memc<Plain>& Fill(Memc<Plain>& c, std::initializer_list<Int> values) {
  c.clear();
  for (Int v : values) c.New().v = v;
  return c;
}

} // namespace

namespace ZR {
template <> struct IsRelocatable<Rec> : std::true_type {};
}

// Callbacks: a type with nothing to do gets no loop at all; others may opt in
// to raw moves, and types that point into themselves are refused at compile time.
static_assert(!HasNew<Plain> && !HasDel<Plain> && HasNew<Rec> && HasDel<Rec>);
static_assert(Relocatable<Plain> && Relocatable<Rec> && Relocatable<Memc<Rec>>);
static_assert(!Relocatable<std::string> && !Relocatable<std::vector<Int>>);

TEST(Memc, GrowsToPowersOfTwoAndShrinksWithoutFreeing) {
  Rec::news.clear();
  Rec::dels.clear();
  {
    Memc<Rec> c;
    c.setNum(5);
    EXPECT_EQ(c.maxElms(), 8u);
    for (Int i = 0; i < c.elms(); ++i) c[i].id = i;
    c.setNum(9);
    EXPECT_EQ(c.maxElms(), 16u);
    EXPECT_EQ(Rec::news.size(), 9u);
    for (Int i = 0; i < c.elms(); ++i) c[i].id = i;
    EXPECT_EQ(c[4].id, 4);  // kept bytes survived the reallocation
    Ptr block = c.data();
    c.setNum(3);
    EXPECT_EQ(c.maxElms(), 16u);
    EXPECT_EQ(c.data(), block);
    EXPECT_EQ(Rec::dels, (std::vector<Int>{8, 7, 6, 5, 4, 3}));
    Rec::dels.clear();
  }
  EXPECT_EQ(Rec::dels, (std::vector<Int>{2, 1, 0}));  // del runs last to first
}

TEST(Memc, GrowingCallOperatorZeroesThenConstructs) {
  Rec::news.clear();
  Memc<Rec> c;
  Rec& r = c(10);
  EXPECT_EQ(c.elms(), 11);
  EXPECT_EQ(&r, &c[10]);
  EXPECT_EQ(Rec::news.size(), 11u);
  for (const Rec& e : c) EXPECT_EQ(e.b, 0);

  Memc<Plain> p;
  p.setNum(4);
  for (Plain& e : p) e.v = 99;
  p.setNum(0);
  p(3);  // the bytes of re-used capacity are zeroed again
  for (const Plain& e : p) EXPECT_EQ(e.v, 0);
}

TEST(Memc, AddNumAndNewReturnTheFirstNewElement) {
  Memc<Plain> c;
  EXPECT_EQ(c.addNum(3), 0);
  EXPECT_EQ(c.addNum(2), 3);
  Plain& p = c.New();
  EXPECT_EQ(&p, &c.last());
  EXPECT_EQ(c.elms(), 6);
  EXPECT_EQ(c.addNum(-10), 6);
  EXPECT_EQ(c.elms(), 0);
}

TEST(Memc, NewAtClampsAndShifts) {
  struct Case {
    Int at;
    std::vector<Int> expect;
  } cases[] = {
      {100, {1, 2, 3, 0}}, {3, {1, 2, 3, 0}}, {-4, {0, 1, 2, 3}}, {0, {0, 1, 2, 3}}, {1, {1, 0, 2, 3}},
  };
  for (const Case& k : cases) {
    Memc<Plain> c;
    Fill(c, {1, 2, 3});
    EXPECT_EQ(c.maxElms(), 4u);
    Plain& n = c.NewAt(k.at);
    n.v = 0;
    EXPECT_EQ(Values(c), k.expect) << "at " << k.at;
  }
  // Insertion that needs a new block copies around the gap.
  Memc<Plain> c;
  Fill(c, {1, 2, 3, 4});
  c.NewAt(2).v = 0;
  EXPECT_EQ(c.maxElms(), 8u);
  EXPECT_EQ(Values(c), (std::vector<Int>{1, 2, 0, 3, 4}));
}

TEST(Memc, RemoveKeepsOrderOnlyWhenAsked) {
  struct Case {
    Int i;
    Bool keep;
    std::vector<Int> expect;
  } cases[] = {
      {0, false, {3, 2}}, {0, true, {2, 3}}, {2, false, {1, 2}}, {3, false, {1, 2, 3}}, {-1, true, {1, 2, 3}},
  };
  for (const Case& k : cases) {
    Memc<Plain> c;
    Fill(c, {1, 2, 3}).remove(k.i, k.keep);
    EXPECT_EQ(Values(c), k.expect) << k.i << " " << k.keep;
  }
  Memc<Plain> c;
  Fill(c, {1, 2, 3, 4});
  Plain outside{};
  c.removeData(&outside);
  c.removeData(&c[0] + 4);  // one past the end
  EXPECT_EQ(c.elms(), 4);
  c.removeData(&c[1], true);
  EXPECT_EQ(Values(c), (std::vector<Int>{1, 3, 4}));
  c.removeLast();
  EXPECT_EQ(Values(c), (std::vector<Int>{1, 3}));
}

TEST(Memc, IncludeAndExcludeCompareWholeValues) {
  Memc<Ptr> c;
  Int a, b;
  EXPECT_TRUE(c.include(&a));
  EXPECT_FALSE(c.include(&a));
  EXPECT_TRUE(c.include(&b));
  c.New() = &a;  // [a, b, a]
  EXPECT_TRUE(c.exclude(&a, true));  // the later occurrence goes
  ASSERT_EQ(c.elms(), 2);
  EXPECT_EQ(c[0], &a);
  EXPECT_EQ(c[1], &b);
  EXPECT_FALSE(c.exclude(nullptr));
}

TEST(Memc, ReorderingAndSearch) {
  Memc<Plain> c;
  Fill(c, {5, 1, 4, 2, 3});
  c.reverseOrder();
  EXPECT_EQ(Values(c), (std::vector<Int>{3, 2, 4, 1, 5}));
  c.swapOrder(0, 4);
  c.swapOrder(1, 5);   // out of range: nothing
  c.swapOrder(-1, 0);  // likewise
  EXPECT_EQ(Values(c), (std::vector<Int>{5, 2, 4, 1, 3}));
  c.sort(ComparePlain);
  EXPECT_EQ(Values(c), (std::vector<Int>{1, 2, 3, 4, 5}));
  Int index = -1;
  EXPECT_TRUE(c.binarySearch(Plain{4}, index, ComparePlain));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(c.binarySearch(Plain{9}, index, ComparePlain));
  EXPECT_EQ(index, 5);
}

TEST(Memc, CopyFromNullZeroFills) {
  Memc<Plain> c;
  Fill(c, {1, 2, 3});
  Int src[3] = {7, 8, 9};
  c.copyFrom(src);
  EXPECT_EQ(Values(c), (std::vector<Int>{7, 8, 9}));
  c.copyFrom(nullptr);
  EXPECT_EQ(Values(c), (std::vector<Int>{0, 0, 0}));
}

TEST(Memc, ReplaceClassDestructsAndReinitialises) {
  Rec::dels.clear();
  Memc<Rec> c;
  c.setNum(2);
  c[0].id = 10;
  c[1].id = 11;
  c.replaceClass(4, nullptr, nullptr);
  EXPECT_EQ(Rec::dels, (std::vector<Int>{11, 10}));
  EXPECT_EQ(c.elms(), 0);
  EXPECT_EQ(c.maxElms(), 0u);
  EXPECT_EQ(c.elmSize(), 4u);
  c.replaceClass(0, nullptr, nullptr);
  c.setNum(0);  // nothing to grow, nothing to report
}

static_assert(std::is_nothrow_move_constructible_v<Memc<Rec>> && std::is_nothrow_move_assignable_v<Memc<Rec>> &&
              !std::is_copy_constructible_v<Memc<Rec>> && !std::is_copy_assignable_v<Memc<Rec>>);

TEST(Memc, MovingHandsOverTheBlock) {
  Rec::news.clear();
  Rec::dels.clear();
  Memc<Rec> a;
  a.setNum(3);
  for (Int i = 0; i < 3; i++) a[i].id = i;
  Rec* block = a.data();

  Memc<Rec> b(std::move(a));
  EXPECT_EQ(b.data(), block);
  EXPECT_EQ(b.elms(), 3);
  EXPECT_EQ(b.maxElms(), 4u);
  EXPECT_EQ(a.elms(), 0);
  EXPECT_EQ(a.maxElms(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.elmSize(), 12u);  // still initialised: usable again
  a.New().id = 9;
  EXPECT_EQ(Rec::news.size(), 4u);
  EXPECT_TRUE(Rec::dels.empty());  // nothing destructed by the move

  // Assignment first destructs what the target held (last first).
  b = std::move(a);
  EXPECT_EQ(Rec::dels, (std::vector<Int>{2, 1, 0}));
  ASSERT_EQ(b.elms(), 1);
  EXPECT_EQ(b[0].id, 9);
  EXPECT_EQ(a.data(), nullptr);
  auto& same = b;
  b = std::move(same);  // to itself: nothing happens
  ASSERT_EQ(b.elms(), 1);
  EXPECT_EQ(b[0].id, 9);
}

TEST(Memc, RawFilesRoundTrip) {
  Memc<Plain> c;
  Fill(c, {1, 200, -3});
  TestStream f;
  EXPECT_TRUE(c.saveRaw(f));
  EXPECT_EQ(f.bytes.size(), 1u + 12u);
  Memc<Plain> d;
  f.rewind();
  EXPECT_TRUE(d.loadRaw(f));
  EXPECT_EQ(Values(d), Values(c));

  TestStream g;
  EXPECT_TRUE(c.saveRaw32(g));
  EXPECT_EQ(g.bytes.size(), 4u + 12u);
  EXPECT_EQ(g.bytes[0], 3);
  g.rewind();
  Memc<Plain> e;
  EXPECT_TRUE(e.loadRaw32(g));
  EXPECT_EQ(Values(e), Values(c));
}

TEST(Memc, RawLoadFailuresLeaveItEmpty) {
  Rec::dels.clear();
  Memc<Plain> c;
  Fill(c, {1, 2, 3});
  TestStream f;
  c.saveRaw(f);

  TestStream zero;
  zero.putVarUInt(0);
  zero.rewind();
  Memc<Plain> z;
  Fill(z, {4});
  EXPECT_TRUE(z.loadRaw(zero));
  EXPECT_EQ(z.elms(), 0);

  // Ends early: the count fits the declared file, the bytes do not arrive.
  TestStream cut = f;
  cut.truncate(cut.bytes.size() - 1);
  cut.rewind();
  Memc<Plain> d;
  EXPECT_FALSE(d.loadRaw(cut));
  EXPECT_EQ(d.elms(), 0);

  // Damaged counts fail before anything is allocated, also those that a
  // 32-bit product would wrap to a small number.
  for (UInt count : {4u, 1000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x55555556u}) {
    TestStream bad;
    bad.putVarUInt(count);
    bad.put(f.bytes.data() + 1, 12);
    bad.rewind();
    Memc<Plain> e;
    Int live = MemoryLiveCount();
    EXPECT_FALSE(e.loadRaw(bad)) << count;
    EXPECT_EQ(e.elms(), 0);
    EXPECT_EQ(MemoryLiveCount(), live);
  }

  TestStream bad32;
  UInt huge = 0x55555556u;  // * 12 wraps to 8 in 32 bits
  bad32.put(&huge, 4);
  bad32.put(f.bytes.data() + 1, 12);
  bad32.rewind();
  Memc<Rec> r;
  r.setNum(2);
  r[0].id = 1;
  r[1].id = 2;
  EXPECT_FALSE(r.loadRaw32(bad32));
  EXPECT_EQ(r.elms(), 0);
  EXPECT_EQ(Rec::dels, (std::vector<Int>{2, 1}));
}

TEST(MemcDeath, MisuseEndsTheProcessWithItsText) {
  EXPECT_DEATH(
      {
        Memc<Plain> c;
        c(-1);
      },
      "i<0 inside _Memc\\.operator\\(\\)\\(Int i\\)");
  EXPECT_DEATH(
      {
        _Memc c(0, nullptr, nullptr);
        c.setNum(1);
      },
      "Attempting to create an object of zero size in Memc container\\.\n"
      "The container is not initialized or it is abstract and 'replaceClass' hasn't been called\\.");
}

// The largest index asks for 2^31 elements, more than any block holds: the
// out-of-memory end, never a wrapped count and a write past the block.
TEST(MemcDeath, LargestIndexIsMoreThanAnyBlockHolds) {
  using SmallBytes = Memt<Byte, 64>;
  EXPECT_DEATH(
      {
        Memc<Byte> c;
        c(0x7FFFFFFF) = 1;
      },
      "Can't allocate");
  EXPECT_DEATH(
      {
        Mems<Byte> s;
        s(0x7FFFFFFF) = 1;
      },
      "Can't allocate");
  EXPECT_DEATH(
      {
        SmallBytes t;
        t(0x7FFFFFFF) = 1;
      },
      "Can't allocate");
}
