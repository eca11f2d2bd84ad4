// Scene queries: rays and swept spheres and capsules. Bullet's broadphase
// picks the candidate bodies; each body's shapes are then tested one by one,
// so that every hit knows its shape (and, on a triangle mesh, its triangle).

#include "platform/physics/physics_bt.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace ZR::SysPhys {

namespace {

// What both query kinds share: the candidate test and the handling of hits.
struct QueryState {
  UInt groups = 0;
  Flt length = 0;
  QueryReport* report = nullptr;  // every hit; null: only the closest (or any) one
  QueryHit* best = nullptr;       // closest mode: where the hit goes
  Bool any = false;               // stop at the first hit
  Bool found = false, stopped = false;
  btScalar closest = 1;           // later hits must come below this fraction
  BtActor* actor = nullptr;       // the body under test
  Int shape = -1;
  btTransform shape_pose = btTransform::getIdentity();

  Bool candidate(const btCollisionObject* o) {
    if (stopped || o->getUserIndex() != BodyTag) return false;
    BtActor* a = ActorOf(o);
    if (!(a->flags & SHAPE_QUERY) || !(a->query_filter.word0 & groups)) return false;
    return !report || report->accept(*a);
  }

  // Each shape of a candidate body in turn, at its world pose (shape_pose),
  // while the query goes on.
  template <typename TEST> void eachShape(const btCollisionObject* o, TEST test) {
    actor = ActorOf(o);
    btTransform to_body = actor->mass_local.inverse();
    for (Int i = 0; i < actor->shape_list.size() && !stopped; ++i) {
      shape = i;
      shape_pose = o->getWorldTransform() * to_body * actor->shape_list[i].local;
      test(actor->shape_list[i].shape);
    }
  }

  // A hit at fraction f of the motion; returns the fraction that later hits
  // must stay below: every hit of a report counts until it stops the query.
  btScalar hit(btScalar f, const btVector3& normal, const btVector3& pos, const btCollisionWorld::LocalShapeInfo* info) {
    QueryHit h;
    h.actor = actor;
    h.shape = shape;
    h.face = (info && actor->shape_list[shape].geometry.type == GEOMETRY_TRIANGLES) ? info->m_triangleIndex : -1;
    h.dist = f * length;
    h.pos = V(pos);
    h.normal = V(normal.length2() > 0 ? normal.normalized() : normal);
    if (report) {
      if (!report->hit(h)) stopped = true;
      return closest = stopped ? 0 : 1;
    }
    found = true;
    if (best) *best = h;
    if (any) stopped = true;
    return closest = stopped ? 0 : f;
  }
};

// The walk through the broadphase's two trees along the motion, each
// candidate body handed to visit. Bullet's own walk keeps one stack in the
// broadphase for every query, so two threads querying at once (or a report
// querying again) would pop each other's nodes; each walk here has its own,
// on the thread's stack unless the tree is unusually deep.
template <typename VISIT>
void Walk(BtWorld& w, const btVector3& from, const btVector3& to, const btVector3& aabb_min, const btVector3& aabb_max,
          VISIT visit) {
  struct Leaves : btDbvt::ICollide {
    VISIT& visit;
    explicit Leaves(VISIT& v) : visit(v) {}
    void Process(const btDbvtNode* leaf) override {
      visit(static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject));
    }
  } leaves(visit);
  btVector3 dir = (to - from).normalized(), inverse;
  unsigned signs[3];
  for (Int i = 0; i < 3; ++i) {
    inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    signs[i] = inverse[i] < 0;
  }
  btScalar lambda_max = dir.dot(to - from);
  const btDbvtNode* room[128];
  btAlignedObjectArray<const btDbvtNode*> stack;
  stack.initializeFromBuffer(room, 0, 128);
  for (btDbvt& tree : w.broadphase->m_sets)
    tree.rayTestInternal(tree.m_root, from, to, inverse, signs, lambda_max, aabb_min, aabb_max, stack, leaves);
}

// Hands the hits of one shape on with its index; Bullet asks the callback
// for the fraction to stay below.
struct RayHits : btCollisionWorld::RayResultCallback {
  QueryState* q;
  const btVector3 *from, *to;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool world_normal) override {
    const btMatrix3x3& basis = q->shape_pose.getBasis();
    btVector3 n = r.m_hitNormalLocal;
    const Geometry& g = q->actor->shape_list[q->shape].geometry;
    if (g.type == GEOMETRY_TRIANGLES) {
      // Bullet casts a ray through a scaled mesh at the mesh's own size and
      // gives the normal there: at the mesh's scale it leans the other way.
      if (world_normal) n = basis.transpose() * n;
      n = basis * (n / Bt(g.scale));
    } else if (!world_normal) {
      n = basis * n;
    }
    return m_closestHitFraction = q->hit(r.m_hitFraction, n, from->lerp(*to, r.m_hitFraction), r.m_localShapeInfo);
  }
};

constexpr Flt StartSlop = 1e-3f;  // how near the start a hit counts as at it

