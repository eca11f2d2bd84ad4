// Regions: layout, content tracking, the child context, input, drawing and
// the file record.
//
// Sections: life | layout and content | input | drawing | file record

#include "gui/region.h"

#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "core/uid.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

/******************************************************************************/
// Life

Region::~Region() {
  del();
  children.children.del();
}

// Makes p the parent of the corner and both bars. Callers pass null around code that places the
// parts, then link them back to the region.
void Region::linkParts(GuiObj* p) {
  corner.parent = p;
  for (SlideBar& b : slideBars) b.parent = p;
}

// Runs after the parts have been created or loaded, so that the type, the corner's skin kind and
// the parent links are set on their final state.
void Region::adopt() {
  type = GO_REGION;
  corner.skinKind = ButtonSkinKind::RegionCorner;
  linkParts(this);
}

Region& Region::create() {
  del();
  _visible = true;
  corner.create();
  corner.mode = ButtonMode::Continuous;
  corner.kbFocus(false);
  // Both bars start with no content and hidden; layout shows them once the content outgrows the
  // client area.
  for (SlideBar& b : slideBars) {
    b.create();
    b.setLengths(0, 0);
    b.hide();
    b._kbFocus = false;
  }
  adopt();
  return *this;
}

Region& Region::del() {
  children.del();
  for (SlideBar& b : slideBars) b.del();
  corner.del();
  _skin.clear();
  GuiObj::del();
  focusHighlight = true;
  slideBarSize = 0.05f;
  clientRect = Rect(0, 0, 0, 0);
  return *this;
}

// Assigning a region to itself must return first, since the next step deletes the target's
// children. A source whose type is zero just empties the target. The parts are linked again at the
// end so that their parent is this region.
Region& Region::operator=(const Region& src) {
  if (this == &src) return *this;
  children.del();
  if (!src.type) {
    del();
    return *this;
  }
  copyBase(src);
  type = GO_REGION;
  focusHighlight = src.focusHighlight;
  slideBarSize = src.slideBarSize;
  _skin = src._skin();
  clientRect = src.clientRect;
  corner = src.corner;
  for (Int i = 0; i < 2; i++) slideBars[i] = src.slideBars[i];
  linkParts(this);
  return *this;
}

GuiSkin* Region::skinUsed() const { return _skin ? _skin() : GUI.skin(); }

Region& Region::skin(const GuiSkinPtr& s, Bool parts) {
  _skin = s();
  if (parts) {
    corner.skin = s();
    for (SlideBar& b : slideBars) b.skin(s);
  }
  return *this;
}

// Once deleted, the bars fail the type tests in layout, so they take no room and the client area
// becomes the whole rectangle.
Region& Region::removeSlideBars() {
  for (SlideBar& b : slideBars) b.del();
  linkParts(this);
  layout();
  return *this;
}

Region& Region::rect(const Rect& r) {
  // Both old rectangles are taken before _rect changes. The parent hears of the change last, after
  // layout has settled, with null standing for a hidden region.
  Rect old_client = localClientRect(), old = _rect;
  _rect = r;
  rectStored();
  layout();
  clientRectChanged(old_client, localClientRect());
  if (parent) parent->childRectChanged(_visible ? &old : nullptr, _visible ? &_rect : nullptr, *this);
  return *this;
}

// The parts move with the region without reporting to it.
Region& Region::move(const Vec2& d) {
  GuiObj::move(d);
  clientRect.min += d;
  clientRect.max += d;
  linkParts(nullptr);
  corner.move(d);
  for (SlideBar& b : slideBars) b.move(d);
  linkParts(this);
  return *this;
}

/******************************************************************************/
// Layout and content

Vec2 Region::childrenSize() const {
  // Children hang downward from y = 0, so depth is -min.y: a child spanning x 0.1 to 0.5 and y
  // -0.3 to -0.1 gives (0.5, 0.3).
  Vec2 s(0, 0);
  for (const GuiObj* c : children.children)
    if (c->_visible) s.set(Max(s.x, c->_rect.max.x), Max(s.y, -c->_rect.min.y));
  return s;
}

// A size given here is not locked: a later childRectChanged can still grow it or replace it with
// the measured one.
Region& Region::setExtents(const Vec2* size) {
  Vec2 s = size ? *size : childrenSize();
  slideBars[0].totalLength = s.x;
  slideBars[1].totalLength = s.y;
  layout();
  return *this;
}

