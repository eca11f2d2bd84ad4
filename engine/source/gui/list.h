#pragma once
// _List: shows the elements of an application container as rows with
// columns or as a flow of icons. It never owns the elements: it is attached
// to a plain array, a `Memb` or a `Meml` with optional per-element
// visibility flags, and keeps index maps between the container's order
// (absolute indexes) and the shown, sorted order (visible indexes). After
// the application adds, removes or reorders elements it attaches them again.
//
// The list is meant to be the content of a Region: it sizes itself to its
// content (`layout`), the Region scrolls it, and its header row stays at the
// top of the Region's client area. Everything per frame touches only the
// visible range, found by arithmetic in list view and by bisection over the
// icon rectangles in icon view; a `Meml`'s element addresses are cached once
// per attach, since the list has no fast random access.
//
// Sorting uses up to three levels (column and direction each), an optional
// group value first and the container order last, so equal elements keep
// their order.
//
// `List<T>` adds typed forms of the data operations.
//
// Sections: flags | _List | List<T>

#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/mem_l.h"
#include "core/mem_p.h"
#include "core/mem_x.h"
#include "gui/gui_skin.h"
#include "gui/list_column.h"

namespace ZR {

/******************************************************************************/
// Flags

enum ListFlag : UInt {
  LIST_SORTABLE = 0x1,     // a header press sorts by its column
  LIST_ZOOMABLE = 0x2,     // Ctrl and the wheel zoom
  LIST_WRAP = 0x4,         // keyboard moves wrap at the ends
  LIST_SEARCHABLE = 0x8,   // typed characters search the first text column
  LIST_DESC_NOW = 0x10,    // the element tooltip shows without delay
  LIST_GROUP_SORT = 0x20,  // with groupOffset, equal group values stay together
  LIST_GROUP_BREAK = 0x40, // with LIST_GROUP_SORT: a new group starts a new icon row
  LIST_SELECTABLE = 0x80,  // elements can be selected
  LIST_RESIZABLE = 0x100,  // column edges can be dragged
};

enum ListView : Int { LIST_VIEW_LIST = 0, LIST_VIEW_ICONS = 1 };

enum ListSelMode : Int {
  LIST_SEL_SET = 0,
  LIST_SEL_TOGGLE = 1,
  LIST_SEL_ADD_RANGE = 2,
  LIST_SEL_REMOVE = 3,
  LIST_SEL_REMOVE_RANGE = 4,
};

// An object placed into a cell: the element whose row (or icon) carries it
// and the column (past the last column: after it).
struct ListChild {
  GuiObj* obj;
  Int elm, column;
};

/******************************************************************************/
// _List

class _List : public GuiObj {
 public:
  Bool columnsHidden = false;
  Bool sortReverse[3] = {false, false, false};
  Int sortColumn[3] = {-1, -1, -1};  // primary, secondary, tertiary
  Int imageColumn = -1;
  Int cursor = -1, highlight = -1;    // visible indexes
  Memc<Int> sel;                      // absolute indexes, each once, unordered
  Int hoverMode = 0;                  // 1: cursor and selection follow the mouse (menus)
  Int selMode = LIST_SEL_SET;
  UInt flags = LIST_SORTABLE | LIST_SEARCHABLE;
  Int alphaMode = 1;                  // blend mode of element images
  Flt zoomMin = 1 / (1.2f * 1.2f * 1.2f), zoomMax = 1.2f * 1.2f;
  Vec2 padding{0, 0};                 // added to the content size
  Int elms = 0, visibleElms = 0, elmSize = 0;
  Int* _visToAbs = nullptr;           // visibleElms entries
  Int* _absToVis = nullptr;           // elms entries, -1 for hidden
  Ptr* _visData = nullptr;            // element addresses, kept for a Meml only
  Ptr* _absData = nullptr;
  Rect* iconRects = nullptr;          // icon view, list coordinates, visibleElms entries
  Memc<ListChild> placed;             // objects in cells
  Memx<ListColumn> columns;
  CPtr data = nullptr;                // the attached source: one of the three
  _Memb* memb = nullptr;
  _Meml* meml = nullptr;
  Char searchText[32] = {};
  Byte searchLength = 0;
  Flt searchTime = 0;
  Int viewMode = LIST_VIEW_LIST;
  Bool iconsVertical = false;
  // Byte offsets of optional element fields, -1 for none.
  Int groupOffset = -1;        // UInt group value
  Int descOffset = -1;         // Str tooltip
  Int imageColorOffset = -1;   // Color on the element's images
  Int textColorOffset = -1;    // Color of the element's text
  Int textShadowOffset = -1;   // Byte text shadow
  Int alphaModeOffset = -1;    // Int blend mode of the element's images
  Int indentOffset = -1;       // Flt added to the x of the leading cells
  Int rowTextOffset = -1;      // Str: one line across the row, never selected
  Int pendingElm = -1, pendingTouch = 0;  // a press on a selected element, resolved at release
  Flt headerHeight = 0.055f;
  Flt baseElmHeight = 0.05f;
  Flt textSizeBase = 0.05f, textSizeRel = 0;
  Flt imagePixelScale = 0.0015625f;
  Flt _zoom = 1;
  Flt _elmHeight = 0.05f;      // baseElmHeight * zoom
  Vec2 iconExtra{0, 0};
  Rect iconPadding{0, 0, 0, 0};
  Ptr funcUser = nullptr, selChangingUser = nullptr;
  void (*func)(Ptr user) = nullptr;         // queued after an update that changed the selection
  void (*selChanging)(Ptr user) = nullptr;  // at once, before the selection changes
  GuiSkinPtr skin;

