#pragma once
// Map: the thread-safe keyed container for objects that are created on first
// request and then shared. Elements live at stable addresses in a pool; a
// separate array of element pointers sorted by key is binary searched.
// Missing elements are made by a create callback, guarded against re-entrant
// requests for the same key, and every access is serialised by the map's own
// recursive lock.
//
// Create callbacks may load resources that need the graphics device, so a
// thread that holds `DisplayLock` gives up all of its levels before it waits
// for a map and takes them back afterwards: no thread ever waits for a map
// while holding the display lock.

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
  Ptr find(CPtr key);            // null key or absent (or still loading): null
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

  void lock();
  void unlock();

 protected:
  // Element layout {data, key, Int flags}; the element address is the data address.
  void replaceClass(Int key_offset, Int flags_offset, Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del);

  Ptr keyOf(CPtr elm) const { return static_cast<Byte*>(const_cast<Ptr>(elm)) + _key_offset; }
  Int& flags(CPtr elm) const { return *reinterpret_cast<Int*>(static_cast<Byte*>(const_cast<Ptr>(elm)) + _flags_offset); }
  Bool search(CPtr key, Int& index) const {  // over the order, compare(searched key, element key)
    return _search ? _search(*this, key, index) : searchUntyped(key, index);
  }
  Bool searchUntyped(CPtr key, Int& index) const;
  // The typed map's own search, which calls its comparison without the
  // untyped callback's extra step; null: searchUntyped.
  Bool (*_search)(const _Map& map, CPtr key, Int& index) = nullptr;
  Int orderIndex(CPtr elm) const;           // position of a live element in the order, or -1
  void removeAt(Int i);                     // under the lock

  Int _display_dropped = 0;  // display-lock levels given up by `lock`, taken back by `unlock`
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
    if (compare) _search = &Search;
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
  // Keys are unique, so the bisection may narrow to the last key not above
  // the searched one without stopping on a match: the halving then takes no
  // branch the processor could mispredict on random keys.
  static Bool Search(const _Map& map, CPtr key, Int& index) {
    const Map& m = static_cast<const Map&>(map);
    const KEY& k = *static_cast<const KEY*>(key);
    auto at = [&](UInt i) -> const KEY& { return *reinterpret_cast<const KEY*>(static_cast<const Byte*>(m._order[i]) + KeyOffset); };
    UInt n = UInt(m._elms);
    if (!n) {
      index = 0;
      return false;
    }
    UInt lo = 0;
    while (n > 1) {
      UInt half = n / 2;
      lo = (m._key_compare(k, at(lo + half)) >= 0) ? lo + half : lo;
      n -= half;
    }
    Int r = m._key_compare(k, at(lo));
    index = Int(lo) + (r > 0);
    return r == 0;
  }

  Compare _key_compare;
};

} // namespace ZR