void Region::layout() {
  SlideBar &hb = slideBars[0], &vb = slideBars[1];
  Flt X = hb.totalLength, Y = vb.totalLength, size = slideBarSize;
  clientRect = _rect;
  Bool need_v = false;
  if (vb.type && Y > clientRect.h() + 0.0002f) {
    clientRect.max.x -= size;
    need_v = true;
  }
  if (hb.type && X > clientRect.w() + 0.0002f) {
    clientRect.min.y += size;
    if (!need_v && vb.type && Y > clientRect.h() + 0.0002f) {  // the horizontal bar took the room
      clientRect.max.x -= size;
      need_v = true;
    }
  }
  // While the parts have no parent, placing them can not come back through childRectChanged and
  // start another layout.
  linkParts(nullptr);
  if (hb.type) {
    hb.setLengths(clientRect.w(), X);
    // Ends at the client area's right edge, which leaves the bottom right square to the corner
    // button when the vertical bar takes room.
    hb.rect(Rect(_rect.min.x, _rect.min.y, clientRect.max.x, _rect.min.y + size));
    hb.scrollable ? hb.show() : hb.hide();
  }
  if (vb.type) {
    vb.setLengths(clientRect.h(), Y);
    vb.rect(Rect(_rect.max.x - size, clientRect.min.y, _rect.max.x, _rect.max.y));
    vb.scrollable ? vb.show() : vb.hide();
  }
  if (corner.type) {
    corner._rect = Rect(_rect.max.x - size, _rect.min.y, _rect.max.x, _rect.min.y + size);
    (hb._visible && vb._visible) ? corner.show() : corner.hide();
  }
  linkParts(this);
}

// The content grows at once; a child that reached an edge and now falls
// short of it makes the region measure every child again.
void Region::childRectChanged(const Rect* old, const Rect* now, GuiObj& child) {
  // A null rectangle means the child was or is not visible, and counts as zero extent below. The
  // caller must have stored the child's new rectangle already, because childrenSize reads it from
  // the child.
  if (!old && !now) return;
  constexpr Flt e = 0.000035f;
  Flt a = now ? now->max.x : 0, b = now ? -now->min.y : 0;
  Flt c = old ? old->max.x : 0, d = old ? -old->min.y : 0;
  Flt &X = slideBars[0].totalLength, &Y = slideBars[1].totalLength;
  // With a content width of 1.0, a child whose right edge goes from 1.0 to 0.6 may have been the
  // only one out there, so all are measured; one going from 0.5 to 0.3 changes nothing.
  if ((c >= X - e && a < X - e) || (d >= Y - e && b < Y - e)) {
    Vec2 s = childrenSize();
    X = s.x, Y = s.y;
    layout();
    return;
  }
  Bool grew = false;
  if (a > X + e) X = a, grew = true;
  if (b > Y + e) Y = b, grew = true;
  if (grew) layout();
}

GuiParentContext Region::childContext(const GuiParentContext& ctx) const {
  GuiParentContext c;
  c.set(ctx, _visible, !_disabled);
  c.clientRect = Rect(clientRect.min + ctx.offset, clientRect.max + ctx.offset);
  // The origin for child coordinates: the client area's top-left corner, moved left and up by the
  // scroll offsets. With the client's left edge at 0.2 and a horizontal offset of 0.3 it lies at x
  // = -0.1, so a child at x = 0.3 starts right at that edge, before pixel alignment.
  c.offset = Display.screenAlignedToPixel(
      Vec2(c.clientRect.min.x - slideBars[0]._offset, c.clientRect.max.y + slideBars[1]._offset));
  // Only the clip moves inward for a plain border; the context's clientRect keeps the full area.
  Rect inner = c.clientRect;
  GuiSkin* s = skinUsed();
  if (s && s->region.normal && s->region.normal->plainBorder()) inner.extend(-Display.pixelToScreenSize(IntVec2(1, 1)));
  c.clip = ctx.clip;
  c.clip &= inner;
  return c;
}

// The search includes obj itself, so a scrollable region passed in is its own answer.
GuiObj* ScrollableRegion(GuiObj* obj) {
  for (; obj; obj = obj->parent)
    if (obj->type == GO_REGION) {
      const Region& r = *static_cast<Region*>(obj);
      if (r.slideBars[0].scrollable || r.slideBars[1].scrollable) return obj;
    }
  return nullptr;
}

/******************************************************************************/
// Input

GuiObj* Region::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!GuiObj::test(ctx, pos, mouse_wheel)) return nullptr;
  // Set before the children are tested, so that a scrollable region nested under the pointer can
  // replace it with its own bar. When neither bar scrolls, the outer choice stays.
  if (slideBars[1].scrollable) mouse_wheel = &slideBars[1];
  else if (slideBars[0].scrollable) mouse_wheel = &slideBars[0];
  if (GuiObj* hit = children.test(childContext(ctx), pos, mouse_wheel)) return hit;
  // The bars and the corner are placed in the same coordinates as _rect, so they are tested
  // without the scroll offset that the children get.
  GuiParentContext parts;
  parts.set(ctx, _visible, !_disabled);
  for (GuiObj* part : {static_cast<GuiObj*>(&slideBars[1]), static_cast<GuiObj*>(&slideBars[0]), static_cast<GuiObj*>(&corner)})
    if (GuiObj* hit = part->test(parts, pos, mouse_wheel)) return hit;
  return this;
}

