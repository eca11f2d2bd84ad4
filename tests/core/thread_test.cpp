/*
 * Checks the threading layer: recursive locking, events, atomic operations, single threads, the
 * worker pool and the read-write lock. Tests of ownership run the second party on a real
 * std::thread and join it before they read what it stored. Thread and pool functions get their
 * state through a user pointer, which they cast back to the type the test passed. Where progress
 * depends on another thread, the tests poll through Until, so a slow machine delays a result
 * instead of changing it. Stress tests count every item and mark the slots in use, so a lost item,
 * a repeated one or a shared index shows up as a wrong number.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <xmmintrin.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <chrono>
#include <thread>
#include <vector>

#include "core/mem_b.h"
#include "core/mem_x.h"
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

  // Both start as true, so the two EXPECT_FALSE checks can pass only if the other thread really
  // stored false.
  std::atomic<Bool> other_owned{true}, other_got{true};
  std::thread([&] {
    other_owned = m.owned();
    other_got = m.tryLock();
  }).join();
  EXPECT_FALSE(other_owned);
  EXPECT_FALSE(other_got);

  // Three locks need three unlocks: the count goes 3, 2, 1, and the mutex still belongs to this
  // thread until the last one.
  m.unlock();
  m.unlock();
  EXPECT_EQ(m.lockCount(), 1);
  m.unlock();
  EXPECT_FALSE(m.owned());
  // The helper thread gives the lock back itself, since an unlock from the test thread would not
  // count for a level it does not own.
  std::thread([&] { other_got = m.tryLock(); if (other_got) m.unlock(); }).join();
  EXPECT_TRUE(other_got);
}

TEST(Mutex, UnlockByAThreadThatDoesNotOwnItChangesNothing) {
  Mutex m;
  m.lock();
  // The foreign unlock must leave the owner's single level in place, so the unlock below is still
  // the one that frees the mutex.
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
  // Returns the number of levels given up, which the caller must keep and pass to relock to get
  // the same depth back.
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
  // Starts as true, so the check shows that the attempt was made and refused: after relock the
  // mutex is held against other threads again.
  std::atomic<Bool> other_got{true};
  std::thread([&] { other_got = m.tryLock(); }).join();
  EXPECT_FALSE(other_got);
  m.unlock();
  m.unlock();
  EXPECT_FALSE(m.owned());
}

TEST(Mutex, DisplayLockIsAnOrdinaryRecursiveMutex) {
  // The count of 2 holds only if this thread has no level of the display lock on entry. The guards
  // give both levels back at the end of the scope.
  MutexLocker a(DisplayLock);
  MutexLocker b(DisplayLock);
  EXPECT_EQ(DisplayLock.lockCount(), 2);
}

// The display lock carries the GPU context through this hook: only the
// outermost level of each holder reports, from the holder's own thread, and
// every way of giving the lock up (unlock, unlockAll) reports its release.
static std::vector<std::pair<UInt, Bool>> HookCalls;  // (thread, taken)
// The vector has no lock of its own. The holders in the test below take turns, with a join between
// them, so two calls do not overlap.
static void RecordOuter(Bool taken) { HookCalls.emplace_back(GetThreadId(), taken); }

TEST(Mutex, OuterHookSeesOnlyTheOutermostLevelOfEachHolder) {
  HookCalls.clear();
  Mutex m;
  m.outerHook(RecordOuter);
  UInt self = GetThreadId(), other = 0;

  m.lock();
  m.lock();
  // A tryLock by the owner succeeds and adds a level like lock does. The depth goes 1, 2, 3 and
  // back to 1, and the hook has been called once.
  EXPECT_TRUE(m.tryLock());
  m.unlock();
  m.unlock();
  ASSERT_EQ(HookCalls.size(), 1u);  // inner levels are silent
  Int levels = m.unlockAll();       // hand-over with one level left
  EXPECT_EQ(levels, 1);
  std::thread([&] {
    other = GetThreadId();
    EXPECT_TRUE(m.tryLock());
    m.unlock();
  }).join();
  // Three levels taken in one step count as one outermost acquisition, and unlockAll reports one
  // release however many levels it drops.
  m.relock(3);
  m.unlockAll();

  using Call = std::pair<UInt, Bool>;
  // Three holdings give three pairs: lock to unlockAll on this thread, tryLock to unlock on the
  // other, then relock to unlockAll on this one again.
  std::vector<Call> expected{{self, true}, {self, false}, {other, true}, {other, false}, {self, true}, {self, false}};
  EXPECT_EQ(HookCalls, expected);

  // A null hook switches reporting off, so the lock and unlock that follow leave the list at six
  // entries.
  m.outerHook(nullptr);
  m.lock();
  m.unlock();
  EXPECT_EQ(HookCalls.size(), expected.size());
}

TEST(Mutex, GuardsExcludeOtherThreads) {
  Mutex m;
  Int counter = 0;  // plain, guarded by m
  std::vector<std::thread> threads;
  for (Int t = 0; t < 8; t++)
    threads.emplace_back([&] {
      // Every odd i takes a second level through the optional guard, so the load mixes depths of
      // one and two. A level left over would block the other threads, and a missing one would lose
      // increments.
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
    // A guard holds one level at most: the second on adds nothing, so a single off is enough to
    // free the mutex.
    g.on();
    EXPECT_EQ(m.lockCount(), 1);
    g.off();
    EXPECT_FALSE(m.owned());
    // Left on at the end of the scope, so the check after the block shows that the destructor
    // gives the level back.
    g.on();
  }
  EXPECT_FALSE(m.owned());
}

// Waits for cond, a sign of another thread; 30 s at most, for a busy
// machine that holds that thread back.
template <typename F> static Bool Until(F cond) {
  // The condition is tested before the deadline, so it is evaluated at least once and a success
  // seen late still counts. The steady clock keeps the limit independent of changes to the system
  // time.
  for (auto give_up = std::chrono::steady_clock::now() + 30s;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
}

TEST(ThreadEvent, AutoResetsAndTimesOut) {
  ThreadEvent e;
  // A wait of 0 only polls. A successful wait consumes the signal, which is why the second poll
  // further down fails again.
  EXPECT_FALSE(e.wait(0));
  e.signal();
  e.signal();  // a second signal while set is not remembered
  EXPECT_TRUE(e.wait(0));
  EXPECT_FALSE(e.wait(0));

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.wait(50));
  // The bound is 5 ms below the requested 50, which leaves room for timer rounding. There is no
  // upper bound, as a busy machine may wake the thread late.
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
  // The next signal is sent only after the last one has released a waiter. Two signals in a row
  // could merge into one, and a waiter would then be left blocked and the final join would hang.
  for (Int i = 1; i <= 4; i++) {
    e.signal();
    // The result is ignored because the check below reports a time-out through the count: too few
    // releases fail it, and so does a signal that let two waiters go.
    Until([&] { return released >= i; });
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
  // Worked through: 0x0F with 0xF0 set gives 0xFF, and clearing 0x3C from that leaves 0xC3. Each
  // call returns the value from before its own change.
  EXPECT_EQ(AtomicSetBits(bits, 0xF0), 0x0Fu);
  EXPECT_EQ(AtomicClearBits(bits, 0x3C), 0xFFu);
  EXPECT_EQ(bits, 0xC3u);

  Flt f = 1.5f;
  // A failed exchange leaves the value alone. Here 1.5 is not the expected 2, so the 3 is not
  // stored.
  EXPECT_FALSE(AtomicCAS(f, 2.0f, 3.0f));
  EXPECT_EQ(f, 1.5f);
  EXPECT_TRUE(AtomicCAS(f, 1.5f, 3.0f));
  EXPECT_EQ(f, 3.0f);
  Flt z = 0.0f;
  // As floats 0 and -0 are equal, but their sign bits differ, so the exchange is refused.
  EXPECT_FALSE(AtomicCAS(z, -0.0f, 1.0f));  // compared by bits

  Int shared = 0;
  std::vector<std::thread> threads;
  for (Int t = 0; t < 8; t++)
    threads.emplace_back([&] { for (Int k = 0; k < 10000; k++) { AtomicInc(shared); AtomicInc(shared); AtomicDec(shared); } });
  for (auto& t : threads) t.join();
  // Each round adds two and takes one away, a net gain of 1, so 8 threads with 10000 rounds each
  // give 80000.
  EXPECT_EQ(shared, 8 * 10000);
}

/******************************************************************************/
// Thread

