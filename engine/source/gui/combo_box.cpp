// Combo boxes: choosing, stepping, opening the menu, the file record.

#include "gui/combo_box.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "core/file.h"
#include "gui/gui.h"
#include "gui/text_line.h"

namespace ZR {

ComboBox::~ComboBox() { del(); }

ComboBox& ComboBox::del() {
  menu.del();
  Button::del();
  flags = ComboBoxFlag::Wheel;
  menuAlign = 1;
  immediate = false;
  index = -1;
  funcUser = nullptr;
  _func = nullptr;
  return *this;
}

ComboBox& ComboBox::create() {
  if (!type) {
    Button::create();
    mode = ButtonMode::Toggle;
  }
  type = GO_COMBOBOX;
  skinKind = ButtonSkinKind::ComboBox;
  Button::func(OpenOrClose, this, false);
  menu.create();
  menu.func(ChooseByPath, this);
  menu.setSkin(skin, true);
  if (GUI.desktop) GUI.desktop->add(menu);
  menu.owner = this;
  return *this;
}

ComboBox& ComboBox::func(void (*f)(Ptr), Ptr user, Bool imm) {
  _func = f;
  funcUser = user;
  immediate = imm;
  return *this;
}

ComboBox& ComboBox::clearData() {
  menu.list.clearData(false);
  return *this;
}

void ComboBox::changed() {
  if (!_func) return;
  if (immediate) _func(funcUser);
  else GUIClass::addFuncCall(_func, funcUser);
}

// The row's text in the menu's first data column, at its full precision.
Str ComboBox::caption(Int row) {
  ListColumn* c = menu.firstDataColumn();
  return c ? c->member.asText(menu.list.visData(row)) : Str();
}

ComboBox& ComboBox::set(Int i, Bool quiet) {
  if (i < -1 || i >= menu.list.visibleElms) i = -1;
  if (i == index) {
    if (!(flags & ComboBoxFlag::KeepText)) text = caption(i);
    return *this;
  }
  index = i;
  if (!(flags & ComboBoxFlag::KeepText)) text = (i >= 0) ? caption(i) : Str();
  if (!quiet) changed();
  return *this;
}

void ComboBox::choose(Int row, const Str& shown) {
  if (row == index && !Compare(text, shown, true)) return;
  index = row;
  if (!(flags & ComboBoxFlag::KeepText)) text = shown;
  changed();
}

ComboBox& ComboBox::setByName(const Str& match, const Str& shown) {
  Int found = -1;
  if (ListColumn* c = menu.firstDataColumn())
    for (Int i = menu.list.visibleElms - 1; i >= 0 && found < 0; i--)
      if (!Compare(c->member.asText(menu.list.visData(i), c->precision), match)) found = i;
  choose(found, shown);
  return *this;
}

// Rows are visible rows; the element of a row is the one shown there, so
// hidden elements never shift the test onto a neighbour.
void ComboBox::step(Int dir) {
  const _List& l = menu.list;
  for (Int p = index + dir; dir && UInt(p) < UInt(l.visibleElms); p += dir) {
    Int a = l.visToAbs(p);
    if (a >= menu.elms.elms() || (!menu.elms[a].disabled && !menu.elms[a].menu)) {
      set(p, false);
      return;
    }
  }
}

void ComboBox::OpenOrClose(Ptr user) {
  ComboBox& c = *static_cast<ComboBox*>(user);
  if (c.on) {
    c.menu.list.cursor = -1;
    c.menu.posAround(c.screenRect(), c.menuAlign);
    c.menu.activate();
  } else {
    c.menu.hide();
  }
}

void ComboBox::ChooseByPath(const Str&, Ptr user) {
  ComboBox& c = *static_cast<ComboBox*>(user);
  c.choose(c.menu.chosen.row, c.menu.chosen.name);
}

/******************************************************************************/
// The caption cut to its room: the longest start of the text that fits with
// "…" after it (spaces before the mark dropped), found by halving.

Flt ComboBox::captionRoom() const {
  Flt size, inset;
  GuiSkin* s = skinUsed();
  if (!s || !textStyle(size, inset)) return 0;
  Flt arrow = 0;
  if (s->comboBox.image) arrow = _rect.h() * s->comboBox.image->w() / Max(s->comboBox.image->h(), 1);
  return Max(0.0f, _rect.w() - 2 * inset - 2 * arrow);
}

Str ComboBox::shownText() const {
  Flt size, inset;
  TextStyle* style = text.is() ? textStyle(size, inset) : nullptr;
  if (!style) return text;
  TextStyleParams p = *style;
  p.size.set(size, size);
  Flt room = captionRoom();
  if (p.textWidth(text) <= room) return text;
  Flt mark = p.textWidth(u"…");
  Int fits = 0;
  for (Int lo = 1, hi = text.length() - 1; lo <= hi;) {
    Int n = (lo + hi) / 2;
    if (p.textWidth(text, n) + mark <= room) fits = n, lo = n + 1;
    else hi = n - 1;
  }
  while (fits > 0 && text[fits - 1] == u' ') fits--;
  Str shown;
  shown.append(text(), fits);
  shown += u'…';
  return shown;
}

void ComboBox::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible || !text.is()) return Button::draw(ctx);
  Str shown = shownText();
  if (shown.length() == text.length()) return Button::draw(ctx);
  Str whole(static_cast<Str&&>(text));  // the drawing reads `text`: the cut one stands in for this frame
  text = shown;
  Button::draw(ctx);
  text = whole;
}

