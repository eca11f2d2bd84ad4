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

Joint& Joint::createFixed(Actor& a, Actor* b) {
  del();
  WriteLockGuard guard(Physics.lock);
  if (!Physx.created() || !a.actor || (b && !b->actor)) return *this;
  if (!a.dynamic && !(b && b->dynamic)) return *this;
  Matrix frame_b = a.matrix();
  if (b) {
    Matrix inv;
    b->matrix().inverse(inv, true);
    frame_b *= inv;
  }
  joint = Physx.world->createFixed(*a.actor, MatrixIdentity, b ? b->actor : nullptr, frame_b);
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
