/*
 * Four entry points share one helper that culls by the mesh's box and selects the variation around
 * a queueing call passed in as a lambda.
 */
#include "world/game/obj_mesh_draw.h"

#include "math/frustum.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "renderer/draw_queue.h"

namespace ZR::Game {

namespace {

// The draw between the object's variation and variation 0, when the frustum
// sees the mesh at matrix.
template <typename DRAW> void Queue(const Mesh& mesh, Int variation, const Matrix& matrix, DRAW draw) {
  // Leaves before the variation is touched, so a culled mesh changes no shared state.
  if (!Frustum.test(mesh.box, matrix)) return;
  SetVariation(variation);
  draw();
  // This resets to 0 and does not restore an earlier selection.
  SetVariation(0);
}

} // namespace

void DrawObjMesh(const Mesh& mesh, Int variation, const Matrix& matrix, const Vec& vel, const Vec& ang_vel) {
  Queue(mesh, variation, matrix, [&] { mesh.draw(matrix, vel, ang_vel); });
}

void DrawObjMesh(const Mesh& mesh, Int variation, const SkelPose& pose) {
  // Only the root matrix places the box; the pose's other bones do not widen the test.
  Queue(mesh, variation, pose.root.matrix, [&] { mesh.draw(pose); });
}

void DrawObjMeshShadow(const Mesh& mesh, Int variation, const Matrix& matrix) {
  Queue(mesh, variation, matrix, [&] { mesh.drawShadow(matrix); });
}

void DrawObjMeshShadow(const Mesh& mesh, Int variation, const SkelPose& pose) {
  Queue(mesh, variation, pose.root.matrix, [&] { mesh.drawShadow(pose); });
}

} // namespace ZR::Game
