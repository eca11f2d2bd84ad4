#pragma once
// Resource caches: every loadable asset is loaded once and shared through a
// named, reference-counted cache, one per resource type. Users hold counted
// handles (`CachePtr`); an object whose last reference goes is unloaded at
// once or queued and unloaded a little later. A required resource that
// cannot be loaded ends the program.
//
// Every operation may run on any thread. A thread that holds the display
// lock hands it over while it waits for a cache and while a load function
// runs, so loaders may take the display lock themselves.

#include "core/callback.h"
#include "core/global_order.h"
#include "core/mem_c.h"
#include "core/mem_x.h"
#include "core/str.h"
#include "core/thread.h"

namespace ZR {

struct UID;

enum CACHE_ELM_FLAG : UInt {
  CACHE_LOADING = 2,    // the load function runs: lookups treat the element as absent
  CACHE_PERMANENT = 4,  // taken without counting: never removed while the cache exists
  CACHE_QUEUED = 8,     // waiting in the delayed-removal queue
  CACHE_KEPT = 16,      // held by the current keep list
};

// The descriptor that follows each element's object.
struct CacheDesc {
  Str file;
  UInt flags = 0;
  Int refs = 0;
  Dbl remove_time = 0;  // application time at which a queued element is due
};

// The untyped core of `Cache`; the template only adds the element type.
class _Cache {
 public:
  // Made from these forms or from the same over the element type.
  using LoadFunc = Callback<Bool(Ptr data, const Str& file)>;
  using LoadUserFunc = Callback<Bool(Ptr data, const Str& file, Ptr user)>;
  using CanRemoveFunc = Bool (*)(CPtr data);

  ~_Cache();
  _Cache(const _Cache&) = delete;
  _Cache& operator=(const _Cache&) = delete;

  Bool case_sensitive = false;
  CanRemoveFunc can_remove = nullptr;  // veto on immediate removal

  void lock();    // a group of operations; pairs with unlock on one thread
  void unlock();

  Bool contains(CPtr data);
  void incRef(CPtr data);
  void decRef(CPtr data);
  CChar* name(CPtr data, CChar* path = nullptr);
  UID id(CPtr data);
  Int elms() const { return _order.elms(); }  // under lock(); name order
  void del();

  void delayRemoveInc();
  void delayRemoveDec();
  void update();  // once a frame
  void processDelayed(Bool all = false);
  Flt delayRemoveTime() const { return _delay_remove_time; }
  CChar8* typeName() const { return _type_name; }
  Int blockElms() const { return Int(_data.blockElms()); }

 protected:
  _Cache(CChar8* type_name, Int block_elms, Int elm_size, Int desc_offset, ElmFunc construct, ElmFunc destruct,
         LoadFunc load, Flt delay_remove_time);

  Ptr get(CChar* file, CChar* path, Bool counted);
  Ptr get(const UID& id, CChar* path, Bool counted);
  Ptr require(CChar* file, CChar* path, Bool counted);
  Ptr require(const UID& id, CChar* path, Bool counted);
  Ptr getExisting(CChar* file, CChar* path, Bool counted);
  Ptr at(Int i) const { return *static_cast<Ptr*>(_order[i]); }
  void setLoadUser(LoadUserFunc fn, Ptr user);
  void setKeepList(_Memc* list);

 private:
  struct Guard;
  Int _relock_display = 0;  // display-lock levels released by lock()
  Int _delay_remove_counter = 0;
  Flt _delay_remove_time = 0;
  Dbl _delay_remove_check = 0;
  CChar8* _type_name;
  Int _desc_offset;
  ElmFunc _construct, _destruct;
  _Memc _order;       // element pointers sorted by file name
  _Memx _data;        // the elements: the object, then its descriptor
  _Memc _delay_queue; // element pointers
  _Memc* _keep_list = nullptr;
  UInt _keep_thread = 0;
  Mutex _lock;
  Ptr _load_user = nullptr;
  LoadFunc _load;
  LoadUserFunc _load_user_fn;

  CacheDesc& desc(CPtr data) const { return *reinterpret_cast<CacheDesc*>(static_cast<Byte*>(const_cast<Ptr>(data)) + _desc_offset); }
  Bool live(CPtr data) const { return data && _data.validIndex(data) >= 0; }
  Bool indexFind(CChar* name, Int& at) const;
  Ptr find(CChar* file, CChar* path) const;
  void indexAdd(Ptr data);
  void indexRemove(Ptr data);
  Bool callLoad(Ptr data);
  void destroy(Ptr data);  // out of index and queue, destructed, slot freed
  [[noreturn]] void requireFailed(CChar* file, CChar* path) const;
};

// A cache of resources of type T. load (or the bound loader) fills a freshly
// constructed T from a name and returns whether it succeeded.
template <typename T>
class Cache : public _Cache {
 public:
  static_assert(alignof(T) <= 16, "cache elements are 16-byte aligned");

  explicit Cache(CChar8* type_name, Int block_elms = 64, Bool (*load)(T& data, const Str& file) = nullptr,
                 Flt delay_remove_time = 0)
      : _Cache(type_name, block_elms, Int(DescOffset + sizeof(CacheDesc)), Int(DescOffset), Construct, Destruct,
               load, delay_remove_time) {}

