#pragma once
// Which run-time checkers the test build has, and a heap that refuses large
// blocks in either build.

// ZR_ADDRESS_CHECKER: a checker that reserves a huge address space and reads
// its options (ZR_CHECKER_OPTIONS) at start: the address checker, or the
// thread checker (scripts/tsan).
#if defined(__SANITIZE_ADDRESS__)  // GCC
#define ZR_ADDRESS_CHECKER 1
#elif defined(__SANITIZE_THREAD__)
#define ZR_ADDRESS_CHECKER 1
#define ZR_CHECKER_OPTIONS "TSAN_OPTIONS"
#elif defined(__has_feature)       // clang
#if __has_feature(address_sanitizer)
#define ZR_ADDRESS_CHECKER 1
#elif __has_feature(thread_sanitizer)
#define ZR_ADDRESS_CHECKER 1
#define ZR_CHECKER_OPTIONS "TSAN_OPTIONS"
#endif
#endif
#ifndef ZR_CHECKER_OPTIONS
#define ZR_CHECKER_OPTIONS "ASAN_OPTIONS"
#endif

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

// For the life of the object, death tests start a child whose heap refuses
// blocks of a gigabyte or more, so that tests of what the engine does then
// run in the checked build too. Without the address checker the child caps
// its own address space (Enter, called first in the child). The checker
// reserves a huge address space of its own and reads its options once, at
// start: the child is started afresh instead, with the checker told to
// refuse such blocks.
class RefusingHeap {
 public:
  RefusingHeap() {
#ifdef ZR_ADDRESS_CHECKER
    _style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* options = std::getenv(ZR_CHECKER_OPTIONS);
    _had_options = options != nullptr;
    if (options) _options = options;
    setenv(ZR_CHECKER_OPTIONS, (_options + ":allocator_may_return_null=1:max_allocation_size_mb=1023").c_str(), 1);
#endif
  }
  ~RefusingHeap() {
#ifdef ZR_ADDRESS_CHECKER
    GTEST_FLAG_SET(death_test_style, _style);
    if (_had_options) setenv(ZR_CHECKER_OPTIONS, _options.c_str(), 1);
    else unsetenv(ZR_CHECKER_OPTIONS);
#endif
  }
  RefusingHeap(const RefusingHeap&) = delete;
  RefusingHeap& operator=(const RefusingHeap&) = delete;

  static void Enter() {
#ifndef ZR_ADDRESS_CHECKER
    rlimit limit{size_t(1) << 30, size_t(1) << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
  }

 private:
#ifdef ZR_ADDRESS_CHECKER
  std::string _style, _options;
  bool _had_options = false;
#endif
};
