#pragma once
// ObjMap: the container that owns the world objects of one class, keyed by
// their id. The world registers one per object type (`World.setObjType`)
// and reaches the objects only through this interface; each container
// creates and destroys its objects as their exact class, since `Game::Obj`
// has no virtual destructor. Elements keep their address while they live.

#include <typeinfo>

#include "core/map.h"
#include "world/game/obj.h"

namespace ZR::Game {

class ObjMap {
 public:
  virtual Int elms() = 0;
  virtual Obj& operator[](Int i) = 0;  // key order
  virtual Obj* find(const UID& id) = 0;  // null when absent
  virtual Obj* get(const UID& id) = 0;   // the element of that id, made when missing; null when it cannot be
  virtual void remove(Obj& obj) = 0;    // deletes it
  virtual Bool replaceKey(const UID& from, const UID& to) = 0;  // swaps the two elements' keys when both exist
  virtual void clear() = 0;             // deletes every object
  virtual const std::type_info& type() const = 0;  // the class of its objects

 protected:
  ~ObjMap() = default;
};

template <typename T> class ObjMapOf final : public ObjMap {
 public:
  Map<UID, T> map{&Compare};

  Int elms() override { return map.elms(); }
  Obj& operator[](Int i) override { return map[i]; }
  Obj* find(const UID& id) override { return map.find(id); }
  Obj* get(const UID& id) override { return map.get(id); }
  void remove(Obj& obj) override { map.removeData(static_cast<T*>(&obj)); }
  Bool replaceKey(const UID& from, const UID& to) override { return map.replaceKey(from, to); }
  void clear() override { map.clear(); }
  const std::type_info& type() const override { return typeid(T); }
};

} // namespace ZR::Game