static Bool CountUntilTen(Thread& t) {
  Int& n = *static_cast<Int*>(t.user);
  // The tenth call raises the count to 10 and returns false, which ends the thread, so the
  // function runs exactly ten times.
  return ++n < 10;
}

TEST(Thread, RunsItsFunctionUntilItReturnsFalse) {
  Int n = 0;
  Thread t;
  ASSERT_TRUE(t.create(CountUntilTen, &n));
  // The counter is a plain Int written by the thread, so it is read only after wait has reported
  // the end.
  EXPECT_TRUE(t.wait(5000));
  EXPECT_EQ(n, 10);
  EXPECT_FALSE(t.active());
  // An ended thread is no longer active but still counts as created until del, which also clears
  // the user pointer.
  EXPECT_TRUE(t.created());
  EXPECT_TRUE(t.del());
  EXPECT_FALSE(t.created());
  EXPECT_EQ(t.user, nullptr);
}

TEST(Thread, NullFunctionGivesNoThreadAndPriorityIsClamped) {
  Thread t;
  // A null function is no error: create reports success without a thread, and both wait and del
  // then succeed at once.
  EXPECT_TRUE(t.create(nullptr));
  EXPECT_FALSE(t.created());
  EXPECT_TRUE(t.wait(0));
  EXPECT_TRUE(t.del(0));

  std::atomic<Int> calls{0};
  // The function returns false on its first call, so the counter checked at the end must be
  // exactly 1. The requested priority 7 is cut to 2, and -9 below is cut to -2.
  ASSERT_TRUE(t.create([](Thread& th) { ++*static_cast<std::atomic<Int>*>(th.user); return false; }, &calls, 7));
  EXPECT_EQ(t.priority(), 2);
  EXPECT_TRUE(t.wait(5000));
  t.del();
  ASSERT_TRUE(t.create([](Thread&) { return false; }, nullptr, -9));
  EXPECT_EQ(t.priority(), -2);
  EXPECT_TRUE(t.del());
  EXPECT_EQ(calls.load(), 1);
}

