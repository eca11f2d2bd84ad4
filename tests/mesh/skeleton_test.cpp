// Skeleton files of every version, the parents-first order, lookups, capsules
// and the skeleton cache.
#include <cstring>
#include <vector>

#include "anim_fixtures.h"
#include "core/text.h"

using namespace ZR;
using namespace ZR::test;

namespace {

// The tolerance is 0 because a capsule read from a file must come back bit for bit, and a rebuilt
// one must match another run of the same computation.
Bool SameCapsule(const Capsule& a, const Capsule& b) {
  return a.r == b.r && a.h == b.h && Equal(a.pos, b.pos, 0) && Equal(a.up, b.up, 0);
}

// Spells out a file byte by byte, for headers that SkelFile would not write from a real skeleton.
Memc<Byte> Bytes(std::initializer_list<Byte> bytes) {
  Memc<Byte> b;
  for (Byte x : bytes) b.New() = x;
  return b;
}

// A copy of src with one byte changed.
Memc<Byte> Changed(const Memc<Byte>& src, Int at, Byte value) {
  Memc<Byte> b;
  // The storage must have its full size before the raw copy, and src stays untouched so that one
  // valid file can serve many cases. The index must lie inside src.
  b.setNum(src.elms());
  std::memcpy(b.data(), src.data(), size_t(src.elms()));
  b[at] = value;
  return b;
}

// What a failed load must leave behind: neither bones nor points, not even those the skeleton held
// before.
void ExpectEmpty(const Skeleton& s) {
  EXPECT_EQ(s.bones.elms(), 0);
  EXPECT_EQ(s.points.elms(), 0);
}

} // namespace

TEST(SkeletonFile, EveryVersionLoadsWhatItStoresAndCompletesTheRest) {
  Skeleton sorted;  // what every load must end with, but for types and capsules
  SampleBody(sorted);
  sorted.sortBones();
  Skeleton shaped;  // the capsules older versions rebuild (they store no offset)
  SampleBody(shaped);
  // Sorted like the skeleton above, so that index i means the same bone in both and in every
  // loaded result.
  shaped.sortBones().setBoneShapes();

  // Types and capsules that no rule would give: they survive only where stored.
  Skeleton src;
  SampleBody(src);
  src.sortBones();
  for (SkelBone& b : src.bones) {
    b.type = BONE_TAIL;
    b.type_index = 5;
    b.type_sub = 3;
    b.offset = Vec(1, 2, 3);
    b.shape = Capsule(9, 9, Vec(9, 9, 9), Vec(0, 0, 1));
  }

  for (Int version = 0; version <= SkelVersionLast; version++) {
    SCOPED_TRACE(version);
    Skeleton s;
    ASSERT_TRUE(Load(s, SkelFile(src, version)));
    // These counts stop the test when wrong, since the loops below index five bones and two points
    // without asking again.
    ASSERT_EQ(s.bones.elms(), 5);
    ASSERT_EQ(s.points.elms(), 2);
    for (Int i = 0; i < 5; i++) {
      const SkelBone &b = s.bones[i], &e = sorted.bones[i];
      EXPECT_STREQ(b.name, e.name);
      EXPECT_EQ(b.parent, e.parent);
      EXPECT_EQ(b.children_offset, e.children_offset);
      EXPECT_EQ(b.children_num, e.children_num);
      EXPECT_EQ(b.flags, e.flags);
      EXPECT_TRUE(Equal(b.orn.pos, e.orn.pos, 0) && Equal(b.orn.dir, e.orn.dir, 0));
      EXPECT_EQ(b.length, e.length);
      // Only version 5 stores types, so only there does the tail type given to every bone come
      // back. A version 4 file returns the stored capsule but a type found from the name.
      if (version == 5) {
        EXPECT_EQ(b.type, BONE_TAIL);
        EXPECT_EQ(b.type_index, 5);
        EXPECT_EQ(b.type_sub, 3);
      }
      if (version >= 3) {
        EXPECT_TRUE(Equal(b.offset, Vec(1, 2, 3), 0));
        EXPECT_TRUE(SameCapsule(b.shape, src.bones[i].shape));
      } else {
        // The zero offset shows that the (1, 2, 3) set in src was not in the file, and the capsule
        // is then the one setBoneShapes computes.
        EXPECT_TRUE(Equal(b.offset, Vec(0, 0, 0), 0));
        EXPECT_TRUE(SameCapsule(b.shape, shaped.bones[i].shape));
      }
    }
    if (version <= 4) {  // typed from the names: hips, then arms and hands by side
      const Int type[5] = {BONE_SPINE, BONE_UPPER_ARM, BONE_UPPER_ARM, BONE_HAND, BONE_HAND};
      // Two bones of one type are told apart by this index: one arm and one hand have 0, their
      // counterparts have -1.
      const Int index[5] = {0, 0, -1, 0, -1};
      for (Int i = 0; i < 5; i++) {
        EXPECT_EQ(s.bones[i].type, type[i]) << i;
        EXPECT_EQ(s.bones[i].type_index, index[i]) << i;
        EXPECT_EQ(s.bones[i].type_sub, 0) << i;
      }
    }
    EXPECT_STREQ(s.points[0].name, "Grip_L");
    // Bones 3 and 4 are the two hands in the type table above, so points must still name the right
    // bones after versions that sort on load.
    EXPECT_EQ(s.points[0].bone, 3);
    EXPECT_EQ(s.points[1].bone, 4);
  }
}

