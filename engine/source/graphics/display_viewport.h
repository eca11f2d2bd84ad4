#pragma once
// A camera viewport: the pixel rectangle of the current render target that a
// view is drawn into, its near and far distances and its field of view,
// with the projection made from them. The display keeps two: the main one,
// which the settings set, and the active one, a copy applied to the device
// (and changed by the renderer while it draws eyes or secondary views).
//
// The field of view is given on one axis (or both) and the other follows the
// rectangle's shape and the display's pixel aspect; the orthographic modes
// give half sizes in view units instead of angles. The projection keeps
// Direct3D's depth range 0..1 (near 0, far 1), which the GPU layer's clip
// control keeps as well.

#include "core/types.h"
#include "math/matrix.h"
#include "math/rect.h"
#include "math/vec.h"

namespace ZR {

// How a viewport's field of view is given; from OrthoY on the projection is
// orthographic and fov holds half sizes.
struct FovMode {
  enum : Int {
    Y,       // fov.y given, fov.x follows
    X,       // fov.x given, fov.y follows
    XY,      // both given
    OrthoY,  // orthographic, height given
    OrthoX,  // orthographic, width given
    OrthoXY, // orthographic, both half sizes given (shadow views)
  };
};
inline Bool FovOrthographic(Int mode) { return mode >= FovMode::OrthoY; }

// An angle kept inside the open range 0..pi that a field of view may take.
Flt FovClamp(Flt angle);

struct DisplayViewport {
  Bool full = false;        // rect covers the whole current render target
  RectI rect{0, 0, 0, 0};   // pixels, min inclusive, max exclusive
  Flt from = 0.05f;         // near distance
  Flt range = 100;          // far distance
  Vec2 fov{1.309f, 1.309f}; // radians, or half sizes when orthographic
  Vec2 fovSin{0, 0}, fovCos{1, 1};
  Vec2 fovTan{1, 1};        // tangent of fov / 2, or fov when orthographic
  Int fovMode = FovMode::Y;

  // The rectangle clamped to the current render target; full follows it.
  DisplayViewport& setRect(const RectI& r);
  DisplayViewport& setRange(Flt r) {
    range = r;
    return *this;
  }
  DisplayViewport& set(const RectI& r, Flt from, Flt range, const Vec2& fov, Int fov_mode);
  DisplayViewport& setFov(const Vec2& fov, Int fov_mode);
  DisplayViewport& copyView(const DisplayViewport& v);  // all but rect and full
  DisplayViewport& setFovTan();                         // the derived field-of-view values

  // The projection into `ProjMatrix`, handed to the renderer for the
  // shaders; set_frustum rebuilds the view frustum from it.
  void setProjMatrix(Bool set_frustum) const;
  void setViewport(Bool lock) const;            // the device's viewport
  void setShader(const Flt* eye_offset) const;  // the "Viewport" shader parameter
};

// The projection of the active viewport (rows are the axes, row 3 the
// translation; clip = (x, y, z, 1) * ProjMatrix).
extern Matrix4 ProjMatrix;

// The main view's settings, kept by a caller that draws a view of its own
// (the GUI's viewport widget) and set back afterwards.
struct DisplayViewSave {
  Int fovMode = FovMode::Y;
  Flt from = 0, range = 0;
  Flt fov = 0;  // the view field of view: fov.x in modes X and OrthoX, else fov.y
  Rect rect{0, 0, 0, 0};  // screen units

  void save();
  void restore() const;
};

} // namespace ZR
