#pragma once
// Waypoint: a path through the world: an ordered list of points, each with
// the distance travelled along the path up to it, and a loop mode that says
// what lies past the last point: 0 the path ends there, 1 it closes back to
// the first point, 2 it runs back (ping-pong). Zones, sound balls, animals
// and kinematic objects ask for the position at a distance along a path,
// optionally smoothed. Paths are assets of the "Waypoint" cache or built
// point by point.
//
// File "WPNT" (little-endian; the client reads it and writes none):
//   u32   magic 0x544E5057 ("WPNT")
//   var   version 0
//   u32   point count n
//   n x   {Flt x, y, z, distance}
//   u8    loop mode
// The count is weighed against the bytes left before the points are
// allocated. A loaded file's distances are taken as stored.

#include "core/cache.h"
#include "core/mem_s.h"
#include "math/color.h"
#include "math/vec.h"

namespace ZR {

class File;

struct Waypoint {
  struct Point {
    Vec pos;
    Flt distance;  // along the path from the first point
  };
  static_assert(sizeof(Point) == 16, "points are read as raw records");

  Int loopMode = 0;  // 0 once, 1 loop, 2 ping-pong
  Mems<Point> points;

  // False (the path cleared) for a missing file, another magic or version,
  // or a short read.
  Bool load(const Str& name);
  Bool load(File& f);  // after the magic

  Waypoint& add(const Vec& pos);  // appends a point and recomputes the distances
  Waypoint& del();                // no points, loop mode 0
  Waypoint& updateDistances();

  Flt length() const;
  // The position at a distance along the path, into out (also returned).
  Vec& pos(Vec& out, Flt distance, Bool smooth) const;

  // Debug lines through the batcher: the path twice, radius below and above
  // it (resolution > 1 steps along the smoothed path), and each point as two
  // upright octagons of the radius. A colour of alpha 0 draws nothing.
  void draw(const Color& point_color, const Color& line_color, Flt radius, Int resolution) const;
};

// The paths, by file name ("Waypoint").
extern Cache<Waypoint> Waypoints;

} // namespace ZR
