/*
 * Checks process control, processor detection and library loading against the live Linux system,
 * so it needs real programs, `/proc` and shared libraries to be present. Process ids tie the first
 * group together: a start yields an id, with 0 for failure, and the wait, name and window calls
 * take such an id. Waits return true once the process is gone and can hand back its exit code. The
 * window hook is global state, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "core/mem_p.h"
#include "core/process.h"
#include "core/str.h"

using namespace ZR;
using namespace std::chrono_literals;

TEST(Process, StartPassesTheArgumentVectorUntouched) {
  // test(1) compares its arguments: exit 0 only when both arrive exactly as
  // given, with no shell splitting, quoting or expansion in between.
  CChar8* same[] = {"test", "a b; echo $(id) 'q' \"*\"", "=", "a b; echo $(id) 'q' \"*\"", nullptr};
  UInt id = ProcessStart("/usr/bin/test", same);
  ASSERT_NE(id, 0u);
  // Preset to a value that none of the expected results use, so a wait that leaves the code
  // unwritten fails the check.
  Int code = -2;
  EXPECT_TRUE(ProcessWait(id, 10000, &code));
  EXPECT_EQ(code, 0);

  // The same program must now report 1, which shows that the 0 above was a real exit code and not
  // a fixed result.
  CChar8* differ[] = {"test", "a", "=", "b", nullptr};
  id = ProcessStart("/usr/bin/test", differ);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(ProcessWait(id, 10000, &code));
  EXPECT_EQ(code, 1);

  CChar8* echo[] = {"echo", "hello", nullptr};
  id = ProcessStart("echo", echo);  // no '/': found on the search path
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(ProcessWait(id, -1, &code));
  EXPECT_EQ(code, 0);

  EXPECT_EQ(ProcessStart("/no/such/program"), 0u);
  EXPECT_EQ(ProcessStart(nullptr), 0u);
  EXPECT_EQ(ProcessStart(""), 0u);
}

TEST(Process, WaitTimesOutThenSeesTheEnd) {
  // Id 0 counts as already ended, so even a wait without a time limit has to return at once.
  EXPECT_TRUE(ProcessWait(0, -1));

  CChar8* sleep[] = {"sleep", "10", nullptr};
  UInt id = ProcessStart("/bin/sleep", sleep);
  ASSERT_NE(id, 0u);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ProcessWait(id, 50));
  // The bound sits 5 ms under the requested 50 ms to leave slack for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
  // A zero timeout only polls: the sleeper is still running, so the answer is false without delay.
  EXPECT_FALSE(ProcessWait(id, 0));
  kill(pid_t(id), SIGTERM);
  Int code = 0;
  EXPECT_TRUE(ProcessWait(id, 10000, &code));
  EXPECT_EQ(code, -1);                  // ended by a signal
  EXPECT_TRUE(ProcessWait(id, 1000));  // reaped: gone
}

TEST(Process, WaitOnAProcessThatIsNotAChild) {
  // The parent of this test is not our child: it runs on, so a short wait times out.
  pid_t parent = getppid();
  // `getppid` can give 0 when the parent is in another pid namespace, and id 0 would count as
  // ended; 1 is the init process.
  if (parent > 1) { EXPECT_FALSE(ProcessWait(UInt(parent), 20)); }
  EXPECT_TRUE(ProcessWait(UInt(INT_MAX), 1000));  // no such process
}

TEST(Process, ListHoldsThisProcessInOrder) {
  Int count = ProcessesList(nullptr, 0);
  ASSERT_GT(count, 0);
  // The 64 spare slots cover processes that start between the counting call and the filling call.
  std::vector<UInt> ids(size_t(count) + 64);
  Int now = ProcessesList(ids.data(), Int(ids.size()));
  ASSERT_LE(now, Int(ids.size()));
  ids.resize(size_t(now));
  Bool found = false;
  for (size_t i = 0; i < ids.size(); i++) {
    if (ids[i] == UInt(getpid())) found = true;
    // Strictly ascending order also rules out duplicate ids.
    if (i) { EXPECT_LT(ids[i - 1], ids[i]); }
  }
  EXPECT_TRUE(found);

  Memc<UInt> list;
  ProcessesList(list);
  Bool listed = false;
  for (Int i = 0; i < list.elms(); i++) listed |= (list[i] == UInt(getpid()));
  EXPECT_TRUE(listed);
  EXPECT_GT(list.elms(), 0);

  UInt few[1] = {0};
  EXPECT_GE(ProcessesList(few, 1), 1);  // the total, though only one fits
  EXPECT_NE(few[0], 0u);
}

TEST(Process, NameIsTheExecutablePath) {
  char self[4096], name[4096];
  // `readlink` writes no terminator, so one byte is held back for the zero added below.
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  EXPECT_TRUE(ProcessName(UInt(getpid()), name, Int(sizeof(name))));
  EXPECT_STREQ(name, self);
  EXPECT_EQ(Str8(ProcessName(UInt(getpid())))(), std::string(self));
  EXPECT_FALSE(ProcessName(0).is());

  char tiny[4] = "xyz";
  EXPECT_FALSE(ProcessName(UInt(getpid()), tiny, Int(sizeof(tiny))));  // would be cut
  EXPECT_STREQ(tiny, "");
  // `name` still holds the path from the earlier success, so an empty string proves that failure
  // clears the buffer.
  EXPECT_FALSE(ProcessName(0, name, Int(sizeof(name))));
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(ProcessName(UInt(INT_MAX), name, Int(sizeof(name))));
}

TEST(Process, WindowComesFromTheWindowLayer) {
  EXPECT_EQ(ProcessWindow(UInt(getpid())), nullptr);
  // Static, so the lambda can use its address without a capture.
  static int window;
  ProcessWindowHook = [](UInt id) -> Ptr { return (id == 42) ? &window : nullptr; };
  EXPECT_EQ(ProcessWindow(42), &window);
  EXPECT_EQ(ProcessWindow(43), nullptr);
  ProcessWindowHook = nullptr;
}

TEST(CPU, DetectedAtStart) {
  EXPECT_GE(CPU.cores(), 1);
  EXPECT_TRUE(CPU.flags() & CPUF_SSE);  // every x86-64 processor has these
  EXPECT_TRUE(CPU.flags() & CPUF_SSE2);
  EXPECT_NE(CPU.name()[0], ' ');
  EXPECT_TRUE(_mm_getcsr() & _MM_FLUSH_ZERO_ON);  // the start-up thread too

  volatile Flt tiny = 1e-30f;
  Flt product = tiny * tiny * 1e6f * 1e6f;  // 1e-48 is denormal: flushed
  EXPECT_EQ(product, 0.0f);
}

TEST(DLL, LoadsByNameAndFindsFunctions) {
  DLL empty;
  EXPECT_FALSE(empty.loaded());
  EXPECT_EQ(empty.getFunc("cos"), nullptr);
  empty.unloadFully();

  DLL m;
  ASSERT_TRUE(m.load("libm.so.6"));
  auto cosine = reinterpret_cast<double (*)(double)>(m.getFunc("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(m.getFunc("no_such_function_here"), nullptr);
  EXPECT_EQ(m.getFunc(nullptr), nullptr);
  // A failed load still lets go of the library held before: `m` had libm and ends up empty.
  EXPECT_FALSE(m.load("libno_such_library.so"));
  EXPECT_FALSE(m.loaded());

  ASSERT_TRUE(m.load(Str(u"libz.so.1")));
  EXPECT_NE(m.getFunc("zlibVersion"), nullptr);
  ASSERT_TRUE(m.load(u"libz.so.1"));
  EXPECT_NE(m.getFunc("zlibVersion"), nullptr);
  m.unloadFully();
  EXPECT_FALSE(m.loaded());

  // A library the program itself was started with stays, however often it is released.
  ASSERT_TRUE(m.load("libm.so.6"));
  m.unloadFully();
  EXPECT_FALSE(m.loaded());
  ASSERT_TRUE(m.load("libm.so.6"));
  EXPECT_NE(m.getFunc("cos"), nullptr);
}
