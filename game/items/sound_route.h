#pragma once
// soundRoute: the route a sound ball travels, kept twice: as a `Waypoint`
// path that the ball follows and draws, and as the route record of the
// ball's netItem (`soundBallRoute`) that the route messages read and write.
// After every edit both hold the same positions in the same order.
//
// The distance travelled is kept here in world units. The record carries it
// as a fraction of the path's length (its 0..1 `value`, a Sat16 on the
// wire), so a route position sent to the others fits its field and lands on
// the same spot of the same path.
//
// The automation curves of a sound ball (an `automationGraph` each) are read
// by `CurveValue`, below.

#include "game/client/net_records.h"
#include "world/waypoint.h"

class soundRoute {
 public:
  ZR::Waypoint path;
  soundBallRoute* data = nullptr;  // the ball's record, not owned
  ZR::Bool visible = false;        // draw the path
  ZR::Flt lastSync = 0;            // real time of the last route position sent
  ZR::Flt distance = 0;            // travelled along the path, world units

  void setData(soundBallRoute* record) { data = record; }

  // Appends pos to the path and to the record; the record's new point.
  ZR::Vec& addPoint(const ZR::Vec& pos);
  // Point i leaves each list that holds it, the others keep their order.
  void removePoint(ZR::Int i);
  // The path holds pos alone (loop mode 0), the distance is 0; the
  // record's points are kept.
  void resetTo(const ZR::Vec& pos);
  // The path again from the record's points and mode, distance 0.
  void rebuild();
  // Refills the record's points from the path (before they are sent).
  void fillRecord();

  // One frame of travel: speed 1 runs 20 units a second; past the path's
  // length the distance starts again from its start.
  void advance(ZR::Flt seconds);
  ZR::Vec currentPos() const;  // on straight segments; the origin without points

  ZR::Flt position() const { return distance; }
  ZR::Flt speed() const { return data ? data->speed : 0; }
  void setSpeed(ZR::Flt s);
  void setMode(ZR::Int mode);

  // The distance as the record carries it, and back from a received value.
  ZR::Flt wirePosition() const;
  void setWirePosition(ZR::Flt value);

  // The path in white, 0.5 above and below it, a marker at each point; only
  // with more than one point.
  void draw() const;
};

// The value of an automation curve at phase t (0..1). The points, sorted by
// x, are joined by smooth steps; past the last point the curve returns to
// the first point's value as t reaches 1, before the first it holds that
// value. A span of zero width (two points at one x, or the last point at 1)
// jumps at once rather than dividing by zero, and whatever a received curve
// holds, the result lies in 0..1: unsorted or NaN points give no NaN.
// An empty curve gives base.
ZR::Flt CurveValue(const automationGraph& curve, ZR::Flt t);
