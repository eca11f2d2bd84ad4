// The widget base and the tree.
//
// Sections: type dispatch | context and child list | base operations |
// tree questions | activation and focus | base record

#include "gui/gui_obj.h"

#include <cfloat>

#include "app/touch.h"
#include "core/file.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/combo_box.h"
#include "gui/desktop.h"
#include "gui/gui_custom.h"
#include "gui/gui.h"
#include "gui/gui_objs.h"
#include "gui/list.h"
#include "gui/menu_bar.h"
#include "gui/region.h"
#include "gui/slide_bar.h"
#include "gui/tabs.h"
#include "gui/text_line.h"
#include "gui/slider.h"
#include "gui/window.h"

namespace ZR {

/******************************************************************************/
// Type dispatch: every question whose answer depends on a container's
// layout. A container class adds its case to each switch.

GuiObjChildren* GuiObj::children() const {
  GuiObj* self = const_cast<GuiObj*>(this);
  switch (type) {
    case GO_DESKTOP: return &static_cast<Desktop*>(self)->children;
    case GO_WINDOW: return &static_cast<Window*>(self)->children;
    case GO_REGION: return &static_cast<Region*>(self)->children;
    case GO_TAB: return &static_cast<Tab*>(self)->children;
    default: return nullptr;
  }
}

// The types whose child list a widget below them lives in.
static Bool IsContainer(Byte type) {
  switch (type) {
    case GO_MENU: case GO_DESKTOP: case GO_LIST: case GO_REGION: case GO_WINDOW: case GO_TAB: return true;
    default: return false;
  }
}

GuiObj* GuiObj::up() const {
  if (type == GO_MENU)
    if (GuiObj* owner = static_cast<const Menu*>(this)->owner) return owner;
  return parent;
}

Vec2 GuiObj::clientSize() const {
  switch (type) {
    case GO_MENU: return static_cast<const Menu*>(this)->clientRect.size();
    case GO_WINDOW: return static_cast<const Window*>(this)->client.size();
    case GO_REGION: return static_cast<const Region*>(this)->clientRect.size();
    default: return _rect.size();
  }
}

Rect GuiObj::localClientRect() const {
  switch (type) {
    case GO_TABS:
    case GO_TAB: return parent ? parent->localClientRect() : Rect(0, 0, 0, 0);
    case GO_DESKTOP: return _rect;
    default: {
      Vec2 s = clientSize();
      return Rect(0, -s.y, s.x, 0);
    }
  }
}

// The top-left inset of the client area inside the rectangle.
static Vec2 ClientInset(const GuiObj& o) {
  switch (o.type) {
    case GO_MENU: {
      const Menu& m = static_cast<const Menu&>(o);
      return Vec2(m.clientRect.min.x - m._rect.min.x, m.clientRect.max.y - m._rect.max.y);
    }
    case GO_WINDOW: {
      const Window& w = static_cast<const Window&>(o);
      return Vec2(w.client.min.x - w._rect.min.x, w.client.max.y - w._rect.max.y);
    }
    case GO_REGION: {
      const Region& r = static_cast<const Region&>(o);
      return Vec2(r.clientRect.min.x - r._rect.min.x, r.clientRect.max.y - r._rect.max.y);
    }
    default: return Vec2(0, 0);
  }
}

Vec2 GuiObj::screenPos() const {
  Vec2 p(_rect.min.x, _rect.max.y);
  for (const GuiObj *from = this, *q = parent; q; from = q, q = q->parent) {
    switch (q->type) {
      case GO_MENU: {  // its client rectangle is on screen already
        const Rect& c = static_cast<const Menu*>(q)->clientRect;
        return p + Vec2(c.min.x, c.max.y);
      }
      case GO_LIST:  // a placed child sits in its element's cell
        p += static_cast<const _List*>(q)->childOffset(*from) + Vec2(q->_rect.min.x, q->_rect.max.y);
        break;
      case GO_WINDOW: {
        const Rect& c = static_cast<const Window*>(q)->client;
        p += Vec2(c.min.x, c.max.y);
      } break;
      case GO_REGION: {  // scrolled: the content moves left and up
        const Region& r = *static_cast<const Region*>(q);
        p += Vec2(r.clientRect.min.x - r.slideBars[0]._offset, r.clientRect.max.y + r.slideBars[1]._offset);
      } break;
      case GO_DESKTOP: case GO_TABS: case GO_TAB: break;
      default: p += Vec2(q->_rect.min.x, q->_rect.max.y); break;
    }
  }
  return p;
}

Bool GuiObj::focusable() const {
  if (!InRange(type, GO_NUM) || type == GO_NONE) return false;
  switch (type) {
    case GO_DESKTOP: case GO_IMAGE: case GO_PROGRESS: case GO_TEXT: return false;
    // Buttons and the widgets built on them hold the focus only while asked to.
    case GO_BUTTON: case GO_COMBOBOX: case GO_TAB:
      if (!static_cast<const Button*>(this)->_kbFocus) return false;
      break;
    case GO_SLIDEBAR:
      if (!static_cast<const SlideBar*>(this)->_kbFocus) return false;
      break;
    case GO_CHECKBOX:
      if (!static_cast<const CheckBox*>(this)->kbFocus) return false;
      break;
    case GO_SLIDER:
      if (!static_cast<const Slider*>(this)->kbFocus) return false;
      break;
    case GO_CUSTOM:
      if (!static_cast<const GuiCustom*>(this)->kbFocus) return false;
      break;
    default: break;
  }
  return _visible && !_disabled;
}

Bool GuiObj::tabStop() const {
  if (!focusable()) return false;
  switch (type) {
    case GO_BUTTON: {
      // A button stops only where its focus highlight can be seen.
      const GuiSkin* skin = static_cast<const Button*>(this)->skinUsed();
      return skin && skin->keyboardHighlightColor.a;
    }
    case GO_TEXTLINE: return static_cast<const TextLine*>(this)->_kbFocus;
    case GO_TABS: case GO_VIEWPORT: case GO_WINDOW: return false;
    default: return true;
  }
}

/******************************************************************************/
// Context and child list

void GuiParentContext::set(const GuiParentContext& p, Bool visible_, Bool enabled_) {
  *this = p;
  visible = visible && visible_;
  enabled = enabled && enabled_;
}

// Widgets whose hit never leaves their rectangle, by type code: a point
// outside the rectangle skips their test. Containers, and sliders (their
// handle overhangs), are always asked.
static constexpr UInt HitsInsideRect = 1u << GO_BUTTON | 1u << GO_CHECKBOX | 1u << GO_COMBOBOX | 1u << GO_IMAGE |
                                       1u << GO_PROGRESS | 1u << GO_SLIDEBAR | 1u << GO_TEXT | 1u << GO_TEXTBOX |
                                       1u << GO_TEXTLINE | 1u << GO_VIEWPORT;

static Rect HitRect(const GuiObj& c) {
  if (c.type < 32 && (HitsInsideRect >> c.type & 1)) return c._rect;
  return Rect(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);  // offsets leave it covering everything
}

Bool GuiSortsBefore(const GuiObj& a, const GuiObj& b) {
  if (a.level != b.level) return a.level < b.level;
  return a.type == GO_WINDOW && b.type == GO_WINDOW &&
         static_cast<const Window&>(a).orderNum < static_cast<const Window&>(b).orderNum;
}

Int GuiObjChildren::find(const GuiObj& child) const {
  for (Int i = children.elms() - 1; i >= 0; i--)
    if (children[i] == &child) return i;
  return -1;
}

void GuiObjChildren::add(GuiObj& child, GuiObj& parent) {
  if (child.parent == &parent) return;  // already listed: it keeps its place
  GuiObj* old = child.parent;
  Rect old_client;
  if (old) {
    old_client = old->localClientRect();
    old->remove(child);
    // A parent that keeps no list of its own lets go of the link here.
    child.parent = nullptr;
  }
  // Upper bound: after every child the new one does not sort before.
  Int lo = 0, hi = children.elms();
  while (lo < hi) {
    Int mid = (lo + hi) / 2;
    if (GuiSortsBefore(child, *children[mid])) hi = mid;
    else lo = mid + 1;
  }
  children.NewAt(lo) = &child;
  hitRects.NewAt(lo) = HitRect(child);
  child.parent = &parent;
  Rect now = parent.localClientRect();
  child.parentClientRectChanged(old ? &old_client : nullptr, &now);
  if (!kb && child.focusable()) kb = &child;
  changed = true;
}

Bool GuiObjChildren::remove(GuiObj& child) {
  Int i = find(child);
  if (i < 0) return false;
  children.remove(i, true);
  hitRects.remove(i, true);
  if (kb && child.contains(kb)) kb = nullptr;
  child.parent = nullptr;
  changed = true;
  return true;
}

void GuiObjChildren::del() {
  for (Int i = children.elms() - 1; i >= 0; i--)
    if (i < children.elms()) children[i]->del();
  children.del();
  hitRects.del();
  kb = nullptr;
  changed = true;
}

// The `updated` flags are true only inside a pass: a child removed and added
// again during the pass keeps its flag and is not updated twice.
void GuiObjChildren::update(const GuiParentContext& ctx) {
  for (GuiObj* c : children) c->updated = false;
  changed = false;
  for (Int i = 0; i < children.elms(); i++) {
    GuiObj* c = children[i];
    if (c->updated) continue;
    c->updated = true;
    c->update(ctx);
    if (changed) {  // the list moved under the scan: start again, skipping the updated
      changed = false;
      i = -1;
    }
  }
  // Cleared again, so that a child moved into another list later (during
  // that list's own pass) is not taken for updated there.
  for (GuiObj* c : children) c->updated = false;
}

void GuiObjChildren::draw(const GuiParentContext& ctx) {
  for (Int i = 0; i < children.elms(); i++) children[i]->draw(ctx);
}

// The packed rectangles spare a visit to every widget the point misses: a
// list of many widgets is walked in one run of memory.
GuiObj* GuiObjChildren::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  const Rect* rects = hitRects.data();
  for (Int i = children.elms() - 1; i >= 0; i--) {
    const Rect& r = rects[i];  // the same sums the base test makes
    if (pos.x < r.min.x + ctx.offset.x || pos.x > r.max.x + ctx.offset.x || pos.y < r.min.y + ctx.offset.y ||
        pos.y > r.max.y + ctx.offset.y)
      continue;
    if (GuiObj* hit = children[i]->test(ctx, pos, mouse_wheel)) return hit;
  }
  return nullptr;
}

