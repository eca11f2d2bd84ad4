/*
 * Runs particle emitters through spawning, updating, parameter changes and files. A test fills in
 * the parameters and the source, sizes the array, calls resetAll to spawn and then reads the
 * particles directly, after some updates where motion is the subject. Spawning draws on the shared
 * randomizer, so those tests seed it and put it back. The file tests save to memory or to a
 * temporary folder, and also load hand-made bytes to see that a damaged file leaves the emitter
 * empty.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "graphics/display.h"
#include "graphics/display_fixture.h"
#include "material_fixtures.h"
#include "math/random.h"
#include "mesh/asset_file.h"
#include "mesh/particles.h"
#include "mesh/skel_pose.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"
#include "file_bytes.h"

using namespace ZR;

namespace {

using test::Bytes;

// The shared randomizer seeded for each test, and put back afterwards.
struct Seeded : ::testing::Test {
  // Copied when the fixture is constructed, which is before SetUp replaces the shared state.
  Randomizer kept = Random;
  void SetUp() override { Random = Randomizer(UID(1, 2, 3, 4)); }
  void TearDown() override { Random = kept; }
};

// n particles that have never lived: the array leaves new records unset,
// and a record that looks alive carries its overshoot into the new life.
void Size(Particles& p, Int n) {
  p.particles.setNum(n);
  for (Particle& q : p.particles) q = Particle{};
}

// An active emitter of n particles at the origin, spawned.
void Emitter(Particles& p, Int n, Flt life = 1) {
  p.source(Shape(Vec(0, 0, 0)));
  p.life = life;
  Size(p, n);
  // Spawning comes last because it uses the source, the life and the array's size. A test that
  // wants other spawn parameters sets them before calling this.
  p.resetAll();
}

/******************************************************************************/
// Spawning

using ParticlesSpawn = Seeded;

TEST_F(ParticlesSpawn, FreshEmitterSpreadsAgesOverOneLife) {
  Particles p;
  Emitter(p, 1000);
  // The two start at opposite ends, so the particles themselves must pull them apart.
  Flt youngest = 1, oldest = 0;
  for (const Particle& q : p.particles) {
    EXPECT_EQ(q.life_max, 1);
    youngest = Min(youngest, q.life), oldest = Max(oldest, q.life);
  }
  EXPECT_GE(youngest, 0);
  EXPECT_LT(youngest, 0.01f);
  EXPECT_LE(oldest, 1);
  EXPECT_GT(oldest, 0.99f);

  // The first second's deaths are spread over it, not at once.
  Int dead_by_half = 0;
  // Each comparison adds 0 or 1. With even ages half of the 1000 die within 0.5 s; the standard
  // deviation is about 16, so 60 leaves ample room.
  for (const Particle& q : p.particles) dead_by_half += q.life + 0.5f > q.life_max;
  EXPECT_NEAR(dead_by_half, 500, 60);
}

TEST_F(ParticlesSpawn, RandomRangesGiveWholeScaleSteps) {
  // The range is cut to a whole number of steps: 1.5 allows -1, 0 and 1. A step up of n multiplies
  // by 1 + n and a step down divides by it, so 2 gives 1/3, 1/2, 1, 2 and 3. Below 1 there is no
  // step, and NaN counts as none.
  struct Case {
    Flt random;
    std::set<Flt> factors;
  } cases[] = {
      {0, {1}},
      {0.9f, {1}},
      {1.5f, {0.5f, 1, 2}},
      {-1.5f, {0.5f, 1, 2}},  // a negative range spreads as its magnitude
      {2, {1.0f / 3, 0.5f, 1, 2, 3}},
      {NAN, {1}},
  };
  for (const Case& c : cases) {
    Particles p;
    p.radius = 0.05f;
    p.radius_random = c.random;
    p.life_random = c.random;
    // 300 particles are plenty for up to five factors to turn up. The base life is 1, so life_max
    // is the factor itself.
    Emitter(p, 300);
    std::set<Flt> sizes, lives;
    for (const Particle& q : p.particles) sizes.insert(q.radius / 0.05f), lives.insert(q.life_max);
    EXPECT_EQ(sizes, c.factors) << c.random;
    EXPECT_EQ(lives, c.factors) << c.random;
  }
}