  void setLoadUser(Bool (*fn)(T& data, const Str& file, Ptr user), Ptr user) {
    _Cache::setLoadUser(fn, user);
  }

  // Null for a null or empty name, an element still loading, or a failed load.
  // counted: one reference more; not counted: the element becomes permanent.
  T* get(CChar* file, CChar* path = nullptr, Bool counted = true) { return static_cast<T*>(_Cache::get(file, path, counted)); }
  T* get(const UID& id, CChar* path = nullptr, Bool counted = true) { return static_cast<T*>(_Cache::get(id, path, counted)); }
  // As get, but a non-empty name that can not be delivered ends the program.
  T* require(CChar* file, CChar* path = nullptr, Bool counted = true) { return static_cast<T*>(_Cache::require(file, path, counted)); }
  T* require(const UID& id, CChar* path = nullptr, Bool counted = true) { return static_cast<T*>(_Cache::require(id, path, counted)); }
  T* getExisting(CChar* file, CChar* path = nullptr, Bool counted = true) { return static_cast<T*>(_Cache::getExisting(file, path, counted)); }
  T* operator[](Int i) const { return static_cast<T*>(at(i)); }  // under lock(); name order

  // References released on this thread pass to the list instead (the list's
  // owner releases them later). Null ends the capture.
  void setKeepList(Memc<T*>* list) { _Cache::setKeepList(list); }

 private:
  static constexpr size_t DescOffset = (sizeof(T) + alignof(CacheDesc) - 1) / alignof(CacheDesc) * alignof(CacheDesc);
  static void Construct(Ptr elm) {
    new (elm) T;
    new (static_cast<Byte*>(elm) + DescOffset) CacheDesc;
  }
  static void Destruct(Ptr elm) {
    static_cast<T*>(elm)->~T();
    reinterpret_cast<CacheDesc*>(static_cast<Byte*>(elm) + DescOffset)->~CacheDesc();
  }
};

// A counted handle bound to one global cache: copying counts a reference,
// destroying or clearing releases one. A handle built before its cache, or
// destroyed after it, finds the cache's alive flag down and leaves it alone.
template <typename T, Cache<T>& C>
class CachePtr {
 public:
  CachePtr() {}
  CachePtr(const CachePtr& p) : _data(p._data) { incRef(_data); }
  ~CachePtr() { clear(); }
  CachePtr& operator=(const CachePtr& p) {
    if (p._data != _data) {
      decRef(_data);
      _data = p._data;
      incRef(_data);
    }
    return *this;
  }
  CachePtr& clear() {
    decRef(_data);
    _data = nullptr;
    return *this;
  }
  // A counted reference to data, an element of the cache (anything else is
  // held without counting); nothing changes when it is already held.
  CachePtr& operator=(T* data) {
    if (data != _data) {
      incRef(data);
      decRef(_data);
      _data = data;
    }
    return *this;
  }
  // The new resource is taken before the old one is released, so requiring
  // what is already held never unloads it.
  CachePtr& require(const Str& file, CChar* path = nullptr) {
    T* old = _data;
    _data = C.require(file(), path, true);
    decRef(old);
    return *this;
  }
  CachePtr& require(const UID& id, CChar* path = nullptr) {
    T* old = _data;
    _data = C.require(id, path, true);
    decRef(old);
    return *this;
  }
  CachePtr& get(const Str& file, CChar* path = nullptr) {
    T* old = _data;
    _data = C.get(file(), path, true);
    decRef(old);
    return *this;
  }

  T* operator()() const { return _data; }
  T* operator->() const { return _data; }
  T& operator*() const { return *_data; }
  explicit operator Bool() const { return _data != nullptr; }
  Bool operator==(const CachePtr& p) const { return _data == p._data; }

 private:
  T* _data = nullptr;

  static void incRef(T* data) {
    if (data && AliveOf<C>()) C.incRef(data);
  }
  static void decRef(T* data) {
    if (data && AliveOf<C>()) C.decRef(data);
  }
};
template <typename T, Cache<T>& C> struct IsRelocatable<CachePtr<T, C>> : std::true_type {};

/******************************************************************************/
// The caches updated once a frame, in this order: the frame's update calls
// UpdateCaches, which releases what their queues hold once it is due. Each
// of these caches enters its slot at its place and leaves it when destroyed.

enum class CacheFrameSlot : Int {
  Environments, Objects, Meshes, PhysBodies, WaterMaterials, Materials, GuiSkins,
  Panels, PanelImages, TextStyles, Fonts, ImageAtlases, Images, Num
};
extern constinit _Cache* CacheFrameUpdates[Int(CacheFrameSlot::Num)];  // null: not built (yet)
void UpdateCaches();

class CacheFrameEntry {
 public:
  CacheFrameEntry(CacheFrameSlot slot, _Cache& cache);
  ~CacheFrameEntry();
  CacheFrameEntry(const CacheFrameEntry&) = delete;
  CacheFrameEntry& operator=(const CacheFrameEntry&) = delete;

 private:
  CacheFrameSlot _slot;
};

// After the cache's ZR_GLOBAL_CACHE.
#define ZR_CACHE_FRAME_UPDATE(cache) \
  [[maybe_unused]] static ::ZR::CacheFrameEntry ZR_CacheFrame_##cache ZR_GLOBAL(cache)(::ZR::CacheFrameSlot::cache, cache)

} // namespace ZR