TEST(SkeletonFile, StoredOrdersAreKeptFromVersionFourOn) {
  // Parents first and each range after its bone, but not the order sorting
  // gives (which lists both roots first).
  Skeleton src;
  AddBone(src, "Hand_L", BoneNone, Vec(0.5f, 1, 0));
  AddBone(src, "Finger_L", 0, Vec(0.6f, 1, 0));
  AddBone(src, "Hand_R", BoneNone, Vec(-0.5f, 1, 0));
  // The child range is filled in by hand, because sortBones would also change the order that this
  // test wants kept.
  src.bones[0].children_offset = 1;
  src.bones[0].children_num = 1;
  src.bones[0].shape = Capsule(7, 7, Vec(7, 7, 7), Vec(0, 0, 1));
  src.bones[2].type = BONE_TAIL;
  const CChar8* kept[3] = {"Hand_L", "Finger_L", "Hand_R"};
  const CChar8* sorted[3] = {"Hand_L", "Hand_R", "Finger_L"};
  for (Int version = 3; version <= SkelVersionLast; version++) {
    SCOPED_TRACE(version);
    Skeleton s;
    ASSERT_TRUE(Load(s, SkelFile(src, version)));
    ASSERT_EQ(s.bones.elms(), 3);
    for (Int i = 0; i < 3; i++) EXPECT_STREQ(s.bones[i].name, (version >= 4) ? kept[i] : sorted[i]) << i;
    const SkelBone& hand = s.bones[0];
    // Finger_L is the only child of Hand_L. It stays at index 1 in the stored order, while sorting
    // puts Hand_R before it and moves it to 2.
    EXPECT_EQ(hand.children_offset, (version >= 4) ? 1 : 2);
    EXPECT_EQ(hand.children_num, 1);
    EXPECT_EQ(hand.shape.r, 7);  // stored from version 3 on
    // Looked up by name because Hand_R is bone 2 in the stored order but bone 1 after sorting.
    EXPECT_EQ(s.bones[s.findBoneIndex("Hand_R")].type, (version == 5) ? BONE_TAIL : BONE_HAND);
    // Finger_L was added without a type. Version 5 returns that as stored, while older versions
    // find the finger type from the name.
    EXPECT_EQ(s.bones[s.findBoneIndex("Finger_L")].type, (version == 5) ? BONE_UNKNOWN : BONE_FINGER);
  }
}

TEST(SkeletonFile, OldVersionsCutNamesToSixteenBytes) {
  Skeleton src, s;
  AddBone(src, "AVeryLongBoneNameIndeed", BoneNone, Vec(0, 0, 0));
  AddPoint(src, "AVeryLongPointName", 0, Vec(0, 0, 0));
  ASSERT_TRUE(Load(s, SkelFile(src, 1)));
  // Sixteen characters survive, so the old field may be full with no terminator in it, and the
  // load has to add one.
  EXPECT_STREQ(s.bones[0].name, "AVeryLongBoneNam");
  EXPECT_STREQ(s.points[0].name, "AVeryLongPointNa");
}

