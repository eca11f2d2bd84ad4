// Windows: layout, input, fading, drawing and the file record.
//
// Sections: life | layout | input | showing and fading | drawing |
// parent's edges | file record

#include "gui/window.h"

#include <cfloat>
#include <cmath>

#include "app/application.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "core/time.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "renderer/renderer.h"

namespace ZR {

namespace {
constexpr Flt EdgeGrab = 0.01f;   // the hit area beyond a resizable window's edges
constexpr Flt KeepInside = 0.03f; // an edge dragged in stops this far from the parent's other edge
constexpr Flt MinSize = 0.045f;

// The title-bar buttons' skin images, by index.
const GuiSkin::ButtonImage& BarRecord(const GuiSkin& s, Int i) {
  return i == 0 ? s.window.barButton1 : i == 1 ? s.window.barButton2 : s.window.close;
}
// Width over height of a bar button's image (1 without one).
Flt BarAspect(const Button& b, Int i) {
  const GuiSkin* s = b.skinUsed();
  const Image* img = s ? BarRecord(*s, i).image() : nullptr;
  return img && img->h() ? Flt(img->w()) / img->h() : 1;
}
Bool Inside(const Rect& r, const Vec2& p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }
Rect Moved(const Rect& r, const Vec2& d) { return Rect(r.min + d, r.max + d); }
void HideWindow(Ptr w) { static_cast<Window*>(w)->hide(); }
} // namespace

/******************************************************************************/
// Life

GuiSkin* Window::skinUsed() const { return skin ? skin() : GUI.skin(); }

Window::Window() { level = 1; }

Window::~Window() {
  del();
  children.children.del();
}

Window& Window::create(const Str& t) {
  del();
  type = GO_WINDOW;
  level = 1;
  _visible = true;
  alpha = fadeValue = fadeAlpha = 1;
  title = t;
  const Panel* p = framePanel(false);
  Rect pad(0, 0, 0, 0);
  if (p) p->padding(_rect, pad);
  for (Int i = 0; i < 3; i++) {
    Button& b = button[i];
    b.create();
    b.hide();
    Flt h = pad.max.y;
    b._rect = Rect(0, -h, h * BarAspect(b, i), 0);
  }
  setupButtons();
  return *this;
}

Window& Window::create(const Rect& r, const Str& t) {
  create(t);
  return rect(r);
}

// What every live window's buttons share, after create and load.
void Window::setupButtons() {
  for (Int i = 0; i < 3; i++) {
    Button& b = button[i];
    b.kbFocus(false);
    b.parent = this;
    b.skinKind = Byte(ButtonSkinKind::WindowBar1 + i);
  }
  button[2].func(HideWindow, this);
}

Window& Window::del() {
  children.del();
  title.del();
  skin.clear();
  for (Button& b : button) b.del();
  GuiObj::del();
  flag = WindowFlag::Movable;
  resizeMask = 15;
  level = 1;
  orderNum = 0;
  bar = true;
  takesKeyboard = true;
  fadeState = WindowFadeState::None;
  resizeEdges = 0;
  alpha = fadeValue = fadeAlpha = lit = 0;
  client = Rect(0, 0, 0, 0);
  return *this;
}

Window& Window::barVisible(Bool on) {
  if (on != bar) {
    bar = on;
    rect(_rect);
  }
  return *this;
}

Window& Window::order(Int o) {
  if (o != orderNum) {
    orderNum = o;
    resort();
  }
  return *this;
}

/******************************************************************************/
// Layout

const Panel* Window::framePanel(Bool active) const {
  const GuiSkin* s = skinUsed();
  if (!s) return nullptr;
  const GuiSkin::Window& w = s->window;
  return bar ? (active ? w.active() : w.normal()) : (active ? w.activeNoBar() : w.normalNoBar());
}

void Window::sizeLimit(Rect& out) const {
  out.min.set(MinSize, MinSize);
  out.max.set(Max(2 * Display.w(), 4.0f), Max(2 * Display.h(), 4.0f));
}

void Window::visualRect(Rect& out) const {
  if (const Panel* p = framePanel(false)) p->outerRect(_rect, out);
  else out = _rect;
}

Window& Window::rect(const Rect& r) {
  Rect old_client = localClientRect(), old = _rect;
  Rect lim;
  sizeLimit(lim);
  Flt w = Min(Max(r.w(), lim.min.x), lim.max.x), h = Min(Max(r.h(), lim.min.y), lim.max.y);
  _rect = Rect(r.min.x, r.max.y - h, r.min.x + w, r.max.y);
  rectStored();
  client = _rect;
  Rect pad(0, 0, 0, 0);
  if (const Panel* p = framePanel(false)) {
    p->padding(_rect, pad);
    client = Rect(_rect.min.x + pad.min.x, _rect.min.y + pad.min.y, _rect.max.x - pad.max.x, _rect.max.y - pad.max.y);
  }
  layoutButtons();
  clientRectChanged(old_client, localClientRect());
  if (parent) parent->childRectChanged(_visible ? &old : nullptr, _visible ? &_rect : nullptr, *this);
  return *this;
}

// From the client area's right edge leftwards: close, then bar buttons 2 and 1.
void Window::layoutButtons() {
  Flt b = _rect.max.y - client.max.y;
  const GuiSkin* s = skinUsed();
  if (!bar && s && s->window.normal) {
    Rect pad;
    s->window.normal->padding(_rect, pad);
    b = Max(b, pad.max.y);
  }
  Flt size = b - (_rect.max.x - client.max.x);
  if (size <= 0) size = s ? s->menuBar.height : 0;
  Flt x = client.max.x, top = _rect.max.y;
  for (Int i = 2; i >= 0; i--) {
    Button& bt = button[i];
    if (!bt.visible()) continue;
    Flt w = size * BarAspect(bt, i);
    bt.rect(Rect(x - w, top - size, x, top));
    x -= w;
  }
}

Window& Window::move(const Vec2& delta) {
  GuiObj::move(delta);
  client = Moved(client, delta);
  for (Button& b : button) b._rect = Moved(b._rect, delta);
  return *this;
}

GuiParentContext Window::childContext(const GuiParentContext& p) const {
  GuiParentContext c;
  c.set(p, _visible, !_disabled);
  c.clientRect = Moved(client, p.offset);
  c.offset = Display.screenAlignedToPixel(Vec2(c.clientRect.min.x, c.clientRect.max.y));
  Rect area = c.clientRect;
  const GuiSkin* s = skinUsed();
  if (s && s->region.normal && s->region.normal->plainBorder()) {
    Vec2 px = Display.pixelToScreenSize(IntVec2(1, 1));
    area.min += px, area.max -= px;
  }
  c.clip = p.clip;
  c.clip &= area;
  return c;
}

/******************************************************************************/
// Input

GuiObj* Window::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!_visible || !ctx.visible || !type || fadeState == WindowFadeState::Out) return nullptr;
  Rect r = Moved(_rect, ctx.offset);
  Bool resizable = flag & WindowFlag::Resizable;
  if (resizable) r.extend(EdgeGrab);
  r &= ctx.clip;
  if (!Inside(r, pos)) return nullptr;
  if (resizable) mouse_wheel = this;
  GuiParentContext own;
  own.set(ctx, _visible, !_disabled);
  for (Int i = 2; i >= 0; i--)
    if (GuiObj* hit = button[i].test(own, pos, mouse_wheel)) return hit;
  if (GuiObj* hit = children.test(childContext(ctx), pos, mouse_wheel)) return hit;
  return this;
}