TEST(Thread, LowPrioritiesLowerTheThread) {
  // Static, so that the lambda can store into it without a capture.
  static std::atomic<Int> nice{0};
  Int base = getpriority(PRIO_PROCESS, id_t(GetThreadId()));
  for (Int priority : {-2, -1, 0}) {
    Thread t;
    ASSERT_TRUE(t.create([](Thread&) { nice = getpriority(PRIO_PROCESS, id_t(GetThreadId())); return false; }, nullptr,
                         priority));
    EXPECT_TRUE(t.wait(5000));
    // Each step below 0 adds 5 to the nice value, up to the limit of 19. From a base of 0,
    // priority -2 gives 10 and -1 gives 5; from a base of 10, -2 would give 20 and is held at 19.
    EXPECT_EQ(nice.load(), Min(base - 5 * priority, 19)) << priority;
  }
}

// Returns true every time, so only a stop request ends the thread. The short sleep keeps the count
// from racing ahead while the test looks at it.
static Bool Tick(Thread& t) {
  ++*static_cast<std::atomic<Int>*>(t.user);
  std::this_thread::sleep_for(1ms);
  return true;
}

// Gives no result on a time-out, so callers compare the value again afterwards.
static void WaitFor(const std::atomic<Int>& value, Int at_least) {
  Until([&] { return value.load() >= at_least; });
}

TEST(Thread, CreatedPausedWaitsForResumeAndPausesOnRequest) {
  std::atomic<Int> ticks{0};
  Thread t;
  ASSERT_TRUE(t.create(Tick, &ticks, 0, true));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticks.load(), 0);
  EXPECT_TRUE(t.suspended());
  t.resume();
  WaitFor(ticks, 3);
  EXPECT_GE(ticks.load(), 3);

  t.pause();
  // A pause is a request: a call already running finishes first. The count may be taken as frozen
  // only once suspended reports true.
  ASSERT_TRUE(Until([&] { return t.suspended(); }));
  Int frozen = ticks.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticks.load(), frozen);

  t.resume();
  WaitFor(ticks, frozen + 3);
  EXPECT_GE(ticks.load(), frozen + 3);

  t.pause();
  t.stop();  // a stop also ends a paused thread
  EXPECT_TRUE(t.wait(5000));
  // A time limit of 0 is enough here, because the wait above has already seen the thread end.
  EXPECT_TRUE(t.del(0));
}

