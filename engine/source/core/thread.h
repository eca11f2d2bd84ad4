#pragma once
// The engine's concurrency layer: a recursive lock with scope guards, an
// auto-reset event, locked arithmetic, a thread whose body is called again
// until it returns false, a pool of workers for parallel loops, and a
// reader/writer lock with re-entrant reads.

#include <atomic>
#include <mutex>

#include "core/types.h"

namespace ZR {

// Kernel id of the calling thread (never 0). Cached per thread, so it is cheap.
UInt GetThreadId();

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
class Mutex {
 public:
  constexpr Mutex() : created_(true) {}
  ~Mutex() { created_ = false; }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();
  Bool tryLock();

  Bool owned() const;     // the calling thread holds the lock
  Int lockCount() const;  // recursion levels held by the calling thread (0 when not owned)

  Int unlockAll();          // releases every level held by the calling thread; returns their number
  void relock(Int levels);  // takes the lock back with that many levels (levels <= 0: nothing)

 private:
  std::mutex section_;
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

} // namespace ZR
