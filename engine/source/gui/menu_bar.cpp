// Menu bars: layout, drawing, and opening menus by mouse, touch and keys.

#include "gui/menu_bar.h"

#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "gui/panel_image.h"
#include "gui/window.h"

namespace ZR {

// Lays out a row of text elements, draws them and keeps track of which one has its menu open.
// layout() stores each element's left edge and width relative to the bar, and both drawing and hit
// testing rely on those values. In update(), the Alt key, a pending request, the mouse and touches
// decide what to highlight and which menu to open. The open index is then worked out again from
// the GUI's current menu, so it also follows changes made elsewhere.
MenuBar::~MenuBar() { del(); }

MenuBar& MenuBar::del() {
  elms.del();  // each menu leaves the desktop with it
  skin.clear();
  GuiObj::del();
  shareShortcuts = 0;
  altMode = false;
  lit = request = open = -1;
  return *this;
}

MenuBar& MenuBar::create() {
  del();
  type = GO_MENU_BAR;
  _visible = true;
  return *this;
}

Bool MenuBar::load(File& f, const Str& path) {
  create();
  if (GuiObj::load(f, path)) return true;
  del();
  return false;
}

GuiSkin* MenuBar::skinUsed() const { return skin ? skin() : GUI.skin(); }

MenuBarElm& MenuBar::add(const Str& name, const Str& text, const Node<MenuElm>& node) {
  MenuBarElm& e = elms.New();
  e.name = name;
  e.text = text;
  e.menu.create();
  e.menu.setSkin(skin, true);
  e.menu.create(node);
  e.menu.owner = this;
  if (GUI.desktop) GUI.desktop->add(e.menu);
  layout();
  return e;
}

/******************************************************************************/
// Layout and drawing

MenuBar& MenuBar::rect(const Rect& r) {
  GuiObj::rect(r);
  layout();
  return *this;
}

// Takes the top strip of the parent's client area, y growing upwards: with a top of 0.9 and a bar
// height of 0.05, the bar spans 0.85 to 0.9.
void MenuBar::parentClientRectChanged(const Rect* old, const Rect* now) {
  GuiSkin* s = skinUsed();
  if (now && s) rect(Rect(now->min.x, now->max.y - s->menuBar.height, now->max.x, now->max.y));
}

// Hidden elements take no room.
void MenuBar::layout() {
  GuiSkin* s = skinUsed();
  if (!s || !s->menuBar.textStyle) return;
  Flt h = _rect.h(), x = 0;
  TextStyle style = *s->menuBar.textStyle;
  style.size = Vec2(s->menuBar.textSize * h);
  for (Int i = 0; i < elms.elms(); i++) {
    MenuBarElm& e = elms[i];
    // Spacing is a factor of the bar height: height 0.05, spacing 1 and a text 0.1 wide give a
    // width of 0.15.
    e.width = s->menuBar.spacing * h + style.textWidth(e.text);
    e.x = x;
    if (!e.hidden) x += e.width;
  }
}

void MenuBar::draw(const GuiParentContext& ctx) {
  GuiSkin* s = skinUsed();
  if (!_visible || !ctx.visible || !s) return;
  const GuiSkin::MenuBar& rec = s->menuBar;
  Display.clip(&ctx.clip);
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  if (rec.background) rec.background->draw(rec.backgroundColor, Color(0, 0, 0, 0), r);
  else if (rec.backgroundColor.a) r.draw(rec.backgroundColor);
  if (!rec.textStyle) return;
  TextStyle style = *rec.textStyle;
  style.align.set(0, 0);
  // Must match the size layout() measured with, or texts would not fit their cells; the offset
  // leaves the height unchanged.
  style.size = Vec2(rec.textSize * r.h());
  Flt y = (r.min.y + r.max.y) / 2;
  for (Int i = 0; i < elms.elms(); i++) {
    const MenuBarElm& e = elms[i];
    if (e.hidden) continue;
    Flt x = r.min.x + e.x;
    if (i == lit) {
      Rect cell(x, r.min.y, x + e.width, r.max.y);
      if (rec.highlight) rec.highlight->draw(rec.highlightColor, Color(0, 0, 0, 0), cell);
      else if (rec.highlightColor.a) cell.draw(rec.highlightColor);
    }
    style.drawText(x + e.width / 2, y, e.text());
  }
}

/******************************************************************************/
// Opening menus

Int MenuBar::elmAt(Flt x, const GuiParentContext& ctx) const {
  Flt left = ctx.offset.x + _rect.min.x;
  // Both edges count as inside, so going backwards gives a shared edge to the later element: with
  // cells 0 to 0.15 and 0.15 to 0.25, x = 0.15 finds the second. Only x is tested; callers first
  // check that the pointer belongs to the bar.
  for (Int i = elms.elms() - 1; i >= 0; i--) {
    const MenuBarElm& e = elms[i];
    if (elmEnabled(i) && x >= left + e.x && x <= left + e.x + e.width) return i;
  }
  return -1;
}

void MenuBar::openMenu(MenuBarElm& e, const GuiParentContext& ctx) {
  Rect bar(_rect.min + ctx.offset, _rect.max + ctx.offset);
  Flt left = bar.min.x + e.x;
  e.menu.posAround(Rect(left, bar.min.y, left + e.width, bar.max.y), 1);
  e.menu.activate();
}

// With 3 elements and `lit` 2, dir 1 tries 0, 1, then 2 itself. If none qualifies, `request` stays
// as it was.
void MenuBar::step(Int dir) {
  Int n = elms.elms();
  for (Int k = 1; k <= n; k++) {
    Int i = Mod(lit + dir * k, n);
    if (!elms[i].hidden && !elms[i].menu._disabled) {
      request = i;
      return;
    }
  }
}

void MenuBar::update(const GuiParentContext& ctx) {
  // Leaving here keeps a pending request for a later update.
  if (_disabled || !ctx.enabled) return;
  GUIClass& g = GUI;
  KeyboardClass& kb = Keyboard;

  // Alt (or "Menu") alone opens the first menu when released, or closes the
  // open one; any other key, a modifier or a mouse button on the way
  // cancels it.
  if ((kb.pushed(KB_LALT) || kb.pushed(KB_MENU)) && first(GO_WINDOW) == static_cast<GuiObj*>(g.window) && _visible && ctx.visible) {
    altMode = true;
  } else if (altMode) {
    Byte k = kb.key;
    if (kb.character) {
      altMode = false;
    } else if (!k || k == 18 || k == KB_MENU || k == KB_LALT || k == KB_RALT) {
      Bool mouse = false;
      for (Int b = 0; b < 3; b++) mouse |= Mouse.on(b) || Mouse.pushed(b) || Mouse.released(b);
      if (kb.ctrl || kb.shift || kb.win || kb.on(KB_FIND) || mouse) {
        altMode = false;
      } else if (kb.released(KB_LALT) || kb.released(KB_MENU)) {
        for (Int i = 0; i < elms.elms(); i++)
          if (!elms[i].hidden) {
            if (open < 0) request = i;
            else activate();  // closes the open menu
            break;
          }
        altMode = false;
      }
    } else {
      altMode = false;
    }
  }

  // A request wins over the mouse. A resting mouse does not take the highlight from an open menu,
  // so stepping by keys is not undone by a pointer left on the bar.
  if (request >= 0) lit = request;
  else if (g.msover != this || (!Mouse.moved && open >= 0)) lit = open;
  else if ((lit = elmAt(Mouse.position.x, ctx)) < 0) lit = open;

  // A click opens a menu; while one is open, moving over another element
  // opens that one instead.
  if (lit >= 0 && lit != open && (Mouse.pushed(0) || open >= 0 || request >= 0)) {
    MenuBarElm& e = elms[lit];
    // Read before the press is eaten, because the cursor choice below still needs it.
    Bool press = Mouse.pushed(0);
    if (press) Mouse.eat(0);
    openMenu(e, ctx);
    // Without a press, the first entry is selected at once, ready for the keys.
    e.menu.list.cursor = (!press && e.menu.list.visibleElms > 0) ? 0 : -1;
  }

  for (Int i = Touches.elms() - 1; i >= 0; i--) {
    const Touch& t = Touches[i];
    if (t.gui_obj != this) continue;
    Int at = elmAt(t.pos.x, ctx);
    if (at < 0) continue;
    MenuBarElm& e = elms[at];
    // `open` still holds the previous update's result here, so a new touch on that element closes
    // its menu.
    if (t.pushed() && at == open) {
      activate();
    } else if (t.pushed() || open >= 0) {
      openMenu(e, ctx);
      e.menu.list.cursor = -1;
    }
  }

  request = -1;
  open = -1;
  for (Int i = elms.elms() - 1; i >= 0 && open < 0; i--)
    if (elms[i].menu.contains(g.menu)) open = i;
}

} // namespace ZR
