// Actors: one Bullet rigid body each, at the centre of mass on the principal
// axes, with its shapes directly or under a compound shape.

#include <cmath>

#include "platform/physics/physics_bt.h"

namespace ZR::SysPhys {

/******************************************************************************/
// The Bullet side of an actor

static btVector3 LocalHalfExtents(const btCollisionShape* shape) {
  // Half the size of the bounding box in the shape's own frame, margin included; rebuild takes the
  // CCD sizes from it.
  btVector3 min, max;
  btTransform id;
  id.setIdentity();
  shape->getAabb(id, min, max);
  return (max - min) * 0.5f;
}

// in_bullet tells whether the body is in the Bullet world now, and implies an owner, so a second
// call does nothing. in_world is left alone, which lets rebuild bring the body back.
void BtActor::leaveBullet() {
  if (!in_bullet) return;
  owner->world->removeRigidBody(body);
  in_bullet = false;
}

// An actor without shapes stays out of Bullet even while in_world is set; rebuild calls this again
// once there is a shape to collide with.
void BtActor::enterBullet() {
  if (in_bullet || !owner || !body->getCollisionShape()) return;
  owner->world->addRigidBody(body);
  // A body with gravity off must join with none, whatever acceleration it carried before.
  if (!gravity_on) body->setGravity(btVector3(0, 0, 0));
  in_bullet = true;
}

// Mass 0 is how Bullet marks a body immovable, so kinematic and static actors both get it.
// mass_value and inertia_value stay untouched, and a kinematic actor gets them back when it turns
// dynamic again.
void BtActor::applyMass() {
  if (dynamic && !is_kinematic) {
    body->setMassProps(mass_value, inertia_value);
  } else {
    body->setMassProps(0, btVector3(0, 0, 0));
  }
  // The world-space inverse inertia is derived from the values just set and the body's current
  // orientation, so the pose has to be in place before this.
  body->updateInertiaTensor();
}

void BtActor::applyKind() {
  // Only these two bits are recomputed; the static bit, which setMassProps keeps in step with the
  // mass, passes through. Hence applyMass runs before applyKind.
  int f = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (is_kinematic) f |= btCollisionObject::CF_KINEMATIC_OBJECT;
  // Pairs are still detected for such a body, but the solver does not push on them.
  if ((flags & SHAPE_TRIGGER) || !(flags & SHAPE_SIMULATION)) f |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body->setCollisionFlags(f);
  if (is_kinematic) {
    // A kinematic body must not fall asleep, or it would stop following its targets. Forcing is
    // needed here and below because the plain setter refuses to leave DISABLE_DEACTIVATION.
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else if (body->getActivationState() == DISABLE_DEACTIVATION) {
    body->forceActivationState(ACTIVE_TAG);
    body->setDeactivationTime(0);
  }
}

// Makes the body's collision shape, pose, mass, kind and CCD sizes anew from the actor's fields.
// The order matters: actor pose first, then out of the world, new frame and shape, and back in
// last.
void BtActor::rebuild(const btTransform* pose) {
  // The body stands at actor pose * mass_local, so the actor pose comes back through the inverse.
  // This works only while mass_local is still the one the body was placed with; updateMass changes
  // it beforehand and therefore passes the pose in.
  btTransform actor_pose = pose ? *pose : body->getWorldTransform() * mass_local.inverse();
  Bool was_in = in_bullet;
  leaveBullet();

  if (!dynamic) {  // a static body sits on its one shape, or on the actor's origin
    // Taking the shape's own pose as the body frame makes the test below find an identity: a
    // static box at (0, 2, 0) in the actor puts the body at that point and needs no compound.
    if (shape_list.size() == 1) mass_local = shape_list[0].local;
    else mass_local.setIdentity();
  }
  btCollisionShape* root = nullptr;
  // Deleting a compound leaves its child shapes alone; they belong to shape_list or to a shared
  // mesh.
  delete compound;
  compound = nullptr;
  if (shape_list.size() == 1 && IsIdentity(mass_local.inverse() * shape_list[0].local)) {
    root = shape_list[0].shape;
  } else if (shape_list.size()) {
    // From nine shapes on, the compound keeps a bounding tree over its children; with fewer they
    // are tested one after another.
    compound = new btCompoundShape(shape_list.size() > 8, shape_list.size());
    btTransform to_body = mass_local.inverse();
    // Shape poses are relative to the actor, child poses to the body. With the centre of mass at
    // (0, 1, 0) and no rotation, a shape at (0, 3, 0) becomes a child at (0, 2, 0).
    for (Int i = 0; i < shape_list.size(); ++i) compound->addChildShape(to_body * shape_list[i].local, shape_list[i].shape);
    root = compound;
  }
  body->setCollisionShape(root);
  btTransform t = actor_pose * mass_local;
  body->setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the difference between these two transforms,
  // so both move together and the change of frame does not count as motion.
  body->setInterpolationWorldTransform(t);
  applyMass();
  applyKind();
  if (ccd_on && root) {
    // The smallest half extent sets the scale: for half extents 0.5, 1 and 2, sweeping starts when
    // a step moves the body more than 0.25, with a sphere of radius 0.4 that fits inside the box.
    btVector3 h = LocalHalfExtents(root);
    btScalar e = Min(h.x(), Min(h.y(), h.z()));
    body->setCcdMotionThreshold(e * 0.5f);
    body->setCcdSweptSphereRadius(e * 0.8f);
  } else {
    // A zero threshold turns the sweep off in Bullet.
    body->setCcdMotionThreshold(0);
    body->setCcdSweptSphereRadius(0);
  }
  // in_world covers an actor that was added while it had no shape and so never entered Bullet.
  if (was_in || in_world) enterBullet();
  if (owner)
    for (Int i = 0; i < owner->joint_list.size(); ++i) {
      BtJoint* j = owner->joint_list[i];
      if (j->constraint && (j->a == this || j->b == this)) j->make();  // frames follow the new body frame
    }
}

// Returns false when the body is not in Bullet; nothing needs doing then, since its pairs are
// filtered when it enters.
Bool BtActor::refilter() {
  if (!in_bullet) return false;
  owner->world->refreshBroadphaseProxy(body);  // its pairs are found and filtered again
  return true;
}

/******************************************************************************/
// Shapes

static btCollisionShape* MakeShape(const Geometry& g, Bool dynamic, Flt contact_offset, Bool& owned) {
  // Returns null for a geometry that cannot be built. owned tells the caller whether the result is
  // its own to delete, and means nothing when the result is null.
  owned = true;
  auto positive = [](Flt v) { return std::isfinite(v) && v > 0; };
  // Negative factors pass, as they only mirror the shape; a zero would flatten it.
  auto scale_ok = [](const Vec& s) { return Finite(s) && s.x != 0 && s.y != 0 && s.z != 0; };
  btScalar margin = Max(contact_offset, 0.001f);
  switch (g.type) {
    case GEOMETRY_SPHERE:
      if (!positive(g.radius)) return nullptr;
      return new btSphereShape(g.radius);
    case GEOMETRY_BOX: {
      const Vec& h = g.half_extents;
      if (!positive(h.x) || !positive(h.y) || !positive(h.z)) return nullptr;
      btBoxShape* box = new btBoxShape(Bt(h));
      // A box's margin lies inside its half extents, so it may not use them up: with a smallest
      // half extent of 0.01 and an offset of 0.02, the margin becomes 0.005.
      box->setMargin(Min(margin, 0.5f * Min(h.x, Min(h.y, h.z))));  // keeps the outer size
      return box;
    }
    case GEOMETRY_CAPSULE:
      if (!positive(g.radius) || !(std::isfinite(g.half_height) && g.half_height >= 0)) return nullptr;
      // Bullet wants the full distance between the centres of the caps, along X; a half height of
      // 0 is allowed and gives a sphere.
      return new btCapsuleShapeX(g.radius, 2 * g.half_height);
    case GEOMETRY_PLANE:
      if (dynamic) return nullptr;  // an endless plane only stands still
      // The plane passes through the shape's origin facing +X; the local pose turns and moves it.
      return new btStaticPlaneShape(btVector3(1, 0, 0), 0);
    case GEOMETRY_CONVEX: {
      if (!g.convex || !scale_ok(g.scale)) return nullptr;
      const BtConvex& c = static_cast<const BtConvex&>(*g.convex);
      // The hull copies the points; the stride steps through the packed vectors, which lack the
      // padding of btVector3.
      btConvexHullShape* hull = new btConvexHullShape(&c.packed[0].x, c.packed.size(), Int(sizeof(Vec)));
      hull->setLocalScaling(Bt(g.scale));
      hull->setMargin(margin);
      return hull;
    }
    case GEOMETRY_TRIANGLES: {
      if (!g.triangles || !scale_ok(g.scale)) return nullptr;
      BtTriMesh& m = static_cast<BtTriMesh&>(*g.triangles);
      if (g.scale.x == 1 && g.scale.y == 1 && g.scale.z == 1) {
        // Unscaled actors share the mesh's own shape, so they must not delete it.
        owned = false;
        return m.shape;
      }
      // A thin wrapper that scales the same tree: the wrapper is the actor's to delete, the tree
      // stays the mesh's.
      return new btScaledBvhTriangleMeshShape(m.shape, Bt(g.scale));
    }
  }
  return nullptr;
}

// Returns the new shape's index, or -1 with the actor unchanged. Mass is not recomputed here: a
// dynamic actor keeps its old mass, inertia and body frame until updateMass is called.
Int Actor::addShape(const Geometry& geometry, const Matrix& local_pose, Flt contact_offset) {
  BtActor& a = A(*this);
  if (geometry.type == GEOMETRY_TRIANGLES && a.dynamic && !a.is_kinematic) return -1;  // Bullet moves no concave body
  BtShape s;
  s.shape = MakeShape(geometry, a.dynamic, contact_offset, s.owned);
  if (!s.shape) return -1;
  s.geometry = geometry;
  s.local = Bt(local_pose);
  s.contact_offset = contact_offset;
  a.shape_list.push_back(s);
  a.rebuild();
  return a.shape_list.size() - 1;
}

// The replacement is made before anything is touched, so a refused geometry leaves the old shape
// in place. The contact offset given to addShape carries over.
Bool Actor::setShape(Int i, const Geometry& geometry, const Matrix& local_pose) {
  BtActor& a = A(*this);
  if (i < 0 || i >= a.shape_list.size()) return false;
  if (geometry.type == GEOMETRY_TRIANGLES && a.dynamic && !a.is_kinematic) return false;
  BtShape& s = a.shape_list[i];
  Bool owned;
  btCollisionShape* made = MakeShape(geometry, a.dynamic, s.contact_offset, owned);
  if (!made) return false;
  // Null for a shared mesh tree, which makes the delete at the end do nothing.
  btCollisionShape* old = s.owned ? s.shape : nullptr;  // the body lets go of it in rebuild
  s.shape = made;
  s.owned = owned;
  s.geometry = geometry;
  s.local = Bt(local_pose);
  a.rebuild();
  delete old;
  return true;
}

Int Actor::shapes() const { return A(*this).shape_list.size(); }
// The index must lie within 0 to shapes() - 1. The reference points into shape_list, so it holds
// only until the next addShape, which may move the array.
const Geometry& Actor::shape(Int i) const { return A(*this).shape_list[i].geometry; }
Matrix Actor::shapeLocalPose(Int i) const { return M(A(*this).shape_list[i].local); }
Flt Actor::shapeContactOffset(Int i) const { return A(*this).shape_list[i].contact_offset; }

/******************************************************************************/
// Whole-actor settings

World* Actor::world() const { return A(*this).owner; }
Bool Actor::isDynamic() const { return A(*this).dynamic; }
Bool Actor::inWorld() const { return A(*this).in_world; }

void Actor::material(Material* m) {
  BtActor& a = A(*this);
  BtMaterial* old = a.mat;
  a.mat = static_cast<BtMaterial*>(m);
  // Holding the new one before dropping the old matters when both are the same: its count goes
  // from 1 to 2 and back, instead of reaching 0 and freeing it.
  HoldMaterial(a.mat);
  DropMaterial(old);
  // Bullet's own values answer for pairs with a body from outside the layer.
  a.body->setFriction(m ? m->staticFriction() : 0.5f);
  a.body->setRestitution(m ? m->restitution() : 0);
}
Material* Actor::material() const { return A(*this).mat; }

void Actor::shapeFlags(UInt flags) {
  BtActor& a = A(*this);
  if (a.flags == flags) return;
  a.flags = flags;
  // The collision flags must be current before the pairs are filtered again.
  a.applyKind();
  a.refilter();
}
UInt Actor::shapeFlags() const { return A(*this).flags; }

void Actor::simulationFilter(const FilterData& data) {
  BtActor& a = A(*this);
  if (a.sim_filter == data) return;
  a.sim_filter = data;
  a.refilter();
}
const FilterData& Actor::simulationFilter() const { return A(*this).sim_filter; }
void Actor::queryFilter(const FilterData& data) { A(*this).query_filter = data; }
const FilterData& Actor::queryFilter() const { return A(*this).query_filter; }

void Actor::user(Ptr data) { A(*this).user_data = data; }
Ptr Actor::user() const { return A(*this).user_data; }
void Actor::name(Ptr data) { A(*this).name_data = data; }
Ptr Actor::name() const { return A(*this).name_data; }

void Actor::gravity(Bool on) {
  BtActor& a = A(*this);
  if (a.gravity_on == on) return;
  a.gravity_on = on;
  int f = a.body->getFlags();
  // The flag keeps Bullet from giving the world's gravity to this body when it is added or when
  // the world's gravity changes.
  a.body->setFlags(on ? (f & ~BT_DISABLE_WORLD_GRAVITY) : (f | BT_DISABLE_WORLD_GRAVITY));
  // Without a world the value is zero for now; a moving body receives the world's gravity on
  // joining.
  a.body->setGravity((on && a.owner) ? a.owner->world->getGravity() : btVector3(0, 0, 0));
}
Bool Actor::gravity() const { return A(*this).gravity_on; }
void Actor::dominance(Byte group) { A(*this).dominance_group = group; }
Byte Actor::dominance() const { return A(*this).dominance_group; }

Matrix Actor::pose() const {
  const BtActor& a = A(*this);
  return M(a.body->getWorldTransform() * a.mass_local.inverse());
}

void Actor::pose(const Matrix& m, Bool wake) {
  BtActor& a = A(*this);
  btTransform t = a.bodyPose(m);
  a.body->setWorldTransform(t);
  a.body->setInterpolationWorldTransform(t);
  // Refreshes the bounds at once, so queries made before the next step find the body at its new
  // place.
  if (a.in_bullet) a.owner->world->updateSingleAabb(a.body);
  // Forcing resets the sleep timer of a kinematic body too, while its DISABLE_DEACTIVATION state
  // stays as it is.
  if (wake && a.dynamic) a.body->activate(true);
}

Matrix Actor::massLocalPose() const { return M(A(*this).mass_local); }

/******************************************************************************/
// Mass

Bool Actor::updateMass(Flt density) {
  BtActor& a = A(*this);
  btAlignedObjectArray<Flt> d;
  d.resize(a.shape_list.size(), density);
  // The array may be empty, and then it has no element 0 to point at.
  return updateMass(a.shape_list.size() ? &d[0] : nullptr, d.size());
}

// Sums the shapes' mass properties, finds the principal axes and puts the body frame there. Shapes
// beyond count weigh nothing. Returns false if the actor is static or nothing weighs; in the
// latter case it still ends up with a usable unit mass.
Bool Actor::updateMass(const Flt* densities, Int count) {
  BtActor& a = A(*this);
  if (!a.dynamic) return false;
  btTransform pose = a.body->getWorldTransform() * a.mass_local.inverse();  // kept while the body frame moves
  MassProps total;
  btTransform frame;
  frame.setIdentity();
  if (a.shape_list.size() == 1) {  // in the shape's own frame, so that a lone shape needs no compound
    total = ShapeMass(a.shape_list[0].geometry, count > 0 ? densities[0] : 0);
    frame = a.shape_list[0].local;
  } else {
    btAlignedObjectArray<MassProps> parts;
    for (Int i = 0; i < a.shape_list.size(); ++i) {
      MassProps p = ShapeMass(a.shape_list[i].geometry, i < count ? densities[i] : 0);
      const btTransform& l = a.shape_list[i].local;
      // Centre and tensor go from the shape's frame into the actor's; a tensor turns as R I R^T.
      p.com = l * p.com;
      p.inertia = l.getBasis() * p.inertia * l.getBasis().transpose();
      parts.push_back(p);
      total.mass += p.mass;
      // Weighted by mass and divided below: masses 1 and 3 at x = 0 and x = 4 give a centre at x =
      // 3.
      total.com += p.com * p.mass;
    }
    if (total.mass > 0) total.com /= total.mass;
    for (Int i = 0; i < parts.size(); ++i) {  // parallel axes, about the common centre
      btVector3 d = parts[i].com - total.com;
      btScalar d2 = d.length2(), m = parts[i].mass;
      // Adds m (d² I - d dᵀ) for each part. In the example of masses 1 and 3, the offsets are -3
      // and 1, which adds 1 * 9 + 3 * 1 = 12 about y and z and nothing about x.
      btMatrix3x3 shift(m * (d2 - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),  //
                        -m * d.y() * d.x(), m * (d2 - d.y() * d.y()), -m * d.y() * d.z(),  //
                        -m * d.z() * d.x(), -m * d.z() * d.y(), m * (d2 - d.z() * d.z()));
      for (Int r = 0; r < 3; ++r) total.inertia[r] += parts[i].inertia[r] + shift[r];
    }
  }
  // Written as a negation so that a NaN mass lands here as well.
  if (!(total.mass > 0) || !std::isfinite(total.mass)) {  // nothing weighs: a unit body at the frame
    a.mass_value = 1;
    a.inertia_value.setValue(1, 1, 1);
    a.mass_local = frame;
  } else {
    btMatrix3x3 rot, diag = total.inertia;
    // Afterwards rot holds the principal axes as columns and diag the moments about them.
    diag.diagonalize(rot, btScalar(1e-9), 32);
    // A body frame must be a rotation, not a mirror image. Negating the first column restores
    // that, and the moments stay the same because an axis has no preferred direction.
    if (rot.determinant() < 0) rot.setValue(-rot[0][0], rot[0][1], rot[0][2], -rot[1][0], rot[1][1], rot[1][2], -rot[2][0],
                                            rot[2][1], rot[2][2]);
    // Bullet reads a zero moment as infinite and would lock rotation about that axis, so each
    // moment is kept above a tiny share of the mass.
    const btScalar floor = total.mass * btScalar(1e-9);
    a.mass_value = total.mass;
    a.inertia_value.setValue(Max(diag[0][0], floor), Max(diag[1][1], floor), Max(diag[2][2], floor));
    a.mass_local = frame * btTransform(rot, total.com);
  }
  a.rebuild(&pose);
  return total.mass > 0;
}

// Changes the mass alone; inertia and centre stay as they were. On a kinematic actor the value
// waits until it turns dynamic.
void Actor::mass(Flt m) {
  BtActor& a = A(*this);
  if (!a.dynamic) return;
  a.mass_value = m;
  a.applyMass();
}
Flt Actor::mass() const { return A(*this).dynamic ? A(*this).mass_value : 0; }
Vec Actor::inertia() const { return A(*this).dynamic ? V(A(*this).inertia_value) : Vec(0); }

// Bullet keeps a fraction of the velocity per second, the engine a rate.
void Actor::damping(Flt linear, Flt angular) {
  BtActor& a = A(*this);
  if (!a.dynamic) return;
  a.damp_linear = Max(linear, 0.0f);
  a.damp_angular = Max(angular, 0.0f);
  // Bullet scales velocity by (1 - d)^dt, which with d = 1 - exp(-rate) equals exp(-rate * dt). A
  // rate of 1 gives d of about 0.632, and half a second leaves about 0.607 of the speed.
  a.body->setDamping(1 - std::exp(-a.damp_linear), 1 - std::exp(-a.damp_angular));
}
Flt Actor::dampingLinear() const { return A(*this).dynamic ? A(*this).damp_linear : 0; }
Flt Actor::dampingAngular() const { return A(*this).dynamic ? A(*this).damp_angular : 0; }

/******************************************************************************/
// Kinematic state, CCD, motion

void Actor::kinematic(Bool on) {
  BtActor& a = A(*this);
  if (!a.dynamic || a.is_kinematic == on) return;
  a.is_kinematic = on;
  // A target set in the earlier state must not move the body after the switch.
  if (a.owner) a.owner->dropTarget(&a);
  Bool was_in = a.in_bullet;
  a.leaveBullet();  // its place among the moving bodies and its pairs change
  a.applyMass();
  a.applyKind();
  if (!on) {
    // The velocity it had from following its targets would otherwise carry on as free motion.
    a.body->setLinearVelocity(btVector3(0, 0, 0));
    a.body->setAngularVelocity(btVector3(0, 0, 0));
  }
  if (was_in) a.enterBullet();
}
Bool Actor::kinematic() const { return A(*this).is_kinematic; }

void Actor::kinematicTarget(const Matrix& m) {
  BtActor& a = A(*this);
  if (!a.is_kinematic || !a.owner) return;
  // Listed once however often it is set before a step; a later target just replaces the earlier
  // one.
  if (!a.has_target) a.owner->targets.push_back(&a);
  a.has_target = true;
  // Kept as a body pose, ready for Bullet; pendingTarget converts it back to an actor pose.
  a.target = a.bodyPose(m);
}

Bool Actor::pendingTarget(Matrix& m) const {
  const BtActor& a = A(*this);
  if (!a.has_target) return false;
  m = M(a.target * a.mass_local.inverse());
  return true;
}

void Actor::ccd(Bool on) {
  BtActor& a = A(*this);
  if (!a.dynamic || a.ccd_on == on) return;
  a.ccd_on = on;
  // The motion threshold and sweep radius are worked out in rebuild.
  a.rebuild();
}
Bool Actor::ccd() const { return A(*this).ccd_on; }

// This is the velocity of the centre of mass, where the body's origin lies, not of the actor's
// origin.
Vec Actor::linearVelocity() const { return A(*this).dynamic ? V(A(*this).body->getLinearVelocity()) : Vec(0); }
Vec Actor::angularVelocity() const { return A(*this).dynamic ? V(A(*this).body->getAngularVelocity()) : Vec(0); }

void Actor::linearVelocity(const Vec& v, Bool wake) {
  BtActor& a = A(*this);
  if (!a.dynamic) return;
  a.body->setLinearVelocity(Bt(v));
  if (wake) a.body->activate(true);
}

void Actor::angularVelocity(const Vec& v, Bool wake) {
  BtActor& a = A(*this);
  if (!a.dynamic) return;
  a.body->setAngularVelocity(Bt(v));
  if (wake) a.body->activate(true);
}

// Forces act on moving bodies only; a kinematic one follows its owner.
static Bool Pushable(const BtActor& a) { return a.dynamic && !a.is_kinematic; }

void Actor::addForce(const Vec& f, ForceMode mode, Bool wake) {
  BtActor& a = A(*this);
  if (!Pushable(a)) return;
  btVector3 v = Bt(f);
  switch (mode) {
    case FORCE_FORCE: a.body->applyCentralForce(v); break;
    case FORCE_IMPULSE: a.body->applyCentralImpulse(v); break;
    case FORCE_VELOCITY_CHANGE: a.body->setLinearVelocity(a.body->getLinearVelocity() + v); break;
    // Multiplied by the mass so that Bullet's division cancels it: an acceleration of 3 on mass 4
    // is applied as force 12.
    case FORCE_ACCELERATION: a.body->applyCentralForce(v * a.mass_value); break;
  }
  if (wake) a.body->activate(true);
}

void Actor::addForceAtPos(const Vec& f, const Vec& world_pos, ForceMode mode, Bool wake) {
  BtActor& a = A(*this);
  if (!Pushable(a)) return;
  // The arm runs from the centre of mass to the point, in world axes, as Bullet expects it.
  btVector3 v = Bt(f), rel = Bt(world_pos) - a.body->getCenterOfMassPosition(), torque = rel.cross(v);
  switch (mode) {
    case FORCE_FORCE: a.body->applyForce(v, rel); break;
    case FORCE_IMPULSE: a.body->applyImpulse(v, rel); break;
    case FORCE_VELOCITY_CHANGE:  // the torque changes the angular velocity directly, as the force the linear one
      a.body->setLinearVelocity(a.body->getLinearVelocity() + v);
      a.body->setAngularVelocity(a.body->getAngularVelocity() + torque);
      break;
    case FORCE_ACCELERATION: {
      const btMatrix3x3& r = a.body->getWorldTransform().getBasis();
      // R * diag(I) * R^T is the inertia in world axes. Applying it to the torque cancels Bullet's
      // inverse inertia, so the torque acts as an angular acceleration whatever the mass
      // distribution.
      btMatrix3x3 inertia_world = r.scaled(a.inertia_value) * r.transpose();
      a.body->applyCentralForce(v * a.mass_value);
      a.body->applyTorque(inertia_world * torque);
    } break;
  }
  if (wake) a.body->activate(true);
}

/******************************************************************************/
// Sleep

Bool Actor::sleeping() const {
  const BtActor& a = A(*this);
  return a.dynamic && a.body->getActivationState() == ISLAND_SLEEPING;
}

void Actor::wakeUp() {
  BtActor& a = A(*this);
  if (!a.dynamic) return;
  // A kinematic body gets its no-sleep state back rather than the ordinary active one, which would
  // let it doze off again.
  if (a.body->getActivationState() == ISLAND_SLEEPING) a.body->forceActivationState(a.is_kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  a.body->setDeactivationTime(0);
}

void Actor::putToSleep() {
  BtActor& a = A(*this);
  if (!a.dynamic) return;
  // Velocities and gathered forces are cleared so that the body does not resume an old motion when
  // it wakes.
  a.body->setLinearVelocity(btVector3(0, 0, 0));
  a.body->setAngularVelocity(btVector3(0, 0, 0));
  a.body->clearForces();
  a.body->forceActivationState(ISLAND_SLEEPING);
}

void Actor::sleepThreshold(Flt t) {
  BtActor& a = A(*this);
  if (!a.dynamic) return;
  a.sleep_threshold = Max(t, 0.0f);
  // The threshold is kinetic energy per unit of mass, v² / 2, while Bullet compares speeds: 0.005
  // becomes 0.1, used for both linear and angular speed.
  btScalar speed = std::sqrt(2 * a.sleep_threshold);
  a.body->setSleepingThresholds(speed, speed);
}
Flt Actor::sleepThreshold() const { return A(*this).dynamic ? A(*this).sleep_threshold : 0; }

void Actor::release() {
  BtActor* a = &A(*this);
  // Detaching comes before freeing, since the world's lists and joints still point at the actor.
  // If the world is already gone, there is nothing to detach from.
  if (a->owner) a->owner->detach(a, true);  // what rested on it falls
  FreeActor(a);
}

} // namespace ZR::SysPhys
