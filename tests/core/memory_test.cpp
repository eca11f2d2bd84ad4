/*
 * Checks the allocation functions, the raw memory helpers, the replaced global new and delete
 * operators and the out-of-memory report. Most allocation tests take MemoryLiveCount() first and
 * expect the same number at the end, so whatever a test itself keeps on the heap must be allocated
 * before that first reading or released before the last. The helper tests run small byte patterns
 * through edge cases such as null pointers, negative sizes and overlapping ranges. Tests that end
 * the process run their statement in a death-test child, whose exit code and stderr text are then
 * matched.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/checkers.h"
#include "core/mem_p.h"
#include "core/memory.h"

using namespace ZR;

// Narrows Char text so it can be compared with plain literals. Anything outside ASCII becomes '?',
// so an unexpected character shows up as a mismatch.
static std::string Utf8(CChar* text) {
  std::string out;
  for (; *text; ++text) {
    UInt c = *text;
    if (c < 0x80) out += char(c);
    else { out += '?'; }
  }
  return out;
}

TEST(Memory, NonPositiveSizesYieldNullAndCountNothing) {
  Int start = MemoryLiveCount();
  EXPECT_EQ(Alloc(0), nullptr);
  EXPECT_EQ(Alloc(-5), nullptr);
  EXPECT_EQ(AllocZero(0), nullptr);
  EXPECT_EQ(AllocAlign(-1), nullptr);
  EXPECT_EQ(MemoryLiveCount(), start);
  Ptr p = Alloc(16);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(MemoryLiveCount(), start + 1);
  Free(p);
  // Free takes the pointer by reference and sets it to null, which is what makes the second Free
  // below harmless.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MemoryLiveCount(), start);
  Free(p);  // null: nothing
  EXPECT_EQ(MemoryLiveCount(), start);
}

TEST(Memory, ZeroedAlignedAndReferenceForms) {
  Int start = MemoryLiveCount();
  Byte* z = static_cast<Byte*>(AllocZero(100));
  for (Int i = 0; i < 100; i++) ASSERT_EQ(z[i], 0);
  Ptr a = AllocAlign(33);
  EXPECT_EQ(UIntPtr(a) % 16, 0u);
  // A second pointer to the zeroed block is needed because Alloc(data, 8) overwrites data without
  // freeing what it pointed to.
  Ptr old = z, data = old;
  Ptr& ref = Alloc(data, 8);
  EXPECT_EQ(&ref, &data);
  EXPECT_NE(data, old);  // a new block; the old one is still ours to free
  // The three blocks are the zeroed one, the aligned one and the new 8-byte one.
  EXPECT_EQ(MemoryLiveCount(), start + 3);
  Free(data);
  Free(old);
  FreeAlign(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(MemoryLiveCount(), start);
}

TEST(Memory, Realloc) {
  // The exiting form and the one that may fail behave alike while the heap gives.
  using Form = Bool (*)(Ptr& data, Int new_size, Int old_size);
  // The lambda gives Realloc a true result, so both forms fit one function pointer type and run
  // through the same checks.
  Form forms[] = {[](Ptr& d, Int n, Int o) { Realloc(d, n, o); return true; }, ReallocTry};
  for (Form realloc : forms) {
    Int start = MemoryLiveCount();
    Ptr data = Alloc(100);
    Ptr same = data;
    // An unchanged size must keep the block where it is.
    EXPECT_TRUE(realloc(data, 100, 100));
    EXPECT_EQ(data, same);

    std::memset(data, 7, 100);
    // The old size tells how many bytes to carry over; the 100 bytes added by growing are not
    // checked, as nothing is promised about them here.
    EXPECT_TRUE(realloc(data, 200, 100));
    for (Int i = 0; i < 100; i++) ASSERT_EQ(static_cast<Byte*>(data)[i], 7);
    // Shrinking keeps the first 3 bytes, so index 2 is the last one that may be read.
    EXPECT_TRUE(realloc(data, 3, 200));
    EXPECT_EQ(static_cast<Byte*>(data)[2], 7);
    EXPECT_EQ(MemoryLiveCount(), start + 1);

    // A new size of 0 frees the block, nulls the pointer and still counts as success.
    EXPECT_TRUE(realloc(data, 0, 3));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(MemoryLiveCount(), start);

    EXPECT_TRUE(realloc(data, 8, 4));  // from null: the kept part is zeros
    ASSERT_NE(data, nullptr);
    for (Int i = 0; i < 4; i++) EXPECT_EQ(static_cast<Byte*>(data)[i], 0);
    EXPECT_TRUE(realloc(data, -3, 8));  // negative counts as 0
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(MemoryLiveCount(), start);
  }
  Int start = MemoryLiveCount();
  EXPECT_EQ(AllocTry(0), nullptr);
  Ptr tried = AllocTry(10);
  EXPECT_EQ(MemoryLiveCount(), start + 1);
  Free(tried);
  EXPECT_EQ(MemoryLiveCount(), start);

  Int* typed = nullptr;
  // Sizes are in bytes even for a typed pointer: 4 * 4 makes room for four Ints, with index 3 the
  // last.
  Realloc(typed, 4 * 4, 0);
  typed[3] = 9;
  Free(typed);
  EXPECT_EQ(MemoryLiveCount(), start);
}

TEST(Memory, CopyFillCompare) {
  Byte dest[16], src[16];
  for (Int i = 0; i < 16; i++) src[i] = Byte(i + 1);
  std::memset(dest, 0xAA, 16);
  // A null source fills the destination with zeros; the 0xAA pattern set before proves that the
  // bytes were really written.
  Copy(dest, nullptr, 16);
  for (Byte b : dest) EXPECT_EQ(b, 0);
  Copy(nullptr, src, 16);  // nothing, no crash
  Copy(dest, src, 0);
  Copy(dest, src, -1);
  EXPECT_EQ(dest[0], 0);
  Copy(dest, src, 16);
  EXPECT_EQ(std::memcmp(dest, src, 16), 0);
  // Source bytes 0 to 9 overlap destination bytes 2 to 11. A plain forward copy would repeat the
  // first two values, while a move yields 1 to 10 from dest[2] on.
  Copy(dest + 2, dest, 10);  // overlapping: moves
  for (Int i = 0; i < 10; i++) EXPECT_EQ(dest[2 + i], i + 1);

  SetMem(dest, 0x5C, 5);
  EXPECT_EQ(dest[4], 0x5C);
  // Index 5 is just past the fill and still holds 4 from the overlapping move, since dest[2 + 3]
  // received 3 + 1.
  EXPECT_EQ(dest[5], 4);
  SetMem(nullptr, 1, 5);
  Zero(dest, 3);
  EXPECT_EQ(dest[2], 0);
  EXPECT_EQ(dest[3], 0x5C);
  Zero(nullptr, 3);

  struct Case { CPtr a, b; Int size; Bool equal; };
  // The arrays differ only at index 6, so a comparison must report a difference exactly when its
  // range reaches that byte.
  Byte x[7] = {1, 2, 3, 4, 5, 6, 7}, y[7] = {1, 2, 3, 4, 5, 6, 8};
  // Sizes of zero or less compare equal, as do two null pointers, but one null pointer against
  // data does not. Starting at x + 3, four bytes cover indices 3 to 6 and find the difference;
  // starting at x + 1, five bytes stop at index 5 and miss it.
  const Case cases[] = {
      {x, y, 0, true},        {x, y, -4, true},       {x, x, 7, true},      {nullptr, nullptr, 3, true},
      {x, nullptr, 3, false}, {nullptr, y, 3, false}, {x, y, 6, true},      {x, y, 7, false},
      {x, y, 4, true},        {x + 1, y + 1, 5, true}, {x + 3, y + 3, 4, false},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualMem(c.a, c.b, c.size), c.equal) << "size " << c.size;
}

TEST(Memory, SwapBlocks) {
  Byte a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {11, 12, 13, 14, 15, 16, 17};
  Swap(a, b, 7);
  EXPECT_EQ(a[6], 17);
  EXPECT_EQ(b[0], 1);
  Swap(a, b, 0);
  EXPECT_EQ(a[0], 11);
  // The checked form must ignore a block swapped with itself, a null pointer and a negative size.
  SwapChecked(a, a, 7);
  SwapChecked(a, nullptr, 7);
  SwapChecked(a, b, -1);
  EXPECT_EQ(a[0], 11);
  // Before this call a holds 11 to 17 and b holds 1 to 7. Swapping five bytes puts 1 to 5 at the
  // front of a and leaves 16 and 17 behind them.
  SwapChecked(a, b, 5);
  EXPECT_EQ(a[4], 5);
  EXPECT_EQ(a[5], 16);
}

TEST(Memory, MoveElm) {
  struct Case { Int elm, new_index; const char* after; };
  // An element index out of range changes nothing, while a target out of range is clamped: 1000
  // becomes 4 and -3 becomes 0. The elements between the two places shift by one, so moving 1 to 3
  // turns abcde into acdbe.
  const Case cases[] = {
      {-1, 2, "abcde"},   {5, 0, "abcde"},    {2, 2, "abcde"},  {0, 1000, "bcdea"},
      {4, -3, "eabcd"},   {1, 3, "acdbe"},    {3, 1, "adbce"},  {4, 4, "abcde"},
  };
  for (const Case& c : cases) {
    char data[6] = "abcde";
    MoveElm(data, 5, 1, c.elm, c.new_index);
    EXPECT_STREQ(data, c.after) << c.elm << " -> " << c.new_index;
  }
  // Wide elements, and one larger than the stack temporary.
  Long wide[4] = {10, 20, 30, 40};
  MoveElm(wide, 4, 8, 3, 0);
  EXPECT_EQ(wide[0], 40);
  EXPECT_EQ(wide[3], 30);

  const Int big = 70000;
  std::vector<Byte> blocks(size_t(big) * 3);
  Int start = MemoryLiveCount();  // the element above the stack temporary borrows a heap block and returns it
  for (Int e = 0; e < 3; e++) std::memset(&blocks[size_t(e) * big], 'A' + e, big);
  MoveElm(blocks.data(), 3, big, 0, 2);
  EXPECT_EQ(blocks[0], 'B');
  EXPECT_EQ(blocks[size_t(big)], 'C');
  EXPECT_EQ(blocks[size_t(big) * 3 - 1], 'A');
  EXPECT_EQ(MemoryLiveCount(), start);
}

TEST(Memory, ReverseOrder) {
  char three[16] = "aaabbbcccdddeee";
  ReverseOrder(three, 5, 3);  // 0<->4 and 1<->3, 2 stays
  EXPECT_STREQ(three, "eeedddcccbbbaaa");

  // Element sizes 1, 4 and 8 follow the 3-byte case, so both odd and machine-word widths are
  // covered.
  char one[6] = "abcd";
  ReverseOrder(one, 4, 1);
  EXPECT_STREQ(one, "dcba");
  Int four[3] = {1, 2, 3};
  ReverseOrder(four, 3, 4);
  EXPECT_EQ(four[0], 3);
  EXPECT_EQ(four[2], 1);
  Long eight[2] = {5, 6};
  ReverseOrder(eight, 2, 8);
  EXPECT_EQ(eight[0], 6);
  // Counts of zero or less and a null block must leave everything untouched.
  ReverseOrder(eight, 0, 8);
  ReverseOrder(eight, -2, 8);
  ReverseOrder(nullptr, 2, 8);
  EXPECT_EQ(eight[0], 6);
}

TEST(Memory, CopySelectedPacksChosenElements) {
  const Bool is[5] = {true, false, true, true, false};
  Byte bytes[5] = {1, 2, 3, 4, 5}, out_bytes[5] = {};
  CopySelected(out_bytes, bytes, is, 5, 1);
  EXPECT_EQ(out_bytes[0], 1);
  EXPECT_EQ(out_bytes[1], 3);
  EXPECT_EQ(out_bytes[2], 4);
  // Only three elements are chosen, so the fourth output byte must keep its initial zero.
  EXPECT_EQ(out_bytes[3], 0);

  char wide[16] = "aaabbbcccdddeee", out_wide[16] = {};
  CopySelected(out_wide, wide, is, 5, 3);
  EXPECT_STREQ(out_wide, "aaacccddd");
  Memc<Bool> flags;
  // This overload takes the element count from the flags container. Flags 1 and 4 are set, which
  // picks bbb and eee, or 20 and 50 from the words.
  for (Bool b : {false, true, false, false, true}) flags.New() = b;
  char picked[16] = {};
  CopySelected(picked, wide, flags, 3);
  EXPECT_STREQ(picked, "bbbeee");
  UInt words[5] = {10, 20, 30, 40, 50}, out_words[2] = {};
  // The output has room for exactly the two chosen words, so it need not be as large as the
  // source.
  CopySelected(out_words, words, flags, 4);
  EXPECT_EQ(out_words[0], 20u);
  EXPECT_EQ(out_words[1], 50u);
  CopySelected(nullptr, wide, is, 5, 3);
  CopySelected(out_wide, nullptr, is, 5, 3);
}

// The sources and destinations are heap blocks of the exact size, so the
// address checker of the test build catches any access past the last element.
TEST(Memory, WidthConvertersStayInsideTheirBlocks) {
  for (Int count : {1, 2, 3, 7}) {
    Byte* src24 = static_cast<Byte*>(Alloc(count * 3));
    for (Int i = 0; i < count * 3; i++) src24[i] = Byte(0x10 + i);
    UInt* out32 = static_cast<UInt*>(Alloc(count * 4));
    Copy24To32(out32, src24, count);
    // The first source byte becomes the lowest: 0x10, 0x11, 0x12 give 0x121110, with the top byte
    // zero.
    for (Int i = 0; i < count; i++)
      EXPECT_EQ(out32[i], UInt(src24[i * 3]) | UInt(src24[i * 3 + 1]) << 8 | UInt(src24[i * 3 + 2]) << 16);

    // The 0xAB in the top byte must be dropped. Even for i = 6 the product is 0x150E07, which
    // stays below that byte.
    for (Int i = 0; i < count; i++) out32[i] = 0xAB000000u | UInt(0x030201 * (i + 1));
    Byte* back24 = static_cast<Byte*>(Alloc(count * 3));
    Copy32To24(back24, out32, count);
    for (Int i = 0; i < count; i++) {
      UInt v = out32[i] & 0xFFFFFF;
      EXPECT_EQ(back24[i * 3], Byte(v));
      EXPECT_EQ(back24[i * 3 + 2], Byte(v >> 16));
    }
    Free(src24);
    Free(out32);
    Free(back24);
  }

  // Values with the high bit set show that widening fills with zeros and does not extend the sign:
  // 0xFF stays 0xFF.
  const Byte b8[3] = {0, 0x7F, 0xFF};
  UInt w[3];
  Copy8To32(w, b8, 3);
  EXPECT_EQ(w[2], 0xFFu);
  const UShort b16[2] = {0xFFFF, 0x1234};
  Copy16To32(w, b16, 2);
  EXPECT_EQ(w[0], 0xFFFFu);
  // Narrowing keeps the low bits without saturating, so 0x12345678 becomes 0x78 or 0x5678.
  const UInt big[2] = {0x12345678, 0xFFFFFFFF};
  Byte n8[2];
  UShort n16[2];
  Copy32To8(n8, big, 2);
  Copy32To16(n16, big, 2);
  EXPECT_EQ(n8[0], 0x78);
  EXPECT_EQ(n16[0], 0x5678);
  EXPECT_EQ(n16[1], 0xFFFF);
  w[0] = 99;
  // Unlike Copy, a null source here leaves the destination alone instead of zeroing it.
  Copy8To32(w, nullptr, 3);
  Copy8To32(w, b8, 0);
  EXPECT_EQ(w[0], 99u);
}

/******************************************************************************/
// The global operators

