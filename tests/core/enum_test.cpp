/*
 * Builds enum files in memory with the writer tool, loads them back and looks elements up by name,
 * by full id and by the last part of the id. The same four items serve most tests, in each file
 * version from 0 to 2, and are then damaged to see that a failed load leaves nothing behind. One
 * test goes through the pak and enum caches instead, and the last loads 40000 names in an order
 * chosen to be hard on the sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/enum.h"
#include "core/file.h"
#include "core/md5.h"
#include "core/pak.h"
#include "tests/core/sort_adversary.h"
#include "tools/enum/enum_writer.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

struct Item {
  std::string name;
  UID id;
};

// An "ENUM" file of the given version in memory.
std::vector<Byte> EnumFile(Int version, const std::string& name, const std::vector<Item>& items) {
  std::vector<EnumFileItem> list;
  for (const Item& i : items) list.push_back({i.name.c_str(), i.id});
  File f;
  f.writeMem();
  WriteEnumFile(f, version, name.c_str(), list.data(), Int(list.size()));
  std::vector<Byte> data(size_t(f.size()));
  f.pos(0);
  f.get(data.data(), Int(data.size()));
  return data;
}

Bool Load(Enum& e, const std::vector<Byte>& data) {
  File f;
  f.readMem(data.data(), Int(data.size()));
  return e.load(f);
}

// The names mix upper and lower case, Foo and alpha share the last id part 40, and Zed has the
// zero id, so case folding, ambiguous lookups and the invalid id all get exercised.
const std::vector<Item> Items = {
    {"Foo", UID(1, 2, 3, 40)},
    {"bar", UID(9, 9, 9, 5)},
    {"Zed", UID(0, 0, 0, 0)},
    {"alpha", UID(7, 0, 0, 40)},
};

TEST(Enum, VersionZeroIdsAreDigestsOfTheNames) {
  Enum e;
  ASSERT_TRUE(Load(e, EnumFile(0, "OBJ_TYPE", Items)));
  EXPECT_STREQ(e.name(), "OBJ_TYPE");
  ASSERT_EQ(e.elms(), 4);
  Int foo = e.find("foo");
  ASSERT_GE(foo, 0);
  EXPECT_STREQ(e[foo].name, "Foo");
  Byte digest[16];
  // The digest covers the three bytes "Foo" in their stored case, although the lookup above found
  // the element as "foo". The id given in Items plays no part in version 0.
  MD5("Foo", 3, digest);
  EXPECT_EQ(std::memcmp(e.id(foo).b, digest, 16), 0);
  EXPECT_EQ(e.find(e.id(foo)), foo);
}

TEST(Enum, VersionsOneAndTwoFindByNameAndId) {
  for (Int version = 1; version <= 2; version++) {
    SCOPED_TRACE(version);
    Enum e;
    ASSERT_TRUE(Load(e, EnumFile(version, "Kinds", Items)));
    EXPECT_STREQ(e.name(), "Kinds");
    for (size_t k = 0; k < Items.size(); k++) {
      Int i = e.find(Items[k].name.c_str());
      ASSERT_EQ(i, Int(k));
      // Zed is left out here because a search for the zero id reports -1, not its index.
      if (Items[k].id.valid()) {
        EXPECT_EQ(e.find(Items[k].id), Int(k));
      }
    }
    EXPECT_EQ(e.find(u"ALPHA"), 3);
    EXPECT_EQ(e.find(UIDZero), -1);  // even though Zed has the zero id
    EXPECT_EQ(e.find(""), -1);
    EXPECT_EQ(e.find(static_cast<CChar8*>(nullptr)), -1);
    EXPECT_EQ(e.find("nothing"), -1);
    EXPECT_EQ(e.find(UID(1, 2, 3, 41)), -1);
    EXPECT_EQ(e.id(-1), UIDZero);
    EXPECT_EQ(e.id(e.elms()), UIDZero);
    EXPECT_EQ(e.idLast(1), 5u);
    // Index 9 is past the four elements and gives 0 rather than reading out of range.
    EXPECT_EQ(e.idLast(9), 0u);
    EXPECT_EQ(e.findByIdLast(5), 1);
    Int forty = e.findByIdLast(40);
    // Two elements end in 40 and neither is preferred, so either index is accepted.
    EXPECT_TRUE(forty == 0 || forty == 3);
    EXPECT_EQ(e.findByIdLast(0), -1);
    EXPECT_EQ(e.findByIdLast(6), -1);
  }
}

TEST(Enum, LongNamesAreCutAndTheNextElementStillReads) {
  std::string longer(100, 'x');
  std::vector<Item> items = {{longer, UID(1, 1, 1, 1)}, {"next", UID(2, 2, 2, 2)}};
  for (Int version = 1; version <= 2; version++) {
    SCOPED_TRACE(version);
    Enum e;
    ASSERT_TRUE(Load(e, EnumFile(version, longer, items)));
    // Of 100 characters 63 remain, and the element after the long one keeps its own name and id.
    EXPECT_EQ(std::string(e.name()), std::string(63, 'x'));
    EXPECT_EQ(std::string(e[0].name), std::string(63, 'x'));
    EXPECT_EQ(e.find("next"), 1);
    EXPECT_EQ(e.id(1), UID(2, 2, 2, 2));
  }
}

TEST(Enum, BadFilesLeaveTheEnumEmpty) {
  Enum e;
  ASSERT_TRUE(Load(e, EnumFile(2, "E", Items)));
  std::vector<Byte> v3 = EnumFile(2, "E", Items);
  // The version byte follows the four letters of the file mark; 3 is one past the highest version
  // the tests load.
  v3[4] = 3;
  EXPECT_FALSE(Load(e, v3));
  // The enum held four elements from the good load before, so this shows that a failed load clears
  // the old content too.
  EXPECT_EQ(e.elms(), 0);
  EXPECT_STREQ(e.name(), "");

  std::vector<Byte> magic = EnumFile(2, "E", Items);
  magic[0] = 'X';
  EXPECT_FALSE(Load(e, magic));
  for (Int version = 0; version <= 2; version++) {
    std::vector<Byte> cut = EnumFile(version, "E", Items);
    // Three bytes short means the data ends inside the last element.
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(Load(e, cut)) << version;
    EXPECT_EQ(e.elms(), 0);
  }
  // A count far beyond the data fails before anything is allocated for it.
  std::vector<Byte> huge = EnumFile(0, "E", Items);
  UInt count = 0x7FFFFFFF;
  std::memcpy(huge.data() + 5 + 1 + 64, &count, 4);
  EXPECT_FALSE(Load(e, huge));
}

TEST(Enum, CreatedInCodeAndLoadedThroughTheCache) {
  Enum::Elm elms[3] = {};
  std::strcpy(elms[0].name, "Tree");
  elms[0].id = UID(3, 0, 0, 3);
  std::strcpy(elms[1].name, "rock");
  elms[1].id = UID(1, 0, 0, 1);
  std::strcpy(elms[2].name, "Bush");
  elms[2].id = UID(2, 0, 0, 2);
  Enum e;
  e.create(u"OBJ_TYPE", elms, 3);
  EXPECT_STREQ(e.name(), "OBJ_TYPE");
  // Elements keep the index they were created with, whatever order the lookup uses: "rock" stays 1
  // although it comes after "Bush" alphabetically.
  EXPECT_EQ(e.find("ROCK"), 1);
  EXPECT_EQ(e.find(u"bush"), 2);
  EXPECT_EQ(e.require(UID(3, 0, 0, 3)), 0);

  std::vector<Byte> file = EnumFile(2, "Kinds", Items);
  PakWriter w;
  w.addFile(u"Enum/Kinds.enum", file.data(), Int(file.size()));
  Memc<Byte> pak;
  ASSERT_TRUE(w.save(pak));
  // The pak bytes live in a local that must last until Paks.del below.
  Paks.addMem(pak.data(), pak.elms());
  // The path differs from the stored one in case and in the direction of the slash, and still has
  // to find the file.
  Enum* kinds = Enums.get(u"enum\\kinds.ENUM");
  ASSERT_NE(kinds, nullptr);
  EXPECT_EQ(kinds->find("bar"), 1);
  EXPECT_EQ(Enums.get(u"Enum/missing.enum"), nullptr);
  // The id is printed with its last part first, eight hex digits each. Dots in the pattern match
  // any character, so the path separator is not fixed. The exit happens in a child process, and
  // kinds stays usable here.
  EXPECT_EXIT(kinds->require(UID(0xA, 0xB, 0xC, 0xD)), testing::ExitedWithCode(255),
              "Element \"0000000D0000000C0000000B0000000A\" not found in enum \"enum.kinds.ENUM\"");
  // The reference goes back before the cache is emptied, and the cache before the paks it loaded
  // from.
  Enums.decRef(kinds);
  Enums.del();
  Paks.del();
}

// Names ordered against the sort: the load sorts by name and by id, and
// what this order costs beside a shuffled one is measured in bench/core
// (EnumLoadAgainstTheSort); here every name must be found.
TEST(Enum, NamesOrderedAgainstTheSortLoadAndAreFound) {
  const Int n = 40000;
  const std::vector<Int> ranks = AdversarialRanks(n);
  std::vector<Item> items;
  char name[16];
  for (Int i = 0; i < n; i++) {
    std::snprintf(name, sizeof(name), "N%06d", ranks[size_t(i)]);
    // Multiplying by a large odd number, wrapping at 32 bits, scatters the ids while keeping them
    // distinct. Element 0 gets (0, 1, 2, 1), which the last check looks up.
    items.push_back({name, UID(UInt(i * 2654435761u), 1, 2, UInt(i + 1))});
  }
  Enum e;
  ASSERT_TRUE(Load(e, EnumFile(2, "E", items)));
  for (Int r : {0, 1, n / 2, n - 1}) {
    std::snprintf(name, sizeof(name), "N%06d", r);
    // Element i was named after ranks[i], so the expected index is the place where r stands in
    // ranks, found by a plain linear search.
    EXPECT_EQ(e.find(name), Int(std::find(ranks.begin(), ranks.end(), r) - ranks.begin())) << name;
  }
  EXPECT_EQ(e.find(UID(0, 1, 2, 1)), 0);
}

} // namespace
} // namespace ZR
