#pragma once
// The rigid-body layer under the engine's physics world, over Bullet. It
// offers a world that steps, static, dynamic and kinematic actors made of
// shapes, materials with combine modes, convex and triangle meshes built from
// geometry, joints, aggregates and scene queries. Nothing of Bullet crosses
// this header: every object is an opaque handle made by a create function
// and ended by its `release`.
//
// Conventions:
// - Poses are engine `Matrix` values (rows x, y, z are the axes, then the
//   position), orthonormal. A capsule lies along its local x axis, a plane's
//   normal is its local x axis (the solid side is behind it).
// - An actor's pose is its owner's frame. The simulated body sits at the
//   centre of mass on the principal axes of inertia (`massLocalPose`); the
//   layer converts every pose, velocity point and joint frame.
// - One material, one set of shape flags and one filter data belong to the
//   whole actor: the engine always gives every shape the same ones.
// - Stepping is synchronous: `World::simulate` runs one step and delivers
//   the contact and trigger reports before it returns.
// - Nothing here takes a lock: the engine calls the layer under its physics
//   lock. Only the allocation counter is atomic.
// - Memory comes from the engine allocator (16-byte aligned) and every live
//   block of the layer and of Bullet is counted in `LiveAllocations`.
//
// Objects made by a world (actors, joints, aggregates) leave it when it is
// released but stay with their owners, who release them: afterwards their
// `world` is null and they act on nothing. Materials and meshes are
// free-standing and outlive any world; an actor holds its material, while
// the owner of a mesh keeps it as long as actors use it.

#include "core/types.h"
#include "math/box.h"

namespace ZR::SysPhys {

class World;
class Actor;
class Material;
class ConvexMesh;
class TriangleMesh;
class Joint;
class Aggregate;

Int LiveAllocations();  // blocks held by the layer and Bullet

/******************************************************************************/
// Materials

// How two materials' values combine; with two different modes the later one
// of this order wins.
enum Combine : Byte {
  COMBINE_AVERAGE = 0,
  COMBINE_MIN = 1,
  COMBINE_MULTIPLY = 2,
  COMBINE_MAX = 3,
};

// Friction and restitution of a surface. Bullet has one friction per
// contact: it takes the combined static friction; the dynamic friction is
// kept for the engine to read back.
class Material {
 public:
  static Material* Create(Flt static_friction, Flt dynamic_friction, Flt restitution);
  void release();  // actors that still use it keep it until they let go

  void staticFriction(Flt f);
  void dynamicFriction(Flt f);
  void restitution(Flt r);
  void frictionCombine(Combine mode);
  void restitutionCombine(Combine mode);
  Flt staticFriction() const;
  Flt dynamicFriction() const;
  Flt restitution() const;
  Combine frictionCombine() const;
  Combine restitutionCombine() const;

  void user(Ptr data);  // the engine's material
  Ptr user() const;

  Int writes() const;  // values and modes set since creation (tests read it)

 protected:
  Material() = default;
  ~Material() = default;
};

/******************************************************************************/
// Meshes

// A convex hull: at most 256 vertices, computed from the given points.
class ConvexMesh {
 public:
  // Null when fewer than 4 points span a volume, or any point is not finite.
  static ConvexMesh* Create(const Vec* points, Int count);
  void release();

  Int vertices() const;
  const Vec* vertexData() const;  // of the hull, vertices() of them
  Box bounds() const;

 protected:
  ConvexMesh() = default;
  ~ConvexMesh() = default;
};

// Triangles with one bounding-volume tree, shared by every actor that uses
// them (each at its own scale).
class TriangleMesh {
 public:
  // Indices are 3 per triangle; null when there are no triangles, an index
  // is outside the vertices or a vertex is not finite.
  static TriangleMesh* Create(const Vec* vertices, Int vertex_count, const Int* indices, Int triangle_count);
  void release();

  Int vertices() const;
  Int triangles() const;
  const Vec* vertexData() const;
  const Int* indexData() const;  // 3 per triangle
  Box bounds() const;

 protected:
  TriangleMesh() = default;
  ~TriangleMesh() = default;
};

/******************************************************************************/
// Actors

enum GeometryType : Byte {
  GEOMETRY_SPHERE,
  GEOMETRY_BOX,
  GEOMETRY_CAPSULE,
  GEOMETRY_PLANE,
  GEOMETRY_CONVEX,
  GEOMETRY_TRIANGLES,
};

struct Geometry {
  GeometryType type = GEOMETRY_SPHERE;
  Flt radius = 0;                 // sphere, capsule
  Flt half_height = 0;            // capsule: half its inner segment, along x
  Vec half_extents = Vec(0);      // box
  Vec scale = Vec(1);             // meshes, per axis of their own space
  ConvexMesh* convex = nullptr;
  TriangleMesh* triangles = nullptr;