TEST_F(ParticlesSpawn, DeathCarriesItsOvershootIntoTheNewLife) {
  Particles p;
  Emitter(p, 1, 2);
  // The spawn gave a random age; the sums below need a known one.
  p.particles[0].life = 0.5f;
  p.update(1.75f);  // dies 0.25 s past its end (2.25 > 2)
  EXPECT_FLOAT_EQ(p.particles[0].life, 0.25f);
  p.particles[0].life = 1.5f;
  // 1.5 + 4.75 = 6.25, which is 4.25 past the life of 2. Two more whole lives fit into that and
  // 0.25 is left.
  p.update(4.75f);  // 4.25 past: whole lives are skipped
  EXPECT_FLOAT_EQ(p.particles[0].life, 0.25f);

  p.reborn = false;  // stays dead, and a dead one is not drawn
  // 0.25 + 2 passes the end again, but now there is no new life: life_max 0 is what marks a dead
  // particle.
  p.update(2);
  EXPECT_EQ(p.particles[0].life_max, 0);
  EXPECT_EQ(p.particles[0].life, 0);
}

// A temporary folder for the files a test writes (meshes, images, emitters),
// with the caches emptied afterwards.
struct ParticlesFolder : Seeded, test::ImageFiles {
  void SetUp() override {
    // This override hides the base version, so the seeding has to be called by name.
    Seeded::SetUp();
    make();
  }
  void TearDown() override {
    // Cached emitters can hold meshes through src_mesh, so they are dropped before the mesh cache,
    // and the folder goes after both.
    ParticlesCache.del();
    Meshes.del();
    remove();
    Seeded::TearDown();
  }
  // A cube of side 2 at the origin (geometry only), its vertexes bound to
  // the root, as the file leaf.
  Str cube(CChar8* leaf) {
    Mesh m;
    m.create(1);
    MeshBase& b = m.parts[0].base;
    b.createBox(Box(Vec(-1, -1, -1), Vec(1, 1, 1)));
    b.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
    for (Int i = 0; i < b.vtx.elms(); i++) b.vtx.bone[i] = ByteVec4(0, 0, 0, 0), b.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
    File f;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function returns a
    // name.
    EXPECT_TRUE(f.writeTry(name(leaf)()));
    m.save(f, path()());
    // Written out before the name is returned, because the caller loads the mesh from disk at
    // once.
    EXPECT_TRUE(f.flush());
    return name(leaf);
  }
};

using ParticlesSources = ParticlesFolder;

// The largest coordinate distance from the centre is 1 exactly on the surface of a cube of side 2.
// A point at (0.3, -1, 0.2) from the centre qualifies; one at (0.3, 0.5, 0.2) is inside and does
// not.
Bool OnCube(const Vec& p, const Vec& center) {
  Vec l = p - center;
  Flt m = Max(std::fabs(l.x), Max(std::fabs(l.y), std::fabs(l.z)));
  return std::fabs(m - 1) < 1e-4f;
}