// Whether the swept shape at its start already sinks into a convex shape.
// A sweep passes over what it starts in: a camera's ball that starts inside
// its own player's body must still get out of it, as must anything leaving a
// shape it was pushed into. A sweep that starts merely touching a surface is
// not inside it, and a sweep into it still stops at once.
Bool StartsInside(const btConvexShape* cast, const btTransform& from, const btCollisionShape* target,
                  const btTransform& target_pose) {
  if (!target->isConvex()) return false;  // a mesh's triangles each stop the sweep at their face
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver depth;
  btGjkPairDetector gjk(cast, static_cast<const btConvexShape*>(target), &simplex, &depth);
  btDiscreteCollisionDetectorInterface::ClosestPointInput input;
  input.m_transformA = from;
  input.m_transformB = target_pose;
  btPointCollector closest;
  gjk.getClosestPoints(input, closest, nullptr);
  return closest.m_hasResult && closest.m_distance < 0;
}

struct SweepHits : btCollisionWorld::ConvexResultCallback {
  QueryState* q;
  const btConvexShape* cast;
  const btTransform* from;
  const btCollisionShape* target;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world_normal) override {
    // Bullet meets a shape the cast starts in at the very start, if at all;
    // only such a hit costs the overlap test.
    if (r.m_hitFraction * q->length < StartSlop && StartsInside(cast, *from, target, q->shape_pose))
      return m_closestHitFraction;
    btVector3 n = world_normal ? r.m_hitNormalLocal : q->shape_pose.getBasis() * r.m_hitNormalLocal;
    return m_closestHitFraction = q->hit(r.m_hitFraction, n, r.m_hitPointLocal, r.m_localShapeInfo);
  }
};

void Ray(BtWorld& w, const Vec& pos, const Vec& dir, Flt length, QueryState& q) {
  if (!(length > 0)) return;
  btTransform from = btTransform::getIdentity(), to = from;
  from.setOrigin(Bt(pos));
  to.setOrigin(Bt(pos + dir * length));
  const btVector3 none(0, 0, 0);
  Walk(w, from.getOrigin(), to.getOrigin(), none, none, [&](const btCollisionObject* o) {
    if (!q.candidate(o)) return;
    q.eachShape(o, [&](const btCollisionShape* shape) {
      RayHits inner;
      inner.q = &q;
      inner.from = &from.getOrigin();
      inner.to = &to.getOrigin();
      inner.m_closestHitFraction = q.closest;
      btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(o), shape, q.shape_pose, inner);
    });
  });
}

void Sweep(BtWorld& w, const SweepShape& shape, const Matrix& pose, const Vec& dir, Flt length, QueryState& q) {
  if (!(shape.radius > 0) || !(length > 0)) return;
  btSphereShape sphere(shape.radius);
  btCapsuleShapeX capsule(shape.radius, 2 * Max(shape.half_height, 0.0f));
  const btConvexShape* cast = shape.half_height > 0 ? static_cast<btConvexShape*>(&capsule) : &sphere;
  btTransform from = Bt(pose), to = from;
  to.setOrigin(from.getOrigin() + Bt(dir * length));
  btVector3 aabb_min, aabb_max;  // the swept shape around its centre
  cast->getAabb(btTransform(from.getBasis()), aabb_min, aabb_max);
  Walk(w, from.getOrigin(), to.getOrigin(), aabb_min, aabb_max, [&](const btCollisionObject* o) {
    if (!q.candidate(o)) return;
    q.eachShape(o, [&](const btCollisionShape* target) {
      SweepHits inner;
      inner.q = &q;
      inner.cast = cast;
      inner.from = &from;
      inner.target = target;
      inner.m_closestHitFraction = q.closest;
      btCollisionWorld::objectQuerySingle(cast, from, to, const_cast<btCollisionObject*>(o), target, q.shape_pose, inner, 0);
    });
  });
}

} // namespace

Bool World::raycast(const Vec& pos, const Vec& dir, Flt length, UInt groups, QueryHit* hit) {
  QueryState s;
  s.groups = groups;
  s.length = length;
  s.best = hit;
  s.any = !hit;
  Ray(static_cast<BtWorld&>(*this), pos, dir, length, s);
  return s.found;
}

void World::raycast(const Vec& pos, const Vec& dir, Flt length, UInt groups, QueryReport& report) {
  QueryState s;
  s.groups = groups;
  s.length = length;
  s.report = &report;
  Ray(static_cast<BtWorld&>(*this), pos, dir, length, s);
}

Bool World::sweep(const SweepShape& shape, const Matrix& pose, const Vec& dir, Flt length, UInt groups, QueryHit* hit) {
  QueryState s;
  s.groups = groups;
  s.length = length;
  s.best = hit;
  s.any = !hit;
  Sweep(static_cast<BtWorld&>(*this), shape, pose, dir, length, s);
  return s.found;
}

void World::sweep(const SweepShape& shape, const Matrix& pose, const Vec& dir, Flt length, UInt groups,
                  QueryReport& report) {
  QueryState s;
  s.groups = groups;
  s.length = length;
  s.report = &report;
  Sweep(static_cast<BtWorld&>(*this), shape, pose, dir, length, s);
}

} // namespace ZR::SysPhys
