// Animation files of every version, key evaluation, events and bindings.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "anim_fixtures.h"
#include "core/text.h"

using namespace ZR;
using namespace ZR::test;

namespace {

// Forward and Right share their up axis and lie a quarter turn apart, which makes the halfway
// orientation easy to work out.
const Orient Forward(Vec(0, 0, 1), Vec(0, 1, 0));
const Orient Right(Vec(1, 0, 0), Vec(0, 1, 0));

// stored tells whether the file version holds these keys; if not, the loaded list must be empty.
// Keys are compared byte by byte, so floats have to survive the round trip bit for bit. A failed
// ASSERT_EQ leaves only this helper, before the loop can index past a list, and the calling test
// goes on.
template <typename KEY> void ExpectKeys(const Mems<KEY>& got, const Mems<KEY>& want, Bool stored) {
  ASSERT_EQ(got.elms(), stored ? want.elms() : 0);
  for (Int i = 0; i < got.elms(); i++) EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(KEY)), 0) << i;
}

// Version 4 keeps one scale for all three axes: the x scale.
void ExpectScales4(const Mems<AnimKeys::Scale>& got, const Mems<AnimKeys::Scale>& want) {
  ASSERT_EQ(got.elms(), want.elms());
  for (Int i = 0; i < got.elms(); i++) {
    EXPECT_EQ(got[i].time, want[i].time);
    // Vec(x) repeats x on all axes, so a scale of (1, 2, 3) must come back as (1, 1, 1), with no
    // tolerance.
    EXPECT_TRUE(Equal(got[i].scale, Vec(want[i].scale.x), 0));
  }
}

// Starts from NaN, so if pos() fails without writing, the caller's comparison fails too.
// EXPECT_TRUE is used because gtest's ASSERT macros need a function returning void.
Vec At(const AnimKeys& keys, const AnimParams& p) {
  Vec v(NAN);
  EXPECT_TRUE(keys.pos(v, p));
  return v;
}

// Sets the fields directly instead of building from an Animation, which would wrap the time of a
// loop. Tests can thus evaluate at a time beyond the length.
AnimParams Params(Bool loop, Bool linear, Flt length, Flt time) {
  AnimParams p;
  p.loop = loop;
  p.linear = linear;
  p.length = length;
  p.time = time;
  return p;
}

// Position keys (time, x).
struct Track : AnimKeys {
  // Keys are added in the order given, and the lists in these tests run in rising time. Only x
  // carries a value, so expected results are single numbers.
  Track(std::initializer_list<std::pair<Flt, Flt>> keys) {
    for (auto [time, x] : keys) AddKey(poss, time, Vec(x, 0, 0));
  }
};

} // namespace

// Writes one sample animation in each format version and loads it back. What an older version
// can't hold must come back empty or 0, not as leftovers: bone positions start at version 1, root
// keys at 3, scales at 4 and bone types at 7.
TEST(AnimationFile, EveryVersionLoadsWhatItStores) {
  Animation src;
  SampleAnimation(src);
  for (Int version = 0; version <= AnimVersionLast; version++) {
    // Adds the version to each failure message inside the loop.
    SCOPED_TRACE(version);
    Animation a;
    ASSERT_TRUE(Load(a, AnimFile(src, version, 2)));  // with unused records to skip
    EXPECT_EQ(a.flags, ANIM_LOOP);
    EXPECT_EQ(a.length, 2);
    ExpectKeys(a.root.orns, src.root.orns, version >= 3);
    ExpectKeys(a.root.poss, src.root.poss, version >= 3);
    // Version 4 needs its own branch: the test version >= 5 below would expect no scales at all,
    // while version 4 has them in reduced form.
    if (version == 4) ExpectScales4(a.root.scales, src.root.scales);
    else ExpectKeys(a.root.scales, src.root.scales, version >= 5);

    ASSERT_EQ(a.bones.elms(), 2);
    for (Int i = 0; i < 2; i++) {
      const AnimBone &b = a.bones[i], &s = src.bones[i];
      EXPECT_STREQ(b.name, s.name);
      EXPECT_EQ(b.type, (version >= 7) ? s.type : 0);
      EXPECT_EQ(b.type_index, (version >= 7) ? s.type_index : 0);
      EXPECT_EQ(b.type_sub, (version >= 7) ? s.type_sub : 0);
      ExpectKeys(b.keys.orns, s.keys.orns, true);
      ExpectKeys(b.keys.poss, s.keys.poss, version >= 1);
      if (version == 4) ExpectScales4(b.keys.scales, s.keys.scales);
      else ExpectKeys(b.keys.scales, s.keys.scales, version >= 5);
    }
    ASSERT_EQ(a.events.elms(), 2);
    EXPECT_STREQ(a.events[1].name, "Swing");
    EXPECT_EQ(a.events[1].time, 1.2f);
  }
}

