#pragma once
// Inside the physics layer only: the Bullet objects behind the handles of
// physics.h and the conversions between engine and Bullet values.
//
// Engine matrices take row vectors (v' = v M, rows are the axes); Bullet's
// take column vectors, so a basis converts as its transpose.

#include <atomic>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/physics/physics.h"

namespace ZR::SysPhys {

/******************************************************************************/
// Memory: every object of the layer and every block of Bullet comes from the
// engine allocator through these and is counted.

void InstallAllocator();  // once, before anything of Bullet allocates
void* BlockAlloc(size_t size);
void BlockFree(void* p);

struct Counted {
  static void* operator new(size_t size) { return BlockAlloc(size); }
  static void operator delete(void* p) { BlockFree(p); }
};

/******************************************************************************/
// Conversions

inline btVector3 Bt(const Vec& v) { return btVector3(v.x, v.y, v.z); }
inline Vec V(const btVector3& v) { return Vec(v.x(), v.y(), v.z()); }
inline btMatrix3x3 Bt(const Matrix3& m) {
  return btMatrix3x3(m.x.x, m.y.x, m.z.x, m.x.y, m.y.y, m.z.y, m.x.z, m.y.z, m.z.z);
}
inline Matrix3 M3(const btMatrix3x3& b) {
  return Matrix3(Vec(b[0][0], b[1][0], b[2][0]), Vec(b[0][1], b[1][1], b[2][1]), Vec(b[0][2], b[1][2], b[2][2]));
}
inline btTransform Bt(const Matrix& m) { return btTransform(Bt(m.orn()), Bt(m.pos)); }
inline Matrix M(const btTransform& t) { return Matrix(M3(t.getBasis()), V(t.getOrigin())); }

Bool Finite(const Vec& v);
Bool IsIdentity(const btTransform& t);

/******************************************************************************/
// Objects

struct BtWorld;
struct BtActor;
struct BtJoint;
struct BtAggregate;

// Actors hold their material: one that its owner releases while actors
// still use it lasts until the last of them lets go.
struct BtMaterial final : Material, Counted {
  std::atomic<Int> holders{1};  // its owner and the actors using it
  Flt static_friction = 0, dynamic_friction = 0, restitution = 0;
  Combine friction_mode = COMBINE_AVERAGE, restitution_mode = COMBINE_AVERAGE;
  Ptr user_data = nullptr;
  Int write_count = 0;
};

struct BtConvex final : ConvexMesh, Counted {
  btAlignedObjectArray<btVector3> points;  // the hull's vertices
  btAlignedObjectArray<Vec> packed;        // the same, 12 bytes each, for callers
  btAlignedObjectArray<Int> tris;          // the hull's faces as triangles, 3 indexes each, outward
  btVector3 min, max;
};

struct BtTriMesh final : TriangleMesh, Counted {
  btAlignedObjectArray<Vec> vertices;
  btAlignedObjectArray<Int> indices;
  btTriangleIndexVertexArray* array = nullptr;
  btBvhTriangleMeshShape* shape = nullptr;  // the one tree; actors scale it
  btVector3 min, max;
};

// Mass properties of a shape or an actor: mass, centre of mass, and the
// inertia tensor about the centre, in the frame they are given in.
struct MassProps {
  btScalar mass = 0;
  btVector3 com = btVector3(0, 0, 0);
  btMatrix3x3 inertia = btMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
};
MassProps ShapeMass(const Geometry& g, btScalar density);  // in the shape's own frame

struct BtShape {
  Geometry geometry;
  btTransform local;           // in the actor's frame
  Flt contact_offset = 0;
  btCollisionShape* shape = nullptr;  // owned; for unscaled triangle meshes the mesh's shared tree
  Bool owned = true;
};

struct BtActor final : Actor, Counted {
  BtWorld* owner = nullptr;  // null once its world is gone
  btRigidBody* body = nullptr;
  btCompoundShape* compound = nullptr;  // when the body needs more than its one shape
  btAlignedObjectArray<BtShape> shape_list;
  btTransform mass_local;  // the body's frame in the actor's frame
  Bool dynamic = false, is_kinematic = false, in_world = false, in_bullet = false;
  Bool gravity_on = true, ccd_on = false, has_target = false;
  btTransform target;
  BtMaterial* mat = nullptr;
  UInt flags = SHAPE_SIMULATION | SHAPE_QUERY | SHAPE_VISUALIZATION;
  FilterData sim_filter, query_filter;
  Ptr user_data = nullptr, name_data = nullptr;
  Byte dominance_group = 0;
  btScalar mass_value = 1;
  btVector3 inertia_value = btVector3(1, 1, 1);
  Flt damp_linear = 0, damp_angular = 0.05f, sleep_threshold = 0.005f;
  BtAggregate* aggregate = nullptr;
  Int list_index = -1;  // in the world's actor list

