// Menus: elements, building from a tree, placement, the per-frame update
// with choosing, sub-menus and shortcuts, drawing.
//
// Sections: elements | life | building | placement | choosing and paths |
// update | test and draw

#include "gui/menu.h"
#include "core/global_order.h"

#include <cstddef>

#include "app/mouse.h"
#include "app/touch.h"
#include "core/time.h"
#include "graphics/display.h"
#include "gui/combo_box.h"
#include "gui/gui.h"
#include "gui/menu_bar.h"
#include "gui/panel.h"
#include "gui/window.h"

namespace ZR {

namespace {

constexpr Flt Eps = 3.5e-5f;  // placements closer than this count as equal

// Edges count as inside, so a point on the border of a menu hits it.
Bool Inside(const Rect& r, const Vec2& p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

// The check column shows its mark only for toggle elements: the flags byte
// read as a number is odd for them.
const MemberInfo ToggleFlag ZR_GLOBAL(MenuColumn) = MemberInfo().set(MEMBER_UINT, offsetof(MenuElm, flags), 1);
ZR_GLOBAL_MARK(MenuColumn);

} // namespace

/******************************************************************************/
// Elements

MenuElm::~MenuElm() { delete menu; }

MenuElm& MenuElm::operator=(const MenuElm& src) {
  if (this == &src) return *this;
  name = src.name, text = src.text;
  on = src.on, disabled = src.disabled, immediate = src.immediate, flags = src.flags;
  funcUser = src.funcUser, func = src.func, funcWithUser = src.funcWithUser;
  desc = src.desc;
  kbsc = src.kbsc, kbsc2 = src.kbsc2;
  delete menu;
  // Copying recurses through Menu::operator= and clones the whole tree below. The new sub-menu's
  // parent is set by the Menu that holds this element, since the element does not know its holder.
  menu = src.menu ? new Menu(*src.menu) : nullptr;
  return *this;
}

// Leaves desc, kbsc and kbsc2 untouched, so an element that is created again keeps its tooltip and
// shortcuts.
static void ResetElm(MenuElm& e, const Str& name, Bool immediate) {
  delete e.menu;
  e.menu = nullptr;
  e.on = e.disabled = false;
  e.flags = 0;
  e.funcUser = nullptr;
  e.func = nullptr;
  e.funcWithUser = nullptr;
  e.name = e.text = name;
  e.immediate = immediate;
}

MenuElm& MenuElm::create(const Str& n, void (*f)(Ptr), Ptr user, Bool imm) {
  ResetElm(*this, n, imm);
  funcWithUser = f;
  funcUser = user;
  return *this;
}

MenuElm& MenuElm::create(const Str& n, void (*f)(), Bool imm) {
  ResetElm(*this, n, imm);
  func = f;
  return *this;
}

void MenuElm::call() {
  // The flip comes first, so the functions below, immediate or queued, run with the new state of
  // `on`.
  if (toggle()) on = !on;
  if (func) {
    if (immediate) func();
    else GUIClass::addFuncCall(func);
  }
  if (funcWithUser) {
    if (immediate) funcWithUser(funcUser);
    else GUIClass::addFuncCall(funcWithUser, funcUser);
  }
}

/******************************************************************************/
// Life

Menu::Menu() { level = 2; }

Menu::~Menu() { del(); }

Menu& Menu::del() {
  skin.clear();
  // The list goes before elms because its rows are the memory of elms.
  list.del();
  elms.del();  // each element deletes its sub-menu
  GuiObj::del();
  keyboardMode = pointerScroll = false;
  clientRect = Rect(0, 0, 0, 0);
  kb = owner = nullptr;
  funcUser = nullptr;
  _func = nullptr;
  chosen = Choice();
  level = 2;
  return *this;
}

Menu& Menu::create() {
  del();
  type = GO_MENU;
  _visible = false;
  list.create();
  list.parent = this;
  list.hoverMode = 1;
  list.flags = (list.flags | LIST_WRAP) & ~LIST_SEARCHABLE;
  list.elmHeight(0.043f);
  list.textSize(0, 1);
  kb = &list;
  return *this;
}

Menu& Menu::operator=(const Menu& src) {
  if (this == &src) return *this;
  if (!src.type) {
    del();
    return *this;
  }
  copyBase(src);
  type = GO_MENU;
  // The source's kb leads into the source's own list or sub-menus, so it is not taken over; kb is
  // pointed at this menu's list below.
  kb = owner = nullptr;
  keyboardMode = src.keyboardMode, pointerScroll = src.pointerScroll;
  clientRect = src.clientRect;
  _func = src._func, funcUser = src.funcUser;
  skin = src.skin;
  list = src.list;
  list.parent = this;
  kb = &list;
  elms.clear();
  for (const MenuElm& e : src.elms) {
    MenuElm& copy = elms.New();
    copy = e;
    if (copy.menu) copy.menu->parent = this;
  }
  // The copied list still shows the source's elements: show ours.
  if (list.data == src.elms.data()) {
    // The row mask is rebuilt from the Hidden flags. A list showing application data does not pass
    // the test above and stays on that data.
    Memc<Bool> shown;
    for (const MenuElm& e : elms) shown.New() = !(e.flags & MenuElmFlag::Hidden);
    list.setData(elms, shown, true);
  }
  return *this;
}

Bool Menu::load(File& f, const Str& path) {
  create();
  if (GuiObj::load(f, path)) return true;
  del();
  return false;
}

/******************************************************************************/
// Building

GuiSkin* Menu::skinUsed() const { return skin ? skin() : GUI.skin(); }

Menu& Menu::func(void (*f)(const Str&, Ptr), Ptr user) {
  _func = f;
  funcUser = user;
  return *this;
}

Menu& Menu::setSkin(const GuiSkinPtr& s, Bool deep) {
  skin = s;
  if (deep) {
    list.setSkin(s);
    for (MenuElm& e : elms)
      if (e.menu) e.menu->setSkin(s, true);
  }
  return *this;
}

Menu& Menu::create(const Node<MenuElm>& node, Bool hide_on_column) {
  // Cleared before elms.del() below, so the list does not keep rows whose memory is gone.
  list.clearData(true);
  // The list's text style at the list's text size measures the columns.
  Flt s = list.textSize();
  TextStyle style;
  if (GuiSkin* sk = skinUsed())
    if (sk->list.textStyle) style = *sk->list.textStyle;
  style.size = Vec2(s);

  elms.del();
  Memc<Bool> shown;
  for (Int i = 0; i < node.elms(); i++) {
    const Node<MenuElm>& child = node[i];
    MenuElm& e = elms.New();
    e = child.data;
    // An element without a name can be shown but not chosen.
    if (!e.name.is()) e.disabled = true;
    shown.New() = !(e.flags & MenuElmFlag::Hidden);
    // Children of the node count only when the element brought no sub-menu of its own; otherwise
    // that one is kept and only gets its parent.
    if (child.elms() && !e.menu) {
      e.menu = new Menu;
      Menu& sub = *e.menu;
      sub.create();
      sub.parent = this;
      // Must come after sub.create(), which clears the skin, and before the build below, which
      // measures its columns with the skin's text style.
      sub.setSkin(skin, true);
      sub.create(child, hide_on_column);
    } else if (e.menu) {
      e.menu->parent = this;
    }
  }

  // Widest text, first shortcut and second shortcut among the shown elements. A K1 or K2 of 0
  // hides its column below.
  Flt N = 0, K1 = 0, K2 = 0;
  Bool sub_menus = false;
  for (Int i = 0; i < elms.elms(); i++) {
    if (!shown[i]) continue;
    const MenuElm& e = elms[i];
    N = Max(N, style.textWidth(e.text));
    if (e.kbsc.code) K1 = Max(K1, style.textWidth(e.kbsc.asText()));
    if (e.kbsc2.code) K2 = Max(K2, style.textWidth(e.kbsc2.asText()));
    sub_menus |= e.menu != nullptr;
  }
  for (const MenuElm& e : elms) sub_menus |= e.menu != nullptr;
  // Extra gaps in units of the text size s. With s 0.04, N 0.2, K1 0.1 and K2 0, t is 0.5 and the
  // text column gets (0.5 + 0.5) * 0.04 + 0.2 = 0.24, the shortcut column 0.02 + 0.1 = 0.12.
  // Without shortcuts the text column is only 0.22 wide.
  Flt t = (K1 || K2) ? 0.5f : 0, u = K1 ? 0.5f : 0;
  ListColumn columns[5] = {
      ListColumn(MEMBER_CHECK, offsetof(MenuElm, on), 1, 0.05f, u"on"),
      ListColumn(MEMBER_STR, offsetof(MenuElm, text), sizeof(Str), (t + 0.5f) * s + N, u"name"),
      ListColumn(MEMBER_SHORTCUT, offsetof(MenuElm, kbsc), sizeof(KeyShortcut), 0.5f * s + K1, u"kbsc"),
      ListColumn(MEMBER_SHORTCUT, offsetof(MenuElm, kbsc2), sizeof(KeyShortcut), (u + 0.5f) * s + K2, u"kbsc2"),
      // A pointer read at its own size: half of a 64-bit pointer may be 0.
      ListColumn(MEMBER_SUB_MENU, offsetof(MenuElm, menu), sizeof(Menu*), 0.05f, u"menu"),
  };
  columns[0].member2 = &ToggleFlag;
  // Unneeded columns are hidden, not left out, so the check column stays at index 0 and the text
  // at index 1, as firstDataColumn expects.
  if (hide_on_column) columns[0]._visible = false;
  if (!K1) columns[2]._visible = false;
  if (!K2) columns[3]._visible = false;
  if (!sub_menus) columns[4]._visible = false;
  // The node's own data governs the menu as a whole: a disabled child that has children gives a
  // sub-menu that is disabled too.
  _disabled = node.data.disabled;

  list.setColumns(columns, 5, true);
  // From here on the list refers to the memory of elms, so code that adds or removes elements must
  // call setData again.
  list.setData(elms, shown, false);
  list.descOffset = offsetof(MenuElm, desc);
  return *this;
}

Menu& Menu::setColumns(const ListColumn* columns, Int num, Bool hidden) {
  list.clearData(true);
  // An empty elms is what marks a menu with application data: update then reports the row's text
  // instead of calling an element.
  elms.del();
  list.setColumns(columns, num, hidden);
  return *this;
}

// With elements, column 0 is the check column and is skipped; with application data elms is empty
// and column 0 is taken. Null when there are no columns.
ListColumn* Menu::firstDataColumn() {
  if (!list.columns.elms()) return nullptr;
  return &list.columns[(elms.elms() && list.columns.elms() > 1) ? 1 : 0];
}

// The reverse of the inset in rect(). A list 0.5 wide with side paddings of 0.01 and a margin of
// 0.02 needs 0.5 + 0.02 + 0.04 = 0.56. The paddings are those of the current _rect, not of the new
// size.
Menu& Menu::fitToList(const Vec2& size) {
  Vec2 s = size;
  if (GuiSkin* sk = skinUsed()) {
    if (const Panel* p = sk->menu.normal()) {
      Rect pad;
      p->padding(_rect, pad);
      s += Vec2(pad.min.x + pad.max.x, pad.min.y + pad.max.y);
    }
    s += 2 * sk->menu.margin;
  }
  GuiObj::size(s);
  return *this;
}

/******************************************************************************/
// Placement

Menu& Menu::rect(const Rect& r) {
  clientRect = r;
  if (GuiSkin* sk = skinUsed()) {
    if (const Panel* p = sk->menu.normal()) {
      Rect pad;
      p->padding(r, pad);
      clientRect = Rect(r.min.x + pad.min.x, r.min.y + pad.min.y, r.max.x - pad.max.x, r.max.y - pad.max.y);
    }
    clientRect.extend(-sk->menu.margin);
  }
  // An inverted axis collapses to its middle.
  if (clientRect.min.x > clientRect.max.x) clientRect.min.x = clientRect.max.x = (clientRect.min.x + clientRect.max.x) / 2;
  if (clientRect.min.y > clientRect.max.y) clientRect.min.y = clientRect.max.y = (clientRect.min.y + clientRect.max.y) / 2;
  GuiObj::rect(r);
  return *this;
}

// delta moves corner to p; then the screen clamp in the order right,
// bottom, left, top, so that a menu larger than the screen keeps its
// left-top corner on screen.
Menu& Menu::clamped(const Vec2& corner, const Vec2& p) {
  // The screen spans -w to w and -h to h with y upwards. A menu from x 0 to 0.5 asked to go to 0.8
  // on a screen with w 1 would end at 1.3, so d.x drops to 0.5 and the menu ends at 1. A later
  // test overrides an earlier one.
  Vec2 d = p - corner;
  Flt w = Display.w(), h = Display.h();
  if (_rect.max.x + d.x > w) d.x = w - _rect.max.x;
  if (_rect.min.y + d.y < -h) d.y = -h - _rect.min.y;
  if (_rect.min.x + d.x < -w) d.x = -w - _rect.min.x;
  if (_rect.max.y + d.y > h) d.y = h - _rect.max.y;
  return move(d);
}

Menu& Menu::pos(const Vec2& p) { return clamped(Vec2(_rect.min.x, _rect.max.y), p); }
Menu& Menu::posRU(const Vec2& p) { return clamped(_rect.max, p); }

// clientRect is in screen coordinates as well and has to follow _rect, or the list would stay
// behind. There is no screen clamp here, which lets the wheel and keepOnScreen scroll a menu past
// the edges.
Menu& Menu::move(const Vec2& delta) {
  GuiObj::move(delta);
  clientRect.min += delta;
  clientRect.max += delta;
  return *this;
}

// A menu opens with no row under the cursor and its sub-menus closed (a
// sub-menu left open when the menu was hidden would show at its old place).
Menu& Menu::show() {
  if (!_visible) {
    list.cursor = -1;
    for (MenuElm& e : elms)
      if (e.menu) e.menu->hide();
  }
  GuiObj::show();
  return *this;
}

Menu& Menu::posAround(const Rect& r, Flt align) {
  Flt W = _rect.w(), H = _rect.h();
  Flt bl = clientRect.min.x - _rect.min.x, br = _rect.max.x - clientRect.max.x;
  // bl and br are the insets left and right of the client area. At align 1 the factor is 0 and x
  // is r.min.x - bl; at -1 it is 1 and the menu ends at r.max.x + br; 0 centres the client area on
  // r.
  Flt x = r.min.x - bl + (1 - (align + 1) / 2) * (r.w() + bl + br - W);
  Flt h = Display.h();
  // The height of the menu that would be on screen on either side. With h 1, H 0.6 and r from y
  // -0.7 to -0.6, below has 0.3 and above 0.6, so the menu goes above with its top at 0. A tie
  // goes below.
  Flt below = Min(r.min.y, h) - Max(r.min.y - H, -h);
  Flt above = Min(r.max.y + H, h) - Max(r.max.y, -h);
  if (above > below + Eps) pos(Vec2(x, r.max.y + H));
  else pos(Vec2(x, r.min.y));
  return *this;
}

void Menu::closeAll() {
  if (GuiObj* m = last(GO_MENU)) m->deactivate();
}

/******************************************************************************/
// Choosing and paths

// From this menu up to the root, each parent's element that opens the
// current menu goes in front, followed by "\"; the nearest menu with a path
// function gets the result. The root remembers the choice for its owner.
void Menu::reportPath(const Str& name, Int row) {
  // For a choice of "c" in sub-menu "b" of element "a", the path grows from "c" to "b\c" to
  // "a\b\c". row is overwritten at each level, so it ends as the row of "a" in the root's list. In
  // a root menu the loop does not run and the given row stands.
  Menu* root = this;
  Str path = name;
  for (Menu* p = parentMenu(); p; root = p, p = p->parentMenu()) {
    row = -1;
    for (Int i = 0; i < p->elms.elms(); i++)
      if (p->elms[i].menu == root) {
        path = p->elms[i].name + u"\\" + path;
        row = p->list.absToVis(i);
        break;
      }
  }
  // Stored before the path function runs, so the function can already read the choice.
  root->chosen.row = row;
  root->chosen.name = name;
  for (Menu* m = this; m; m = m->parentMenu())
    if (m->_func) {
      m->_func(path, m->funcUser);
      return;
    }
}

void Menu::report(Int elm) { reportPath(elms[elm].name, list.absToVis(elm)); }

void Menu::menuBarStep(Int dir) {
  if (GuiObj* bar = first(GO_MENU_BAR)) static_cast<MenuBar*>(bar)->step(dir);
}

void Menu::checkOwnShortcuts() {
  if (_disabled) return;
  for (Int i = elms.elms() - 1; i >= 0; i--) {
    if (i >= elms.elms()) continue;  // a function may have changed the elements
    MenuElm& e = elms[i];
    if (e.disabled) continue;
    // The second shortcut is looked at only when the first was not pushed, so an element runs at
    // most once for both.
    const KeyShortcut* hit = e.kbsc.pushed() ? &e.kbsc : e.kbsc2.pushed() ? &e.kbsc2 : nullptr;
    if (hit) {
      // Eaten before the call, so elements checked later with the same shortcut do not react to
      // this press.
      hit->eat();
      e.call();
      report(i);
    }
    if (e.menu) e.menu->checkOwnShortcuts();
  }
}

void Menu::checkShortcuts() {
  checkOwnShortcuts();
  GuiObj* found = first(GO_MENU_BAR);
  if (!found || !(static_cast<MenuBar*>(found)->shareShortcuts & 1)) return;
  // The walk starts at the bar's grandparent, so the bar's own siblings are not searched. At each
  // level only direct children count, and disabled ones are skipped.
  for (GuiObj* o = found->parent ? found->parent->parent : nullptr; o; o = o->parent)
    for (Int i = 0; i < o->childNum(); i++) {
      GuiObj* c = o->child(i);
      if (c->_disabled) continue;
      if (c->type == GO_COMBOBOX) {
        static_cast<ComboBox*>(c)->menu.checkOwnShortcuts();
      } else if (c->type == GO_MENU_BAR) {
        MenuBar& b = *static_cast<MenuBar*>(c);
        for (Int e = 0; e < b.elms.elms(); e++) b.elms[e].menu.checkOwnShortcuts();
      }
    }
}

/******************************************************************************/
// Update

GuiParentContext Menu::listContext(const GuiParentContext& ctx) const {
  GuiParentContext c;
  c.set(ctx, _visible, !_disabled && (!owner || owner->enabledFull()));
  // The list's origin is the left-top corner of the client area, with rows going down from it.
  // This context is a snapshot: after a move it must be made again.
  c.offset = Vec2(clientRect.min.x, clientRect.max.y);
  c.clip = c.clientRect = clientRect;
  return c;
}

// A menu taller than the screen scrolls by at most 14 rows a second: towards
// the pointer held at an edge, or, without one, to the cursor row.
void Menu::keepOnScreen() {
  // With rows 0.04 high and a frame of 0.02 s, step is 14 * 0.04 * 0.02 = 0.0112.
  Flt h = Display.h(), e = list.baseElmHeight, step = 14 * e * Time.frameTime();
  const Vec2* pointer = nullptr;
  // The touch with the highest index inside the menu wins; the mouse is used only without such a
  // touch and while pointerScroll is set.
  for (Int i = Touches.elms() - 1; i >= 0 && !pointer; i--)
    if (Touches[i].on() && Inside(_rect, Touches[i].pos)) pointer = &Touches[i].pos;
  GuiObj* over = GUI.msover;
  if (!pointer && pointerScroll && over && contains(over)) pointer = &Mouse.position;
  if (pointer) {
    // Scrolling starts 1.5 rows inside the screen edge, less the top inset: with h 1, an inset of
    // 0.02 and rows of 0.04, at y 0.92 and above. The lower bound 0 keeps the two zones from
    // overlapping on a low screen.
    Flt t = Max(h - (_rect.max.y - clientRect.max.y) - 1.5f * e, 0.0f);
    // Both values are negative, so Max takes the shorter move and the menu's top stops exactly at
    // the screen edge.
    if (pointer->y >= t && h - _rect.max.y < 0) move(Vec2(0, Max(h - _rect.max.y, -step)));
    else if (pointer->y <= -t && -h - _rect.min.y > 0) move(Vec2(0, Min(-h - _rect.min.y, step)));
  } else if (InRange(list.cursor, list.visibleElms)) {
    Flt top = clientRect.max.y + list.elmY(list.cursor), bottom = top - list.elmHeight();
    if (top > h) move(Vec2(0, Max(h - top, -step)));
    else if (bottom < -h) move(Vec2(0, Min(-h - bottom, step)));
  }
}

void Menu::placeSubMenu(Menu& sub, Int vis) {
  // Measured from the panel's top, not the client area's: a sub-menu with the same top inset then
  // has its first row level with this element.
  Flt y = list.elmY(vis) + _rect.max.y;
  sub.pos(Vec2(clientRect.max.x, y));
  // Clamped back over this menu: try the left side, unless that is clamped too.
  if (sub._rect.min.x < clientRect.max.x - Eps) {
    sub.pos(Vec2(clientRect.min.x - sub._rect.w(), y));
    if (sub._rect.min.x > clientRect.min.x - sub._rect.w() + Eps) sub.pos(Vec2(clientRect.max.x, y));
  }
}

void Menu::update(const GuiParentContext& ctx) {
  GuiParentContext lc = listContext(ctx);
  // A disabled menu stops here, so its list, shortcuts and sub-menus get no update. A hidden one
  // goes on, as its shortcuts must work.
  if (!lc.enabled) return;
  GUIClass& g = GUI;
  KeyboardClass& kbd = Keyboard;

  if (Mouse.wheel.y && g.wheel == this) {
    Flt s = -(Mouse.wheel.y * list.elmHeight());
    Rect moved = clientRect;
    moved.min.y += s, moved.max.y += s;
    // The menu moves only if the pointer would still be over its client area, so the wheel can not
    // push it out from under the pointer.
    if (Inside(moved, Mouse.position)) {
      move(Vec2(0, s));
      lc = listContext(ctx);
    }
  }
  // Runs before the choice below, which relies on the cursor the list has set for this frame.
  list.update(lc);

  if (lc.visible) {
    auto over = [this](GuiObj* o) { return o && (o == this || list.contains(o)); };
    if (elms.elms()) {
      if (Mouse.moved) keyboardMode = false;
      if (g.menu == this) {
        if (kbd.key) keyboardMode = true;
      } else if (Mouse.moved && list.contains(g.msover)) {
        activate();
      } else if (kbd.pushed(KB_LEFT) && g.menu && g.menu == kb) {
        // Left in an open sub-menu comes back to this menu. The cursor is kept across activate()
        // so that it stays on the element that opened the sub-menu.
        Int cursor = list.cursor;
        activate();
        list.cursor = cursor;
        // Without this the same press would reach the KB_LEFT branch below and step the menu bar
        // as well. keyboardMode then makes the loop over the sub-menus close the one just left.
        kbd.eat(KB_LEFT);
        keyboardMode = true;
      }
    }
    if (g.menu == this) {
      if (kbd.key >= KB_LEFT && kbd.key <= KB_DOWN) pointerScroll = false;
      if (Mouse.moved) pointerScroll = true;
      keepOnScreen();

      // The pointer of a choice: the mouse released over the menu, or the
      // lowest touch released over it.
      const Vec2* pointer = nullptr;
      Bool touch = false;
      if (Mouse.released(0) && over(g.msover)) pointer = &Mouse.position;
      for (Int i = 0; i < Touches.elms() && !pointer; i++)
        if (Touches[i].released() && over(g.objAt(Touches[i].pos))) pointer = &Touches[i].pos, touch = true;
      Bool enter = kbd.pushed(KB_ENTER), right = kbd.pushed(KB_RIGHT);
      if (pointer || enter || right) {
        Bool opened = false;
        Int c = list.cursor;
        if (InRange(c, list.visibleElms)) {
          if (elms.elms()) {
            Int a = list.visToAbs(c);
            MenuElm& e = elms[a];
            if (!e.disabled) {
              // An element with both a function and a sub-menu acts on a click or Enter, but opens
              // the sub-menu on a touch or Right. OpensSubMenu makes it open in every case;
              // without a sub-menu, Right does neither and steps the menu bar.
              if (!(e.flags & MenuElmFlag::OpensSubMenu) && !right && (!e.menu || (e.canAct() && !touch))) {
                e.call();
                report(a);
                // A function run at once may have activated something else, so the chain is closed
                // only while this menu still has the focus.
                if (!e.toggle() && g.menu == this) closeAll();
              } else if (e.menu) {
                Menu& sub = *e.menu;
                Flt x = pointer ? pointer->x - sub._rect.w() / 2 : clientRect.max.x;
                sub.pos(Vec2(x, list.elmY(c) + _rect.max.y));
                sub.activate();
                // A touch leaves no row marked; the mouse and the keys start at the first row.
                sub.list.cursor = (sub.list.visibleElms > 0 && !touch) ? 0 : -1;
                if (right) sub.keyboardMode = true;
                // Must be off, or the loop below would hide the sub-menu just opened.
                keyboardMode = false;
                opened = true;
              }
            }
          } else if (ListColumn* column = firstDataColumn()) {
            // Application data has no elements to call, so the choice is reported by the row's
            // text alone.
            Str text = column->member.asText(list.visData(c), column->precision);
            reportPath(text, c);
            closeAll();
          }
        }
        if (right && !opened) menuBarStep(1);
        // Eaten even when nothing was chosen, so a click on a disabled element does not reach
        // other widgets.
        Mouse.eat(0);
        kbd.eat(KB_ENTER);
        kbd.eat(KB_RIGHT);
      } else if (kbd.pushed(KB_LEFT)) {
        menuBarStep(-1);
        kbd.eat(KB_LEFT);
      } else if ((Mouse.pushed(2) && over(g.msover)) || kbd.pushed(KB_ESC) || kbd.pushed(KB_NAV_BACK)) {
        closeAll();
        kbd.eat(KB_ESC);
        kbd.eat(KB_NAV_BACK);
        Mouse.eat(2);
      } else if (Mouse.pushed(1) && over(g.msover)) {
        if (parent) parent->activate();
        Mouse.eat(1);
      }
    }
    // Each sub-menu shows exactly while the cursor is on its element and
    // keys have not taken over.
    for (Int i = elms.elms() - 1; i >= 0; i--) {
      MenuElm& e = elms[i];
      if (!e.menu || e.disabled) continue;
      Menu& sub = *e.menu;
      Int v = list.absToVis(i);
      if (g.menu == this && Mouse.moved && sub._visible && sub.contains(g.msover)) sub.activate();
      // While the focus is inside the sub-menu the cursor is held on its element, wherever the
      // pointer went, which keeps the sub-menu open.
      if (sub.contains(g.menu)) list.cursor = v;
      Bool want = v >= 0 && list.cursor == v && !keyboardMode;
      // Acts only on a change, so the sub-menu is placed once on opening and keeps any scrolling
      // done since.
      if (want != sub._visible) {
        if (want) {
          placeSubMenu(sub, v);
          sub.show();
        } else {
          sub.hide();
        }
      }
    }
  }

  // Shortcuts work while the menu is closed, in its window only.
  if (!parentMenu() && first(GO_WINDOW) == static_cast<GuiObj*>(g.window)) checkShortcuts();
  // Sub-menus come after their parent, so a key the parent has eaten no longer acts in them.
  for (Int i = elms.elms() - 1; i >= 0; i--)
    if (elms[i].menu) elms[i].menu->update(lc);
}

/******************************************************************************/
// Test and draw

GuiObj* Menu::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!_visible || !ctx.visible) return nullptr;
  GuiParentContext lc = listContext(ctx);
  // Sub-menus lie outside _rect and are drawn over this menu, so they are asked before the test
  // against _rect.
  for (MenuElm& e : elms)
    if (e.menu)
      if (GuiObj* hit = e.menu->test(lc, pos, mouse_wheel)) return hit;
  if (!Inside(_rect, pos)) return nullptr;
  // Set before the list is asked, which may put another widget in its place; update scrolls the
  // menu only when it is still this one.
  mouse_wheel = this;
  if (GuiObj* hit = list.test(lc, pos, mouse_wheel)) return hit;
  return this;
}

void Menu::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  if (GuiSkin* sk = skinUsed()) {
    // A sub-menu is drawn after its parent's list, whose clip would otherwise cut off its panel.
    Display.clip(nullptr);
    if (const Panel* p = sk->menu.normal()) p->draw(sk->menu.normalColor, _rect);
    else if (sk->menu.normalColor.a) _rect.draw(sk->menu.normalColor);
  }
  GuiParentContext lc = listContext(ctx);
  list.draw(lc);
  // Backwards, so the first element's sub-menu is drawn last and lies on top, matching test, which
  // asks it first.
  for (Int i = elms.elms() - 1; i >= 0; i--)
    if (elms[i].menu) elms[i].menu->draw(lc);
}

} // namespace ZR
