// Sections: lifetime | columns | data | sorting | geometry | layout | selection | input | drawing

#include "gui/list.h"
#include "core/global_order.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/sort.h"
#include "core/thread.h"
#include "core/time.h"
#include <algorithm>
#include "graphics/display.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "gui/gui.h"
#include "gui/menu.h"
#include "gui/region.h"

namespace ZR {

// Runs a list widget over element data it does not own: it maps elements to shown positions,
// orders them, lays them out as rows or icons, and handles selection, input and drawing. Attaching
// data builds two index maps, from absolute index (place in the data) to visible index (place on
// screen) and back; sorting permutes them, and layout, hit testing and drawing read elements
// through them. The selection holds absolute indices, so it survives a sort, while cursor and
// highlight hold visible ones. Each update turns pointer, touch and key input into cursor and
// selection changes and hands the change callback to the GUI once, at its end.
static constexpr Flt Eps = 3.5e-5f;

// Raw memory: no constructor runs and the entries start unwritten, so whoever allocates must fill
// every one before it is read.
template <class T> static T* AllocArray(Int n) { return static_cast<T*>(Alloc(n * Int(sizeof(T)))); }
// A null source stays null, which matters because the maps use null to mean "not built". The bytes
// are copied as they are, so T must be a plain type.
template <class T> static T* CopyArray(const T* src, Int n) {
  if (!src) return nullptr;
  T* d = AllocArray<T>(n);
  if (d) std::memcpy(d, src, size_t(n) * sizeof(T));
  return d;
}
// Copies the bytes out instead of casting, so a field may sit at an offset that is not aligned for
// T. The element must not be null and the offset must not be negative; callers test both first.
template <class T> static T ReadAt(CPtr elm, Int offset) {
  T v;
  std::memcpy(&v, static_cast<const Byte*>(elm) + offset, sizeof(T));
  return v;
}

/******************************************************************************/
// Lifetime

_List::~_List() { del(); }

_List& _List::create() {
  del();
  type = GO_LIST;
  _visible = true;
  return *this;
}

// del() resets the other fields by hand but not these pointers, while absData, visData and layout
// test them for null. The code therefore relies on Free leaving them null.
void _List::freeMaps() {
  Free(_visToAbs), Free(_absToVis), Free(_visData), Free(_absData), Free(iconRects);
}

_List& _List::del() {
  // The placed children go first: each one that leaves can cause a new layout through removeChild
  // and childRectChanged, and that layout still reads the columns, the maps and the data.
  deletePlaced();
  columns.del();
  sel.del();
  skin.clear();
  freeMaps();
  GuiObj::del();
  // Every field back to its default.
  columnsHidden = false;
  // A column of -1 marks an unused sort level; with all three unused and no grouping, sort()
  // leaves the data order alone.
  for (Int l = 0; l < 3; l++) sortReverse[l] = false, sortColumn[l] = -1;
  imageColumn = cursor = highlight = -1;
  hoverMode = 0, selMode = LIST_SEL_SET;
  flags = LIST_SORTABLE | LIST_SEARCHABLE;
  alphaMode = 1;
  // Steps of 1.2: three down from 1 (about 0.579) and two up (1.44).
  zoomMin = 1 / (1.2f * 1.2f * 1.2f), zoomMax = 1.2f * 1.2f;
  padding = Vec2(0, 0);
  elms = visibleElms = elmSize = 0;
  data = nullptr, memb = nullptr, meml = nullptr;
  searchText[0] = 0, searchLength = 0, searchTime = 0;
  viewMode = LIST_VIEW_LIST, iconsVertical = false;
  // Byte offsets of optional fields inside an element. -1 means the elements have no such field,
  // and each reader tests for that before calling ReadAt.
  groupOffset = descOffset = imageColorOffset = textColorOffset = textShadowOffset = alphaModeOffset = indentOffset =
      rowTextOffset = -1;
  pendingElm = -1, pendingTouch = 0;
  headerHeight = 0.055f, baseElmHeight = 0.05f, textSizeBase = 0.05f, textSizeRel = 0;
  imagePixelScale = 0.0015625f, _zoom = 1, _elmHeight = 0.05f;
  iconExtra = Vec2(0, 0), iconPadding = Rect(0, 0, 0, 0);
  funcUser = selChangingUser = nullptr, func = nullptr, selChanging = nullptr;
  return *this;
}

_List& _List::operator=(const _List& src) {
  if (this == &src) return *this;
  if (src.type == GO_NONE) return del(), *this;
  // The children placed in this list are deleted and those of src are not copied: an object has
  // one parent, so they stay with src.
  deletePlaced();
  copyBase(src);
  type = GO_LIST;
  for (Int l = 0; l < 3; l++) sortReverse[l] = src.sortReverse[l], sortColumn[l] = src.sortColumn[l];
  cursor = src.cursor, highlight = src.highlight;
  // The selection can be copied as numbers because it holds absolute indices and the copy looks at
  // the same data.
  sel.setNum(src.sel.elms());
  if (sel.elms()) std::memcpy(sel.data(), src.sel.data(), size_t(sel.elms()) * sizeof(Int));
  hoverMode = src.hoverMode, viewMode = src.viewMode, selMode = src.selMode, flags = src.flags;
  alphaMode = src.alphaMode, zoomMin = src.zoomMin, zoomMax = src.zoomMax, padding = src.padding;
  // Must be set before setColumnsFrom below, which gives every new column the list's skin.
  skin = src.skin;
  elms = src.elms, visibleElms = src.visibleElms, elmSize = src.elmSize;
  // Both lists now look at the same elements. Nothing is duplicated, so the data must outlive the
  // copy as well as the source.
  data = src.data, memb = src.memb, meml = src.meml;
  std::memcpy(searchText, src.searchText, sizeof(searchText));
  searchLength = src.searchLength, searchTime = src.searchTime;
  iconsVertical = src.iconsVertical;
  groupOffset = src.groupOffset, descOffset = src.descOffset, imageColorOffset = src.imageColorOffset;
  textColorOffset = src.textColorOffset, textShadowOffset = src.textShadowOffset;
  alphaModeOffset = src.alphaModeOffset, indentOffset = src.indentOffset, rowTextOffset = src.rowTextOffset;
  headerHeight = src.headerHeight, baseElmHeight = src.baseElmHeight;
  textSizeBase = src.textSizeBase, textSizeRel = src.textSizeRel, imagePixelScale = src.imagePixelScale;
  _zoom = src._zoom, _elmHeight = src._elmHeight, iconExtra = src.iconExtra, iconPadding = src.iconPadding;
  funcUser = src.funcUser, selChangingUser = src.selChangingUser, func = src.func, selChanging = src.selChanging;
  // The copies below take their lengths from elms and visibleElms, so those must already hold the
  // values of src. Copying the maps keeps the visible set and the order without needing the
  // original flags.
  freeMaps();
  _visToAbs = CopyArray(src._visToAbs, visibleElms);
  _absToVis = CopyArray(src._absToVis, elms);
  _visData = CopyArray(src._visData, visibleElms);
  _absData = CopyArray(src._absData, elms);
  iconRects = CopyArray(src.iconRects, visibleElms);
  // The copy's columns go through setColumns, which also makes them its own.
  Memc<ListColumn*> cols;
  for (Int i = 0; i < src.columns.elms(); i++) cols.New() = &src.columns[i];
  setColumnsFrom(cols, src.columnsHidden);
  return *this;
}

Bool _List::load(File& f, const Str& path) {
  del();
  // Only the base object's record is read here; columns and data have to be set by the program
  // after loading. A failed read goes through del() so that no half-read object remains.
  if (GuiObj::load(f, path)) {
    type = GO_LIST;
    return true;
  }
  del();
  return false;
}

/******************************************************************************/
// Columns

_List& _List::setColumns(const ListColumn* cols, Int num, Bool hidden) {
  Memc<ListColumn*> from;
  // The const_cast only serves the pointer list shared with operator=; setColumnsFrom reads the
  // sources as const.
  for (Int i = 0; i < num; i++) from.New() = const_cast<ListColumn*>(&cols[i]);
  return setColumnsFrom(from, hidden);
}

// The old columns are destroyed before the sources are read, so from must not point into this
// list's own columns.
_List& _List::setColumnsFrom(const Memc<ListColumn*>& from, Bool hidden) {
  columnsHidden = hidden;
  imageColumn = -1;
  columns.del();
  for (Int i = 0; i < from.elms(); i++) columns.New();
  for (Int i = 0; i < from.elms(); i++) {
    ListColumn& c = columns[i];
    const ListColumn& s = *from[i];
    // Copies the whole button part, including the callback and parent of the source column. The
    // assignments after it must stay after it, or a press on this header would act on the list the
    // column came from.
    static_cast<Button&>(c) = static_cast<const Button&>(s);
    c.func(HeaderPressed, &c, false);
    c.parent = this;
    c.skin = skin;
    c.precision = s.precision;
    c._width = s._width;
    c.align = s.align;
    c.member = s.member;
    c.member2 = s.member2;
    // With several image columns the last one wins; it supplies the icons of the icon view, and a
    // press on its header switches the view.
    if (isImage(c.member.type)) imageColumn = i;
  }
  parentClientRectChanged(nullptr, nullptr);
  return *this;
}

_List& _List::columnWidth(Int i, Flt width) {
  if (InRange(i, columns.elms()) && columns[i]._width != width) {
    columns[i]._width = width;
    layout();
  }
  return *this;
}

// Callback of every column header. The column finds its list and then its own index by address.
// The image column toggles between rows and icons even when the list is not sortable; another
// column becomes the first sort key, or flips its direction if it already is.
void _List::HeaderPressed(Ptr column) {
  ListColumn& c = *static_cast<ListColumn*>(column);
  _List* l = c.list();
  if (!l) return;
  Int index = -1;
  for (Int i = 0; i < l->columns.elms(); i++)
    if (&l->columns[i] == &c) index = i;
  if (index < 0) return;
  if (index == l->imageColumn) {
    l->viewMode = (l->viewMode == LIST_VIEW_LIST) ? LIST_VIEW_ICONS : LIST_VIEW_LIST;
    l->layout();
  } else if (l->flags & LIST_SORTABLE) {
    l->sortBy(index, -1);
  }
}

/******************************************************************************/
// Data

_List& _List::setData(CPtr d, Int n, Int elm_size, const Memp<Bool>& visible, Bool keep) {
  // Kept aside because setElms sorts, and sorting moves cursor through the new maps; attached()
  // then decides from the saved value.
  Int c = cursor;
  // At most one of the three sources is set at a time. The other two are cleared so that absData
  // can not pick a source left from an earlier call.
  data = d, memb = nullptr, meml = nullptr;
  elmSize = elm_size;
  setElms(Max(n, 0), visible);
  attached(c, keep);
  return *this;
}

_List& _List::setData(_Memb& m, const Memp<Bool>& visible, Bool keep) {
  Int c = cursor;
  data = nullptr, memb = &m, meml = nullptr;
  elmSize = Int(m.elmSize());
  setElms(m.elms(), visible);
  attached(c, keep);
  return *this;
}

_List& _List::setData(_Meml& m, const Memp<Bool>& visible, Bool keep) {
  Int c = cursor;
  data = nullptr, memb = nullptr, meml = &m;
  elmSize = Int(m.elmSize());
  setElms(m.elms(), visible);
  attached(c, keep);
  return *this;
}

// A default Memp (a null plain array) means no flags: every element shown.
static Bool FlagsSet(const Memp<Bool>& visible) {
  // Flags that come from an empty container count as given and hide every element; only a plain
  // array with no elements and a null address means that no flags were passed.
  return visible.kind() != MempKind::Ptr || visible.elms() > 0 || visible.addr(0) != nullptr;
}

// Rebuilds the maps for n elements, then sorts. With n = 4 and flags {1, 0, 1}, element 3 has no
// flag and is hidden: visibleElms is 2, _absToVis becomes {0, -1, 1, -1} and _visToAbs {0, 2}.
void _List::setElms(Int n, const Memp<Bool>& visible) {
  Bool flagged = FlagsSet(visible);
  elms = n;
  // Only flags of existing elements count: longer flags would leave map
  // entries unwritten.
  Int flagElms = flagged ? Min(visible.elms(), n) : 0;
  visibleElms = n;
  if (flagged) {
    visibleElms = 0;
    for (Int i = 0; i < flagElms; i++) visibleElms += visible[i] ? 1 : 0;
  }
  // All five arrays are sized by the old counts, so none may outlive the change. Freeing iconRects
  // also makes the next icon layout allocate it for the new visibleElms.
  Free(_absData), Free(_visData), Free(_absToVis), Free(_visToAbs), Free(iconRects);
  _absToVis = AllocArray<Int>(elms);
  _visToAbs = AllocArray<Int>(visibleElms);
  for (Int i = 0, k = 0; i < elms; i++) {
    _absToVis[i] = -1;
    if (!flagged || (i < flagElms && visible[i])) _absToVis[i] = k, _visToAbs[k++] = i;
  }
  // Reaching an element of a linked container by index means walking its nodes, so the addresses
  // are collected in one pass. They are the container's own, so the data must be attached again
  // after nodes are added or removed.
  if (meml) {
    _absData = AllocArray<Ptr>(elms);
    _visData = AllocArray<Ptr>(visibleElms);
    Int i = 0, k = 0;
    for (MemlNode* node = meml->first(); node && i < elms; node = node->next(), i++) {
      _absData[i] = const_cast<Ptr>(node->data());
      // k advances in the same order as it did for _visToAbs above, so both arrays agree before
      // sort() permutes them.
      if (_absToVis[i] >= 0) _visData[k++] = _absData[i];
    }
  }
  sort();
  parentClientRectChanged(nullptr, nullptr);
}

void _List::attached(Int c, Bool keep) {
  // A list whose cursor follows the mouse takes the element now under the pointer. This needs the
  // new geometry, so it runs after setElms.
  if (hoverMode == 1 && GUI.ms == this) {
    cursor = highlight = indexAt(Mouse.position);
  } else {
    // What is kept is the visible position, not the element: after a sort, cursor 5 may stand on
    // another element. With only 4 elements now shown it becomes -1.
    cursor = (keep && UInt(c) < UInt(visibleElms)) ? c : -1;
  }
  // Walks backwards because a removal shifts the entries after it. With keep, selected elements
  // that still exist stay selected even when the new flags hide them.
  for (Int i = sel.elms(); --i >= 0;)
    if (!keep || UInt(sel[i]) >= UInt(elms)) sel.remove(i);
}

_List& _List::clearData(Bool quiet) {
  Bool callback = sel.elms() && !quiet;
  // Called while the selection and data are still intact; func follows at the end, when the list
  // is already empty.
  if (callback && selChanging) selChanging(selChangingUser);
  deletePlaced();
  freeMaps();
  data = nullptr, memb = nullptr, meml = nullptr;
  elmSize = visibleElms = elms = 0;
  highlight = cursor = -1;
  sel.clear();
  layout();
  if (callback && func) GUI.addFuncCall(func, funcUser);
  return *this;
}

Ptr _List::absData(Int abs) const {
  // The unsigned comparison rejects negative and too large indices in one test, as -1 turns into
  // the largest UInt. The same form is used throughout the list.
  if (UInt(abs) >= UInt(elms)) return nullptr;
  if (_absData) return _absData[abs];
  // The offset is computed in ptrdiff_t because an Int product could overflow: 50,000,000 elements
  // of 100 bytes reach 5,000,000,000.
  if (data) return const_cast<Byte*>(static_cast<const Byte*>(data)) + ptrdiff_t(abs) * elmSize;
  if (memb) return (*memb)[abs];
  if (meml) return (*meml)[abs];
  return nullptr;
}

Ptr _List::visData(Int vis) const {
  if (UInt(vis) >= UInt(visibleElms)) return nullptr;
  if (_visData) return _visData[vis];
  return absData(visToAbs(vis));
}

/******************************************************************************/
// Sorting

// The comparison reads the list's levels; lists sort one at a time.
static Mutex SortLock ZR_GLOBAL(ListLock);
ZR_GLOBAL_MARK(ListLock);

_List& _List::sort() {
  Bool grouped = (flags & LIST_GROUP_SORT) && groupOffset >= 0;
  if (!grouped && sortColumn[0] < 0 && sortColumn[1] < 0 && sortColumn[2] < 0) return *this;
  // The cursor is remembered by absolute index across the sort, so it stays on its element when
  // that element moves to another row.
  Int cursorAbs = visToAbs(cursor);
  const MemberInfo* keys[3];
  for (Int l = 0; l < 3; l++) {
    Int c = sortColumn[l];
    // A column with a second member sorts by that one instead of by the member it shows. An index
    // outside the columns gives a null key, which the comparison skips.
    keys[l] = InRange(c, columns.elms()) ? (columns[c].member2 ? columns[c].member2 : &columns[c].member) : nullptr;
  }
  {
    MutexLocker lock(SortLock);
    Sort(_visToAbs, visibleElms, [&](const Int& a, const Int& b) -> Int {
      CPtr pa = absData(a), pb = absData(b);
      if (grouped) {
        UInt ga = ReadAt<UInt>(pa, groupOffset), gb = ReadAt<UInt>(pb, groupOffset);
        // Groups compare first and ignore the reverse flags, so reversing a column reorders
        // elements inside their group but leaves the groups in ascending order.
        if (ga != gb) return (ga < gb) ? -1 : 1;
      }
      for (Int l = 0; l < 3; l++)
        if (keys[l])
          if (Int c = keys[l]->compare(pa, pb)) return sortReverse[l] ? -c : c;
      // Equal elements fall back to data order, so the result does not depend on the previous
      // order or on whether Sort is stable.
      return (a < b) ? -1 : (a > b) ? 1 : 0;
    });
  }
  for (Int v = 0; v < visibleElms; v++) {
    // Only shown elements are written; hidden ones keep the -1 that setElms gave them.
    _absToVis[_visToAbs[v]] = v;
    if (_visData) _visData[v] = _absData[_visToAbs[v]];
  }
  cursor = absToVis(cursorAbs);
  return *this;
}

// Makes col the first key and moves the others down. With levels (2, 0, 1), pressing column 1
// gives (1, 2, 0), and pressing column 5 gives (5, 2, 0), dropping 1. A negative r flips the
// direction of the current first key, keeps that of a lower key and starts a new one ascending;
// otherwise 0 is ascending and any other value descending.
_List& _List::sortBy(Int col, Int r) {
  if (!InRange(col, columns.elms())) return *this;
  Int &P = sortColumn[0], &S = sortColumn[1], &T = sortColumn[2];
  Bool &p = sortReverse[0], &s = sortReverse[1], &t = sortReverse[2];
  if (col == P) {
    p = (r < 0) ? !p : (r != 0);
  } else if (col == S) {
    std::swap(P, S), std::swap(p, s);
    if (r >= 0) p = (r != 0);
  } else if (col == T) {
    Bool d = (r < 0) ? t : (r != 0);
    T = S, t = s, s = p, S = P, P = col, p = d;
  } else {
    T = S, t = s, s = p, S = P, P = col, p = (r > 0);
  }
  sort();
  // Row positions follow from the index alone, but icon rectangles are stored per visible index
  // and icons may differ in size, so a new order needs a new layout.
  if (viewMode == LIST_VIEW_ICONS) layout();
  return *this;
}

/******************************************************************************/
// Geometry

_List& _List::zoom(Flt z) {
  z = Min(Max(z, zoomMin), zoomMax);
  if (z != _zoom) {
    _zoom = z;
    // _elmHeight must remain baseElmHeight times _zoom; elmHeight() keeps the same product from
    // the other side.
    _elmHeight = baseElmHeight * z;
    layout();
  }
  return *this;
}

_List& _List::elmHeight(Flt h) {
  h = Max(h, 0.0f);
  if (h != baseElmHeight) {
    baseElmHeight = h;
    _elmHeight = _zoom * h;
    layout();
  }
  return *this;
}

_List& _List::textSize(Flt base, Flt relative) {
  base = Max(base, 0.0f), relative = Max(relative, 0.0f);
  if (base != textSizeBase || relative != textSizeRel) {
    textSizeBase = base, textSizeRel = relative;
    layout();
  }
  return *this;
}

_List& _List::setSkin(const GuiSkinPtr& s) {
  skin = s;
  for (Int i = 0; i < columns.elms(); i++) columns[i].skin = s;
  return *this;
}

GuiSkin* _List::skinUsed() const { return skin ? skin() : GUI.skin(); }

// The top left corner of an element relative to the list, y growing upwards. With a 0.055 header
// and rows of 0.05, row 2 starts at y = -0.155. Icon rectangles are stored without the header,
// which is why y0 is added.
Vec2 _List::elmPos(Int vis) const {
  Flt y0 = headersVisible() ? -headerHeight : 0;
  if (viewMode == LIST_VIEW_LIST) return Vec2(0, y0 - vis * _elmHeight);
  if (iconRects && UInt(vis) < UInt(visibleElms)) return Vec2(iconRects[vis].min.x, y0 + iconRects[vis].max.y);
  return Vec2(0, y0);
}

// An index past the last column gives the right edge of the last one, where children placed after
// the columns begin.
Flt _List::columnX(Int column) const {
  if (column <= 0 || !columns.elms()) return 0;
  if (column >= columns.elms()) return columns.last()._rect.max.x;
  return columns[column]._rect.min.x;
}

// The first icon of the row (by_x: column) holding key: icons ordered by
// top edge descending (by_x: left edge ascending), -1 when none.
Int _List::firstIconAt(Int count, Flt key, Bool by_x) const {
  // The negated top edge makes both directions ascending, so one search serves rows and columns.
  // With top edges 0, 0, -0.2, -0.2 and key -0.1, the edges are 0, 0, 0.2, 0.2 and k is 0.1: the
  // first icon past k is 2, the step back gives 1, and walking over equal edges ends at 0.
  auto edge = [&](Int i) { return by_x ? iconRects[i].min.x : -iconRects[i].max.y; };
  Flt k = by_x ? key : -key;
  Int lo;
  Bisect(count, lo, [&](Int i) { return (edge(i) <= k) ? -1 : 1; });  // first icon past k
  Int i = lo - 1;
  if (i < 0) return -1;
  while (i > 0 && std::fabs(edge(i - 1) - edge(i)) <= Eps) i--;
  return i;
}

Int _List::indexAtY(Flt y) const {
  if (headersVisible()) y += headerHeight;
  if (viewMode == LIST_VIEW_LIST) {
    if (!(_elmHeight > 0)) return -1;  // rows of no height hold nothing
    // With a 0.055 header and rows of 0.05, y = -0.13 becomes -0.075, and 1.5 floors to row 1. The
    // range is tested while f is still a float, so a far away y is not converted to Int. Points
    // above and below the rows both give -1.
    Flt f = std::floor(-y / _elmHeight);
    return (f >= 0 && f < visibleElms) ? Int(f) : -1;
  }
  if (!iconRects || y > 0 || y < -_rect.h()) return -1;
  return firstIconAt(visibleElms, y, false);
}

Int _List::indexAtX(Flt x) const {
  if (viewMode == LIST_VIEW_LIST || !iconRects || x < 0 || x > _rect.w()) return -1;
  return firstIconAt(visibleElms, x, true);
}

Int _List::indexAtLocal(const Vec2& p) const {
  if (viewMode == LIST_VIEW_LIST) return indexAtY(p.y);
  if (!iconRects) return -1;
  Flt y = p.y + (headersVisible() ? headerHeight : 0);
  if (y > 0 || y < -_rect.h() || p.x < 0 || p.x > _rect.w()) return -1;
  auto inside = [&](const Rect& r) { return p.x >= r.min.x && p.x <= r.max.x && y >= r.min.y && y <= r.max.y; };
  if (iconsVertical) {
    // Starts at the first icon of the column that can hold the point and stops at the first icon
    // lying wholly to its right; the flow orders icons by left edge, so none after that can match.
    for (Int i = Max(0, indexAtX(p.x)); i < visibleElms; i++) {
      if (iconRects[i].min.x > p.x) break;
      if (inside(iconRects[i])) return i;
    }
  } else {
    for (Int i = Max(0, indexAtY(p.y)); i < visibleElms; i++) {
      if (iconRects[i].max.y < y) break;
      if (inside(iconRects[i])) return i;
    }
  }
  return -1;
}

Int _List::indexAt(const Vec2& screen_pos, const GuiParentContext* ctx) const {
  Vec2 origin = ctx ? ctx->offset : screenPos();
  return indexAtLocal(screen_pos - origin);
}

Ptr _List::elmAt(const Vec2& screen_pos, const GuiParentContext* ctx) const {
  return visData(indexAt(screen_pos, ctx));
}

void _List::visibleRange(Int& first, Int& last, const GuiParentContext* ctx) const {
  // An empty range, first above last, so that loops over it do nothing when the list is hidden or
  // has no elements.
  first = 0, last = -1;
  if (!visibleElms || !(ctx ? (visible() && ctx->visible) : visibleFull())) return;
  Vec2 origin;
  Rect area;
  if (ctx) {
    origin = ctx->offset;
    area = ctx->clientRect;
    area &= ctx->clip;
  } else {
    origin = screenPos();
    Rect screen(-Display.w(), -Display.h(), Display.w(), Display.h());
    area = parent ? parent->clientScreenRect() : screen;
    area &= screen;
  }
  // Rows that have scrolled under the header do not count as visible.
  if (headersVisible()) area.max.y -= headerHeight;
  Int end;
  if (viewMode == LIST_VIEW_ICONS && iconsVertical) {
    first = Max(0, indexAtX(area.min.x - origin.x));
    end = indexAtX(area.max.x - origin.x);
    end = (end < 0) ? visibleElms : Min(end + 1, visibleElms);
    last = end - 1;
    while (last + 1 < visibleElms && iconRects[last + 1].min.x < area.max.x - origin.x) last++;
    return;
  }
  first = Max(0, indexAtY(area.max.y - origin.y));
  end = indexAtY(area.min.y - origin.y);
  end = (end < 0) ? visibleElms : Min(end + 1, visibleElms);
  // In the icon view indexAtY gives the first icon of the bottom row, so the rest of that row is
  // added below. With four icons per row and the edge in the second row, last starts at 4 and
  // grows to 7.
  last = end - 1;
  if (viewMode == LIST_VIEW_ICONS && iconRects) {
    Flt bottom = area.min.y - origin.y + (headersVisible() ? headerHeight : 0);
    while (last + 1 < visibleElms && iconRects[last + 1].max.y > bottom) last++;
  }
}

/******************************************************************************/
// Placed children

void _List::deletePlaced() {
  // Each del lets the list go of its record.
  for (Int i = placed.elms(); --i >= 0;)
    if (i < placed.elms()) placed[i].obj->del();
  placed.del();
}

_List& _List::addChild(GuiObj& child, Int elm, Int column) {
  // Refuses an empty object, the list itself and anything that contains the list.
  if (!child.type || &child == this || child.contains(this)) return *this;  // never a cycle
  if (child.parent == this) {
    for (ListChild& c : placed)
      if (c.obj == &child) c.elm = elm, c.column = column;
    return layout();
  }
  if (child.parent) child.parent->remove(child);
  // The record has to exist before childRectChanged runs, since that looks the child up in placed
  // to learn its column and whether its element is shown.
  placed.New() = ListChild{&child, elm, column};
  child.parent = this;
  childRectChanged(nullptr, child.visible() ? &child._rect : nullptr, child);
  return *this;
}

void _List::removeChild(GuiObj& child) {
  for (Int i = 0; i < placed.elms(); i++)
    if (placed[i].obj == &child) {
      placed.remove(i, true);
      // With the record already gone, childRectChanged can not see the child's column and judges
      // by width alone: a new layout follows only if the child could have been what set the list's
      // width.
      childRectChanged(child.visible() ? &child._rect : nullptr, nullptr, child);
      return;
    }
}

Bool _List::placedContext(const ListChild& c, Int first, Int last, GuiParentContext& ctx) const {
  if (c.column < 0) return false;
  // The icon view shows only children of the image column; the row view skips those of a hidden
  // column. A column index past the last is allowed and places the child to the right of all
  // columns.
  if (viewMode == LIST_VIEW_ICONS ? c.column != imageColumn
                                  : (c.column < columns.elms() && !columns[c.column].visible()))
    return false;
  // Hidden elements give -1, which the test for a negative index rejects even if first is 0.
  Int vis = absToVis(c.elm);
  if (vis < first || vis > last || vis < 0) return false;
  ctx.offset += elmPos(vis);
  if (viewMode == LIST_VIEW_LIST) ctx.offset.x += columnX(c.column);
  return true;
}

template <typename F> void _List::eachPlaced(const GuiParentContext& ctx, Bool backwards, F f) {
  Int first, last;
  visibleRange(first, last, &ctx);
  GuiParentContext base;
  base.set(ctx, visible(), !_disabled);
  // Both bounds are needed: n keeps children added by f out of this walk, and the current count
  // keeps the index valid when f removes some.
  for (Int n = placed.elms(), k = 0; k < n && k < placed.elms(); k++) {
    const ListChild& c = placed[backwards ? placed.elms() - 1 - k : k];
    GuiParentContext child = base;
    if (placedContext(c, first, last, child))
      if (f(*c.obj, child)) return;
  }
}

// Only objects after the last column widen the list: growing at once,
// shrinking by a new layout when the object was the widest.
void _List::childRectChanged(const Rect* old, const Rect* now, GuiObj& child) {
  if (!old && !now) return;
  // Columns move only inside a layout, which sizes the list after them.
  for (Int i = 0; i < columns.elms(); i++)
    if (&columns[i] == &child) return;
  // The same sum layout() uses for its width, so the values can be compared. With base 0.5 and
  // width 0.8, a child shrinking from 0.3 to 0.2 gives was 0.8 and will 0.7, so a layout follows;
  // one growing to 0.4 sets the width to 0.9 directly.
  Flt base = padding.x + (columns.elms() ? columns.last()._rect.max.x : 0);
  Flt was = base + (old ? old->max.x : 0), will = base + (now ? now->max.x : 0), w = _rect.w();
  Bool after = false;
  for (const ListChild& c : placed)
    if (c.obj == &child) {
      if (c.column < columns.elms()) return;
      after = absToVis(c.elm) >= 0;
    }
  if (was >= w - Eps && will < was) layout();
  else if (after && will > w + Eps) size(Vec2(will, _rect.h()));
}

Vec2 _List::childOffset(const GuiObj& child) const {
  for (Int i = 0; i < placed.elms(); i++) {
    const ListChild& c = placed[i];
    if (c.obj != &child) continue;
    Int vis = absToVis(c.elm);
    if (vis < 0) return Vec2(0, 0);
    Vec2 p = elmPos(vis);
    if (viewMode == LIST_VIEW_LIST) p.x += columnX(c.column);
    return p;
  }
  return Vec2(0, 0);
}

/******************************************************************************/
// Layout

_List& _List::layout() {
  // Places the headers side by side, measures the rows or flows the icons, then sizes the list to
  // the result. A hidden column gets an empty rectangle at the running x, so columnX stays valid
  // for every index.
  Flt x = 0;
  for (Int i = 0; i < columns.elms(); i++) {
    ListColumn& c = columns[i];
    Flt x0 = x;
    if (c.visible()) x += c.width();
    c.rect(Rect(x0, -headerHeight, x, 0));
  }
  Flt W = x, H = 0;
  for (Int i = 0; i < placed.elms(); i++) {
    const ListChild& c = placed[i];
    if (c.column >= columns.elms() && c.obj->visible() && absToVis(c.elm) >= 0) W = Max(W, x + c.obj->_rect.max.x);
  }
  if (viewMode == LIST_VIEW_LIST) {
    H = visibleElms * _elmHeight;
  } else {
    // An existing array can be reused because setElms and clearData free it whenever the visible
    // count changes.
    if (!iconRects) iconRects = AllocArray<Rect>(visibleElms);
    Bool breaks = (flags & LIST_GROUP_SORT) && (flags & LIST_GROUP_BREAK) && groupOffset >= 0;
    // Without a Region around the list, icons wrap at the total column width. A vertical flow then
    // has no height to fill, so each icon with a height starts a column of its own.
    Vec2 avail(W, 0);
    if (GuiIs(parent, GO_REGION)) {
      const Region& r = *static_cast<const Region*>(parent);
      avail.set(Max(r._rect.w() - r.slideBarSize, W), Max(r._rect.h() - r.slideBarSize, 0.0f));
    }
    // A small allowance, so icons that fill the room exactly are not wrapped by rounding.
    avail += Eps;
    Flt cx = 0, cy = 0, cw = 0, rh = 0;
    UInt group = 0;
    for (Int i = 0; i < visibleElms; i++) {
      CPtr e = visData(i);
      Flt w = 0, h = 0;
      // An element without data keeps the group of the one before it and so does not start a new
      // group.
      UInt g = group;
      if (e) {
        Vec2 size(iconPadding.max.x - iconPadding.min.x + iconExtra.x, iconPadding.max.y - iconPadding.min.y + iconExtra.y);
        if (InRange(imageColumn, columns.elms()))
          if (Image* image = columns[imageColumn].member.image(e))
            size += Vec2(Flt(image->w()), Flt(image->h())) * imagePixelScale;
        w = size.x * _zoom, h = size.y * _zoom;
        if (breaks) g = ReadAt<UInt>(e, groupOffset);
      }
      Bool newGroup = breaks && i > 0 && g != group;
      group = g;
      if (!iconsVertical) {
        // With 1.0 of room and icons 0.3 wide, three fit and the fourth, reaching 1.2, starts the
        // next row, lower by the tallest icon of the row just ended. The cx != 0 test gives an
        // icon wider than the room a row of its own instead of leaving an empty row first.
        if (cx != 0 && (newGroup || cx + w > avail.x)) cx = 0, cy -= rh, rh = 0;
        rh = Max(rh, h);
      } else {
        // cy runs downwards from 0, so h - cy is the depth the icon would reach: at cy = -0.8 an
        // icon 0.3 high needs 1.1.
        if (cy != 0 && (newGroup || h - cy > avail.y)) cy = 0, cx += cw, cw = 0;
        cw = Max(cw, w);
      }
      iconRects[i] = Rect(cx, cy - h, cx + w, cy);
      W = Max(W, cx + w), H = Max(H, -(cy - h));
      if (!iconsVertical) cx += w;
      else cy -= h;
    }
  }
  if (headersVisible()) H += headerHeight;
  size(Vec2(W + padding.x, H + padding.y));
  if (GuiIs(parent, GO_MENU)) static_cast<Menu*>(parent)->fitToList(_rect.size());
  return *this;
}

_List& _List::scrollTo(Int vis, Bool immediate) {
  if (!GuiIs(parent, GO_REGION)) return *this;
  vis = Clamp(vis, 0, visibleElms);
  // Clamp lets visibleElms itself through, so an index past the end and an empty list both stop
  // here, while a negative index scrolls to the first element.
  if (vis >= visibleElms) return *this;
  Region& r = *static_cast<Region*>(parent);
  Flt h = headersVisible() ? headerHeight : 0;
  if (viewMode == LIST_VIEW_LIST) {
    // The header covers the top of the view, so the range starts one header height above the row.
    // With rows of 0.05 and a 0.055 header, row 10 asks for 0.5 to 0.605 and can not end up under
    // the header.
    r.slideBars[1].scrollFit(vis * _elmHeight, (vis + 1) * _elmHeight + h, immediate);
  } else if (iconRects) {
    const Rect& ir = iconRects[vis];
    if (iconsVertical) r.slideBars[0].scrollFit(ir.min.x, ir.max.x, immediate);
    else r.slideBars[1].scrollFit(-ir.max.y, h - ir.min.y, immediate);
  }
  return *this;
}

/******************************************************************************/
// Selection

Bool _List::selectOnly(Int vis) {
  // An index of -1, or a list that is not selectable, clears the selection. The result says
  // whether anything changed, and changing() runs before sel is touched, only when it will be.
  Int abs = visToAbs(vis);
  if ((flags & LIST_SELECTABLE) && abs >= 0) {
    if (sel.elms() == 1 && sel[0] == abs) return false;
    changing();
    sel.clear();
    sel.New() = abs;
    return true;
  }
  if (!sel.elms()) return false;
  changing();
  sel.clear();
  return true;
}

// Adds (or removes) every element from the cursor to vis, both included,
// stepping by dir (0: towards vis) and wrapping at the ends.
Bool _List::selRange(Int vis, Int dir, Bool add) {
  Int abs = visToAbs(vis);
  if (abs < 0) return cursor = vis, false;
  Bool changed = false;
  auto apply = [&](Int a) {
    Bool present = sel.findLast(a) >= 0;
    if (present == add) return;
    if (!changed) changing();
    changed = true;
    if (add) sel.New() = a;
    else sel.exclude(a);
  };
  // Without a valid cursor there is no start for a range, so the clicked element alone is handled.
  if (UInt(cursor) >= UInt(visibleElms)) {
    apply(abs);
    cursor = vis;
    return changed;
  }
  // A direction matters when keys wrap: with 10 elements and the cursor on 8, a page of 4
  // downwards targets 2, and dir 1 visits 8, 9, 0, 1, 2 where the sign of vis - cursor would walk
  // back through 7. Both ends are valid indices and the step is one, so the loop reaches vis.
  Int step = dir ? Clamp(dir, -1, 1) : (vis > cursor) ? 1 : -1;
  for (;;) {
    apply(visToAbs(cursor));
    if (cursor == vis) break;
    cursor = Mod(cursor + step, visibleElms);
  }
  return changed;
}

// The common path for mouse, touch and keys. It returns whether the selection changed, which
// decides about the callback; the cursor may move without that. pressed marks a fresh press, while
// hovering and keys pass false, and touch is 0 for mouse and keys.
Bool _List::select(Int vis, Int dir, Bool pressed, Int touch) {
  if (!(flags & LIST_SELECTABLE)) {
    // Drops a selection that may remain from a time when the list was selectable.
    Bool changed = selectOnly(-1);
    cursor = vis;
    return changed;
  }
  if (rowTextOffset >= 0)
    if (CPtr e = visData(vis))
      if (static_cast<const Str*>(Ptr(static_cast<const Byte*>(e) + rowTextOffset))->is()) return cursor = vis, false;
  // Held keys take precedence over the list's own mode: Ctrl first, then Alt with or without
  // Shift, then Shift alone.
  Int action = Keyboard.ctrl ? LIST_SEL_TOGGLE
               : Keyboard.alt ? (Keyboard.shift ? LIST_SEL_REMOVE_RANGE : LIST_SEL_REMOVE)
               : Keyboard.shift ? LIST_SEL_ADD_RANGE
                                : selMode;
  Int abs = visToAbs(vis);
  switch (action) {
    case LIST_SEL_SET:
      if (touch && !pressed) return highlight = vis, false;  // a hovering touch only lights
      if (pressed && abs >= 0 && sel.findLast(abs) >= 0) {
        pendingElm = vis, pendingTouch = touch, cursor = vis;  // decided at the release
        return false;
      } else {
        Bool changed = selectOnly(vis);
        cursor = vis;
        return changed;
      }
    case LIST_SEL_TOGGLE:
      // Hovering calls select on mouse moves, so without this test an element would flip back and
      // forth under a moving pointer.
      if (!pressed) return false;
      cursor = vis;
      if (abs < 0) return false;
      changing();
      if (!sel.exclude(abs)) sel.New() = abs;
      return true;
    case LIST_SEL_ADD_RANGE: return selRange(vis, dir, true);
    case LIST_SEL_REMOVE: {
      if (abs < 0) return cursor = vis, false;
      Bool present = sel.findLast(abs) >= 0;
      if (present) changing(), sel.exclude(abs);
      cursor = vis;
      return present;
    }
    case LIST_SEL_REMOVE_RANGE: return selRange(vis, dir, false);
    default: return cursor = vis, false;
  }
}

/******************************************************************************/
// Input

GuiParentContext _List::headerContext(const GuiParentContext& ctx, Bool enabled) const {
  // Headers scroll sideways with the list but stay at the top of the client area: x keeps the
  // list's offset and y is replaced. Column rectangles reach from -headerHeight to 0, so they hang
  // down from that edge.
  GuiParentContext h = ctx;
  h.visible = ctx.visible && visible() && headersVisible();
  h.enabled = ctx.enabled && enabled;
  h.offset.y = ctx.clientRect.max.y;
  return h;
}

GuiObj* _List::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!visible() || !ctx.visible) return nullptr;
  // Tested against the clip, not the list's own rectangle, so empty space beside or below the
  // elements also belongs to the list.
  if (pos.x < ctx.clip.min.x || pos.x > ctx.clip.max.x || pos.y < ctx.clip.min.y || pos.y > ctx.clip.max.y) return nullptr;
  if (Keyboard.ctrl && (flags & LIST_ZOOMABLE)) mouse_wheel = this;
  GuiParentContext h = headerContext(ctx, !_disabled);
  // Headers lie over the rows and are asked first. The row clip is then cut at the header's lower
  // edge, so a child scrolled beneath it can not be hit there.
  for (Int i = columns.elms(); --i >= 0;)
    if (GuiObj* hit = columns[i].test(h, pos, mouse_wheel)) return hit;
  GuiParentContext rows = ctx;
  if (headersVisible()) rows.clip.max.y = Min(rows.clip.max.y, ctx.clientRect.max.y - headerHeight);
  GuiObj* hit = nullptr;
  // Backwards, the reverse of the drawing order, so of two overlapping children the one drawn on
  // top is found.
  eachPlaced(rows, true, [&](GuiObj& child, const GuiParentContext& c) { return (hit = child.test(c, pos, mouse_wheel)) != nullptr; });
  return hit ? hit : this;
}