TEST(Thread, PauseAndResumeRacingNeverLoseTheThread) {
  std::atomic<Int> ticks{0};
  Thread t;
  // The function does not sleep, so pause requests meet the thread at many different points
  // between and during its calls.
  ASSERT_TRUE(t.create([](Thread& th) { ++*static_cast<std::atomic<Int>*>(th.user); return true; }, &ticks));
  // Every round ends with resume, so the thread must be running after the loop. A lost wake-up
  // would leave it suspended, and the count would not gain the 100 ticks demanded below.
  for (Int i = 0; i < 2000; i++) {
    t.pause();
    if (i & 1) std::this_thread::yield();
    t.resume();
  }
  Int before = ticks.load();
  WaitFor(ticks, before + 100);
  EXPECT_GE(ticks.load(), before + 100);
  EXPECT_TRUE(t.del(5000));
}

// A thread function that ignores the stop request until released: del must
// not kill it, only report that it did not end, and a later del ends it.
TEST(Thread, DelWithATimeOutLeavesTheThreadWithItsStopFlag) {
  static std::atomic<Bool> release{false}, started{false};
  // Statics keep their values when the test runs again in the same process, so both flags are set
  // back first.
  release = false;
  started = false;
  Thread t;
  ASSERT_TRUE(t.create([](Thread&) {
    started = true;
    while (!release) std::this_thread::sleep_for(1ms);
    // Returning true asks for another call, so it is the stop flag left by the first del that ends
    // the thread.
    return true;
  }));
  while (!started) std::this_thread::sleep_for(1ms);  // a stop before the first call would just end it
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(t.del(100));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 95ms);
  EXPECT_TRUE(t.created());
  EXPECT_TRUE(t.active());
  EXPECT_TRUE(t.wantStop());
  EXPECT_FALSE(t.wait(20));

  release = true;
  EXPECT_TRUE(t.del(5000));
  EXPECT_FALSE(t.created());
}

TEST(Thread, EveryThreadFlushesDenormalsToZero) {
  // The control register read in the lambda belongs to the thread that reads it, so its value has
  // to be carried out to the test in a shared variable.
  static std::atomic<UInt> csr{0};
  Thread t;
  ASSERT_TRUE(t.create([](Thread&) { csr = _mm_getcsr(); return false; }));
  EXPECT_TRUE(t.wait(5000));
  EXPECT_TRUE(csr & _MM_FLUSH_ZERO_ON);
}

/******************************************************************************/
// WorkerPool

namespace {
struct Record {
  std::mutex lock;
  std::vector<Int> index_of_item;  // thread index that ran each item
  std::vector<Int> runs;           // how often each item ran
  std::set<std::pair<Int, std::thread::id>> used;  // (thread index, system thread)
  // An index of -1 marks an item that no thread has run.
  explicit Record(Int elms) : index_of_item(size_t(elms), -1), runs(size_t(elms), 0) {}
  void add(Int i, Int thread_index) {
    std::lock_guard<std::mutex> guard(lock);
    index_of_item[size_t(i)] = thread_index;
    runs[size_t(i)]++;
    // The set keeps distinct pairs, so an index used by two system threads appears twice, and so
    // does a thread that used two indexes.
    used.insert({thread_index, std::this_thread::get_id()});
  }
};
}  // namespace

// Adapts Record to the pool's job signature, with the record passed as the user pointer.
static void RecordItem(Int i, Ptr user, Int thread_index) { static_cast<Record*>(user)->add(i, thread_index); }

TEST(WorkerPool, SmallJobsRunInlineWithIndexZero) {
  struct Case { Int workers, elms, max_threads; };
  // One reason for each case: a single item, no workers, a limit of one thread, no items, and one
  // worker with the default limit. In the last case the default width equals the worker count, so
  // the caller alone fills it.
  const Case cases[] = {{8, 1, -1}, {0, 100, -1}, {8, 100, 1}, {8, 0, -1}, {1, 50, -1}};
  for (const Case& c : cases) {
    WorkerPool pool(c.workers);
    Record r(c.elms);
    pool.process(c.elms, RecordItem, &r, c.max_threads);
    for (Int i = 0; i < c.elms; i++) EXPECT_EQ(r.runs[size_t(i)], 1);
    for (auto& u : r.used) {
      EXPECT_EQ(u.first, 0);
      EXPECT_EQ(u.second, std::this_thread::get_id());
    }
  }
}