void GuiObjChildren::rectChanged(const GuiObj& child) {
  Int i = find(child);
  if (i >= 0) hitRects[i] = HitRect(child);
}

void GuiObjChildren::swap(Int i, Int j) {
  Swap(children[i], children[j]);
  Swap(hitRects[i], hitRects[j]);
  changed = true;
}

void GuiObjChildren::toFront(GuiObj& child) {
  Int i = find(child);
  if (i < 0) return;
  for (; i + 1 < children.elms() && !GuiSortsBefore(child, *children[i + 1]); i++) swap(i, i + 1);
}

void GuiObjChildren::resort(GuiObj& child) {
  Int i = find(child);
  if (i < 0) return;
  for (; i > 0 && GuiSortsBefore(child, *children[i - 1]); i--) swap(i, i - 1);
  for (; i + 1 < children.elms() && GuiSortsBefore(*children[i + 1], child); i++) swap(i, i + 1);
}

Bool GuiObjChildren::tabNext(GuiObj& from, Bool back) {
  Int i = find(from), n = children.elms();
  if (i < 0) return false;
  for (Int step = 1; step < n; step++) {
    GuiObj* c = children[back ? (i - step + n) % n : (i + step) % n];
    if (c->tabStop()) {
      c->activate();
      if (c->type == GO_TEXTLINE && !c->_disabled) static_cast<TextLine*>(c)->selectAll();
      return true;
    }
  }
  return false;
}

