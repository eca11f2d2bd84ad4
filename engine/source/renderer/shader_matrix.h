#pragma once
// The matrices every 3D draw hands its vertex shader. Object matrices go to
// the shaders relative to the camera: an object matrix is multiplied by
// `CameraMatrixInv` before upload, and velocities are made relative to the
// camera's own and turned into camera space.
//
// Instanced and skinned draws upload arrays of up to 256 matrices in the
// main shader's constant buffers "MatrixOC" (256 x 48 bytes) and "MatrixVel"
// (256 x 16 bytes). Each buffer has eleven parts, leading pieces of it; a
// draw of n matrices uploads only the smallest part that holds n
// (`MatrixPartOf`), so a single object uploads 48 + 16 bytes:
//
//   part      0    1    2   3   4   5   6   7   8   9  10
//   matrices 256  192  128  96  80  64  56  48  32  16   1
//
// Main thread only, under the display lock.

#include "math/matrix.h"

namespace ZR {

constexpr Int MatrixMax = 256;  // matrices one draw can use

// The part index for each matrix count 0..256.
extern Byte MatrixPartOf[MatrixMax + 1];

extern Matrix ObjMatrix;    // the current object matrix (SetObjectMatrix)
extern Int ObjMatrixCount;  // matrices of the current draw

// Finds the two buffers of the main shader and adds their parts; fatal
// ("Unexpected size of MatrixOC" / "MatrixVel" with the place of the check)
// when either has another size. The display calls it after the main shader.
void SetupMatrixParams();

// The count of the next draw (clamped to 256): "VtxSkinning" 1 above one
// matrix, both buffers switched to the part that holds it. The cached form
// does nothing when the count did not change.
void SetMatrixCount(Int count);
void SetMatrixCountCached(Int count);

// Elements of the arrays (index below 256): the object-to-camera matrix, and
// with it the camera-space velocity.
void SetMatrixIndex(Int index, const Matrix& matrix);
void SetMatrixVel(Int index, const Matrix& matrix, const Vec& vel);

// One object: ObjMatrix, element 0 of both arrays (a still object moves
// against the camera), no angular velocity, count 1. The NoVel form leaves
// the velocities as they are.
void SetObjectMatrix(const Matrix& matrix);
void SetObjectMatrixNoVel(const Matrix& matrix);
// Element 0 alone: the matrix, the velocity.
void SetFastMatrix(const Matrix& matrix);
void SetFastVel(const Vec& vel);
void SetObjectAngVel(const Vec& ang_vel);  // "MatrixAngVel"

// Fur bending: element index of "MatrixVel" is the motion in the matrix's
// own axes, over its x-axis length. The Matrix form also sets the matrix and
// derives the motion from vel (scaled, pulled down, at most 0.92 long).
void SetFurVel(Int index, const Matrix& matrix, const Vec& fur_vel);
void SetMatrixFurVel(Int index, const Matrix& matrix, const Vec& vel);

// "MatrixProj" from ProjMatrix; eye_offset shifts the image sideways for one
// eye of a stereo view.
void SetProjMatrix(const Flt* eye_offset);

} // namespace ZR
