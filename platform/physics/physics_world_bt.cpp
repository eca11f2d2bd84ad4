// The world: Bullet's discrete dynamics world with the engine's pair filter,
// material combine rules, synchronous steps, contact and trigger reports,
// actors' lifetimes and aggregates.
//
// Sections: combine rules, pair filter, world, stepping and reports, actors, aggregates.

#include <algorithm>

#include "platform/physics/physics_bt.h"

namespace ZR::SysPhys {

/******************************************************************************/
// Combine rules. Bullet asks once per new contact point; both bodies' materials
// decide, the mode that comes later in the order average, min, multiply, max
// wins.

static btScalar CombineValues(btScalar a, btScalar b, Combine mode) {
  // With values 0.2 and 0.8 the modes give 0.5, 0.2, 0.16 and 0.8 in this order.
  switch (mode) {
    case COMBINE_AVERAGE: return (a + b) * 0.5f;
    case COMBINE_MIN: return Min(a, b);
    case COMBINE_MULTIPLY: return a * b;
    case COMBINE_MAX: return Max(a, b);
  }
  // Reached only by a value outside the four modes, which then counts as average.
  return (a + b) * 0.5f;
}

// Fetches both materials, or returns false when a body is not tagged as an actor's or an actor has
// no material; the callers then fall back to the values stored in the Bullet bodies. m0 and m1 may
// be used only after true.
static Bool Materials(const btCollisionObject* b0, const btCollisionObject* b1, const BtMaterial*& m0, const BtMaterial*& m1) {
  if (b0->getUserIndex() != BodyTag || b1->getUserIndex() != BodyTag) return false;
  m0 = ActorOf(b0)->mat;
  m1 = ActorOf(b1)->mat;
  return m0 && m1;
}

// The larger mode value wins, so an average surface against a max surface combines by max,
// whichever body comes first.
static btScalar CombinedFriction(const btCollisionObject* b0, const btCollisionObject* b1) {
  const BtMaterial *m0, *m1;
  if (Materials(b0, b1, m0, m1))
    return CombineValues(m0->static_friction, m1->static_friction, Max(m0->friction_mode, m1->friction_mode));
  return Min(b0->getFriction() * b1->getFriction(), btScalar(10));  // Bullet's own rule
}

static btScalar CombinedRestitution(const btCollisionObject* b0, const btCollisionObject* b1) {
  const BtMaterial *m0, *m1;
  if (Materials(b0, b1, m0, m1))
    return CombineValues(m0->restitution, m1->restitution, Max(m0->restitution_mode, m1->restitution_mode));
  return b0->getRestitution() * b1->getRestitution();
}

// The callbacks are Bullet's globals: set while any world of the layer exists.
static Int Worlds = 0;
static CalculateCombinedCallback OldFriction, OldRestitution;

// Only the call that finds the count at zero saves and replaces the callbacks. Saving again for a
// second world would store the layer's own functions as the old ones, and Bullet's could then not
// be put back.
static void InstallCombine() {
  if (Worlds++) return;
  OldFriction = gCalculateCombinedFrictionCallback;
  OldRestitution = gCalculateCombinedRestitutionCallback;
  gCalculateCombinedFrictionCallback = CombinedFriction;
  gCalculateCombinedRestitutionCallback = CombinedRestitution;
}

static void RemoveCombine() {
  if (--Worlds) return;
  gCalculateCombinedFrictionCallback = OldFriction;
  gCalculateCombinedRestitutionCallback = OldRestitution;
}

/******************************************************************************/
// Pair filter, run by the broadphase for each new pair of bodies.

static Bool Participates(const BtActor& a) { return a.flags & (SHAPE_SIMULATION | SHAPE_TRIGGER); }

// Decides whether two actors interact at all and with which flags. The broadphase filter uses just
// the answer; deliverReports asks again after the step and uses the flags to choose what is
// reported.
Bool BtWorld::pairFlags(const BtActor& a, const BtActor& b, UInt& flags) const {
  Bool ta = a.flags & SHAPE_TRIGGER, tb = b.flags & SHAPE_TRIGGER;
  if (ta && tb) return false;  // triggers see only colliding shapes
  if ((ta && !(b.flags & SHAPE_SIMULATION)) || (tb && !(a.flags & SHAPE_SIMULATION))) return false;
  // Starting values for the filter. Without a filter every pair that got this far is accepted with
  // exactly these two flags.
  flags = PAIR_SOLVE_CONTACT | PAIR_DETECT_DISCRETE;
  return desc.filter ? desc.filter(a.sim_filter, ta, b.sim_filter, tb, flags) : true;
}

// While this callback is set, Bullet's pair cache asks it instead of comparing collision groups
// and masks, so each rule about who meets whom has to be here.
bool BtWorld::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const btCollisionObject* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const btCollisionObject* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  if (o0->getUserIndex() != BodyTag || o1->getUserIndex() != BodyTag) return false;
  const BtActor& a = *ActorOf(o0);
  const BtActor& b = *ActorOf(o1);
  // Tested before any trigger rule, so it holds for triggers too: at least one body of a pair must
  // be dynamic.
  if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject()) return false;
  if (!Participates(a) || !Participates(b)) return false;
  // Members of one aggregate ignore each other unless it allows self collision. The answer depends
  // on membership, which is why a change of membership calls refilter.
  if (a.aggregate && a.aggregate == b.aggregate && !a.aggregate->self_collision) return false;
  UInt flags;
  return pairFlags(a, b, flags);
}