  static Geometry Sphere(Flt r) { Geometry g; g.type = GEOMETRY_SPHERE; g.radius = r; return g; }
  static Geometry Box(const Vec& half) { Geometry g; g.type = GEOMETRY_BOX; g.half_extents = half; return g; }
  static Geometry Capsule(Flt r, Flt half_height) {
    Geometry g; g.type = GEOMETRY_CAPSULE; g.radius = r; g.half_height = half_height; return g;
  }
  static Geometry Plane() { Geometry g; g.type = GEOMETRY_PLANE; return g; }
  static Geometry Convex(ConvexMesh* m, const Vec& scale) {
    Geometry g; g.type = GEOMETRY_CONVEX; g.convex = m; g.scale = scale; return g;
  }
  static Geometry Triangles(TriangleMesh* m, const Vec& scale) {
    Geometry g; g.type = GEOMETRY_TRIANGLES; g.triangles = m; g.scale = scale; return g;
  }
};

// Four words that the world's filter reads for each new pair of actors; the
// engine keeps its collision group in word 0 and its ignore index in word 1.
struct FilterData {
  UInt word0 = 0, word1 = 0, word2 = 0, word3 = 0;
  Bool operator==(const FilterData&) const = default;
};

enum ShapeFlag : UInt {
  SHAPE_SIMULATION = 1,     // collides
  SHAPE_QUERY = 2,          // seen by scene queries
  SHAPE_TRIGGER = 4,        // reports overlaps without colliding
  SHAPE_VISUALIZATION = 8,  // kept only
};

enum ForceMode : Byte {
  FORCE_FORCE = 0,            // for the next step
  FORCE_IMPULSE = 1,
  FORCE_VELOCITY_CHANGE = 2,
  FORCE_ACCELERATION = 3,     // for the next step
};

// A rigid actor. Shapes are added before the actor joins a world or while it
// is in one (the body is rebuilt then). Velocities, forces, damping, mass,
// sleep, kinematic state and CCD belong to dynamic actors: on a static actor
// setters do nothing and getters answer zero (false).
class Actor {
 public:
  void release();  // leaves its world first, waking what touches it; its joints stop acting

  World* world() const;
  Bool isDynamic() const;
  Bool inWorld() const;

  // Shapes. addShape returns the shape's index, or -1 for a geometry that
  // can not be made (no mesh, a plane on a dynamic actor, sizes not above 0).
  // contact_offset becomes the shape's rounding where Bullet has one (boxes,
  // hulls); it is kept for every shape.
  Int addShape(const Geometry& geometry, const Matrix& local_pose, Flt contact_offset);
  Int shapes() const;
  // Another geometry and place for shape i. The mass, its centre and the
  // inertia stay as they are (updateMass computes them again when wanted);
  // false, with the shape unchanged, for a geometry that can not be made.
  Bool setShape(Int i, const Geometry& geometry, const Matrix& local_pose);
  const Geometry& shape(Int i) const;
  Matrix shapeLocalPose(Int i) const;
  Flt shapeContactOffset(Int i) const;

  // Whole-actor settings that stand for every shape.
  void material(Material* m);
  Material* material() const;
  void shapeFlags(UInt flags);  // ShapeFlag bits; new actors have simulation, query, visualization
  UInt shapeFlags() const;
  void simulationFilter(const FilterData& data);  // pairs are filtered again when it changes
  const FilterData& simulationFilter() const;
  void queryFilter(const FilterData& data);
  const FilterData& queryFilter() const;

  // The owner's values; queries and reports hand them back.
  void user(Ptr data);
  Ptr user() const;
  void name(Ptr data);
  Ptr name() const;

  void gravity(Bool on);
  Bool gravity() const;
  void dominance(Byte group);  // kept only
  Byte dominance() const;

  Matrix pose() const;
  void pose(const Matrix& m, Bool wake);  // a teleport: a kinematic actor gets no velocity from it
  Matrix massLocalPose() const;           // centre of mass and principal axes in the actor's frame

