// The non-player characters' names and paths, and lookups of ids the
// tables do not hold.

#include <gtest/gtest.h>

#include <string>

#include "game/items/npc_tables.h"

namespace ZR {
namespace {

// Built once per process, as the game's start-up does.
class NpcTables : public testing::Test {
 protected:
  void SetUp() override {
    if (npcTable::map.find(0)) return;
    npcWaypoints::build();
    npcTable::build();
  }
  static std::string Name(Int id) { return Str8(npcTable::get(id)->name)(); }
};

TEST_F(NpcTables, NamesStandAsWritten) {
  struct Row {
    Int id;
    CChar8* name;
  } rows[] = {{0, "Nynlt"},       {1, "Auoouiai"},    {2, "Ton'ray-il"}, {8, "Xoeq'as'woe"},
              {10, "Quorvel Dast"}, {23, "R'ess-Whied"}, {50, "Aka"},        {100, "Ixix"}};
  for (const Row& r : rows) EXPECT_EQ(Name(r.id), r.name) << r.id;
  for (Int id = 0; id <= 100; id++) EXPECT_TRUE(npcTable::get(id)->name.is()) << id;
}

TEST_F(NpcTables, WalkersHaveTheirOwnPaths) {
  const Int still[] = {0, 8, 9, 11, 16, 19, 21, 27, 28, 30, 31, 34, 42, 45, 46, 47, 48, 49, 50, 56, 60, 68, 76, 79, 83, 84, 92};
  Int walking = 0;
  for (Int id = 0; id <= 100; id++) {
    const UID& path = *npcWaypoints::get(id);
    Bool expected = std::find(std::begin(still), std::end(still), id) == std::end(still);
    EXPECT_EQ(path.valid(), expected) << id;
    walking += path.valid();
    for (Int other = 0; other < id && path.valid(); other++) EXPECT_NE(*npcWaypoints::get(other), path) << id;
  }
  EXPECT_EQ(walking, npcWaypoints::Paths);
  EXPECT_EQ(*npcWaypoints::get(1), UID(0xE2C433E, 0x4C138C03, 0xBAC1C2B0, 0xDAFD6CD4));
  EXPECT_EQ(*npcWaypoints::get(2), UID(0x69CB6C, 0x47659DBC, 0x3BEE8F96, 0xBDB0B59));
  EXPECT_EQ(*npcWaypoints::get(100), UID(0xB816DBFC, 0x438E962F, 0xDD8820B2, 0x25C800C4));
}

// An id without a record gets an empty one, which the table then holds;
// likewise a path lookup of an id without one holds the zero id.
TEST_F(NpcTables, LookupsOfUnknownIdsAddEmptyRecords) {
  for (Int id : {101, -1}) {
    npcInfo* record = npcTable::get(id);
    ASSERT_TRUE(record) << id;
    EXPECT_FALSE(record->name.is()) << id;
    EXPECT_EQ(npcTable::map.find(id), record) << id;
  }
  EXPECT_EQ(npcTable::map.key(0), -1);  // keys compare as signed integers
  UID* none = npcWaypoints::get(8);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->valid());
  EXPECT_EQ(npcWaypoints::map.find(8), none);
}

} // namespace
} // namespace ZR