TEST(SkeletonFile, NamesFillingTheirFieldAreTerminatedInTheLastByte) {
  Skeleton src, s;
  AddBone(src, "", BoneNone, Vec(0, 0, 0));
  AddPoint(src, "", 0, Vec(0, 0, 0));
  // Written straight into the field so that all 32 bytes are letters and no terminator is left for
  // the file to carry.
  std::memset(src.bones[0].name, 'A', 32);
  std::memset(src.points[0].name, 'B', 32);
  ASSERT_TRUE(Load(s, SkelFile(src, 5)));
  // The load gives up byte 31 for the terminator, which leaves 31 letters. The lookups below need
  // exactly that many to match.
  EXPECT_EQ(Length(s.bones[0].name), 31);
  EXPECT_EQ(Length(s.points[0].name), 31);
  EXPECT_EQ(s.findBoneIndex("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), 0);
  EXPECT_EQ(s.findPointIndex("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"), 0);
}

TEST(SkeletonSort, ChildrenFirstInputBecomesParentsFirstWithPointsFollowing) {
  Skeleton src;
  AddBone(src, "Hand", 1, Vec(0, 0, 0));           // 0
  AddBone(src, "Arm", 3, Vec(0, 0, 0));            // 1
  AddBone(src, "Head", 3, Vec(0, 0, 0));           // 2
  AddBone(src, "Root", BoneNone, Vec(0, 0, 0));    // 3
  AddBone(src, "Lost", 4, Vec(0, 0, 0));           // 4: its own parent, no root above it
  AddBone(src, "LostChild", 4, Vec(0, 0, 0));      // 5
  AddPoint(src, "OnHand", 0, Vec(0, 0, 0));
  AddPoint(src, "OnRoot", 3, Vec(0, 0, 0));
  AddPoint(src, "Free", BoneNone, Vec(0, 0, 0));
  AddPoint(src, "OnLost", 5, Vec(0, 0, 0));

  // Loaded from a version that stores no order, and sorted directly.
  Skeleton loaded;
  // This has to come before src is sorted below, or the file would already hold the bones parents
  // first and prove nothing.
  ASSERT_TRUE(Load(loaded, SkelFile(src, 2)));
  Memc<Byte> old_to_new;
  src.sortBones(old_to_new);
  for (Skeleton* s : {&loaded, &src}) {
    ASSERT_EQ(s->bones.elms(), 4);
    const CChar8* names[4] = {"Root", "Arm", "Head", "Hand"};
    const Int parents[4] = {BoneNone, 0, 0, 1};
    // Bones go level by level, so each bone's children are adjacent: Root has bones 1 and 2, then
    // Arm has bone 3. Arm and Head keep their order from the input.
    const Int offsets[4] = {1, 3, 0, 0}, nums[4] = {2, 1, 0, 0};
    for (Int i = 0; i < 4; i++) {
      EXPECT_STREQ(s->bones[i].name, names[i]);
      EXPECT_EQ(s->bones[i].parent, parents[i]);
      EXPECT_EQ(s->bones[i].children_offset, offsets[i]);
      EXPECT_EQ(s->bones[i].children_num, nums[i]);
    }
    EXPECT_EQ(s->points[0].bone, 3);
    EXPECT_EQ(s->points[1].bone, 0);
    EXPECT_EQ(s->points[2].bone, BoneNone);
    // OnLost hung on bone 5, which was dropped, so it becomes a free point instead of naming
    // whichever bone now has that index.
    EXPECT_EQ(s->points[3].bone, BoneNone);
  }
  ASSERT_EQ(old_to_new.elms(), 6);
  // Indexed by the old bone, giving the new one: Hand went from 0 to 3 and Root from 3 to 0. The
  // two dropped bones map to BoneNone.
  const Byte expected[6] = {3, 1, 2, 0, BoneNone, BoneNone};
  for (Int i = 0; i < 6; i++) EXPECT_EQ(old_to_new[i], expected[i]) << i;
}

TEST(SkeletonSort, BonesPastTheByteRangeAreDropped) {
  Skeleton src, s;
  for (Int i = 0; i < 300; i++) AddBone(src, "Bone", i ? 0 : BoneNone, Vec(0, 0, 0));  // all under the first
  // Version 3 is sorted on load, so the surplus can be cut: 255 bones remain, the root and 254
  // children.
  ASSERT_TRUE(Load(s, SkelFile(src, 3)));
  EXPECT_EQ(s.bones.elms(), 255);
  EXPECT_EQ(s.bones[0].children_num, 254);
}

TEST(SkeletonFile, DamagedFilesFailCleanly) {
  Skeleton body;
  SampleBody(body);
  // Versions 4 and 5 keep the stored order, so the body is sorted first. The unchanged files are
  // then valid, and each changed byte alone accounts for its failure.
  body.sortBones();
  const Memc<Byte> v5 = SkelFile(body, 5), v4 = SkelFile(body, 4);
  // Byte k of bone i's record, after "SKEL", the version and both counts:
  // parent 68, first child 69, child count 70.
  auto bone_byte = [](Int record, Int bone, Int k) { return 7 + bone * record + k; };
  Skeleton many;
  for (Int i = 0; i < 256; i++) AddBone(many, "Bone", i ? 0 : BoneNone, Vec(0, 0, 0));

  struct Case {
    CChar8* what;
    Memc<Byte> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"bad magic", Changed(v5, 0, 'X')});
  cases.push_back({"version above 5", Changed(v5, 4, 6)});
  // The bytes end with the counts and no record follows, so a load has to check a count against
  // what is left before it reads or reserves for it.
  cases.push_back({"bone count beyond the bytes", Bytes({'S', 'K', 'E', 'L', 3, 0xFF, 0xFF, 0xFF, 0x7F, 0})});
  cases.push_back({"point count beyond the bytes", Bytes({'S', 'K', 'E', 'L', 2, 0, 0, 0xFF, 0xFF})});
  // Unlike version 3, which drops surplus bones while sorting, a version with a stored order has
  // to refuse them.
  cases.push_back({"stored order of 256 bones", SkelFile(many, 4)});
  // The byte is at 7 + 1 * 132 + 68 = 207. Version 5 records take 132 bytes, version 4 records
  // 128.
  cases.push_back({"parent at its own bone", Changed(v5, bone_byte(132, 1, 68), 1)});
  cases.push_back({"parent after its bone", Changed(v5, bone_byte(132, 1, 68), 3)});
  // The root's children start at 1, so a count of 5 would end at 6, past the five bones.
  cases.push_back({"child range past the bones", Changed(v5, bone_byte(132, 0, 70), 5)});
  cases.push_back({"child range at its own bone", Changed(v5, bone_byte(132, 1, 69), 1)});
  // Bone 1 has its one child at 3. With a count of 2 its range also takes in bone 4, which belongs
  // to bone 2.
  cases.push_back({"child range over another bone's child", Changed(v5, bone_byte(132, 1, 70), 2)});
  // Bone 2 becomes its own parent, so a walk up the parents would never end.
  cases.push_back({"version 4 cycle", Changed(v4, bone_byte(128, 2, 68), 2)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Skeleton s;
    // Filled beforehand, so the check for emptiness shows that a failed load also clears what was
    // there.
    SampleBody(s);
    EXPECT_FALSE(Load(s, c.bytes));
    ExpectEmpty(s);
  }

  // Every cut of every version's file.
  for (Int version = 0; version <= SkelVersionLast; version++) {
    Memc<Byte> full = SkelFile(body, version);
    // Stops one byte short of the full size, because the whole file is valid and would load.
    for (Int size = 0; size < full.elms(); size++) {
      Skeleton s;
      File f(full.data(), size);
      EXPECT_FALSE(s.load(f)) << version << " cut at " << size;
      ExpectEmpty(s);
    }
  }
}

TEST(SkeletonFind, HighestNameMatchWithoutCaseAndTypesAsFallback) {
  Skeleton s;
  AddBone(s, "Arm", BoneNone, Vec(0, 0, 0)).type = BONE_UPPER_ARM;  // 0
  AddBone(s, "arm", 0, Vec(0, 0, 0)).type = BONE_UPPER_ARM;         // 1
  AddBone(s, "Hand", 1, Vec(0, 0, 0)).type = BONE_HAND;             // 2
  AddPoint(s, "Grip", 2, Vec(0, 0, 0));
  AddPoint(s, "GRIP", 2, Vec(0, 0, 0));

  // Both "Arm" and "arm" match when case is ignored, and the higher index wins.
  EXPECT_EQ(s.findBoneIndex("ARM"), 1);
  EXPECT_EQ(s.findBoneIndex("Leg"), -1);
  EXPECT_EQ(s.findBoneIndex(""), -1);
  // The cast gives the null a definite type, as findBoneIndex is overloaded for names and types.
  EXPECT_EQ(s.findBoneIndex(static_cast<CChar8*>(nullptr)), -1);
  EXPECT_EQ(s.findPointIndex("grip"), 1);
  EXPECT_EQ(s.findPointIndex(nullptr), -1);

  // Bones 0 and 1 both fit, and a lookup by type alone returns the higher. The fallback after a
  // failed name, tested below, returns the lower one, 0.
  EXPECT_EQ(s.findBoneIndex(BONE_UPPER_ARM, 0, 0), 1);
  EXPECT_EQ(s.findBoneIndex(BONE_UNKNOWN, 0, 0), -1);
  EXPECT_EQ(s.findBone(BONE_HAND, 0, 0), &s.bones[2]);
  // The hand has type index 0, so asking for index 1 finds nothing even though the type is right.
  EXPECT_EQ(s.findBone(BONE_HAND, 1, 0), nullptr);
  // A name match wins; without one the lowest bone of the type.
  EXPECT_EQ(s.findBoneIndex("Hand", BONE_UPPER_ARM, 0, 0), 2);
  EXPECT_EQ(s.findBoneIndex("Other", BONE_UPPER_ARM, 0, 0), 0);
  EXPECT_EQ(s.findBoneIndex("Other", BONE_UNKNOWN, 0, 0), -1);
}

TEST(SkeletonShapes, RagdollCapsulesRunThroughTheChildThatContinuesThem) {
  Skeleton s;
  AddBone(s, "Root", BoneNone, Vec(0, 0, 0), Vec(0, 1, 0), 1, BONE_RAGDOLL).width = 0.1f;  // 0
  AddBone(s, "Mid", 0, Vec(0, 1, 0), Vec(0, 1, 0), 1);                                    // 1
  AddBone(s, "Tip", 1, Vec(0, 1.8f, 0), Vec(0, 1, 0), 0.5f, BONE_RAGDOLL);                // 2
  AddBone(s, "Fork", BoneNone, Vec(5, 0, 0), Vec(0, 1, 0), 1, BONE_RAGDOLL);              // 3
  AddBone(s, "ForkA", 3, Vec(5, 1, 0), Vec(0, 1, 0), 1);                                  // 4
  AddBone(s, "ForkB", 3, Vec(5, 1.1f, 0), Vec(0, 1, 0), 1);                               // 5
  AddBone(s, "Side", BoneNone, Vec(9, 0, 0), Vec(0, 1, 0), 1, BONE_RAGDOLL);              // 6
  AddBone(s, "SideChild", 6, Vec(10, 0.2f, 0), Vec(1, 0, 0), 1);                          // 7
  s.sortBones().setBoneShapes();
  // Sorting moves the three roots to the front, so the numbers noted above no longer hold and
  // shapes are fetched by name.
  auto shape = [&](CChar8* name) { return s.bones[s.findBoneIndex(name)].shape; };

  // Through Mid (which continues it) up to Tip (a ragdoll bone of its own).
  Capsule root = shape("Root");
  EXPECT_FLOAT_EQ(root.r, 0.1f);
  // Root starts at height 0 and Tip at 1.8, so the capsule is 1.8 high with its centre at 0.9,
  // although the bone's own length is 1.
  EXPECT_FLOAT_EQ(root.h, 1.8f);
  ExpectNear(root.pos, Vec(0, 0.9f, 0));
  ExpectNear(root.up, Vec(0, 1, 0));
  // A bone with a parent starts one radius early.
  Capsule mid = shape("Mid");
  EXPECT_FLOAT_EQ(mid.r, 0.2f);
  // Mid runs from 1 - 0.2 = 0.8 to its own end at 2, which gives the height 1.2 and the centre
  // 1.4.
  EXPECT_FLOAT_EQ(mid.h, 1.2f);
  ExpectNear(mid.pos, Vec(0, 1.4f, 0));
  // Two continuing children, or one off to the side: the bone's own length.
  EXPECT_FLOAT_EQ(shape("Fork").h, 1);
  EXPECT_FLOAT_EQ(shape("Side").h, 1);
  // Never shorter than its two end spheres.
  Skeleton tiny;
  // The length of 0.1 is less than two radii here, so the height is raised to exactly 2r and the
  // capsule becomes a sphere.
  AddBone(tiny, "Tiny", BoneNone, Vec(0, 0, 0), Vec(0, 1, 0), 0.1f).width = 2;
  tiny.setBoneShapes();
  EXPECT_FLOAT_EQ(tiny.bones[0].shape.h, 2 * tiny.bones[0].shape.r);
}

TEST(SkeletonCache, LoadsByNameAndShutEmptiesIt) {
  MemoryFiles files;
  Skeleton body;
  SampleBody(body);
  files.add(u"Obj/body.skel", SkelFile(body));

  Skeleton* s = Skeletons.get(u"Obj/body.skel");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bones.elms(), 5);
  // The same pointer for another spelling shows that names ignore case and that the file is not
  // loaded twice.
  EXPECT_EQ(Skeletons.get(u"obj/BODY.skel"), s);
  EXPECT_EQ(Compare(Skeletons.name(s), u"Obj/body.skel", true), 0);
  EXPECT_EQ(Skeletons.get(u"Obj/missing.skel"), nullptr);

  // Empties both caches, so s must not be used from here on.
  ShutAnimation();
  EXPECT_EQ(Skeletons.elms(), 0);
  EXPECT_EQ(Animations.elms(), 0);
}
