// Bone maps: both file forms, comparison with skeletons, remapping.
#include <cstring>
#include <vector>

#include "anim_fixtures.h"
#include "mesh/bone_map.h"

using namespace ZR;
using namespace ZR::test;

namespace {

struct MapEntry {
  Byte parent;
  CChar8* name;
};

// The list position becomes the bone's index, so a parent value names an earlier row: in
// {BoneNone, "Root"}, {0, "Spine"} the 0 means Root.
Skeleton& Chain(Skeleton& s, std::initializer_list<MapEntry> bones) {
  for (const MapEntry& e : bones) AddBone(s, e.name, e.parent, Vec(0, 0, 0));
  return s;
}

// The older form by hand: 32-bit count and names size, then per entry the
// parent and a 32-bit name offset, then the names.
Memc<Byte> OldForm(std::initializer_list<MapEntry> entries, std::initializer_list<UInt> offsets, const std::vector<Char8>& names) {
  File f;
  f.writeMem();
  f.put(UInt(entries.size()));
  // With no entries only the 32-bit count is written, so the result is 4 bytes with no names size
  // after it.
  if (entries.size()) {
    f.put(UInt(names.size()));
    auto offset = offsets.begin();
    for (const MapEntry& e : entries) {
      f.putByte(e.parent);
      // Offsets are walked in step with the entries and without a bounds check, so the caller must
      // pass at least one for each entry. They are written as given, which lets a test store a
      // wrong one.
      f.put(*offset++);
    }
    f.put(names.data(), Int(names.size()));
  }
  Memc<Byte> out;
  out.setNum(Int(f.size()));
  // Writing leaves the position at the end, so go back to the start before copying the bytes out.
  f.pos(0);
  f.get(out.data(), out.elms());
  return out;
}

Memc<Byte> Saved(const BoneMap& map) {
  File f;
  f.writeMem();
  EXPECT_TRUE(map.save(f));
  Memc<Byte> out;
  out.setNum(Int(f.size()));
  f.pos(0);
  f.get(out.data(), out.elms());
  return out;
}

// A negative size means all the bytes; a smaller one shows the loader a file cut short.
Bool LoadMap(BoneMap& map, const Memc<Byte>& bytes, Bool old, Int size = -1) {
  File f(bytes.data(), (size < 0) ? bytes.elms() : size);
  return old ? map.loadOld(f) : map.load(f);
}

} // namespace

TEST(BoneMap, RoundTripsInBothForms) {
  Skeleton skel;
  Chain(skel, {{BoneNone, "Root"}, {0, "Spine"}, {1, "Head"}});
  BoneMap map, loaded, old;
  map.create(skel);
  ASSERT_TRUE(LoadMap(loaded, Saved(map), false));
  EXPECT_TRUE(loaded.same(skel));
  // "Root" with its terminator takes 5 bytes and "Spine" takes 6, so the names start at 0, 5 and 5
  // + 6 = 11.
  ASSERT_TRUE(LoadMap(old, OldForm({{BoneNone, "Root"}, {0, "Spine"}, {1, "Head"}}, {0, 5, 11},
                                   {'R', 'o', 'o', 't', 0, 'S', 'p', 'i', 'n', 'e', 0, 'H', 'e', 'a', 'd', 0}),
                      true));
  EXPECT_TRUE(old.same(skel));
  // Index 3 is one past the last entry and -1 is before the first; both lookups must answer with
  // "none" rather than read outside the map.
  EXPECT_EQ(old.name(3), nullptr);
  EXPECT_EQ(old.parent(-1), BoneNone);

  // Names kept in another order than the entries still save as a valid map.
  BoneMap reordered, again;
  ASSERT_TRUE(LoadMap(reordered, OldForm({{BoneNone, "A"}, {0, "B"}}, {2, 0}, {'B', 0, 'A', 0}), true));
  ASSERT_TRUE(LoadMap(again, Saved(reordered), false));
  EXPECT_STREQ(again.name(0), "A");
  EXPECT_STREQ(again.name(1), "B");
  EXPECT_EQ(again.parent(1), 0);

  BoneMap empty;
  // An empty map is valid input. The load has to return true, since a failed load also leaves 0
  // bones.
  ASSERT_TRUE(LoadMap(empty, Saved(BoneMap()), false));
  EXPECT_EQ(empty.bones(), 0);
}

TEST(BoneMap, SameComparesCountParentsAndNamesWithoutCase) {
  Skeleton skel, other_case, other_parent, shorter;
  Chain(skel, {{BoneNone, "Root"}, {0, "Arm"}, {1, "Hand"}});
  Chain(other_case, {{BoneNone, "ROOT"}, {0, "arm"}, {1, "Hand"}});
  // Only Hand's parent differs here, 0 instead of 1, so the names and the count cannot explain the
  // mismatch.
  Chain(other_parent, {{BoneNone, "Root"}, {0, "Arm"}, {0, "Hand"}});
  Chain(shorter, {{BoneNone, "Root"}, {0, "Arm"}});
  BoneMap map;
  map.create(skel);
  EXPECT_TRUE(map.same(skel));
  EXPECT_TRUE(map.same(other_case));
  EXPECT_FALSE(map.same(other_parent));
  EXPECT_FALSE(map.same(shorter));
}