// No window leaves its parent's client area (the desktop's is the screen):
// a move or a dragged edge stops at the area's edges. A window that lies
// partly outside already (placed there, or larger than the area) is never
// taken further out, nor pulled in by a drag the other way.
static Flt AxisMove(Flt d, Flt lo, Flt hi, Flt area_lo, Flt area_hi) {
  return Min(Max(d, Min(0.0f, area_lo - lo)), Max(0.0f, area_hi - hi));
}
static Vec2 MoveInside(const Rect& r, const Vec2& d, const Rect& area) {
  return Vec2(AxisMove(d.x, r.min.x, r.max.x, area.min.x, area.max.x),
              AxisMove(d.y, r.min.y, r.max.y, area.min.y, area.max.y));
}
// A new rectangle of the same size is a move; else each edge stops.
static Rect KeptInside(Rect r, const Rect& was, const Rect& area) {
  if (r.w() == was.w() && r.h() == was.h()) return Moved(was, MoveInside(was, r.min - was.min, area));
  r.min.x = Max(r.min.x, Min(area.min.x, was.min.x));
  r.min.y = Max(r.min.y, Min(area.min.y, was.min.y));
  r.max.x = Min(r.max.x, Max(area.max.x, was.max.x));
  r.max.y = Min(r.max.y, Max(area.max.y, was.max.y));
  return r;
}