/******************************************************************************/
// World

World* World::Create(const WorldDesc& desc, const Char8** cause) {
  InstallAllocator();
  BtWorld* w = new BtWorld;
  w->desc = desc;
  w->config = new btDefaultCollisionConfiguration();
  // Several contact points from the first touch on, so that flat faces land flat.
  w->config->setConvexConvexMultipointIterations();
  w->config->setPlaneConvexMultipointIterations();
  // Bullet's world takes these parts by pointer and does not own them; release deletes them one by
  // one.
  w->dispatcher = new btCollisionDispatcher(w->config);
  w->broadphase = new btDbvtBroadphase();
  w->solver = new btSequentialImpulseConstraintSolver();
  w->world = new btDiscreteDynamicsWorld(w->dispatcher, w->broadphase, w->solver, w->config);
  if (!w->world->getBroadphase() || !w->world->getPairCache()) {
    if (cause) *cause = "Bullet made no broadphase";
    w->release();
    return nullptr;
  }
  // Set before any actor can be added, so no pair is formed without the filter.
  w->world->getPairCache()->setOverlapFilterCallback(w);
  w->world->setGravity(Bt(desc.gravity));
  InstallCombine();
  return w;
}

static BtWorld& W(World* w) { return *static_cast<BtWorld*>(w); }
static const BtWorld& W(const World* w) { return *static_cast<const BtWorld*>(w); }

// What the world made stays with its owners, out of any world, until they
// release it: an owner that outlives the world never holds a freed handle.
void World::release() {
  BtWorld* w = &W(this);
  // Each joint is unmade while its owner and actor pointers are still set and the Bullet world
  // still exists; only then are they cleared. The record itself is left for its holder to release.
  for (Int i = 0; i < w->joint_list.size(); ++i) {
    BtJoint* j = w->joint_list[i];
    j->unmake();
    j->owner = nullptr;
    j->a = j->b = nullptr;
    j->is_broken = true;
  }
  // Emptied before the actors are detached, so detach finds no aggregate to update. With a null
  // owner, a later Aggregate::add returns false and Aggregate::release just deletes the record.
  for (Int i = 0; i < w->aggregate_list.size(); ++i) {
    BtAggregate* g = w->aggregate_list[i];
    for (Int k = 0; k < g->members.size(); ++k) g->members[k]->aggregate = nullptr;
    g->members.resize(0);
    g->owner = nullptr;
  }
  while (w->actor_list.size()) w->detach(w->actor_list[w->actor_list.size() - 1], false);
  if (w->world) RemoveCombine();
  // Reverse order of creation: the destructor of Bullet's world still uses the broadphase and the
  // dispatcher, so they must outlive it.
  delete w->world;
  delete w->solver;
  delete w->broadphase;
  delete w->dispatcher;
  delete w->config;
  delete w;
}