void Region::update(const GuiParentContext& ctx) {
  GuiParentContext parts;
  parts.set(ctx, _visible, !_disabled);
  // A disabled region stops here, so its children are not updated either.
  if (!parts.enabled) return;
  SlideBar &hb = slideBars[0], &vb = slideBars[1];

  // Panning by the corner: the bars follow twice the pointer's movement,
  // the mouse cursor held where it is so that the drag can go on.
  corner.update(parts);
  if (corner.on) {
    auto pan = [&](const Vec2& d) {
      // The signs differ because y points up while the vertical offset grows downward: a movement
      // of (0.01, -0.02) adds 0.02 to the horizontal offset and 0.04 to the vertical one.
      hb.offset(hb._offset + 2 * d.x, true, false);
      vb.offset(vb._offset - 2 * d.y, true, false);
    };
    if (GUI.ms == &corner) {
      Mouse.freeze();
      pan(Mouse.delta);
    }
    // Each touch holding the corner adds its own movement.
    for (Int i = Touches.elms() - 1; i >= 0; i--)
      if (Touches[i].gui_obj == &corner && Touches[i].on()) pan(Touches[i].delta);
  }

  // Sideways wheel movement goes to the horizontal bar even when the wheel target is the vertical
  // one, which test prefers.
  if (Flt h = Mouse.wheel.x; h && (GUI.wheel == &hb || GUI.wheel == &vb) && hb.scrollable)
    hb.scroll((hb.pageFraction * hb.viewLength + hb.pageAdd) * h, hb.instantScroll);

  hb.update(parts);
  vb.update(parts);
  // The child context is built after the bars' updates, so the children see this update's scroll
  // offsets.
  children.update(childContext(ctx));
}

/******************************************************************************/
// Drawing

void Region::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset), outer = r;
  GuiSkin* s = skinUsed();
  const Panel* panel = s ? s->region.normal() : nullptr;
  // The visibility test uses the panel's outer rectangle, so that an overflowing glow or shadow is
  // still drawn when the region itself lies outside the clip.
  if (panel) panel->outerRect(r, outer);
  if (!Overlaps(outer, ctx.clip)) return;
  if (s) {
    Display.clip(&ctx.clip);
    if (panel) panel->draw(s->region.normalColor, r);
    else if (s->region.normalColor.a) r.draw(s->region.normalColor);
  }
  corner.draw(ctx);
  slideBars[0].draw(ctx);
  slideBars[1].draw(ctx);
  children.draw(childContext(ctx));
  if (focusHighlight && contains(GUI.kb) && GUI.drawKeyboardHighlight) {
    // The clip is set again because the children were drawn with the narrower one of their own
    // context.
    Display.clip(&ctx.clip);
    GUI.drawKeyboardHighlight(*this, r, s);
  }
}

/******************************************************************************/
// File record (after the base record); version 3 is written. The region's
// fields, then the whole records of the corner button, the horizontal and
// the vertical bar. Children are objects of their own in the file.
//
//   3: Byte focusHighlight | Flt slideBarSize | Rect clientRect (4 x Flt)
//      | skin (compact UID) | the three part records
//   2: as 3 with the skin as an asset reference
//   1: Byte focusHighlight | Flt slideBarSize | Rect clientRect | the three
//      part records | one discarded string (32-bit counted)
//   0: as 1 with the discarded string zero-terminated 8-bit

Bool Region::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(3);
  f.putByte(focusHighlight);
  f.put(slideBarSize);
  f.put(clientRect);
  f.putUID(_skin ? GuiSkins.id(_skin()) : UID());
  if (!corner.save(f, path)) return false;
  for (const SlideBar& b : slideBars)
    if (!b.save(f, path)) return false;
  return f.ok();
}

Bool Region::load(File& f, const Str& path) {
  del();
  Str skin_name;
  Bool ok = GuiObj::load(f, path), by_id = false;
  UInt version = f.getVarUInt();
  if (ok && f.ok() && version <= 3) {
    focusHighlight = f.getByte() != 0;
    f.get(slideBarSize);
    f.get(clientRect);
    by_id = version == 3;
    if (by_id) f.getAssetID(skin_name);
    else if (version == 2) f.getAsset(skin_name);
    // Reading stops at the first part that fails, as the records follow one another without a way
    // to skip ahead.
    ok = f.ok() && corner.load(f, path);
    for (SlideBar& b : slideBars)
      if (ok) ok = f.ok() && b.load(f, path);
    if (ok && version == 1) f.getStr32();
    if (ok && version == 0) {
      Str8 discard;
      f.getStrZ8(discard);
    }
  } else {
    ok = false;
  }
  if (ok && f.ok()) {
    // The skin is requested only after the whole record has been read.
    _skin.require(skin_name, by_id ? nullptr : path());
    adopt();
    return true;
  }
  // Any failure ends here, so a partly read region is emptied rather than kept.
  del();
  return false;
}

} // namespace ZR
