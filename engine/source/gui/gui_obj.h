#pragma once
// GuiObj: the base of every widget, and the widget tree.
//
// A widget has a visible and a disabled flag, a one-byte type code
// (`GuiObjType`, app/gui_seam.h), a parent link, a rectangle in its parent's
// child coordinates (y up; the child origin is the top-left corner of the
// parent's client area) and a description shown as a tooltip. Widgets are
// not allocated one by one: they live in the per-type containers of a
// `GuiObjs` set or inside another widget. A parent never owns its children,
// it only lists them (`GuiObjChildren`, sorted: ordinary widgets, then
// windows by their order number, then menus), so deleting a container
// deletes its subtree while the objects stay where they are stored.
//
// Every container question (child list, focus child, client rectangle,
// screen offset) is a switch on the type code, never a virtual call or a
// run-time type check: the switches live together in gui_obj.cpp, and each
// container class adds its case there.
//
// The GUI manager (gui/gui.h) holds the pointers to the focus, the object
// under the mouse and the like; `activate` and `deactivate` keep them, so no
// pointer of the manager outlives its widget.
//
// Main thread only: inside the GUI's update and draw, or the game's own code.
//
// Sections: context | child list | GuiObj

#include "app/gui_seam.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "math/rect.h"
#include "math/vec.h"

namespace ZR {

class File;
class GuiObj;
class GuiObjs;

/******************************************************************************/
// Context

// What a container hands its children for testing, updating and drawing.
struct GuiParentContext {
  Bool visible = true;   // every ancestor is visible
  Bool enabled = true;   // no ancestor is disabled
  Vec2 offset{0, 0};     // screen position of the child origin
  Rect clip{0, 0, 0, 0}; // screen rectangle that drawing and hit testing are clipped to
  Rect clientRect{0, 0, 0, 0};  // the parent's client area on screen, before clipping

  // The parent's context with the two flags and-ed with the given ones.
  void set(const GuiParentContext& parent, Bool visible, Bool enabled);
};

/******************************************************************************/
// Child list

// The sorted child list of a container. Order: by `level`; two windows of
// equal level by their order number; among equals, insertion order.
struct GuiObjChildren {
  Bool changed = false;    // set by every insertion, removal and reordering; the update pass restarts on it
  GuiObj* kb = nullptr;    // the child that leads towards the keyboard focus
  Memc<GuiObj*> children;  // first drawn first, last on top
  // Beside each child, the rectangle outside which its hit test cannot
  // succeed (everything for containers and the like), kept in step by the
  // list and by the rectangle operations: the hit test walks this packed
  // array and reaches a widget only when the point lies in its rectangle.
  Memc<Rect> hitRects;

  Int elms() const { return children.elms(); }
  GuiObj* operator[](Int i) const { return InRange(i, children.elms()) ? children[i] : nullptr; }

  // Inserts child into this list of parent (nothing when it is already
  // listed here); its old parent removes it first.
  void add(GuiObj& child, GuiObj& parent);
  Bool remove(GuiObj& child);  // false when absent; never deactivates
  void del();                  // `del` on every child, last first, then the list freed

  // Every child updated once, whatever the updates do to the list:
  // children added during the pass are updated in it.
  void update(const GuiParentContext& ctx);
  void draw(const GuiParentContext& ctx);  // first to last
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel);  // last to first

  void toFront(GuiObj& child);  // forward past every sibling it does not sort before
  void resort(GuiObj& child);   // back to its sorted place after its level or order changed
  // Activates the next (back: previous) Tab stop after from, wrapping;
  // false when no other entry stops.
  Bool tabNext(GuiObj& from, Bool back);
  void rectChanged(const GuiObj& child);  // the child's rectangle or type changed

 private:
  Int find(const GuiObj& child) const;
  void swap(Int i, Int j);
};

/******************************************************************************/
// GuiObj

