#pragma once
// Joint: the engine's handle on one joint of the physics layer, between two
// actors or an actor and the world. The fixed joint carries two lock masks
// that choose what it holds (an actor's axis locks use them); the hinge and
// the spherical joint come with the ragdolls and the grab.

#include "core/types.h"
#include "core/mem_base.h"
#include "math/matrix.h"

namespace ZR {

class Actor;
namespace SysPhys { class Joint; }

struct Joint {
  SysPhys::Joint* joint = nullptr;  // null: no joint

  Joint() = default;
  ~Joint() { del(); }
  Joint(const Joint&) = delete;
  Joint& operator=(const Joint&) = delete;

  // Under the physics lock; safe after the physics world is gone.
  Joint& del();

  // Holds a where it is: against b, or against the world when b is null. a's
  // frame is its own origin and axes, the second frame a's current pose in
  // b's space (or in the world). Both masks hold everything (7). Nothing is
  // made without the physics world, without a's (or b's) layer actor, or
  // when neither actor is dynamic.
  Joint& createFixed(Actor& a, Actor* b);

  Matrix localPose(Bool second) const;  // identity without joint
  void localPose(Bool second, const Matrix& frame);

  // Lock masks of a fixed joint: linear bits 1, 2, 4 hold the position along
  // the x, y, z axes of the second frame; angular bits hold the rotation.
  UInt lockLinear() const;
  UInt lockAngular() const;
  Joint& lockMasks(UInt linear, UInt angular);  // the joint takes them up at once
};
template <> struct IsRelocatable<Joint> : std::true_type {};

} // namespace ZR