TEST_F(ParticlesSources, EachKindSpawnsOnItsSource) {
  Skeleton body;
  SampleBody(body);
  body.sortBones();
  SkelPose pose;
  pose.create(&body);
  Matrix placed = MatrixIdentity;
  // Moves the skeleton to z = 5, away from the emitter at x = 7, so a point shows which of the two
  // placed it.
  placed.setPos(Vec(0, 0, 5));
  pose.updateMatrix(placed);
  Int hand = body.findBoneIndex("Hand_L");
  ASSERT_GE(hand, 0);
  Byte only_hand[] = {Byte(hand)};
  MeshPtr mesh;
  mesh.require(cube("cube.mesh"));

  const Shape ball(Ball(1, Vec(10, 0, 0)));
  const Shape two[2] = {Shape(Ball(0.5f, Vec(0, 20, 0))), Shape(Ball(0.5f, Vec(0, -20, 0)))};
  const OrientPos point(Vec(0, 0, 1), Vec(0, 1, 0), Vec(3, 4, 5));
  const Vec at(7, 0, 0);  // the emitter's position

  // The first nine rows have a source and test where its points lie, in world space unless the
  // emitter places them. The rest lack their source or have an unknown kind, and then particles
  // spawn exactly at the emitter's position.
  struct Case {
    CChar8* what;
    Byte kind;
    CPtr ptr;
    Int count;
    Byte* list;
    Bool mesh;
    Bool (*inside)(const Vec& p);
  } cases[] = {
      {"the shape in the emitter's space", PARTICLES_SHAPE, nullptr, 0, nullptr, false,
       [](const Vec& p) { return Dist(p, Vec(7, 0, 0)) <= 1.0001f; }},
      {"a shape in world space", PARTICLES_SHAPE_PTR, &ball, 0, nullptr, false,
       [](const Vec& p) { return Dist(p, Vec(10, 0, 0)) <= 1.0001f; }},
      {"one of two shapes", PARTICLES_SHAPES, two, 2, nullptr, false,
       [](const Vec& p) { return Dist(p, Vec(0, 20, 0)) <= 0.5001f || Dist(p, Vec(0, -20, 0)) <= 0.5001f; }},
      {"a point", PARTICLES_POINT, &point, 1, nullptr, false, [](const Vec& p) { return p == Vec(3, 4, 5); }},
      {"the listed bone", PARTICLES_BONES, &pose, 1, only_hand, false,
       [](const Vec& p) { return p.y == 1.5f && p.z == 5 && p.x >= 0.5f && p.x <= 0.6001f; }},
      {"any bone of the posed skeleton", PARTICLES_BONES, &pose, 0, nullptr, false,
       [](const Vec& p) { return p.z == 5 && p.y >= 1 && p.y <= 1.5f; }},
      {"a mesh placed by the emitter", PARTICLES_MESH, nullptr, 0, nullptr, true,
       [](const Vec& p) { return OnCube(p, Vec(7, 0, 0)); }},
      {"a mesh posed, in world space", PARTICLES_MESH_POSE, &pose, 0, nullptr, true,
       [](const Vec& p) { return OnCube(p, Vec(0, 0, 5)); }},
      {"a missing shape", PARTICLES_SHAPE_PTR, nullptr, 0, nullptr, false, [](const Vec& p) { return p == Vec(7, 0, 0); }},
      {"no shapes", PARTICLES_SHAPES, two, 0, nullptr, false, [](const Vec& p) { return p == Vec(7, 0, 0); }},
      {"a missing pose", PARTICLES_BONES, nullptr, 0, nullptr, false, [](const Vec& p) { return p == Vec(7, 0, 0); }},
      {"a mesh kind without its mesh", PARTICLES_MESH_POSE, &pose, 0, nullptr, false,
       [](const Vec& p) { return p == Vec(7, 0, 0); }},
      {"a kind beyond the known ones", 9, &ball, 0, nullptr, false, [](const Vec& p) { return p == Vec(7, 0, 0); }},
  };
  for (const Case& c : cases) {
    Particles p;
    // Gives each emitter a valid shape before the kind is replaced. A row that expects the bare
    // position would fail if the spawn fell back to this ball.
    p.source(Shape(Ball(1, Vec(0, 0, 0))));
    p.matrix.setPos(at);
    p.source_kind = c.kind, p.src_ptr = c.ptr, p.src_count = c.count;
    if (c.list) {
      // The emitter owns its list, so it gets an allocation of its own instead of a pointer to the
      // array on the stack. One byte is enough, as the row with a list counts one bone.
      p.src_list = static_cast<Byte*>(Alloc(1));
      p.src_list[0] = c.list[0];
    }
    if (c.mesh) p.src_mesh = mesh;
    Size(p, 200);
    p.resetAll();
    // The shapes of the pair sit at y = 20 and y = -20. Seeing both signs proves that the choice
    // varies and is not stuck on one.
    Bool up = false, down = false;
    for (const Particle& q : p.particles) {
      EXPECT_TRUE(c.inside(q.pos)) << c.what << ": " << q.pos.x << ' ' << q.pos.y << ' ' << q.pos.z;
      up |= q.pos.y > 0, down |= q.pos.y < 0;
    }
    if (c.kind == PARTICLES_SHAPES && c.count == 2) {
      EXPECT_TRUE(up && down) << c.what;
    }
  }
}

