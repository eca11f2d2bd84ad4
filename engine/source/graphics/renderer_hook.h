#pragma once
// The renderer as the libraries below it see it: the shader uploads and the
// few renderer states they read. The renderer fills it in when it starts;
// a null callback means there is no renderer, and the call does nothing.

#include "math/matrix.h"

namespace ZR {

struct RendererHook {
  // Skinned drawing of a posed skeleton: matrix 0 is the root, matrix i + 1
  // bone i. The count is clamped to 256 by the renderer; skinning is on for
  // counts above 1.
  void (*setMatrixIndex)(Int index, const Matrix& matrix) = nullptr;
  void (*setMatrixVel)(Int index, const Matrix& matrix, const Vec& vel) = nullptr;
  void (*setMatrixCount)(Int count) = nullptr;
  void (*setObjectAngVel)(const Vec& ang_vel) = nullptr;
  void (*setFurVel)(Int index, const Vec& fur_vel, const Matrix& matrix) = nullptr;
  void (*setObjectMatrixCurrent)(const Matrix& matrix) = nullptr;  // the current object matrix
  Bool (*motionBlur)() = nullptr;  // the frame draws velocities for motion blur
  Int (*renderMode)() = nullptr;   // the current render mode

  Bool motionBlurOn() const { return motionBlur && motionBlur(); }
  Int mode() const { return renderMode ? renderMode() : 0; }
};
extern RendererHook RendererSeam;

} // namespace ZR
