#pragma once
// The engine's concurrency layer: a recursive lock with scope guards, an
// auto-reset event, locked arithmetic, a thread whose body is called again
// until it returns false, a pool of workers for parallel loops, and a
// reader/writer lock with re-entrant reads.

#include <atomic>
#include <mutex>

#include "core/types.h"

namespace ZR {

struct _Memb;
struct _Memx;

// Kernel id of the calling thread (never 0). Cached per thread, so it is
// cheap: the lock's nested levels ask for it on every call.
extern constinit thread_local UInt ThreadIdCached;  // 0 until the thread first asks
UInt ThreadIdFill();
inline UInt GetThreadId() {
  UInt id = ThreadIdCached;
  return id ? id : ThreadIdFill();
}

/******************************************************************************/
// Atomics. Each returns the value before the change.

inline Int AtomicInc(Int& x) { return std::atomic_ref<Int>(x).fetch_add(1); }
inline Int AtomicDec(Int& x) { return std::atomic_ref<Int>(x).fetch_sub(1); }
inline Int AtomicAdd(Int& x, Int value) { return std::atomic_ref<Int>(x).fetch_add(value); }
inline Int AtomicSub(Int& x, Int value) { return std::atomic_ref<Int>(x).fetch_sub(value); }
inline Int AtomicGet(const Int& x) { return std::atomic_ref<Int>(const_cast<Int&>(x)).load(); }
inline void AtomicSet(Int& x, Int value) { std::atomic_ref<Int>(x).store(value); }
inline UInt AtomicSetBits(UInt& x, UInt bits) { return std::atomic_ref<UInt>(x).fetch_or(bits); }
inline UInt AtomicClearBits(UInt& x, UInt bits) { return std::atomic_ref<UInt>(x).fetch_and(~bits); }
// Replaces the 32 bits of x by value when they equal the bits of expected
// (bitwise, so -0 differs from 0 and a NaN can be matched); true when replaced.
Bool AtomicCAS(Flt& x, Flt expected, Flt value);
Bool AtomicCAS(Int& x, Int expected, Int value);

/******************************************************************************/
// Recursive lock. A global `Mutex` is usable from the very start of the
// program (constant-initialised) and after its destructor ran (lock and
// unlock then do nothing), so engine globals may lock in any order of
// construction and destruction.
//
// Hand-over: a container entered by a thread that holds a lock it must not
// keep across a load (the display lock) releases every level it holds and
// takes them back afterwards:
//
//   Int levels = DisplayLock.unlockAll();   // 0 when this thread does not own it
//   ... take the own lock, load ...
//   DisplayLock.relock(levels);             // nothing when levels is 0
//
// `owned` and `lockCount` answer for the calling thread only.
//
// Outermost-level hook: the thread that takes the first level calls it with
// true once it holds the lock, the thread that gives up the last level
// (unlock, unlockAll) calls it with false just before releasing. The display
// lock carries the GPU context this way: whoever holds it has the context
// current. Inner levels never call it.
class Mutex {
 public:
  using OuterHook = void (*)(Bool taken);

  constexpr Mutex() : created_(true) {}
  ~Mutex() { *static_cast<volatile Bool*>(&created_) = false; }  // a store the compiler may not drop
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // A level inside one this thread already holds costs a compare and a
  // count; the first and the last level take and give the section inline,
  // with the thread's id read once.
  void lock() {
    if (!created_) return;
    UInt me = GetThreadId();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++count_;
      return;
    }
    section_.lock();
    taken(me);
  }
  void unlock() {
    if (!created_ || !owned()) return;
    if (count_ > 1) --count_;
    else release();
  }
  Bool tryLock();

  Bool owned() const { return owner_.load(std::memory_order_relaxed) == GetThreadId(); }  // the calling thread holds the lock
  Int lockCount() const;  // recursion levels held by the calling thread (0 when not owned)

  Int unlockAll();          // releases every level held by the calling thread; returns their number
  void relock(Int levels);  // takes the lock back with that many levels (levels <= 0: nothing)

  void outerHook(OuterHook hook) { outer_hook_.store(hook, std::memory_order_release); }  // null: none
  OuterHook outerHook() const { return outer_hook_.load(std::memory_order_acquire); }

 private:
  void taken(UInt me) {  // first level taken by this thread (me)
    owner_.store(me, std::memory_order_relaxed);
    count_ = 1;
    if (OuterHook hook = outer_hook_.load(std::memory_order_acquire)) hook(true);
  }
  void release();  // last level given up by this thread

  std::mutex section_;
  std::atomic<OuterHook> outer_hook_{nullptr};
  std::atomic<UInt> owner_{0};  // thread id of the owner, 0 when free
  Int count_ = 0;               // recursion levels, touched only by the owner
  Bool created_ = false;
};