TEST_F(ParticlesSpawn, ListedBonesBeyondTheSkeletonTakeItsLast) {
  Skeleton body;
  SampleBody(body);
  body.sortBones();
  SkelPose pose;
  pose.create(&body);
  pose.updateMatrix(MatrixIdentity);
  const SkelBone& last = body.bones.last();
  Particles p;
  p.source_kind = PARTICLES_BONES, p.src_ptr = &pose, p.src_count = 1;
  p.src_list = static_cast<Byte*>(Alloc(1));
  // Far beyond the sample skeleton's bones, so using it unchecked would read past the array.
  p.src_list[0] = 200;
  Size(p, 50);
  p.resetAll();
  // Points spawn along the bone, so none is farther from its start than its length.
  for (const Particle& q : p.particles) EXPECT_LE(Dist(q.pos, last.orn.pos), last.length + 1e-4f);
}

TEST_F(ParticlesSpawn, PaletteRowsAndSpriteFrames) {
  Image palette;
  ASSERT_TRUE(palette.createTry(4, 3, 1, ImageType::R8G8B8A8, ImageMode::Soft));
  Particles p;
  // Three columns by two rows make six frames, numbered 0 to 5.
  p.image_x_frames = 3, p.image_y_frames = 2;
  Emitter(p, 300);
  std::set<Int> rows, frames;
  for (const Particle& q : p.particles) rows.insert(q.color_row), frames.insert(q.frame);
  EXPECT_EQ(rows, std::set<Int>{0});  // no palette image
  EXPECT_EQ(frames, (std::set<Int>{0, 1, 2, 3, 4, 5}));
}

/******************************************************************************/
// Update

using ParticlesUpdate = Seeded;

TEST_F(ParticlesUpdate, DampingAccelerationAndGrowth) {
  // Damping and growth are rates per second, applied as powers of the time step. Damping 0.75
  // leaves 0.25 a second, so the square root, 0.5, after half a second: 2 becomes 1. Growth 4
  // gives a factor of 2 in the same way: 0.05 becomes 0.1. Acceleration adds -10 * 0.5 = -5.
  struct Case {
    Flt damping;
    Vec accel;
    Flt growth;
    Vec vel_after;   // of a particle launched at (2, 0, 0), after one update of 0.5 s
    Flt radius_after;
  } cases[] = {
      {0, Vec(0, 0, 0), 1, Vec(2, 0, 0), 0.05f},
      {1, Vec(0, 0, 0), 1, Vec(0, 0, 0), 0.05f},  // stopped after the first update
      {0.75f, Vec(0, 0, 0), 4, Vec(1, 0, 0), 0.1f},  // half the velocity is left after 0.5 s; twice the size
      {0, Vec(0, -10, 0), 1, Vec(2, -5, 0), 0.05f},
  };
  for (const Case& c : cases) {
    Particles p;
    p.damping = c.damping, p.accel = c.accel, p.radius_growth = c.growth;
    p.vel_constant.set(2, 0, 0);
    // A life of 100 keeps the particle from being reborn during the update, which would replace
    // the values under test.
    Emitter(p, 1, 100);
    p.particles[0].life = 0;
    Vec start = p.particles[0].pos;
    ASSERT_TRUE(p.update(0.5f));
    const Particle& q = p.particles[0];
    EXPECT_NEAR(q.vel.x, c.vel_after.x, 1e-5f) << c.damping;
    EXPECT_NEAR(q.vel.y, c.vel_after.y, 1e-5f) << c.damping;
    // The position moves by the new velocity, not the old: with damping 1 the particle does not
    // move at all.
    EXPECT_NEAR(q.pos.x - start.x, c.vel_after.x * 0.5f, 1e-5f) << c.damping;
    EXPECT_NEAR(q.radius, c.radius_after, 1e-6f) << c.damping;
    EXPECT_EQ(q.life, 0.5f);
  }
}

