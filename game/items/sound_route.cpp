/*
 * Keeps a ball's path and its network record in step and turns elapsed time into a place on that
 * path. advance moves the distance, currentPos reads it, and the wire functions convert it to and
 * from a fraction of the length. CurveValue separately evaluates an automation curve.
 */
#include "game/items/sound_route.h"

#include <cmath>

#include "math/scalar.h"

using namespace ZR;

// The result refers to one of the two lists only, so writing through it leaves the other
// unchanged.
Vec& soundRoute::addPoint(const Vec& pos) {
  path.add(pos);
  if (!data) return path.points.last().pos;
  return data->positions.New() = pos;
}

// Each list is checked against its own size, since the path and the record can differ in length,
// as after resetTo.
void soundRoute::removePoint(Int i) {
  if (i >= 0 && i < path.points.elms()) {
    path.points.remove(i);
    path.updateDistances();
  }
  if (data && i >= 0 && i < data->positions.elms()) data->positions.remove(i, true);
}

void soundRoute::resetTo(const Vec& pos) {
  path.del();
  distance = 0;
  if (data) data->value = 0;
  path.add(pos);
}

void soundRoute::rebuild() {
  path.del();
  distance = 0;
  if (!data) return;
  // The stored fraction is cleared as well, so a received position has to be applied after the
  // rebuild.
  data->value = 0;
  for (Int i = 0; i < data->positions.elms(); i++) path.add(data->positions[i]);
  path.loopMode = data->mode;
}

void soundRoute::fillRecord() {
  if (!data) return;
  data->positions.clear();
  for (const Waypoint::Point& p : path.points) data->positions.New() = p.pos;
}

void soundRoute::setSpeed(Flt s) {
  if (data) data->speed = s;
}

void soundRoute::setMode(Int mode) {
  if (data) data->mode = Byte(mode);
  path.loopMode = mode;
}

void soundRoute::advance(Flt seconds) {
  if (speed() <= 0 || !path.points.elms()) return;
  distance += speed() * 20 * seconds;
  Flt length = path.length();
  // Speed 0.5 for 0.1 s adds 1 unit: on a route of length 10, 9.5 becomes 10.5 and wraps to 0.5.
  if (distance > length) distance -= length;
  if (!(distance >= 0)) distance = 0;
}

Vec soundRoute::currentPos() const {
  Vec out;
  return path.pos(out, distance, false);
}

Flt soundRoute::wirePosition() const {
  Flt length = path.length();
  // 5 units along a length of 20 give 0.25; a route without length gives 0 instead of dividing by
  // zero.
  return length > 0 ? Mid(distance / length, 0.0f, 1.0f) : 0;
}

void soundRoute::setWirePosition(Flt value) {
  // Catches NaN as well as negative values.
  if (!(value >= 0)) value = 0;
  distance = Min(value, 1.0f) * path.length();
  if (data) data->value = Min(value, 1.0f);
}

void soundRoute::draw() const {
  if (path.points.elms() > 1) path.draw(Color(255, 255, 255, 255), Color(255, 255, 255, 255), 0.5f, 1);
}

/******************************************************************************/

Flt CurveValue(const automationGraph& curve, Flt t) {
  const Memc<Vec2>& p = curve.points;
  Int n = p.elms();
  Flt value;
  if (!n) {
    value = curve.base;
  } else {
    // a: the last point at or before t (the first when none); b: the next
    // one, or the first after the last and before the first.
    Int a = -1;
    for (Int i = 0; i < n; i++)
      if (p[i].x <= t) a = i;
    Bool before = a < 0;
    if (before) a = 0;
    Int b = (before || a == n - 1) ? 0 : a + 1;
    // The span after the last point ends at 1. With points (0.2, 0.4) and (0.6, 0.8), t 0.8 is
    // half way from 0.6 to 1 and gives about 0.6.
    Flt bx = b == 0 ? 1.0f : p[b].x;
    Flt width = bx - p[a].x;
    Flt u = (width > 0 && std::isfinite(width)) ? SmoothSin((t - p[a].x) / width) : 1.0f;
    if (before) u = 0;
    value = p[a].y + (p[b].y - p[a].y) * u;
  }
  if (!(value >= 0)) return 0;  // NaN as well
  return Min(value, 1.0f);
}