/******************************************************************************/
// Base operations

GuiObj::~GuiObj() { GuiObj::del(); }

GuiObj& GuiObj::del() {
  deactivate();
  if (parent) parent->remove(*this);
  user = nullptr;
  level = 0;
  type = GO_NONE;
  _visible = _disabled = false;
  _desc.del();
  parent = nullptr;
  _rect = Rect(0, 0, 0, 0);
  return *this;
}

GuiObj& GuiObj::hide() {
  if (!_visible) return *this;
  _visible = false;
  deactivate();
  if (parent) parent->childRectChanged(&_rect, nullptr, *this);
  return *this;
}

GuiObj& GuiObj::show() {
  if (_visible || !type) return *this;
  _visible = true;
  if (parent) parent->childRectChanged(nullptr, &_rect, *this);
  return *this;
}

GuiObj& GuiObj::enabled(Bool on) {
  _disabled = !on;
  return *this;
}

GuiObj& GuiObj::disabled(Bool on) {
  _disabled = on;
  return *this;
}

GuiObj& GuiObj::desc(const Str& text) {
  _desc = text;
  return *this;
}

GuiObj& GuiObj::rect(const Rect& r) {
  Rect old_client = localClientRect(), old = _rect;
  _rect = r;
  rectStored();
  clientRectChanged(old_client, localClientRect());
  if (parent) parent->childRectChanged(_visible ? &old : nullptr, _visible ? &_rect : nullptr, *this);
  return *this;
}