// Type-to-search: the first text column, from the top, for the first cell
// that starts with the typed text, case ignored.
Bool _List::search(Char c) {
  // Leaves room for the terminator written after the last character. Further characters are
  // ignored until the typed text expires.
  if (searchLength >= 31) return false;
  searchText[searchLength++] = c;
  searchText[searchLength] = 0;
  // Restarted by every character: a "b" soon after an "a" searches for "ab", a later one for "b"
  // alone.
  searchTime = 0.9f;
  for (Int col = 0; col < columns.elms(); col++) {
    if (!isText(columns[col].member.type)) continue;
    const ListColumn& column = columns[col];
    for (Int v = 0; v < visibleElms; v++) {
      // Uses the column's precision, so the comparison runs on the same text that is drawn.
      Str t = column.member.asText(visData(v), column.precision);
      if (t.is() && Starts(t(), searchText)) {
        cursor = v;
        return selectOnly(v);
      }
    }
    break;  // only the first text column is searched
  }
  return false;
}

Bool _List::updateKeys() {
  Bool changed = false;
  KeyboardClass& kb = Keyboard;
  if (kb.ctrl) {
    if (kb.pushed(KB_A) && !kb.shift && !kb.alt && (flags & LIST_SELECTABLE)) {
      kb.eat(KB_A);
      // Equal counts do not prove that everything shown is selected, as sel can hold hidden
      // elements. Sorting sel allows a binary search per element instead of a full scan; its order
      // changes, but its content does not.
      Bool all = sel.elms() == visibleElms;
      if (all) {
        std::sort(sel.begin(), sel.end());
        for (Int v = 0; v < visibleElms && all; v++) all = std::binary_search(sel.begin(), sel.end(), visToAbs(v));
      }
      if (!all) {
        changing();
        sel.setNum(visibleElms);
        for (Int v = 0; v < visibleElms; v++) sel[v] = visToAbs(v);
        changed = true;
      }
    }
    if (GuiIs(parent, GO_REGION)) {
      Region& r = *static_cast<Region*>(parent);
      // Ctrl with an arrow presses the end buttons of the region's slide bars, so the view scrolls
      // while the cursor stays where it is.
      const struct { Byte key; SlideBar& bar; Int end; } keys[] = {
          {KB_UP, r.slideBars[1], 1}, {KB_DOWN, r.slideBars[1], 2}, {KB_LEFT, r.slideBars[0], 1}, {KB_RIGHT, r.slideBars[0], 2}};
      for (const auto& k : keys)
        if (kb.on(k.key)) k.bar.buttons[k.end].push(), kb.eat(k.key);
    }
  } else {
    Byte k = kb.key;
    Bool wrap = flags & LIST_WRAP;
    if (k == KB_HOME) kb.eat(k), changed |= select(0, 0, false, 0);
    else if (k == KB_END) kb.eat(k), changed |= select(visibleElms - 1, 0, false, 0);
    else if ((k == KB_PGUP || k == KB_PGDN) && viewMode == LIST_VIEW_LIST) {
      Int page = 1;
      Flt h = 0;
      Bool menu = GuiIs(parent, GO_MENU);
      if (GuiIs(parent, GO_REGION)) h = static_cast<Region*>(parent)->clientRect.h();
      if (menu) h = Display.h();  // half the screen
      if (h > 0) h -= headersVisible() ? headerHeight : 0;
      // Whole rows that fit under the header: a client height of 0.8 less 0.055 leaves 0.745, and
      // rows of 0.05 give a page of 14.
      if (_elmHeight > 0 && h > 0) page = Max(1, Int(Min(h / _elmHeight, 2147483647.0f)));  // rows of no height: a page of 1
      if (menu && page >= visibleElms) page = visibleElms / 2;
      if (cursor < 0) cursor = 0;
      kb.eat(k);
      Int dir = (k == KB_PGUP) ? -1 : 1, target = cursor + dir * page;
      // update() returns before this when nothing is visible, so visibleElms is at least 1 here,
      // as Mod and the clamp need.
      target = wrap ? Mod(target, visibleElms) : Clamp(target, 0, visibleElms - 1);
      changed |= select(target, dir, false, 0);
    } else if (viewMode == LIST_VIEW_LIST && k == KB_UP) {
      // With no cursor (-1), wrapping upwards starts at the last element and plain movement at the
      // first; downwards both start at the first.
      Int t = wrap ? (cursor < 0 ? visibleElms - 1 : Mod(cursor - 1, visibleElms)) : Max(cursor - 1, 0);
      changed |= select(t, -1, false, 0);
    } else if (viewMode == LIST_VIEW_LIST && k == KB_DOWN) {
      Int t = wrap ? Mod(cursor + 1, visibleElms) : Min(cursor + 1, visibleElms - 1);
      changed |= select(t, 1, false, 0);
    } else if (viewMode != LIST_VIEW_LIST && k == KB_LEFT) {
      changed |= select(Max(cursor - 1, 0), 0, false, 0);
    } else if (viewMode != LIST_VIEW_LIST && k == KB_RIGHT) {
      changed |= select(Min(cursor + 1, visibleElms - 1), 0, false, 0);
    }
  }
  if (flags & LIST_SEARCHABLE) {
    if (kb.character && !kb.ctrl && !kb.on(KB_LALT) && !kb.win) {
      changed |= search(kb.character);
      kb.eatAll();
    } else {
      // The time runs down only in frames without a new character. Another key, such as an arrow,
      // ends the typed text at once; Shift does not, so capitals can be typed within a search.
      searchTime -= Time.d();
      if (searchTime <= 0 || (kb.key && kb.key != KB_LSHIFT && kb.key != KB_RSHIFT && kb.key != 0x10))  // 0x10: either Shift
        searchLength = 0, searchText[0] = 0;
    }
  }
  return changed;
}