void World::gravity(const Vec& g) { W(this).world->setGravity(Bt(g)); }
Vec World::gravity() const { return V(W(this).world->getGravity()); }
Int World::steps() const { return W(this).step_count; }
Int World::actors() const { return W(this).in_simulation; }

void World::reports(Bool contacts, Bool triggers) {
  BtWorld& w = W(this);
  // Switching a report off forgets its pairs without a TOUCH_LOST. When it is switched on again,
  // pairs still touching are reported as found.
  if (!contacts) w.touching.resize(0);
  if (!triggers) w.triggering.resize(0);
  w.report_contacts = contacts;
  w.report_triggers = triggers;
}

/******************************************************************************/
// Stepping and reports

void World::simulate(Flt dt) {
  BtWorld& w = W(this);
  for (Int i = 0; i < w.targets.size(); ++i) {  // Bullet derives the velocity from the jump
    BtActor* a = w.targets[i];
    if (a->has_target) a->body->setWorldTransform(a->target);
  }
  // With 0 substeps Bullet takes one step of exactly dt instead of dividing time into fixed steps.
  // A kinematic body whose target lies 0.1 away thus gets a speed of 5 for a dt of 0.02.
  w.world->stepSimulation(dt, 0, dt);
  // Targets last for one step; flag and list are cleared together, because dropTarget trusts the
  // flag to tell whether an actor is listed.
  for (Int i = 0; i < w.targets.size(); ++i) w.targets[i]->has_target = false;
  w.targets.resize(0);
  w.step_count++;
  w.deliverReports();
}

// Puts the lower address first, so that a pair gives the same key whichever body Bullet lists
// first.
static TouchPair Ordered(BtActor* a, BtActor* b) { return (a < b) ? TouchPair{a, b} : TouchPair{b, a}; }

// Binary search, so the list must be sorted by pair. The early return keeps list[0] from being
// read in an empty list.
static Bool Contains(const btAlignedObjectArray<TouchPair>& list, const TouchPair& p) {
  if (!list.size()) return false;
  const TouchPair* begin = &list[0];
  const TouchPair* end = begin + list.size();
  const TouchPair* at = std::lower_bound(begin, end, p);
  return at != end && *at == p;
}

