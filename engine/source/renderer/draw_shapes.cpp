// Rectangles, lines and circles through the batcher.
//
// Vertex orders the shared index buffers expect: corners 0..3 outer and
// 4..7 inner, each (min.x, min.y), (min.x, max.y), (max.x, max.y),
// (max.x, min.y); the frame list draws the eight border triangles, the
// filled frame list those and then the inside.

#include <cmath>

#include "core/mem_t.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/vertex_format.h"
#include "math/shapes.h"
#include "renderer/draw_2d.h"

namespace ZR {

namespace {

struct ColorVertex {
  Vec2 pos;
  Color color;
};

// The eight corners of a frame of width inside r.
void FrameCorners(const Rect& r, Flt width, Vec2 (&v)[8]) {
  Rect in = r;
  in.extend(-width);
  const Rect* rects[2] = {&r, &in};
  for (Int k = 0; k < 2; k++) {
    const Rect& q = *rects[k];
    v[4 * k + 0].set(q.min.x, q.min.y);
    v[4 * k + 1].set(q.min.x, q.max.y);
    v[4 * k + 2].set(q.max.x, q.max.y);
    v[4 * k + 3].set(q.max.x, q.min.y);
  }
}

// Opens a batch of the given type with the colour set first.
template <typename V> V* Begin(const Color& color, Int type, UInt flags, Int vertexes) {
  Batcher.color(color);
  Batcher.setType(type, flags);
  return static_cast<V*>(Batcher.addVtx(vertexes));
}

void EndIndexed(const IndexBuffer& indexes, Int count) {
  Batcher.flushIndexed(indexes, count);
  Batcher.clear();
}

} // namespace

/******************************************************************************/
// Paths

void PathStroke(const Vec2* points, Int n, const Color& color, Bool closed) {
  if (n < 2) return;
  Batcher.color(color);
  Batcher.setType(1, BATCH_LINES);
  for (Int i = closed ? 0 : 1; i < n; i++) Batcher.line(points[i ? i - 1 : n - 1], points[i]);
  Batcher.end();
}

void PathFill(const Vec2& center, const Vec2* points, Int n, const Color& color) {
  if (n < 2) return;
  Batcher.color(color);
  Batcher.setType(1, 0);
  for (Int i = 1; i < n; i++) Batcher.tri(center, points[i], points[i - 1]);
  Batcher.end();
}

/******************************************************************************/
// Rectangles and lines

void Rect::draw(const Color& color, Bool fill) const {
  if (fill) {
    if (auto* v = Begin<Vec2>(color, 1, BATCH_STRIP, 4)) {
      v[0].set(min.x, max.y);
      v[1].set(max.x, max.y);
      v[2].set(min.x, min.y);
      v[3].set(max.x, min.y);
    }
  } else if (auto* v = Begin<Vec2>(color, 1, BATCH_LINES | BATCH_STRIP, 5)) {
    // Half a pixel inside, so that each line covers the edge pixels.
    const Vec2& h = Display.halfPixel();
    v[0].set(min.x + h.x, min.y + h.y);
    v[1].set(min.x + h.x, max.y - h.y);
    v[2].set(max.x - h.x, max.y - h.y);
    v[3].set(max.x - h.x, min.y + h.y);
    v[4] = v[0];
  }
  Batcher.end();
}

void Rect::drawBorder(const Color& color, Flt width) const {
  if (auto* v = Begin<Vec2>(color, 1, 0, 8)) {
    Vec2 corners[8];
    FrameCorners(*this, width, corners);
    for (Int i = 0; i < 8; i++) v[i] = corners[i];
  }
  EndIndexed(IndexBufferFrame, 24);
}

void Rect::drawFade(const Color& inner, const Color& outer, Flt width) const {
  if (auto* v = Begin<ColorVertex>(inner, 2, 0, 8)) {
    Vec2 corners[8];
    FrameCorners(*this, width, corners);
    for (Int i = 0; i < 8; i++) v[i] = ColorVertex{corners[i], i < 4 ? outer : inner};
  }
  EndIndexed(IndexBufferFrameFilled, 30);
}

void Edge2::draw(const Color& color) const {
  if (auto* v = Begin<Vec2>(color, 1, BATCH_LINES, 2)) v[0] = p[0], v[1] = p[1];
  Batcher.end();
}

/******************************************************************************/
// Circles

// From the last segment's end round to the first point again: the point of
// k = 0 closes the figure on the starting point (pos.x + r, pos.y).
void Circle::draw(const Color& color, Bool fill, Int resolution) const {
  Int n = (resolution < 0) ? 96 : Max(resolution, 3);
  Memt<Vec2> points;
  points.setNum(n + 1);
  points[0].set(pos.x + r, pos.y);
  Flt step = 6.2831855f * (1.0f / Flt(n));
  for (Int k = n - 1, i = 1; k >= 0; k--, i++) {
    Flt angle = Flt(k) * step;
    points[i].set(pos.x + r * std::cos(angle), pos.y + r * std::sin(angle));
  }
  if (fill) PathFill(pos, points.data(), n + 1, color);
  else PathStroke(points.data(), n + 1, color, false);
}

} // namespace ZR
