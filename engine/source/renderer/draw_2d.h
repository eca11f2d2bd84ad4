#pragma once
// Immediate 2D drawing through the batcher, in screen units (y up; the
// screen spans -w..w by -h..h, the display's half extents): the shapes
// (`Rect`, `Edge2` and `Circle` members, declared with those types), the
// images (`Image` members, declared with it), the GUI's shadow frame, and a
// thin lit tube through 3D points.
//
// Every draw sets the batch colour, then the image, then the vertex type,
// reserves its vertexes, fills them only when the reservation succeeded,
// and ends its batch: a draw never leaves a batch open for the next one.
// Outlines and fills are paths: a list of points stroked as lines or filled
// as a fan, so circles and frames share one routine.
//
// Main thread, under the display lock.

#include "core/mem_p.h"
#include "math/color.h"
#include "math/rect.h"
#include "math/vec.h"

namespace ZR {

// A path of points: stroke draws the lines between consecutive points
// (closed: back to the first), fill a fan of triangles around center.
void PathStroke(const Vec2* points, Int n, const Color& color, Bool closed);
void PathFill(const Vec2& center, const Vec2* points, Int n, const Color& color);

// A tube of three sides through points: lit (vertex normals, "LaserN")
// when the colours differ and step > 0.0002, else plain ("Laser"). A path
// whose last point is its first is a loop without caps; pointed narrows
// both ends to a tip (more than two points). Equal consecutive points are
// skipped.
void DrawPathTube(const Color& color, const Color& color_add, Flt step, Flt radius, Bool pointed, Memp<Vec> points);

// The GUI's shadow image as a nine-cell frame around rect, grown by size on
// every side, black at the given alpha; nothing without the image. The
// frame form leaves the centre empty.
void DrawGuiShadow(Byte alpha, const Rect& rect, Flt size);
void DrawGuiShadowFrame(Byte alpha, const Rect& rect, Flt size);

} // namespace ZR
