#pragma once
// The camera: the viewer of the 3D world, described as an orbit (yaw, pitch,
// roll and a distance around a look-at point) or set directly, with the
// resulting matrix (x right, y up, z forward) and its linear and angular
// velocity, which the shaders read for motion.
//
// One camera is active at a time: `Camera::set` copies a camera into
// `ActiveCamera` and publishes the view matrices the renderer, lights, sky
// and water read (`CameraMatrix`, `CameraMatrixInv`, `EyeMatrix`, "MatrixCam",
// "MatrixAngVelCam"), rebuilds the view frustum and moves the
// level-of-detail reference. Lights and eyes set matrices of their own for
// a while through `SetCameraMatrix` and restore the camera's afterwards.
//
// Beside it live the conversions between world points and screen points of
// the main view (or of the viewport being rendered, the "Active" forms) and
// the screen rectangles that light volumes cover.
//
// Main thread only.

#include "math/frustum.h"
#include "math/matrix.h"
#include "math/rect.h"
#include "math/shapes.h"

namespace ZR {

class Camera {
 public:
  Flt yaw = 0, pitch = 0, roll = 0;  // radians
  Flt dist = 1;                      // from the camera to at
  Vec at{0, 0, 0};
  Matrix matrix;                     // identity orientation at (0, 0, -1): looking along +Z at the origin
  Vec vel{0, 0, 0};                  // units per second
  Vec angVel{0, 0, 0};               // axis times radians per second
  Matrix matrixPrev;                 // matrix at the last updateVelocities

  Camera();

  // Orbit: the five values, then the matrix by the orbit rule (camera at
  // -dist along its z, turned by roll, pitch and yaw, then moved to at).
  Camera& setSpherical(const Vec& at, Flt yaw, Flt pitch, Flt roll, Flt dist);
  // First person at pos: dist 1, at one unit in front.
  Camera& setAngle(const Vec& pos, Flt yaw, Flt pitch, Flt roll = 0);
  // Looking from a point at a point; looking straight up or down (or from
  // at itself) gives the identity orientation.
  Camera& setFromAt(const Vec& from, const Vec& at, Flt roll = 0);
  // Position and direction; up is made perpendicular to it. A zero dir
  // looks along +Z and keeps dist 0.
  Camera& setPosDir(const Vec& pos, const Vec& dir, const Vec& up = Vec(0, 1, 0));
  // Mouse control of this frame. flags: 1 zoom (wheel, dist clamped to
  // [min_dist, max_dist], min winning), 2 rotate, 4 pan in the view plane,
  // 8 pan on the ground plane; then the matrix by the orbit rule, velocities
  // (unless 16) and set (unless 32).
  Camera& transformByMouse(Flt min_dist, Flt max_dist, Int flags);
  // vel and angVel from matrixPrev to matrix over the frame's time step;
  // modes 1 and 2 measure per physics step, and nothing changes in a frame
  // in which the physics did not step.
  Camera& updateVelocities(Int mode = 0);
  // Makes this camera the active one.
  void set() const;

 private:
  void orbit();
  friend void UpdateActiveCamera();
};

extern Camera ActiveCamera;
extern Matrix CameraMatrix, CameraMatrixInv;
extern Matrix EyeMatrix[3];  // 0 the camera, 1 the left eye, 2 the right (half the eye distance aside)

// ActiveCamera's matrix rebuilt from its own orbit values, its velocity
// history reset, and set (the renderer's start-up).
void UpdateActiveCamera();
// The camera matrices and "MatrixCam" from cam; frustum: rebuild the view
// frustum from it too.
void SetCameraMatrix(const Matrix& cam, Bool frustum);

// World to screen, main view: true when the point lies beyond the near
// plane; the screen point is written either way.
Bool PosToScreen(const Vec& pos, Vec2& screen);
// The same with the scale of the viewport being rendered (stereo eyes).
Bool PosToScreenActive(const Vec& pos, Vec2& screen);
Vec2 PosToScreenActive(const Vec& pos);
// The world point at view depth z under a screen point.
Vec ScreenToPos(const Vec2& screen, Flt z);
Vec ScreenToPosActive(const Vec2& screen, Flt z);
// The world ray through a screen point (picking).
void ScreenToPosDir(const Vec2& screen, Vec& pos, Vec& dir);

// The screen rectangle a ball or a pyramid covers; false when nothing of it
// can be seen. A volume holding the camera covers the whole view.
Bool ToScreenRect(const Ball& ball, Rect& rect);
Bool ToScreenRect(const Pyramid& pyramid, Rect& rect);

} // namespace ZR