// The limits of a drag: no larger than the screen unless already larger.
static void DragLimits(const Window& w, Rect& lim) {
  w.sizeLimit(lim);
  lim.max.x = Min(lim.max.x, Max(lim.min.x, 2 * Display.w(), w._rect.w()));
  lim.max.y = Min(lim.max.y, Max(lim.min.y, 2 * Display.h(), w._rect.h()));
}

void Window::dragEdges(const Vec2& p, const Rect& pc) {
  Rect lim, r = _rect;
  DragLimits(*this, lim);
  if (resizeEdges & 2) r.min.x = Min(Max(Min(p.x, pc.max.x - KeepInside), r.max.x - lim.max.x), r.max.x - lim.min.x);
  if (resizeEdges & 1) r.max.x = Max(Min(Max(p.x, pc.min.x + KeepInside), r.min.x + lim.max.x), r.min.x + lim.min.x);
  if (resizeEdges & 4) r.max.y = Max(Min(Max(p.y, pc.min.y + KeepInside), r.min.y + lim.max.y), r.min.y + lim.min.y);
  if (resizeEdges & 8) r.min.y = Min(Max(Min(p.y, pc.max.y - KeepInside), r.max.y - lim.max.y), r.max.y - lim.min.y);
  rect(KeptInside(r, _rect, pc));
}

void Window::resizeByMouse(const Rect& pc) {
  Mouse.freeze();
  Vec2 d = Mouse.delta;  // relative motion: the frozen cursor does not move
  if ((d.x == 0 && d.y == 0) || !resizeMask) return;
  Rect lim, r = _rect;
  DragLimits(*this, lim);
  if (resizeMask & 1) r.max.x = Min(Max(r.max.x + d.x, r.min.x + lim.min.x), r.min.x + lim.max.x);
  else if (resizeMask & 2) r.min.x = Max(Min(r.min.x + d.x, r.max.x - lim.min.x), r.max.x - lim.max.x);
  if (resizeMask & 8) r.min.y = Max(Min(r.min.y + d.y, r.max.y - lim.min.y), r.max.y - lim.max.y);
  else if (resizeMask & 4) r.max.y = Min(Max(r.max.y + d.y, r.min.y + lim.min.y), r.min.y + lim.max.y);
  rect(KeptInside(r, _rect, pc));
}

// One axis of a pinch: lo and hi are the two sides' movements; returns the
// new extent of [a, b] within the size limits [mn, mx].
static void PinchAxis(Flt& a, Flt& b, Flt lo, Flt hi, Flt mn, Flt mx) {
  if ((lo > 0 && hi > 0) || (lo < 0 && hi < 0)) {  // the same way: shift by the common part
    Flt common = lo > 0 ? Min(lo, hi) : Max(lo, hi);
    a += common, b += common, lo -= common, hi -= common;
  } else if (lo > 0 && hi < 0) {  // towards each other: shrink symmetrically
    Flt m = Min(Min(lo, -hi), Max(0.0f, (b - a - mn) / 2));
    a += m, b -= m, lo -= m, hi += m;
  } else if (lo < 0 && hi > 0) {  // apart: grow symmetrically
    Flt m = Min(Min(-lo, hi), Max(0.0f, (mx - (b - a)) / 2));
    a -= m, b += m, lo += m, hi -= m;
  }
  a = Min(Max(a + lo, b - mx), b - mn);
  b = Max(Min(b + hi, a + mx), a + mn);
}