TEST(AnimationFile, VersionEightReadsFlagsAndLengthAsFiveBytes) {
  // After the magic and the version come one byte of flags and four of length: 0x3FC00000 in
  // little-endian order is 1.5f. Each empty list then takes a single 0 byte.
  const Byte bytes[] = {'A', 'N', 'I', 'M', 8, ANIM_LOOP | ANIM_LINEAR, 0x00, 0x00, 0xC0, 0x3F,  // 1.5
                        0, 0, 0,  // root keys
                        0,        // bones
                        0};       // events
  Animation a;
  File f(bytes, Int(sizeof(bytes)));
  ASSERT_TRUE(a.load(f));
  // Being at the end proves that the loader used all 15 bytes, so no field was read too narrow.
  EXPECT_TRUE(f.end());
  EXPECT_EQ(a.flags, ANIM_LOOP | ANIM_LINEAR);
  EXPECT_EQ(a.length, 1.5f);
}

TEST(AnimationFile, NamesFillingTheirFieldAreTerminatedInTheLastByte) {
  Animation src, a;
  AddAnimBone(src, "");
  AddEvent(src, "", 0);
  // Overwrites the whole field, terminator included, which going through AddAnimBone with a normal
  // name wouldn't do. Loading must put a 0 in the last byte, leaving 31 characters.
  std::memset(src.bones[0].name, 'A', 32);
  std::memset(src.events[0].name, 'B', 32);
  ASSERT_TRUE(Load(a, AnimFile(src, 5)));
  EXPECT_EQ(Length(a.bones[0].name), 31);
  EXPECT_EQ(Length(a.events[0].name), 31);
}

