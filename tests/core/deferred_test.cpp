/*
 * Drives a DeferredCallQueue with small functions that append a letter to a shared string, so one
 * string comparison proves which calls ran and in what order. The fixture clears that string and
 * points a global at its own queue, which lets a running function queue more work. The later tests
 * cover the locking forms: one thread holding the owner's lock while another runs the queue, and
 * several threads adding while one runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/deferred.h"

namespace ZR {
namespace {

std::string Trace;
Mutex OwnerLock;
DeferredCallQueue* Queue = nullptr;

void PlainA() { Trace += "A"; }
void PlainB() { Trace += "B"; }
void User(Ptr user) { Trace += static_cast<const char*>(user); }
void Again() {  // queues itself again every time it runs
  Trace += "*";
  Queue->add(Again);
}
void AgainLocked(Ptr user) {
  Trace += "L";
  Queue->addLocked(User, user);
}

struct DeferredTest : ::testing::Test {
  DeferredCallQueue queue{OwnerLock};
  void SetUp() override {
    Trace.clear();
    Queue = &queue;
  }
};

TEST_F(DeferredTest, PlainCallsRunBeforeUserCallsInOrderAdded) {
  static char x[] = "x", y[] = "y";
  queue.add(User, x);
  queue.add(PlainA);
  queue.add(User, y);
  // Null functions are accepted with or without a pointer, and leave nothing in the trace.
  queue.add(nullptr);
  queue.add(nullptr, x);
  queue.add(PlainB);
  queue.run();
  EXPECT_EQ(Trace, "ABxy");
  queue.run();  // nothing left
  EXPECT_EQ(Trace, "ABxy");
}

TEST_F(DeferredTest, CallsAddedWhileRunningWaitForTheNextPass) {
  static char z[] = "z";
  queue.add(Again);
  queue.run();
  queue.run();
  queue.run();
  EXPECT_EQ(Trace, "***");
  // A running call may queue through the locking form: the owner's lock is re-entrant.
  queue.addLocked(AgainLocked, z);
  queue.runLocked();
  EXPECT_EQ(Trace, "****L");
  queue.runLocked();
  // Again had requeued itself and AgainLocked had queued User with z. The plain call goes first,
  // so this pass adds "*" and then "z".
  EXPECT_EQ(Trace, "****L*z");
}

TEST_F(DeferredTest, RemoveTakesEveryMatchingPair) {
  static char a[] = "a", b[] = "b", c[] = "c";
  queue.add(User, a);
  queue.add(User, b);
  queue.add(User, a);
  queue.add(User, c);
  queue.add(AgainLocked, a);  // same pointer, other function: stays
  queue.remove(User, a);
  // A pair matches on function and pointer together, so a null function does not take b out.
  queue.remove(nullptr, b);
  queue.removeLocked(User, nullptr);  // no such pair
  queue.run();
  EXPECT_EQ(Trace, "bcL");
  queue.run();  // the pair AgainLocked queued
  EXPECT_EQ(Trace, "bcLa");
}

TEST_F(DeferredTest, RunLockedTakesNoLockWhenNothingIsPending) {
  std::atomic<Bool> holding{false}, release{false}, returned{false};
  // The lock is re-entrant, so it has to be held by a different thread than the one calling
  // runLocked for waiting to show.
  std::thread holder([&] {
    OwnerLock.lock();
    holding = true;
    while (!release) std::this_thread::yield();
    OwnerLock.unlock();
  });
  while (!holding) std::this_thread::yield();
  std::thread runner([&] {
    queue.runLocked();
    returned = true;
  });
  // The deadline turns a blocked runLocked into a failed check instead of a hang; releasing the
  // lock afterwards lets both threads be joined either way.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!returned && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_TRUE(returned);  // it did not wait for the lock held elsewhere
  release = true;
  holder.join();
  runner.join();
}

TEST_F(DeferredTest, OtherThreadsQueueWhileTheOwnerRuns) {
  constexpr Int threads = 4, per_thread = 2000;
  static std::atomic<Int> ran{0};
  // The counter is static so that the lambda needs no capture, and it is reset because it outlives
  // a single run of the test.
  ran = 0;
  auto count = [](Ptr) { ran++; };
  std::vector<std::thread> workers;
  for (Int t = 0; t < threads; t++)
    workers.emplace_back([&] {
      for (Int i = 0; i < per_thread; i++) queue.addLocked(count, nullptr);
    });
  std::atomic<Bool> done{false};
  std::thread joiner([&] {
    for (auto& w : workers) w.join();
    done = true;
  });
  while (!done) queue.runLocked();
  joiner.join();
  // Calls added after the loop's last pass began are still queued when done is seen, so one more
  // pass is needed to reach 4 * 2000 = 8000.
  queue.runLocked();
  EXPECT_EQ(ran.load(), threads * per_thread);
  queue.del();
  queue.run();
  EXPECT_EQ(ran.load(), threads * per_thread);
}

} // namespace
} // namespace ZR