  _List() = default;
  ~_List() override;
  _List& operator=(const _List& src);  // an empty source deletes this list

  _List& create();
  _List& del() override;

  // Columns.
  _List& setColumns(const ListColumn* columns, Int num, Bool hidden = false);
  _List& columnWidth(Int i, Flt width);
  Bool headersVisible() const { return !columnsHidden && columns.elms() > 0; }

  // Data. visible: none, or one flag per element (flags past the elements
  // are ignored). keep: the cursor and the selected indexes still in range
  // stay. No selection callback is called.
  _List& setData(CPtr data, Int elms, Int elm_size, const Memp<Bool>& visible = {}, Bool keep = false);
  _List& setData(_Memb& memb, const Memp<Bool>& visible = {}, Bool keep = false);
  _List& setData(_Meml& meml, const Memp<Bool>& visible = {}, Bool keep = false);
  _List& clearData(Bool quiet = false);

  // Element access: -1 or null outside the ranges.
  Int visToAbs(Int vis) const { return (_visToAbs && UInt(vis) < UInt(visibleElms)) ? _visToAbs[vis] : -1; }
  Int absToVis(Int abs) const { return (_absToVis && UInt(abs) < UInt(elms)) ? _absToVis[abs] : -1; }
  Ptr absData(Int abs) const;
  Ptr visData(Int vis) const;
  Ptr elmAt(const Vec2& screen_pos, const GuiParentContext* ctx = nullptr) const;
  Int indexAt(const Vec2& screen_pos, const GuiParentContext* ctx = nullptr) const;

  // Sorting.
  _List& sortBy(Int column, Int reverse = -1);
  _List& sort();

  // Geometry and appearance.
  Flt zoom() const { return _zoom; }
  _List& zoom(Flt z);
  Flt elmHeight() const { return _elmHeight; }
  _List& elmHeight(Flt h);  // of the rows at zoom 1
  Flt textSize() const { return textSizeBase + textSizeRel * _elmHeight; }
  _List& textSize(Flt base, Flt relative);
  _List& setSkin(const GuiSkinPtr& skin);  // the list's and every column's
  GuiSkin* skinUsed() const;
  _List& layout();
  Vec2 elmPos(Int vis) const;  // top-left, list coordinates
  Flt elmY(Int vis) const { return elmPos(vis).y; }
  Flt columnX(Int column) const;
  // First and last visible index that can be on screen; (0, -1) for none.
  void visibleRange(Int& first, Int& last, const GuiParentContext* ctx = nullptr) const;
  Vec2 childOffset(const GuiObj& child) const;

