#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/call_stack.h"

// Functions with external names, so that the walk can name them.
namespace ZR {
__attribute__((noinline)) Bool StackProbeInner(Str& text) {
  Bool ok = CallStackText(text);
  asm volatile("" ::: "memory");
  return ok;
}
__attribute__((noinline)) Bool StackProbeOuter(Str& text) {
  Bool ok = StackProbeInner(text);
  asm volatile("" ::: "memory");
  return ok;
}
} // namespace ZR

namespace ZR {
namespace {

std::vector<std::string> Lines(const Str& text) {
  std::vector<std::string> lines(1);
  for (Int i = 0; i < text.length(); i++) {
    Char c = text[i];
    if (c == '\n') lines.emplace_back();
    else lines.back() += char(c < 128 ? c : '?');
  }
  return lines;
}

void ExpectWalk(const Str& text) {
  std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 2u) << std::string(lines[0]);
  // Innermost first, starting at the caller of the walk, names demangled.
  EXPECT_EQ(lines[0], "ZR::StackProbeInner(ZR::Str&)");
  EXPECT_EQ(lines[1], "ZR::StackProbeOuter(ZR::Str&)");
  EXPECT_NE(text.last(), '\n');
  for (const std::string& l : lines) {
    EXPECT_FALSE(l.empty());
    for (const char* startup : {"_start", "__libc_start_main", "start_thread", "clone", "clone3"})
      EXPECT_NE(l, startup);
  }
}

TEST(CallStack, NamesTheCallersInnermostFirst) {
  Str text(u"old");
  ASSERT_TRUE(StackProbeOuter(text));
  ExpectWalk(text);
  // main is the program's own and stays; the C library's start-up frames go.
  EXPECT_EQ(Lines(text).back(), "main");
}

TEST(CallStack, OtherThreadsWithoutStartUpFrames) {
  Str text;
  Bool ok = false;
  std::thread t([&] { ok = StackProbeOuter(text); });
  t.join();
  ASSERT_TRUE(ok);
  ExpectWalk(text);
}

TEST(CallStack, FixedBufferFormIsCutAndTerminated) {
  Char buf[10];
  Int n = CallStackText(buf, Elms(buf));
  EXPECT_EQ(n, 9);
  EXPECT_EQ(buf[9], 0);
  Char big[8192];
  n = CallStackText(big, Elms(big));
  ASSERT_GT(n, 0);
  EXPECT_EQ(big[n], 0);
  EXPECT_EQ(CallStackText(nullptr, 10), 0);
  EXPECT_EQ(CallStackText(buf, 0), 0);
}

} // namespace
} // namespace ZR
