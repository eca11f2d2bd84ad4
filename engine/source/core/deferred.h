#pragma once
// DeferredCallQueue: functions queued to run later on the owner's thread, at
// a fixed point of its frame. The lists are double-buffered: a pass runs what
// was queued before it started, and calls queued while it runs wait for the
// next pass. All plain calls of a pass run before all user calls of it.
//
// The owner's thread uses the plain operations; other threads use the Locked
// ones, which take the owner's lock (re-entrant, so a running call may queue
// further calls through them as well).

#include "core/mem_c.h"
#include "core/thread.h"

namespace ZR {

class DeferredCallQueue {
 public:
  using Func = void (*)();
  using UserFunc = void (*)(Ptr user);

  explicit DeferredCallQueue(Mutex& owner_lock) : _lock(owner_lock) {}
  DeferredCallQueue(const DeferredCallQueue&) = delete;
  DeferredCallQueue& operator=(const DeferredCallQueue&) = delete;

  DeferredCallQueue& add(Func func);  // a null function is ignored
  DeferredCallQueue& add(UserFunc func, Ptr user);
  DeferredCallQueue& addLocked(UserFunc func, Ptr user);
  // Removes every pending {func, user} pair, keeping the order of the rest.
  DeferredCallQueue& remove(UserFunc func, Ptr user);
  DeferredCallQueue& removeLocked(UserFunc func, Ptr user);

  void run();
  void runLocked();  // takes the lock only when something is pending

  DeferredCallQueue& del();  // empties and frees every list

 private:
  struct UserCall {
    UserFunc func;
    Ptr user;
  };

  Memc<Func> _pending_plain, _running_plain;
  Memc<UserCall> _pending_user, _running_user;
  Int _pending = 0;  // pending entries of both lists; read without the lock by runLocked
  Mutex& _lock;
};

} // namespace ZR
