// Drawing the world: the areas the camera sees (front to back) or a shadow
// view sees, and the world's part of each render mode: objects and area
// data into the renderer's lists (16), overlays and decals (5), shadows
// (10) and water (13). Area meshes queue their parts into the renderer's
// lists as the objects' meshes do (`Mesh::draw`, `Mesh::drawShadow`).
#include <climits>
#include "core/global_order.h"
#include <cmath>
#include <cstring>

#include "graphics/display.h"
#include "math/frustum.h"
#include "math/geometry.h"
#include "mesh/mesh.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/renderer.h"
#include "renderer/water.h"
#include "world/game/world.h"

namespace ZR::Game {

// Sections: visible areas | modes | one area

/******************************************************************************/
// Visible areas

static Bool InRect(const RectI& r, Int x, Int y) { return x >= r.min.x && y >= r.min.y && x <= r.max.x && y <= r.max.y; }

// The frustum's outline is rasterised into one span of columns per row of
// the active rectangle (rowSpans, sized by the rectangle update: nothing is
// allocated here), so only the areas of its footprint are looked at.
void World::findVisibleAreas(Memc<Area*>& out, Bool ordered) {
  if (!is() || !rowSpans.elms()) return;
  out.clear();
  RectI r = activeRect;
  Int base = r.min.y - 1;
  Flt inv = 1 / settings.areaSize;
  const FrustumClass& f = Frustum;
  Vec2 pts[8];
  Int lo = INT_MAX, hi = INT_MIN;
  for (Int i = 0; i < f.points_num; i++) {
    pts[i].set(f.points[i].x * inv - 0.5f, f.points[i].z * inv - 0.5f);
    Flt t = std::floor(pts[i].y);
    if (!(t > -1e9f && t < 1e9f)) return;  // a frustum without a place on the grid
    lo = Min(lo, Int(t));
    hi = Max(hi, Int(t) + 1);
  }
  r.min.y = Max(r.min.y, lo);
  r.max.y = Min(r.max.y, hi);
  if (r.min.y > r.max.y) return;
  auto span = [&](Int row) -> RowSpan& { return rowSpans[row - base]; };
  for (Int y = r.min.y; y <= r.max.y; y++) span(y) = RowSpan{0, -1};
  auto widen = [&](Int row, Int u) {
    if (row < r.min.y || row > r.max.y) return;
    RowSpan& s = span(row);
    if (s.minX > s.maxX) s = RowSpan{u, u + 1};
    else s.minX = Min(s.minX, u), s.maxX = Max(s.maxX, u + 1);
  };
  for (Int e = 0; e < f.edges_num; e++) {
    CellWalker walker;
    walker.start(pts[f.edges[e].x], pts[f.edges[e].y]);
    for (; walker.active; walker.step()) {
      Int u = walker.out.x, t = walker.out.y;
      if (t > r.max.y || t + 1 < r.min.y) continue;
      widen(t, u);
      widen(t + 1, u);
    }
  }
  Int min_x = INT_MAX, max_x = INT_MIN;
  for (Int y = r.min.y; y <= r.max.y; y++)
    if (span(y).minX <= span(y).maxX) min_x = Min(min_x, span(y).minX), max_x = Max(max_x, span(y).maxX);
  r.min.x = Max(r.min.x, min_x);
  r.max.x = Min(r.max.x, max_x);
  if (r.min.x > r.max.x) return;

  auto take = [&](Int x, Int y) {
    if (Area* a = areaActive(IntVec2(x, y))) out.New() = a;
  };
  if (!ordered) {
    for (Int y = r.min.y; y <= r.max.y; y++)
      for (Int x = Max(span(y).minX, r.min.x), end = Min(span(y).maxX, r.max.x); x <= end; x++) take(x, y);
    return;
  }
  // Front to back: lines across the view direction, from the corner behind
  // the camera's side of the rectangle, moving along the view.
  const Matrix& cam = ActiveCamera.matrix;
  Flt dx = cam.z.x, dz = cam.z.z, m = Max(std::fabs(dx), std::fabs(dz));
  IntVec2 d(0, 1);
  if (m > 0) d.set(Int(std::lround(dx / m)), Int(std::lround(dz / m)));
  if (!d.x && !d.y) d.set(0, 1);
  IntVec2 p(d.y, -d.x);
  if (d == IntVec2(1, 1) || d == IntVec2(1, 0) || d == IntVec2(0, -1) || d == IntVec2(-1, -1)) p = IntVec2(-p.x, -p.y);
  IntVec2 c(0, 0);
  AreaCoordinate(cam.pos.x, inv, c.x);
  AreaCoordinate(cam.pos.z, inv, c.y);
  Long l = Long(Mid(Display.viewMain.range * inv + 2.2f, 0.0f, 1e6f)), l2 = l * l;
  IntVec2 s(d.x < 0 ? r.max.x : r.min.x, d.y < 0 ? r.max.y : r.min.y);
  for (;;) {
    for (IntVec2 q = s; InRect(r, q.x, q.y); q.x += p.x, q.y += p.y) {
      const RowSpan& row = span(q.y);
      Long ox = Long(q.x) - c.x, oy = Long(q.y) - c.y;
      if (q.x >= row.minX && q.x <= row.maxX && oy * oy + ox * ox <= l2) take(q.x, q.y);
    }
    if (d.x && s.x + d.x >= r.min.x && s.x + d.x <= r.max.x) s.x += d.x;
    else if (d.y && s.y + d.y >= r.min.y && s.y + d.y <= r.max.y) s.y += d.y;
    else break;
  }
}

void World::updateVisibleAreas() { findVisibleAreas(visibleAreas, true); }
void World::updateShadowAreas() { findVisibleAreas(shadowAreas, false); }

/******************************************************************************/
// One area

// The area's singles and instanced groups. Shadows take the main frustum
// and groups only when asked (grass shadows).
static void DrawPlacements(Area::Data& d, Bool shadow, Bool groups) {
  const FrustumClass& f = Frustum;
  auto queue = [shadow](const Mesh& mesh, const Matrix& m) {
    if (shadow) mesh.drawShadow(m);
    else mesh.draw(m, VecZero, VecZero);
  };
  Bool inside = false;
  if (d.singles.elms() && f.test(d.singlesBox, inside))
    for (Int i = d.singles.elms() - 1; i >= 0; i--) {
      AreaSingle& s = d.singles[i];
      const Mesh* mesh = s.base ? s.base->mesh() : nullptr;
      if (!mesh || (!inside && !f.test(mesh->box, s.matrix))) continue;
      SetVariation(s.variation);
      queue(*mesh, s.matrix);
    }
  Flt range = Display.grassRange();
  const FrustumClass& limited = shadow ? Frustum : FrustumLimited;
  if (groups && range > 0.0002f && d.groups.elms() && limited.test(d.groupsBox, inside)) {
    Int n = Int(Display.grassDensity() * 256 + 0.5f);
    Flt range2 = range * range;
    Vec eye = ActiveCamera.matrix.pos;
    for (Int g = d.groups.elms() - 1; g >= 0; g--) {
      AreaGroup& group = d.groups[g];
      const Mesh* mesh = group.mesh();
      if (!mesh) continue;
      SetVariation(group.variation);
      Int count = Int((Long(n) * group.instances.elms()) >> 8);  // the same fraction every frame
      Ball ball(mesh->box);
      for (Int i = count - 1; i >= 0; i--) {
        const Matrix& m = group.instances[i].matrix;
        if ((m.pos - eye).length2() >= range2) continue;
        if (!inside && !limited.test(Ball(ball.r * m.x.length(), ball.pos * m))) continue;
        queue(*mesh, m);
      }
    }
  }
  SetVariation(0);
  if (shadow) d.meshes.drawShadow(MatrixIdentity);
  else d.meshes.draw(MatrixIdentity, VecZero, VecZero);
}

// The solid mode: objects and data queue themselves, their masks add them
// to the renderer's further lists, then the area's own meshes.
static void DrawArea(Area& area) {
  Bool listing = !Renderer.extraLight;
  for (Int i = area.objects.elms() - 1; i >= 0; i--) {
    Obj& o = *area.objects[i];
    UInt mask = o.drawPrepare();
    if (mask && listing) QueueObject(o, mask);
  }
  if (Area::Data* d = area.data) {
    UInt mask = d->drawPrepare();
    if (mask && listing) QueueArea(*d, area.key, mask);
    SetStencilFlag(true);
    DrawPlacements(*d, false, true);
    SetStencilFlag(false);
  }
}

/******************************************************************************/
// Modes

void World::draw() {
  switch (Renderer.mode) {
    case RM_SHADOW:
      updateShadowAreas();
      for (Area* a : shadowAreas)
        for (Int i = a->objects.elms() - 1; i >= 0; i--) a->objects[i]->drawShadow();
      for (Area* a : shadowAreas)
        if (Area::Data* d = a->data) {
          DrawPlacements(*d, true, false);  // the display has no grass-shadow setting: groups cast none
          d->drawShadow();
        }
      break;
    case RM_OVERLAY:
      for (Area* a : visibleAreas)
        if (Area::Data* d = a->data) {
          for (MeshOverlay& o : d->overlays)
            if (Frustum.test(o.box, o.matrix)) o.draw(1);
          for (Decal& decal : d->decals) decal.draw(1);
        }
      break;
    case RM_PREPARE:
      for (Area* a : visibleAreas) DrawArea(*a);
      break;
    case RM_WATER: drawWater(); break;
    default: break;
  }
}

// The water's three passes: the surfaces drawn; the mirror request, where
// the first flat surface below the camera wins, so the walk stops once one
// was made; and the water above the camera, which only the area under it
// can hold.
void World::drawWater() {
  auto draw = [](Area& a) {
    if (Area::Data* d = a.data)
      for (Int i = d->waters.elms() - 1; i >= 0; i--) d->waters[i].draw();
  };
  if (Water.pass == 2) {
    const Vec& eye = ActiveCamera.matrix.pos;
    if (Area* a = areaActive(areaKey(Vec2(eye.x, eye.z)))) draw(*a);
    return;
  }
  for (Area* a : visibleAreas) {
    if (Water.pass == 1 && Renderer.mirrorWanted) break;
    draw(*a);
  }
}

void World::setShader() {
  WorldLock locker(lock);
  for (Memc<Area*>* list : {&activeAreas, &inactiveAreas, &loadedAreas})
    for (Int i = list->elms() - 1; i >= 0; i--)
      if (Area::Data* d = (*list)[i]->data) {
        d->meshes.setShader();
        d->setShader();
      }
}

/******************************************************************************/
// The frame's hooks

static const GlobalStep DrawHooked ZR_GLOBAL(WorldDrawSeam) = [] {
  WorldDrawHook.updateVisibleAreas = [] {
    if (ZR::World.is()) ZR::World.updateVisibleAreas();
  };
  WorldDrawHook.swapAreaLists = [] {
    // The lists move as raw bytes (their blocks stay where they are).
    Memc<Area*>& a = ZR::World.visibleAreas;
    Memc<Area*>& b = ZR::World.spareAreas[0];
    alignas(Memc<Area*>) Byte t[sizeof(Memc<Area*>)];
    std::memcpy(t, &a, sizeof(t));
    std::memcpy(&a, &b, sizeof(t));
    std::memcpy(&b, t, sizeof(t));
  };
  WorldDrawHook.areaSize = [] { return ZR::World.settings.areaSize; };
  return true;
}();
ZR_GLOBAL_MARK(WorldDrawSeam);

} // namespace ZR::Game
