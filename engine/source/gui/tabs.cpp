// Tabs and their pages: layout, selection, input, drawing and the file
// record.
//
// Sections: tab | life | layout | selection | input and drawing | file record

#include "gui/tabs.h"

#include "core/file.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

/******************************************************************************/
// Tab

Tab::~Tab() {
  del();
  children.children.del();
}

Tab& Tab::del() {
  children.del();
  Button::del();
  return *this;
}

Bool Tab::load(File& f, const Str& path) {
  if (!Button::load(f, path)) return false;
  type = GO_TAB;
  return true;
}

void Tab::parentClientRectChanged(const Rect* old, const Rect* now) {
  for (Int i = 0; i < children.elms(); i++) children[i]->parentClientRectChanged(old, now);
}

/******************************************************************************/
// Life

Tabs::~Tabs() { del(); }

Tabs& Tabs::del() {
  // Each tab is deleted while all of them still live (it leaves the focus
  // chain and the pages), before their memory goes.
  for (Int i = tabs.elms() - 1; i >= 0; i--) tabs[i].del();
  tabs.del();
  skin.clear();
  GuiObj::del();
  keepSelected = autoWidth = immediate = false;
  layout = layoutUsed = 0;
  selected = -1;
  spacing = 0;
  funcUser = nullptr;
  _func = nullptr;
  return *this;
}

Tabs& Tabs::func(void (*f)(Ptr user), Ptr user, Bool imm) {
  _func = f;
  funcUser = user;
  immediate = imm;
  return *this;
}

Tabs& Tabs::desc(const Str& text) {
  GuiObj::desc(text);
  for (Int i = 0; i < tabs.elms(); i++) tabs[i].desc(text);
  return *this;
}

Tabs& Tabs::move(const Vec2& d) {
  GuiObj::move(d);
  for (Int i = 0; i < tabs.elms(); i++) tabs[i].move(d);
  return *this;
}

void Tabs::parentClientRectChanged(const Rect* old, const Rect* now) {
  for (Int i = 0; i < tabs.elms(); i++) tabs[i].parentClientRectChanged(old, now);
}

Tabs& Tabs::removeChild(GuiObj& child) {
  for (Int i = 0; i < tabs.elms(); i++) tabs[i].children.remove(child);
  return *this;
}

/******************************************************************************/
// Layout

// A row or a column by which gives tabs nearer the shape 2.8 : 1.
void Tabs::chooseLayout() {
  if (layout == 1 || layout == 2) {
    layoutUsed = layout;
    return;
  }
  Flt n = Flt(Max(tabs.elms(), 1)), w = _rect.w(), h = _rect.h();
  auto bad = [](Flt x) { return x > 2.8f ? x / 2.8f : 2.8f / x; };
  Flt row = (w / n) / h, column = w / (h / n);
  layoutUsed = bad(row) < bad(column) ? 1 : 2;
}

void Tabs::assignSkinKinds() {
  Int first = -1, last = 0;
  for (Int i = 0; i < tabs.elms(); i++)
    if (tabs[i]._visible) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) first = 0;
  Byte base = layoutUsed == 2 ? ButtonSkinKind::Tab + 3 : ButtonSkinKind::Tab;
  for (Int i = 0; i < tabs.elms(); i++) {
    Byte& kind = tabs[i].skinKind;
    if (kind >= ButtonSkinKind::Tab + 6 && kind <= ButtonSkinKind::Tab + 9) continue;  // set by hand
    kind = base + (i == first ? 0 : i == last ? 2 : 1);
  }
}

Tabs& Tabs::rect(const Rect& r) { return setRect(r, spacing, autoWidth); }

// The Tabs' own rectangle is stored directly: its parent is not told.
Tabs& Tabs::setRect(const Rect& r, Flt s, Bool auto_width) {
  _rect = r;
  rectStored();
  spacing = s;
  autoWidth = auto_width;
  chooseLayout();
  Int n = tabs.elms();
  if (!n) return *this;
  if (layoutUsed == 2) {
    Flt h = (r.h() - (n - 1) * s) / n;
    for (Int i = 0; i < n; i++) {
      Flt top = r.max.y - i * (h + s);
      tabs[i].rect(Rect(r.min.x, top - h, r.max.x, top));
    }
  } else {
    Flt d = r.w() - (n - 1) * s, height = r.h();
    if (autoWidth) {
      Flt m = 0;
      for (Int i = 0; i < n; i++) m += tabs[i].textWidth(&height);
      Flt x = r.min.x;
      for (Int i = 0; i < n; i++) {
        Flt w = tabs[i].textWidth(&height) + (d - m) / n;
        tabs[i].rect(Rect(x, r.min.y, x + w, r.max.y));
        x += w + s;
      }
    } else {
      for (Int i = 0; i < n; i++) {
        Flt x = r.min.x + i * (d / n + s);
        tabs[i].rect(Rect(x, r.min.y, x + d / n, r.max.y));
      }
    }
  }
  assignSkinKinds();
  return *this;
}

/******************************************************************************/
// Selection

