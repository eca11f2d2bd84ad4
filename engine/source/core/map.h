#pragma once
// Map: the thread-safe keyed container for objects that are created on first
// request and then shared. Elements live at stable addresses in a pool; a
// separate array of element pointers sorted by key is binary searched.
// Missing elements are made by a create callback, guarded against re-entrant
// requests for the same key, and every access is serialised by the map's own
// recursive lock.
//
// A new key's pointer is moved into its place in the order (one memmove of
// the pointers after it, half the map on average), and nothing else in an
// insert grows with the map: look-ups stay a bisection over one array,
// and a map of many thousands of keys built in random order pays for that
// move (a binary tree would link a node instead).
//
// Create callbacks may load resources that need the graphics device, so a
// thread that holds `DisplayLock` gives up all of its levels before it waits
// for a map and takes them back afterwards: no thread ever waits for a map
// while holding the display lock.

#include <type_traits>

#include "core/mem_x.h"
#include "core/thread.h"

namespace ZR {

struct _Map {
  using CreateFunc = Callback<Bool(Ptr data, CPtr key, Ptr user)>;  // builds a new element's data; false: failed
  using CopyKeyFunc = void (*)(Ptr dest, CPtr src);

  static constexpr Int Loading = 2;  // flag: the element's create callback is still running

  _Map(Int block_elms, CompareFunc compare, CreateFunc create, Ptr user, CopyKeyFunc copy_key);
  ~_Map() { del(); }
  _Map(const _Map&) = delete;
  _Map& operator=(const _Map&) = delete;

  // Each of these takes the map lock (with the display-lock hand-over).
  Ptr find(CPtr key) {           // null key or absent (or still loading): null
    if (!key) return nullptr;
    lock();
    Int i;
    Ptr elm = (search(key, i) && !(flags(_order[i]) & Loading)) ? _order[i] : nullptr;
    unlock();
    return elm;
  }
  Ptr get(CPtr key);             // find, else create
  Ptr operator()(CPtr key);      // get; failing to create is fatal
  Bool containsData(CPtr data);  // a live, fully created element of this map
  void remove(Int i);            // the i-th element in key order
  void removeData(CPtr data);
  void removeKey(CPtr key);
  Bool replaceKey(CPtr src_key, CPtr dest_key);
  void clear();                  // memory kept
  void del();                    // memory released

  // No lock: callers that iterate hold the map with lock()/unlock().
  Int elms() const { return _elms; }
  Ptr operator[](Int i) const { return _order[i]; }  // data of the i-th element in key order
  CPtr key(Int i) const { return keyOf(_order[i]); }

  // The display lock is given up, every level of it, only by the outermost
  // lock of this thread: a thread that already holds the map waits for
  // nobody. Inline, as every operation takes the lock once.
  void lock() {
    Int dropped = (DisplayLock.owned() && !_lock.owned()) ? DisplayLock.unlockAll() : 0;
    _lock.lock();
    if (dropped) _display_dropped = dropped;
  }
  void unlock() {
    Int dropped = _display_dropped;
    _display_dropped = 0;
    _lock.unlock();
    if (dropped) {
      if (_lock.owned()) _display_dropped = dropped;  // nested: the outer unlock takes it back
      else DisplayLock.relock(dropped);
    }
  }

 protected:
  // Element layout {data, key, Int flags}; the element address is the data address.
  void replaceClass(Int key_offset, Int flags_offset, Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);

  Ptr keyOf(CPtr elm) const { return static_cast<Byte*>(const_cast<Ptr>(elm)) + _key_offset; }
  Int& flags(CPtr elm) const { return *reinterpret_cast<Int*>(static_cast<Byte*>(const_cast<Ptr>(elm)) + _flags_offset); }
  Bool search(CPtr key, Int& index) const {  // over the order, compare(searched key, element key)
    return _search ? _search(*this, key, index) : searchUntyped(key, index);
  }
  Bool searchUntyped(CPtr key, Int& index) const;
  // The typed map's own search, which calls its comparison on the key type
  // (inline when the map was given it as a function object); null:
  // searchUntyped.
  Bool (*_search)(const _Map& map, CPtr key, Int& index) = nullptr;
  Int orderIndex(CPtr elm) const;           // position of a live element in the order, or -1
  void removeAt(Int i);                     // under the lock

