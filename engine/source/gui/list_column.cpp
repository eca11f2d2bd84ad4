/*
 * Resolves a list column's width rules against its parent list and turns edge drags on the header
 * into new widths. Rule widths are computed again on every request, from the shown elements or
 * from the object that holds the list, so they follow data and layout changes. While the mouse
 * hovers, `update` picks an edge; it keeps that edge through the press and the release frame and
 * passes the new widths to the list's `columnWidth`.
 */
#include "gui/list_column.h"

#include "app/mouse.h"
#include "gui/gui.h"
#include "gui/list.h"
#include "gui/menu.h"
#include "gui/region.h"

namespace ZR {

ListColumn& ListColumn::create(Str (*text)(CPtr record), Flt width, const Str& name) {
  member.text = text;
  // A type set by the typed constructor is kept. This has to be settled before `defaultAlign`
  // reads the type below.
  if (text && member.type == MEMBER_NONE) member.type = MEMBER_TEXT_PTR;
  resizeEdge = 0;
  align = defaultAlign(member.type);
  precision = 3;
  _width = width;
  member2 = nullptr;
  Button::create(name);
  kbFocus(false);
  skinKind = ButtonSkinKind::ListColumn;
  textAlign = 1;
  return *this;
}

_List* ListColumn::list() const { return GuiIs(parent, GO_LIST) ? static_cast<_List*>(parent) : nullptr; }

// Rules are negative whole numbers, matched within 0.5.
Flt ListColumn::width() const {
  // A negative width near no rule gives 0: -0.4 is 0.6 away from -1.
  if (_width >= 0) return _width;
  if (!list()) return 0;
  if (std::fabs(_width - ListColumnWidth::Data) < 0.5f) return dataWidth();
  if (std::fabs(_width - ListColumnWidth::Parent) < 0.5f) return parentWidth();
  if (std::fabs(_width - ListColumnWidth::Larger) < 0.5f) return Max(dataWidth(), parentWidth());
  return 0;
}

Flt ListColumn::dataWidth() const {
  Flt w = 0;
  _List* l = list();
  GuiSkin* skin = l ? l->skinUsed() : nullptr;
  if (l && skin && skin->list.textStyle) {
    TextStyle style = *skin->list.textStyle;
    style.size = Vec2(l->textSize());
    // Measures every shown element, so the cost grows with the list.
    for (Int i = l->visibleElms; --i >= 0;) {
      CPtr e = l->visData(i);
      Flt tw = style.textWidth(member.asText(e, precision));
      if (l->indentOffset >= 0 && e) {
        Flt indent;
        std::memcpy(&indent, static_cast<const Byte*>(e) + l->indentOffset, sizeof(Flt));
        tw += indent;
      }
      w = Max(w, tw);
    }
  }
  if (visible()) w = Max(w, textWidth());
  return w + 0.02f;
}

Flt ListColumn::parentWidth() const {
  _List* l = list();
  GuiObj* p = l ? l->parent : nullptr;
  if (!p) return 0;
  // The slide bar's size is taken off whether or not the bar is showing.
  if (p->type == GO_REGION) return p->_rect.w() - static_cast<Region*>(p)->slideBarSize;
  if (p->type == GO_MENU) {  // a combo box's menu is as wide as the box
    const Menu& m = *static_cast<const Menu*>(p);
    GuiObj* o = m.owner ? m.owner : m.parent;
    if (GuiIs(o, GO_COMBOBOX)) return o->_rect.w();
  }
  return p->clientSize().x;
}

Int ListColumn::resized() const {
  _List* l = list();
  if (!l || !resizeEdge) return -1;
  Int i = 0;
  while (i < l->columns.elms() && &l->columns[i] != this) i++;
  if (i >= l->columns.elms()) return -1;
  if (resizeEdge > 0) return i;
  // A left edge skips hidden columns; with none shown before it there is nothing to resize.
  while (--i >= 0)
    if (l->columns[i].visible()) return i;
  return -1;
}

void ListColumn::update(const GuiParentContext& ctx) {
  _List* l = list();
  if (GUI.ms != this) {
    resizeEdge = 0;
  } else if (!Mouse.on(0) && !Mouse.released(0)) {
    // The edge is chosen only while the button is up, so a drag keeps its column when the mouse
    // leaves the edge zone.
    resizeEdge = 0;
    if (l && (l->flags & LIST_RESIZABLE)) {
      Flt x = Mouse.position.x;
      if (x <= _rect.min.x + ctx.offset.x + 0.015f) resizeEdge = -1;
      else if (x >= _rect.max.x + ctx.offset.x - 0.015f) resizeEdge = 1;
      if (resized() < 0) resizeEdge = 0;
    }
  } else if (l) {
    Int r = resized();
    if (r >= 0) {
      ListColumn& c = l->columns[r];
      // The drag starts from the laid-out width, so a rule column continues from its shown size:
      // 0.04 moved by -0.02 stops at 0.03.
      if (Mouse.doubleClicked(0)) l->columnWidth(r, Max(0.03f, c.dataWidth()));
      else if (Mouse.position_delta.x) l->columnWidth(r, Max(0.03f, c._rect.w() + Mouse.position_delta.x));
    }
  }
  if (!resizeEdge) {
    Button::update(ctx);
  } else {
    GuiParentContext off = ctx;
    // The base button runs disabled, so a drag does not also count as a header press.
    off.enabled = false;
    Button::update(off);
  }
}

} // namespace ZR
