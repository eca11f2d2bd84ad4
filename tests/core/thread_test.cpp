#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/thread.h"

using namespace ZR;
using namespace std::chrono_literals;

TEST(Mutex, RecursionIsCountedPerThread) {
  Mutex m;
  EXPECT_FALSE(m.owned());
  EXPECT_EQ(m.lockCount(), 0);
  m.lock();
  m.lock();
  m.lock();
  EXPECT_TRUE(m.owned());
  EXPECT_EQ(m.lockCount(), 3);

  std::atomic<Bool> other_owned{true}, other_got{true};
  std::thread([&] {
    other_owned = m.owned();
    other_got = m.tryLock();
  }).join();
  EXPECT_FALSE(other_owned);
  EXPECT_FALSE(other_got);

  m.unlock();
  m.unlock();
  EXPECT_EQ(m.lockCount(), 1);
  m.unlock();
  EXPECT_FALSE(m.owned());
  std::thread([&] { other_got = m.tryLock(); if (other_got) m.unlock(); }).join();
  EXPECT_TRUE(other_got);
}

TEST(Mutex, UnlockByAThreadThatDoesNotOwnItChangesNothing) {
  Mutex m;
  m.lock();
  std::thread([&] { m.unlock(); }).join();
  EXPECT_EQ(m.lockCount(), 1);
  m.unlock();
}

// The hand-over a container does with the display lock: every level goes,
// another thread can take the lock meanwhile, and every level comes back.
TEST(Mutex, HandOverReleasesEveryLevelAndRestoresThem) {
  Mutex m;
  EXPECT_EQ(m.unlockAll(), 0);  // not owned: nothing to hand over
  m.relock(0);
  EXPECT_FALSE(m.owned());

  m.lock();
  m.lock();
  Int levels = m.unlockAll();
  EXPECT_EQ(levels, 2);
  EXPECT_FALSE(m.owned());

  std::atomic<Bool> taken{false};
  std::thread([&] {
    MutexLocker guard(m);
    taken = true;
  }).join();
  EXPECT_TRUE(taken);

  m.relock(levels);
  EXPECT_EQ(m.lockCount(), 2);
  std::atomic<Bool> other_got{true};
  std::thread([&] { other_got = m.tryLock(); }).join();
  EXPECT_FALSE(other_got);
  m.unlock();
  m.unlock();
  EXPECT_FALSE(m.owned());
}

TEST(Mutex, DisplayLockIsAnOrdinaryRecursiveMutex) {
  MutexLocker a(DisplayLock);
  MutexLocker b(DisplayLock);
  EXPECT_EQ(DisplayLock.lockCount(), 2);
}

TEST(Mutex, GuardsExcludeOtherThreads) {
  Mutex m;
  Int counter = 0;  // plain, guarded by m
  std::vector<std::thread> threads;
  for (Int t = 0; t < 8; t++)
    threads.emplace_back([&] {
      for (Int i = 0; i < 20000; i++) {
        MutexLocker outer(m);
        MutexLockerOpt inner(m, (i & 1) != 0);
        counter++;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8 * 20000);
}

TEST(MutexLockerOpt, OnAndOffFollowTheFlag) {
  Mutex m;
  {
    MutexLockerOpt g(m, false);
    EXPECT_FALSE(m.owned());
    g.on();
    g.on();
    EXPECT_EQ(m.lockCount(), 1);
    g.off();
    EXPECT_FALSE(m.owned());
    g.on();
  }
  EXPECT_FALSE(m.owned());
}

TEST(ThreadEvent, AutoResetsAndTimesOut) {
  ThreadEvent e;
  EXPECT_FALSE(e.wait(0));
  e.signal();
  e.signal();  // a second signal while set is not remembered
  EXPECT_TRUE(e.wait(0));
  EXPECT_FALSE(e.wait(0));

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.wait(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);

  std::thread t([&] { std::this_thread::sleep_for(20ms); e.signal(); });
  EXPECT_TRUE(e.wait(-1));
  t.join();
}

TEST(ThreadEvent, EachSignalReleasesOneWaiter) {
  ThreadEvent e;
  std::atomic<Int> released{0};
  std::vector<std::thread> waiters;
  for (Int i = 0; i < 4; i++) waiters.emplace_back([&] { e.wait(-1); released++; });
  for (Int i = 1; i <= 4; i++) {
    e.signal();
    for (Int spin = 0; spin < 2000 && released < i; spin++) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(released.load(), i);
  }
  for (auto& t : waiters) t.join();
}

TEST(Atomic, OperationsReturnThePreviousValue) {
  Int i = 5;
  EXPECT_EQ(AtomicInc(i), 5);
  EXPECT_EQ(AtomicDec(i), 6);
  EXPECT_EQ(i, 5);
  UInt bits = 0x0F;
  EXPECT_EQ(AtomicSetBits(bits, 0xF0), 0x0Fu);
  EXPECT_EQ(AtomicClearBits(bits, 0x3C), 0xFFu);
  EXPECT_EQ(bits, 0xC3u);

  Flt f = 1.5f;
  EXPECT_FALSE(AtomicCAS(f, 2.0f, 3.0f));
  EXPECT_EQ(f, 1.5f);
  EXPECT_TRUE(AtomicCAS(f, 1.5f, 3.0f));
  EXPECT_EQ(f, 3.0f);
  Flt z = 0.0f;
  EXPECT_FALSE(AtomicCAS(z, -0.0f, 1.0f));  // compared by bits

  Int shared = 0;
  std::vector<std::thread> threads;
  for (Int t = 0; t < 8; t++)
    threads.emplace_back([&] { for (Int k = 0; k < 10000; k++) { AtomicInc(shared); AtomicInc(shared); AtomicDec(shared); } });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, 8 * 10000);
}