class GuiObj {
 public:
  // The flags, the rectangle and the description change only through the
  // operations below, which tell the parent and the children.
  Ptr user = nullptr;         // the owner's; the toolkit never reads it
  Bool _visible = false;      // shown; hidden objects are neither drawn nor hit
  Bool _disabled = false;     // takes no input
  Bool updated = false;       // scratch flag of the child-list update pass
  Byte level = 0;             // sort key: 0 widgets, 1 windows, 2 menus
  Byte type = GO_NONE;        // GuiObjType
  GuiObj* parent = nullptr;   // the object whose list holds this one, or the owner of an embedded part
  Rect _rect{0, 0, 0, 0};     // in the parent's child coordinates
  Str _desc;                  // tooltip text

  GuiObj() = default;
  GuiObj(const GuiObj&) = delete;
  GuiObj& operator=(const GuiObj&) = delete;

  // The 21 virtual operations, in the order the widgets override them.
  virtual GuiObj& del();
  virtual GuiObj& hide();
  virtual GuiObj& show();
  virtual GuiObj& activate();
  virtual GuiObj& deactivate();
  virtual GuiObj& enabled(Bool on);
  virtual GuiObj& disabled(Bool on);
  virtual GuiObj& desc(const Str& text);
  virtual GuiObj& rect(const Rect& r);
  virtual GuiObj& size(const Vec2& s);   // top-left kept, negative extents as 0
  virtual GuiObj& pos(const Vec2& p);    // top-left corner to p
  virtual GuiObj& posRU(const Vec2& p);  // right-top corner to p
  virtual GuiObj& move(const Vec2& delta);
  virtual GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel);
  virtual void update(const GuiParentContext& ctx) {}
  virtual void draw(const GuiParentContext& ctx) {}
  // The base record; path is the folder of the object file.
  virtual Bool save(File& f, const Str& path) const;
  virtual Bool load(File& f, const Str& path);
  virtual ~GuiObj();
  virtual void parentClientRectChanged(const Rect* old, const Rect* now) {}
  virtual void childRectChanged(const Rect* old, const Rect* now, GuiObj& child) {}

  // Tree. `add` attaches to a Desktop, Region, Window or Tab (other types refuse, as
  // do requests that would make a cycle); `addObjs` adds every root object
  // of a loaded set in table order.
  GuiObj& add(GuiObj& child);
  GuiObj& remove(GuiObj& child);
  GuiObj& addObjs(GuiObjs& set);
  void copyBase(const GuiObj& src);  // user, flags, level, description, rectangle
  // Tells the parent's list that the rectangle changed; every operation that
  // moves a listed widget calls it after setting `_rect`.
  void rectStored();

  Bool visible() const { return _visible; }
  Bool is(Int t) const { return type == t; }
  // obj is this object or lies below it (menus continue at their owner).
  Bool contains(const GuiObj* obj) const;
  GuiObj* first(Int t);  // this or the nearest ancestor of that type
  GuiObj* last(Int t);   // the outermost of that type on the same walk
  GuiObj* container() const;  // the nearest ancestor with a child list (through parents)
  Bool visibleFull() const;
  Bool enabledFull() const;
  Bool focusable() const;
  Bool tabStop() const;

  Vec2 clientSize() const;
  Rect localClientRect() const;  // where the children live, in their coordinates
  Vec2 screenPos() const;        // top-left corner on screen
  Rect screenRect() const;
  Rect clientScreenRect() const;

  GuiObjChildren* children() const;  // null for a type without a list
  Int childNum() const;
  GuiObj* child(Int i) const;

  GuiObj& toFront();
  GuiObj& resort();
  void clientRectChanged(const Rect& old, const Rect& now);  // told to every child
  void kbSet();
  void kbClear();

  // The object one step up: the parent, but a Menu's owner when it has one.
  GuiObj* up() const;
};

// obj exists and has the type code; false for null.
inline Bool GuiIs(const GuiObj* obj, Int type) { return obj && obj->type == type; }

// The sorting relation of child lists.
Bool GuiSortsBefore(const GuiObj& a, const GuiObj& b);

} // namespace ZR
