#pragma once
// The view frustum: the volume seen by the camera or by a light, with
// conservative visibility tests. Something is culled only when it lies wholly
// outside a side plane, the depth range or the extra clip plane; a limit
// touched exactly counts as visible, and a NaN coordinate never culls.

#include <type_traits>

#include "math/box.h"

namespace ZR {

// What the frustum reads from the active camera, the display's viewport and
// the renderer. Those subsystems keep it up to date; the frustum only reads.
struct FrustumView {
  Matrix camera = MatrixIdentity;  // the active camera: x right, y up, z forward, pos the eye
  Int fov_mode = 0;                // the viewport's field-of-view mode; below 3 is perspective
  Vec2 fov_tan{1, 1};              // perspective: tangents of the horizontal and vertical half angles
  Vec2 fov_cos{0.70710677f, 0.70710677f};
  Vec2 fov_sin{0.70710677f, 0.70710677f};
  Vec2 fov{1, 1};                  // orthographic: half width and half height
  Flt near = 0.01f;                // the viewport's near distance
  Flt view_range = 100;            // the display's view range
  Flt view_range2 = 100;           // the display's second, shorter range
  Bool stereo = false;             // the head-mounted display is active and renders in stereo
  Flt eye_distance = 0;            // the display's eye distance (stereo)
  Flt proj_offset_x = 0;           // the projection's horizontal offset (stereo)
  Bool clip = false;               // the renderer's clip plane is in use
  Plane clip_plane{Vec(0, 0, 0), Vec(0, 1, 0)};  // points on its positive side stay visible
  Int render_mode = 0;             // the renderer's current mode; 10 is the shadow pass
};
extern FrustumView FrustumViewCurrent;

// Shadow-pass render mode: the camera's frusta are kept while it runs.
constexpr Int RENDER_MODE_SHADOW = 10;

struct FrustumClass {
  // Perspective: 0 the eye, 1..4 on the far plane (-x +y), (+x +y), (+x -y),
  // (-x -y). Orthographic: 0..3 the near face and 4..7 the far face, each in
  // that order.
  Vec points[8];
  Int points_num;
  IntVec2 edges[12];
  Int edges_num;
  Bool persp;
  Bool use_extra_plane;
  Flt range;            // depth along the view axis
  Flt eye_offset;       // perspective: half-width added at every depth (stereo only)
  Vec2 fov_tan;         // perspective
  Vec2 fov_cos;
  Vec size;             // orthographic: half extents
  Vec plane_n_abs[6];
  Vec extra_plane_n_abs;
  Plane plane[6];       // world space, normals outward: right, left, top, bottom, far, near
  Plane extra_plane;    // a positive distance is outside
  Matrix matrix;        // x right, y up, z forward; pos the eye or the box centre

  void set();           // from the camera at the view range; refreshes FrustumMain and FrustumLimited
  void set(Flt range);  // from the camera at this range
  void set(const Box& box);          // orthographic, covering the box exactly
  void set(const Pyramid& pyramid);  // perspective of the pyramid

  Bool test(const Vec& point) const;
  Bool test(const Ball& ball) const;
  Bool test(const Capsule& capsule) const;  // rejected only when one ball-test side has the whole capsule
  Bool test(const Box& box) const;
  Bool test(const Box& box, Bool& fully_inside) const;  // fully_inside: no plane cuts it (valid when visible)
  Bool test(const Box& box, const Matrix& matrix) const;  // the box in the matrix's local space
  Bool test(const OrientedBox& box) const { return test(box.box, box.matrix); }

  // Whether an edge of one frustum crosses the other (one lying wholly inside
  // the other without an edge crossing is not found).
  Bool intersects(const FrustumClass& other) const;

 private:
  void setCorners();
  void setPerspSides(Flt cos_x, Flt sin_x, Flt cos_y, Flt sin_y, const Matrix& m);
  void fillNAbs();
  template <typename RADIUS> Bool testBox(const Vec& center, const RADIUS& radius, Bool* fully_inside) const;
};
static_assert(std::is_trivially_copyable_v<FrustumClass>, "copied whole as one block");

extern FrustumClass Frustum, FrustumMain, FrustumLimited;

} // namespace ZR