ComboBox& ComboBox::rect(const Rect& r) {
  GuiObj::rect(r);
  if (menu.list.columns.elms() && !menu.elms.elms()) menu.list.layout();
  return *this;
}

GuiObj* ComboBox::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  GuiObj* hit = Button::test(ctx, pos, mouse_wheel);
  if (hit == this && (flags & ComboBoxFlag::Wheel)) mouse_wheel = this;
  return hit;
}

void ComboBox::update(const GuiParentContext& ctx) {
  GuiParentContext c;
  c.set(ctx, _visible, !_disabled);
  if (!c.enabled) return;
  Bool was_on = on;
  Button::update(c);
  if (!c.visible) return;
  GUIClass& g = GUI;
  KeyboardClass& kb = Keyboard;
  if (g.kb == this) {
    if (kb.pushed(KB_UP)) step(-1);
    else if (kb.pushed(KB_DOWN)) step(1);
  }
  if (g.wheel == this) {
    if (Mouse.wheel.y > 0) step(-1);
    else if (Mouse.wheel.y < 0) step(1);
  }
  if (was_on && !menu.contains(g.menu)) Button::set(false, true);  // closed from elsewhere
  if (g.kb == this && kb.pushed(KB_ENTER)) {
    kb.eat(KB_ENTER);
    kb.eat(KB_ENTER);
    Button::set(!on, false);
  }
}

/******************************************************************************/
// File record. The version of the base record that starts it tells the
// layouts apart:
//
//   base version >= 3: the Button record | VarUInt 0 | Byte flags | Int index | Flt menuAlign
//   base version < 3:  the base record | VarUInt version, then
//     1: Byte kbFocus | Byte flags | Int index | the Button record
//     0: Byte kbFocus | Byte flags | 4 skipped | Int index | a text-line
//        record (base and text line, dropped) | the Button record
//
// The older layouts keep menuAlign 1.

Bool ComboBox::save(File& f, const Str& path) const {
  Button::save(f, path);
  f.putVarUInt(0);
  f.putByte(Byte(flags));
  f.put(index);
  f.put(menuAlign);
  return f.ok();
}

Bool ComboBox::load(File& f, const Str& path) {
  del();
  Long at = f.pos();
  UInt base = f.getVarUInt();
  Bool ok = f.ok() && f.pos(at);
  if (ok && base >= 3) {
    ok = Button::load(f, path) && f.getVarUInt() == 0 && f.ok();
    if (ok) {
      flags = f.getByte();
      f.get(index);
      f.get(menuAlign);
    }
  } else if (ok) {
    GuiObj scratch_base;
    ok = scratch_base.load(f, path);
    UInt version = f.getVarUInt();
    Byte kb_focus = f.getByte(), flag_byte = f.getByte();
    Int row = -1;
    if (ok && version == 0) {
      Byte skip[4];
      f.get(skip, 4);
      f.get(row);
      TextLine scratch;
      ok = scratch.load(f, path);
    } else if (ok && version == 1) {
      f.get(row);
    } else {
      ok = false;
    }
    // The Button record repeats the base record and resets the box first.
    ok = ok && f.ok() && Button::load(f, path);
    if (ok) {
      _kbFocus = kb_focus != 0;
      flags = flag_byte;
      index = row;
    }
  }
  if (ok && f.ok()) {
    create();
    return true;
  }
  del();
  return false;
}

} // namespace ZR
