#pragma once
// Actor: the engine's handle on one rigid actor of the physics layer: static,
// dynamic or kinematic, made of one or more shapes, in the one physics world.
// It is built from a basic shape (ball, box, oriented box, capsule, tube,
// plane), from a physical body (or one of its parts), or from a list of
// shapes; its shapes get the default material, the skin width as contact
// offset and collision group 0 until the owner says otherwise.
//
// Density decides the kind: with density above 0 (or when kinematic) the
// actor is dynamic and weighs density times the volume of its shapes; a
// kinematic actor with density 0 or less weighs as density 1. Triangle meshes
// and planes make an actor static (unless kinematic).
//
// Properties do nothing (getters answer the stated default) without a layer
// actor, or without a dynamic one where they need it. Creation, deletion,
// ignore indexes and lock joints take the physics lock; the property
// operations do not: they run on the thread of the world's update.
//
// Save record: var version 0, then 99 bytes:
//    0  u8   collision group        1  u8  dominance group     2  u8  0
//    3  u32  user value (0 for null, else its low 32 bits; never applied on load)
//    7  u32  flags: 1 x, 2 y, 4 z locked, 8 rotation locked, 0x10 kinematic,
//            0x20 gravity, 0x40 ray, 0x80 collision, 0x100 trigger,
//            0x200 sleeping, 0x400 continuous collision detection
//   11  Flt  mass   15 Flt linear damping   19 Flt angular damping
//   23  Flt  sleep threshold
//   27  Vec  linear velocity        39  Vec angular velocity
//   51  Matrix pose (12 Flt); locked axes come from the lock's anchor

#include "core/mem_c.h"
#include "core/mem_s.h"
#include "math/shape.h"
#include "world/physics/joint.h"

namespace ZR {

class File;
class PhysicsMaterial;
struct PhysBody;
struct PhysHit;
struct PhysMesh;
struct PhysPart;
namespace SysPhys { class Actor; class ConvexMesh; class TriangleMesh; }

// The density rule used everywhere: kinematic: 1 for d <= 0, else d; not
// kinematic: 0 for d < 0, else d.
Flt ActorDensity(Flt d, Bool kinematic);

// Shapes from which one multi-shape actor is built. Its mesh references are
// released when the list is deleted.
struct ActorShapes {
  struct Basic { Flt density; Shape shape; };
  struct Convex { Flt density; Vec scale; SysPhys::ConvexMesh* mesh; };
  struct Triangles { Flt density; Vec scale; SysPhys::TriangleMesh* mesh; };

  Memc<Basic> shapes;
  Memc<Convex> convexes;
  Memc<Triangles> triangle_meshes;
  Memc<PhysMesh*> phys_meshes;  // counted, for the two mesh lists

  ActorShapes() = default;
  ~ActorShapes() { del(); }
  ActorShapes(const ActorShapes&) = delete;
  ActorShapes& operator=(const ActorShapes&) = delete;

  ActorShapes& del();
  Bool empty() const { return !shapes.elms() && !convexes.elms() && !triangle_meshes.elms(); }
};

// Fills a shape list and carries the material the actor will get.
struct ActorShapesBuilder {
  ActorShapes& list;
  PhysicsMaterial* material = nullptr;

  explicit ActorShapesBuilder(ActorShapes& list) : list(list) {}

  // Box, oriented box, ball and capsule with the density; a plane with 0 (it
  // makes the actor static); a tube as four boxes about as heavy; others not.
  ActorShapesBuilder& add(const Shape& shape, Flt density = 1);
  // Every part of a body at the scale; the body's material when none is set yet.
  ActorShapesBuilder& add(const PhysBody& body, const Vec& scale = Vec(1));
};

class Actor {
 public:
  SysPhys::Actor* actor = nullptr;    // null: no actor
  SysPhys::Actor* dynamic = nullptr;  // the same when it is dynamic
  Mems<PhysMesh*> meshes;             // counted meshes its shapes use
  Int ignore_index = 0;               // 1..1023 in the ignore matrix, 0 none
  Joint lock;                         // the axis locks; empty while nothing is locked

