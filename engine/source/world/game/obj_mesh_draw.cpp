#include "world/game/obj_mesh_draw.h"

#include "math/frustum.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "renderer/draw_queue.h"

namespace ZR::Game {

ObjMeshDrawHook ObjMeshDrawSeam;

namespace {

// The queueing between the object's variation and variation 0, when the
// frustum sees the mesh at matrix and the mesh drawing is there.
template <typename QUEUE, typename... Args>
void Queue(QUEUE queue, const Mesh& mesh, Int variation, const Matrix& matrix, const Args&... args) {
  if (!queue || !Frustum.test(mesh.box, matrix)) return;
  SetVariation(variation);
  queue(mesh, args...);
  SetVariation(0);
}

} // namespace

void DrawObjMesh(const Mesh& mesh, Int variation, const Matrix& matrix, const Vec& vel, const Vec& ang_vel) {
  Queue(ObjMeshDrawSeam.draw, mesh, variation, matrix, matrix, vel, ang_vel);
}

void DrawObjMesh(const Mesh& mesh, Int variation, const SkelPose& pose) {
  Queue(ObjMeshDrawSeam.drawPose, mesh, variation, pose.root.matrix, pose);
}

void DrawObjMeshShadow(const Mesh& mesh, Int variation, const Matrix& matrix) {
  Queue(ObjMeshDrawSeam.drawShadow, mesh, variation, matrix, matrix);
}

void DrawObjMeshShadow(const Mesh& mesh, Int variation, const SkelPose& pose) {
  Queue(ObjMeshDrawSeam.drawShadowPose, mesh, variation, pose.root.matrix, pose);
}

} // namespace ZR::Game