// The mouse (dragging with no edge) and every touch down on the window.
void Window::movePointers(const Rect* pc) {
  struct Pointer {
    Vec2 delta, prev;
  };
  Pointer ptrs[16];
  Int n = 0;
  // The motion of the press's own frame came before the press: no drag.
  if (GUI.ms == this && Mouse.on(0) && !Mouse.pushed(0) && !resizeEdges) ptrs[n++] = {Mouse.position_delta, Mouse.position - Mouse.position_delta};
  for (Int i = 0; i < Touches.elms() && n < 16; i++) {
    const Touch& t = Touches[i];
    if (t.gui_obj == this && t.on()) ptrs[n++] = {t.delta, t.pos - t.delta};
  }
  if (!n) return;
  if (n > 1 && (flag & WindowFlag::Resizable)) {
    Vec2 centre(0, 0);
    for (Int i = 0; i < n; i++) centre += ptrs[i].prev;
    centre /= Flt(n);
    Vec2 sum[4] = {};  // left, right, bottom, top
    Int count[4] = {};
    for (Int i = 0; i < n; i++) {
      const Pointer& p = ptrs[i];
      if (p.prev.x < centre.x) sum[0] += p.delta, count[0]++;
      else if (p.prev.x > centre.x) sum[1] += p.delta, count[1]++;
      if (p.prev.y < centre.y) sum[2] += p.delta, count[2]++;
      else if (p.prev.y > centre.y) sum[3] += p.delta, count[3]++;
    }
    auto avg = [&](Int k, Int axis) { return count[k] ? (axis ? sum[k].y : sum[k].x) / count[k] : 0.0f; };
    Rect lim, r = _rect;
    DragLimits(*this, lim);
    PinchAxis(r.min.x, r.max.x, avg(0, 0), avg(1, 0), lim.min.x, lim.max.x);
    PinchAxis(r.min.y, r.max.y, avg(2, 1), avg(3, 1), lim.min.y, lim.max.y);
    rect(pc ? KeptInside(r, _rect, *pc) : r);
    return;
  }
  if (!(flag & WindowFlag::Movable)) return;
  Vec2 d(0, 0);
  for (Int i = 0; i < n; i++) d += ptrs[i].delta;
  d /= Flt(n);
  if (d.x == 0 && d.y == 0) return;
  if (pc) d = MoveInside(_rect, d, *pc);
  if (d.x == 0 && d.y == 0) return;
  move(d);
}

