#pragma once
// How world objects draw their meshes, in the renderer's preparing mode (16,
// `drawPrepare`) and in its shadow mode (10, `drawShadow`): when the current
// frustum sees the mesh's box under the object's matrix (a posed mesh: under
// its pose's root matrix), the object's variation is selected, the mesh
// queues its parts into the renderer's lists (`Mesh::draw`,
// `Mesh::drawShadow`), and variation 0 is selected again, so that what other
// objects queue after it shows each part's own look.

#include "core/types.h"

namespace ZR {

class Mesh;
struct Matrix;
struct SkelPose;
struct Vec;

namespace Game {

// The mesh into the solid lists at the matrix, moving with the velocities
// (zero: still), or skinned by the pose; the shadow draws into the current
// shadow view's lists. Nothing when the frustum does not see the mesh.
void DrawObjMesh(const Mesh& mesh, Int variation, const Matrix& matrix, const Vec& vel, const Vec& ang_vel);
void DrawObjMesh(const Mesh& mesh, Int variation, const SkelPose& pose);
void DrawObjMeshShadow(const Mesh& mesh, Int variation, const Matrix& matrix);
void DrawObjMeshShadow(const Mesh& mesh, Int variation, const SkelPose& pose);

} // namespace Game
} // namespace ZR