  // Mass. updateMass computes mass, centre and inertia from the shapes:
  // one density for all, or one per shape in shape order (triangle meshes
  // and planes weigh nothing; with no mass at all the mass is 1).
  Bool updateMass(Flt density);
  Bool updateMass(const Flt* densities, Int count);
  void mass(Flt m);  // keeps the inertia
  Flt mass() const;
  Vec inertia() const;  // about the principal axes

  void damping(Flt linear, Flt angular);  // per second: v' = v e^(-d t)
  Flt dampingLinear() const;
  Flt dampingAngular() const;

  void kinematic(Bool on);
  Bool kinematic() const;
  void kinematicTarget(const Matrix& m);  // reached by the next step, which derives the velocity
  Bool pendingTarget(Matrix& m) const;    // the target not yet reached; false when none

  void ccd(Bool on);
  Bool ccd() const;

  Vec linearVelocity() const;  // of the centre of mass
  Vec angularVelocity() const;
  void linearVelocity(const Vec& v, Bool wake);
  void angularVelocity(const Vec& v, Bool wake);
  void addForce(const Vec& f, ForceMode mode, Bool wake);
  void addForceAtPos(const Vec& f, const Vec& world_pos, ForceMode mode, Bool wake);

  // Sleep: an actor below the sleep threshold (kinetic energy per mass) for
  // a while stops; Bullet's test is on speeds, sqrt(2 threshold) for both.
  Bool sleeping() const;
  void wakeUp();
  void putToSleep();  // also stops it
  void sleepThreshold(Flt t);
  Flt sleepThreshold() const;

 protected:
  Actor() = default;
  ~Actor() = default;
};

/******************************************************************************/
// Joints

enum JointType : Byte { JOINT_FIXED, JOINT_REVOLUTE, JOINT_SPHERICAL };

// A joint between two actors, or an actor and the world (b null). Each side
// has a frame in its actor's space (the world's frame is in world space);
// the x axis is the joint axis.
//
// Fixed: lock masks choose what it holds. Linear bits 1, 2, 4 hold the
// position along the x, y, z axes of the second frame; angular bits 1, 2, 4
// hold the rotation about them. Both masks 7 hold all six.
// Revolute: turns about x; the limit keeps the angle of the second frame
// against the first (right-handed about x) within [lower, upper].
// Spherical: a cone about x (two half angles, about y and z), and a twist
// limit about x within [-twist, twist]; with neither it holds only its point.
struct Limit {
  Flt lower = 0, upper = 0;   // revolute angles; spherical: y and z half angles of the cone
  Flt twist = 0;              // spherical
  Flt restitution = 0;        // bounce off a revolute limit; kept for the others
  Flt contact_distance = 0;   // kept
};

class Joint {
 public:
  void release();

  JointType type() const;
  Actor* actor(Bool second) const;
  Bool broken() const;  // one of its actors was released

  Matrix localPose(Bool second) const;
  void localPose(Bool second, const Matrix& frame);

  void collision(Bool on);  // between its two actors; off when made
  Bool collision() const;

  void lockMasks(UInt linear, UInt angular);  // fixed joints
  UInt lockLinear() const;
  UInt lockAngular() const;

  // Revolute: lower/upper. Spherical: lower, upper (cone) and twist, each
  // part switched by its flag.
  void limit(const Limit& l, Bool cone_on, Bool twist_on);
  Bool limit(Limit& l) const;  // false when no limit is on

 protected:
  Joint() = default;
  ~Joint() = default;
};

/******************************************************************************/
// Scene queries

struct QueryHit {
  Actor* actor = nullptr;
  Int shape = -1;          // index in the actor
  Int face = -1;           // triangle of a triangle mesh, else -1
  Flt dist = 0;            // along the motion
  Vec pos = Vec(0);        // contact point
  Vec normal = Vec(0);     // surface normal at it
};

// Receiver of every hit of a query: `accept` is asked for each candidate
// actor before it is tested, `hit` gets each hit in the order found and
// stops the query by returning false.
class QueryReport {
 public:
  virtual ~QueryReport() = default;
  virtual Bool accept(Actor& actor) { return true; }
  virtual Bool hit(const QueryHit& hit) = 0;
};

// What a sweep moves: a sphere or a capsule (along x of its pose).
struct SweepShape {
  Flt radius = 0;
  Flt half_height = 0;  // 0: a sphere
};

/******************************************************************************/
// World

enum PairFlag : UInt {
  PAIR_SOLVE_CONTACT = 0x1,
  PAIR_NOTIFY_TOUCH_FOUND = 0x4,
  PAIR_NOTIFY_TOUCH_PERSISTS = 0x8,
  PAIR_NOTIFY_TOUCH_LOST = 0x10,
  PAIR_NOTIFY_CONTACT_POINTS = 0x200,
  PAIR_DETECT_DISCRETE = 0x400,
  PAIR_DETECT_CCD = 0x800,
};

enum TouchEvent : Byte { TOUCH_FOUND = 0, TOUCH_PERSISTS = 1, TOUCH_LOST = 2 };

struct ContactPoint {
  Vec pos, normal;  // normal from the second actor to the first
  Vec impulse;      // along the normal
};

// The world's callbacks, filled by the engine.
struct WorldDesc {
  Vec gravity = Vec(0, -9.8f, 0);