TEST(WorkerPool, ThreadIndexesFollowTheChosenThreadCount) {
  WorkerPool pool(8);
  struct Case { Int max_threads, threads; };
  // With 8 workers the default of -1 uses 8 threads, the caller included. A larger limit can use
  // all workers plus the caller, so 100 is cut to 9.
  for (Case c : {Case{3, 3}, Case{-1, 8}, Case{100, 9}, Case{2, 2}}) {
    for (Int round = 0; round < 20; round++) {
      Record r(400);
      pool.process(400, [](Int i, Ptr user, Int thread_index) {
        // A pause on every seventh item gives the other threads time to take a share, so that more
        // than one index gets used.
        if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        RecordItem(i, user, thread_index);
      }, &r, c.max_threads);
      for (Int i = 0; i < 400; i++) ASSERT_EQ(r.runs[size_t(i)], 1);
      std::map<Int, std::thread::id> owner;
      for (auto& u : r.used) {
        ASSERT_GE(u.first, 0);
        ASSERT_LT(u.first, c.threads);
        // the caller always has the last index, and each index one thread
        ASSERT_EQ(u.first == c.threads - 1, u.second == std::this_thread::get_id());
        // The map holds one thread per index. Since the pairs are distinct, a refused insertion
        // means that the index was seen with a second thread.
        ASSERT_TRUE(owner.emplace(u.first, u.second).second) << "index " << u.first << " on two threads";
      }
    }
  }
}

// A job function that starts a job of its own pool gets it run on its own
// thread with its own index: no deadlock (the outer caller holds the pool and
// waits for this item), no second job written over the running one, and
// per-thread scratch stays private.
TEST(WorkerPool, JobsStartedFromInsideAJobRunOnTheirThread) {
  WorkerPool pool(4);
  struct Outer {
    WorkerPool* pool;
    std::atomic<Int> inner{0}, elements{0}, bad{0};
    std::atomic<Int> in_use[8] = {};
  } o{&pool};
  pool.process(64, [](Int, Ptr user, Int thread_index) {
    Outer& o = *static_cast<Outer*>(user);
    // The exchange returns the old mark, so a 1 means that another item is still running under
    // this index. The mark is cleared only after both nested jobs, which covers them as well.
    if (o.in_use[thread_index].exchange(1)) o.bad++;
    struct Inner {
      Outer* o;
      Int index;
      std::thread::id thread;
    } in{&o, thread_index, std::this_thread::get_id()};
    o.pool->process(10, [](Int, Ptr user, Int index) {
      Inner& in = *static_cast<Inner*>(user);
      if (index != in.index || std::this_thread::get_id() != in.thread) in.o->bad++;
      in.o->inner++;
    }, &in);
    Int values[5] = {1, 2, 3, 4, 5};
    o.pool->processData(values, 5, sizeof(Int), [](Ptr elm, Ptr user, Int index) {
      Inner& in = *static_cast<Inner*>(user);
      if (index != in.index) in.o->bad++;
      in.o->elements += *static_cast<Int*>(elm);
    }, &in);
    o.in_use[thread_index] = 0;
  }, &o);
  // Each of the 64 outer items runs 10 nested items and adds up 1 + 2 + 3 + 4 + 5 = 15 elements,
  // which makes 640 and 960.
  EXPECT_EQ(o.inner.load(), 64 * 10);
  EXPECT_EQ(o.elements.load(), 64 * 15);
  EXPECT_EQ(o.bad.load(), 0);

  // The pool works normally afterwards.
  Record r(100);
  pool.process(100, RecordItem, &r);
  for (Int i = 0; i < 100; i++) EXPECT_EQ(r.runs[size_t(i)], 1);
}