TEST_F(ParticlesUpdate, GlueFollowsTheSource) {
  // Particles of life 10 at x = 1: a newborn one and an old one. The source
  // then moves by (0, 0, 4).
  struct Case {
    // The share of the source's movement that a particle follows. At 0.75 half of it goes to every
    // particle, and the other half is scaled by the squared rest of life: 4 * (0.5 + 0.5 * 0.0004)
    // = 2.0008 for the old one. At 0.5 that fixed part is 0, which leaves 4 * 0.0004 = 0.0016.
    Flt glue;
    Flt newborn_z, old_z;
  } cases[] = {
      {1, 4, 4},        // rigidly with the source
      {0.5f, 4, 0.0016f},  // a newborn fully, an old one barely (r = 0.02: r² of the way)
      {0, 0, 0},
      {0.75f, 4, 2.0008f},  // k0 = 0.5 carries every particle half way
  };
  for (const Case& c : cases) {
    Particles p;
    p.glue = c.glue;
    Emitter(p, 2, 10);
    // Same place and no velocity, so whatever moves a particle now is the glue.
    for (Particle& q : p.particles) q.pos.set(1, 0, 0), q.vel.zero();
    // The first update brings the old particle to 9.8 of 10, a rest of 0.02.
    p.particles[0].life = 0, p.particles[1].life = 9.8f - 1e-4f;
    ASSERT_TRUE(p.update(1e-4f));  // the source is known from here on
    p.matrix.setPos(Vec(0, 0, 4));
    ASSERT_TRUE(p.update(1e-4f));
    // The looser tolerance allows for the newborn's age by then: after 0.0002 s its share is
    // slightly below 1, about 3.9998 of the 4.
    EXPECT_NEAR(p.particles[0].pos.z, c.newborn_z, 2e-4f) << c.glue;
    EXPECT_NEAR(p.particles[1].pos.z, c.old_z, 2e-5f) << c.glue;
  }
}

TEST_F(ParticlesUpdate, EmitterLifeFadesInAndOut) {
  Particles p;
  Emitter(p, 4);
  p.emitter_life = 3, p.fade_in = 1, p.fade_out = 1;
  // At 0.5 s half of the fade-in is done, and at 2.5 s half a second is left of the fade-out. In
  // between the fade stays at 1.
  const Flt expected[] = {0.5f, 1, 1, 1, 0.5f};
  for (Flt f : expected) {
    ASSERT_TRUE(p.update(0.5f));
    EXPECT_FLOAT_EQ(p.fade, f) << p.emitter_time;
  }
  EXPECT_FALSE(p.update(0.5f));  // at 3 s
  EXPECT_EQ(p.fade, 0);
  // Starts the emitter over after its end; its clock has to return to 0, or the next update would
  // report the end again.
  p.respawnAll();
  EXPECT_EQ(p.emitter_time, 0);
  EXPECT_TRUE(p.update(0.5f));

  // No source was set, so the emitter is inactive and update refuses even though it has particles.
  Particles inactive;
  Size(inactive, 3);
  EXPECT_FALSE(inactive.update(0.5f));
}

TEST_F(ParticlesUpdate, NothingIsAllocatedWhileRunning) {
  Particles p;
  p.source(Shape(Box(Vec(-1, -1, -1), Vec(1, 1, 1))));
  p.glue = 0.5f;
  Size(p, 500);
  p.resetAll();
  // One update comes before the count is taken, so anything set up once on the first frame is not
  // held against the later ones.
  p.update(0.1f);
  Int live = MemoryLiveCount();
  for (Int i = 0; i < 30; i++) {
    // Moving the source each time keeps the glue path at work as well.
    p.matrix.setPos(Vec(Flt(i), 0, 0));
    p.update(0.1f);
  }
  EXPECT_EQ(MemoryLiveCount(), live);
}