void Window::update(const GuiParentContext& ctx) {
  GuiParentContext c;
  c.set(ctx, _visible, !_disabled);
  GUIClass& g = GUI;
  Bool resizable = flag & WindowFlag::Resizable;
  Vec2 parent_offset = ctx.offset;
  Vec2 p = Mouse.position - parent_offset;

  // 1. The edges under the pointer; a held drag keeps its edges.
  if (!c.visible || g.ms != this || fadeState == WindowFadeState::Out || !resizable || Mouse.on(1)) resizeEdges = 0;
  else if (!Mouse.on(0)) {
    Byte e = 0;
    if (p.x <= _rect.min.x + EdgeGrab) e = 2;
    else if (p.x >= _rect.max.x - EdgeGrab) e = 1;
    if (p.y <= _rect.min.y + EdgeGrab) e |= 8;
    else if (p.y >= _rect.max.y - EdgeGrab) e |= 4;
    resizeEdges = e & resizeMask;
  }

  // 2. Dragging edges, right-button resizing, moving and pinching.
  if (c.visible && ctx.enabled) {
    Rect pc = parent ? parent->localClientRect() : Rect(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
    if (g.ms == this && Mouse.on(0) && resizeEdges) dragEdges(p, pc);
    if (g.ms == this && Mouse.on(1) && resizable) resizeByMouse(pc);
    if (flag & (WindowFlag::Movable | WindowFlag::Resizable)) movePointers(parent ? &pc : nullptr);
  }

  // 3. Ctrl and the wheel scale a resizable window about its top-left corner.
  Flt w = Mouse.wheel.y;
  if (g.wheel == this && Keyboard.ctrl && w != 0 && resizable) {
    Flt s = w >= 0 ? 1 + 0.1f * w : 1 / (1 - 0.1f * w);
    Rect r(_rect.min.x, _rect.max.y - _rect.h() * s, _rect.min.x + _rect.w() * s, _rect.max.y);
    r.include(p);
    rect(parent ? KeptInside(r, _rect, parent->localClientRect()) : r);
  }

  // 4. Highlight and fading.
  if (c.visible) {
    lit = g.windowOver == this ? 1 : Max(0.0f, lit - g.lightStep);
    Flt dt = Time.frameTime();
    if (fadeState == WindowFadeState::In) {
      fadeValue += dt * g.windowFadeInSpeed;
      if (fadeValue >= 1) fadeValue = 1, fadeState = WindowFadeState::None;
    } else if (fadeState == WindowFadeState::Out) {
      fadeValue -= dt * g.windowFadeOutSpeed;
      if (fadeValue <= 0) {
        fadeValue = 0;
        fadeState = WindowFadeState::None;
        hide();
      }
    }
    fadeAlpha = alpha * fadeValue;
  }

  // 5. The children, then the title-bar buttons.
  if (c.enabled) {
    children.update(childContext(ctx));
    for (Button& b : button) b.update(c);
  }
}

/******************************************************************************/
// Showing and fading

Window& Window::show() {
  GuiObj::show();
  fadeAlpha = alpha;
  fadeState = WindowFadeState::None;
  fadeValue = 1;
  return *this;
}

// The keyboard leaves the window (when it is inside): for the topmost other
// visible window of the parent's list that is not fading out and takes the
// keyboard, else for nothing. A window that opened by itself is never handed
// it: the keys would press its buttons instead of acting on the world.
void Window::giveUpFocus() {
  if (!contains(GUI.kb)) return;
  kbClear();
  if (parent)
    if (GuiObjChildren* list = parent->children())
      for (Int i = list->elms() - 1; i >= 0; i--) {
        GuiObj* o = (*list)[i];
        if (o == this || !GuiIs(o, GO_WINDOW) || !o->visible()) continue;
        const Window& w = *static_cast<Window*>(o);
        if (w.fadeState != WindowFadeState::Out && w.takesKeyboard) {
          o->activate();
          break;
        }
      }
}

Window& Window::hide() {
  if (_visible) {
    giveUpFocus();
    GuiObj::hide();
  }
  fadeState = WindowFadeState::None;
  fadeValue = fadeAlpha = 0;
  return *this;
}

// What `activate` does to a hidden window but the focus: shown and raised
// (with every window around it), the focus and an open menu left alone.
void Window::showBehindFocus() {
  show();
  for (GuiObj* o = this; o; o = o->parent)
    if (o->type == GO_WINDOW && o->parent && o->parent->children()) o->toFront();
}

void Window::fadeIn() {
  if (fadeState == WindowFadeState::In || (fadeState == WindowFadeState::None && fadeValue >= 1)) return;
  Flt from = fadeValue;
  // One called back while fading out takes the keyboard again, which it
  // gave up as the fade started.
  if (!_visible || (fadeState == WindowFadeState::Out && takesKeyboard)) {
    if (takesKeyboard) activate();
    else showBehindFocus();
    if (!_visible) return;
  }
  if (GUI.windowFade) {
    fadeState = WindowFadeState::In;
    fadeValue = from;
    fadeAlpha = alpha * fadeValue;
  } else {
    fadeState = WindowFadeState::None;
    fadeValue = 1;
    fadeAlpha = alpha;
  }
}

void Window::fadeOut() {
  if (!_visible) return;
  if (!GUI.windowFade) {
    hide();
    return;
  }
  fadeState = WindowFadeState::Out;
  if (GuiIs(GUI.menu, GO_MENU) && contains(GUI.menu)) GUI.menu->hide();
  giveUpFocus();
}

void Window::fadeToggle() {
  if (_visible && fadeState != WindowFadeState::Out) fadeOut();
  else fadeIn();
}

void Window::fade(Bool on) {
  if (on) fadeIn();
  else fadeOut();
}

/******************************************************************************/
// Drawing

void Window::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GUIClass& g = GUI;
  Bool active = g.window == this && Application.active;
  Bool fading = fadeAlpha < 0.999f;
  Image* bound[5];
  Rect visual;
  visualRect(visual);
  visual = Moved(visual, ctx.offset);
  AlphaMode old_alpha = AlphaMode::Blend;
  if (fading) {
    for (Int i = 0; i < 5; i++) bound[i] = Renderer.bound[i];
    Batcher.end();
    Display.clip(nullptr);
    Renderer.captureBegin(nullptr);
    Rect px = visual;
    Vec2 one = Display.pixelToScreenSize(IntVec2(1, 1));
    px.min -= one, px.max += one;
    old_alpha = Display.alpha(AlphaMode::Off);
    px.draw(Color(0, 0, 0, 0));
    Display.alpha(AlphaMode::Blend);
  } else {
    Display.clip(&ctx.clip);
  }
  GuiSkin* s = skinUsed();
  if (s) {
    if (const Panel* p = framePanel(active)) p->draw(active ? s->window.activeColor : s->window.normalColor, Moved(_rect, ctx.offset));
    drawTitle(ctx, active, *s);
  }
  children.draw(childContext(ctx));
  GuiParentContext bc;
  bc.set(ctx, _visible, active);
  for (Button& b : button) b.draw(bc);

  if (fading) {
    Batcher.end();
    RenderTargetPtr captured = Renderer.captureEnd();
    // Back to the targets drawn to before (the end of a capture binds the
    // main ones), with the view's viewport.
    Renderer.setTargets(bound[0], bound[1], bound[2], bound[3], bound[4], true);
    Display.clip(nullptr);
    Display.alpha(AlphaMode::Merge);
    Byte a = Byte(Min(Max(Round(fadeAlpha * 255), 0), 255));
    Rect dest = visual;
    if (g.windowFadeScale != 1) {
      Flt k = Min(Max(g.windowFadeScale, 0.0f), 2.0f), scale = (1 - k) * fadeValue + k;
      Vec2 c = visual.center(), h = visual.size() * (scale / 2);
      dest = Rect(c - h, c + h);
    }
    if (captured) {
      // The capture spans the screen: texture coordinates from screen ones.
      Flt sw = 2 * Display.w(), sh = 2 * Display.h();
      Rect tex((visual.min.x + Display.w()) / sw, (Display.h() - visual.max.y) / sh, (visual.max.x + Display.w()) / sw,
               (Display.h() - visual.min.y) / sh);
      captured->drawPart(Color(a, a, a, a), Color(0, 0, 0, 0), dest, tex);
    }
    Batcher.end();
    Display.alpha(old_alpha);
  }
  drawResizeCursor(ctx);
}

