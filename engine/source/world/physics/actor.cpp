// Actors: creation from shapes, parts, bodies and shape lists, their
// properties, axis locks and the save record.
//
// Sections: shape lists, creation, failure texts, properties, axis locks, record.

#include "world/physics/actor.h"

#include <cmath>
#include <cstring>

#include "core/exit.h"
#include "core/file.h"
#include "core/mem_t.h"
#include "world/physics/physics.h"

namespace ZR {

using SysPhys::Geometry;

// Each density factor passes through here before the factors are multiplied. For a kinematic actor
// a zero or negative factor becomes 1, so that it cannot wipe out the product and leave the body
// without mass. For other actors a negative factor becomes 0, which later selects a static actor.
// Density 0 with a part density of 2 thus gives 1 * 2 = 2 when kinematic and 0 * 2 = 0 otherwise.
Flt ActorDensity(Flt d, Bool kinematic) {
  if (kinematic) return (d <= 0) ? 1 : d;
  return (d < 0) ? 0 : d;
}

// The tolerance lets a scale that is 1 up to rounding count as none, so callers can use the shape
// as it is instead of a scaled copy.
static Bool Unscaled(const Vec& s) { return Equal(s, Vec(1), 3.5e-5f); }

/******************************************************************************/
// Shape lists

ActorShapes& ActorShapes::del() {
  // Gives back the one reference per entry that the builder's add took. The convex and triangle
  // lists hold raw pointers that belong to these meshes, so they must not be used once this loop
  // has run.
  for (Int i = phys_meshes.elms() - 1; i >= 0; --i) PhysMesh::release(phys_meshes[i]);
  phys_meshes.del();
  shapes.del();
  convexes.del();
  triangle_meshes.del();
  return *this;
}

// A tube as four overlapping boxes turned by an eighth of a half turn each;
// 0.3927 each, so that together they weigh about as much as the tube.
static void AddTube(Memc<ActorShapes::Basic>& shapes, const Tube& tube, Flt density) {
  // The box corners lie at half_side * sqrt(2) = r, on the tube's surface. One box has a volume of
  // (2 * half_side)^2 * h = 2 * r^2 * h, and four of them at 0.3927 weigh 3.1416 * r^2 * h, which
  // is the tube's volume.
  const Flt half_side = tube.r / std::sqrt(2.0f);
  Box box(Vec(-half_side, -tube.h * 0.5f, -half_side), Vec(half_side, tube.h * 0.5f, half_side));
  Matrix m;
  m.setPosUp(tube.pos, tube.up);
  for (Int i = 0; i < 4; ++i) {
    shapes.New() = {density * 0.3927f, Shape(OrientedBox(box, m))};
    // A square cross-section repeats every 90 degrees, so boxes at 0, 22.5, 45 and 67.5 degrees
    // spread their sixteen corners evenly round the circle.
    m.orn().rotate(tube.up, PI / 8);
  }
}

// Basic shapes are stored with their density, still in the coordinates they came in; createTry
// works out their place in the actor. Kinds that are not handled here are dropped without a sign
// to the caller.
ActorShapesBuilder& ActorShapesBuilder::add(const Shape& shape, Flt density) {
  switch (shape.kind) {
    case SHAPE_BOX:
    case SHAPE_OBOX:
    case SHAPE_BALL:
    case SHAPE_CAPSULE: list.shapes.New() = {density, shape}; break;
    // A plane has no volume, so it enters with density 0. That also makes the whole actor static
    // in createTry, unless it is created as kinematic.
    case SHAPE_PLANE: list.shapes.New() = {0, shape}; break;
    case SHAPE_TUBE: AddTube(list.shapes, shape.tube, density); break;
    default: break;
  }
  return *this;
}

// Appends the parts of a body, and can be called for several bodies in turn. Negative densities
// count as 0, and the part's density scales the body's: 0.5 in a body of 1000 gives 500.
ActorShapesBuilder& ActorShapesBuilder::add(const PhysBody& body, const Vec& scale) {
  // The first material met stays: bodies added later do not replace it.
  if (!material) material = body.material;
  Flt body_density = Max(body.finalDensity(), 0.0f);
  Bool unscaled = Unscaled(scale);
  for (const PhysPart& part : body.parts) {
    Flt d = Max(part.density, 0.0f) * body_density;
    switch (part.type) {
      case PHYS_SHAPE: add(unscaled ? part.shape : part.shape * scale, d); break;
      case PHYS_CONVEX:
      case PHYS_MESH:
        if (!part.mesh) break;
        // The px_ pointers are read only after this call, which is what prepares them; a part
        // whose pointer is still null afterwards is left out.
        part.mesh->createPhysX();
        if (part.type == PHYS_CONVEX && part.mesh->px_convex) {
          list.convexes.New() = {d, scale, part.mesh->px_convex};
        } else if (part.type == PHYS_MESH && part.mesh->px_mesh) {
          list.triangle_meshes.New() = {d, scale, part.mesh->px_mesh};
        } else {
          break;
        }
        // Reached only when an entry was stored above. The entry's pointer belongs to the mesh, so
        // the list takes a reference to keep it alive until ActorShapes::del releases it.
        PhysMesh::addRef(part.mesh);
        list.phys_meshes.New() = part.mesh;
        break;
      default: break;
    }
  }
  return *this;
}

/******************************************************************************/
// Creation

Actor& Actor::del() {
  if (actor) {
    WriteLockGuard guard(Physics.lock);
    lock.del();
    // An actor that outlived its world holds no index of the world of now.
    Bool live = Physx.created() && actor->world() == Physx.world;
    if (ignore_index && live) {
      // The pairs stored under this index are cleared before the index is given back; otherwise
      // the next actor to receive it would inherit them.
      Physx.clearIndex(ignore_index);
      Physx.ignore_indices.release(UInt(ignore_index));
    }
    ignore_index = 0;
    actor->release();  // also after its world went: the layer keeps it until then
    actor = dynamic = nullptr;
  }
  for (Int i = meshes.elms() - 1; i >= 0; --i) PhysMesh::release(meshes[i]);
  meshes.del();
  return *this;
}

// A kinematic actor is made through createDynamic even when its density is 0. For a static actor
// `dynamic` stays null, and the property methods rely on that to skip whatever only a moving body
// has.
Bool Actor::createRigid(Bool is_dynamic, Bool kinematic, const Vec& pos) {
  Matrix pose;
  pose.setPos(pos);
  if (!is_dynamic && !kinematic) {
    actor = Physx.world->createStatic(pose);
  } else {
    actor = dynamic = Physx.world->createDynamic(pose);
    if (kinematic) dynamic->kinematic(true);
  }
  return actor != nullptr;
}

// One basic shape at offset in the actor's frame (a plane at its own place).
Bool Actor::addShape(const Shape& s, const Vec& offset) {
  Matrix local;
  Geometry g;
  switch (s.kind) {
    case SHAPE_BALL:
      g = Geometry::Sphere(s.ball.r);
      local.setPos(offset);
      break;
    case SHAPE_BOX:
      g = Geometry::Box(s.box.size() * 0.5f);
      local.setPos(offset);
      break;
    case SHAPE_OBOX:
      g = Geometry::Box(s.obox.box.size() * 0.5f);
      // Only the orientation comes from the box's matrix; the translation is the offset, which
      // callers work out from the box's centre.
      local = Matrix(s.obox.matrix.orn(), offset);
      break;
    case SHAPE_CAPSULE:
      // The shape's height includes both round ends, while the geometry takes half the length of
      // the straight part: h = 2 and r = 0.5 give 1 - 0.5 = 0.5. The geometry's axis is its x
      // axis, hence setPosRight with the capsule's up.
      g = Geometry::Capsule(s.capsule.r, s.capsule.h * 0.5f - s.capsule.r);
      local.setPosRight(offset, s.capsule.up);
      break;
    case SHAPE_PLANE:
      g = Geometry::Plane();
      local.setPosRight(s.plane.pos, s.plane.normal);
      break;
    default: return false;
  }
  return actor->addShape(g, local, Physics.skin_width) >= 0;
}

// The place of a basic shape: its centre.
static Vec ShapeCentre(const Shape& s) {
  switch (s.kind) {
    case SHAPE_BALL: return s.ball.pos;
    case SHAPE_BOX: return s.box.center();
    case SHAPE_OBOX: return s.obox.center();
    case SHAPE_CAPSULE: return s.capsule.pos;
    default: return Vec(0);
  }
}

// The last steps for an actor with one shape. Mass, filter words and material are set before the
// actor enters the world, so the scene never holds it half set up. A null material means the
// default one.
Bool Actor::finishSingle(Flt density, Bool kinematic, PhysicsMaterial* m) {
  if (dynamic) dynamic->updateMass(ActorDensity(density, kinematic));
  group(0);
  apply(m ? *m : Physics.material_default);
  Physx.world->add(*actor);
  return true;
}

// Ball, box, oriented box and capsule alike.
Bool Actor::createSingle(const Shape& s, Flt density, const Vec* anchor, Bool kinematic) {
  WriteLockGuard guard(Physics.lock);
  del();
  if (Physx.created()) {
    Vec centre = ShapeCentre(s), origin = anchor ? *anchor : centre;
    if (createRigid(density > 0, kinematic, origin) && addShape(s, anchor ? centre - *anchor : Vec(0)))
      return finishSingle(density, kinematic, nullptr);
  }
  // Reached when physics does not exist, or when the body or its shape was refused; whatever was
  // built so far is removed, so failure leaves an empty actor.
  del();
  return false;
}

Bool Actor::createTry(const Ball& ball, Flt density, const Vec* anchor, Bool kinematic) {
  return createSingle(Shape(ball), density, anchor, kinematic);
}
Bool Actor::createTry(const Box& box, Flt density, const Vec* anchor, Bool kinematic) {
  return createSingle(Shape(box), density, anchor, kinematic);
}
Bool Actor::createTry(const OrientedBox& obox, Flt density, const Vec* anchor, Bool kinematic) {
  return createSingle(Shape(obox), density, anchor, kinematic);
}
Bool Actor::createTry(const Capsule& capsule, Flt density, const Vec* anchor, Bool kinematic) {
  return createSingle(Shape(capsule), density, anchor, kinematic);
}

// Density 0 and no kinematic flag make a static actor. Its origin is the world's, and the shape's
// local pose carries the plane's position and normal.
Bool Actor::createTry(const Plane& plane) {
  WriteLockGuard guard(Physics.lock);
  del();
  if (Physx.created() && createRigid(false, false, Vec(0)) && addShape(Shape(plane), Vec(0)))
    return finishSingle(0, false, nullptr);
  del();
  return false;
}

// The boxes are built relative to the origin, the actor is created at zero, and it is then moved
// into place. The list gets density 1 because the real density is applied as a factor in the list
// form: for density 2 each box ends up with 0.3927 * 2 = 0.7854.
Bool Actor::createTry(const Tube& tube, Flt density, const Vec* anchor, Bool kinematic) {
  Vec origin = anchor ? *anchor : tube.pos;
  Tube moved = tube;
  moved.pos -= origin;
  ActorShapes list;
  ActorShapesBuilder builder(list);
  builder.add(Shape(moved), 1);
  if (!createTry(builder, density, kinematic)) return false;
  pos(origin);
  return true;
}

Bool Actor::createTry(const Shape& shape, Flt density, const Vec* anchor, Bool kinematic) {
  switch (shape.kind) {
    // An empty shape succeeds with no actor behind it, so true from createTry does not mean that
    // `actor` is set.
    case SHAPE_NONE: del(); return true;
    case SHAPE_BOX: return createTry(shape.box, density, anchor, kinematic);
    case SHAPE_OBOX: return createTry(shape.obox, density, anchor, kinematic);
    case SHAPE_BALL: return createTry(shape.ball, density, anchor, kinematic);
    case SHAPE_CAPSULE: return createTry(shape.capsule, density, anchor, kinematic);
    case SHAPE_TUBE: return createTry(shape.tube, density, anchor, kinematic);
    case SHAPE_PLANE: return createTry(shape.plane);
    default: del(); return false;
  }
}

// The part's frame is the actor's frame: the actor is created at the origin, and a basic shape
// keeps its own place through the zero anchor. The density is a product of two factors, so 2 and
// 0.5 give 1.
Bool Actor::createTry(const PhysPart& part, Flt density, const Vec& scale, Bool kinematic) {
  Flt d = ActorDensity(density, kinematic) * ActorDensity(part.density, kinematic);
  switch (part.type) {
    case PHYS_NONE: del(); return true;
    case PHYS_SHAPE: {
      Vec zero(0);
      return createTry(Unscaled(scale) ? part.shape : part.shape * scale, d, &zero, kinematic);
    }
    case PHYS_CONVEX:
    case PHYS_MESH: {
      WriteLockGuard guard(Physics.lock);
      del();
      part.createPhysX();
      PhysMesh* mesh = part.mesh;
      Bool convex = part.type == PHYS_CONVEX;
      if (Physx.created() && mesh && (convex ? mesh->px_convex != nullptr : mesh->px_mesh != nullptr) &&
          createRigid(convex && d > 0, kinematic, Vec(0))) {
        Geometry g = convex ? Geometry::Convex(mesh->px_convex, scale) : Geometry::Triangles(mesh->px_mesh, scale);
        if (actor->addShape(g, MatrixIdentity, Physics.skin_width) >= 0) {
          // The actor's shape uses the mesh's data, so the actor holds its own reference, which
          // del releases.
          PhysMesh::addRef(mesh);
          meshes.setNum(1);
          meshes[0] = mesh;
          return finishSingle(d, kinematic, nullptr);
        }
      }
      del();
      return false;
    }
  }
  del();
  return false;
}

Bool Actor::createTry(const PhysBody& phys, Flt density, const Vec& scale, Bool kinematic) {
  if (!phys.parts.elms()) {
    del();
    return true;
  }
  if (phys.parts.elms() == 1) {
    // A single part skips the list. The body's density joins the product here, because the part
    // form multiplies in only the part's own density.
    if (!createTry(phys.parts[0], ActorDensity(density, kinematic) * ActorDensity(phys.finalDensity(), kinematic), scale,
                   kinematic))
      return false;
    // The part form has already applied the default material, which the body's own replaces here.
    // The check is needed because a part of type PHYS_NONE succeeds without an actor.
    if (actor) apply(phys.material ? *phys.material : Physics.material_default);
    return true;
  }
  ActorShapes list;
  ActorShapesBuilder builder(list);
  builder.add(phys, scale);
  return createTry(builder, density, kinematic);
}

// Creates one actor at the origin from all shapes in the list. An empty list succeeds without an
// actor. The builder is only read, and the list keeps its own mesh references.
Bool Actor::createTry(ActorShapesBuilder& builder, Flt density, Bool kinematic) {
  WriteLockGuard guard(Physics.lock);
  del();
  const ActorShapes& list = builder.list;
  if (list.empty()) return true;
  if (!Physx.created()) return false;
  // One entry with zero density, such as a plane, or any triangle mesh makes the whole actor
  // static. Being kinematic overrides this in createRigid.
  Bool is_dynamic = density > 0 && !list.triangle_meshes.elms();
  for (const ActorShapes::Basic& s : list.shapes) is_dynamic &= s.density > 0;
  for (const ActorShapes::Convex& c : list.convexes) is_dynamic &= c.density > 0;
  // Gets one entry per shape, in the order in which the three loops add the shapes, since
  // updateMass receives it as a plain array. A new kind of shape must keep both orders the same.
  Memt<Flt> densities;
  Bool ok = createRigid(is_dynamic, kinematic, Vec(0));
  Flt actor_density = ActorDensity(density, kinematic);
  for (const ActorShapes::Basic& s : list.shapes) {
    // Also covers a failed createRigid, in which case `actor` is null and must not be touched.
    if (!ok) break;
    ok = addShape(s.shape, ShapeCentre(s.shape));
    densities.New() = ActorDensity(s.density, kinematic) * actor_density;
  }
  for (const ActorShapes::Convex& c : list.convexes) {
    if (!ok) break;
    ok = actor->addShape(Geometry::Convex(c.mesh, c.scale), MatrixIdentity, Physics.skin_width) >= 0;
    densities.New() = ActorDensity(c.density, kinematic) * actor_density;
  }
  for (const ActorShapes::Triangles& t : list.triangle_meshes) {
    if (!ok) break;
    ok = actor->addShape(Geometry::Triangles(t.mesh, t.scale), MatrixIdentity, Physics.skin_width) >= 0;
    densities.New() = ActorDensity(t.density, kinematic) * actor_density;
  }
  if (!ok) {
    del();
    return false;
  }
  // The actor takes references of its own, so the caller may destroy the list as soon as this
  // returns, as the tube and body forms do.
  meshes.setNum(list.phys_meshes.elms());
  for (Int i = 0; i < meshes.elms(); ++i) {
    meshes[i] = list.phys_meshes[i];
    PhysMesh::addRef(meshes[i]);
  }
  if (dynamic) dynamic->updateMass(densities.data(), densities.elms());
  group(0);
  apply(builder.material ? *builder.material : Physics.material_default);
  Physx.world->add(*actor);
  return true;
}

/******************************************************************************/
// Failure texts of the required forms

[[noreturn]] static void NoPhysics() { Exit(u"Attempting to create an actor without creating Physics first."); }

// For callers that cannot go on without the actor: it returns only on success and otherwise ends
// in Exit with the arguments in the message. Use createTry where failure is to be handled.
Actor& Actor::create(const Ball& ball, Flt density, const Vec* anchor, Bool kinematic) {
  if (createTry(ball, density, anchor, kinematic)) return *this;
  if (!Physics.created()) NoPhysics();
  Exit(Str("Can't create actor:\nActor.create(Ball &ball, Flt density, Vec *anchor, Bool kinematic);\nball = ") +
       "Radius: " + ball.r + ", Pos: " + ball.pos.asText() + "\ndensity = " + density + "\nkinematic = " + kinematic);
}

Actor& Actor::create(const Capsule& capsule, Flt density, const Vec* anchor, Bool kinematic) {
  if (createTry(capsule, density, anchor, kinematic)) return *this;
  if (!Physics.created()) NoPhysics();
  Exit(Str("Can't create actor:\nActor.create(Capsule &capsule, Flt density, Vec *anchor, Bool kinematic);\ncapsule = ") +
       "Radius: " + capsule.r + ", Height: " + capsule.h + ", Pos: " + capsule.pos.asText() + ", Up: " +
       capsule.up.asText() + "\ndensity = " + density + "\nkinematic = " + kinematic);
}

Actor& Actor::create(const PhysBody& phys, Flt density, const Vec& scale, Bool kinematic) {
  if (createTry(phys, density, scale, kinematic)) return *this;
  if (!Physics.created()) NoPhysics();
  CChar* name = PhysBodies.name(&phys);
  Str quoted = Str("\"") + (name ? name : u"") + "\"";
  // Goes from the last part backwards and reports the first convex or mesh part it meets, as Exit
  // does not return. Bodies made only of basic shapes get the general text below.
  for (Int i = phys.parts.elms() - 1; i >= 0; --i) {
    const PhysPart& part = phys.parts[i];
    if (part.type != PHYS_CONVEX && part.type != PHYS_MESH) continue;
    const PhysMesh* m = part.mesh;
    auto yes = [](Bool b) { return b ? "Yes\n" : "No\n"; };
    Exit(Str("Can't create actor from ") + (part.type == PHYS_CONVEX ? "PHYS_CONVEX" : "PHYS_MESH") +
         " physical body.\nPhysics Engine Used: Bullet\nUniversal Data Available: " + yes(m && m->base) +
         "PhysX Data Available: " + yes(m && m->physx_data.elms()) + "Bullet Data Available: " +
         yes(m && m->bullet_data) + "PhysX Mesh Available: " +
         yes(m && (part.type == PHYS_CONVEX ? m->px_convex != nullptr : m->px_mesh != nullptr)) + "PhysBody file: " +
         quoted);
  }
  Exit(Str("Can't create actor:\nActor.create(PhysBody &phys, Flt density, C Vec &scale, Bool kinematic);\ndensity = ") +
       density + "\nscale = " + scale.asText() + "\nkinematic = " + kinematic + "\nphys = " + quoted);
}

/******************************************************************************/
// Properties
//
// The changes that move an actor in the scene's broadphase (its group and
// shape flags refilter it, kinematic takes it out and puts it back, a pose
// moves its bounds) take the physics lock for writing, as creation does:
// other threads query the scene while the world's thread changes actors
// (the sound engine asks whether sounds are blocked), and a query walking
// the broadphase while it is rebuilt reads freed nodes. The other property
// setters touch only the body and go without the lock.

Actor& Actor::group(Byte g) {
  if (!actor || g >= PhysGroups) return *this;
  WriteLockGuard guard(Physics.lock);
  SysPhys::FilterData sim, query;
  sim.word0 = g;
  sim.word1 = UInt(ignore_index);
  sim.word2 = (dynamic && dynamic->ccd()) ? (SysPhys::PAIR_DETECT_CCD | SysPhys::PAIR_SOLVE_CONTACT) : 0;
  // Queries see the group as a bit, while the simulation filter holds its number: group 3 gives 1
  // << 3 = 8.
  query.word0 = 1u << g;
  actor->simulationFilter(sim);
  actor->queryFilter(query);
  return *this;
}

Byte Actor::group() const { return (actor && actor->shapes()) ? Byte(actor->simulationFilter().word0) : 0; }

Actor& Actor::dominance(Byte d) {
  if (actor) actor->dominance(d);
  return *this;
}
Byte Actor::dominance() const { return actor ? actor->dominance() : 0; }

// Pairs are stored by small indexes, which an actor gets the first time it ignores another; 0
// means it has none. Turning a pair off never hands out an index, and an index stays with its
// actor until del. If either actor is without one, the call changes nothing.
Actor& Actor::ignore(Actor& other, Bool on) {
  if (!actor || !other.actor || &other == this) return *this;
  if (on && (!ignore_index || !other.ignore_index)) {
    WriteLockGuard guard(Physics.lock);
    if (Physx.created())
      for (Actor* a : {this, &other}) {
        if (a->ignore_index) continue;
        Int index = Physx.ignore_indices.New();
        if (index >= PhysIgnoreIndexes) {  // all in use: this actor stays without one
          Physx.ignore_indices.release(UInt(index));
          continue;
        }
        a->ignore_index = index;
        a->group(a->group());  // word 1 carries it
      }
  }
  if (ignore_index && other.ignore_index) Physx.ignorePair(ignore_index, other.ignore_index, on);
  return *this;
}

Bool Actor::ignored(const PhysHit& hit) const { return actor && hit.actor && PhysicsClass::ignored(actor, hit.actor); }

static UInt Flags(const SysPhys::Actor* a) { return (a && a->shapes()) ? a->shapeFlags() : 0; }

static void SetFlags(SysPhys::Actor* a, UInt clear, UInt set) {
  if (!a) return;
  WriteLockGuard guard(Physics.lock);
  // Bits are cleared first and then set, so a bit in both masks ends up set. The setters use this
  // by clearing their own flag in either case and setting it again only when on.
  a->shapeFlags((a->shapeFlags() & ~clear) | set);
}

static constexpr UInt FlagSimulation = SysPhys::SHAPE_SIMULATION, FlagQuery = SysPhys::SHAPE_QUERY,
                      FlagTrigger = SysPhys::SHAPE_TRIGGER;

Actor& Actor::ray(Bool on) {
  SetFlags(actor, FlagQuery, on ? FlagQuery : 0);
  return *this;
}
Bool Actor::ray() const { return Flags(actor) & FlagQuery; }

// Simulation and trigger exclude each other, so turning one on clears the other. Turning collision
// off leaves the trigger flag alone, and trigger(false) does not bring collision back.
Actor& Actor::collision(Bool on) {
  SetFlags(actor, FlagSimulation | (on ? FlagTrigger : 0), on ? FlagSimulation : 0);
  return *this;
}
Bool Actor::collision() const { return Flags(actor) & FlagSimulation; }

Actor& Actor::trigger(Bool on) {
  SetFlags(actor, FlagTrigger | (on ? FlagSimulation : 0), on ? FlagTrigger : 0);
  return *this;
}
Bool Actor::trigger() const { return Flags(actor) & FlagTrigger; }

Actor& Actor::kinematic(Bool on) {
  // The comparison avoids taking the actor out of the scene and putting it back when nothing
  // changes. A body that stops being kinematic is woken, so that it starts to move under forces at
  // once.
  if (dynamic && dynamic->kinematic() != on) {
    WriteLockGuard guard(Physics.lock);
    dynamic->kinematic(on);
    if (!on) dynamic->wakeUp();
  }
  return *this;
}
Bool Actor::kinematic() const { return dynamic && dynamic->kinematic(); }

Actor& Actor::gravity(Bool on) {
  if (actor && actor->gravity() != on) {
    actor->gravity(on);
    if (on && dynamic) dynamic->wakeUp();
  }
  return *this;
}
// Without an actor gravity counts as on, so an empty actor is saved with the gravity flag set.
Bool Actor::gravity() const { return actor ? actor->gravity() : true; }

Actor& Actor::sleep(Bool on) {
  if (dynamic) on ? dynamic->putToSleep() : dynamic->wakeUp();
  return *this;
}
Bool Actor::sleep() const { return dynamic && dynamic->sleeping(); }

Actor& Actor::sleepThreshold(Flt t) {
  if (dynamic) dynamic->sleepThreshold(t);
  return *this;
}
Flt Actor::sleepThreshold() const { return dynamic ? dynamic->sleepThreshold() : 0; }

Actor& Actor::ccd(Bool on) {
  if (dynamic) {
    dynamic->ccd(on);
    group(group());  // word 2 follows
  }
  return *this;
}
Bool Actor::ccd() const { return dynamic && dynamic->ccd(); }

Actor& Actor::mass(Flt m) {
  // The lower bound keeps zero and negative values from reaching the body.
  if (dynamic) dynamic->mass(Max(m, 3.5e-5f));
  return *this;
}
Flt Actor::mass() const { return dynamic ? dynamic->mass() : 0; }

Actor& Actor::dampingLinear(Flt d) {
  if (dynamic) dynamic->damping(d, dynamic->dampingAngular());
  // The layer sets both dampings in one call, so the other one is read back and passed on
  // unchanged.
  return *this;
}
Actor& Actor::dampingAngular(Flt d) {
  if (dynamic) dynamic->damping(dynamic->dampingLinear(), d);
  return *this;
}
Flt Actor::dampingLinear() const { return dynamic ? dynamic->dampingLinear() : 0; }
Flt Actor::dampingAngular() const { return dynamic ? dynamic->dampingAngular() : 0; }

// Needs an existing actor. It replaces the damping values too, so dampings set by hand must be set
// again afterwards. When the material has no layer object it returns false and changes nothing.
Bool Actor::apply(PhysicsMaterial& m) {
  if (!m.material()) return false;
  actor->material(m.material());
  if (dynamic) dynamic->damping(m.dampingLinear(), m.dampingAngular());
  return true;
}

Actor& Actor::material(PhysicsMaterial* m) {
  if (!actor) return *this;
  // Null stands for the default material, both here and when the present material has no link back
  // to a PhysicsMaterial. Setting the material that is already in use returns early and so keeps
  // the actor's own dampings.
  PhysicsMaterial* target = m ? m : &Physics.material_default;
  SysPhys::Material* layer = actor->material();
  PhysicsMaterial* current = (layer && layer->user()) ? static_cast<PhysicsMaterial*>(layer->user()) : &Physics.material_default;
  if (target == current) return *this;
  Flt was = current->density(), now = target->density();
  if (apply(*target) && std::fabs(now - was) > 3.5e-5f && now > 3.5e-5f && was > 3.5e-5f) {
    Flt weight = mass();
    // The volume stays the same, so mass follows density: 10 at density 1000 becomes 5 at density
    // 500. Densities near zero are excluded above, as they would divide by zero or remove the
    // mass.
    if (weight > 3.5e-5f) mass(weight * now / was);
  }
  return *this;
}

Actor& Actor::vel(const Vec& v) {
  if (dynamic) dynamic->linearVelocity(v, true);
  return *this;
}
Vec Actor::vel() const { return dynamic ? dynamic->linearVelocity() : Vec(0); }
Actor& Actor::angVel(const Vec& v) {
  if (dynamic) dynamic->angularVelocity(v, true);
  return *this;
}
Vec Actor::angVel() const { return dynamic ? dynamic->angularVelocity() : Vec(0); }

// Forces, impulses and velocity changes move bodies that are not kinematic.
static SysPhys::Actor* Pushable(SysPhys::Actor* dynamic) { return (dynamic && !dynamic->kinematic()) ? dynamic : nullptr; }

Actor& Actor::addForce(const Vec& force) {
  // The force is turned into the impulse it gives over the stepped time: 10 with a stepped_time of
  // 0.02 is applied as 0.2. addImpulse passes its value unscaled, and addVel changes the velocity
  // whatever the mass.
  if (SysPhys::Actor* d = Pushable(dynamic)) d->addForce(force * Physics.stepped_time, SysPhys::FORCE_IMPULSE, true);
  return *this;
}
Actor& Actor::addForce(const Vec& force, const Vec& at) {
  if (SysPhys::Actor* d = Pushable(dynamic)) d->addForceAtPos(force * Physics.stepped_time, at, SysPhys::FORCE_IMPULSE, true);
  return *this;
}
Actor& Actor::addImpulse(const Vec& impulse, const Vec& at) {
  if (SysPhys::Actor* d = Pushable(dynamic)) d->addForceAtPos(impulse, at, SysPhys::FORCE_IMPULSE, true);
  return *this;
}
Actor& Actor::addVel(const Vec& v) {
  if (SysPhys::Actor* d = Pushable(dynamic)) d->addForce(v, SysPhys::FORCE_VELOCITY_CHANGE, true);
  return *this;
}

// The centre of mass is stored in the actor's frame and taken to the world by its matrix. A static
// actor gives its own position, and an empty one the origin.
Vec Actor::massCenterW() const { return (dynamic ? dynamic->massLocalPose().pos : Vec(0)) * matrix(); }

Actor& Actor::matrix(const Matrix& m) {
  if (actor) {
    WriteLockGuard guard(Physics.lock);
    actor->pose(m, true);
  }
  return *this;
}
Matrix Actor::matrix() const { return actor ? actor->pose() : MatrixIdentity; }
Actor& Actor::pos(const Vec& p) {
  if (actor) {
    WriteLockGuard guard(Physics.lock);
    // The pose is read and written back under one lock, with only the position replaced, so the
    // orientation stays.
    Matrix m = actor->pose();
    m.pos = p;
    actor->pose(m, true);
  }
  return *this;
}
Vec Actor::pos() const { return actor ? actor->pose().pos : Vec(0); }
Matrix3 Actor::orn() const { return actor ? actor->pose().orn() : MatrixIdentity.orn(); }

Actor& Actor::kinematicMatrix(const Matrix& m) {
  if (dynamic) dynamic->kinematicTarget(m);
  return *this;
}
Actor& Actor::kinematicPos(const Vec& p) {
  if (dynamic) {
    Matrix m;
    // A target that is still pending is used as the base, so a rotation given by kinematicMatrix
    // just before is kept; the present pose would undo it.
    if (!dynamic->pendingTarget(m)) m = dynamic->pose();
    m.pos = p;
    dynamic->kinematicTarget(m);
  }
  return *this;
}

Actor& Actor::obj(Ptr o) {
  if (actor) actor->name(o);
  return *this;
}
Ptr Actor::obj() const { return actor ? actor->name() : nullptr; }
Actor& Actor::user(Ptr u) {
  if (actor) actor->user(u);
  return *this;
}
Ptr Actor::user() const { return actor ? actor->user() : nullptr; }

/******************************************************************************/
// Axis locks: a fixed joint to the world whose masks hold the chosen axes.

void Actor::lockAxes(UInt linear, UInt angular, Bool on) {
  if (!actor) return;
  Bool made = false;
  if (!lock.joint && on) {
    lock.createFixed(*this, nullptr);
    if (!lock.joint) return;
    // Starts with nothing held, so that the masks read below contain only what this call adds.
    lock.lockMasks(0, 0);
    made = true;
  }
  if (!lock.joint) return;
  UInt lin = lock.lockLinear(), ang = lock.lockAngular();
  UInt new_lin = on ? (lin | linear) : (lin & ~linear), new_ang = on ? (ang | angular) : (ang & ~angular);
  if (!new_lin && !new_ang) {
    lock.del();
    return;
  }
  if (!made && on) {  // the newly locked parts hold where the actor is now
    Matrix frame = lock.localPose(true), now = matrix();
    // The anchor moves only if the mask changed; locking an axis that is already locked keeps the
    // place it was held at. The frame is set before the new masks, so the joint does not pull
    // towards an old anchor.
    if (new_lin != lin) frame.pos = now.pos;
    if (new_ang != ang) frame.orn() = now.orn();
    lock.localPose(true, frame);
  }
  lock.lockMasks(new_lin, new_ang);
  if (!on && dynamic) dynamic->wakeUp();
}

Actor& Actor::lockPosX(Bool on) { lockAxes(1, 0, on); return *this; }
Actor& Actor::lockPosZ(Bool on) { lockAxes(4, 0, on); return *this; }
Actor& Actor::lockRot(Bool on) { lockAxes(0, 7, on); return *this; }
Bool Actor::posLocked() const { return lock.joint && (lock.lockLinear() & 7); }

/******************************************************************************/
// Record

// The record's values; written at the offsets drawn in actor.h.
struct ActorRecord {
  Byte group = 0, dominance = 0;
  UInt user = 0, flags = 0;
  Flt values[4] = {};  // mass, linear damping, angular damping, sleep threshold
  Vec vel = Vec(0), ang_vel = Vec(0);
  Matrix pose = MatrixIdentity;
};
static constexpr Int ActorRecordSize = 99;
static_assert(3 + 4 + 4 + 4 * 4 + 2 * sizeof(Vec) + sizeof(Matrix) == ActorRecordSize, "the actor record is 99 bytes");

// Copies field by field to fixed offsets, as the struct in memory may have padding that the record
// does not: 3 + 4 = 7, 11, 27, 39, 51, and 51 + 48 = 99. memcpy is needed since offsets such as 3
// are not aligned. Unpack must mirror each change made here.
static void Pack(const ActorRecord& r, Byte out[ActorRecordSize]) {
  out[0] = r.group;
  out[1] = r.dominance;
  out[2] = 0;
  std::memcpy(out + 3, &r.user, 4);
  std::memcpy(out + 7, &r.flags, 4);
  std::memcpy(out + 11, r.values, 16);
  std::memcpy(out + 27, &r.vel, 12);
  std::memcpy(out + 39, &r.ang_vel, 12);
  std::memcpy(out + 51, &r.pose, 48);
}

static void Unpack(const Byte in[ActorRecordSize], ActorRecord& r) {
  r.group = in[0];
  r.dominance = in[1];
  std::memcpy(&r.user, in + 3, 4);
  std::memcpy(&r.flags, in + 7, 4);
  std::memcpy(r.values, in + 11, 16);
  std::memcpy(&r.vel, in + 27, 12);
  std::memcpy(&r.ang_vel, in + 39, 12);
  std::memcpy(&r.pose, in + 51, 48);
}

// These values are stored in saved records, so existing bits must keep their meaning. The first
// three equal the linear lock mask, which lets save copy it directly. Rotation has one bit for all
// three axes.
enum : UInt {
  ACTOR_LOCK_X = 0x1, ACTOR_LOCK_Y = 0x2, ACTOR_LOCK_Z = 0x4, ACTOR_LOCK_ROT = 0x8,
  ACTOR_KINEMATIC = 0x10, ACTOR_GRAVITY = 0x20, ACTOR_RAY = 0x40, ACTOR_COLLISION = 0x80,
  ACTOR_TRIGGER = 0x100, ACTOR_SLEEP = 0x200, ACTOR_CCD = 0x400,
};

Bool Actor::save(File& f) const {
  // The version number, which load checks; any other layout of the record needs a new one.
  f.putVarUInt(0);
  // The full record is written even without an actor, filled with its defaults, so its size in the
  // file does not depend on the state.
  ActorRecord r;
  r.flags = gravity() ? UInt(ACTOR_GRAVITY) : 0u;
  if (actor) {
    r.group = group();
    r.dominance = dominance();
    // The user value is a pointer: only its low half fits, and it means
    // nothing to a later run (load never applies it).
    r.user = UInt(UIntPtr(user()));
    UInt lin = lock.lockLinear(), ang = lock.lockAngular();
    r.flags |= (lin & 7) | (ang ? UInt(ACTOR_LOCK_ROT) : 0u);
    if (kinematic()) r.flags |= ACTOR_KINEMATIC;
    if (ray()) r.flags |= ACTOR_RAY;
    if (collision()) r.flags |= ACTOR_COLLISION;
    if (trigger()) r.flags |= ACTOR_TRIGGER;
    if (sleep()) r.flags |= ACTOR_SLEEP;
    if (ccd()) r.flags |= ACTOR_CCD;
    r.values[0] = mass();
    r.values[1] = dampingLinear();
    r.values[2] = dampingAngular();
    r.values[3] = sleepThreshold();
    r.vel = vel();
    r.ang_vel = angVel();
    Matrix pose = matrix();
    if (lin || ang) {  // locked parts are where the lock holds them
      Matrix anchor = lock.localPose(true);
      // Each locked axis is taken from the anchor and the rest from the pose, so small drift
      // against the joint is not saved. With mask 5, x and z come from the anchor and y from the
      // actor.
      if (lin & 1) pose.pos.x = anchor.pos.x;
      if (lin & 2) pose.pos.y = anchor.pos.y;
      if (lin & 4) pose.pos.z = anchor.pos.z;
      if (ang) pose.orn() = anchor.orn();
    }
    r.pose = pose;
  }
  Byte raw[ActorRecordSize];
  Pack(r, raw);
  f.put(raw, ActorRecordSize);
  return f.ok();
}

// Sets the state of an actor that must already be created, since shapes and material are not in
// the record. Everything is read before the first setter runs, so a wrong version or a short file
// leaves the actor as it was.
Bool Actor::load(File& f) {
  UInt version = f.getVarUInt();
  if (!f.ok() || version != 0) return false;
  Byte raw[ActorRecordSize];
  if (!f.getNoFill(raw, ActorRecordSize)) return false;
  ActorRecord r;
  Unpack(raw, r);
  group(r.group);
  dominance(r.dominance);
  sleepThreshold(r.values[3]);  // mass and dampings come from the body and its material
  // The pose has to come before the locks, because lockAxes anchors the newly locked parts at the
  // actor's present place.
  matrix(r.pose);
  vel(r.vel);
  angVel(r.ang_vel);
  lockAxes(1, 0, r.flags & ACTOR_LOCK_X);
  lockAxes(2, 0, r.flags & ACTOR_LOCK_Y);
  lockAxes(4, 0, r.flags & ACTOR_LOCK_Z);
  lockAxes(0, 7, r.flags & ACTOR_LOCK_ROT);
  kinematic(r.flags & ACTOR_KINEMATIC);
  gravity(r.flags & ACTOR_GRAVITY);
  ray(r.flags & ACTOR_RAY);
  collision(r.flags & ACTOR_COLLISION);
  trigger(r.flags & ACTOR_TRIGGER);
  // Comes after the locks, kinematic and gravity, which can wake the body and would undo a
  // restored sleep.
  sleep(r.flags & ACTOR_SLEEP);
  ccd(r.flags & ACTOR_CCD);
  return f.ok();
}

} // namespace ZR