// Bullet keeps one contact list per pair of touching shapes; an actor of
// several shapes can have several with one other actor. The reports speak
// of pairs of actors: each touching pair gets one report per step, with the
// points of all its lists.
void BtWorld::deliverReports() {
  if (!report_contacts && !report_triggers) return;
  // Resizing to 0 keeps the memory of the arrays, so a steady scene does not allocate on each
  // step.
  touching_now.resize(0);
  triggering_now.resize(0);
  contact_manifolds.resize(0);
  trigger_manifolds.resize(0);
  for (Int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    // Bullet makes a manifold once the bounding boxes overlap; without points the shapes do not
    // touch yet.
    if (m->getNumContacts() <= 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (o0->getUserIndex() != BodyTag || o1->getUserIndex() != BodyTag) continue;
    BtActor* a = ActorOf(o0);
    BtActor* b = ActorOf(o1);
    Bool ta = a->flags & SHAPE_TRIGGER, tb = b->flags & SHAPE_TRIGGER;
    if (ta || tb) {
      // The trigger goes first rather than the lower address, so the callback gets the trigger as
      // its first actor.
      if (report_triggers && !(ta && tb)) trigger_manifolds.push_back({ta ? TouchPair{a, b} : TouchPair{b, a}, i});
    } else if (report_contacts) {
      contact_manifolds.push_back({Ordered(a, b), i});
    }
  }
  // Sorting brings the lists of one pair together, which the loops below rely on, and leaves the
  // new pair lists in order for Contains. The size test also keeps element 0 of an empty array
  // from being touched.
  if (trigger_manifolds.size() > 1) std::sort(&trigger_manifolds[0], &trigger_manifolds[0] + trigger_manifolds.size());
  if (contact_manifolds.size() > 1) std::sort(&contact_manifolds[0], &contact_manifolds[0] + contact_manifolds.size());

  for (Int i = 0; i < trigger_manifolds.size(); ++i) {
    const TouchPair& p = trigger_manifolds[i].pair;
    // A pair already handled: three manifolds of one trigger and one actor give a single call.
    if (i && trigger_manifolds[i - 1].pair == p) continue;
    triggering_now.push_back(p);
    if (desc.trigger) desc.trigger(*p.a, *p.b, Contains(triggering, p) ? TOUCH_PERSISTS : TOUCH_FOUND, desc.user);
  }

  // Walks over runs of equal pairs: for P, P, Q the first round covers entries 0 and 1, the second
  // entry 2.
  for (Int first = 0, last; first < contact_manifolds.size(); first = last) {
    const TouchPair p = contact_manifolds[first].pair;
    for (last = first + 1; last < contact_manifolds.size() && contact_manifolds[last].pair == p;) ++last;
    // The first list's order of the two bodies decides which actor comes first.
    btPersistentManifold* lead = dispatcher->getManifoldByIndexInternal(contact_manifolds[first].index);
    BtActor* a = ActorOf(lead->getBody0());
    BtActor* b = ActorOf(lead->getBody1());
    UInt flags = 0;
    // A pair that is refused now stays out of touching_now, so if it is accepted in a later step
    // it counts as found again.
    if (!pairFlags(*a, *b, flags)) continue;
    TouchEvent event = Contains(touching, p) ? TOUCH_PERSISTS : TOUCH_FOUND;
    // Recorded before the notify flags are tested: a pair whose start nobody wanted to hear of
    // must still count as persisting in the next step.
    touching_now.push_back(p);
    if (!(flags & (event == TOUCH_FOUND ? PAIR_NOTIFY_TOUCH_FOUND : PAIR_NOTIFY_TOUCH_PERSISTS)) || !desc.contact) continue;
    points.resize(0);
    // Otherwise the callback still runs, with a null pointer and a count of 0.
    if ((flags & PAIR_NOTIFY_CONTACT_POINTS) && a->body->hasContactResponse() && b->body->hasContactResponse()) {
      for (Int k = first; k < last; ++k) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(contact_manifolds[k].index);
        // Bullet's normal points from its second body to its first. A later list of the same pair
        // may hold the bodies the other way round; side is then -1 and turns (0, 1, 0) into (0,
        // -1, 0), so all points of a report agree.
        btScalar side = (ActorOf(m->getBody0()) == a) ? 1 : -1;  // normals point from b to a
        for (Int c = 0; c < m->getNumContacts(); ++c) {
          const btManifoldPoint& pt = m->getContactPoint(c);
          ContactPoint cp;
          cp.pos = V(pt.getPositionWorldOnB());
          cp.normal = V(pt.m_normalWorldOnB * side);
          // Only the impulse along the normal, summed by the solver for this point; friction is
          // not included.
          cp.impulse = V(pt.m_normalWorldOnB * (pt.getAppliedImpulse() * side));
          points.push_back(cp);
        }
      }
    }
    desc.contact(*a, *b, event, points.size() ? &points[0] : nullptr, points.size(), desc.user);
  }
  // Pairs of the last step that touch no more (both lists are in pair order).
  for (Int i = 0; i < touching.size(); ++i) {
    // Safe to read the actors here only because forget removes an actor's pairs when it leaves the
    // world or is detached.
    const TouchPair& p = touching[i];
    UInt flags = 0;
    if (!Contains(touching_now, p) && desc.contact && pairFlags(*p.a, *p.b, flags) && (flags & PAIR_NOTIFY_TOUCH_LOST))
      desc.contact(*p.a, *p.b, TOUCH_LOST, nullptr, 0, desc.user);
  }
  for (Int i = 0; i < triggering.size(); ++i) {
    const TouchPair& p = triggering[i];
    if (!Contains(triggering_now, p) && desc.trigger) desc.trigger(*p.a, *p.b, TOUCH_LOST, desc.user);
  }
  // Comes last, since found, persisting and lost are all judged against the lists of the previous
  // step.
  touching.copyFromArray(touching_now);
  triggering.copyFromArray(triggering_now);
}

