// The non-player character's quests and icon, its outline's pulse, and the
// server's message that sends it along its route.

#include <gtest/gtest.h>

#include "core/file.h"
#include "game/client/game_hooks.h"
#include "game/items/items_wiring.h"
#include "game/items/world/npc.h"
#include "game/items/world/world_classes.h"
#include "world/game/world.h"
#include "world_fixture.h"

using namespace ZR;
using namespace ZR::ItemsTest;
using namespace object::world;

namespace {

Memc<npcQuest> List(std::initializer_list<Int> statuses) {
  Memc<npcQuest> list;
  UInt quest = 1;
  for (Int s : statuses) {
    npcQuest& q = list.New();
    q.quest = quest++;
    q.status = s;
  }
  return list;
}

// The message after the NPC's id byte.
void Message(File& f, std::initializer_list<Byte> bytes) {
  f.writeMem();
  for (Byte b : bytes) f.putByte(b);
  f.pos(0);
}

} // namespace

TEST(WorldNpc, TheIconFollowsTheQuestList) {
  struct Row {
    CChar8* what;
    std::initializer_list<Int> statuses;
    UID icon;
  } rows[] = {
      {"none", {}, UID()},
      {"other status", {1}, npc::PlainIcon},
      {"offered", {1, 0}, npc::OfferedIcon},
      {"in progress", {2}, npc::ProgressIcon},
      {"offered, then in progress", {0, 2}, npc::ProgressIcon},
      {"in progress, then offered", {2, 0}, npc::ProgressIcon},
  };
  for (const Row& r : rows) EXPECT_EQ(npc::wantedIcon(List(r.statuses)), r.icon) << r.what;
}

TEST(WorldNpc, AQuestAddedTwiceKeepsItsFirstStatus) {
  npc n;
  n.addQuest(7, u"Seven", 0);
  n.addQuest(7, u"Seven again", 2);
  n.addQuest(8, u"Eight", 2);
  ASSERT_EQ(n.quests.elms(), 2);
  EXPECT_EQ(n.quests[0].status, 0);
  EXPECT_STREQ(Str8(n.quests[0].name)(), "Seven");
  EXPECT_TRUE(n.removeQuest(8));
  EXPECT_FALSE(n.removeQuest(8));
  EXPECT_EQ(npc::wantedIcon(n.quests), npc::OfferedIcon);
  EXPECT_TRUE(n.removeQuest(7));
  EXPECT_EQ(npc::wantedIcon(n.quests), UID());
}

TEST(WorldNpc, TheOutlinePulsesOncePerSecond) {
  struct Row {
    Flt time, alpha;
  } rows[] = {{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.5f}, {1, 0}, {7.5f, 1}};
  for (const Row& r : rows) EXPECT_NEAR(npc::outlineAlpha(r.time), r.alpha, 1e-5f) << r.time;
}

// Command 0 reads a point of the route; a point beyond it, a missing route
// and other commands move nothing, and command 1 reads no further byte.
TEST(WorldNpc, CommandZeroSendsItToAPointOfItsRoute) {
  Waypoint route;
  route.add(Vec(0, 0, 0)).add(Vec(4, 0, 0)).add(Vec(4, 0, 4));
  struct Row {
    CChar8* what;
    Bool routed;
    std::initializer_list<Byte> bytes;
    Int sentTo;
    Long read;
  } rows[] = {
      {"inside", true, {0, 2}, 2, 2},
      {"first", true, {0, 0}, 0, 2},
      {"beyond", true, {0, 3}, -1, 2},
      {"far beyond", true, {0, 255}, -1, 2},
      {"no route", false, {0, 1}, -1, 2},
      {"command 1", true, {1, 2}, -1, 1},
      {"cut short", true, {0}, -1, 1},
      {"empty", true, {}, -1, 0},
  };
  for (const Row& r : rows) {
    npc n;
    n.route = r.routed ? &route : nullptr;
    File f;
    Message(f, r.bytes);
    n.onMessage(f);
    EXPECT_EQ(n.sentTo, r.sentTo) << r.what;
    EXPECT_EQ(f.pos(), r.read) << r.what;
    n.route = nullptr;
  }
}

// The handlers' side: offered by every NPC of the id, expected back by the
// target and dropped by the giver, removed by the first that holds it.
TEST(WorldNpc, QuestMessagesReachTheNpcsOfTheirIds) {
  const Int ids[3] = {4, 4, 9};
  for (Int i = 0; i < 3; i++) npcs.map.get(UID(UInt(i + 1), 0, 7, 7))->id = ids[i];
  ASSERT_EQ(npcs.elms(), 3);
  auto held = [](Int id, UInt quest) {
    Int status = -1;
    for (Int i = 0; i < npcs.elms(); i++)
      if (npcs.map[i].id == id)
        for (const npcQuest& q : npcs.map[i].quests)
          if (q.quest == quest) status = q.status;
    return status;
  };
  npcQuestAdd(4, 11, u"Eleven");
  EXPECT_EQ(held(4, 11), 0);
  EXPECT_EQ(held(9, 11), -1);
  npcQuestProgress(11, 4, 9, u"Back to nine");
  EXPECT_EQ(held(9, 11), 2);
  Int still = 0;
  for (Int i = 0; i < npcs.elms(); i++)
    for (const npcQuest& q : npcs.map[i].quests) still += npcs.map[i].id == 4 && q.quest == 11;
  EXPECT_EQ(still, 1);  // one of the two givers dropped it
  EXPECT_TRUE(npcQuestRemove(11));
  EXPECT_TRUE(npcQuestRemove(11));
  EXPECT_FALSE(npcQuestRemove(11));
  npcs.clear();
}

// The offer book keeps as many quests of an id as a record does, and no
// more than its bound over every id, however many ids the server names.
TEST(WorldNpc, TheOfferBookIsBoundedByIdAndOverAll) {
  npcOffers().clear();
  for (UInt q = 0; q < UInt(NpcQuestsKept) + 10; q++) npcOfferAdd(3, q, u"", 0);
  EXPECT_EQ(npcOffers().elms(), NpcQuestsKept);
  for (Int id = 0; id < NpcOffersKept; id++) npcOfferAdd(100 + id, 1, u"", 0);
  EXPECT_EQ(npcOffers().elms(), NpcOffersKept);
  EXPECT_TRUE(npcOfferRemove(1, 100));
  npcOfferAdd(5, 1, u"One", 0);
  EXPECT_EQ(npcOffers().elms(), NpcOffersKept);
  EXPECT_EQ(npcOffers().last().npc, 5);
  npcOffers().clear();
}

// The server's offers at entry come with its entry reply, while the login
// screen or avatar creation still runs: the in-world init that follows
// keeps them in the book for the characters it makes, and the stay's end
// forgets them.
TEST(WorldNpc, OffersHeardBeforeTheInWorldInitLastUntilTheStayEnds) {
  npcOffers().clear();
  WireGameItems();
  GameItems.npcAddQuest(9, 1, u"Sounds of the plaza", 0);
  GameItems.registerClasses(true);
  GameItems.registerClasses(false);
  ASSERT_EQ(npcOffers().elms(), 1);
  npc greeter;
  greeter.id = 9;
  greeter.takeOffers();
  ASSERT_EQ(greeter.quests.elms(), 1);
  EXPECT_EQ(greeter.quests[0].quest, 1u);
  EXPECT_EQ(greeter.quests[0].status, 0);
  GameItems.endStay();
  EXPECT_EQ(npcOffers().elms(), 0);
  UnwireGameItems();
  ZR::World.objClasses.del();
}
