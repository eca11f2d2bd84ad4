#include "game/windows/graph.h"

#include "app/mouse.h"
#include "game/client/asset_ids.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/popup.h"
#include "graphics/display.h"
#include "math/scalar.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui::parts {

graph::graph() = default;
graph::~graph() = default;

graph& graph::setData(graphPoints* const* d) {
  data = d;
  rebuild();
  return *this;
}

/******************************************************************************/
// The raster

// Column by column from the left: the curve eases (half a cosine) from each
// point to the next, and past the last point back to the first point's
// value at the right edge. Row 0 is the top, so y = 1 lies in it.
void graph::drawCurve(graphPoints& p) {
  Int w = raster.w(), h = raster.h(), n = p.elms();
  Vec2 a = p[0], b = n > 1 ? p[1] : p[0];
  Bool past = n == 1;
  Flt end = b.x;
  Int k = 1;
  for (Int i = 0; i < w; i++) {
    Flt t = Flt(i) / w;
    if (!past && t > b.x) {  // at most one point passed a column
      k++;
      a = p[k - 1];
      if (k < n) b = p[k], end = b.x;
      else b = p[0], past = true, end = 1;
    }
    Flt f = end == a.x ? 1 : SmoothSin((t - a.x) / (end - a.x));
    Flt y = a.y + f * (b.y - a.y);
    Int r = Int(y * (h - 1));
    for (Int j = 0; j < h; j++) raster.color(i, j, j == h - 1 - r ? curveColor : backgroundColor);
  }
}

void graph::rebuild() {
  graphPoints* p = points();
  if (!p) return;
  if (!rasterCreated) {
    Vec2 px = Display.screenToPixelSize(_rect.size());
    raster.createTry(Int(px.x), Int(px.y), 1, ImageType::B8G8R8A8, ImageMode::Tex2D, 1);
    rasterCreated = true;  // once: later size changes are not followed
  }
  // An empty list (the owner's, never the graph's doing) draws no curve.
  if (raster.is() && p->elms()) {
    raster.clear();
    if (raster.lock(LockMode::ReadWrite)) {
      drawCurve(*p);
      raster.unlock();
      raster.normalize(true, true, true, true);
      rebuilds++;
    }
  }
  Vec2 s = screenPos(), size = _rect.size();
  Int n = 0;
  for (; n < p->elms(); n++) {
    const Vec2& q = (*p)[n];
    Vec2 c(s.x + size.x * q.x, s.y - size.y * (1 - q.y));
    Rect r(c.x - PointReach, c.y - PointReach, c.x + PointReach, c.y + PointReach);
    if (n < pointRects.elms()) *pointRects[n] = r;
    else pointRects.New() = r;
  }
  while (pointRects.elms() > n) pointRects.removeLast();
}

/******************************************************************************/
// Input

Vec2 graph::pointAt(const Vec2& m) const {
  Vec2 s = screenPos(), size = _rect.size();
  return Vec2((m.x - s.x) / size.x, 1 - (s.y - m.y) / size.y);
}

Int graph::pointUnder(const Vec2& m) const {
  Int i = 0;
  for (MemlNode* node = pointRects.first(); node; node = node->next(), i++)
    if (Inside(m, Meml<Rect>::Data(node))) return i;
  return -1;
}

// One frame's editing, in this order: arming, a left release that adds a
// point or ends a drag, a drag, a left press that picks a point, a right
// release that removes one.
void graph::edit(graphPoints& p, const Vec2& m) {
  if (Mouse.pushed(0) || Mouse.pushed(1)) armed = true;
  if (Mouse.released(0)) {
    if (!armed) return;
    armed = false;
    if (selected < 0) {
      if (pointUnder(m) >= 0) return;
      if (p.elms() >= MaxPoints) {
        popups::warning.show(u"There is a maximum of 10 points. Please remove one first.", u"Message");
        return;
      }
      Vec2 q = pointAt(m);
      Int at = 0;  // after every point of the same x
      while (at < p.elms() && p[at].x <= q.x) at++;
      Bool appended = at == p.elms();
      p.NewAt(at) = q;
      rebuild();
      changed = true;
      if (!appended) Mouse.eatAll();
      return;
    }
    selected = -1;  // a drag ends
    changed = true;
  } else if (Mouse.on(0) && selected >= 0) {
    if (selected >= p.elms()) {  // the owner took points away meanwhile
      selected = -1;
      return;
    }
    // The first point stays at the left edge; the others between their neighbours.
    Vec2 q = pointAt(m);
    if (selected == 0) q.x = 0;
    else if (q.x < p[selected - 1].x) q.x = p[selected - 1].x;
    else if (selected + 1 < p.elms() && q.x > p[selected + 1].x) q.x = p[selected + 1].x;
    p[selected] = q;
    rebuild();
    return;
  }
  if (Mouse.pushed(0)) {
    selected = pointUnder(m);
    return;
  }
  if (Mouse.released(1) && armed) {
    armed = false;
    Int i = pointUnder(m);
    if (i < 0 || p.elms() == 1) return;  // the last point stays
    p.remove(i, true);  // the points stay sorted
    rebuild();
    changed = true;
    Mouse.eatAll();
    Mouse.visible(true);
  }
}

void graph::update(const GuiParentContext& ctx) {
  graphPoints* p = points();
  if (!gameMenuVisible() && p && !_disabled && ctx.enabled && !readOnly && Inside(Mouse.position, screenRect()))
    edit(*p, Mouse.position);
  if (Mouse.released(0) && Mouse.released(1)) armed = false;
}

/******************************************************************************/
// Drawing

void graph::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  Display.clip(&ctx.clip);
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  if (raster.is()) raster.draw(r);
  if (!points()) return;
  if (!readOnly) {
    // Found when drawn, not when built: a graph may be built before the
    // pak set holds its image (a member of a global window).
    if (FindAsset(pointImage, assetIds::graphPoint, "graph"))
      for (MemlNode* node = pointRects.first(); node; node = node->next()) pointImage->draw(Meml<Rect>::Data(node));
  }
  if (showMarker) {
    Flt x = r.min.x + marker * r.w();
    Edge2(Vec2(x, r.max.y), Vec2(x, r.min.y)).draw(markerColor);
  }
}

} // namespace gui::parts
