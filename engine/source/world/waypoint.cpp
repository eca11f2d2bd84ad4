#include "world/waypoint.h"
#include "core/global_order.h"

#include <cmath>

#include "core/file.h"
#include "graphics/batcher.h"
#include "math/scalar.h"

namespace ZR {

static Bool LoadWaypoint(Waypoint& path, const Str& name) { return path.load(name); }

Cache<Waypoint> Waypoints ZR_GLOBAL(Waypoints)("Waypoint", 64, LoadWaypoint);
ZR_GLOBAL_CACHE(Waypoints);

static constexpr UInt WaypointMagic = 0x544E5057;  // "WPNT"

/******************************************************************************/
// Files.

Bool Waypoint::load(const Str& name) {
  File f;
  UInt magic = 0;
  if (f.readTry(name()) && f.get(magic) && magic == WaypointMagic) return load(f);
  del();
  return false;
}

Bool Waypoint::load(File& f) {
  del();
  UInt version = f.getVarUInt();
  UInt count = f.getT<UInt>();
  if (f.ok() && version == 0 && Long(count) * Long(sizeof(Point)) <= f.left()) {
    points.setNum(Int(count));
    f.get(points.data(), Int(count) * Int(sizeof(Point)));
    loopMode = f.getByte();
    if (f.ok()) return true;
  }
  del();
  return false;
}

/******************************************************************************/
// Building.

Waypoint& Waypoint::del() {
  points.del();
  loopMode = 0;
  return *this;
}

Waypoint& Waypoint::add(const Vec& pos) {
  points.New().pos = pos;
  return updateDistances();
}

Waypoint& Waypoint::updateDistances() {
  Flt d = 0;
  for (Int i = 0; i < points.elms(); i++) {
    if (i) d += Dist(points[i - 1].pos, points[i].pos);
    points[i].distance = d;
  }
  return *this;
}

/******************************************************************************/
// Positions.

Flt Waypoint::length() const {
  if (points.elms() < 2) return 0;
  switch (loopMode) {
    case 1: return points.last().distance + Dist(points.first().pos, points.last().pos);
    case 2: return points.last().distance * 2;
    default: return points.last().distance;
  }
}

Vec& Waypoint::pos(Vec& out, Flt d, Bool smooth) const {
  Int n = points.elms();
  if (!n) return out = Vec(0);
  if (n == 1) return out = points[0].pos;
  Flt length = this->length();
  if (loopMode == 1 || loopMode == 2) {
    if (length > 0) d -= Floor(d / length) * length;  // into [0, length)
    else d = 0;
    if (loopMode == 2 && d > length / 2) d = length - d;  // on the way back
  } else {
    if (d <= 0) return out = points.first().pos;
    if (d >= length) return out = points.last().pos;
  }

  // The first point beyond d ends the span.
  UInt lo = 0, hi = UInt(n);
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    if (points[Int(mid)].distance > d) hi = mid;
    else lo = mid + 1;
  }
  Int a, b = Int(lo);
  Flt start, span;
  if (b == n) {
    if (loopMode != 1) return out = points.last().pos;  // at the turning point, or past stored distances
    a = n - 1;  // the closing span, back to the first point
    b = 0;
    start = points[a].distance;
    span = Dist(points[a].pos, points[b].pos);
  } else if (b == 0) {
    return out = points[0].pos;  // before the first stored distance
  } else {
    a = b - 1;
    start = points[a].distance;
    span = points[b].distance - start;
  }
  if (!(span > 0)) return out = points[a].pos;
  Flt t = (d - start) / span;
  if (!smooth) return out = Lerp(points[a].pos, points[b].pos, t);

  // Catmull-Rom through the points around the span: clamped to the path
  // when it ends, wrapping around when it loops.
  Int p0 = b - 2, p3 = b + 1;
  if (loopMode == 1 || loopMode == 2) {
    p0 = Mod(p0, n);
    p3 = Mod(p3, n);
  } else {
    p0 = Max(p0, 0);
    p3 = Min(p3, n - 1);
  }
  return out = LerpCatmullRom(points[p0].pos, points[a].pos, points[b].pos, points[p3].pos, t);
}

/******************************************************************************/
// Drawing.

namespace {

// The two lines of a piece of path, one radius below it and one above.
void PieceLines(const Vec& a, const Vec& b, Flt radius) {
  Batcher.line(Vec(a.x, a.y - radius, a.z), Vec(b.x, b.y - radius, b.z));
  Batcher.line(Vec(a.x, a.y + radius, a.z), Vec(b.x, b.y + radius, b.z));
}

} // namespace

void Waypoint::draw(const Color& point_color, const Color& line_color, Flt radius, Int resolution) const {
  Int n = points.elms();
  if (line_color.a) {
    Batcher.color(line_color);
    // One span over [d0, d1] from a to b, straight or in smoothed steps.
    auto span = [&](const Vec& a, const Vec& b, Flt d0, Flt d1) {
      if (resolution <= 1) {
        PieceLines(a, b, radius);
        return;
      }
      Vec prev, next;
      pos(prev, d0, true);
      for (Int k = 1; k <= resolution; k++) {
        pos(next, d0 + (d1 - d0) * k / resolution, true);
        PieceLines(prev, next, radius);
        prev = next;
      }
    };
    for (Int i = n - 1; i >= 1; i--) span(points[i - 1].pos, points[i].pos, points[i - 1].distance, points[i].distance);
    if (loopMode == 1 && n >= 3) span(points.last().pos, points.first().pos, points.last().distance, length());
    Batcher.end();
  }
  if (point_color.a && radius > 0.000035f) {
    Batcher.color(point_color);
    constexpr Int Sides = 8;  // a corner every 45 degrees
    for (const Point& p : points)
      for (Int k = 0; k < Sides; k++) {
        Flt a0 = PI2 * k / Sides, a1 = PI2 * (k + 1) / Sides;
        Flt c0 = radius * std::cos(a0), s0 = radius * std::sin(a0), c1 = radius * std::cos(a1), s1 = radius * std::sin(a1);
        Batcher.line(p.pos + Vec(c0, s0, 0), p.pos + Vec(c1, s1, 0));  // upright in x and y
        Batcher.line(p.pos + Vec(0, s0, c0), p.pos + Vec(0, s1, c1));  // upright in y and z
      }
    Batcher.end();
  }
}

} // namespace ZR
