#include "core/thread.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace ZR {

/******************************************************************************/
// Thread ids and futex waits.

UInt GetThreadId() {
  static thread_local UInt id = 0;
  if (!id) id = UInt(::gettid());
  return id;
}

static Long NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Long(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Sleeps while *word equals expected, at most until deadline_ns (monotonic;
// negative: no limit). Spurious returns are possible; callers loop.
static void FutexWait(std::atomic<Int>& word, Int expected, Long deadline_ns) {
  static_assert(sizeof(std::atomic<Int>) == sizeof(Int));
  timespec rel, *timeout = nullptr;
  if (deadline_ns >= 0) {
    Long left = deadline_ns - NowNs();
    if (left <= 0) return;
    rel.tv_sec = time_t(left / 1000000000);
    rel.tv_nsec = long(left % 1000000000);
    timeout = &rel;
  }
  syscall(SYS_futex, reinterpret_cast<Int*>(&word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

static void FutexWake(std::atomic<Int>& word, Int count) {
  syscall(SYS_futex, reinterpret_cast<Int*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

static Long Deadline(Int ms) { return (ms < 0) ? -1 : NowNs() + Long(ms) * 1000000; }

/******************************************************************************/

Bool AtomicCAS(Flt& x, Flt expected, Flt value) {
  UInt e, v;
  std::memcpy(&e, &expected, 4);
  std::memcpy(&v, &value, 4);
  return std::atomic_ref<UInt>(reinterpret_cast<UInt&>(x)).compare_exchange_strong(e, v);
}

Bool AtomicCAS(Int& x, Int expected, Int value) {
  return std::atomic_ref<Int>(x).compare_exchange_strong(expected, value);
}

/******************************************************************************/

constinit Mutex DisplayLock;

void Mutex::lock() {
  if (!created_) return;
  UInt self = GetThreadId();
  if (owner_.load(std::memory_order_relaxed) == self) { ++count_; return; }
  section_.lock();
  owner_.store(self, std::memory_order_relaxed);
  count_ = 1;
}

Bool Mutex::tryLock() {
  if (!created_) return true;
  UInt self = GetThreadId();
  if (owner_.load(std::memory_order_relaxed) == self) { ++count_; return true; }
  if (!section_.try_lock()) return false;
  owner_.store(self, std::memory_order_relaxed);
  count_ = 1;
  return true;
}

void Mutex::unlock() {
  if (!created_ || !owned()) return;
  if (--count_ > 0) return;
  owner_.store(0, std::memory_order_relaxed);
  section_.unlock();
}

Bool Mutex::owned() const { return owner_.load(std::memory_order_relaxed) == GetThreadId(); }

Int Mutex::lockCount() const { return owned() ? count_ : 0; }

Int Mutex::unlockAll() {
  if (!created_ || !owned()) return 0;
  Int levels = count_;
  count_ = 0;
  owner_.store(0, std::memory_order_relaxed);
  section_.unlock();
  return levels;
}

void Mutex::relock(Int levels) {
  if (levels <= 0 || !created_) return;
  lock();
  count_ += levels - 1;
}

/******************************************************************************/

void ThreadEvent::signal() {
  if (state_.exchange(1, std::memory_order_release) == 0) FutexWake(state_, 1);
}

Bool ThreadEvent::wait(Int ms) {
  Long deadline = Deadline(ms);
  for (;;) {
    Int expected = 1;
    if (state_.compare_exchange_strong(expected, 0, std::memory_order_acquire)) return true;
    if (deadline >= 0 && NowNs() >= deadline) return false;
    FutexWait(state_, 0, deadline);
  }
}

} // namespace ZR