// Back-to-back jobs of different widths: a worker woken for one job must not
// take items of the next, so indexes stay in range and per-thread scratch
// (one slot per index, never shared) stays private.
TEST(WorkerPool, StressEveryIndexExactlyOnceWithPrivateThreadIndexes) {
  WorkerPool pool(6);
  struct Job {
    Int threads;
    std::atomic<Int> in_use[16];
    std::vector<std::atomic<Int>> hits;
    std::atomic<Int> bad{0};
    explicit Job(Int elms) : hits(size_t(elms)) {}
  };
  UInt seed = 12345;
  for (Int round = 0; round < 400; round++) {
    // The unsigned product wraps, and the fixed start gives the same sequence of job sizes and
    // limits on every run, so a failing round can be repeated.
    seed = seed * 1664525 + 1013904223;
    Int elms = Int(seed % 300) + 1;
    Int max_threads = Int(seed >> 8) % 9 - 1;  // -1..7
    // Mirrors the pool's choice for 6 workers: 6 threads by default, otherwise up to 7 with the
    // caller, and no more than there are items. A limit of 5 with 3 items gives 3, and a limit of
    // 0 is raised to 1 below.
    Int threads = Min((max_threads < 0) ? 6 : Min(7, max_threads), elms);
    if (threads < 1) threads = 1;
    Job job(elms);
    job.threads = threads;
    // The array has no initialiser, so its marks must be cleared before the job starts.
    for (auto& u : job.in_use) u = 0;
    pool.process(elms, [](Int i, Ptr user, Int thread_index) {
      Job& j = *static_cast<Job*>(user);
      // Tested before the index is used as a subscript. An item rejected here also stays without a
      // hit.
      if (!InRange(thread_index, j.threads)) { j.bad++; return; }
      if (j.in_use[thread_index].exchange(1)) j.bad++;  // two threads on one index at once
      j.hits[size_t(i)]++;
      if (i % 5 == 0) std::this_thread::yield();
      j.in_use[thread_index] = 0;
    }, &job, max_threads);
    ASSERT_EQ(job.bad.load(), 0) << "round " << round;
    for (Int i = 0; i < elms; i++) ASSERT_EQ(job.hits[size_t(i)].load(), 1) << "round " << round << " item " << i;
  }
}