void _List::update(const GuiParentContext& ctx) {
  highlight = -1;
  Bool changed = false;
  GUIClass& g = GUI;
  if (_disabled || !ctx.enabled) {
    // A disabled list whose cursor follows the mouse also lets go of its selection, and func hears
    // of it on the frame that happens.
    if (hoverMode == 1) cursor = -1, changed = selectOnly(-1);
    if (changed && func) g.addFuncCall(func, funcUser);
    return;
  }
  if (!visible() || !ctx.visible || !visibleElms) return;
  if (g.wheel == this && Keyboard.ctrl && Mouse.wheel.y != 0 && (flags & LIST_ZOOMABLE)) {
    zoom(_zoom * ScaleFactor(Mouse.wheel.y * 0.2f));
    // The wheel is used up here, so code that runs later in the frame does not scroll by it as
    // well.
    Mouse.wheel.y = 0;
  }
  Int c0 = cursor;
  if (g.ms == this) {
    if (g.msover == this) highlight = indexAt(Mouse.position, &ctx);
    if (Mouse.pushed(0)) changed = select(highlight, 0, true, 0);
    else if (hoverMode == 1 && Mouse.moved) changed = select(highlight, 0, false, 0);
  } else if (hoverMode == 1 && Mouse.moved) {
    // The mouse moved somewhere off the list, so neither cursor nor selection stays behind.
    cursor = -1, changed = selectOnly(-1);
  }
  // The newest held touch on the list; a touch held since an earlier frame
  // counts as hovering, so it only lights its element.
  for (Int i = Touches.elms(); --i >= 0;) {
    const Touch& t = Touches[i];
    if (t.gui_obj == this && t.on()) {
      changed |= select(indexAt(t.pos, &ctx), 0, t.pushed(), t.id);
      break;
    }
  }
  // The cursor after pointer input but before keys; the scrolling test below uses it to tell the
  // two apart.
  Int c1 = cursor;
  // A press on a selected element keeps a multiple selection while held
  // (it can be dragged) and reduces it to that element when it was a tap.
  if (pendingElm >= 0) {
    Bool released = false, tapped = false;
    if (pendingTouch) {
      const Touch* t = TouchFind(pendingTouch);
      released = !t || t->released();
      tapped = t && t->tapped();  // a vanished touch is no tap
    } else {
      released = !Mouse.on(0);
      tapped = Mouse.tapped(0);
    }
    if (released) {
      // The index is checked again because the data may have been replaced while the press was
      // held.
      if (UInt(pendingElm) < UInt(visibleElms) && tapped) changed |= select(pendingElm, 0, false, 0);
      pendingElm = -1;
    }
  }
  if (g.kb == this) changed |= updateKeys();
  // Brings a moved cursor into view, except when hovering alone moved it: the list would slide
  // under the pointer, which would then hover another element and scroll on. While a search is
  // being typed the jump is immediate.
  if (cursor != c0 && cursor >= 0 && !(cursor == c1 && hoverMode == 1)) scrollTo(cursor, searchLength != 0);
  GuiParentContext h = headerContext(ctx, !_disabled);
  for (Int i = columns.elms(); --i >= 0;) columns[i].update(h);
  eachPlaced(ctx, false, [](GuiObj& child, const GuiParentContext& c) { return child.update(c), false; });
  // However many inputs changed the selection this frame, func is queued once, after the children
  // have been updated.
  if (changed && func) g.addFuncCall(func, funcUser);
}