// The display's global lock. Containers and caches hand it over while they
// load (see `Mutex`).
extern Mutex DisplayLock;

class MutexLocker {
 public:
  explicit MutexLocker(Mutex& lock) : lock_(&lock) { lock_->lock(); }
  ~MutexLocker() { lock_->unlock(); }
  MutexLocker(const MutexLocker&) = delete;
  MutexLocker& operator=(const MutexLocker&) = delete;

 private:
  Mutex* lock_;
};

// A guard that may or may not hold its lock.
class MutexLockerOpt {
 public:
  explicit MutexLockerOpt(Mutex& lock, Bool on = true) : lock_(&lock) { if (on) this->on(); }
  ~MutexLockerOpt() { off(); }
  MutexLockerOpt(const MutexLockerOpt&) = delete;
  MutexLockerOpt& operator=(const MutexLockerOpt&) = delete;

  void on() { if (!on_) { on_ = true; lock_->lock(); } }
  void off() { if (on_) { on_ = false; lock_->unlock(); } }
  Bool isOn() const { return on_; }

 private:
  Bool on_ = false;
  Mutex* lock_;
};

/******************************************************************************/
// Auto-reset event: `signal` wakes one waiter (or the next one to wait), and
// the event resets as it releases it.
class ThreadEvent {
 public:
  constexpr ThreadEvent() = default;
  ThreadEvent(const ThreadEvent&) = delete;
  ThreadEvent& operator=(const ThreadEvent&) = delete;

  void signal();
  Bool wait(Int ms = -1);  // ms < 0: no time limit. True unless it timed out

 private:
  std::atomic<Int> state_{0};  // 1 while signalled
};

/******************************************************************************/
// A thread whose body `func` is called again and again until it returns
// false or the thread is asked to stop. The object must stay where it is
// while its thread runs (the thread works on it).
//
// Priorities -2..2 are lowest, below normal, normal, above normal, highest;
// they are kept as the thread's nice value relative to its creator (+10, +5,
// 0, -5, -10). Raising one needs the right to do so; without it the thread
// simply keeps the normal priority.
//
// A pause is taken by the thread itself at its next turn: nothing ever
// suspends a thread from outside, so it never stops while holding a lock.
class Thread {
 public:
  using Func = Bool (*)(Thread& thread);

  Ptr user = nullptr;  // the caller's data, for the thread function