  Actor() = default;
  ~Actor() { del(); }
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  // Creation. Each deletes the current actor first. An anchor becomes the
  // actor's origin (the shape keeps its place); without one the origin is
  // the shape's centre. The create forms are fatal when they fail.
  Actor& create(const Ball& ball, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Actor& create(const Capsule& capsule, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Actor& create(const PhysBody& phys, Flt density = 1, const Vec& scale = Vec(1), Bool kinematic = false);
  Bool createTry(const Ball& ball, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Bool createTry(const Box& box, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Bool createTry(const OrientedBox& obox, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Bool createTry(const Capsule& capsule, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Bool createTry(const Tube& tube, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Bool createTry(const Plane& plane);
  Bool createTry(const Shape& shape, Flt density = 1, const Vec* anchor = nullptr, Bool kinematic = false);
  Bool createTry(const PhysPart& part, Flt density = 1, const Vec& scale = Vec(1), Bool kinematic = false);
  Bool createTry(const PhysBody& phys, Flt density = 1, const Vec& scale = Vec(1), Bool kinematic = false);
  Bool createTry(ActorShapesBuilder& shapes, Flt density = 1, Bool kinematic = false);
  Actor& del();

  // Collision: group 0..31 (others ignored), pairs of actors that ignore
  // each other, participation in collisions, queries and triggers.
  Actor& group(Byte group);
  Byte group() const;  // 0 without a shape
  Actor& dominance(Byte d);
  Byte dominance() const;
  Actor& ignore(Actor& other, Bool ignore = true);
  Bool ignored(const PhysHit& hit) const;
  Actor& ray(Bool on);
  Bool ray() const;
  Actor& collision(Bool on);
  Bool collision() const;
  Actor& trigger(Bool on);
  Bool trigger() const;

  // Motion state.
  Actor& kinematic(Bool on);  // switching it off wakes the actor
  Bool kinematic() const;
  Actor& gravity(Bool on);    // switching it on wakes the actor
  Bool gravity() const;       // true without actor
  Actor& sleep(Bool on);      // to sleep, or woken
  Bool sleep() const;
  Actor& sleepThreshold(Flt t);
  Flt sleepThreshold() const;
  Actor& ccd(Bool on);
  Bool ccd() const;

  // Mass and motion.
  Actor& mass(Flt m);  // at least 3.5e-5
  Flt mass() const;
  Actor& dampingLinear(Flt d);
  Actor& dampingAngular(Flt d);
  Flt dampingLinear() const;
  Flt dampingAngular() const;
  Actor& material(PhysicsMaterial* m);  // null: the default; a new density scales the mass
  Actor& vel(const Vec& v);
  Vec vel() const;
  Actor& angVel(const Vec& v);
  Vec angVel() const;
  // Forces act on dynamic actors that are not kinematic. A force is given
  // over the time simulated in the last frame (`Physics.stepped_time`).
  Actor& addForce(const Vec& force);
  Actor& addForce(const Vec& force, const Vec& pos);
  Actor& addImpulse(const Vec& impulse, const Vec& pos);
  Actor& addVel(const Vec& vel);
  Vec massCenterW() const;

  // Pose: the owner's frame; setters teleport and wake.
  Actor& matrix(const Matrix& m);
  Matrix matrix() const;  // identity without actor
  Actor& pos(const Vec& p);
  Vec pos() const;
  Matrix3 orn() const;
  Actor& kinematicMatrix(const Matrix& m);  // reached by the next simulation step
  Actor& kinematicPos(const Vec& p);

  // Axis locks hold the actor where it is when they are switched on.
  Actor& lockPosX(Bool on);
  Actor& lockPosZ(Bool on);
  Actor& lockRot(Bool on);
  Bool posLocked() const;

  // The owning object and the owner's value, handed back by hits and contacts.
  Actor& obj(Ptr obj);
  Ptr obj() const;
  Actor& user(Ptr user);
  Ptr user() const;

  // The save record. The actor must be created (from its body) before load.
  Bool save(File& f) const;
  Bool load(File& f);

 private:
  Bool createRigid(Bool dynamic, Bool kinematic, const Vec& pos);
  Bool createSingle(const Shape& shape, Flt density, const Vec* anchor, Bool kinematic);
  Bool addShape(const Shape& shape, const Vec& offset);
  Bool finishSingle(Flt density, Bool kinematic, PhysicsMaterial* material);
  Bool apply(PhysicsMaterial& m);
  void lockAxes(UInt linear, UInt angular, Bool on);
};
template <> struct IsRelocatable<Actor> : std::true_type {};

} // namespace ZR
