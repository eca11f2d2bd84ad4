// Actors: the density rules, masses against their formulas, collision
// settings, ignored pairs, axis locks, poses, the save record and the texts
// of the required forms.

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "core/file.h"
#include "mesh/mesh_base.h"
#include "physics_fixture.h"

using namespace ZR;

namespace {
constexpr Flt Pi = 3.14159265f;

// Death tests match stderr against a regular expression, and the expected messages hold
// parentheses, dots and asterisks that would otherwise act as operators. Each such character gets
// a backslash in front, so "(1.5)" becomes "\(1\.5\)"; line breaks pass through unchanged.
std::string Escaped(const std::string& text) {  // a literal text as a death-test pattern
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// Reads each matrix as twelve consecutive floats starting at x.x, so it relies on Matrix being
// plain floats without padding and with x first. A failure prints the index of the float that
// differs.
void ExpectMatrixNear(const Matrix& a, const Matrix& b, Flt eps = 1e-4f) {
  const Flt* x = &a.x.x;
  const Flt* y = &b.x.x;
  for (Int i = 0; i < 12; ++i) EXPECT_NEAR(x[i], y[i], eps) << i;
}

// The reference returned points into body.parts. Use it before adding another part, since the next
// call resizes that array.
PhysPart& AddShapePart(PhysBody& body, const Shape& shape, Flt density = 1) {
  Int i = body.parts.elms();
  body.parts.setNum(i + 1);
  body.parts[i].type = PHYS_SHAPE;
  body.parts[i].shape = shape;
  body.parts[i].density = density;
  return body.parts[i];
}
} // namespace

TEST_F(PhysicsTest, DensityDecidesTheKindAndTheMass) {
  struct Case {
    const char* name;
    Flt density;
    Bool kinematic, dynamic;
    Flt density_used;
  };
  const Case cases[] = {
      {"density 0 is static", 0, false, false, 0},
      {"kinematic with density 0 weighs as 1", 0, true, true, 1},
      {"kinematic with a negative density too", -3, true, true, 1},
      {"density 2", 2, false, true, 2},
  };
  // The ball's radius is 0.5, so 0.125 is its cube and the volume is about 0.5236; at density 2
  // the expected mass is about 1.047.
  const Flt volume = 4.0f / 3 * Pi * 0.125f;
  for (const Case& c : cases) {
    Actor a;
    ASSERT_TRUE(a.createTry(Ball(0.5f, Vec(0, 5, 0)), c.density, nullptr, c.kinematic)) << c.name;
    EXPECT_EQ(a.dynamic != nullptr, c.dynamic) << c.name;
    EXPECT_EQ(a.kinematic(), c.kinematic) << c.name;
    EXPECT_NEAR(a.mass(), volume * c.density_used, 1e-4f) << c.name;
    Run(0.25f);
    if (!c.dynamic || c.kinematic) {
      // An exact comparison is right here: the ball starts at y = 5 and neither a static nor an
      // untargeted kinematic actor is integrated, so no rounding can creep in.
      EXPECT_EQ(a.pos().y, 5) << c.name;  // nothing moves it
    } else {
      EXPECT_LT(a.pos().y, 5) << c.name;
    }
    if (!c.dynamic) {
      EXPECT_EQ(a.vel().length(), 0) << c.name;
    }
  }
}

TEST_F(PhysicsTest, APlaneMakesABodyStatic) {
  PhysBody with_plane, without;
  // The box beside the plane would make a dynamic body by itself, as the second body shows, so the
  // static result comes from the plane.
  AddShapePart(with_plane, Shape(Plane(Vec(0), Vec(0, 1, 0))));
  AddShapePart(with_plane, Shape(UnitBox(Vec(0, 3, 0))));
  AddShapePart(without, Shape(UnitBox(Vec(0, 3, 0))));
  AddShapePart(without, Shape(UnitBox(Vec(2, 3, 0))));
  Actor a, b, empty;
  ASSERT_TRUE(a.createTry(with_plane));
  ASSERT_TRUE(b.createTry(without));
  EXPECT_EQ(a.dynamic, nullptr);
  ASSERT_NE(b.dynamic, nullptr);
  // The parts' masses add up: two unit boxes at density 1 give 1 + 1 = 2.
  EXPECT_NEAR(b.mass(), 2, 1e-4f);
  PhysBody nothing;
  // A body without parts counts as success yet leaves no actor, so a true result alone does not
  // prove that actor is set.
  EXPECT_TRUE(empty.createTry(nothing));
  EXPECT_EQ(empty.actor, nullptr);
  empty.create(nothing);  // not fatal either
  EXPECT_EQ(empty.group(), 0);
}

TEST_F(PhysicsTest, MassesFollowTheShapes) {
  struct Case {
    const char* name;
    Shape shape;
    Flt density, mass;
    Vec inertia;  // about the principal axes, in the order the layer keeps them
  };
  const Flt r = 0.5f, cyl = 2;  // the capsule: radius r, a cylinder of length cyl along y
  const Flt mc = Pi * r * r * cyl, ms = 4.0f / 3 * Pi * r * r * r;
  // About the capsule's own axis the cylinder gives m r^2 / 2 and the two half balls together act
  // as one ball, 2/5 m r^2: 0.1963 + 0.0524 = 0.2487.
  const Flt cap_axis = mc * r * r / 2 + ms * 0.4f * r * r;
  // Across the axis the half balls sit at the cylinder's ends, so their share grows by the shift
  // from the centre: 0.4 r^2 + cyl^2 / 4 + 3/8 cyl r = 0.1 + 1 + 0.375 = 1.475 per unit of mass.
  // With the cylinder's 0.6218 the sum is about 1.394.
  const Flt cap_side = mc * (cyl * cyl / 12 + r * r / 4) + ms * (0.4f * r * r + cyl * cyl / 4 + 3.0f / 8 * cyl * r);
  // The box measures 1 by 2 by 3, so density 2 gives mass 12 and inertias 13, 10 and 5. The
  // capsule's constructor takes the whole height, caps included, hence cyl + 2 * r. Although the
  // capsule stands along y, the value about its own axis is expected first.
  const Case cases[] = {
      {"ball", Shape(Ball(0.5f, Vec(0))), 3, 3 * ms, Vec(0.4f * 3 * ms * r * r)},
      {"box", Shape(Box(Vec(0), Vec(1, 2, 3))), 2, 12, Vec(12.0f / 12 * (4 + 9), 12.0f / 12 * (1 + 9), 12.0f / 12 * (1 + 4))},
      {"capsule", Shape(Capsule(r, cyl + 2 * r, Vec(0), Vec(0, 1, 0))), 1, mc + ms, Vec(cap_axis, cap_side, cap_side)},
  };
  for (const Case& c : cases) {
    Actor a;
    ASSERT_TRUE(a.createTry(c.shape, c.density)) << c.name;
    EXPECT_NEAR(a.mass(), c.mass, c.mass * 1e-5f) << c.name;
    Vec i = a.dynamic->inertia();
    EXPECT_NEAR(i.x, c.inertia.x, c.inertia.x * 1e-4f) << c.name;
    EXPECT_NEAR(i.y, c.inertia.y, c.inertia.y * 1e-4f) << c.name;
    EXPECT_NEAR(i.z, c.inertia.z, c.inertia.z * 1e-4f) << c.name;
  }
  // A tube is four boxes of 0.3927 of the density each: about pi r^2 h.
  Actor tube;
  ASSERT_TRUE(tube.createTry(Tube(1, 2, Vec(0, 3, 0), Vec(0, 1, 0))));
  // Four boxes of volume 4 at 0.3927 of the density weigh 6.283, which matches pi * 1^2 * 2 for
  // radius 1 and height 2.
  EXPECT_NEAR(tube.mass(), 4 * 0.3927f * 4, 1e-3f);
  EXPECT_NEAR(tube.pos().y, 3, 1e-5f);
  // A hull cooked from a unit cube weighs its volume.
  MeshBase cube;
  cube.createBox(Box(Vec(-0.5f), Vec(0.5f)));
  PhysBody hull;
  hull.parts.setNum(1);
  ASSERT_TRUE(hull.parts[0].createConvex(cube, 1, true));
  Actor h;
  ASSERT_TRUE(h.createTry(hull, 3));
  EXPECT_NEAR(h.mass(), 3, 1e-4f);
  Vec i = h.dynamic->inertia();
  // The sum of the three principal inertias does not depend on how the hull's axes are ordered or
  // turned, so it is compared instead of the single values. A cube of side 1 and mass 3 has 3 / 6
  // = 0.5 about each axis, 1.5 in total.
  EXPECT_NEAR(i.x + i.y + i.z, 3 * 3.0f / 6, 1e-4f);
}

TEST_F(PhysicsTest, TheCentreOfMassMovesWithThePose) {
  PhysBody body;  // a heavy ball and a light one: the centre lies nearer the heavy one
  // Equal radii make the masses stand as 3 to 1, which puts the centre at (3 * -1 + 1 * 1) / 4 =
  // -0.5 on x, the local point used below.
  AddShapePart(body, Shape(Ball(0.5f, Vec(-1, 0, 0))), 3);
  AddShapePart(body, Shape(Ball(0.5f, Vec(1, 0, 0))), 1);
  Actor a;
  ASSERT_TRUE(a.createTry(body));
  a.gravity(false);
  Matrix m;
  m.setPos(Vec(2, 3, 4));
  m.orn().setRotateY(Pi / 2);
  a.matrix(m);
  // The pose read back must be that of the actor's origin. The centre of mass lies 0.5 away from
  // it, so mixing up the two frames would show here.
  ExpectMatrixNear(a.matrix(), m);
  Run(0.5f);
  ExpectMatrixNear(a.matrix(), m);  // nothing pushes it
  Vec expected = Vec(-0.5f, 0, 0) * m;
  EXPECT_NEAR(Dist(a.massCenterW(), expected), 0, 1e-4f);
  a.pos(Vec(0, 10, 0));
  // The expected point is taken from the actor's current matrix, so the rotation set earlier still
  // counts after a move by position alone. The next check pins the position independently.
  EXPECT_NEAR(Dist(a.massCenterW(), Vec(-0.5f, 0, 0) * a.matrix()), 0, 1e-4f);
  EXPECT_NEAR(a.pos().y, 10, 1e-5f);
}

TEST_F(PhysicsTest, KinematicActorsFollowTheirTargets) {
  Vec anchor(0);
  Actor a;
  // The ball is centred at x = 1, but the anchor places the actor's origin at zero; without an
  // anchor the origin is the shape's centre, as in the density test.
  ASSERT_TRUE(a.createTry(Ball(0.5f, Vec(1, 0, 0)), 0, &anchor, true));
  EXPECT_EQ(a.pos(), Vec(0));
  Matrix target;
  target.setPos(Vec(0.5f, 0, 0));
  target.orn().setRotateY(0.1f);
  a.kinematicMatrix(target);
  EXPECT_EQ(a.pos(), Vec(0));  // reached by the next step
  Run(1.0f / 60);
  ExpectMatrixNear(a.matrix(), target);
  // x stays at 0.5, so the whole move is 1 upwards; covered in a step of 1/60 it gives a velocity
  // of 60.
  a.kinematicPos(Vec(0.5f, 1, 0));
  Run(1.0f / 60);
  EXPECT_NEAR(a.pos().y, 1, 1e-5f);
  EXPECT_NEAR(a.vel().y, 60, 0.01f);  // the jump, over the step
  Run(1.0f / 60);
  EXPECT_NEAR(a.vel().length(), 0, 1e-3f);  // no new target: it stands
}

TEST_F(PhysicsTest, DeletingAnActorWakesWhatRestsOnIt) {
  Actor shelf, low, high;
  ASSERT_TRUE(shelf.createTry(Box(Vec(-2, -1, -2), Vec(2, 0, 2)), 0));
  ASSERT_TRUE(low.createTry(UnitBox(Vec(0, 0.5f, 0))));
  ASSERT_TRUE(high.createTry(UnitBox(Vec(0, 1.5f, 0))));
  Run(4);
  // Both boxes must really be asleep before the shelf goes. Boxes still awake would fall anyway,
  // and the test would prove nothing about waking.
  ASSERT_TRUE(low.sleep());
  ASSERT_TRUE(high.sleep());
  shelf.del();  // the box on it wakes, and the one on that box with it
  Run(1);
  // Starting at 0.5 and 1.5, both boxes have to drop more than 3.5 within the second.
  EXPECT_LT(low.pos().y, -3);
  EXPECT_LT(high.pos().y, -2);
}

TEST_F(PhysicsTest, GroupsAndFlagsReachTheShapes) {
  Actor a;
  ASSERT_TRUE(a.createTry(Ball(0.5f, Vec(0))));
  EXPECT_EQ(a.group(), 0);
  a.group(5);
  a.group(40);  // not a group: nothing changes
  EXPECT_EQ(a.group(), 5);
  // The group is kept as one bit of a 32-bit word, which is why 40 has no place in it.
  EXPECT_EQ(a.actor->queryFilter().word0, 1u << 5);
  EXPECT_TRUE(a.ray());
  EXPECT_TRUE(a.collision());
  EXPECT_FALSE(a.trigger());
  // Trigger and collision exclude each other: switching one on switches the other off, so the
  // order of these calls matters.
  a.trigger(true);
  EXPECT_FALSE(a.collision());
  EXPECT_TRUE(a.trigger());
  a.collision(true);
  EXPECT_FALSE(a.trigger());
  a.ray(false);
  EXPECT_FALSE(a.ray());
  a.ccd(true);
  EXPECT_EQ(a.actor->simulationFilter().word2, 0x801u);
  a.ccd(false);
  EXPECT_EQ(a.actor->simulationFilter().word2, 0u);
  // Without an actor the getters answer with defaults instead of failing: group 0, no ray, gravity
  // on and the identity matrix.
  Actor none;
  EXPECT_EQ(none.group(), 0);
  EXPECT_FALSE(none.ray());
  EXPECT_TRUE(none.gravity());
  EXPECT_EQ(none.matrix().x.x, 1);
}

// Another thread may query the scene while the world's thread changes
// actors (the sound engine asks whether sounds are blocked): a change that
// moves or refilters an actor in the scene waits until such a query is
// done, instead of rebuilding what the query is walking.
TEST_F(PhysicsTest, ChangesThatMoveAnActorInTheSceneWaitForQueriesOnOtherThreads) {
  // The callback runs on the query's thread and holds the query open for 50 ms. The flags are
  // atomic because the test's thread reads them meanwhile; leaving is set last, so it marks that
  // the wait is over.
  struct Slow final : PhysHitCallback {
    std::atomic<Bool> inside{false}, leaving{false};
    Bool hit(const PhysHit&) override {
      inside = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      leaving = true;
      return false;
    }
  };
  struct Change { const char* label; void (*apply)(Actor& a); } changes[] = {
      {"group", [](Actor& a) { a.group(2); }},
      {"ray flag", [](Actor& a) { a.ray(false); }},
      {"collision flag", [](Actor& a) { a.collision(false); }},
      {"kinematic", [](Actor& a) { a.kinematic(true); }},
      {"position", [](Actor& a) { a.pos(Vec(3, 0, 0)); }},
      {"matrix", [](Actor& a) { a.matrix(Matrix(MatrixIdentity.orn(), Vec(0, 3, 0))); }},
  };
  Actor target;
  // This box stands in the ray's path. Without a hit the callback would never run and the loop
  // that waits for inside would spin forever.
  ASSERT_TRUE(target.createTry(UnitBox(Vec(0, 0, 5)), 0));
  for (const Change& c : changes) {
    SCOPED_TRACE(c.label);
    Actor a;
    // The actor to change starts behind the ray's origin, and the new positions (3, 0, 0) and (0,
    // 3, 0) miss the ray too, so it is the target that gets reported.
    ASSERT_TRUE(a.createTry(UnitBox(Vec(0, 0, -5)), 1));
    Slow slow;
    std::thread query([&] { Physics.ray(Vec(0, 0, 0), Vec(0, 0, 10), slow, ~0u); });
    while (!slow.inside) std::this_thread::yield();
    c.apply(a);
    // This has to be read before the join, after which leaving is true in any case. It is an
    // EXPECT because an ASSERT would return with the thread still joinable, and destroying such a
    // thread ends the program.
    EXPECT_TRUE(slow.leaving);
    query.join();
  }
}

TEST_F(PhysicsTest, IgnoredPairsTakeIndexesOnlyWhenNeeded) {
  Actor a, b, c;
  ASSERT_TRUE(a.createTry(Ball(0.5f, Vec(0))));
  ASSERT_TRUE(b.createTry(Ball(0.5f, Vec(3, 0, 0))));
  ASSERT_TRUE(c.createTry(Ball(0.5f, Vec(6, 0, 0))));
  // Neither ignoring itself nor clearing a pair that was never set costs an index; both stay 0.
  a.ignore(a, true);
  a.ignore(b, false);
  EXPECT_EQ(a.ignore_index, 0);
  EXPECT_EQ(b.ignore_index, 0);
  a.ignore(b, true);
  EXPECT_GT(a.ignore_index, 0);
  EXPECT_GT(b.ignore_index, 0);
  EXPECT_EQ(a.actor->simulationFilter().word1, UInt(a.ignore_index));
  EXPECT_TRUE(PhysicsClass::ignored(a.actor, b.actor));
  EXPECT_TRUE(PhysicsClass::ignored(a.actor, a.actor));
  EXPECT_FALSE(PhysicsClass::ignored(a.actor, c.actor));
  PhysHit hit;
  hit.describe(b.actor);
  EXPECT_TRUE(a.ignored(hit));
  a.ignore(b, false);
  EXPECT_FALSE(PhysicsClass::ignored(a.actor, b.actor));
  a.ignore(b, true);
  Int freed = a.ignore_index;
  a.del();  // its pairs are cleared with its index
  c.ignore(b, false);
  c.ignore(b, true);
  // The index given back by the deleted actor must be in use again. The check leaves open which of
  // the two holds it.
  EXPECT_TRUE(c.ignore_index == freed || b.ignore_index == freed);
  Actor d;
  ASSERT_TRUE(d.createTry(Ball(0.5f, Vec(9, 0, 0))));
  // Ignoring does not carry over: d ignores c and c ignores b, yet d and b still collide.
  d.ignore(c, true);
  EXPECT_FALSE(PhysicsClass::ignored(d.actor, b.actor));
}

TEST_F(PhysicsTest, AxisLocksComeAndGoWithTheirJoint) {
  Actor a;
  ASSERT_TRUE(a.createTry(UnitBox(Vec(0, 5, 0))));
  a.lockPosX(true);
  ASSERT_NE(a.lock.joint, nullptr);
  EXPECT_TRUE(a.posLocked());
  a.lockPosZ(true);
  // The masks hold one bit per axis, x = 1, y = 2 and z = 4, so x and z together give 5. Releasing
  // x leaves 4, and releasing the last axis removes the joint.
  EXPECT_EQ(a.lock.lockLinear(), 5u);
  EXPECT_EQ(a.lock.lockAngular(), 0u);
  a.lockPosX(false);
  EXPECT_EQ(a.lock.lockLinear(), 4u);
  a.lockPosZ(false);
  EXPECT_EQ(a.lock.joint, nullptr);
  EXPECT_FALSE(a.posLocked());
  a.lockRot(true);
  EXPECT_EQ(a.lock.lockAngular(), 7u);
  EXPECT_FALSE(a.posLocked());
  Actor still;
  ASSERT_TRUE(still.createTry(UnitBox(Vec(0)), 0));
  still.lockPosX(true);  // nothing moves a static actor: no joint
  EXPECT_EQ(still.lock.joint, nullptr);
}

TEST_F(PhysicsTest, ALockedAxisHoldsAgainstTheWeight) {
  // Declared before the actors that use it, the material is destroyed after them.
  PhysicsMaterial ice;
  ice.create();  // no friction
  const Flt angle = Pi / 6;
  Matrix tilt;
  tilt.identity();
  tilt.orn().setRotateZ(angle);
  Actor slope, locked, free;
  ASSERT_TRUE(slope.createTry(OrientedBox(Box(Vec(-20, -1, -5), Vec(20, 0, 5)), tilt), 0));
  slope.material(&ice);
  for (Actor* a : {&locked, &free}) {
    Matrix on = tilt;
    // The turned offset sets the box half its height above the slope, so it starts just touching.
    // Turning about z leaves z alone, so the boxes end at z = -4 and z = 4, clear of each other
    // and inside the slope's half width of 5.
    on.pos = Vec(0, 0.5f, a == &locked ? -2.0f : 2.0f) * tilt.orn() + Vec(0, 0, a == &locked ? -2.0f : 2.0f);
    ASSERT_TRUE(a->createTry(OrientedBox(Box(Vec(-0.5f), Vec(0.5f)), on)));
    a->material(&ice);
  }
  locked.lockPosX(true);
  Flt x0 = locked.pos().x, free_x0 = free.pos().x;
  Run(10);
  EXPECT_LT(std::fabs(locked.pos().x - x0), 1e-3f);
  EXPECT_LT(free.pos().x, free_x0 - 1);  // the same box without the lock slides away
}

TEST_F(PhysicsTest, RecordKeepsTheLockAnchorAndNoPointer) {
  Actor a;
  ASSERT_TRUE(a.createTry(UnitBox(Vec(0, 5, 0))));
  Int owner = 0;
  a.user(&owner).group(9).dominance(3).sleepThreshold(0.2f);
  a.lockPosX(true);
  a.gravity(false);
  a.pos(Vec(4, 6, 1));  // moved after the lock: x stays at the anchor
  File f;
  f.writeMem();
  ASSERT_TRUE(a.save(f));
  // 52 bytes of settings come first, then the pose as twelve floats of 4 bytes: 52 + 48 = 100.
  ASSERT_EQ(f.size(), 100);
  Byte raw[100];
  f.pos(0);
  f.get(raw, 100);
  EXPECT_EQ(raw[0], 0);  // version
  EXPECT_EQ(raw[1], 9);
  EXPECT_EQ(raw[2], 3);
  UInt user, flags;
  std::memcpy(&user, raw + 4, 4);
  std::memcpy(&flags, raw + 8, 4);
  // The record has 4 bytes for the user pointer, so on a 64-bit platform just its low half is
  // stored.
  EXPECT_EQ(user, UInt(UIntPtr(&owner)));
  // The bit 0x20, which stands for gravity, is missing because gravity was switched off; the
  // record of the empty actor at the end has that bit alone.
  EXPECT_EQ(flags, 0x1u | 0x40 | 0x80);
  Matrix pose;
  std::memcpy(&pose, raw + 52, 48);
  EXPECT_NEAR(pose.pos.x, 0, 1e-5f);
  EXPECT_NEAR(pose.pos.y, 6, 1e-5f);
  EXPECT_NEAR(pose.pos.z, 1, 1e-5f);

  Actor b;
  ASSERT_TRUE(b.createTry(UnitBox(Vec(0))));
  f.pos(0);
  ASSERT_TRUE(b.load(f));
  EXPECT_EQ(b.user(), nullptr);  // a pointer of an earlier run never comes back
  EXPECT_EQ(b.group(), 9);
  EXPECT_EQ(b.dominance(), 3);
  EXPECT_FALSE(b.gravity());
  EXPECT_TRUE(b.posLocked());
  EXPECT_NEAR(b.pos().x, 0, 1e-5f);
  EXPECT_NEAR(b.lock.localPose(true).pos.x, 0, 1e-5f);
  EXPECT_FLOAT_EQ(b.sleepThreshold(), 0.2f);

  Actor none;  // no actor: zeros, gravity on, the identity pose
  f.writeMem();
  ASSERT_TRUE(none.save(f));
  f.pos(8);
  EXPECT_EQ(f.getT<UInt>(), 0x20u);
}

TEST_F(PhysicsTest, LoadedRecordsPutToSleepAndRefuseDamage) {
  Actor a;
  ASSERT_TRUE(a.createTry(UnitBox(Vec(0, 5, 0))));
  a.sleep(true);
  EXPECT_TRUE(a.sleep());
  File f;
  f.writeMem();
  ASSERT_TRUE(a.save(f));
  Actor b;
  ASSERT_TRUE(b.createTry(UnitBox(Vec(0, 5, 0))));
  b.group(4);
  f.pos(0);
  ASSERT_TRUE(b.load(f));
  EXPECT_TRUE(b.sleep());
  Run(0.5f);
  // Gravity is still on for this actor, so staying at 5 shows that the sleeping state came back
  // with the record.
  EXPECT_NEAR(b.pos().y, 5, 1e-5f);  // asleep in the air

  Memc<Byte> bytes;
  bytes.setNum(Int(f.size()));
  f.pos(0);
  f.get(bytes.data(), bytes.elms());
  Actor c;
  ASSERT_TRUE(c.createTry(UnitBox(Vec(0))));
  c.group(4);
  // Sixty bytes end inside the pose, which starts at byte 52, so the settings are complete and the
  // failure comes late in the record.
  File short_record(bytes.data(), 60);
  EXPECT_FALSE(c.load(short_record));
  bytes[0] = 1;  // another version
  File other(bytes.data(), bytes.elms());
  EXPECT_FALSE(c.load(other));
  // The saved actor had group 0, so a record applied in part before being refused would have
  // replaced the 4.
  EXPECT_EQ(c.group(), 4);
}

// A plain TEST without the fixture, since physics must not have been created here.
TEST(ActorTexts, CreatingWithoutPhysicsIsFatal) {
  ASSERT_FALSE(Physics.created());
  EXPECT_DEATH({
    Actor a;
    a.create(Ball(1, Vec(0)));
  }, "Attempting to create an actor without creating Physics first\\.");
}

TEST_F(PhysicsTest, RequiredFormsNameWhatFailed) {
  EXPECT_DEATH({
    Actor a;
    a.create(Ball(0, Vec(1, 2, 3)), 2, nullptr, true);
  }, Escaped("Can't create actor:\nActor.create(Ball &ball, Flt density, Vec *anchor, Bool kinematic);\n"
             "ball = Radius: 0.000, Pos: 1.000, 2.000, 3.000\ndensity = 2.000\nkinematic = 1"));
  // The height includes both caps, so radius 1 needs at least 2; a height of 1 leaves no room for
  // the cylinder.
  EXPECT_DEATH({
    Actor a;
    a.create(Capsule(1, 1, Vec(0), Vec(0, 1, 0)));
  }, Escaped("Can't create actor:\nActor.create(Capsule &capsule, Flt density, Vec *anchor, Bool kinematic);\n"
             "capsule = Radius: 1.000, Height: 1.000, Pos: 0.000, 0.000, 0.000, Up: 0.000, 1.000, 0.000\n"
             "density = 1.000\nkinematic = 0"));
  EXPECT_DEATH({
    PhysBody body;
    AddShapePart(body, Shape(Ball(0, Vec(0))));
    Actor a;
    a.create(body, 1, Vec(2, 2, 2));
  }, Escaped("Can't create actor:\nActor.create(PhysBody &phys, Flt density, C Vec &scale, Bool kinematic);\n"
             "density = 1.000\nscale = 2.000, 2.000, 2.000\nkinematic = 0\nphys = \"\""));
  // Just the Bullet data is set, so the message reports that one as available and the others as
  // missing. The death test runs its statement in a child process, so the block allocated here
  // does not outlive it.
  EXPECT_DEATH({
    PhysBody body;  // a convex part with nothing to build its hull from
    body.parts.setNum(1);
    PhysMesh local;
    local.type = PHYS_CONVEX;
    local.bullet_size = 16;
    local.bullet_data = static_cast<Byte*>(AllocAlign(16));
    PhysMesh::publish(local, body.parts[0].mesh);
    body.parts[0].type = PHYS_CONVEX;
    body.parts[0].density = 1;
    Actor a;
    a.create(body);
  }, Escaped("Can't create actor from PHYS_CONVEX physical body.\nPhysics Engine Used: Bullet\n"
             "Universal Data Available: No\nPhysX Data Available: No\nBullet Data Available: Yes\n"
             "PhysX Mesh Available: No\nPhysBody file: \"\""));
}