TEST(AnimationFile, DamagedFilesFailCleanly) {
  Animation rich, quiet;  // quiet: no events after the last unused records
  SampleAnimation(rich);
  AddKey(AddAnimBone(quiet, "Bone").keys.orns, 0, Forward);

  auto bytes = [](std::initializer_list<Byte> list) {
    Memc<Byte> b;
    for (Byte x : list) b.New() = x;
    return b;
  };
  struct Case {
    CChar8* what;
    Memc<Byte> bytes;
  };
  // The count cases claim more records than the few remaining bytes could hold; loading has to
  // report failure instead of believing the count.
  std::vector<Case> cases;
  cases.push_back({"bad magic", bytes({'A', 'N', 'I', 'X', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
  cases.push_back({"version above 8", bytes({'A', 'N', 'I', 'M', 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
  cases.push_back({"bone count beyond the bytes", bytes({'A', 'N', 'I', 'M', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0})});
  cases.push_back({"key count beyond the bytes", bytes({'A', 'N', 'I', 'M', 8, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0})});
  cases.push_back({"unused count beyond the bytes", bytes({'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0})});
  cases.push_back({"event count beyond the bytes", bytes({'A', 'N', 'I', 'M', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x7F})});
  cases.push_back({"16-bit counts beyond the bytes", bytes({'A', 'N', 'I', 'M', 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0})});
  for (const Case& c : cases) {
    Animation a;
    // The target is filled first, so the checks below show that a failed load also clears what was
    // there before.
    SampleAnimation(a);
    EXPECT_FALSE(Load(a, c.bytes)) << c.what;
    // Counts aren't negative, so a sum of 0 means that each of the three lists is empty.
    EXPECT_EQ(a.bones.elms() + a.events.elms() + a.root.orns.elms(), 0) << c.what;
    EXPECT_EQ(a.length, 0) << c.what;
  }

  // Every cut of every version's file, the skipped records included.
  for (const Animation* src : {&rich, &quiet})
    for (Int version = 0; version <= AnimVersionLast; version++) {
      Memc<Byte> full = AnimFile(*src, version, 1);
      // Starts with an empty file and stops one byte short of the full size, since the complete
      // file is valid.
      for (Int size = 0; size < full.elms(); size++) {
        Animation a;
        File f(full.data(), size);
        EXPECT_FALSE(a.load(f)) << version << " cut at " << size;
        // Bones read before the cut must be dropped too: a failed load leaves no partial
        // animation.
        EXPECT_EQ(a.bones.elms(), 0);
      }
    }
}

TEST(AnimKeys, EvaluationAcrossTheLoopAndAtTheEnds) {
  // Keys at 0.5 and 1.5 of an animation of length 2.
  Track k({{0.5f, 1}, {1.5f, 3}});
  struct Case {
    Bool loop;
    Flt time, x;
  };
  // Across the seam the blend runs from 3 at time 1.5 to 1 at time 0.5, a span of 0.5 - 1.5 + 2 =
  // 1. So f = 0.75 gives 3 - 2 * 0.75 = 1.5, and f = 0.25 gives 2.5.
  const Case cases[] = {
      {true, 0.25f, 1.5f},  // from the key at 1.5 to the one at 0.5, f = (0.25 - 1.5 + 2) / 1 = 0.75
      {true, 1.75f, 2.5f},  // past the last key: f = 0.25
      {true, 1.0f, 2.0f},
      {false, 0.25f, 1},    // before the first key: held
      {false, 1.9f, 3},     // after the last key: held
      {false, 1.0f, 2.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(At(k, Params(c.loop, true, 2, c.time)).x, c.x) << c.loop << " " << c.time;

  // The time of a looping animation is wrapped into its length.
  Animation anim;
  anim.flags = ANIM_LOOP | ANIM_LINEAR;
  anim.length = 2;
  // 5.3 - 2 * 2 = 1.3; the subtraction loses some float precision, hence the tolerance.
  EXPECT_NEAR(AnimParams(anim, 5.3f).time, 1.3f, 1e-5f);
  // Negative times wrap upward: -0.5 + 2 = 1.5, which is exactly the second key and gives 3 below.
  EXPECT_FLOAT_EQ(AnimParams(anim, -0.5f).time, 1.5f);
  EXPECT_NEAR(At(k, AnimParams(anim, 5.3f)).x, 2.6f, 1e-4f);
  EXPECT_FLOAT_EQ(At(k, AnimParams(anim, -0.5f)).x, 3);
  anim.flags = ANIM_LINEAR;
  // Without ANIM_LOOP the time is kept, even beyond the length.
  EXPECT_EQ(AnimParams(anim, 5.3f).time, 5.3f);
}

TEST(AnimKeys, SharedTimesNeverDivideByZero) {
  // Two keys at 1: the later one holds from there on.
  Track k({{0, 0}, {1, 10}, {1, 20}, {2, 30}});
  // Before 1 the blend heads for the first of the two keys, 10, and from 1 on it starts at the
  // second, 20. The value therefore jumps at 1, and 1.5 gives (20 + 30) / 2 = 25.
  EXPECT_FLOAT_EQ(At(k, Params(false, true, 2, 0.5f)).x, 5);
  EXPECT_FLOAT_EQ(At(k, Params(false, true, 2, 1)).x, 20);
  EXPECT_FLOAT_EQ(At(k, Params(false, true, 2, 1.5f)).x, 25);
  // A loop whose wrap spans no time: the key on the side of the time.
  Track wrap({{0.5f, 1}, {1.5f, 3}});
  // With length 1 the span from the last key to the first is 0.5 - 1.5 + 1 = 0, which can't be
  // divided by. A time before the first key takes that key's value, a time after the last key
  // takes the last one's.
  EXPECT_FLOAT_EQ(At(wrap, Params(true, true, 1, 0.25f)).x, 1);
  EXPECT_FLOAT_EQ(At(wrap, Params(true, true, 1, 1.75f)).x, 3);
}

TEST(AnimKeys, CatmullRomNeighboursAndTheRepeatedSeamKey) {
  // A looping track whose last key repeats the first one a length later.
  Track k({{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, -1}, {1, 0}});
  // The neighbour before the first key is the one before the repeated key,
  // and after the repeated key the one after the first.
  EXPECT_NEAR(At(k, Params(true, false, 1, 0.1f)).x, LerpCatmullRom(-1.0f, 0.0f, 1.0f, 0.0f, 0.4f), 1e-5f);
  // 0.9 lies between -1 at 0.75 and 0 at 1, so f = 0.15 / 0.25 = 0.6. The neighbour after is 1,
  // from the key at 0.25; using the first key, 0, would count the seam twice and bend the curve.
  EXPECT_NEAR(At(k, Params(true, false, 1, 0.9f)).x, LerpCatmullRom(0.0f, -1.0f, 0.0f, 1.0f, 0.6f), 1e-5f);
  // Without the loop the ends repeat themselves as neighbours.
  Track sq({{0, 0}, {1, 1}, {2, 4}, {3, 9}});
  // There is no key before time 0, so the first value, 0, is passed twice; on the next line the
  // last value, 9, is doubled in the same way. The middle segment has four real keys.
  EXPECT_NEAR(At(sq, Params(false, false, 3, 0.5f)).x, LerpCatmullRom(0.0f, 0.0f, 1.0f, 4.0f, 0.5f), 1e-5f);
  EXPECT_NEAR(At(sq, Params(false, false, 3, 2.5f)).x, LerpCatmullRom(1.0f, 4.0f, 9.0f, 9.0f, 0.5f), 1e-5f);
  EXPECT_NEAR(At(sq, Params(false, false, 3, 1.5f)).x, LerpCatmullRom(0.0f, 1.0f, 4.0f, 9.0f, 0.5f), 1e-5f);
}

TEST(AnimKeys, OrientationsAndTheSmallCases) {
  AnimKeys k;
  AddKey(k.orns, 0, Forward);
  AddKey(k.orns, 1, Right);
  Orient o;
  ASSERT_TRUE(k.orn(o, Params(false, true, 1, 0.5f)));
  // Halfway between +z and +x the direction has length 1 again; a plain average would give 0.5 per
  // axis. The shared up axis stays put.
  ExpectNear(o.dir, Vec(0.70710677f, 0, 0.70710677f));
  ExpectNear(o.perp, Vec(0, 1, 0));

  // A single key holds at any time, even though its own time, 3, lies beyond the length of 1.
  Track one({{3, 7}});
  EXPECT_EQ(At(one, Params(true, false, 1, 0.2f)).x, 7);
  // With no keys the call returns false and leaves the output alone, so a caller can keep a
  // default in it.
  Vec untouched(5, 5, 5);
  EXPECT_FALSE(AnimKeys().pos(untouched, Params(true, false, 1, 0.2f)));
  EXPECT_FALSE(AnimKeys().scale(untouched, Params(true, false, 1, 0.2f)));
  EXPECT_FALSE(AnimKeys().orn(o, Params(true, false, 1, 0.2f)));
  EXPECT_TRUE(Equal(untouched, Vec(5, 5, 5), 0));
}

TEST(AnimKeys, LoopingAnimationWithoutLengthIsEvaluatedAtItsStart) {
  Animation anim;
  anim.flags = ANIM_LOOP;
  AddKey(anim.root.poss, 0, Vec(1, 0, 0));
  AddKey(anim.root.poss, 0.5f, Vec(3, 0, 0));
  AnimParams p(anim, 5.3f);
  // Wrapping by a length of 0 has no meaningful result, so the time becomes 0 instead of NaN.
  EXPECT_EQ(p.time, 0);
  Vec v = At(anim.root, p);
  // Only a finite result is required here; the exact value isn't pinned.
  EXPECT_TRUE(std::isfinite(v.x));
}

TEST(AnimationEvents, CrossedWithinTheStepAndAcrossTheLoop) {
  Animation a;
  a.flags = ANIM_LOOP;
  a.length = 1;
  AddEvent(a, "step", 0.05f);
  AddEvent(a, "land", 0.5f);
  struct Case {
    CChar8* name;
    Flt time, dt;
    Bool crossed;
  };
  // An event counts if it lies in the step from time to time + dt, tried at its own time and again
  // one length later. For 0.98 the step ends at 1.08 and so contains 0.05 + 1. Names match
  // regardless of case, and an unknown name is not crossed even by a step of a whole loop.
  const Case looping[] = {
      {"step", 0.98f, 0.1f, true},   // tested at 1.05
      {"STEP", 0.0f, 0.1f, true},
      {"step", 0.06f, 0.5f, false},  // passed: next at 1.05
      {"step", 3.02f, 0.05f, true},  // wrapped to 0.02
      {"land", 0.45f, 0.05f, false}, // the end of the step is open
      {"land", 0.45f, 0.051f, true},
      {"jump", 0.0f, 1.0f, false},
  };
  for (const Case& c : looping) EXPECT_EQ(a.eventCrossed(c.name, c.time, c.dt), c.crossed) << c.name << " " << c.time;

  a.flags = 0;
  // Without the loop there is no second try at 1.05, so the same step that crossed above now
  // misses.
  EXPECT_FALSE(a.eventCrossed("step", 0.98f, 0.1f));
  EXPECT_TRUE(a.eventCrossed("step", 0.0f, 0.1f));
  // No length to wrap by: the times are taken as they are.
  a.flags = ANIM_LOOP;
  a.length = 0;
  EXPECT_TRUE(a.eventCrossed("step", 0.0f, 0.1f));
  // 5.0 isn't wrapped back to the start, so the event at 0.05 stays behind it.
  EXPECT_FALSE(a.eventCrossed("step", 5.0f, 0.1f));
}

TEST(SkelAnim, BonesBindByNameThenByType) {
  Skeleton skel;
  AddBone(skel, "Root", BoneNone, Vec(0, 0, 0));
  AddBone(skel, "Arm", 0, Vec(0, 0, 0)).type = BONE_UPPER_ARM;
  AddBone(skel, "Arm2", 0, Vec(0, 0, 0)).type = BONE_UPPER_ARM;
  Animation anim;
  AddAnimBone(anim, "ROOT");
  AddAnimBone(anim, "Shoulder").type = BONE_UPPER_ARM;
  AddAnimBone(anim, "Missing");
  SkelAnim bound;
  bound.create(skel, anim);
  // The binding points at the animation instead of copying it, so anim has to outlive bound.
  EXPECT_EQ(bound.animation, &anim);
  ASSERT_EQ(bound.bone_map.elms(), 3);
  // bone_map is indexed by animation bone and holds skeleton bones. "ROOT" finds "Root" regardless
  // of case. "Shoulder" has no namesake and goes by type, where the first of the two upper arms
  // wins. "Missing" matches neither way.
  EXPECT_EQ(bound.bone_map[0], 0);
  EXPECT_EQ(bound.bone_map[1], 1);
  EXPECT_EQ(bound.bone_map[2], BoneNone);
}

TEST(SkelAnim, EachSkeletonCachesItsBindingsUntilItLoadsAgain) {
  // Declared first so that it is destroyed last: its destructor empties the animation cache, and
  // by then the skeleton whose bindings point into that cache is gone.
  MemoryFiles files;
  Animation anim;
  AddAnimBone(anim, "Arm");
  const UID id(1, 2, 3, 4);
  files.add(id, AnimFile(anim));
  Skeleton skel;
  AddBone(skel, "Root", BoneNone, Vec(0, 0, 0));
  AddBone(skel, "Arm", 0, Vec(0, 0, 0));

  SkelAnim* bound = skel.skel_anims.get(id, nullptr, false);
  ASSERT_NE(bound, nullptr);
  ASSERT_NE(bound->animation, nullptr);
  // The binding shares the Animation held by the global cache under the file name of the id; it
  // has no copy of its own.
  EXPECT_EQ(bound->animation, Animations.get(IdName(id)()));
  EXPECT_EQ(bound->bone_map[0], 1);
  // The same pointer shows that the second request found the cached binding instead of making
  // another.
  EXPECT_EQ(skel.skel_anims.get(id, nullptr, false), bound);
  EXPECT_EQ(skel.skel_anims.get(UID(9, 9, 9, 9), nullptr, false), nullptr);
  // The failed lookup above must not leave an entry behind.
  EXPECT_EQ(skel.skel_anims.elms(), 1);

  Skeleton copy;
  AddBone(copy, "Arm", BoneNone, Vec(0, 0, 0));
  ASSERT_TRUE(Load(skel, SkelFile(copy)));
  // Bindings hold bone indices of the old skeleton, so loading has to drop them; bound must not be
  // used from here on.
  EXPECT_EQ(skel.skel_anims.elms(), 0);
  // "Arm" is now bone 0 instead of 1, which shows that the binding was made anew against the
  // loaded bones.
  EXPECT_EQ(skel.skel_anims.get(id, nullptr, false)->bone_map[0], 0);
}