TEST(WorkerPool, JobsFromSeveralThreadsAreSerialised) {
  WorkerPool pool(4);
  std::atomic<Int> total{0};
  std::vector<std::thread> callers;
  for (Int c = 0; c < 4; c++)
    callers.emplace_back([&] {
      // Each call returns only when its own items are done, so after the joins the total is
      // complete: 4 callers with 50 jobs of 100 items.
      for (Int k = 0; k < 50; k++)
        pool.process(100, [](Int, Ptr user, Int) { ++*static_cast<std::atomic<Int>*>(user); }, &total);
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(total.load(), 4 * 50 * 100);
}

TEST(WorkerPool, ElementForms) {
  WorkerPool pool(3);
  Int values[64];
  for (Int i = 0; i < 64; i++) values[i] = i;
  pool.processData(values, 64, sizeof(Int), [](Ptr elm, Ptr, Int) { *static_cast<Int*>(elm) *= 2; });
  for (Int i = 0; i < 64; i++) ASSERT_EQ(values[i], i * 2);

  Int* pointers[64];
  // Reversed, so pointers[0] leads to values[63]. The job has to follow the stored pointers to
  // reach the values.
  for (Int i = 0; i < 64; i++) pointers[i] = &values[63 - i];
  // The final true says that the elements are pointers: the function then gets the stored pointer
  // itself and not the address of its slot.
  pool.processData(pointers, 64, sizeof(Int*), [](Ptr elm, Ptr, Int) { *static_cast<Int*>(elm) += 1; }, nullptr, -1,
                   true);
  for (Int i = 0; i < 64; i++) ASSERT_EQ(values[i], i * 2 + 1);

  // A container reached through its element function (every other element).
  pool.processData(values, [](Ptr c, Int i) -> Ptr { return static_cast<Int*>(c) + i * 2; }, 32,
                   [](Ptr elm, Ptr, Int) { *static_cast<Int*>(elm) = -1; });
  // The element function maps 0..31 to the even positions, which become -1. Odd ones keep their
  // earlier result, such as 7 at position 3.
  for (Int i = 0; i < 64; i++) ASSERT_EQ(values[i], (i % 2) ? i * 2 + 1 : -1);
}

TEST(WorkerPool, BlockArraysAndPools) {
  WorkerPool pool(3);
  Memb<Int> blocks;
  for (Int i = 0; i < 500; i++) blocks.New() = i;
  pool.processData(blocks, [](Ptr elm, Ptr, Int) { *static_cast<Int*>(elm) += 1000; });
  for (Int i = 0; i < 500; i++) ASSERT_EQ(blocks[i], i + 1000);

  Memx<Int> items;
  for (Int i = 0; i < 300; i++) items.New() = i;
  // Going down from 299 in steps of 3 removes 100 items, and each index is still below the
  // shrinking count when it is used.
  for (Int i = 299; i >= 0; i -= 3) items.removeValid(i);  // holes in the pool
  std::atomic<Int> seen{0};
  pool.processData(items, [](Ptr elm, Ptr user, Int) {
    *static_cast<Int*>(elm) = -*static_cast<Int*>(elm);
    ++*static_cast<std::atomic<Int>*>(user);
  }, &seen);
  EXPECT_EQ(seen.load(), items.elms());
  // One negation leaves every value at 0 or below. An item visited twice would be positive again.
  for (Int i = 0; i < items.elms(); i++) ASSERT_LE(items[i], 0);
}

TEST(WorkerPool, ResizingKeepsItWorking) {
  WorkerPool pool;
  EXPECT_EQ(pool.threads(), 0);
  // Covers growing, shrinking and having no workers at all, where the caller does the whole job.
  // Every size must give the same sum, 0 + 1 + ... + 999 = 499500.
  for (Int n : {4, 1, 7, 0, 3}) {
    pool.setThreads(n);
    EXPECT_EQ(pool.threads(), n);
    std::atomic<Int> total{0};
    pool.process(1000, [](Int i, Ptr user, Int) { *static_cast<std::atomic<Int>*>(user) += i; }, &total);
    EXPECT_EQ(total.load(), 999 * 1000 / 2);
  }
  pool.del();
  EXPECT_EQ(pool.threads(), 0);
}

TEST(WorkerPool, WorkersFlushDenormalsToZero) {
  WorkerPool pool(4);
  std::atomic<Int> without{0};
  pool.process(64, [](Int, Ptr user, Int) {
    // Without the sleep a single thread could finish all the items before the workers wake, and
    // their registers would go unchecked.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (!(_mm_getcsr() & _MM_FLUSH_ZERO_ON)) ++*static_cast<std::atomic<Int>*>(user);
  }, &without);
  EXPECT_EQ(without.load(), 0);
}

/******************************************************************************/
// ReadWriteLock

TEST(ReadWriteLock, NestedReadNeverWaitsForAWaitingWriter) {
  ReadWriteLock rw;
  rw.enterRead();
  std::atomic<Bool> writing{false};
  // The flag is set while the write lock is held, so it stays false for as long as any read level
  // keeps the writer out.
  std::thread writer([&] { rw.enterWrite(); writing = true; rw.leaveWrite(); });
  std::this_thread::sleep_for(30ms);  // the writer now waits for our read
  EXPECT_FALSE(writing);
  rw.enterRead();  // nested: must not block
  EXPECT_FALSE(writing);
  rw.leaveRead();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(writing);  // one level still held
  rw.leaveRead();
  writer.join();
  EXPECT_TRUE(writing);
}

TEST(ReadWriteLock, OnlyReaderMayWriteAndWriterMayReenter) {
  ReadWriteLock rw;
  rw.enterRead();
  rw.enterWrite();  // the only reader: at once
  rw.enterWrite();
  rw.enterRead();
  // Levels are given back in the reverse order of entry: the nested read, two writes, then the
  // first read.
  rw.leaveRead();
  rw.leaveWrite();
  rw.leaveWrite();
  rw.leaveRead();
  rw.leaveRead();  // no entry any more: nothing happens

  // Another thread's read is gone after its last leaveRead.
  std::atomic<Bool> written{false};
  rw.enterRead();
  rw.enterRead();
  std::thread writer([&] { WriteLockGuard guard(rw); written = true; });
  rw.leaveRead();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(written);
  rw.leaveRead();
  writer.join();
  EXPECT_TRUE(written);
}

TEST(ReadWriteLock, WritersExcludeReadersUnderLoad) {
  ReadWriteLock rw;
  Int a = 0, b = 0;  // kept equal by writers
  std::atomic<Int> torn{0};
  std::vector<std::thread> threads;
  for (Int t = 0; t < 6; t++)
    threads.emplace_back([&, t] {
      for (Int k = 0; k < 3000; k++) {
        // Each thread writes on every tenth round, 300 times in 3000, with t shifting the rounds
        // between threads. Six threads make the 1800 writes checked at the end.
        if ((k + t) % 10 == 0) {
          WriteLockGuard guard(rw);
          a++;
          b++;
        } else {
          rw.enterRead();
          // The second entry often comes while a writer is waiting. If it queued behind that
          // writer, each would wait for the other and the test would hang.
          rw.enterRead();
          // A difference means that this reader got in between the two increments of a writer.
          if (a != b) torn++;
          rw.leaveRead();
          rw.leaveRead();
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, 1800);
}
