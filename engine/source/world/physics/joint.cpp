// Joints.

#include "world/physics/joint.h"

#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace ZR {

Joint& Joint::del() {
  if (joint) {
    WriteLockGuard guard(Physics.lock);
    joint->release();  // also after its world went: the layer keeps it until then
    joint = nullptr;
  }
  return *this;
}

// Both actors exist in the layer and one of them moves; under the lock.
static Bool Joinable(const Actor& a, const Actor* b) {
  if (!Physx.created() || !a.actor || (b && !b->actor)) return false;
  return a.dynamic || (b && b->dynamic);
}

Joint& Joint::createFixed(Actor& a, Actor* b) {
  del();
  WriteLockGuard guard(Physics.lock);
  if (!Joinable(a, b)) return *this;
  Matrix frame_b = a.matrix();
  if (b) {
    Matrix inv;
    b->matrix().inverse(inv, true);
    frame_b *= inv;
  }
  joint = Physx.world->createFixed(*a.actor, MatrixIdentity, b ? b->actor : nullptr, frame_b);
  return *this;
}

// The joint frame of anchor and axis in an actor's space, or in world space
// for the world. The normal is taken in world space, before the conversion,
// so that both sides share it.
static Matrix FrameIn(const Actor* actor, const Vec& anchor, const Vec& axis) {
  Vec x = axis;
  x.normalize();
  Vec y = PerpN(x);
  Matrix frame(Matrix3(x, y, Cross(x, y)), anchor);
  if (actor) {
    Matrix inv;
    actor->matrix().inverse(inv, true);
    frame *= inv;
  }
  return frame;
}

// A hinge or spherical joint between a and b (or the world) at anchor about
// axis, with collision between the two off; under the lock.
static SysPhys::Joint* Make(SysPhys::JointType type, Actor& a, Actor* b, const Vec& anchor, const Vec& axis) {
  if (!Joinable(a, b)) return nullptr;
  Matrix fa = FrameIn(&a, anchor, axis), fb = FrameIn(b, anchor, axis);
  SysPhys::Actor* other = b ? b->actor : nullptr;
  return type == SysPhys::JOINT_REVOLUTE ? Physx.world->createRevolute(*a.actor, fa, other, fb)
                                         : Physx.world->createSpherical(*a.actor, fa, other, fb);
}

// The bounce of limits that bounce, and the distance within which a limit
// starts to act: the smaller of 0.1 and half the range (less a little).
static constexpr Flt LimitBounce = 0.1f;
static Flt ContactDistance(Flt range) { return Min(0.1f, 0.49f * range); }

// The engine measures the hinge angle the other way round from the layer:
// the limit pair is negated and swapped.
Joint& Joint::createHinge(Actor& a, Actor& b, const Vec& anchor, const Vec& axis, Flt angle_a, Flt angle_b) {
  del();
  WriteLockGuard guard(Physics.lock);
  joint = Make(SysPhys::JOINT_REVOLUTE, a, &b, anchor, axis);
  if (joint) {
    SysPhys::Limit l;
    l.lower = -angle_b;
    l.upper = -angle_a;
    l.restitution = LimitBounce;
    l.contact_distance = ContactDistance(l.upper - l.lower);
    joint->limit(l, true, false);
  }
  return *this;
}

static constexpr Flt SwingMax = 1.2566371f;  // 0.4 pi, 72 degrees
static constexpr Flt ConeMin = 3.5e-5f;      // a closed cone still leaves the layer an angle

Joint& Joint::createSpherical(Actor& a, Actor& b, const Vec& anchor, const Vec& axis, Flt swing, Flt twist) {
  del();
  swing = Min(swing, SwingMax);
  WriteLockGuard guard(Physics.lock);
  joint = Make(SysPhys::JOINT_SPHERICAL, a, &b, anchor, axis);
  if (joint) {
    SysPhys::Limit l;
    l.lower = l.upper = Max(swing, ConeMin);
    l.twist = twist;
    l.restitution = LimitBounce;
    l.contact_distance = ContactDistance(l.lower);
    joint->limit(l, true, true);
  }
  return *this;
}

Joint& Joint::createSpherical(Actor& a, Actor* b, const Vec& anchor, const Vec& axis, const Flt* swing, const Flt* twist,
                              Bool collision) {
  del();
  WriteLockGuard guard(Physics.lock);
  joint = Make(SysPhys::JOINT_SPHERICAL, a, b, anchor, axis);
  if (joint) {
    joint->collision(collision);
    SysPhys::Limit l;
    if (swing) l.lower = l.upper = Max(*swing, ConeMin);
    if (twist) l.twist = *twist;
    l.contact_distance = ContactDistance(l.lower);
    joint->limit(l, swing != nullptr, twist != nullptr);
  }
  return *this;
}

Matrix Joint::localPose(Bool second) const { return joint ? joint->localPose(second) : MatrixIdentity; }

void Joint::localPose(Bool second, const Matrix& frame) {
  if (joint) joint->localPose(second, frame);
}

UInt Joint::lockLinear() const { return joint ? joint->lockLinear() : 0; }
UInt Joint::lockAngular() const { return joint ? joint->lockAngular() : 0; }

Joint& Joint::lockMasks(UInt linear, UInt angular) {
  if (joint) joint->lockMasks(linear, angular);
  return *this;
}

} // namespace ZR
