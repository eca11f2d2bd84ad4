// Joints: the fixed joint with lock masks as a six-axis constraint, the
// revolute joint as a hinge, the spherical joint as a cone-twist constraint,
// or a point-to-point constraint while neither of its limits is on.
// Frames stay in the actors' frames; the Bullet constraint takes them in the
// bodies' frames and is made again whenever a body frame moves.

#include "platform/physics/physics_bt.h"
#include "core/global_order.h"

namespace ZR::SysPhys {

static BtJoint& J(Joint* j) { return *static_cast<BtJoint*>(j); }
static const BtJoint& J(const Joint* j) { return *static_cast<const BtJoint*>(j); }

// Bullet's hinge turns about the z axis of its frames, ours about x.
static const btTransform XToZ ZR_GLOBAL(JointAxes)(btMatrix3x3(0, 0, 1, 1, 0, 0, 0, 1, 0), btVector3(0, 0, 0));
ZR_GLOBAL_MARK(JointAxes);

void BtJoint::unmake() {
  if (!constraint || !owner) return;
  owner->world->removeConstraint(constraint);
  delete constraint;
  constraint = nullptr;
}

void BtJoint::make() {
  unmake();
  if (!a || !owner) return;
  btRigidBody& body_a = *a->body;
  btRigidBody& body_b = b ? *b->body : btTypedConstraint::getFixedBody();
  btTransform fa = a->mass_local.inverse() * frame_a;
  btTransform fb = b ? b->mass_local.inverse() * frame_b : frame_b;
  switch (kind) {
    case JOINT_FIXED:  // the second side first: Bullet measures positions in its first frame
      constraint = new btGeneric6DofSpring2Constraint(body_b, body_a, fb, fa);
      break;
    case JOINT_REVOLUTE: constraint = new btHingeConstraint(body_a, body_b, fa * XToZ, fb * XToZ); break;
    case JOINT_SPHERICAL:
      point = !cone_on && !twist_on;
      if (point) constraint = new btPoint2PointConstraint(body_a, body_b, fa.getOrigin(), fb.getOrigin());
      else constraint = new btConeTwistConstraint(body_a, body_b, fa, fb);
      break;
  }
  owner->world->addConstraint(constraint, !collide);
  applyLimits();
}

void BtJoint::applyLimits() {
  if (!constraint) return;
  switch (kind) {
    case JOINT_FIXED: {
      auto* c = static_cast<btGeneric6DofSpring2Constraint*>(constraint);
      for (Int i = 0; i < 3; ++i) {  // lower above upper leaves an axis free
        Bool lin = linear_mask & (1u << i), ang = angular_mask & (1u << i);
        c->setLimit(i, lin ? 0 : 1, lin ? 0 : -1);
        c->setLimit(3 + i, ang ? 0 : 1, ang ? 0 : -1);
      }
    } break;
    case JOINT_REVOLUTE: {
      auto* c = static_cast<btHingeConstraint*>(constraint);
      // Bullet's hinge angle is the first frame against the second, ours the
      // second against the first. The limit sends the incoming speed back
      // times the relaxation factor, scaled by the bias factor like every
      // correction of the limit: the factor is the restitution over the bias.
      constexpr btScalar softness = 0.9f, bias = 0.3f;
      btScalar relaxation = Min(Max(limits.restitution, 0.0f), 1.0f) / bias;
      if (cone_on) c->setLimit(-limits.upper, -limits.lower, softness, bias, relaxation);
      else c->setLimit(1, -1);
    } break;
    case JOINT_SPHERICAL: {
      if (point == (cone_on || twist_on)) {  // the other form of constraint; make() comes back here
        make();
        return;
      }
      if (point) break;
      auto* c = static_cast<btConeTwistConstraint*>(constraint);
      btScalar free = SIMD_PI;
      c->setLimit(cone_on ? limits.upper : free, cone_on ? limits.lower : free, twist_on ? limits.twist : free);
    } break;
  }
  if (a) a->body->activate(true);
  if (b) b->body->activate(true);
}

static Joint* MakeJoint(BtWorld& w, JointType kind, Actor& a, const Matrix& frame_a, Actor* b, const Matrix& frame_b) {
  BtActor& aa = A(a);
  BtActor* bb = b ? &A(*b) : nullptr;
  if (aa.owner != &w || (bb && (bb->owner != &w || bb == &aa))) return nullptr;
  if (!aa.dynamic && !(bb && bb->dynamic)) return nullptr;  // two still bodies need no joint
  BtJoint* j = new BtJoint;
  j->owner = &w;
  j->kind = kind;
  j->a = &aa;
  j->b = bb;
  j->frame_a = Bt(frame_a);
  j->frame_b = Bt(frame_b);
  w.joint_list.push_back(j);
  j->make();
  return j;
}

Joint* World::createFixed(Actor& a, const Matrix& frame_a, Actor* b, const Matrix& frame_b) {
  return MakeJoint(static_cast<BtWorld&>(*this), JOINT_FIXED, a, frame_a, b, frame_b);
}
Joint* World::createRevolute(Actor& a, const Matrix& frame_a, Actor* b, const Matrix& frame_b) {
  return MakeJoint(static_cast<BtWorld&>(*this), JOINT_REVOLUTE, a, frame_a, b, frame_b);
}
Joint* World::createSpherical(Actor& a, const Matrix& frame_a, Actor* b, const Matrix& frame_b) {
  return MakeJoint(static_cast<BtWorld&>(*this), JOINT_SPHERICAL, a, frame_a, b, frame_b);
}

void Joint::release() {
  BtJoint* j = &J(this);
  j->unmake();
  if (j->owner) j->owner->joint_list.remove(j);
  delete j;
}

JointType Joint::type() const { return J(this).kind; }
Actor* Joint::actor(Bool second) const { return second ? J(this).b : J(this).a; }
Bool Joint::broken() const { return J(this).is_broken; }

Matrix Joint::localPose(Bool second) const { return M(second ? J(this).frame_b : J(this).frame_a); }

void Joint::localPose(Bool second, const Matrix& frame) {
  BtJoint& j = J(this);
  (second ? j.frame_b : j.frame_a) = Bt(frame);
  if (j.constraint) j.make();
}

void Joint::collision(Bool on) {
  BtJoint& j = J(this);
  if (j.collide == on) return;
  j.collide = on;
  if (j.constraint) j.make();
}
Bool Joint::collision() const { return J(this).collide; }

void Joint::lockMasks(UInt linear, UInt angular) {
  BtJoint& j = J(this);
  j.linear_mask = linear & 7;
  j.angular_mask = angular & 7;
  j.applyLimits();
}
UInt Joint::lockLinear() const { return J(this).linear_mask; }
UInt Joint::lockAngular() const { return J(this).angular_mask; }

void Joint::limit(const Limit& l, Bool cone_on, Bool twist_on) {
  BtJoint& j = J(this);
  j.limits = l;
  j.cone_on = cone_on;
  j.twist_on = twist_on;
  j.applyLimits();
}

Bool Joint::limit(Limit& l) const {
  const BtJoint& j = J(this);
  l = j.limits;
  return j.cone_on || j.twist_on;
}

} // namespace ZR::SysPhys