void Window::drawTitle(const GuiParentContext& ctx, Bool active, GuiSkin& s) {
  const TextStylePtr& style = active ? s.window.activeText : s.window.normalText;
  if (!bar || !title.is() || !style) return;
  Rect r = Moved(_rect, ctx.offset), c = Moved(client, ctx.offset);
  Flt b = r.max.y - c.max.y;
  TextStyleParams p = *style;
  p.size.set(s.window.textSize * b, s.window.textSize * b);
  Byte grey = Byte(Min(Round(0.11f * lit * 255), 255));
  p.color = Color(Byte(Min(p.color.r + grey, 255)), Byte(Min(p.color.g + grey, 255)), Byte(Min(p.color.b + grey, 255)), p.color.a);
  Flt pad = s.window.textPadding * b;
  Rect tr(c.min.x + pad, r.max.y - b, c.max.x - pad, r.max.y);
  Flt limit = tr.max.x;
  for (const Button& bt : button)
    if (bt.visible()) {
      limit = bt._rect.min.x + ctx.offset.x - pad;
      break;
    }
  if (p.align.x < 0.999965f) {
    Flt width = p.textWidth(title);
    if (tr.max.x > limit) tr.max.x = limit;
    if (width > tr.w()) p.align.x = 1;
  } else {
    tr.max.x = Min(tr.max.x, limit);
  }
  Rect clip = tr;
  clip &= ctx.clip;
  Display.clip(&clip);
  p.drawText(tr, title(), 0);
  Display.clip(&ctx.clip);
}