  Int _display_dropped = 0;  // display-lock levels given up by `lock`, taken back by `unlock`
  UInt _removals = 0;        // counts every removal (clear and del too): get's sign that its element may be gone
  Int _elms = 0;
  Int _key_offset = 0;
  Int _flags_offset = 0;
  Int _data_size = 0;
  Ptr* _order = nullptr;
  UInt _order_max = 0;
  _Memx _elements;
  Mutex _lock;
  Ptr _user = nullptr;
  CompareFunc _compare;
  CreateFunc _create;
  CopyKeyFunc _copy_key = nullptr;
};

template <typename KEY, typename DATA>
struct Map : _Map {
  using Compare = Int (*)(const KEY& a, const KEY& b);
  using Create = Bool (*)(DATA& data, const KEY& key, Ptr user);

  explicit Map(Compare compare, Create create = nullptr, Ptr user = nullptr, Int block_elms = 64)
      : _Map(block_elms, compare, create, user, &CopyKey), _key_compare(compare) {
    MutexLocker locker(_lock);
    replaceClass(KeyOffset, FlagsOffset, ElmSize, block_elms, &Construct, &Destruct);
    if (compare) _search = &Search<Stored>;
  }
  // The comparison as a function object (a lambda without captures, say):
  // the search calls it inline at each probe instead of through a pointer.
  template <typename C>
    requires(std::is_empty_v<C> && std::is_default_constructible_v<C> &&
             requires(const KEY& k) { Int(C{}(k, k)); })
  explicit Map(C, Create create = nullptr, Ptr user = nullptr, Int block_elms = 64)
      : Map(&Through<C>, create, user, block_elms) {
    _search = &Search<C>;
  }

  DATA* find(const KEY& key) { return static_cast<DATA*>(_Map::find(&key)); }
  DATA* get(const KEY& key) { return static_cast<DATA*>(_Map::get(&key)); }
  DATA& operator()(const KEY& key) { return *static_cast<DATA*>(_Map::operator()(&key)); }
  Bool containsData(const DATA* data) { return _Map::containsData(data); }
  void removeData(const DATA* data) { _Map::removeData(data); }
  void removeKey(const KEY& key) { _Map::removeKey(&key); }
  Bool replaceKey(const KEY& src_key, const KEY& dest_key) {
    // Either key may be one of the map's own: work on copies.
    KEY src = src_key, dest = dest_key;
    return _Map::replaceKey(&src, &dest);
  }

  DATA& operator[](Int i) const { return *static_cast<DATA*>(_Map::operator[](i)); }
  const KEY& key(Int i) const { return *static_cast<const KEY*>(_Map::key(i)); }

 private:
  static constexpr Int AlignUp(size_t x, size_t a) { return Int((x + a - 1) / a * a); }
  static constexpr Int KeyOffset = AlignUp(sizeof(DATA), alignof(KEY));
  static constexpr Int FlagsOffset = AlignUp(KeyOffset + sizeof(KEY), alignof(Int));
  static constexpr Int ElmSize = FlagsOffset + Int(sizeof(Int));
  static_assert(alignof(DATA) <= _Memx::HeaderSize && alignof(KEY) <= _Memx::HeaderSize);

  static void Construct(Ptr elm) {
    new (elm) DATA;
    new (static_cast<Byte*>(elm) + KeyOffset) KEY;
  }
  static void Destruct(Ptr elm) {
    reinterpret_cast<KEY*>(static_cast<Byte*>(elm) + KeyOffset)->~KEY();
    static_cast<DATA*>(elm)->~DATA();
  }
  static void CopyKey(Ptr dest, CPtr src) { *static_cast<KEY*>(dest) = *static_cast<const KEY*>(src); }
  template <typename C> static Int Through(const KEY& a, const KEY& b) { return C{}(a, b); }
  struct Stored {};  // the comparison kept in _key_compare

  // The bisection of the untyped search, on the key type: it stops on a
  // match, and its branches let the processor run ahead into the next probe
  // (a branchless halving waits for each probe's two loads).
  template <typename C> static Bool Search(const _Map& map, CPtr key, Int& index) {
    const Map& m = static_cast<const Map&>(map);
    const KEY& k = *static_cast<const KEY*>(key);
    UInt lo = 0, hi = UInt(m._elms);
    while (lo < hi) {
      UInt mid = (lo + hi) / 2;
      const KEY& at = *reinterpret_cast<const KEY*>(static_cast<const Byte*>(m._order[mid]) + KeyOffset);
      Int r;
      if constexpr (std::is_same_v<C, Stored>) r = m._key_compare(k, at);
      else r = Int(C{}(k, at));
      if (r == 0) {
        index = Int(mid);
        return true;
      }
      if (r < 0) hi = mid;
      else lo = mid + 1;
    }
    index = Int(lo);
    return false;
  }

  Compare _key_compare;
};

} // namespace ZR
