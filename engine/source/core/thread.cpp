#include "core/thread.h"
#include "core/global_order.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/mem_b.h"
#include "core/mem_x.h"
#include "core/memory.h"
#include "core/process.h"

namespace ZR {

/******************************************************************************/
// Thread ids and futex waits.

constinit thread_local UInt ThreadIdCached = 0;

UInt ThreadIdFill() { return ThreadIdCached = UInt(::gettid()); }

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

constinit Mutex DisplayLock ZR_GLOBAL(DisplayLock);
ZR_GLOBAL_MARK(DisplayLock);

void Mutex::release() {
  if (OuterHook hook = outer_hook_.load(std::memory_order_acquire)) hook(false);
  count_ = 0;
  owner_.store(0, std::memory_order_relaxed);
  section_.unlock();
}

Bool Mutex::tryLock() {
  if (!created_) return true;
  if (owned()) { ++count_; return true; }
  if (!section_.try_lock()) return false;
  taken(GetThreadId());
  return true;
}

Int Mutex::lockCount() const { return owned() ? count_ : 0; }

Int Mutex::unlockAll() {
  if (!created_ || !owned()) return 0;
  Int levels = count_;
  release();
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


/******************************************************************************/
// Thread

// glibc carves a thread's static TLS out of its stack. The thread checker's
// runtime keeps about 0.8 MB of state per thread there, which would leave
// the world's loader too little for a mesh weld's buffers.
#if defined(__SANITIZE_THREAD__)
static constexpr size_t ThreadStackSize = 2 * 1048576;
#else
static constexpr size_t ThreadStackSize = 1048576;
#endif
static_assert(sizeof(pthread_t) == sizeof(unsigned long), "the thread handle is kept as an unsigned long");

static Int NiceOffset(Int priority) { return -5 * priority; }  // -2..2 -> +10..-10

static void SetNice(UInt id, Int nice) {
  if (id) setpriority(PRIO_PROCESS, id_t(id), nice);  // may be refused (raising needs the right); then it stays
}

struct ThreadEntry {
  static void* main(void* param) {
    Thread& t = *static_cast<Thread*>(param);
    SetFPUMode();
    UInt id = GetThreadId();
    if (t.start_nice_ != t.base_nice_) SetNice(id, t.start_nice_);
    t.id_.store(id, std::memory_order_release);
    for (;;) {
      // Created paused, or paused on request: wait here until resumed. The
      // flag goes up before the request is taken, so a resume that races
      // with it either cancels the request or clears the flag afterwards.
      while (t.suspended_.load(std::memory_order_acquire)) FutexWait(t.suspended_, 1, -1);
      if (t.stop_.load(std::memory_order_relaxed)) break;
      if (t.pause_.load(std::memory_order_relaxed)) {
        t.suspended_.store(1, std::memory_order_seq_cst);
        if (!t.pause_.exchange(false)) t.suspended_.store(0, std::memory_order_relaxed);
        continue;
      }
      if (!t.func_(t)) break;
    }
    t.active_.store(0, std::memory_order_release);
    FutexWake(t.active_, INT_MAX);
    return nullptr;
  }
};

void Thread::clear() {
  user = nullptr;
  stop_ = false;
  pause_ = false;
  active_ = 0;
  suspended_ = 0;
  id_ = 0;
  priority_ = 0;
  base_nice_ = 0;
  start_nice_ = 0;
  has_handle_ = false;
  handle_ = 0;
  func_ = nullptr;
}

void Thread::wakeFromPause() {
  if (suspended_.exchange(0, std::memory_order_release)) FutexWake(suspended_, 1);
}

Bool Thread::create(Func func, Ptr user, Int priority, Bool paused) {
  del();
  if (!func) return true;
  func_ = func;
  this->user = user;
  priority_ = Mid(priority, -2, 2);
  errno = 0;
  base_nice_ = getpriority(PRIO_PROCESS, id_t(GetThreadId()));  // the new thread starts with the creator's
  if (errno) base_nice_ = 0;
  start_nice_ = base_nice_ + NiceOffset(priority_);
  active_ = 1;
  suspended_ = 1;

  pthread_attr_t attr;
  pthread_t handle;
  Bool ok = pthread_attr_init(&attr) == 0;
  if (ok) {
    pthread_attr_setstacksize(&attr, ThreadStackSize);
    ok = pthread_create(&handle, &attr, ThreadEntry::main, this) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!ok) { clear(); return false; }
  has_handle_ = true;
  handle_ = handle;
  if (!paused) resume();
  return true;
}

void Thread::stop() {
  if (!active()) return;
  stop_ = true;
  pause_ = false;
  wakeFromPause();
}

void Thread::pause() {
  if (active()) pause_ = true;
}

void Thread::resume() {
  if (!active()) return;
  pause_ = false;
  wakeFromPause();
}

Bool Thread::wait(Int ms) {
  if (!active()) return true;
  pause_ = false;
  wakeFromPause();
  Long deadline = Deadline(ms);
  while (active_.load(std::memory_order_acquire)) {
    if (deadline >= 0 && NowNs() >= deadline) return false;
    FutexWait(active_, 1, deadline);
  }
  return true;
}

Bool Thread::del(Int ms) {
  if (!has_handle_) return true;
  if (active()) {
    stop_ = true;
    pause_ = false;
    wakeFromPause();
    if (priority_ < 0) {
      priority_ = 0;
      SetNice(id_.load(std::memory_order_acquire), base_nice_);
    }
    if (!wait(ms)) return false;  // still running: it keeps its stop flag and this object
  }
  pthread_join(pthread_t(handle_), nullptr);
  clear();
  return true;
}

/******************************************************************************/
// WorkerPool

struct WorkerPool::Worker {
  Thread thread;
  ThreadEvent wake;
  std::atomic<UInt> job{0};  // number of the job this worker was last woken for
  WorkerPool* pool = nullptr;
  Int index = 0;

  static Bool Func(Thread& thread) {
    Worker& w = *static_cast<Worker*>(thread.user);
    w.wake.wait(-1);
    if (thread.wantStop()) return false;
    w.pool->work(w.job.load(std::memory_order_acquire), w.index);
    return true;
  }

  void start() { thread.create(Func, this); }  // a worker that cannot start stays empty and takes nothing

  ~Worker() {
    thread.stop();
    wake.signal();
    thread.del();
  }
};

void WorkerPool::create(Int threads) {
  del();
  setThreads(threads);
}

void WorkerPool::setThreads(Int n) {
  MutexLocker guard(process_lock_);
  n = Max(n, 0);
  if (n == worker_count_) return;
  for (Int i = worker_count_ - 1; i >= n; i--) delete workers_[i];
  Worker** workers = n ? static_cast<Worker**>(Alloc(Int(sizeof(Worker*)) * n)) : nullptr;
  Int kept = Min(n, worker_count_);
  for (Int i = 0; i < kept; i++) workers[i] = workers_[i];
  for (Int i = kept; i < n; i++) {
    workers[i] = new Worker;
    workers[i]->pool = this;
    workers[i]->index = i;
  }
  Free(workers_);
  workers_ = workers;
  worker_count_ = n;
  for (Int i = n - 1; i >= kept; i--) workers_[i]->start();
}

void WorkerPool::del() {
  setThreads(0);
  MutexLocker guard(process_lock_);
  func_ = nullptr;
  elm_func_ = nullptr;
  user_ = data_ = nullptr;
  source_ = nullptr;
  elm_size_ = 0;
  pointers_ = false;
}

Int WorkerPool::threadsFor(Int elms, Int max_threads) const {
  Int threads = (max_threads < 0) ? worker_count_ : Min(worker_count_ + 1, max_threads);
  return Min(threads, elms);
}

void WorkerPool::item(Int i, Int thread_index) {
  if (func_) { func_(i, user_, thread_index); return; }
  Ptr elm = source_ ? source_(data_, i) : static_cast<Byte*>(data_) + Long(i) * elm_size_;
  if (pointers_) elm = *static_cast<Ptr*>(elm);
  elm_func_(elm, user_, thread_index);
}

// The pool whose job items the calling thread is running, with its thread
// index there. A job function that starts a job of the same pool runs it on
// its own thread: the pool's lock is held by the outer caller, which waits for
// this item, and its workers are busy with the outer job.
static thread_local const WorkerPool* JobPool = nullptr;
static thread_local Int JobThreadIndex = 0;

struct JobScope {
  const WorkerPool* pool;
  Int index;
  JobScope(const WorkerPool* p, Int i) : pool(JobPool), index(JobThreadIndex) { JobPool = p; JobThreadIndex = i; }
  ~JobScope() { JobPool = pool; JobThreadIndex = index; }
};

Bool WorkerPool::nested(Int& thread_index) const {
  if (JobPool != this) return false;
  thread_index = JobThreadIndex;
  return true;
}

// Claims runs of items of job `serial` and runs them. A thread that arrives
// after its job has ended finds another job number (or nothing left) and
// takes nothing. Returns the number of items run.
//
// A claim takes a 64th of what is left (at least one item), the next items
// in order: one item a claim made the threads pass the counter's cache line
// between cores at every item, and write neighbouring results from different
// cores, so that two cores ran a loop of light items slower than one. The
// runs shrink as the job drains, so the threads still finish together.
Int WorkerPool::work(UInt serial, Int thread_index) {
  JobScope scope(this, thread_index);
  Int processed = 0;
  ULong v = left_.load(std::memory_order_acquire);
  for (;;) {
    Int left = Int(UInt(v));
    if (UInt(v >> 32) != serial || left <= 0) break;
    Int take = Max(1, left / 64);
    if (!left_.compare_exchange_weak(v, v - ULong(take), std::memory_order_acquire)) continue;
    for (Int i = elms_ - left, end = i + take; i < end; i++) item(i, thread_index);
    processed += take;
    v = left_.load(std::memory_order_acquire);
  }
  if (processed) {
    done_.fetch_add(processed, std::memory_order_release);
    finished_.signal();
  }
  return processed;
}

void WorkerPool::run(Int elms, Int threads) {
  UInt serial = ++serial_;
  elms_ = elms;
  done_.store(0, std::memory_order_relaxed);
  left_.store((ULong(serial) << 32) | UInt(elms), std::memory_order_release);
  for (Int k = threads - 2; k >= 0; k--) {
    workers_[k]->job.store(serial, std::memory_order_release);
    workers_[k]->wake.signal();
  }
  work(serial, threads - 1);
  while (done_.load(std::memory_order_acquire) < elms) finished_.wait(-1);
  left_.store(ULong(serial) << 32, std::memory_order_relaxed);
  elms_ = 0;
  done_.store(0, std::memory_order_relaxed);
  func_ = nullptr;
  elm_func_ = nullptr;
  source_ = nullptr;
  data_ = nullptr;
}

void WorkerPool::process(Int elms, IndexFunc func, Ptr user, Int max_threads) {
  if (!func) return;
  Int index = 0;
  Bool inner = nested(index);
  MutexLockerOpt guard(process_lock_, !inner);
  Int threads = inner ? 1 : threadsFor(elms, max_threads);
  if (threads < 2) {
    for (Int i = 0; i < elms; i++) func(i, user, index);
    return;
  }
  func_ = func;
  user_ = user;
  run(elms, threads);
}

void WorkerPool::processData(Ptr data, Int elms, Int elm_size, ElmFunc func, Ptr user, Int max_threads,
                             Bool pointers) {
  if (!func || !data) return;
  Int index = 0;
  Bool inner = nested(index);
  MutexLockerOpt guard(process_lock_, !inner);
  Int threads = inner ? 1 : threadsFor(elms, max_threads);
  if (threads < 2) {
    for (Int i = 0; i < elms; i++) {
      Ptr elm = static_cast<Byte*>(data) + Long(i) * elm_size;
      func(pointers ? *static_cast<Ptr*>(elm) : elm, user, index);
    }
    return;
  }
  elm_func_ = func;
  user_ = user;
  data_ = data;
  elm_size_ = elm_size;
  pointers_ = pointers;
  run(elms, threads);
}

void WorkerPool::processData(Ptr container, ElmSource source, Int elms, ElmFunc func, Ptr user, Int max_threads,
                             Bool pointers) {
  if (!func || !source) return;
  Int index = 0;
  Bool inner = nested(index);
  MutexLockerOpt guard(process_lock_, !inner);
  Int threads = inner ? 1 : threadsFor(elms, max_threads);
  if (threads < 2) {
    for (Int i = 0; i < elms; i++) {
      Ptr elm = source(container, i);
      func(pointers ? *static_cast<Ptr*>(elm) : elm, user, index);
    }
    return;
  }
  elm_func_ = func;
  user_ = user;
  data_ = container;
  source_ = source;
  pointers_ = pointers;
  run(elms, threads);
}

void WorkerPool::processData(_Memb& data, ElmFunc func, Ptr user, Int max_threads, Bool pointers) {
  processData(&data, [](Ptr c, Int i) { return (*static_cast<_Memb*>(c))[i]; }, data.elms(), func, user, max_threads,
              pointers);
}

void WorkerPool::processData(_Memx& data, ElmFunc func, Ptr user, Int max_threads, Bool pointers) {
  processData(&data, [](Ptr c, Int i) { return (*static_cast<_Memx*>(c))[i]; }, data.elms(), func, user, max_threads,
              pointers);
}

/******************************************************************************/
// ReadWriteLock

ReadWriteLock::~ReadWriteLock() { Free(readers_); }

Int ReadWriteLock::findReader(UInt thread_id) const {
  for (Int i = reader_count_ - 1; i >= 0; i--)
    if (readers_[i].thread_id == thread_id) return i;
  return -1;
}

void ReadWriteLock::enterRead() {
  UInt self = GetThreadId();
  if (AtomicGet(reader_count_) > 0) {  // a nested read never waits, not even for a waiting writer
    MutexLocker guard(internal_);
    Int i = findReader(self);
    if (i >= 0) { readers_[i].count++; return; }
  }
  MutexLocker pass(write_);  // waits while a writer holds it
  MutexLocker guard(internal_);
  if (reader_count_ == reader_capacity_) {
    Int capacity = Max(4, reader_capacity_ * 2);
    Ptr grown = readers_;
    Realloc(grown, capacity * Int(sizeof(Reader)), reader_count_ * Int(sizeof(Reader)));
    readers_ = static_cast<Reader*>(grown);
    reader_capacity_ = capacity;
  }
  readers_[reader_count_] = {self, 1};
  AtomicInc(reader_count_);
}

void ReadWriteLock::leaveRead() {
  MutexLocker guard(internal_);
  Int i = findReader(GetThreadId());
  if (i < 0) return;
  if (--readers_[i].count <= 0) {
    readers_[i] = readers_[reader_count_ - 1];
    AtomicDec(reader_count_);
  }
  released_.signal();
}

void ReadWriteLock::enterWrite() {
  write_.lock();
  UInt self = GetThreadId();
  for (;;) {
    Bool others = false;
    {
      MutexLocker guard(internal_);
      for (Int i = 0; i < reader_count_; i++)
        if (readers_[i].thread_id != self) { others = true; break; }
    }
    if (!others) return;
    released_.wait(-1);
  }
}

void ReadWriteLock::leaveWrite() { write_.unlock(); }

} // namespace ZR