/******************************************************************************/
// Parameters

TEST(Particles, PaletteModeAndIndexInEitherOrder) {
  // Mode 14 is the palette, 15 the palette with index, 9 neither. The index alone leaves 9, yet it
  // is remembered: set first, it still gives 15 once the palette mode is on.
  struct Case {
    Bool index_first;
    Bool mode, index;
    Int alpha_mode;
  } cases[] = {
      {true, true, true, 15}, {false, true, true, 15}, {true, true, false, 14},
      {false, false, true, 9}, {true, false, false, 9},
  };
  for (const Case& c : cases) {
    Particles p;
    if (c.index_first) p.setPaletteIndex(c.index).setPaletteMode(c.mode);
    else p.setPaletteMode(c.mode).setPaletteIndex(c.index);
    EXPECT_EQ(p.alpha_mode, c.alpha_mode);
  }
  Particles p;
  p.setPaletteMode(true);
  Bool kept = Display.particlesPalette;
  // The display setting overrides the mode when drawing. The emitter's own choice is kept, so
  // switching the setting back on gives 14 again.
  Display.particlesPalette = false;
  EXPECT_EQ(p.drawMode(), 9);
  Display.particlesPalette = true;
  EXPECT_EQ(p.drawMode(), 14);
  Display.particlesPalette = kept;
}

TEST(Particles, AgeFadeCurves) {
  // Without smooth_fade the curve is the square root of a ramp that rises over the first tenth of
  // life and falls over the rest. At 0.025 that is sqrt(0.25) = 0.5, at 0.55 it is sqrt(0.45 /
  // 0.9) = sqrt(0.5).
  struct Case {
    Bool smooth;
    Flt (*func)(Flt);
    Flt t, alpha;
  } cases[] = {
      {false, nullptr, 0, 0},     {false, nullptr, 0.1f, 1}, {false, nullptr, 0.025f, 0.5f},
      {false, nullptr, 1, 0},     {false, nullptr, 0.55f, std::sqrt(0.5f)},
      {true, nullptr, 0, 0},      {true, nullptr, 0.5f, 1},  {true, nullptr, 1, 0},
      {true, [](Flt t) { return t * t; }, 0.5f, 0.25f},  // a custom curve wins
  };
  for (const Case& c : cases) {
    Particles p;
    p.smooth_fade = c.smooth, p.fade_func = c.func;
    EXPECT_NEAR(p.ageFade(c.t), c.alpha, 1e-6f) << c.smooth << ' ' << c.t;
  }
}

TEST(Particles, CopiesCountReferencesAndOwnTheirList) {
  Particles a;
  Emitter(a, 5);
  a.source_kind = PARTICLES_BONES, a.src_count = 3;
  a.src_list = static_cast<Byte*>(Alloc(3));
  a.src_list[0] = 1, a.src_list[1] = 2, a.src_list[2] = 3;
  a.glow = 7;
  Particles b(a);
  // Separate lists, so that each emitter can free its own.
  EXPECT_NE(b.src_list, a.src_list);
  EXPECT_EQ(b.src_list[2], 3);
  EXPECT_EQ(b.glow, 7);
  ASSERT_EQ(b.particles.elms(), 5);
  EXPECT_EQ(b.particles[4].life, a.particles[4].life);
  Free(a.src_list);  // a source counting entries without a list gives a zeroed one
  // Assignment replaces the list 1, 2, 3 that b had with three zeros, so no entry of the old list
  // survives.
  b = a;
  ASSERT_NE(b.src_list, nullptr);
  EXPECT_EQ(b.src_list[0], 0);
  EXPECT_EQ(b.src_list[2], 0);

  // The particles stay through a reset; del below drops them together with the list.
  b.reset();  // the parameters only
  EXPECT_EQ(b.glow, 0);
  EXPECT_EQ(b.particles.elms(), 5);
  b.del();
  EXPECT_EQ(b.particles.elms(), 0);
  EXPECT_EQ(b.src_list, nullptr);
}