GuiObj& GuiObj::size(const Vec2& s) {
  return rect(Rect(_rect.min.x, _rect.max.y - Max(s.y, 0.0f), _rect.min.x + Max(s.x, 0.0f), _rect.max.y));
}

GuiObj& GuiObj::pos(const Vec2& p) { return move(p - Vec2(_rect.min.x, _rect.max.y)); }
GuiObj& GuiObj::posRU(const Vec2& p) { return move(p - _rect.max); }

GuiObj& GuiObj::move(const Vec2& delta) {
  Rect old = _rect;
  _rect.min += delta;
  _rect.max += delta;
  rectStored();
  if (parent) parent->childRectChanged(_visible ? &old : nullptr, _visible ? &_rect : nullptr, *this);
  return *this;
}

// Edges count as inside.
static Bool Inside(const Rect& r, const Vec2& p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

GuiObj* GuiObj::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!_visible || !ctx.visible || !type) return nullptr;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  r &= ctx.clip;
  return Inside(r, pos) ? this : nullptr;
}

/******************************************************************************/
// Tree questions

GuiObj& GuiObj::add(GuiObj& child) {
  if (!child.type || &child == this || child.contains(this)) return *this;  // never a cycle
  if (GuiObjChildren* list = children()) {
    list->add(child, *this);
    // A region takes the child into its scrolled content.
    if (type == GO_REGION) childRectChanged(nullptr, child._visible ? &child._rect : nullptr, child);
  }
  return *this;
}

GuiObj& GuiObj::remove(GuiObj& child) {
  if (type == GO_TABS) static_cast<Tabs*>(this)->removeChild(child);
  else if (type == GO_LIST) static_cast<_List*>(this)->removeChild(child);
  else if (GuiObjChildren* list = children())
    if (list->remove(child) && type == GO_REGION) childRectChanged(child._visible ? &child._rect : nullptr, nullptr, child);
  return *this;
}

GuiObj& GuiObj::addObjs(GuiObjs& set) {
  for (const GuiObjRecord& r : set.table)
    if (!r.parentType)
      if (GuiObj* obj = set.object(r.type, r.index, -1)) add(*obj);
  return *this;
}

void GuiObj::copyBase(const GuiObj& src) {
  user = src.user;
  _visible = src._visible;
  _disabled = src._disabled;
  level = src.level;
  _desc = src._desc;
  _rect = src._rect;
  rectStored();
}