void Window::drawResizeCursor(const GuiParentContext& ctx) {
  GUIClass& g = GUI;
  if (!resizeEdges || g.ms != this) return;
  const ImagePtr* img = nullptr;
  switch (resizeEdges) {
    case 1: case 2: img = &g.imageResizeX; break;
    case 4: case 8: img = &g.imageResizeY; break;
    case 5: img = &g.imageResizeRT; break;
    case 6: img = &g.imageResizeLT; break;
    case 9: img = &g.imageResizeRB; break;
    case 10: img = &g.imageResizeLB; break;
    default: return;
  }
  if (!*img) return;
  Vec2 size = Display.pixelToScreenSize(IntVec2((*img)->w(), (*img)->h()));
  Vec2 corner = Display.screenAlignedToPixel(Mouse.position + Vec2(-size.x, size.y) / 2);
  Display.clip(&ctx.clip);
  (*img)->draw(Rect(corner.x, corner.y - size.y, corner.x + size.x, corner.y));
}

/******************************************************************************/
// Keeping to the parent's edges

void Window::parentClientRectChanged(const Rect* old, const Rect* now) {
  if (!old || !now) return;
  Rect o = *old, n = *now;
  // A visible menu bar of the parent lowers the tops that the tests use.
  Flt bar_h = 0;
  if (parent)
    if (GuiObjChildren* list = parent->children())
      for (Int i = list->elms() - 1; i >= 0; i--) {
        GuiObj* m = (*list)[i];
        if (GuiIs(m, GO_MENU_BAR) && m->visible()) {
          bar_h = m->_rect.h();
          break;
        }
      }
  Flt o_top = o.max.y - bar_h, n_top = n.max.y - bar_h;
  Vec2 d(0, 0);
  auto axis = [](Flt lo, Flt hi, Flt o_lo, Flt o_hi, Flt n_lo, Flt n_hi, Flt hi_move) {
    if (n_hi - n_lo > o_hi - o_lo) {  // wider
      Bool near_hi = std::fabs(hi - o_hi) <= KeepInside, near_lo = std::fabs(lo - o_lo) <= KeepInside;
      if (near_hi && !near_lo) return hi_move;
      if (near_lo && !near_hi) return n_lo - o_lo;
      return 0.0f;
    }
    Bool out_hi = hi > n_hi, out_lo = lo < n_lo;
    if (out_hi && !out_lo) return -Min(hi - n_hi, std::fabs(hi_move));
    if (out_lo && !out_hi) return Min(n_lo - lo, std::fabs(n_lo - o_lo));
    return 0.0f;
  };
  d.x = axis(_rect.min.x, _rect.max.x, o.min.x, o.max.x, n.min.x, n.max.x, n.max.x - o.max.x);
  d.y = axis(_rect.min.y, _rect.max.y, o.min.y, o_top, n.min.y, n_top, n.max.y - o.max.y);
  if (d.x || d.y) move(d);

  if ((flag & WindowFlag::Resizable) && (_rect.w() > n.w() || _rect.h() > n.h())) {
    Flt w0 = _rect.w(), h0 = _rect.h();
    size(Vec2(Min(w0, n.w()), Min(h0, n.h())));
    Vec2 m(0, 0);
    if (_rect.min.x < n.min.x) m.x = Min(n.min.x - _rect.min.x, w0 - _rect.w());
    if (_rect.max.y > n.max.y) m.y = -Min(_rect.max.y - n.max.y, h0 - _rect.h());
    if (m.x || m.y) move(m);
  }
}