// Moves the kept pairs forward without changing their order, as Contains needs sorted lists.
// Dropping A from (A, B), (A, C), (B, C) leaves (B, C).
static void DropPairs(btAlignedObjectArray<TouchPair>& list, const BtActor* actor) {
  Int kept = 0;
  for (Int i = 0; i < list.size(); ++i)
    if (list[i].a != actor && list[i].b != actor) list[kept++] = list[i];
  list.resize(kept);
}

// The flag spares a search of the list for actors without a target. The removal may reorder the
// list, which does not matter, as each target concerns its own body only.
void BtWorld::dropTarget(BtActor* actor) {
  if (!actor->has_target) return;
  actor->has_target = false;
  targets.remove(actor);
}

// Drops the pairs silently: no TOUCH_LOST follows for an actor that is removed or released while
// touching.
void BtWorld::forget(BtActor* actor) {
  DropPairs(touching, actor);
  DropPairs(triggering, actor);
  dropTarget(actor);
}

/******************************************************************************/
// Actors

static Actor* MakeActor(BtWorld& w, const Matrix& pose, Bool dynamic) {
  // The new actor belongs to the world's list at once but takes no part in the simulation until
  // World::add.
  BtActor* a = new BtActor;
  a->owner = &w;
  a->dynamic = dynamic;
  a->mass_local.setIdentity();
  // Bullet marks a body of mass 0 as static, so a dynamic one starts with mass 1 and unit inertia.
  // No shape is given yet.
  btRigidBody::btRigidBodyConstructionInfo info(dynamic ? 1 : 0, nullptr, nullptr,
                                               dynamic ? btVector3(1, 1, 1) : btVector3(0, 0, 0));
  a->body = new btRigidBody(info);
  a->body->setUserPointer(a);
  // The tag is what the filter, the combine rules and the reports test before they treat a body as
  // an actor's.
  a->body->setUserIndex(BodyTag);
  btTransform t = Bt(pose);
  a->body->setWorldTransform(t);
  // Bullet measures a kinematic body's velocity from this transform; left at the identity, the
  // starting pose would look like a jump.
  a->body->setInterpolationWorldTransform(t);
  a->list_index = w.actor_list.size();
  w.actor_list.push_back(a);
  if (dynamic) {
    a->damping(a->damp_linear, a->damp_angular);
    a->sleepThreshold(a->sleep_threshold);
  }
  a->applyMass();
  a->applyKind();
  return a;
}

Actor* World::createStatic(const Matrix& pose) { return MakeActor(W(this), pose, false); }
Actor* World::createDynamic(const Matrix& pose) { return MakeActor(W(this), pose, true); }

void World::add(Actor& actor) {
  BtActor& a = A(actor);
  // An actor of another world, or one already added, is ignored, so in_simulation counts each
  // actor once.
  if (a.owner != this || a.in_world) return;
  a.in_world = true;
  W(this).in_simulation++;
  a.enterBullet();
}

void World::remove(Actor& actor, Bool wake_touching) {
  BtWorld& w = W(this);
  BtActor& a = A(actor);
  if (a.owner != this || !a.in_world) return;
  if (wake_touching)
    for (Int i = 0, n = w.dispatcher->getNumManifolds(); i < n; ++i) {
      // Must run before leaveBullet, because Bullet drops a body's manifolds when the body leaves
      // its world. A sleeping neighbour would otherwise stay asleep with its support gone.
      btPersistentManifold* m = w.dispatcher->getManifoldByIndexInternal(i);
      if (m->getBody0() == a.body) const_cast<btCollisionObject*>(m->getBody1())->activate(true);
      if (m->getBody1() == a.body) const_cast<btCollisionObject*>(m->getBody0())->activate(true);
    }
  a.leaveBullet();
  a.in_world = false;
  w.in_simulation--;
  w.forget(&a);
}