void GuiObj::rectStored() {
  if (parent)
    if (GuiObjChildren* list = parent->children()) list->rectChanged(*this);
}

Bool GuiObj::contains(const GuiObj* obj) const {
  for (; obj; obj = obj->up())
    if (obj == this) return true;
  return false;
}

GuiObj* GuiObj::first(Int t) {
  for (GuiObj* o = this; o; o = o->up())
    if (o->type == t) return o;
  return nullptr;
}

GuiObj* GuiObj::last(Int t) {
  GuiObj* found = nullptr;
  for (GuiObj* o = this; o; o = o->up())
    if (o->type == t) found = o;
  return found;
}

GuiObj* GuiObj::container() const {
  for (GuiObj* o = parent; o; o = o->parent)
    if (IsContainer(o->type)) return o;
  return nullptr;
}

Bool GuiObj::visibleFull() const {
  for (const GuiObj* o = this; o; o = o->parent) {
    if (!o->_visible) return false;
    // A page shows only while its tab is the selected one.
    if (o->type == GO_TAB && GuiIs(o->parent, GO_TABS) && static_cast<Tabs*>(o->parent)->selectedTab() != o)
      return false;
  }
  return true;
}

Bool GuiObj::enabledFull() const {
  for (const GuiObj* o = this; o; o = o->parent)
    if (o->_disabled) return false;
  return true;
}

Rect GuiObj::screenRect() const {
  Vec2 p = screenPos(), s = _rect.size();
  return Rect(p.x, p.y - s.y, p.x + s.x, p.y);
}

Rect GuiObj::clientScreenRect() const {
  Vec2 p = screenPos() + ClientInset(*this), s = clientSize();
  return Rect(p.x, p.y - s.y, p.x + s.x, p.y);
}

Int GuiObj::childNum() const {
  GuiObjChildren* list = children();
  return list ? list->elms() : 0;
}

GuiObj* GuiObj::child(Int i) const {
  GuiObjChildren* list = children();
  return list ? (*list)[i] : nullptr;
}

GuiObj& GuiObj::toFront() {
  if (parent)
    if (GuiObjChildren* list = parent->children()) list->toFront(*this);
  return *this;
}

GuiObj& GuiObj::resort() {
  if (parent)
    if (GuiObjChildren* list = parent->children()) list->resort(*this);
  return *this;
}

void GuiObj::clientRectChanged(const Rect& old, const Rect& now) {
  if (GuiObjChildren* list = children())
    for (Int i = 0; i < list->elms(); i++) (*list)[i]->parentClientRectChanged(&old, &now);
}

/******************************************************************************/
// Activation and focus

// Hides the open menus from the innermost outwards while keep(menu) is
// false.
template <typename Keep> static void CloseMenus(Keep keep) {
  for (GuiObj* m = GUI.menu; GuiIs(m, GO_MENU);) {
    if (keep(m)) break;
    GuiObj* next = m->parent;
    m->hide();
    m = next;
  }
}

GuiObj& GuiObj::activate() {
  CloseMenus([this](GuiObj* m) { return m->contains(this); });
  if (type == GO_DESKTOP) GUI.desktop = static_cast<Desktop*>(this);
  show();
  kbSet();
  // Raise every window on the way up, so nested windows all come forward.
  for (GuiObj* o = this; o; o = o->parent)
    if (o->type == GO_WINDOW && o->parent && o->parent->children()) o->toFront();
  if (visibleFull()) {
    GuiObj* m = this;
    while (m && m->type != GO_MENU) m = m->parent;
    GUI.menu = m;
  }
  return *this;
}

// A container's remembered focus child, or null for a type without one.
static GuiObj** KbLink(GuiObj& c) {
  if (c.type == GO_MENU) return &static_cast<Menu&>(c).kb;
  GuiObjChildren* list = c.children();
  return list ? &list->kb : nullptr;
}