Tabs& Tabs::set(Int index, Int notify) {
  if (!InRange(index, tabs.elms())) {
    if (keepSelected) return *this;
    index = -1;
  }
  if (index == selected) return *this;
  GUIClass& g = GUI;
  Bool focus_inside = contains(g.kb);
  // A selected tab that can not be clicked keeps no highlight of its own.
  if (keepSelected)
    if (Tab* old = selectedTab()) old->lit = (!_disabled && g.ms == old) ? 1.0f : 0.0f;
  selected = index;
  for (Int i = tabs.elms() - 1; i >= 0; i--) tabs[i].set(i == index, false);
  if (keepSelected)
    if (Tab* now = selectedTab()) now->lit = 0;
  if (focus_inside) {
    if (Tab* now = selectedTab()) now->kbSet();
    else kbSet();
  }
  if (notify > 0) return *this;
  if (notify == 0) g.playClickSound();
  if (immediate) {
    if (_func) _func(funcUser);
  } else {
    g.addFuncCall(_func, funcUser);
  }
  return *this;
}

/******************************************************************************/
// Input and drawing

void Tabs::update(const GuiParentContext& ctx) {
  GuiParentContext c;
  c.set(ctx, _visible, !_disabled);
  for (Int i = 0; i < tabs.elms(); i++) {
    GuiParentContext tc = c;
    if (keepSelected && i == selected) tc.enabled = false;  // the selection can not be clicked off
    Tab& t = tabs[i];
    t.update(tc);
    if (t.on != (i == selected)) set(i == selected ? -1 : i, 0);
  }
  for (Int i = 0; i < tabs.elms(); i++) {
    GuiParentContext pc = c;
    pc.visible = c.visible && i == selected;
    tabs[i].children.update(pc);
  }
}

void Tabs::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  assignSkinKinds();
  // One pixel offset for the whole row: tabs from files do not align each.
  GuiParentContext c;
  c.set(ctx, _visible, !_disabled);
  c.offset += Display.screenAlignedToPixelOffset(ctx.offset + Vec2(_rect.min.x, _rect.max.y));
  for (Int i = 0; i < tabs.elms(); i++) tabs[i].draw(c);
  if (Tab* page = selectedTab()) page->children.draw(ctx);
}

GuiObj* Tabs::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!_visible || !ctx.visible) return nullptr;
  const Rect& clip = ctx.clip;
  if (pos.x < clip.min.x || pos.x > clip.max.x || pos.y < clip.min.y || pos.y > clip.max.y) return nullptr;
  if (Tab* page = selectedTab())
    if (GuiObj* hit = page->children.test(ctx, pos, mouse_wheel)) return hit;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  if (pos.x < r.min.x || pos.x > r.max.x || pos.y < r.min.y || pos.y > r.max.y) return nullptr;
  for (Int i = tabs.elms() - 1; i >= 0; i--)
    if (GuiObj* hit = tabs[i].test(ctx, pos, mouse_wheel)) return hit;
  return nullptr;
}

/******************************************************************************/
// File record (after the base record); version 1 is written. Each tab's
// record is its whole Button record (base record included).
//
//   1: Byte keepSelected | Byte autoWidth | Int selected | Flt spacing
//      | Byte layout | skin (asset reference, relative to the file's folder)
//      | VarUInt tab count | the tab records
//   0: one discarded string (32-bit counted) | Byte keepSelected
//      | Byte autoWidth | Int selected | Flt spacing | Byte layout
//      | Int tab count | the tab records, each tab enabled after it loads
//
// A tab's record is at least 20 bytes (the oldest base record and the
// button's version), which bounds the count a file can hold before any tab
// is made.

constexpr Int TabRecordLeast = 20;

Bool Tabs::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(1);
  f.putByte(keepSelected);
  f.putByte(autoWidth);
  f.put(selected);
  f.put(spacing);
  f.putByte(layout);
  f.putAsset(skin ? GuiSkins.name(skin(), path()) : nullptr);
  f.putVarUInt(UInt(tabs.elms()));
  for (Int i = 0; i < tabs.elms(); i++)
    if (!tabs[i].save(f, path)) return false;
  return f.ok();
}

Bool Tabs::load(File& f, const Str& path) {
  del();
  Str skin_name;
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  Long count = 0;
  if (ok && f.ok() && version <= 1) {
    if (version == 0) f.getStr32();
    keepSelected = f.getByte() != 0;
    autoWidth = f.getByte() != 0;
    f.get(selected);
    f.get(spacing);
    f.getByte(layout);
    if (version == 1) {
      f.getAsset(skin_name);
      count = f.getVarUInt();
    } else {
      Int n = 0;
      f.get(n);
      count = n;
    }
    ok = f.ok() && count >= 0 && count * TabRecordLeast <= f.left();
  } else {
    ok = false;
  }
  if (ok) {
    tabs.setNum(Int(count));
    for (Int i = 0; i < count && ok; i++) {
      ok = tabs[i].load(f, path);
      if (ok && version == 0) tabs[i].enabled(true);
    }
  }
  if (ok && f.ok()) {
    skin.require(skin_name, path());
    type = GO_TABS;
    for (Int i = 0; i < tabs.elms(); i++) {
      tabs[i].parent = this;
      tabs[i].pixelAlign = false;
    }
    chooseLayout();
    assignSkinKinds();
    return true;
  }
  del();
  return false;
}

} // namespace ZR
