// Scene queries: rays and swept balls and capsules through the layer's world,
// under the physics lock for reading, their hits turned into `PhysHit`.

#include "world/physics/physics.h"

namespace ZR {

namespace {

// The normal of the hit triangle in world space: its corners at the mesh's
// scale, turned by the shape's place in its actor and the actor's pose.
Bool TriangleNormal(const SysPhys::Actor& actor, Int shape, Int face, Vec& normal) {
  const SysPhys::Geometry& g = actor.shape(shape);
  if (g.type != SysPhys::GEOMETRY_TRIANGLES || !g.triangles || face >= g.triangles->triangles()) return false;
  const Int* tri = g.triangles->indexData() + face * 3;
  const Vec* v = g.triangles->vertexData();
  normal = TriNormal(v[tri[0]] * g.scale, v[tri[1]] * g.scale, v[tri[2]] * g.scale);
  normal *= actor.shapeLocalPose(shape).orn();
  normal *= actor.pose().orn();
  return true;
}

void Convert(const SysPhys::QueryHit& h, Flt length, PhysHit& out) {
  out.describe(h.actor);
  out.face = h.face;
  out.dist = h.dist;
  out.frac = length ? h.dist / length : 0;
  out.plane = Plane(h.pos, h.normal);
  if (!(h.face >= 0 && h.actor && TriangleNormal(*h.actor, h.shape, h.face, out.face_nrm))) out.face_nrm = h.normal;
}

// Hands every hit of the layer to the engine's callback.
class Report final : public SysPhys::QueryReport {
 public:
  Report(PhysHitCallback& callback, Flt length) : callback_(callback), length_(length) {}
  Bool hit(const SysPhys::QueryHit& h) override {
    PhysHit hit;
    Convert(h, length_, hit);
    return callback_.hit(hit);
  }

 private:
  PhysHitCallback& callback_;
  Flt length_;
};

SysPhys::SweepShape SweepOf(const Ball& ball, Matrix& pose) {
  pose.setPos(ball.pos);
  SysPhys::SweepShape s;
  s.radius = ball.r;
  return s;
}

// The layer's capsules lie along x: the pose's right axis is the capsule's up.
SysPhys::SweepShape SweepOf(const Capsule& capsule, Matrix& pose) {
  pose.setPosRight(capsule.pos, capsule.up);
  SysPhys::SweepShape s;
  s.radius = capsule.r;
  s.half_height = capsule.h * 0.5f - capsule.r;
  return s;
}

} // namespace

Bool PhysicsClass::ray(const Vec& pos, const Vec& move, PhysHit* phys_hit, UInt groups) {
  if (!groups) return false;
  Vec dir = move;
  Flt length = dir.normalize();
  ReadLockGuard guard(lock);
  SysPhys::QueryHit h;
  if (!Physx.created() || !Physx.world->raycast(pos, dir, length, groups, phys_hit ? &h : nullptr)) return false;
  if (phys_hit) Convert(h, length, *phys_hit);
  return true;
}

void PhysicsClass::ray(const Vec& pos, const Vec& move, PhysHitCallback& callback, UInt groups) {
  if (!groups) return;
  Vec dir = move;
  Flt length = dir.normalize();
  ReadLockGuard guard(lock);  // a report may query again: reads nest per thread
  if (!Physx.created()) return;
  Report report(callback, length);
  Physx.world->raycast(pos, dir, length, groups, report);
}

Bool PhysicsClass::sweep(const Ball& ball, const Vec& move, PhysHit* phys_hit, UInt groups) {
  if (!groups) return false;
  Vec dir = move;
  Flt length = dir.normalize();
  Matrix pose;
  SysPhys::SweepShape shape = SweepOf(ball, pose);
  ReadLockGuard guard(lock);
  SysPhys::QueryHit h;
  if (!Physx.created() || !Physx.world->sweep(shape, pose, dir, length, groups, phys_hit ? &h : nullptr)) return false;
  if (phys_hit) Convert(h, length, *phys_hit);
  return true;
}

template <typename SHAPE>
static void SweepAll(ReadWriteLock& lock, const SHAPE& swept, const Vec& move, PhysHitCallback& callback, UInt groups) {
  if (!groups) return;
  Vec dir = move;
  Flt length = dir.normalize();
  Matrix pose;
  SysPhys::SweepShape shape = SweepOf(swept, pose);
  ReadLockGuard guard(lock);
  if (!Physx.created()) return;
  Report report(callback, length);
  Physx.world->sweep(shape, pose, dir, length, groups, report);
}

void PhysicsClass::sweep(const Ball& ball, const Vec& move, PhysHitCallback& callback, UInt groups) {
  SweepAll(lock, ball, move, callback, groups);
}

void PhysicsClass::sweep(const Capsule& capsule, const Vec& move, PhysHitCallback& callback, UInt groups) {
  SweepAll(lock, capsule, move, callback, groups);
}

Bool PhysicsClass::move(Ball& ball, const Vec& move, UInt groups) {
  PhysHit hit;
  if (sweep(ball, move, &hit, groups)) {
    ball.pos += move * hit.frac;
    return true;
  }
  ball.pos += move;
  return false;
}

} // namespace ZR