  // The Bullet side follows the settings above after any change to shapes,
  // mass or kind; a body in the world leaves it and joins it again.
  void rebuild(const btTransform* actor_pose = nullptr);  // the actor's pose, when mass_local has moved already
  void applyMass();    // mass and inertia to the body, or nothing for kinematic and static
  void applyKind();    // collision flags and activation of its kind
  void leaveBullet();
  void enterBullet();
  btTransform bodyPose(const Matrix& actor_pose) const { return Bt(actor_pose) * mass_local; }
  Bool refilter();     // pairs filtered again (the filter data or flags changed)
};

struct BtJoint final : Joint, Counted {
  BtWorld* owner = nullptr;
  JointType kind = JOINT_FIXED;
  BtActor* a = nullptr;
  BtActor* b = nullptr;        // null: the world
  btTransform frame_a, frame_b;  // in the actors' frames (b null: world space)
  btTypedConstraint* constraint = nullptr;
  Bool collide = false, is_broken = false;
  Bool point = false;  // a spherical joint without limits: a plain point-to-point constraint
  UInt linear_mask = 7, angular_mask = 7;
  Limit limits;
  Bool cone_on = false, twist_on = false;

  void make();     // the Bullet constraint from the frames, into the world
  void unmake();
  void applyLimits();
};

struct BtAggregate final : Aggregate, Counted {
  BtWorld* owner = nullptr;
  Int max_actors = 0;
  Bool self_collision = true;
  btAlignedObjectArray<BtActor*> members;
};

// A pair of actors that touched in the last step, for found and lost reports.
struct TouchPair {
  BtActor* a;
  BtActor* b;
  Bool operator<(const TouchPair& p) const { return a < p.a || (a == p.a && b < p.b); }
  Bool operator==(const TouchPair& p) const { return a == p.a && b == p.b; }
};

// A contact list of Bullet (one per pair of shapes) and the pair of actors it
// belongs to; the reports gather them by that pair.
struct TouchManifold {
  TouchPair pair;
  Int index;  // in the dispatcher, so that a pair's lists keep their order
  Bool operator<(const TouchManifold& m) const { return pair < m.pair || (pair == m.pair && index < m.index); }
};

struct BtWorld final : World, Counted, btOverlapFilterCallback {
  WorldDesc desc;
  btDefaultCollisionConfiguration* config = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btDbvtBroadphase* broadphase = nullptr;
  btSequentialImpulseConstraintSolver* solver = nullptr;
  btDiscreteDynamicsWorld* world = nullptr;
  btAlignedObjectArray<BtActor*> actor_list;  // every actor made, in or out of the simulation
  btAlignedObjectArray<BtJoint*> joint_list;
  btAlignedObjectArray<BtAggregate*> aggregate_list;
  btAlignedObjectArray<BtActor*> targets;  // kinematic actors with a target for the next step
  btAlignedObjectArray<TouchPair> touching, touching_now, triggering, triggering_now;
  btAlignedObjectArray<TouchManifold> contact_manifolds, trigger_manifolds;  // of the step being reported
  btAlignedObjectArray<ContactPoint> points;
  Bool report_contacts = false, report_triggers = false;
  Int step_count = 0, in_simulation = 0;

  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
  Bool pairFlags(const BtActor& a, const BtActor& b, UInt& flags) const;
  void deliverReports();
  void forget(BtActor* actor);  // out of the touch lists and the targets
  void dropTarget(BtActor* actor);  // its target, if any, is not reached
  // Out of the world for good: its joints let go, it belongs to no world;
  // wake_touching wakes what rests on it, as a released actor does.
  void detach(BtActor* actor, Bool wake_touching);
};

void FreeActor(BtActor* actor);  // after detach
void HoldMaterial(BtMaterial* m);
void DropMaterial(BtMaterial* m);  // the last holder frees it

inline BtActor& A(Actor& a) { return static_cast<BtActor&>(a); }
inline const BtActor& A(const Actor& a) { return static_cast<const BtActor&>(a); }
inline BtActor* ActorOf(const btCollisionObject* o) { return static_cast<BtActor*>(o->getUserPointer()); }

// Bodies of this layer carry this user index; the combine callbacks leave
// any other body (a plain Bullet world in the same process) to Bullet's rules.
constexpr int BodyTag = 0x5A5250;

} // namespace ZR::SysPhys
