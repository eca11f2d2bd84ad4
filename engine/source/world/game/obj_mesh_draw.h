#pragma once
// How world objects draw their meshes, in the renderer's preparing mode (16,
// `drawPrepare`) and in its shadow mode (10, `drawShadow`): when the current
// frustum sees the mesh's box under the object's matrix (a posed mesh: under
// its pose's root matrix), the object's variation is selected, the mesh is
// queued, and variation 0 is selected again, so that what other objects
// queue after it shows each part's own look.
//
// Queueing the parts of a mesh belongs to the mesh drawing (`Mesh::draw`
// and `Mesh::drawShadow`, the renderer's mesh entries). Until those exist,
// the objects reach them through `ObjMeshDrawSeam`, which the mesh drawing
// fills; a null member queues nothing.

#include "core/types.h"

namespace ZR {

class Mesh;
struct Matrix;
struct SkelPose;
struct Vec;

namespace Game {

struct ObjMeshDrawHook {
  // The mesh's parts into the solid lists at the matrix, moving with the
  // velocities (zero: still), or skinned by the pose.
  void (*draw)(const Mesh& mesh, const Matrix& matrix, const Vec& vel, const Vec& ang_vel) = nullptr;
  void (*drawPose)(const Mesh& mesh, const SkelPose& pose) = nullptr;
  // The same into the current shadow view's lists.
  void (*drawShadow)(const Mesh& mesh, const Matrix& matrix) = nullptr;
  void (*drawShadowPose)(const Mesh& mesh, const SkelPose& pose) = nullptr;
};
extern ObjMeshDrawHook ObjMeshDrawSeam;

// The object draws above: nothing when the frustum does not see the mesh.
void DrawObjMesh(const Mesh& mesh, Int variation, const Matrix& matrix, const Vec& vel, const Vec& ang_vel);
void DrawObjMesh(const Mesh& mesh, Int variation, const SkelPose& pose);
void DrawObjMeshShadow(const Mesh& mesh, Int variation, const Matrix& matrix);
void DrawObjMeshShadow(const Mesh& mesh, Int variation, const SkelPose& pose);

} // namespace Game
} // namespace ZR