  // Run for each new pair of actors that may touch: false keeps them apart,
  // else `flags` (PairFlag bits) tell what the pair does and reports.
  Bool (*filter)(const FilterData& a, Bool trigger_a, const FilterData& b, Bool trigger_b, UInt& flags) = nullptr;

  // Reports, delivered at the end of each step. A contact report comes for
  // each pair whose flags ask for the event; points (with their impulses)
  // only with PAIR_NOTIFY_CONTACT_POINTS on a pair that is solved, none for
  // a lost touch. Pairs of an actor that left the world are dropped without
  // a report.
  void (*contact)(Actor& a, Actor& b, TouchEvent event, const ContactPoint* points, Int count, Ptr user) = nullptr;
  void (*trigger)(Actor& trigger, Actor& other, TouchEvent event, Ptr user) = nullptr;
  Ptr user = nullptr;
};

class World {
 public:
  // Null when the world can not be made; cause then tells why.
  static World* Create(const WorldDesc& desc, const Char8** cause = nullptr);
  void release();  // what it made leaves it (see above)

  void gravity(const Vec& g);
  Vec gravity() const;

  // One step of dt seconds, then the reports. Kinematic targets are
  // reached and forgotten; forces of the force modes are used up.
  void simulate(Flt dt);
  // Contact and trigger reports cost a walk over the touching pairs after
  // every step: the engine switches them on only while it listens.
  void reports(Bool contacts, Bool triggers);

  Actor* createStatic(const Matrix& pose);
  Actor* createDynamic(const Matrix& pose);
  void add(Actor& actor);                         // joins the simulation
  void remove(Actor& actor, Bool wake_touching);  // leaves it, keeps everything

  // An aggregate groups actors; without self collision its members never
  // touch each other.
  Aggregate* createAggregate(Int max_actors, Bool self_collision);
  void add(Aggregate& aggregate);  // its actors join the simulation

  // Joints; a frame is in its actor's space (b null: world space). Null
  // when neither actor is dynamic or an actor belongs to another world.
  Joint* createFixed(Actor& a, const Matrix& frame_a, Actor* b, const Matrix& frame_b);
  Joint* createRevolute(Actor& a, const Matrix& frame_a, Actor* b, const Matrix& frame_b);
  Joint* createSpherical(Actor& a, const Matrix& frame_a, Actor* b, const Matrix& frame_b);

  // Queries against the shapes with the query flag whose query filter word
  // 0 shares a bit with groups. The closest forms fill hit (when given) with
  // the nearest hit; with a null hit they stop at the first. A report may
  // start another query, and several threads may query at once while none
  // changes the world. A motion of no length finds nothing.
  Bool raycast(const Vec& pos, const Vec& dir, Flt length, UInt groups, QueryHit* hit);
  void raycast(const Vec& pos, const Vec& dir, Flt length, UInt groups, QueryReport& report);
  Bool sweep(const SweepShape& shape, const Matrix& pose, const Vec& dir, Flt length, UInt groups, QueryHit* hit);
  void sweep(const SweepShape& shape, const Matrix& pose, const Vec& dir, Flt length, UInt groups, QueryReport& report);

  Int actors() const;  // in the simulation
  Int steps() const;   // simulated so far

 protected:
  World() = default;
  ~World() = default;
};

class Aggregate {
 public:
  void release();  // its actors leave the aggregate (and stay in the world)
  Bool add(Actor& actor);  // false when full or the actor is in another aggregate
  Int actors() const;
  Bool selfCollision() const;

 protected:
  Aggregate() = default;
  ~Aggregate() = default;
};

} // namespace ZR::SysPhys