/******************************************************************************/
// Files

using ParticlesFiles = ParticlesFolder;

TEST_F(ParticlesFiles, RoundTripWithAndWithoutParticles) {
  UID sprite_id(11, 0, 0, 1), palette_id(11, 0, 0, 2);
  // The images are saved under the names of their ids, since that is how require looks for them in
  // the folder.
  for (const UID& id : {sprite_id, palette_id}) {
    Image img;
    ASSERT_TRUE(img.createTry(2, 2, 1, ImageType::R8G8B8A8, ImageMode::Soft));
    ASSERT_TRUE(img.save(name(Str8(IDName(id))())));
  }
  Particles p;
  p.source(Shape(Capsule(0.5f, 2, Vec(1, 2, 3), Vec(0, 1, 0))));
  p.glow = 9, p.color = Color(1, 2, 3, 4), p.smooth_fade = true, p.tech_m = false, p.inside_shape = false;
  p.radius = 0.2f, p.glue = 0.25f, p.vel_constant.set(1, 2, 3), p.emitter_life = 4, p.camera_offset = 0.5f;
  p.image_x_frames = 4, p.image_y_frames = 2, p.image_speed = 8;
  p.matrix.setPos(Vec(5, 6, 7));
  p.setPaletteIndex(true).setPaletteMode(true);
  p.image.require(IDName(sprite_id), path()());
  p.palette_image.require(IDName(palette_id), path()());
  Size(p, 3);
  p.resetAll();

  File f;
  f.writeMem();
  ASSERT_TRUE(p.save(f));
  // Magic, version, record, flag, count, particles, two ids of 13 bytes, shape.
  EXPECT_EQ(f.size(), 4 + 1 + 168 + 1 + 1 + 3 * 44 + 2 * 14 + 2 + Shape::DataSize(SHAPE_CAPSULE));
  f.pos(0);
  Particles q;
  ASSERT_TRUE(q.load(f, path()()));
  EXPECT_EQ(q.alpha_mode, 15);  // recomputed
  // Both emitters hold the same loaded image, not two copies of it.
  EXPECT_EQ(q.image(), p.image());
  EXPECT_EQ(q.palette_image(), p.palette_image());
  File again;
  again.writeMem();
  q.save(again);
  // Saving the loaded emitter again and comparing the bytes covers every stored field without
  // listing them.
  EXPECT_EQ(Bytes(again), Bytes(f));

  // Without particles the count sizes a zeroed array.
  File counted;
  counted.writeMem();
  p.save(counted, false);
  counted.pos(0);
  // The three particles from the first load are still in q, so the zeros below also show that load
  // clears what was there.
  ASSERT_TRUE(q.load(counted, path()()));
  ASSERT_EQ(q.particles.elms(), 3);
  EXPECT_EQ(q.particles[1].life_max, 0);
  EXPECT_EQ(q.particles[1].pos, Vec(0, 0, 0));
}

TEST(ParticlesFile, InactiveEmittersAreVersionZero) {
  Particles p;
  p.glow = 3;  // not stored: nothing of an inactive emitter is
  File f;
  f.writeMem();
  p.save(f);
  EXPECT_EQ(Bytes(f), (std::vector<Byte>{'P', 'R', 'T', 'C', 0}));
  f.pos(0);
  Particles q;
  // Given a source first, so that an inactive file has something to clear.
  q.source(Shape(Vec(1, 2, 3)));
  EXPECT_TRUE(q.load(f, nullptr));
  EXPECT_EQ(q.source_kind, PARTICLES_NONE);
  EXPECT_EQ(q.glow, 0);
}