/******************************************************************************/
// File record (after the base record); version 4 is written.
//
//   4: Byte flag | Byte resizeMask | UInt order | Rect client | Byte bar
//      | Byte fadeState | Flt fadeValue | Flt alpha | title (current form)
//      | skin (compact UID) | the three title-bar button records
//   3: as 4 without alpha (1); the skin as an asset reference
//   2: Byte flag | UInt order | Rect client | Byte no-bar | Byte fadeState
//      | 4 skipped | Flt fadeValue | 4 skipped | title and a discarded
//      string (32-bit counted) | the button records; resizeMask 15, alpha 1
//   1: as 2, both strings in the old zero-terminated UTF-16 form
//   0: as 2, both strings in the old zero-terminated 8-bit form

Bool Window::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(4);
  f.putByte(flag);
  f.putByte(resizeMask);
  f.put(UInt(orderNum));
  f.put(client);
  f.putByte(bar);
  f.putByte(fadeState);
  f.put(fadeValue);
  f.put(alpha);
  f.putStr(title);
  f.putUID(skin ? GuiSkins.id(skin()) : UID());
  for (const Button& b : button) b.save(f, path);
  return f.ok();
}

Bool Window::load(File& f, const Str& path) {
  del();
  Str skin_name;
  Bool by_id = false;
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  if (ok && f.ok()) switch (version) {
      case 4: case 3: {
        f.getByte(flag), f.getByte(resizeMask);
        UInt o = 0;
        f.get(o);
        orderNum = Int(o);
        f.get(client);
        bar = f.getByte() != 0;
        f.getByte(fadeState);
        f.get(fadeValue);
        if (version == 4) f.get(alpha);
        else alpha = 1;
        f.getStr(title);
        if (version == 4) {
          UID id = f.getUID();
          if (id.valid()) skin_name = id.asFileName();
          by_id = true;
        } else {
          f.getAsset(skin_name);
        }
      } break;
      case 2: case 1: case 0: {
        Byte skip[4];
        f.getByte(flag);
        UInt o = 0;
        f.get(o);
        orderNum = Int(o);
        f.get(client);
        bar = f.getByte() == 0;
        f.getByte(fadeState);
        f.get(skip, 4);
        f.get(fadeValue);
        f.get(skip, 4);
        Str discard;
        if (version == 2) f.getStr32(title).getStr32(discard);
        else if (version == 1) f.getStrZ16(title).getStrZ16(discard);
        else {
          Str8 t, d8;
          f.getStrZ8(t).getStrZ8(d8);
          title = t;
        }
        alpha = 1;
      } break;
      default: ok = false;
    }
  // The buttons' records follow; each loads itself (and fails the window).
  if (ok && f.ok())
    for (Button& b : button)
      if (!b.load(f, path)) ok = false;
  if (ok && f.ok()) {
    // A damaged file's values stay in range (NaN as 0).
    fadeValue = fadeValue >= 0 ? Min(fadeValue, 1.0f) : 0;
    alpha = alpha >= 0 ? Min(alpha, 1.0f) : 0;
    if (fadeState > WindowFadeState::Out) fadeState = WindowFadeState::None;
    skin.require(skin_name, by_id ? nullptr : path());
    fadeAlpha = fadeValue * alpha;
    type = GO_WINDOW;
    level = 1;
    setupButtons();
    return true;
  }
  del();
  return false;
}

} // namespace ZR