TEST(BoneMap, BonesMissingFromTheSkeletonFollowTheirNearestMappedAncestor) {
  Skeleton skel, mesh;
  Chain(skel, {{BoneNone, "Root"}, {0, "Spine"}, {1, "hand"}});
  Chain(mesh, {{BoneNone, "Root"}, {0, "Hand"}, {1, "Prop"}, {2, "PropTip"}, {BoneNone, "Orphan"}, {0, ""}});
  BoneMap map;
  map.create(mesh);
  Memc<Byte> remap;
  remap.New() = 77;  // emptied first
  map.setRemap(skel, remap);
  // Root is found at 0, and Hand matches "hand" at 2 without case. Prop is missing and takes
  // Hand's 2, and PropTip climbs through Prop to the same 2. Orphan has neither a match nor a
  // parent, and the nameless bone falls back to Root's 0.
  const Byte expected[6] = {0, 2, 2, 2, BoneNone, 0};
  ASSERT_EQ(remap.elms(), 6);
  for (Int i = 0; i < 6; i++) EXPECT_EQ(remap[i], expected[i]) << i;
}

TEST(BoneMap, RemapRebuildsTheMapInTheNewOrder) {
  Skeleton skel;
  Chain(skel, {{BoneNone, "A"}, {0, "B"}, {1, "C"}, {0, "D"}});
  BoneMap map;
  map.create(skel);

  // Element i is the new index of old bone i: A goes to 2, B to 0, C is dropped and D goes to 1.
  // That gives the order B, D, A, and the parent index 0 of B and D becomes 2.
  Byte dropping[4] = {2, 0, BoneNone, 1};
  map.remap(Memp<Byte>(dropping));
  ASSERT_EQ(map.bones(), 3);
  const CChar8* names[3] = {"B", "D", "A"};
  const Byte parents[3] = {2, 2, BoneNone};
  for (Int i = 0; i < 3; i++) {
    EXPECT_STREQ(map.name(i), names[i]);
    EXPECT_EQ(map.parent(i), parents[i]);
  }

  // New indexes nobody moves to are nameless entries; an entry whose parent
  // was dropped has none.
  Byte gaps[3] = {3, 0, BoneNone};
  // This works on the map B, D, A left by the first call. B moves to 3 and D to 0, so the highest
  // new index makes four entries, with 1 and 2 unfilled. A was the parent of both and is dropped.
  map.remap(Memp<Byte>(gaps));
  ASSERT_EQ(map.bones(), 4);
  const CChar8* gap_names[4] = {"D", "", "", "B"};
  for (Int i = 0; i < 4; i++) {
    EXPECT_STREQ(map.name(i), gap_names[i]);
    EXPECT_EQ(map.parent(i), BoneNone);
  }
}

TEST(BoneMap, DamagedMapsFailEmpty) {
  Skeleton skel;
  Chain(skel, {{BoneNone, "Root"}, {0, "Spine"}});
  BoneMap good;
  good.create(skel);
  const Memc<Byte> saved = Saved(good);  // 2, 11, {255, 0}, {0, 5}, "Root\0Spine\0"

  struct Case {
    CChar8* what;
    Memc<Byte> bytes;
    Bool old;
  };
  std::vector<Case> cases;
  // Each case gets its own copy with one byte changed, so the saved bytes stay whole for the later
  // cases and for the loop over shorter sizes.
  auto changed = [&](Int at, Byte value) {
    Memc<Byte> b;
    b.setNum(saved.elms());
    std::memcpy(b.data(), saved.data(), size_t(saved.elms()));
    b[at] = value;
    return b;
  };
  // Byte 5 is the second entry's name offset. The names take 11 bytes, 0 to 10, so 11 is the first
  // offset outside them.
  cases.push_back({"name offset outside the names", changed(5, 11), false});
  cases.push_back({"names without a final terminator", changed(saved.elms() - 1, 'x'), false});
  cases.push_back({"names size beyond the bytes", changed(1, 0x7F), false});
  cases.push_back({"count beyond the bytes", changed(0, 0x7F), false});
  cases.push_back({"old form offset outside the names", OldForm({{BoneNone, "A"}}, {2}, {'A', 0}), true});
  cases.push_back({"old form without a terminator", OldForm({{BoneNone, "A"}}, {0}, {'A', 'B'}), true});
  cases.push_back({"old form negative offset", OldForm({{BoneNone, "A"}}, {0xFFFFFFFFu}, {'A', 0}), true});
  cases.push_back({"old form count beyond the bytes", OldForm({}, {}, {}), true});
  // The empty old form is just the count. Setting its last byte makes it 0x7F000000 when read low
  // byte first, with no entries behind it.
  cases.back().bytes[3] = 0x7F;
  for (const Case& c : cases) {
    BoneMap map;
    // Fill the map first, so that finding 0 bones afterwards shows that the failed load emptied
    // it.
    map.create(skel);
    EXPECT_FALSE(LoadMap(map, c.bytes, c.old)) << c.what;
    EXPECT_EQ(map.bones(), 0) << c.what;
  }
  // Try each length short of the whole file, so a cut inside the counts, the entries or the names
  // must fail.
  for (Int size = 0; size < saved.elms(); size++) {
    BoneMap map;
    EXPECT_FALSE(LoadMap(map, saved, false, size)) << size;
    EXPECT_EQ(map.bones(), 0);
  }
}
