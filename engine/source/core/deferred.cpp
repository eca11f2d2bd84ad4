/*
 * Collects calls in pending lists and runs them in passes. A pass swaps the pending lists with the
 * empty running ones, so calls added meanwhile land in lists it is not walking. The atomic count
 * lets runLocked skip the mutex when nothing waits, so each change to a pending list must update
 * it too.
 */
#include "core/deferred.h"

#include <cstring>

namespace ZR {

// Exchanges two whole lists; containers move as raw bytes, so nothing is copied.
template <typename T>
static void SwapLists(Memc<T>& a, Memc<T>& b) {
  alignas(Memc<T>) Byte temp[sizeof(Memc<T>)];
  std::memcpy(temp, static_cast<void*>(&a), sizeof(temp));
  std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(temp));
  std::memcpy(static_cast<void*>(&b), temp, sizeof(temp));
}

DeferredCallQueue& DeferredCallQueue::add(Func func) {
  if (func) {
    _pending_plain.New() = func;
    AtomicInc(_pending);
  }
  return *this;
}

DeferredCallQueue& DeferredCallQueue::add(UserFunc func, Ptr user) {
  if (func) {
    _pending_user.New() = UserCall{func, user};
    AtomicInc(_pending);
  }
  return *this;
}

DeferredCallQueue& DeferredCallQueue::addLocked(UserFunc func, Ptr user) {
  if (func) {
    MutexLocker locker(_lock);
    add(func, user);
  }
  return *this;
}

DeferredCallQueue& DeferredCallQueue::remove(UserFunc func, Ptr user) {
  if (func) {
    // Walks backwards so that closing the gap moves only entries already checked. Calls already
    // swapped into a running list are out of reach and still run.
    for (Int i = _pending_user.elms() - 1; i >= 0; i--) {
      const UserCall& call = _pending_user[i];
      if (call.func == func && call.user == user) {
        _pending_user.remove(i, true);
        AtomicDec(_pending);
      }
    }
  }
  return *this;
}

DeferredCallQueue& DeferredCallQueue::removeLocked(UserFunc func, Ptr user) {
  if (func) {
    MutexLocker locker(_lock);
    remove(func, user);
  }
  return *this;
}

void DeferredCallQueue::run() {
  SwapLists(_pending_plain, _running_plain);
  SwapLists(_pending_user, _running_user);
  // Reset before the calls run: a call queued by one of them counts from 0 again, and a later
  // reset would make runLocked overlook it.
  AtomicSet(_pending, 0);
  // Indexes, not pointers: the running lists stay put while their calls run,
  // but a call may still end up adding to the pending ones.
  for (Int i = 0; i < _running_plain.elms(); i++) _running_plain[i]();
  _running_plain.clear();
  for (Int i = 0; i < _running_user.elms(); i++) {
    UserCall call = _running_user[i];
    call.func(call.user);
  }
  _running_user.clear();
}

void DeferredCallQueue::runLocked() {
  if (!AtomicGet(_pending)) return;
  // Held for the whole pass, so other threads' Locked calls wait until the last function returns.
  MutexLocker locker(_lock);
  run();
}

DeferredCallQueue& DeferredCallQueue::del() {
  _pending_plain.del();
  _running_plain.del();
  _pending_user.del();
  _running_user.del();
  AtomicSet(_pending, 0);
  return *this;
}

} // namespace ZR
