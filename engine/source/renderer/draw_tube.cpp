// A thin tube of three sides through 3D points, for lasers and paths drawn
// in the world: rings of three vertexes carried along the path in a frame
// whose up axis turns as little as it can from one point to the next, joined
// by three quads per segment.

#include <cmath>

#include "core/mem_t.h"
#include "graphics/batcher.h"
#include "graphics/main_shader.h"
#include "renderer/draw_2d.h"
#include "renderer/renderer.h"

namespace ZR {

namespace {

// The cross-section's corners at 0, 2pi/3 and 4pi/3, as (cos, sin).
const Vec2 Section[3] = {{1, 0}, {std::cos(2.0943952f), std::sin(2.0943952f)}, {std::cos(4.1887903f), std::sin(4.1887903f)}};

struct Frame {
  Vec forward, up, right;
};

struct Ring {
  Vec pos[3], normal[3];
};

struct LitVertex {
  Vec pos, normal;
};

Frame MakeFrame(const Vec& forward, const Vec* previous_up) {
  Frame f;
  f.forward = forward;
  if (previous_up) {
    f.up = *previous_up - forward * Dot(*previous_up, forward);
    if (f.up.normalize() == 0) f.up = PerpN(forward);
  } else {
    f.up = PerpN(forward);
  }
  f.right = Cross(f.up, f.forward);
  return f;
}

// tilt: the normals lean back (-1) at an open path's first point, forward
// (+1) at its last, along dir.
Ring MakeRing(const Vec& at, const Frame& f, Flt radius, Flt tilt, const Vec& dir) {
  Ring r;
  for (Int k = 0; k < 3; k++) {
    Vec offset = f.right * Section[k].x + f.up * Section[k].y;
    r.pos[k] = at + offset * radius;
    r.normal[k] = offset;
    if (tilt != 0) {
      r.normal[k] += dir * tilt;
      r.normal[k].normalize();
    }
  }
  return r;
}

template <typename V> void Put(V& v, const Vec& pos, const Vec& normal) {
  if constexpr (sizeof(V) == sizeof(LitVertex)) v = V{pos, normal};
  else v = pos;
}

// Three quads (six triangles) between two rings.
template <typename V> void Segment(const Ring& a, const Ring& b) {
  auto* v = static_cast<V*>(Batcher.addVtx(18));
  if (!v) return;
  for (Int k = 0, n = 0; k < 3; k++) {
    Int j = (k + 1) % 3;
    const Int order[6][2] = {{0, k}, {1, k}, {1, j}, {0, k}, {1, j}, {0, j}};  // ring, corner
    for (const auto& o : order) {
      const Ring& r = o[0] ? b : a;
      Put(v[n++], r.pos[o[1]], r.normal[o[1]]);
    }
  }
}

template <typename V> void Cap(const Ring& r) {
  if (auto* v = static_cast<V*>(Batcher.addVtx(3)))
    for (Int k = 0; k < 3; k++) Put(v[k], r.pos[k], r.normal[k]);
}

template <typename V> void Tube(const Vec* p, Int n, Flt radius, Bool pointed) {
  Bool loop = Equal(p[0], p[n - 1], 0) && !(pointed && n > 2);
  Bool tips = pointed && n > 2;
  Vec first_dir = p[1] - p[0];
  first_dir.normalize();
  Frame f = MakeFrame(first_dir, nullptr);
  Ring prev = MakeRing(p[0], f, tips ? 0 : radius, loop ? 0 : -1, first_dir);
  if (!loop) Cap<V>(prev);
  for (Int i = 1; i < n; i++) {
    Bool last = i == n - 1;
    Vec dir = last ? (loop ? first_dir : f.forward) : p[i + 1] - p[i];
    if (!last) dir.normalize();
    if (!last || loop) f = MakeFrame(dir, &f.up);
    Ring ring = MakeRing(p[i], f, (last && tips) ? 0 : radius, (last && !loop) ? 1 : 0, f.forward);
    Segment<V>(prev, ring);
    prev = ring;
  }
  if (!loop) Cap<V>(prev);
}

} // namespace

void DrawPathTube(const Color& color, const Color& color_add, Flt step, Flt radius, Bool pointed, Memp<Vec> points) {
  // Equal consecutive points have no direction to carry a frame along: a
  // zero-length segment would turn every later ring into NaN.
  Memt<Vec> p;
  for (Int i = 0; i < points.elms(); i++)
    if (!p.elms() || !Equal(points[i], p.last(), 0)) p.New() = points[i];
  if (p.elms() < 2) return;

  Bool ambient = Renderer.mode == RM_AMBIENT;
  Bool lit = color != color_add && step > 0.0002f && !ambient;
  if (ambient) {
    Batcher.color(Color(255, 255, 255, 0));
    Batcher.colorAdd(Color(255, 255, 255, 0));
  } else {
    Batcher.shader(lit ? MainShader.techs.LaserN : MainShader.techs.Laser);
    Batcher.color(color);
    Batcher.colorAdd(color_add);
    if (ShaderParam* s = MainShader.params.Step) s->set(step);
    if (color.a || color_add.a) Renderer.hasGlow = true;
  }
  Batcher.setType(lit ? 13 : 7, 0);
  if (lit) Tube<LitVertex>(p.data(), p.elms(), radius, pointed);
  else Tube<Vec>(p.data(), p.elms(), radius, pointed);
  Batcher.end();
}

} // namespace ZR
