#pragma once
// CellGrid: an unbounded 2D grid of integer cells that exist only where they
// were asked for. The cells are the leaves of a tree in which every node
// splits its square range into three columns and three rows, so a node's side
// is a power of three; the tree grows at the top when a coordinate outside it
// is requested. A rectangle of cells can be mapped into a flat array for
// constant-time lookup. Each cell holds one data pointer, made by the create
// callback and released by the data destructor.
//
// Rectangles are inclusive {IntVec2 min, max} records; the grid reads only
// those two corners, so any rectangle type with them serves.

#include "core/callback.h"
#include "core/mem_s.h"
#include "math/vec.h"

namespace ZR {

struct _CellGrid;

// One tree node. A leaf covers one cell: x0 == x3 and y0 == y3. An inner node
// covers columns x0..x3 in thirds x0..x1, x1+1..x2, x2+1..x3 (rows likewise);
// child (row * 3 + col) covers one third in each axis.
struct _Cell {
  Ptr data;  // the payload of a leaf, set by the create callback
  Int x[4];
  Int y[4];
  _Cell* parent;
  _Cell* children[9];

  Bool leaf() const { return x[0] == x[3]; }
  IntVec2 xy() const { return IntVec2(x[0], y[0]); }
  Bool contains(Int cx, Int cy) const { return cx >= x[0] && cx <= x[3] && cy >= y[0] && cy <= y[3]; }

  // Deletes the children (last first), releases the data through the grid's
  // data destructor, clears a fast slot, and frees this node when it has a parent.
  void del(_CellGrid& grid);
};

// Made from these forms or from the same over CellGrid<T>::Cell.
using CellCreateFunc = Callback<void(_Cell& cell, const IntVec2& xy, Ptr user)>;
using CellDelFunc = Callback<void(_Cell& cell)>;
using CellFunc = Callback<void(_Cell& cell, Ptr user)>;

struct _CellGrid {
  static constexpr Int MaxGrowth = 12;  // the root's side is at most 3^12 cells

  _CellGrid(CellCreateFunc create, CellDelFunc del, Ptr user) : _user(user), _create(create), _del(del) {}
  ~_CellGrid() { del(); }
  _CellGrid(const _CellGrid&) = delete;
  _CellGrid& operator=(const _CellGrid&) = delete;

  _Cell* root() const { return _root; }
  Ptr user() const { return _user; }
  void user(Ptr user) { _user = user; }

  _Cell* find(const IntVec2& xy) const;  // never creates
  _Cell* get(const IntVec2& xy);         // creates the path and grows the root; null beyond the limit
  void getCells(const IntVec2& min, const IntVec2& max, CellFunc fn, Ptr user);
  void func(const IntVec2& min, const IntVec2& max, CellFunc fn, Ptr user) const;
  void funcAll(CellFunc fn, Ptr user) const;
  void setFastRect(const IntVec2* min, const IntVec2* max);  // null: no fast rectangle
  Bool bounds(IntVec2& min, IntVec2& max) const;
  void fastRect(IntVec2& min, IntVec2& max) const { min = _fast_min; max = _fast_max; }
  void del();

 private:
  friend struct _Cell;

  Bool inFast(Int x, Int y) const {
    return x >= _fast_min.x && x <= _fast_max.x && y >= _fast_min.y && y <= _fast_max.y;
  }
  _Cell*& fastSlot(Int x, Int y) const {
    return _fast[(y - _fast_min.y) * _fast_width + (x - _fast_min.x)];
  }
  _Cell* make(_Cell* parent, Int x0, Int y0, Int x3, Int y3);
  _Cell* child(_Cell& node, Int col, Int row);  // creates it when missing
  Bool grow();
  void createIn(_Cell& node, const IntVec2& min, const IntVec2& max, CellFunc fn, Ptr user);

  Ptr _user = nullptr;
  _Cell* _root = nullptr;
  Int _fast_width = 0;
  IntVec2 _fast_min{0, 0}, _fast_max{-1, -1};  // inclusive; empty
  mutable Mems<_Cell*> _fast;
  CellCreateFunc _create;
  CellDelFunc _del;
};

// A grid whose cells hold a T.
template <typename T>
struct CellGrid : _CellGrid {
  struct Cell : _Cell {
    T* value() const { return static_cast<T*>(data); }
    void value(T* value) { data = value; }
  };
  using CreateFunc = void (*)(Cell& cell, const IntVec2& xy, Ptr user);
  using DelFunc = void (*)(Cell& cell);
  using Func = void (*)(Cell& cell, Ptr user);

  explicit CellGrid(CreateFunc create = nullptr, DelFunc del = nullptr, Ptr user = nullptr)
      : _CellGrid(create, del, user) {}

  Cell* find(const IntVec2& xy) const { return static_cast<Cell*>(_CellGrid::find(xy)); }
  Cell* get(const IntVec2& xy) { return static_cast<Cell*>(_CellGrid::get(xy)); }
  template <typename RECT> void getCells(const RECT& rect, Func fn, Ptr user = nullptr) {
    _CellGrid::getCells(rect.min, rect.max, fn, user);
  }
  template <typename RECT> void func(const RECT& rect, Func fn, Ptr user = nullptr) const {
    _CellGrid::func(rect.min, rect.max, fn, user);
  }
  void funcAll(Func fn, Ptr user = nullptr) const { _CellGrid::funcAll(fn, user); }
  template <typename RECT> void setFastRect(const RECT* rect) {
    if (rect) _CellGrid::setFastRect(&rect->min, &rect->max);
    else _CellGrid::setFastRect(nullptr, nullptr);
  }
  template <typename RECT> Bool bounds(RECT& rect) const { return _CellGrid::bounds(rect.min, rect.max); }
};

} // namespace ZR