  // Placed children: an object carried by an element's cell (a column past
  // the last one places it after the last column). The list becomes its
  // parent (its old parent lets it go first); attaching it again moves it.
  // Only shown elements in the visible range carry their objects, in icon
  // view only the image column's.
  _List& addChild(GuiObj& child, Int elm, Int column);
  void removeChild(GuiObj& child);
  // Moves the parent Region's slide bar so that the element is in view.
  _List& scrollTo(Int vis, Bool immediate = false);

  // Selection. `select` applies one action (selMode, or the one the held
  // Ctrl, Shift and Alt choose) to vis and moves the cursor there; dir steps
  // a range (0: towards vis), pressed is a pointer press this frame, touch
  // the touch id (0 for the mouse and keys). `selectOnly` makes the
  // selection exactly vis (or empty for an invalid index) without moving the
  // cursor. Both call `selChanging` before a change and give true for one.
  Bool select(Int vis, Int dir, Bool pressed, Int touch);
  Bool selectOnly(Int vis);

  // A list's record in an object file is the base record alone; a loaded
  // list is a list (columns and data come from the application).
  Bool load(File& f, const Str& path) override;

  void parentClientRectChanged(const Rect* old, const Rect* now) override { layout(); }
  void childRectChanged(const Rect* old, const Rect* now, GuiObj& child) override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  // The header row's context: at the top of the client area, x following the scroll.
  GuiParentContext headerContext(const GuiParentContext& ctx, Bool enabled) const;

  // The header press of a column (its function, user value the column).
  static void HeaderPressed(Ptr column);

 protected:
  Int indexAtY(Flt y) const;  // list coordinates
  Int indexAtX(Flt x) const;  // icon view
  Int indexAtLocal(const Vec2& p) const;
  Int firstIconAt(Int count, Flt key, Bool by_x) const;
  // The context of a placed child at its cell, false when it is not placed.
  Bool placedContext(const ListChild& c, Int first, Int last, GuiParentContext& ctx) const;
  void deletePlaced();
  // f(child, its context) for every placed child, until f returns true.
  template <typename F> void eachPlaced(const GuiParentContext& ctx, Bool backwards, F f);
  void setElms(Int elms, const Memp<Bool>& visible);
  void attached(Int cursor, Bool keep);
  void freeMaps();
  Bool selRange(Int vis, Int dir, Bool add);
  Bool updateKeys();
  Bool search(Char c);
  void changing() const { if (selChanging) selChanging(selChangingUser); }
  _List& setColumnsFrom(const Memc<ListColumn*>& from, Bool hidden);
};

/******************************************************************************/
// List<T>

template <typename T>
class List : public _List {
 public:
  List& setData(T* data, Int elms, const Memp<Bool>& visible = {}, Bool keep = false) {
    _List::setData(data, elms, Int(sizeof(T)), visible, keep);
    return *this;
  }
  List& setData(Memb<T>& memb, const Memp<Bool>& visible = {}, Bool keep = false) {
    _List::setData(static_cast<_Memb&>(memb), visible, keep);
    return *this;
  }
  List& setData(Meml<T>& meml, const Memp<Bool>& visible = {}, Bool keep = false) {
    _List::setData(static_cast<_Meml&>(meml), visible, keep);
    return *this;
  }
  List& setData(Memc<T>& memc, const Memp<Bool>& visible = {}, Bool keep = false) {
    return setData(memc.data(), memc.elms(), visible, keep);
  }
  T* absData(Int abs) const { return static_cast<T*>(_List::absData(abs)); }
  T* visData(Int vis) const { return static_cast<T*>(_List::visData(vis)); }
};

} // namespace ZR
