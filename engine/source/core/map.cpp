#include "core/map.h"

#include <cstring>

#include "core/exit.h"
#include "core/memory.h"

namespace ZR {

_Map::_Map(Int block_elms, CompareFunc compare, CreateFunc create, Ptr user, CopyKeyFunc copy_key)
    : _elements(1, block_elms, nullptr, nullptr), _user(user), _compare(compare), _create(create), _copy_key(copy_key) {}

void _Map::replaceClass(Int key_offset, Int flags_offset, Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del) {
  this->del();
  _key_offset = key_offset;
  _data_size = key_offset;
  _flags_offset = flags_offset;
  _elements.replaceClass(elm_size, block_elms, new_, del);
}

Bool _Map::searchUntyped(CPtr key, Int& index) const {
  UInt lo = 0, hi = UInt(_elms);
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    Int r = _compare(key, keyOf(_order[mid]));
    if (r == 0) { index = Int(mid); return true; }
    if (r < 0) hi = mid;
    else lo = mid + 1;
  }
  index = Int(lo);
  return false;
}

Int _Map::orderIndex(CPtr elm) const {
  Int i;
  if (search(keyOf(elm), i) && _order[i] == elm) return i;
  for (i = 0; i < _elms; ++i)  // keys compared equal to another element's: look by address
    if (_order[i] == elm) return i;
  return -1;
}

void _Map::removeAt(Int i) {
  ++_removals;
  Ptr elm = _order[i];
  std::memmove(_order + i, _order + i + 1, size_t(_elms - i - 1) * sizeof(Ptr));
  --_elms;
  _elements.removeData(elm);
}

Ptr _Map::get(CPtr key) {
  if (!key) return nullptr;
  lock();
  Ptr result = nullptr;
  Int i;
  if (search(key, i)) {
    if (!(flags(_order[i]) & Loading)) result = _order[i];
  } else {
    Ptr elm = _elements.New();
    flags(elm) = 0;
    if (_elements.validCapacity() != _order_max) {  // the order follows the pool's valid list
      Realloc(_order, MemBytes(_elements.validCapacity(), sizeof(Ptr)), MemBytes(UInt(_elms), sizeof(Ptr)));
      _order_max = _elements.validCapacity();
    }
    flags(elm) |= Loading;
    _copy_key(keyOf(elm), key);
    std::memmove(_order + i + 1, _order + i, size_t(_elms - i) * sizeof(Ptr));
    _order[i] = elm;
    ++_elms;

    // Runs under the lock: a nested request for this key finds it loading.
    const UInt removals = _removals;
    Bool made = !_create || _create(elm, keyOf(elm), _user);
    // Only a removal can take the element away, so a callback that removed
    // nothing needs no look through the pool: that look walks its blocks,
    // a cost that grows with the map and would add to every insert.
    Bool gone = _removals != removals && (_elements.validIndex(elm) < 0 || !(flags(elm) & Loading));
    if (gone) {
      // The callback removed its own element (or cleared the map): nothing is
      // left to finish or undo, and the key stays absent.
    } else if (made) {
      flags(elm) &= ~Loading;
      result = elm;
    } else {
      Int at = orderIndex(elm);
      flags(elm) &= ~Loading;
      if (at >= 0) removeAt(at);
      else _elements.removeData(elm);
    }
  }
  unlock();
  return result;
}

Ptr _Map::operator()(CPtr key) {
  Ptr elm = get(key);
  if (!elm && key) Exit("Can't create object in 'Map' from key");
  return elm;
}

Bool _Map::containsData(CPtr data) {
  if (!data) return false;
  lock();
  Bool contains = _elements.validIndex(data) >= 0 && !(flags(data) & Loading);
  unlock();
  return contains;
}

void _Map::remove(Int i) {
  if (!InRange(i, _elms)) return;
  lock();
  if (InRange(i, _elms)) removeAt(i);
  unlock();
}

void _Map::removeData(CPtr data) {
  if (!data) return;
  lock();
  if (_elements.validIndex(data) >= 0) {
    Int i = orderIndex(data);
    if (i >= 0) removeAt(i);
  }
  unlock();
}

void _Map::removeKey(CPtr key) {
  if (!key) return;
  lock();
  Int i;
  if (search(key, i)) removeAt(i);
  unlock();
}

Bool _Map::replaceKey(CPtr src_key, CPtr dest_key) {
  if (!src_key || !dest_key) return false;
  lock();
  Int is, id;
  Ptr s = search(src_key, is) ? _order[is] : nullptr;
  Ptr d = search(dest_key, id) ? _order[id] : nullptr;
  Bool done = true;
  if (!s && !d) {
    done = false;
  } else if (s != d) {
    if (s) _copy_key(keyOf(s), dest_key);
    if (d) _copy_key(keyOf(d), src_key);
    if (s && d) Swap(_order[is], _order[id]);
    else if (s) MoveElm(_order, _elms, sizeof(Ptr), is, (is < id) ? id - 1 : id);
    else MoveElm(_order, _elms, sizeof(Ptr), id, (id < is) ? is - 1 : is);
  }
  unlock();
  return done;
}

void _Map::clear() {
  lock();
  ++_removals;
  _elements.clear();
  _elms = 0;
  unlock();
}

void _Map::del() {
  lock();
  ++_removals;
  _elements.del();
  _elms = 0;
  Free(_order);
  _order_max = 0;
  unlock();
}

} // namespace ZR
