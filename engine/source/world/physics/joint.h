#pragma once
// Joint: the engine's handle on one joint of the physics layer, between two
// actors or an actor and the world. The fixed joint carries two lock masks
// that choose what it holds (an actor's axis locks use them); the hinge and
// the spherical joint hold ragdolls together and a grab to what it holds.
//
// Every joint has a frame on each side, in its actor's space (the world's
// frame in world space): x the joint axis, y a normal of it, z their cross
// product, at the anchor. The creators take a world anchor and axis and
// bring them into each actor's space from where the actors are now.
//
// A joint is made only with the physics world, the actors' layer actors and
// at least one dynamic actor; otherwise the Joint stays empty and holds
// nothing. Creating over a joint deletes it first.

#include "core/types.h"
#include "core/mem_base.h"
#include "math/matrix.h"
#include "math/vec.h"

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
  // A hinge about axis through anchor whose angle (a against b, about the
  // axis) stays within angle_a..angle_b; its limit bounces a little.
  Joint& createHinge(Actor& a, Actor& b, const Vec& anchor, const Vec& axis, Flt angle_a, Flt angle_b);
  // A ball joint whose cone about axis opens swing (at most 0.4 pi) to every
  // side, turning within -twist..twist about the axis; its limits bounce a
  // little.
  Joint& createSpherical(Actor& a, Actor& b, const Vec& anchor, const Vec& axis, Flt swing, Flt twist);
  // The same against the world when b is null, with only the limits given
  // (the cone not capped), none bouncing, and collision between the two
  // actors as asked.
  Joint& createSpherical(Actor& a, Actor* b, const Vec& anchor, const Vec& axis, const Flt* swing, const Flt* twist,
                         Bool collision);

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