TEST(MemoryNew, ZeroBytesGiveAUniqueCountedBlock) {
  Int start = MemoryLiveCount();
  // C++ requires a non-null pointer even for zero bytes, so these operators can't return null as
  // Alloc(0) does.
  void* a = ::operator new(0);
  void* b = ::operator new[](0);
  void* c = ::operator new(0, std::nothrow);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(MemoryLiveCount(), start + 3);
  ::operator delete(a);
  ::operator delete[](b);
  ::operator delete(c, std::nothrow);
  EXPECT_EQ(MemoryLiveCount(), start);

  Int* empty = new Int[0];
  EXPECT_NE(empty, nullptr);
  delete[] empty;
  EXPECT_EQ(MemoryLiveCount(), start);
}

// A new-expression whose block never escapes may be left out by the
// compiler (clang does so); handing the address to the unknown keeps it.
template <typename T> T* Escape(T* p) {
  asm volatile("" : : "r"(p) : "memory");
  return p;
}

TEST(MemoryNew, EveryFormIsCounted) {
  // An alignment of 64 is above what plain operator new guarantees on common platforms, so these
  // new-expressions choose the overloads taking std::align_val_t.
  struct alignas(64) Wide { Byte bytes[64]; };
  Int start = MemoryLiveCount();
  Wide* w = Escape(new Wide);
  EXPECT_EQ(UIntPtr(w) % 64, 0u);
  Wide* ws = Escape(new Wide[3]);
  EXPECT_EQ(UIntPtr(ws) % 64, 0u);
  Wide* wn = Escape(new (std::nothrow) Wide);
  EXPECT_EQ(UIntPtr(wn) % 64, 0u);
  void* raw = ::operator new(100, std::align_val_t(256));
  EXPECT_EQ(UIntPtr(raw) % 256, 0u);
  Int* i = Escape(new Int(5));
  std::string* s = Escape(new std::string(100, 'x'));  // the string's buffer is a block too
  // Six allocations are written out, and the seventh block is the buffer of the 100-character
  // string, too long to be stored inside the string object.
  EXPECT_EQ(MemoryLiveCount(), start + 7);
  delete w;
  delete[] ws;
  ::operator delete(wn, std::align_val_t(64), std::nothrow);
  ::operator delete(raw, 100, std::align_val_t(256));
  ::operator delete(i, sizeof(Int));
  delete s;
  EXPECT_EQ(MemoryLiveCount(), start);
}

