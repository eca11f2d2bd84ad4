/*
 * Loads named resources on demand, shares each through a reference count and destroys it at once
 * or after a delay. A get looks the name up in an index sorted by file name, and on a miss
 * constructs an element in the pool, indexes it and runs the load function. A release that brings
 * the count to zero either destroys the element or queues it, and a per-frame update later empties
 * the queue of what is due. Index, pool and queue hold the same element pointers and change under
 * one lock, so an element must leave index and queue before its slot is freed.
 */
#include "core/cache.h"

#include "core/char.h"
#include "core/exit.h"
#include "core/fs.h"
#include "core/text.h"
#include "core/time.h"
#include "core/uid.h"
#include "core/util.h"

namespace ZR {

// The guarded form of every operation: a display lock held by the caller is
// handed over while the cache is locked, and taken back afterwards.
struct _Cache::Guard {
  _Cache& cache;
  Int display;
  // The display lock is let go before waiting for the cache; waiting with it held could deadlock
  // against a loader that owns the cache and wants the display.
  explicit Guard(_Cache& c) : cache(c), display(DisplayLock.unlockAll()) { cache._lock.lock(); }
  ~Guard() {
    cache._lock.unlock();
    DisplayLock.relock(display);
  }
};

static Dbl AppTime() { return Time.appTimeD(); }

_Cache::_Cache(CChar8* type_name, Int block_elms, Int elm_size, Int desc_offset, ElmFunc construct,
               ElmFunc destruct, LoadFunc load, Flt delay_remove_time)
    : _delay_remove_time(Max(delay_remove_time, 0.0f)),
      _type_name(type_name),
      _desc_offset(desc_offset),
      _construct(construct),
      _destruct(destruct),
      _order(sizeof(Ptr), nullptr, nullptr),
      // Elements are constructed and destructed here, not by the pool, so that
      // a destructor releasing other elements never meets a half-updated pool.
      _data(elm_size, block_elms, nullptr, nullptr),
      _delay_queue(sizeof(Ptr), nullptr, nullptr),
      _load(load) {}

_Cache::~_Cache() { del(); }

void _Cache::setLoadUser(LoadUserFunc fn, Ptr user) {
  _load_user = user;
  // callLoad prefers _load, so it has to be cleared for the user function to be reached.
  _load = nullptr;
  _load_user_fn = fn;
}

/******************************************************************************/
// Locking.

void _Cache::lock() {
  Int display = 0;
  // Only the outermost lock gives up the display lock; its level count is kept for the matching
  // unlock.
  if (!_lock.owned()) display = DisplayLock.unlockAll();
  _lock.lock();
  if (display) _relock_display = display;
}

void _Cache::unlock() {
  // Read out before the mutex is released, because the next owner may store its own count there.
  Int display = _relock_display;
  _relock_display = 0;
  _lock.unlock();
  if (_lock.owned()) _relock_display = display;  // still nested
  else DisplayLock.relock(display);
}

/******************************************************************************/
// The name index.

Bool _Cache::indexFind(CChar* name, Int& at) const {
  // Binary search; on a miss, at is where the name would be inserted. With a, c, e and the name d:
  // mid 1 gives lo 2, mid 2 gives hi 2, so at is 2.
  UInt lo = 0, hi = UInt(_order.elms());
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    Int c = ComparePath(name, desc(*static_cast<Ptr*>(_order[Int(mid)])).file(), case_sensitive);
    if (!c) {
      at = Int(mid);
      return true;
    }
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  at = Int(lo);
  return false;
}

void _Cache::indexAdd(Ptr data) {
  Int at;
  // The result is ignored on purpose: on a match the new element goes in beside its equal, so
  // equal names stay adjacent, which indexRemove relies on.
  indexFind(desc(data).file(), at);
  *static_cast<Ptr*>(_order.NewAt(at)) = data;
}

void _Cache::indexRemove(Ptr data) {
  Int at;
  if (!indexFind(desc(data).file(), at)) return;
  if (*static_cast<Ptr*>(_order[at]) != data) {
    // Another element under an equal name: look for this one among them.
    Int i = at;
    while (i > 0 && !ComparePath(desc(*static_cast<Ptr*>(_order[i - 1])).file(), desc(data).file(), case_sensitive)) i--;
    // From the first of the equal names forward, the pointer decides which entry is the right one.
    for (at = -1; i < _order.elms() && !ComparePath(desc(*static_cast<Ptr*>(_order[i])).file(), desc(data).file(), case_sensitive); i++)
      if (*static_cast<Ptr*>(_order[i]) == data) {
        at = i;
        break;
      }
    if (at < 0) return;
  }
  // The order must survive the removal, or the binary search would miss names.
  _order.remove(at, true);
}

Ptr _Cache::find(CChar* file, CChar* path) const {
  Int at;
  CChar* data_path = DataPath()();
  // Tried in turn: the file under the extra path, the name as given, and the name with the data
  // path cut off. The first hit wins, so a file under the extra path hides one of the same name
  // elsewhere.
  if (path && path[0] && !IsFullPath(file)) {
    CChar* p = RelativePath(path, data_path);
    if (p && p[0]) {
      Char merged[PathBufferElms];
      MergePath(merged, p, file);
      if (indexFind(merged, at)) return *static_cast<Ptr*>(_order[at]);
    }
  }
  if (indexFind(file, at)) return *static_cast<Ptr*>(_order[at]);
  if (!data_path[0]) return nullptr;
  CChar* after = AfterPath(file, data_path);
  if (after && indexFind(after, at)) return *static_cast<Ptr*>(_order[at]);
  return nullptr;
}

/******************************************************************************/
// Getting.

Bool _Cache::callLoad(Ptr data) {
  if (_load) return _load(data, desc(data).file);
  if (_load_user_fn) return _load_user_fn(data, desc(data).file, _load_user);
  return false;
}

Ptr _Cache::get(CChar* file, CChar* path, Bool counted) {
  if (!file || !file[0]) return nullptr;
  Guard guard(*this);
  if (Ptr data = find(file, path)) {
    CacheDesc& d = desc(data);
    // A load function that asks for its own resource, directly or through another, gets null here
    // instead of recursing without end.
    if (d.flags & CACHE_LOADING) return nullptr;
    if (counted) d.refs++;
    else d.flags |= CACHE_PERMANENT;
    return data;
  }

  Ptr data = _data.New();
  _construct(data);
  CacheDesc& d = desc(data);
  d.refs = counted ? 1 : 0;
  d.flags = (counted ? 0u : UInt(CACHE_PERMANENT)) | CACHE_LOADING;
  CChar* data_path = DataPath()();
  CChar* stored = RelativePath(file, data_path);
  if (!stored) stored = u"";

  // The element stays in the index while it loads: a nested lookup of the
  // same name finds it loading.
  if (path && path[0]) {
    Char merged[PathBufferElms];
    MergePath(merged, RelativePath(path, data_path), stored);
    d.file = merged;
    indexAdd(data);
    if (callLoad(data)) {
      desc(data).flags &= ~CACHE_LOADING;
      return data;
    }
    // Taken out before the name changes, since the index finds an element by its current name. The
    // second attempt reuses the same object, so a load function must cope with what a failed first
    // one left in it.
    indexRemove(data);
  }
  desc(data).file = stored;
  indexAdd(data);
  if (callLoad(data)) {
    desc(data).flags &= ~CACHE_LOADING;
    return data;
  }
  indexRemove(data);
  desc(data).flags &= ~CACHE_LOADING;
  desc(data).flags |= CACHE_PERMANENT;  // nothing may release it while it goes
  _destruct(data);
  _data.removeData(data);
  return nullptr;
}

Ptr _Cache::get(const UID& id, CChar* path, Bool counted) {
  if (!id.valid()) return nullptr;
  // 24 characters and the terminator; id() accepts just that length when decoding.
  Char name[25];
  return get(EncodeFileName(id, name), path, counted);
}

void _Cache::requireFailed(CChar* file, CChar* path) const {
  Str english = Str("Can't load ") + _type_name + " \"" + file + '"';
  Str polish = Str(u"Nie mo\u017cna wczyta\u0107 \"") + file + '"';
  Str text = LanguageText(english, LANG_POLISH, polish);
  if (path && path[0]) {
    Str english_path = Str("\nAdditional path \"") + path + '"';
    Str polish_path = Str(u"\nDodatkowa \u015bcie\u017cka \"") + path + '"';
    text += LanguageText(english_path, LANG_POLISH, polish_path);
  }
  Exit(text);
}

Ptr _Cache::require(CChar* file, CChar* path, Bool counted) {
  Ptr data = get(file, path, counted);
  // A null or empty name passes as null; a name that is still loading counts as a failure and ends
  // the program.
  if (!data && file && file[0]) requireFailed(file, path);
  return data;
}

Ptr _Cache::require(const UID& id, CChar* path, Bool counted) {
  if (!id.valid()) return nullptr;
  Char name[25];
  return require(EncodeFileName(id, name), path, counted);
}

Ptr _Cache::getExisting(CChar* file, CChar* path, Bool counted) {
  if (!file || !file[0]) return nullptr;
  Guard guard(*this);
  Ptr data = find(file, path);
  if (!data) return nullptr;
  CacheDesc& d = desc(data);
  if (d.flags & CACHE_LOADING) return nullptr;
  if (counted) d.refs++;
  else d.flags |= CACHE_PERMANENT;
  return data;
}

/******************************************************************************/
// References.

Bool _Cache::contains(CPtr data) {
  Guard guard(*this);
  return live(data) && !(desc(data).flags & CACHE_LOADING);
}

void _Cache::incRef(CPtr data) {
  Guard guard(*this);
  if (live(data)) desc(data).refs++;
}

void _Cache::destroy(Ptr data) {
  CacheDesc& d = desc(data);
  // A pointer left in the queue would be followed by processDelayed after the slot is freed.
  if (d.flags & CACHE_QUEUED) {
    for (Int i = _delay_queue.elms() - 1; i >= 0; i--)
      if (*static_cast<Ptr*>(_delay_queue[i]) == data) {
        _delay_queue.remove(i);  // the last entry fills the gap
        break;
      }
  }
  // Must come before the destructor, which destroys the file name the index search needs.
  indexRemove(data);
  d.flags = CACHE_PERMANENT;  // releases from its own destructor change nothing
  _destruct(data);
  _data.removeData(data);
}

void _Cache::decRef(CPtr cdata) {
  if (!cdata) return;
  Guard guard(*this);
  if (!live(cdata)) return;
  Ptr data = const_cast<Ptr>(cdata);
  CacheDesc& d = desc(data);
  // The extra count cancels the decrement below: with one reference, refs goes 1, 2, 1 and the
  // element stays. CACHE_KEPT limits the list to one reference per element; further releases count
  // down normally.
  if (_keep_list && !(d.flags & CACHE_KEPT) && GetThreadId() == _keep_thread) {
    // The reference being released passes to the keep list.
    d.refs++;
    d.flags |= CACHE_KEPT;
    *static_cast<Ptr*>(_keep_list->New()) = data;
  }
  if (--d.refs > 0 || (d.flags & CACHE_PERMANENT)) return;
  if (_delay_remove_time > 0 || AtomicGet(_delay_remove_counter) > 0 || (can_remove && !can_remove(data))) {
    // Set anew even when already queued, so the delay restarts with the last release: with a delay
    // of 5, releases at 100 and 103 make it due at 108.
    d.remove_time = _delay_remove_time + AppTime();
    if (!(d.flags & CACHE_QUEUED)) {
      d.flags |= CACHE_QUEUED;
      *static_cast<Ptr*>(_delay_queue.New()) = data;
    }
    return;
  }
  destroy(data);
}

CChar* _Cache::name(CPtr data, CChar* path) {
  Guard guard(*this);
  if (!live(data) || (desc(data).flags & CACHE_LOADING)) return nullptr;
  CChar* file = desc(data).file();
  if (path && path[0]) return RelativePath(file, RelativePath(path, DataPath()()));
  // Points into the element's own descriptor, so it is valid only while the element lives.
  return file;
}

UID _Cache::id(CPtr data) {
  Guard guard(*this);
  UID id;
  if (!live(data) || !desc(data).file.is()) return id;
  Char buf[PathBufferElms];
  CChar* base = GetBase(desc(data).file(), false, buf);
  if (!base || Length(base) != 24 || !DecodeFileName(base, id)) id.zero();
  return id;
}

void _Cache::setKeepList(_Memc* list) {
  Guard guard(*this);
  if (list == _keep_list) return;
  if (_keep_list)
    for (Int i = _keep_list->elms() - 1; i >= 0; i--) {
      Ptr data = *static_cast<Ptr*>((*_keep_list)[i]);
      // Lets a later list capture the element again. The references themselves are not released
      // here; they stay with the old list's owner.
      if (live(data)) desc(data).flags &= ~CACHE_KEPT;
    }
  _keep_list = list;
  _keep_thread = list ? GetThreadId() : 0;
}

void _Cache::del() {
  Guard guard(*this);
  _delay_queue.del();
  _order.del();
  // Elements go whatever their counts. The number is read again each pass because a destructor may
  // release, and so destroy, other elements of this cache.
  while (_data.elms()) {
    Ptr data = _data[_data.elms() - 1];
    desc(data).flags = CACHE_PERMANENT;
    _destruct(data);
    _data.removeData(data);
  }
  _data.del();
  _keep_list = nullptr;
  _keep_thread = 0;
}

/******************************************************************************/
// Delayed removal.

void _Cache::delayRemoveInc() { AtomicInc(_delay_remove_counter); }

void _Cache::delayRemoveDec() {
  // Only the decrement that ends the last hold goes on, and the counter is read again in case
  // another thread has started a new one.
  if (AtomicDec(_delay_remove_counter) == 1 && _delay_queue.elms() && AtomicGet(_delay_remove_counter) == 0 &&
      AppTime() >= _delay_remove_check)
    processDelayed(false);
}

void _Cache::update() {
  if (_delay_queue.elms() && AtomicGet(_delay_remove_counter) == 0 && AppTime() >= _delay_remove_check)
    processDelayed(false);
}

void _Cache::processDelayed(Bool all) {
  if (!_delay_queue.elms()) return;
  Guard guard(*this);
  Dbl now = AppTime();
  // The queue is scanned at most once per eighth of the delay: with a delay of 8, once per unit of
  // time, so an element may go up to about that much late.
  _delay_remove_check = _delay_remove_time * 0.125 + now;
  // Backwards, because removing an entry moves the last one into its place, and that one has
  // already been looked at.
  for (Int i = _delay_queue.elms() - 1; i >= 0; i--) {
    if (i >= _delay_queue.elms()) continue;  // a deletion released others meanwhile
    Ptr data = *static_cast<Ptr*>(_delay_queue[i]);
    CacheDesc& d = desc(data);
    // With all set the due time is ignored, but elements in use are still kept by the test below.
    if (!all && now < d.remove_time) continue;
    _delay_queue.remove(i);
    d.flags &= ~CACHE_QUEUED;
    if (d.refs != 0 || (d.flags & CACHE_PERMANENT)) continue;  // taken again: stays loaded
    destroy(data);
  }
}

/******************************************************************************/

constinit _Cache* CacheFrameUpdates[Int(CacheFrameSlot::Num)] = {};

void UpdateCaches() {
  for (_Cache* cache : CacheFrameUpdates)
    if (cache) cache->update();
}

CacheFrameEntry::CacheFrameEntry(CacheFrameSlot slot, _Cache& cache) : _slot(slot) {
  CacheFrameUpdates[Int(slot)] = &cache;
}

// UpdateCaches skips null slots, so a destroyed cache is no longer touched.
CacheFrameEntry::~CacheFrameEntry() { CacheFrameUpdates[Int(_slot)] = nullptr; }

} // namespace ZR
