#pragma once
// A recording double of the mesh drawing the objects reach through
// `Game::ObjMeshDrawSeam`: each queueing with its mesh, matrix or pose,
// velocities and the variation selected while it ran. It also puts the
// camera at the origin looking along +z (100 units of view), so that what
// lies ahead of it is in the frustum and what lies behind is not. Both are
// put back when the recorder ends.

#include <vector>

#include "graphics/renderer_hook.h"
#include "math/frustum.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "world/game/obj_mesh_draw.h"

namespace ZR::WorldTest {

struct MeshDrawCall {
  enum Kind { Draw, DrawPose, Shadow, ShadowPose } kind;
  const Mesh* mesh;
  Matrix matrix;  // the pose's root matrix for the posed kinds
  Vec vel, ang_vel;
  const SkelPose* pose;
  Int variation;  // selected while it queued (SetVariation's argument)
};

class MeshDrawRecorder {
 public:
  static inline std::vector<MeshDrawCall> calls;

  MeshDrawRecorder() {
    calls.clear();
    Game::ObjMeshDrawSeam = {
        [](const Mesh& m, const Matrix& matrix, const Vec& vel, const Vec& ang_vel) {
          Record(MeshDrawCall::Draw, m, matrix, vel, ang_vel, nullptr);
        },
        [](const Mesh& m, const SkelPose& pose) {
          Record(MeshDrawCall::DrawPose, m, pose.root.matrix, Vec(0), Vec(0), &pose);
        },
        [](const Mesh& m, const Matrix& matrix) { Record(MeshDrawCall::Shadow, m, matrix, Vec(0), Vec(0), nullptr); },
        [](const Mesh& m, const SkelPose& pose) {
          Record(MeshDrawCall::ShadowPose, m, pose.root.matrix, Vec(0), Vec(0), &pose);
        },
    };
    FrustumViewCurrent.camera = MatrixIdentity;
    FrustumViewCurrent.view_range = 100;
    Frustum.set();
  }
  ~MeshDrawRecorder() {
    Game::ObjMeshDrawSeam = saved_seam_;
    FrustumViewCurrent = saved_view_;
    Frustum = saved_frustum_;
    FrustumMain = saved_main_;
    FrustumLimited = saved_limited_;
  }
  MeshDrawRecorder(const MeshDrawRecorder&) = delete;
  MeshDrawRecorder& operator=(const MeshDrawRecorder&) = delete;

 private:
  static void Record(MeshDrawCall::Kind kind, const Mesh& m, const Matrix& matrix, const Vec& vel, const Vec& ang_vel,
                     const SkelPose* pose) {
    calls.push_back({kind, &m, matrix, vel, ang_vel, pose, RendererSeam.draw_variation + 1});
  }

  Game::ObjMeshDrawHook saved_seam_ = Game::ObjMeshDrawSeam;
  FrustumView saved_view_ = FrustumViewCurrent;
  FrustumClass saved_frustum_ = Frustum, saved_main_ = FrustumMain, saved_limited_ = FrustumLimited;
};

} // namespace ZR::WorldTest