// A version 1 emitter without images, its particles flag and count as given.
std::vector<Byte> Counted(Bool stored, UInt count, Int particle_bytes) {
  Particles p;
  p.source(Shape(Vec(0, 0, 0)));
  File f;
  f.writeMem();
  // Written by hand because save would not let the flag, the count and the particle bytes
  // disagree.
  f.put("PRTC", 4);
  f.putVarUInt(1);
  ParticlesRecord r{};
  f.put(r);
  f.putByte(stored);
  f.putVarUInt(count);
  // Independent of count: a record is 44 bytes, so 88 bytes match a count of 2 and fall short for
  // 3.
  for (Int i = 0; i < particle_bytes; i++) f.putByte(0);
  f.putUID(UIDZero);
  f.putUID(UIDZero);
  Shape(Vec(0, 0, 0)).save(f);
  return Bytes(f);
}

TEST(ParticlesFile, DamagedFilesFailEmptyWithoutLargeAllocations) {
  // Three records need 132 bytes where 88 were written. The huge count times 44 does not fit 32
  // bits, so it also catches a size check that wraps. A count without records has no bytes to be
  // measured against, which is why it has a fixed limit, tested at the limit and one above.
  struct Case {
    CChar8* what;
    std::vector<Byte> bytes;
    Bool loads;
    Int particles;
  } cases[] = {
      {"another magic", {'P', 'R', 'T', 'X', 0}, false, 0},
      {"version 2", {'P', 'R', 'T', 'C', 2}, false, 0},
      {"stored particles", Counted(true, 2, 88), true, 2},
      {"a stored count past the bytes", Counted(true, 3, 88), false, 0},
      {"a huge stored count", Counted(true, 0x7FFFFFF0, 0), false, 0},
      {"the largest count without records", Counted(false, ParticlesUnstoredMax, 0), true, Int(ParticlesUnstoredMax)},
      {"one more", Counted(false, ParticlesUnstoredMax + 1, 0), false, 0},
  };
  for (const Case& c : cases) {
    Particles p;
    p.source(Shape(Vec(1, 2, 3)));
    // The emitter starts with a source and seven particles, so a failed load has to empty it and
    // not merely leave it untouched.
    Size(p, 7);
    File f(c.bytes.data(), Int(c.bytes.size()));
    // Taken with the seven particles in place. A failed load may end with fewer live allocations,
    // but not with more.
    Int live = MemoryLiveCount();
    EXPECT_EQ(p.load(f, nullptr), c.loads) << c.what;
    EXPECT_EQ(p.particles.elms(), c.particles) << c.what;
    if (!c.loads) {
      EXPECT_EQ(p.source_kind, PARTICLES_NONE) << c.what;
      EXPECT_LE(MemoryLiveCount(), live) << c.what;
    }
  }

  // Every cut of a good file fails and leaves the emitter empty.
  std::vector<Byte> whole = Counted(true, 2, 88);
  // The full length is left out, as that one loads. The shortest cut is no bytes at all, the
  // longest lacks just the last byte.
  for (size_t n = 0; n < whole.size(); n++) {
    File f(whole.data(), Int(n));
    Particles p;
    p.source(Shape(Vec(1, 2, 3)));
    EXPECT_FALSE(p.load(f, nullptr)) << n;
    EXPECT_EQ(p.source_kind, PARTICLES_NONE) << n;
  }
}

TEST_F(ParticlesFiles, TheCacheLoadsByNameAndShutEmptiesIt) {
  Particles p;
  p.source(Shape(Vec(1, 2, 3)));
  Size(p, 2);
  File f;
  ASSERT_TRUE(f.writeTry(name("smoke.prtc")()));
  ASSERT_TRUE(p.save(f));
  // The cache reads the file from disk, so the bytes must be out before the name is asked for.
  ASSERT_TRUE(f.flush());
  Particles* cached = ParticlesCache.get(name("smoke.prtc")(), nullptr, false);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->source_kind, PARTICLES_SHAPE);
  EXPECT_EQ(cached->particles.elms(), 2);
  EXPECT_EQ(ParticlesCache.get(name("missing.prtc")()), nullptr);
  // Frees the cached emitters, so the pointer taken above must not be used after this.
  ShutParticles();
  // The lock is held while the number of entries is read.
  ParticlesCache.lock();
  EXPECT_EQ(ParticlesCache.elms(), 0);
  ParticlesCache.unlock();
}

} // namespace