TEST(MemoryNew, CounterBalancesAcrossThreads) {
  std::vector<std::thread> threads;
  // Reserving before the first count puts the vector's buffer into start; it is still alive at the
  // final count.
  threads.reserve(8);
  Int start = MemoryLiveCount();
  for (Int t = 0; t < 8; t++)
    threads.emplace_back([t] {
      std::vector<Ptr> blocks;
      std::vector<std::string> strings;
      for (Int i = 0; i < 20000; i++) {
        // Adding t staggers the threads, so at any given i they do different kinds of work.
        switch ((i + t) % 4) {
          case 0: blocks.push_back(Alloc(1 + i % 300)); break;
          case 1: blocks.push_back(AllocAlign(1 + i % 50)); break;
          case 2: strings.emplace_back(size_t(40 + i % 60), 'z'); break;
          case 3:
            // Free gets a reference to the stored pointer and nulls it; pop_back then removes the
            // emptied entry, so the final loop does not meet it again.
            if (!blocks.empty()) { Free(blocks.back()); blocks.pop_back(); }
            if (strings.size() > 10) strings.clear();
            break;
        }
      }
      for (Ptr& p : blocks) Free(p);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(MemoryLiveCount(), start);
}

// Each thread counts into its own slot; the count must stay exact when a
// block is freed by another thread than the one that allocated it, when the
// allocating thread has ended, and when more threads count at once than
// there are slots.
TEST(MemoryNew, BlocksCountedAcrossThreadEnds) {
  std::vector<Ptr> blocks(5);
  Int start = MemoryLiveCount();
  // Joining at once means the allocating thread has ended before its five blocks are counted.
  std::thread([&] {
    for (Ptr& p : blocks) p = Alloc(24);
  }).join();
  EXPECT_EQ(MemoryLiveCount(), start + 5);
  for (Ptr& p : blocks) Free(p);
  EXPECT_EQ(MemoryLiveCount(), start);
  // The other way round: the ended thread's count is below zero.
  for (Ptr& p : blocks) p = Alloc(24);
  std::thread([&] {
    for (Ptr& p : blocks) Free(p);
  }).join();
  EXPECT_EQ(MemoryLiveCount(), start);

  constexpr Int Threads = 300;
  std::vector<Ptr> held(Threads);
  // Each barrier counts the main thread as well, so main takes part in every phase and can read
  // the count while all the workers are held.
  std::barrier<> started(Threads + 1), allocated(Threads + 1), checked(Threads + 1);
  std::vector<std::thread> threads;
  threads.reserve(Threads);
  start = MemoryLiveCount();
  for (Int t = 0; t < Threads; t++)
    threads.emplace_back([&, t] {
      started.arrive_and_wait();
      held[size_t(t)] = Alloc(8);
      allocated.arrive_and_wait();
      // Workers wait here until main has checked the count, so none can free its block or end too
      // early.
      checked.arrive_and_wait();
      if (t % 2) Free(held[size_t(t)]);  // the others are freed by the main thread after the end
    });
  // The threads' own start-up blocks are already counted here, and no worker can pass the first
  // barrier until main arrives. The difference measured later is thus exactly one block per
  // thread.
  Int before = MemoryLiveCount();  // the threads allocate once all have started
  started.arrive_and_wait();
  allocated.arrive_and_wait();
  EXPECT_EQ(MemoryLiveCount(), before + Threads);
  checked.arrive_and_wait();
  for (auto& t : threads) t.join();
  // Even-numbered workers left their blocks behind; freeing them after the join covers blocks that
  // outlive their threads.
  for (Int t = 0; t < Threads; t += 2) Free(held[size_t(t)]);
  EXPECT_EQ(MemoryLiveCount(), start);
}

/******************************************************************************/
// The out-of-memory report

TEST(OutOfMemory, ReportText) {
  // The page and virtual pairs are equal here, and the report then leaves out the paged line. The
  // two copies below change one half of the pair each, and either change brings the line back.
  MemStats same{50, 1000, 2000, 3000000, 4000000, 3000000, 4000000};
  MemStats paged_avail = same, paged_total = same;
  paged_avail.avail_page = 1;
  paged_total.total_page = 1;
  struct Case { Long size; const MemStats* stats; const char* text; };
  // Digits are grouped in threes from the right and the sign stays in front, as in -1 234 567.
  // Without stats the text ends after the application type.
  const Case cases[] = {
      {1048576, nullptr, "Can't allocate 1 048 576 bytes of memory.\nApplication Type: 64-bit"},
      {0, nullptr, "Can't allocate 0 bytes of memory.\nApplication Type: 64-bit"},
      {-5, nullptr, "Can't allocate -5 bytes of memory.\nApplication Type: 64-bit"},
      {-1234567, nullptr, "Can't allocate -1 234 567 bytes of memory.\nApplication Type: 64-bit"},
      {999, nullptr, "Can't allocate 999 bytes of memory.\nApplication Type: 64-bit"},
      {2147483647, nullptr, "Can't allocate 2 147 483 647 bytes of memory.\nApplication Type: 64-bit"},
      {100, &same,
       "Can't allocate 100 bytes of memory.\nApplication Type: 64-bit\nPhysical Available: 1 000 / 2 000"
       "\nVirtual Available: 3 000 000 / 4 000 000"},
      {100, &paged_avail,
       "Can't allocate 100 bytes of memory.\nApplication Type: 64-bit\nPhysical Available: 1 000 / 2 000"
       "\nVirtual Available: 3 000 000 / 4 000 000\nPaged Available: 1 / 4 000 000"},
      {100, &paged_total,
       "Can't allocate 100 bytes of memory.\nApplication Type: 64-bit\nPhysical Available: 1 000 / 2 000"
       "\nVirtual Available: 3 000 000 / 4 000 000\nPaged Available: 3 000 000 / 1"},
  };
  for (const Case& c : cases) {
    Char text[512];
    Int length = OutOfMemoryText(text, Elms(text), c.size, c.stats);
    EXPECT_EQ(Utf8(text), c.text);
    EXPECT_EQ(length, Int(std::strlen(c.text)));
  }

  // The largest unsigned 64-bit value has 20 digits; it must not print as -1 or overrun the number
  // formatting.
  MemStats huge{0, ~0ull, ~0ull, 0, 0, 0, 0};
  Char text[512];
  OutOfMemoryText(text, Elms(text), 1, &huge);
  EXPECT_NE(Utf8(text).find("18 446 744 073 709 551 615 / 18 446 744 073 709 551 615"), std::string::npos);

  Char small[20];
  // Of the 20 Chars one is needed for the terminator, so 19 characters remain and the result is
  // the length actually written, not the full one.
  EXPECT_EQ(OutOfMemoryText(small, Elms(small), 1048576, nullptr), 19);  // cut to fit
  EXPECT_EQ(Utf8(small), "Can't allocate 1 04");
}

TEST(OutOfMemory, MemStatsFromTheSystem) {
  MemStats s;
  // The later checks read fields that are filled only on success, so a failure has to stop the
  // test here.
  ASSERT_TRUE(GetMemStats(s));
  EXPECT_GT(s.total_phys, 0u);
  EXPECT_LE(s.avail_phys, s.total_phys);
  EXPECT_GE(s.total_page, s.total_phys);
  EXPECT_GT(s.total_virtual, 0u);
  EXPECT_LE(s.avail_virtual, s.total_virtual);
  EXPECT_GE(s.usage, 0);
  EXPECT_LE(s.usage, 100);
}

TEST(OutOfMemoryDeathTest, ReportEndsTheProcess) {
  // The memory figures depend on the machine, so the pattern accepts any grouped digits in their
  // place.
  EXPECT_EXIT(OutOfMemory(1048576), testing::ExitedWithCode(255),
              "^Error: Can't allocate 1 048 576 bytes of memory.\nApplication Type: 64-bit\n"
              "Physical Available: [0-9 ]+ / [0-9 ]+\nVirtual Available: [0-9 ]+ / [0-9 ]+");
}

// A heap that really refuses blocks of a gigabyte and more (RefusingHeap).
// The address checker warns of each refusal first: the texts are looked for
// after it.
TEST(OutOfMemoryDeathTest, RefusedAllocationReports) {
  RefusingHeap heap;
  // The lambda runs inside the death-test child, so the refusing heap is entered there and the
  // parent keeps allocating normally.
  auto refuse = [] {
    RefusingHeap::Enter();
    Alloc(2000000000);
  };
  EXPECT_EXIT(refuse(), testing::ExitedWithCode(255), "Error: Can't allocate 2 000 000 000 bytes of memory.");
  auto refuse_new = [] {
    RefusingHeap::Enter();
    [[maybe_unused]] static void* volatile kept;
    // 3 << 30 is 3 221 225 472, more than an Int can hold, so the report must carry the size in a
    // wider type.
    kept = ::operator new(size_t(3) << 30);  // kept, so the call cannot be left out
  };
  EXPECT_EXIT(refuse_new(), testing::ExitedWithCode(255), "Error: Can't allocate 3 221 225 472 bytes of memory.");
  // The forms for sizes from outside data only fail, and count nothing.
  auto refuse_try = [] {
    RefusingHeap::Enter();
    Int start = MemoryLiveCount();
    Ptr block = Alloc(16);
    Ptr kept = block;
    // Both calls must fail, the failed ReallocTry must leave block pointing at its old memory, and
    // only the 16-byte block may be counted.
    Bool refused = !AllocTry(2000000000) && !ReallocTry(block, 2000000000, 16) && block == kept &&
                   MemoryLiveCount() == start + 1;
    std::fprintf(stderr, refused ? "refused\n" : "given\n");
    // The exit code is 0 either way, so the verdict is carried by the stderr text; stderr is
    // unbuffered, so _Exit does not lose it.
    std::_Exit(0);
  };
  EXPECT_EXIT(refuse_try(), testing::ExitedWithCode(0), "refused");
}