// Cuts every tie between actor and world without freeing the actor; FreeActor does that
// separately.
void BtWorld::detach(BtActor* a, Bool wake_touching) {
  for (Int i = 0; i < joint_list.size(); ++i) {  // a joint of a released actor holds nothing more
    BtJoint* j = joint_list[i];
    if (j->a == a || j->b == a) {
      j->unmake();
      j->is_broken = true;
      if (j->a == a) j->a = nullptr;
      if (j->b == a) j->b = nullptr;
    }
  }
  if (a->aggregate) {
    a->aggregate->members.remove(a);
    a->aggregate = nullptr;
  }
  // Needs a->owner still set, since remove ignores an actor whose owner is not this world; the
  // owner is therefore cleared at the end.
  if (a->in_world) remove(*a, wake_touching);
  forget(a);  // also an actor that never joined may have a target
  // Constant-time removal: the last actor takes the freed place. Removing index 1 of A, B, C
  // leaves A, C with C at 1. If the actor is itself the last, it is written onto itself and then
  // popped, so its index is reset only afterwards.
  BtActor* last = actor_list[actor_list.size() - 1];
  actor_list[a->list_index] = last;
  last->list_index = a->list_index;
  actor_list.pop_back();
  a->list_index = -1;
  a->owner = nullptr;
}

// Bullet deletes neither the children of a compound nor the shape of a body, so each is freed
// here; shapes not marked as owned are left alone.
void FreeActor(BtActor* a) {
  for (Int i = 0; i < a->shape_list.size(); ++i)
    if (a->shape_list[i].owned) delete a->shape_list[i].shape;
  delete a->compound;
  delete a->body;
  DropMaterial(a->mat);
  delete a;
}

/******************************************************************************/
// Aggregates

Aggregate* World::createAggregate(Int max_actors, Bool self_collision) {
  BtAggregate* g = new BtAggregate;
  g->owner = &W(this);
  // A negative limit becomes 0, an aggregate that accepts no actor.
  g->max_actors = Max(max_actors, 0);
  g->self_collision = self_collision;
  W(this).aggregate_list.push_back(g);
  return g;
}

void World::add(Aggregate& aggregate) {
  BtAggregate& g = static_cast<BtAggregate&>(aggregate);
  // Members already in the world are skipped by the other add, so calling this again after adding
  // members brings in just the new ones.
  for (Int i = 0; i < g.members.size(); ++i) add(*g.members[i]);
}

static BtAggregate& G(Aggregate* g) { return *static_cast<BtAggregate*>(g); }

Bool Aggregate::add(Actor& actor) {
  BtAggregate& g = G(this);
  BtActor& a = A(actor);
  // Refuses when the aggregate's world is gone, the actor is already in an aggregate or belongs to
  // another world, or the limit is reached; nothing has been changed by then.
  if (!g.owner || a.aggregate || a.owner != g.owner || g.members.size() >= g.max_actors) return false;
  g.members.push_back(&a);
  a.aggregate = &g;
  // Called once the pointer is set, because the pair filter reads it.
  a.refilter();
  return true;
}

void Aggregate::release() {
  BtAggregate* g = &G(this);
  // The actors live on in their world; each is refiltered after its pointer is cleared, as former
  // members may now collide with each other.
  for (Int i = 0; i < g->members.size(); ++i) {
    g->members[i]->aggregate = nullptr;
    g->members[i]->refilter();
  }
  // The owner is null once the world has been released; its list no longer exists then.
  if (g->owner) g->owner->aggregate_list.remove(g);
  delete g;
}

Int Aggregate::actors() const { return static_cast<const BtAggregate*>(this)->members.size(); }
Bool Aggregate::selfCollision() const { return static_cast<const BtAggregate*>(this)->self_collision; }

} // namespace ZR::SysPhys
