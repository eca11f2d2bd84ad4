/*
 * Stores cells sparsely as the leaves of a tree with nine child slots per node, and walks it to
 * find, create, visit, measure and delete them. A request enters at get, which grows the root
 * until it contains the coordinate, then descends through child, which has make build each missing
 * node. The fast array mirrors the leaves inside one rectangle; make, setFastRect and _Cell::del
 * must keep it in step with the tree, because find takes an empty slot there as a missing cell.
 */
#include "core/cell_grid.h"

#include <climits>
#include <cstring>

#include "core/exit.h"
#include "core/memory.h"

namespace ZR {

namespace {

// Column (or row) of v among a node's thirds.
inline Int Third(const Int (&s)[4], Int v) { return (v <= s[1]) ? 0 : (v <= s[2]) ? 1 : 2; }
// For t above 0, s[t] is the last coordinate of the third before, hence the + 1: s = {0, 2, 5, 8}
// gives 0..2, 3..5 and 6..8.
inline Int ThirdLo(const Int (&s)[4], Int t) { return (t == 0) ? s[0] : s[t] + 1; }
inline Int ThirdHi(const Int (&s)[4], Int t) { return s[t + 1]; }

inline Bool Intersects(const _Cell& c, const IntVec2& min, const IntVec2& max) {
  return c.x[3] >= min.x && c.x[0] <= max.x && c.y[3] >= min.y && c.y[0] <= max.y;
}

void FuncIn(_Cell& c, const IntVec2& min, const IntVec2& max, CellFunc fn, Ptr user) {
  if (!Intersects(c, min, max)) return;
  if (c.leaf()) { fn(c, user); return; }
  for (_Cell* child : c.children)
    if (child) FuncIn(*child, min, max, fn, user);
}

void FuncAll(_Cell& c, CellFunc fn, Ptr user) {
  if (c.leaf()) { fn(c, user); return; }
  for (_Cell* child : c.children)
    if (child) FuncAll(*child, fn, user);
}

// The child of third t along the axis and k across it.
inline const _Cell* ChildAt(const _Cell& c, Int axis, Int t, Int k) {
  return axis == 0 ? c.children[k * 3 + t] : c.children[t * 3 + k];
}
inline Int Lo(const _Cell& c, Int axis) { return axis == 0 ? c.x[0] : c.y[0]; }
inline Int Hi(const _Cell& c, Int axis) { return axis == 0 ? c.x[3] : c.y[3]; }

// Pruned descents for the least and greatest leaf coordinate on one axis: the
// thirds are tried from the promising side, and the first that improves the
// value ends the search of that node.
void Least(const _Cell& c, Int axis, Int& best) {
  if (Lo(c, axis) >= best) return;
  if (c.leaf()) { best = Lo(c, axis); return; }
  for (Int t = 0; t < 3; ++t) {
    Int before = best;
    for (Int k = 0; k < 3; ++k)
      if (const _Cell* child = ChildAt(c, axis, t, k)) Least(*child, axis, best);
    // Later thirds hold only greater coordinates, so one improvement settles the node. All three
    // children across the axis are tried first, since any of them may hold the smaller leaf.
    if (best != before) return;
  }
}

void Greatest(const _Cell& c, Int axis, Int& best) {
  if (Hi(c, axis) <= best) return;
  if (c.leaf()) { best = Hi(c, axis); return; }
  for (Int t = 2; t >= 0; --t) {
    Int before = best;
    for (Int k = 0; k < 3; ++k)
      if (const _Cell* child = ChildAt(c, axis, t, k)) Greatest(*child, axis, best);
    if (best != before) return;
  }
}

} // namespace

void _Cell::del(_CellGrid& grid) {
  for (Int i = 8; i >= 0; --i)
    if (children[i]) children[i]->del(grid);
  if (data) {
    if (!grid._del) Exit("'_Cell.del' Cell has data but no data destructor");
    grid._del(*this);
  }
  // Without this, find would still return the freed cell for a coordinate in the fast rectangle.
  if (leaf() && grid.inFast(x[0], y[0])) grid.fastSlot(x[0], y[0]) = nullptr;
  // A root has no parent and stays allocated here; _CellGrid::del frees it.
  if (parent) {
    for (_Cell*& slot : parent->children)
      if (slot == this) slot = nullptr;
    _Cell* self = this;
    Free(self);
  }
}

_Cell* _CellGrid::make(_Cell* parent, Int x0, Int y0, Int x3, Int y3) {
  _Cell* c = static_cast<_Cell*>(AllocZero(sizeof(_Cell)));
  c->parent = parent;
  if (x0 == x3) {
    for (Int i = 0; i < 4; ++i) {
      c->x[i] = x0;
      c->y[i] = y0;
    }
    // The slot is set before the create callback runs, but the parent's child entry (or _root)
    // only after make returns, so until then find reaches the new cell through the fast rectangle
    // alone.
    if (inFast(x0, y0)) fastSlot(x0, y0) = c;
    if (_create) _create(*c, IntVec2(x0, y0), _user);
  } else {
    Int n = x3 - x0 + 1;
    c->x[0] = x0;
    // x[1] and x[2] are the last columns of the first two thirds: x0 = -4 and n = 9 give -4 + 2 =
    // -2 and -4 + 4 + 1 = 1, so the thirds are -4..-2, -1..1 and 2..4.
    c->x[1] = x0 + (n - 3) / 3;
    c->x[2] = x0 + 2 * (n - 3) / 3 + 1;
    c->x[3] = x3;
    c->y[0] = y0;
    c->y[1] = y0 + (n - 3) / 3;
    c->y[2] = y0 + 2 * (n - 3) / 3 + 1;
    c->y[3] = y3;
  }
  return c;
}

_Cell* _CellGrid::child(_Cell& node, Int col, Int row) {
  _Cell*& slot = node.children[row * 3 + col];
  if (!slot) slot = make(&node, ThirdLo(node.x, col), ThirdLo(node.y, row), ThirdHi(node.x, col), ThirdHi(node.y, row));
  return slot;
}

// Puts a root three times as large above the old one, centred on the multiple
// of the new side nearest to the old root's corner.
Bool _CellGrid::grow() {
  Int n = _root->x[3] - _root->x[0] + 1;
  if (n >= 531441) return false;  // 3^12: a larger side would soon leave the Int range
  Long s = 3 * Long(n), h = s / 2;
  // Division truncates toward zero, so h is applied with the sign of v0 to round to the nearest
  // multiple. An old root of side 3 starting at 5 has s = 9 and h = 4, giving 9 * (9 / 9) = 9: the
  // new root spans 5..13 and the old one fills its first third exactly.
  auto centre = [&](Long v0) { return (v0 <= 0) ? s * ((v0 - h) / s) : s * ((v0 + h) / s); };
  Long cx = centre(_root->x[0]), cy = centre(_root->y[0]);
  // A root near the ends of the Int range can not grow past them.
  if (Min(cx, cy) - h < INT_MIN || Max(cx, cy) + h > INT_MAX) return false;
  _Cell* old = _root;
  _root = make(nullptr, Int(cx - h), Int(cy - h), Int(cx + h), Int(cy + h));
  _root->children[Third(_root->y, old->y[0]) * 3 + Third(_root->x, old->x[0])] = old;
  old->parent = _root;
  return true;
}

_Cell* _CellGrid::find(const IntVec2& xy) const {
  if (inFast(xy.x, xy.y)) return fastSlot(xy.x, xy.y);
  _Cell* c = _root;
  while (c && c->contains(xy.x, xy.y)) {
    if (c->leaf()) return c;
    c = c->children[Third(c->y, xy.y) * 3 + Third(c->x, xy.x)];
  }
  return nullptr;
}

_Cell* _CellGrid::get(const IntVec2& xy) {
  if (inFast(xy.x, xy.y))
    if (_Cell* c = fastSlot(xy.x, xy.y)) return c;
  if (!_root) return _root = make(nullptr, xy.x, xy.y, xy.x, xy.y);
  for (Int grown = 0; !_root->contains(xy.x, xy.y); ++grown)
    if (grown == MaxGrowth || !grow()) return nullptr;
  _Cell* c = _root;
  while (!c->leaf()) c = child(*c, Third(c->x, xy.x), Third(c->y, xy.y));
  return c;
}

void _CellGrid::createIn(_Cell& node, const IntVec2& min, const IntVec2& max, CellFunc fn, Ptr user) {
  if (!Intersects(node, min, max)) return;
  if (node.leaf()) {
    if (fn) fn(node, user);
    return;
  }
  for (Int col = 0; col < 3; ++col)
    for (Int row = 0; row < 3; ++row) {
      // Tested before child is called, since that call would create nodes outside the rectangle.
      if (ThirdLo(node.x, col) > max.x || ThirdHi(node.x, col) < min.x) continue;
      if (ThirdLo(node.y, row) > max.y || ThirdHi(node.y, row) < min.y) continue;
      createIn(*child(node, col, row), min, max, fn, user);
    }
}

void _CellGrid::getCells(const IntVec2& min, const IntVec2& max, CellFunc fn, Ptr user) {
  // Asking for a corner is what enlarges the root, and a root that holds both corners holds the
  // whole rectangle. A null from get is ignored, so past the growth limit only the part inside the
  // root is visited.
  if (!_root || min.x < _root->x[0] || min.y < _root->y[0]) get(min);
  if (!_root || max.x > _root->x[3] || max.y > _root->y[3]) get(max);
  if (_root) createIn(*_root, min, max, fn, user);
}

void _CellGrid::func(const IntVec2& min, const IntVec2& max, CellFunc fn, Ptr user) const {
  if (_root) FuncIn(*_root, min, max, fn, user);
}

void _CellGrid::funcAll(CellFunc fn, Ptr user) const {
  if (_root) FuncAll(*_root, fn, user);
}

void _CellGrid::setFastRect(const IntVec2* min, const IntVec2* max) {
  // A null or inverted rectangle takes this one empty form, for which inFast fails everywhere and
  // the slot count is 0.
  IntVec2 lo(0, 0), hi(-1, -1);
  if (min && max && max->x >= min->x && max->y >= min->y) {
    lo = *min;
    hi = *max;
  }
  if (lo.x == _fast_min.x && lo.y == _fast_min.y && hi.x == _fast_max.x && hi.y == _fast_max.y) return;
  Long width = Long(hi.x) - lo.x + 1, height = Long(hi.y) - lo.y + 1;
  // Each side fits 32 bits, so only the product with the slot size can wrap: MemBytes tests it.
  Int slots = MemBytes(ULong(width), ULong(height) * sizeof(_Cell*)) / Int(sizeof(_Cell*));
  _fast_width = Int(width);
  _fast_min = lo;
  _fast_max = hi;
  _fast.setNum(slots);
  // Slots are cleared first, then filled from the leaves that already exist. fastSlot computes its
  // index from _fast_min and _fast_width, so both must be set before the fill.
  if (slots) std::memset(static_cast<void*>(_fast.data()), 0, size_t(slots) * sizeof(_Cell*));
  if (_root && slots)
    FuncIn(*_root, lo, hi, [](_Cell& c, Ptr grid) {
      static_cast<_CellGrid*>(grid)->fastSlot(c.x[0], c.y[0]) = &c;
    }, this);
}

Bool _CellGrid::bounds(IntVec2& min, IntVec2& max) const {
  IntVec2 lo(INT_MAX, INT_MAX), hi(-INT_MAX, -INT_MAX);
  if (_root) {
    Least(*_root, 0, lo.x);
    Least(*_root, 1, lo.y);
    Greatest(*_root, 0, hi.x);
    Greatest(*_root, 1, hi.y);
  }
  if (hi.x >= lo.x && hi.y >= lo.y) {
    min = lo;
    max = hi;
    return true;
  }
  // These zeros equal the bounds of a grid with just the cell at the origin; only the false result
  // tells the two apart.
  min = max = IntVec2(0, 0);
  return false;
}

void _CellGrid::del() {
  if (!_root) return;
  _root->del(*this);
  Free(_root);
}

} // namespace ZR
