// Scene queries: rays and swept spheres and capsules. Bullet's broadphase
// picks the candidate bodies; each body's shapes are then tested one by one,
// so that every hit knows its shape (and, on a triangle mesh, its triangle).

#include "platform/physics/physics_bt.h"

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
  BtActor* actor = nullptr;       // the body under test
  Int shape = -1;
  btTransform shape_pose = btTransform::getIdentity();  // copied with the state before any shape sets it

  Bool candidate(btBroadphaseProxy* proxy) {
    if (stopped) return false;
    const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() != BodyTag) return false;
    BtActor* a = ActorOf(o);
    if (!(a->flags & SHAPE_QUERY) || !(a->query_filter.word0 & groups)) return false;
    return !report || report->accept(*a);
  }

  // Each shape of a candidate body in turn, at its world pose (shape_pose),
  // while the query goes on.
  template <typename TEST> void eachShape(btCollisionObject* o, TEST test) {
    actor = ActorOf(o);
    btTransform to_body = actor->mass_local.inverse();
    for (Int i = 0; i < actor->shape_list.size() && !stopped; ++i) {
      shape = i;
      shape_pose = o->getWorldTransform() * to_body * actor->shape_list[i].local;
      test(actor->shape_list[i].shape);
    }
  }

  // What Bullet keeps as the closest fraction after a hit whose handling
  // answered f: every hit of a report counts until it stops the query.
  btScalar closestAfter(btScalar f) const { return (report && !stopped) ? btScalar(1) : f; }

  // A hit at fraction f of the motion; returns the fraction that later hits
  // must stay below.
  btScalar hit(btScalar f, const btVector3& normal, const btVector3& pos, const btCollisionWorld::LocalShapeInfo* info,
               btScalar closest) {
    QueryHit h;
    h.actor = actor;
    h.shape = shape;
    h.face = (info && actor->shape_list[shape].geometry.type == GEOMETRY_TRIANGLES) ? info->m_triangleIndex : -1;
    h.dist = f * length;
    h.pos = V(pos);
    h.normal = V(normal.length2() > 0 ? normal.normalized() : normal);
    if (report) {
      if (!report->hit(h)) stopped = true;
      return stopped ? 0 : closest;
    }
    found = true;
    if (best) *best = h;
    if (any) stopped = true;
    return stopped ? 0 : f;
  }
};

struct RayQuery : btCollisionWorld::RayResultCallback, QueryState {
  btVector3 from, to;

  // Forwards the hits of one shape with its index.
  struct Shape : btCollisionWorld::RayResultCallback {
    RayQuery* q;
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
      btScalar f = q->hit(r.m_hitFraction, n, q->from.lerp(q->to, r.m_hitFraction), r.m_localShapeInfo,
                          q->m_closestHitFraction);
      return m_closestHitFraction = q->m_closestHitFraction = q->closestAfter(f);
    }
  };

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    RayQuery* self = const_cast<RayQuery*>(this);
    if (!self->candidate(proxy)) return false;
    btCollisionObject* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    btTransform tf, tt;
    tf.setIdentity();
    tt.setIdentity();
    tf.setOrigin(from);
    tt.setOrigin(to);
    self->eachShape(o, [&](const btCollisionShape* shape) {
      Shape inner;
      inner.q = self;
      inner.m_closestHitFraction = m_closestHitFraction;
      btCollisionWorld::rayTestSingle(tf, tt, o, shape, shape_pose, inner);
    });
    return false;  // tested here, nothing left for Bullet
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return m_closestHitFraction; }
};

struct SweepQuery : btCollisionWorld::ConvexResultCallback, QueryState {
  const btConvexShape* cast = nullptr;
  btTransform from, to;

  struct Shape : btCollisionWorld::ConvexResultCallback {
    SweepQuery* q;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world_normal) override {
      btVector3 n = world_normal ? r.m_hitNormalLocal : q->shape_pose.getBasis() * r.m_hitNormalLocal;
      btScalar f = q->hit(r.m_hitFraction, n, r.m_hitPointLocal, r.m_localShapeInfo, q->m_closestHitFraction);
      return m_closestHitFraction = q->m_closestHitFraction = q->closestAfter(f);
    }
  };

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    SweepQuery* self = const_cast<SweepQuery*>(this);
    if (!self->candidate(proxy)) return false;
    btCollisionObject* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    self->eachShape(o, [&](const btCollisionShape* shape) {
      Shape inner;
      inner.q = self;
      inner.m_closestHitFraction = m_closestHitFraction;
      btCollisionWorld::objectQuerySingle(cast, from, to, o, shape, shape_pose, inner, 0);
    });
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override { return m_closestHitFraction; }
};

// Bullet's broadphase walks its tree on one shared stack, so a query started
// from a report would overwrite the walk of the query that reports (and can
// send it round for ever). The inner query keeps a copy of that stack and
// puts it back before the outer walk goes on.
class Walk {
 public:
  explicit Walk(BtWorld& w) : w_(w), nested_(w.query_depth++ > 0) {
    if (nested_) saved_.copyFromArray(w_.broadphase->m_rayTestStacks[0]);
  }
  ~Walk() {
    if (nested_) w_.broadphase->m_rayTestStacks[0].copyFromArray(saved_);
    --w_.query_depth;
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

 private:
  BtWorld& w_;
  Bool nested_;
  btAlignedObjectArray<const btDbvtNode*> saved_;
};

void Ray(BtWorld& w, const Vec& pos, const Vec& dir, Flt length, QueryState& state) {
  Walk walk(w);
  RayQuery q;
  static_cast<QueryState&>(q) = state;
  q.from = Bt(pos);
  q.to = Bt(pos + dir * length);
  if (length > 0) w.world->rayTest(q.from, q.to, q);
  state = q;
}

void Sweep(BtWorld& w, const SweepShape& shape, const Matrix& pose, const Vec& dir, Flt length, QueryState& state) {
  if (!(shape.radius > 0) || !(length > 0)) return;
  Walk walk(w);
  btSphereShape sphere(shape.radius);
  btCapsuleShapeX capsule(shape.radius, 2 * Max(shape.half_height, 0.0f));
  SweepQuery q;
  static_cast<QueryState&>(q) = state;
  q.cast = shape.half_height > 0 ? static_cast<btConvexShape*>(&capsule) : &sphere;
  q.from = Bt(pose);
  q.to = q.from;
  q.to.setOrigin(q.from.getOrigin() + Bt(dir * length));
  w.world->convexSweepTest(q.cast, q.from, q.to, q, 0);
  state = q;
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