void GuiObj::kbSet() {
  if (type == GO_DESKTOP || type == GO_LIST)
    if (GuiObj** link = KbLink(*this)) *link = nullptr;
  for (GuiObj* p = this; p;) {
    GuiObj* c = p->container();
    if (!c) break;
    if (GuiObj** link = KbLink(*c)) {
      Bool leads = p->focusable() || (p->type == GO_TAB && p->children() && p->children()->kb);
      *link = leads ? p : nullptr;
    }
    p = c;
  }
  // Follow the links down from the current desktop.
  GuiObj* focus = nullptr;
  for (GuiObj* o = GUI.desktop; o;) {
    focus = o;
    if (o->type == GO_TABS) {  // its selected tab, when that can hold or lead to the focus
      Tab* t = static_cast<Tabs*>(o)->selectedTab();
      o = (t && (t->focusable() || t->children.kb)) ? t : nullptr;
      continue;
    }
    if (o->type == GO_MENU_BAR) {  // the menu it holds open
      MenuBar& bar = *static_cast<MenuBar*>(o);
      o = (InRange(bar.open, bar.elms.elms()) && bar.elms[bar.open].menu.visible()) ? &bar.elms[bar.open].menu : nullptr;
      continue;
    }
    GuiObj** link = IsContainer(o->type) ? KbLink(*o) : nullptr;
    o = link ? *link : nullptr;
  }
  GUI.kb = focus;
  GUI.updateKbWindows();
}

void GuiObj::kbClear() {
  if (GuiObj* c = container())
    if (GuiObj** link = KbLink(*c))
      if (*link == this) *link = (c->type == GO_MENU) ? &static_cast<Menu*>(c)->list : nullptr;  // a menu falls back to its rows
  if (contains(GUI.kb)) {
    GuiObj* f = parent;
    while (f && !f->focusable()) f = f->parent;
    GUI.kb = f;
  }
  GUI.updateKbWindows();
}

GuiObj& GuiObj::deactivate() {
  kbClear();
  CloseMenus([this](GuiObj* m) { return !contains(m); });
  GUIClass& g = GUI;
  if (g.desktop == this) g.desktop = nullptr;
  if (contains(g.menu)) {
    GuiObj* m = parent;
    while (m && m->type != GO_MENU) m = m->parent;
    g.menu = m;
  }
  if (contains(g.windowOver)) g.windowOver = parent ? static_cast<Window*>(parent->first(GO_WINDOW)) : nullptr;
  if (contains(g.ms)) g.ms = nullptr;
  if (contains(g.msover)) g.msover = parent;
  if (contains(g.wheel)) g.wheel = nullptr;
  if (contains(g.descObj)) g.descObj = nullptr;
  if (contains(g.touchDescObj)) g.touchDescObj = nullptr;
  for (Touch& t : Touches)
    if (contains(t.gui_obj)) t.gui_obj = nullptr;
  return *this;
}

/******************************************************************************/
// Base record
//
//   version 3: Byte visible, Byte disabled, Rect (4 x Flt), description (current string form)
//   version 2: Byte hidden, Byte disabled, Rect, description (32-bit counted form)
//   version 1: Byte hidden, Byte disabled, Rect, description (old zero-terminated UTF-16)
//   version 0: Byte hidden, Byte disabled, Rect; the description lives in the file's table

static_assert(sizeof(Rect) == 16, "a rectangle is stored as four Flt");

Bool GuiObj::save(File& f, const Str& path) const {
  f.putVarUInt(3);
  f.putByte(_visible);
  f.putByte(_disabled);
  f.put(_rect);
  f.putStr(_desc);
  return f.ok();
}

Bool GuiObj::load(File& f, const Str& path) {
  UInt ver = f.getVarUInt();
  if (ver > 3) return false;
  Byte shown = f.getByte();
  _visible = (ver == 3) ? shown != 0 : shown == 0;
  _disabled = f.getByte() != 0;
  f.get(_rect);
  switch (ver) {
    case 3: f.getStr(_desc); break;
    case 2: f.getStr32(_desc); break;
    case 1: f.getStrZ16(_desc); break;
    default: _desc.clear(); break;
  }
  return f.ok();
}

} // namespace ZR