/******************************************************************************/
// Drawing

// A bar of the list skin: its panel image in that colour, else a filled
// rectangle.
static void Bar(const Rect& r, const Color& color, const PanelImagePtr& image) {
  if (image) image->draw(color, Color(0, 0, 0, 0), r);
  else r.draw(color);
}

// An element image under its own blend mode (a value naming no blend state
// keeps the current one).
static void DrawImage(const Image& image, Int alpha, const Color& color, const Rect& r) {
  // Out of range values leave the blend state untouched, and then there is nothing to restore
  // after drawing.
  Bool mode = UInt(alpha) < UInt(AlphaMode::Num);
  AlphaMode previous = mode ? Display.alpha(AlphaMode(alpha)) : AlphaMode::Blend;
  image.drawFit(color, Color(0, 0, 0, 0), r);
  if (mode) Display.alpha(previous);
}

void _List::draw(const GuiParentContext& ctx) {
  if (!visible() || !ctx.visible) return;
  GuiSkin* s = skinUsed();
  const auto* ls = s ? &s->list : nullptr;
  Flt hh = headersVisible() ? headerHeight : 0;
  Flt top = ctx.offset.y;  // of the list, before the header row
  Vec2 origin(ctx.offset.x, top - hh);
  Rect area = ctx.clientRect;
  area.max.y -= hh;
  Rect clip = area;
  clip &= ctx.clip;
  // A fully transparent skin colour switches its bar off. The cursor bar also needs the keyboard
  // focus or a hover mode.
  Bool showSel = ls && ls->selectionColor.a, showHighlight = ls && InRange(highlight, visibleElms) && ls->highlightColor.a,
       showCursor = ls && InRange(cursor, visibleElms) && ls->cursorColor.a && (hoverMode || GUI.kb == this);
  // The cursor of a selectable list is a frame, so the selection shows through.
  auto cursorBar = [&](const Rect& r) {
    if (flags & LIST_SELECTABLE) {
      Color c = ls->cursorColor;
      // The thin frame gets twice the opacity of the filled bar, limited to 255: 56 becomes 112,
      // and 200 becomes 255.
      c.a = Byte(Min(255, c.a * 2));
      if (ls->cursor) ls->cursor->drawBorders(c, Color(0, 0, 0, 0), r);
      else r.drawBorder(c, Display.pixelToScreenSize(IntVec2(1, 1)).x);
    } else {
      Bar(r, ls->cursorColor, ls->cursor);
    }
  };
  auto imageColor = [&](CPtr e) { return (imageColorOffset >= 0) ? ReadAt<Color>(e, imageColorOffset) : Color(255, 255, 255, 255); };
  auto imageAlpha = [&](CPtr e) { return (alphaModeOffset >= 0) ? ReadAt<Int>(e, alphaModeOffset) : alphaMode; };
  if (visibleElms && viewMode == LIST_VIEW_LIST) {
    // first is inclusive and end exclusive. A bottom edge below the last row gives -1, which
    // stands for all remaining rows.
    Int first = Max(0, indexAtY(clip.max.y - top)), end = indexAtY(clip.min.y - top);
    end = (end < 0) ? visibleElms : end + 1;
    auto row = [&](Int v) { return Rect(area.min.x, origin.y - (v + 1) * _elmHeight, area.max.x, origin.y - v * _elmHeight); };
    if (hh && ls && ls->highlightColor.a) {  // columns whose header is lit, header row included
      Display.clip(&ctx.clip);
      for (Int c = 0; c < columns.elms(); c++)
        if (Flt lit = columns[c].lit)
          Rect(origin.x + columns[c]._rect.min.x, ctx.clientRect.min.y, origin.x + columns[c]._rect.max.x, ctx.clientRect.max.y)
              .draw(ColorAlpha(ls->highlightColor, lit));
    }
    Display.clip(&clip);
    if (showSel)
      for (Int i = sel.elms(); --i >= 0;) {
        // Goes through the selection, not the rows, so the order of sel does not matter; a hidden
        // element gives -1 and fails the test against first.
        Int v = absToVis(sel[i]);
        if (v >= first && v < end) Bar(row(v), ls->selectionColor, ls->selection);
      }
    if (showHighlight && !(highlight == cursor && Mouse.on(0))) Bar(row(highlight), ls->highlightColor, ls->highlight);
    if (showCursor) cursorBar(row(cursor));
    if (ls && ls->textStyle) {
      // A copy, because the rows below change its colour, shadow and alignment and the skin's own
      // style is shared.
      TextStyle style = *ls->textStyle;
      style.align = Vec2(1, 0);
      style.size = Vec2(textSize());
      Flt markSide = (style.size.x + style.size.y) / 2;
      // Texts start on whole pixels: the glyph tops of row 0 on a pixel
      // edge, and a row whose offset falls on half a pixel one pixel up.
      Vec2 to = origin + Display.screenAlignedToPixelOffset(Vec2(origin.x, style.posY(origin.y - _elmHeight / 2)));
      Flt pixel = Display.pixelToScreenSize(IntVec2(1, 1)).y;
      for (Int v = first; v < end; v++) {
        CPtr e = visData(v);
        if (!e) continue;
        Flt rowTop = to.y - v * _elmHeight, rowPixels = v * _elmHeight / pixel;
        if (std::fabs(rowPixels - std::floor(rowPixels) - 0.5f) <= 0.001f) rowTop += pixel;
        Flt y = rowTop - _elmHeight / 2;
        Flt indent = (indentOffset >= 0) ? ReadAt<Flt>(e, indentOffset) : 0;
        if (textColorOffset >= 0) style.color = ReadAt<Color>(e, textColorOffset);
        if (textShadowOffset >= 0) style.shadow = ReadAt<Byte>(e, textShadowOffset);
        if (rowTextOffset >= 0) {
          const Str& t = *static_cast<const Str*>(Ptr(static_cast<const Byte*>(e) + rowTextOffset));
          if (t.is()) {
            Display.clip(&clip);
            // Reset here because the cells of an earlier row may have left their column's
            // alignment in the style.
            style.align.x = 1;
            style.drawText(to.x + 0.01f + indent, y, t());
            continue;
          }
        }
        for (Int c = 0; c < columns.elms(); c++) {
          const ListColumn& col = columns[c];
          if (!col.visible() || !col.member.type) continue;
          Flt l = col._rect.min.x, r = col._rect.max.x;
          if (isImage(col.member.type)) {
            if (const Image* image = col.member.image(e)) {
              Display.clip(&clip);
              Flt x = origin.x + l + indent;
              DrawImage(*image, imageAlpha(e), imageColor(e), Rect(x, y - _elmHeight / 2, x + (r - l), y + _elmHeight / 2));
            }
            continue;  // the indent goes on to the next cell
          }
          // Text is cut slightly outside its 0.01 inset, and vertically by the row area instead of
          // by its row, so tall glyphs may reach into neighbouring rows.
          Rect cell(origin.x + l + 0.005f, clip.min.y, origin.x + r - 0.005f, clip.max.y);
          cell &= ctx.clip;
          Str t = col.member.asText(e, col.precision);
          if (t.is()) {
            // The anchor moves between the insets with the column's
            // alignment, and the text hangs from it the same way: a
            // right-aligned column's text ends at its right inset.
            Flt li = l + 0.01f, ri = r - 0.01f;
            // For a column from 0.2 to 0.5 the insets are 0.21 and 0.49: align 1 gives 0.21, align
            // 0 gives 0.35 and align -1 gives 0.49.
            Flt x = ri + (li - ri) * (col.align + 1) / 2 + to.x + indent;
            Display.clip(&cell);
            style.align.x = col.align;
            style.drawText(x, y, t());
          }
          Color markColor;
          if (const ImagePtr& mark = col.member.mark(e, col.member2, markColor)) {
            Flt cx = origin.x + (l + r) / 2 + indent;
            Display.clip(&cell);
            mark->drawFit(markColor, Color(0, 0, 0, 0), Rect(cx - markSide / 2, y - markSide / 2, cx + markSide / 2, y + markSide / 2));
          }
          indent = 0;
        }
      }
    }
  } else if (visibleElms && iconRects) {
    Display.clip(&clip);
    Bool vertical = iconsVertical;
    // Starts at the first icon of the row or column at the clip's edge, so that whole row or
    // column is drawn.
    Int first = Max(0, vertical ? indexAtX(clip.min.x - origin.x) : indexAtY(clip.max.y - top));
    auto at = [&](Int v) { return Rect(iconRects[v].min + origin, iconRects[v].max + origin); };
    // Past the clip: right of it in a vertical flow, below it otherwise.
    auto past = [&](const Rect& r) { return vertical ? r.min.x > clip.max.x : r.max.y < clip.min.y; };
    if (showSel)
      for (Int i = 0; i < sel.elms(); i++) {
        Int v = absToVis(sel[i]);
        // Selected elements come in no particular order, so each one is tested alone; the icon
        // loop below can stop at the first one past the clip.
        if (v >= first && !past(at(v))) Bar(at(v), ls->selectionColor, ls->selection);
      }
    Bool images = InRange(imageColumn, columns.elms());
    for (Int v = first; v < visibleElms; v++) {
      CPtr e = visData(v);
      if (!e) continue;
      Rect r = at(v);
      if (past(r)) break;
      if (showHighlight && v == highlight) Bar(r, ls->highlightColor, ls->highlight);
      if (showCursor && v == cursor) cursorBar(r);
      if (images)
        if (const Image* image = columns[imageColumn].member.image(e)) {
          Rect pad = iconPadding;
          // Undoes the padding that layout() added around the image, at the same zoom. With a
          // padding from -0.01 to 0.01 the cell is 0.02 wider than the image, and the image starts
          // 0.01 inside it.
          Rect inner(r.min.x - pad.min.x * _zoom, r.min.y - pad.min.y * _zoom, r.max.x - pad.max.x * _zoom, r.max.y - pad.max.y * _zoom);
          DrawImage(*image, imageAlpha(e), imageColor(e), inner);
        }
    }
  }
  if (visibleElms) {
    GuiParentContext rows = ctx;
    // Children placed on elements are cut below the header, as the rows are.
    rows.clip = clip;
    eachPlaced(rows, false, [](GuiObj& child, const GuiParentContext& c) { return child.draw(c), false; });
  }
  // The rows and their children drew under narrower clips. The headers need the full area and come
  // last, so they cover whatever has scrolled beneath them.
  Display.clip(&ctx.clip);
  if (headersVisible()) {
    GuiParentContext h = headerContext(ctx, true);
    h.visible = ctx.visible && visible();
    for (Int i = 0; i < columns.elms(); i++) columns[i].draw(h);
    // While an edge is grabbed or under the mouse, the resize image at the pointer.
    if (const ImagePtr& image = GUI.imageResizeColumn)
      for (Int i = 0; i < columns.elms(); i++)
        if (columns[i].resizeEdge) {
          Display.clip(&ctx.clip);
          Vec2 size = Display.pixelToScreenSize(IntVec2(image->w(), image->h()));
          Rect r(Mouse.position - size / 2, Mouse.position + size / 2);
          image->draw(Display.screenAlignToPixel(r));
          break;
        }
  }
}

} // namespace ZR