  Thread() = default;
  ~Thread() { del(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Ends a previous thread of this object (waiting without limit), then starts
  // one. A null func gives no thread and true. False when no thread could be
  // started (the object is then empty).
  Bool create(Func func, Ptr user = nullptr, Int priority = 0, Bool paused = false);

  void stop();    // asks the thread to end before its next turn; does not wait
  void pause();   // asks the thread to wait before its next turn until resumed
  void resume();  // lets a paused (or created paused) thread go on
  Bool wait(Int ms = -1);  // waits (ms < 0: no limit) until the thread ended; true unless it timed out

  // Asks the thread to end and waits for it (ms < 0: no limit), then releases
  // it and empties the object: true. When the thread does not end in time it
  // is left running with its stop flag set and the object keeps it: false
  // (a thread is never killed; a later del or the destructor waits again).
  Bool del(Int ms = -1);

  Bool created() const { return has_handle_; }       // a thread exists (running or ended, not yet released)
  Bool active() const { return active_.load(std::memory_order_acquire) != 0; }  // running its loop
  Bool wantStop() const { return stop_.load(std::memory_order_relaxed); }  // for long thread functions
  Bool wantPause() const { return pause_.load(std::memory_order_relaxed); }
  Bool suspended() const { return suspended_.load(std::memory_order_relaxed) != 0; }
  Int priority() const { return priority_; }

 private:
  friend struct ThreadEntry;

  void wakeFromPause();
  void clear();

  std::atomic<Bool> stop_{false};
  std::atomic<Bool> pause_{false};
  std::atomic<Int> active_{0};     // 1 while the loop runs (also waited on)
  std::atomic<Int> suspended_{0};  // 1 while the thread waits for a resume (also waited on)
  std::atomic<UInt> id_{0};        // kernel id, known once the thread runs
  Int priority_ = 0;
  Int base_nice_ = 0;   // nice value of the creator, which the thread starts with
  Int start_nice_ = 0;  // nice value for the priority, set by the thread itself
  Bool has_handle_ = false;
  unsigned long handle_ = 0;       // pthread_t
  Func func_ = nullptr;
};

/******************************************************************************/
// Worker threads that run parallel loops. Each call runs one job over items
// 0..elms-1; the calling thread takes items too, and the call returns only
// when every item is finished. One job runs at a time per pool, whatever
// thread starts it.
//
// The job function gets the index of the thread that runs it: the caller
// uses threads-1, the woken workers 0..threads-2 (threads as chosen from
// max_threads below), so per-thread scratch data can be indexed by it. Only
// the workers woken for a job take its items. A job function that starts a
// job of the same pool gets it run on its own thread, with its own index.
class WorkerPool {
 public:
  using IndexFunc = void (*)(Int i, Ptr user, Int thread_index);
  using ElmFunc = void (*)(Ptr elm, Ptr user, Int thread_index);
  using ElmSource = Ptr (*)(Ptr container, Int i);  // address of element i of a container

  WorkerPool() = default;
  explicit WorkerPool(Int threads) { create(threads); }
  ~WorkerPool() { del(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void create(Int threads);  // del, then that many started workers (1 MB stacks)
  void setThreads(Int n);    // n < 0 is 0; extra workers are stopped, missing ones started
  Int threads() const { return worker_count_; }
  void del();

  // threads = the worker count when max_threads < 0, else min(workers + 1,
  // max_threads); never more than elms. Below 2, everything runs on the
  // calling thread with index 0.
  void process(Int elms, IndexFunc func, Ptr user = nullptr, Int max_threads = -1);
  // Element i is data + i * elm_size; with pointers it holds the element's address.
  void processData(Ptr data, Int elms, Int elm_size, ElmFunc func, Ptr user = nullptr, Int max_threads = -1,
                   Bool pointers = false);
  // Elements taken from a container through source.
  void processData(Ptr container, ElmSource source, Int elms, ElmFunc func, Ptr user = nullptr, Int max_threads = -1,
                   Bool pointers = false);
  // Every element of a block array, or every valid element of a pool.
  void processData(_Memb& data, ElmFunc func, Ptr user = nullptr, Int max_threads = -1, Bool pointers = false);
  void processData(_Memx& data, ElmFunc func, Ptr user = nullptr, Int max_threads = -1, Bool pointers = false);

 private:
  struct Worker;
  friend struct Worker;

  Int threadsFor(Int elms, Int max_threads) const;
  Bool nested(Int& thread_index) const;  // the calling thread runs an item of this pool's job
  void run(Int elms, Int threads);  // the job fields are set
  Int work(UInt serial, Int thread_index);
  void item(Int i, Int thread_index);

  Worker** workers_ = nullptr;
  Int worker_count_ = 0;
  ThreadEvent finished_;
  Mutex process_lock_;
  IndexFunc func_ = nullptr;
  ElmFunc elm_func_ = nullptr;
  Ptr user_ = nullptr;
  Ptr data_ = nullptr;
  ElmSource source_ = nullptr;
  Int elm_size_ = 0;
  Bool pointers_ = false;
  Int elms_ = 0;
  UInt serial_ = 0;                 // number of the current job
  std::atomic<ULong> left_{0};      // job number in the high half, unclaimed items in the low half
  std::atomic<Int> done_{0};        // finished items of the current job
};

/******************************************************************************/
// Reader/writer lock. Reads are re-entrant per thread and a nested read
// never waits, even while a writer waits. A writer waits until no other
// thread reads; a thread that is the only reader may take the write lock.
// The write lock is recursive, and a writer may also take reads.
class ReadWriteLock {
 public:
  constexpr ReadWriteLock() = default;
  ~ReadWriteLock();
  ReadWriteLock(const ReadWriteLock&) = delete;
  ReadWriteLock& operator=(const ReadWriteLock&) = delete;

  void enterRead();
  void leaveRead();
  void enterWrite();
  void leaveWrite();

 private:
  struct Reader { UInt thread_id; Int count; };

  Int findReader(UInt thread_id) const;  // under internal_, -1 when absent

  Mutex internal_;  // guards the readers
  Mutex write_;     // held by a writer, passed through by every new reader
  ThreadEvent released_;
  Reader* readers_ = nullptr;
  Int reader_count_ = 0;  // read without the lock by enterRead, so changed atomically
  Int reader_capacity_ = 0;
};

class WriteLockGuard {
 public:
  explicit WriteLockGuard(ReadWriteLock& lock) : lock_(&lock) { lock_->enterWrite(); }
  ~WriteLockGuard() { lock_->leaveWrite(); }
  WriteLockGuard(const WriteLockGuard&) = delete;
  WriteLockGuard& operator=(const WriteLockGuard&) = delete;

 private:
  ReadWriteLock* lock_;
};

class ReadLockGuard {
 public:
  explicit ReadLockGuard(ReadWriteLock& lock) : lock_(&lock) { lock_->enterRead(); }
  ~ReadLockGuard() { lock_->leaveRead(); }
  ReadLockGuard(const ReadLockGuard&) = delete;
  ReadLockGuard& operator=(const ReadLockGuard&) = delete;

 private:
  ReadWriteLock* lock_;
};

} // namespace ZR
