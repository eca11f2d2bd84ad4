// The world's quest giver after a long move, with the whole client in the
// world against the local world server and its own quest (--demo-quest,
// given by the greeter ahead of the spawn), at the least view range (the
// video options' lowest detail). The player goes out by the world's corner
// (the plaza's characters stream out of the world with their areas), comes
// back near the plaza, and reaches its anchor by "Go to safe spot" or by
// the portal's map travel. It lands beside the character who walks its
// loop east of the spawn, who offers nothing and so carries neither the
// quest giver's staff nor its mark: the character with a staff nearest the
// player is the greeter, a walk away, who holds the quest. A double click
// on the walker says in a notice that it has none, and the server hears
// nothing; a double click on the greeter starts the quest: the server
// hears the request and the conversation opens. The frames are saved as
// screenshots/game/QuestGiverAfter*.png.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/items/npc_tables.h"
#include "game/items/world/npc.h"
#include "game/items/world/world_classes.h"
#include "game/windows/game_menu.h"
#include "game/windows/notice.h"
#include "game/windows/quest_runtime.h"
#include "game/windows/world_map.h"
#include "game/windows/world_screen_seams.h"
#include "tools/content/content_world.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

constexpr Int PlazaZone = 1;  // its anchor stands on the plaza, a little east of the spawn
constexpr Flt LeastViewRange = 40;  // the video options' at the lowest detail; the world streams by it

enum class Way { SafeSpot, MapTravel };

class QuestGiverInWorld : public GameTest::WorldFrame, public ::testing::WithParamInterface<Way> {
 protected:
  // The lowest detail stored, as the video options apply it at the start.
  void SetUp() override {
    range_ = Display.viewMain.range, grass_range_ = Display.grassRange(), grass_density_ = Display.grassDensity();
    lights_ = Display.maxLights();
    config.Detail = 0;
    WorldFrame::SetUp();
  }
  // What the lowest detail set on the display outlives the fixture's
  // settings: the next test in the process draws as it would have before
  // (all its lights, its whole view range).
  void release() override {
    WorldFrame::release();
    Display.viewRange(range_).maxLights(lights_).grassRange(grass_range_).grassDensity(grass_density_);
    World.setRange(range_);
  }
  Flt range_ = 0, grass_range_ = 0, grass_density_ = 0;
  Byte lights_ = 0;

  static object::world::npc* NpcOf(Int id) {
    for (Int i = 0; i < npcs.elms(); i++)
      if (npcs.map[i].id == id) return &npcs.map[i];
    return nullptr;
  }
  static Bool Loaded() { return !backgroundLoader.thread.created() && !backgroundLoader.phase && avatar::localPlayer(); }
  static Flt Across(const Vec& a, const Vec& b) { return Dist(Vec2(a.x, a.z), Vec2(b.x, b.z)); }

  // A long move's end: the world stands around the player again and the
  // player has come to rest (the same place within a centimetre for ten
  // frames) near where it was sent.
  void landAt(const Vec& to, const std::string& what) {
    SCOPED_TRACE(what);
    Vec last(NAN, NAN, NAN);
    Int still = 0;
    ASSERT_TRUE(until(
        [&] {
          if (!Loaded()) return still = 0, false;
          Vec at = avatar::localPlayer()->pos();
          still = Dist(at, last) < 0.01f ? still + 1 : 0;
          last = at;
          return still >= 10;
        },
        1400))
        << "the player never came to rest";
    EXPECT_LT(Across(avatar::localPlayer()->pos(), to), 1.0f) << GameTest::Fields(avatar::localPlayer()->pos());
  }

  // Out over the lake by the world's corner and back near the plaza: the
  // plaza's characters go out of the world with their areas, and come back
  // with them.
  void farAndBack(const Vec& near_plaza) {
    gui::Teleport(Vec(3, ContentTool::WorldSpawn.y, 3));
    ASSERT_TRUE(until([] { return Loaded(); }, 800)) << "the world never stood around the player by the corner";
    frames(20);
    ASSERT_EQ(npcs.elms(), 0) << "the plaza's characters stayed in the world";
    gui::Teleport(near_plaza);
    ASSERT_NO_FATAL_FAILURE(landAt(near_plaza, "back near the plaza"));
    ASSERT_TRUE(NpcOf(ContentTool::GreeterNpc)) << "the greeter came back with its area";
  }

  // From near the plaza to its anchor, the way the test is given.
  void toThePlaza(Way way) {
    const Vec anchor = zoneManager.zones[PlazaZone].position;
    if (way == Way::SafeSpot) {
      ASSERT_NO_FATAL_FAILURE(farAndBack(anchor + Vec(5, 0, 3)));
      press(KB_ESC);
      ASSERT_TRUE(gui::gameMenu.isVisible());
      gui::gameMenu.buttons[3].push();  // "Go to safe spot"
    } else {
      ASSERT_NO_FATAL_FAILURE(farAndBack(ContentTool::WorldSpawn));
      ASSERT_NO_FATAL_FAILURE(openTheMapAtThePortal());
      ASSERT_TRUE(gui::worldMap.isOpen() && gui::worldMap.travel);
      IntVec2 z = hoverZone(PlazaZone);
      button(true, z.x, z.y), step();
      button(false, z.x, z.y), step();
      EXPECT_FALSE(gui::worldMap.isOpen());
    }
    ASSERT_NO_FATAL_FAILURE(landAt(anchor, "at the plaza's anchor"));
  }

  // Whether the character's figure is drawn with the quest giver's staff.
  static Bool CarriesStaff(const object::world::npc& n) {
    return (n.partsShown(~0u) & (1u << object::world::npc::StaffGroup)) != 0;
  }
  // What the character draws above its head, where only its staff's top
  // and its knob stand: the pixels of the frame there that differ from the
  // same frame drawn without the character's figure.
  Int drawnAbove(object::world::npc& n) {
    Vec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (Flt y : {1.85f, 2.35f})
      for (Flt x : {-0.6f, 0.6f})
        for (Flt z : {-0.6f, 0.6f}) {
          Vec2 s;
          if (!PosToScreenActive(n.pos() + Vec(x, y, z), s)) return -1;
          IntVec2 p = pixel(s);
          lo = Vec2(Min(lo.x, Flt(p.x)), Min(lo.y, Flt(p.y))), hi = Vec2(Max(hi.x, Flt(p.x)), Max(hi.y, Flt(p.y)));
        }
    const Int x0 = Max(0, Int(lo.x)), x1 = Min(W - 1, Int(hi.x)), y0 = Max(0, Int(lo.y)), y1 = Min(H - 1, Int(hi.y));
    auto box = [&](Memc<Color>& out) {
      drawWorld();
      Image* f = frame();
      if (!f) return;
      for (Int y = y0; y <= y1; y++)
        for (Int x = x0; x <= x1; x++) out.New() = f->color(x, y);
      f->unlock();
    };
    Memc<Color> with, without;
    box(with);
    MeshPtr figure = n.mesh;
    n.mesh.clear();
    box(without);
    n.mesh = figure;
    drawWorld();  // the frame as the player sees it, to save
    if (with.elms() != without.elms()) return -1;
    return differing(with, without, 24);
  }

  // Looking at the character from the player's eyes, the view pitched.
  void lookAt(object::world::npc& n, Flt pitch) {
    avatar::player& p = *avatar::localPlayer();
    face(Vec2(n.pos().x - p.pos().x, n.pos().z - p.pos().z));
    p.pitch = pitch;
    frames(10);
  }
  // What stands over the character's head, drawn: the number of its
  // staff's pixels.
  Int staffDrawn(object::world::npc& n) {
    lookAt(n, 0.15f);
    return drawnAbove(n);
  }
  // Looking at the character from the player's eyes, and a double click on it.
  void doubleClick(object::world::npc& n) {
    lookAt(n, -0.4f);
    IntVec2 at = npcPixel(n);
    move(at.x, at.y), step();
    for (Int i = 0; i < 2; i++) button(true, at.x, at.y), step(), button(false, at.x, at.y), step();
  }
  // On foot towards the character until within two units of it.
  void walkTo(object::world::npc& n) {
    auto apart = [&] { return Across(n.pos(), avatar::localPlayer()->pos()); };
    face(Vec2(n.pos().x - avatar::localPlayer()->pos().x, n.pos().z - avatar::localPlayer()->pos().z));
    key('W', true);
    Bool near = until([&] { return apart() < 2; }, 300);
    key('W', false);
    ASSERT_TRUE(near) << "the player stopped " << apart() << " from the greeter";
    frames(10);
  }
};

TEST_P(QuestGiverInWorld, TheCharacterWithAStaffNearestTheAnchorGivesTheQuestAndTheOneBesideItCarriesNone) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}").demoQuest(), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_EQ(World.range, LeastViewRange);
  firstPerson();
  ASSERT_TRUE(until([] {
    object::world::npc* g = NpcOf(ContentTool::GreeterNpc);
    return g && g->quests.elms() == 1;
  }, 200)) << "the greeter was never offered its quest: " << server().log();
  const UInt quest = NpcOf(ContentTool::GreeterNpc)->quests[0].quest;

  ASSERT_NO_FATAL_FAILURE(toThePlaza(GetParam()));

  // Of the characters standing in the world, the one with a staff nearest
  // the player holds the quest: the greeter, which kept its offer through
  // the move.
  object::world::npc* nearest = nullptr;
  for (Int i = 0; i < npcs.elms(); i++) {
    object::world::npc& n = npcs.map[i];
    EXPECT_EQ(CarriesStaff(n), n.quests.elms() > 0) << "NPC " << n.id;
    if (CarriesStaff(n) && (!nearest || Across(n.pos(), avatar::localPlayer()->pos()) <
                                            Across(nearest->pos(), avatar::localPlayer()->pos())))
      nearest = &n;
  }
  object::world::npc* greeter = NpcOf(ContentTool::GreeterNpc);
  ASSERT_TRUE(greeter);
  EXPECT_EQ(nearest, greeter) << "the nearest staff is NPC " << (nearest ? nearest->id : -1);
  ASSERT_EQ(greeter->quests.elms(), 1) << "the greeter lost its offer in the move";
  EXPECT_EQ(greeter->quests[0].quest, quest);

  // The character beside the anchor is the one that walks its loop there:
  // drawn without a staff, it has nothing to offer, and a double click on
  // it says so.
  object::world::npc* walker = NpcOf(1);
  ASSERT_TRUE(walker);
  EXPECT_LT(Across(walker->pos(), avatar::localPlayer()->pos()), playerInputClass::QuestRange)
      << "the walker stands beside the anchor";
  EXPECT_EQ(walker->quests.elms(), 0);
  EXPECT_EQ(staffDrawn(*walker), 0) << "a staff over the walker's head";
  saveFrame(GetParam() == Way::SafeSpot ? "QuestGiverAfterSafeSpotTheWalker" : "QuestGiverAfterMapTravelTheWalker");
  doubleClick(*walker);
  EXPECT_TRUE(gui::notice.showing);
  EXPECT_EQ(std::string(Str8(gui::notice.text)()), std::string(Str8(npcTable::get(1)->name)()) + " has no quest for you.");
  frames(10);
  drawWorld(true);
  saveFrame(GetParam() == Way::SafeSpot ? "QuestGiverAfterSafeSpotNothingToOffer" : "QuestGiverAfterMapTravelNothingToOffer");
  EXPECT_EQ(server().log().find("at NPC 1:"), std::string::npos) << server().log();

  // The greeter, drawn with its staff, starts the quest.
  lookAt(*greeter, 0);
  drawWorld(true);
  saveFrame(GetParam() == Way::SafeSpot ? "QuestGiverAfterSafeSpotSeen" : "QuestGiverAfterMapTravelSeen");
  ASSERT_NO_FATAL_FAILURE(walkTo(*greeter));
  EXPECT_GT(staffDrawn(*greeter), 10) << "the greeter's staff over its head";
  saveFrame(GetParam() == Way::SafeSpot ? "QuestGiverAfterSafeSpotTheGreeter" : "QuestGiverAfterMapTravelTheGreeter");
  doubleClick(*greeter);
  const std::string heard = "quest " + std::to_string(quest) + " at NPC " + std::to_string(ContentTool::GreeterNpc) + ": a talk";
  ASSERT_TRUE(server().waitLog(heard)) << server().log();
  ASSERT_TRUE(until([] { return questRuntime.conversationActive && !questRuntime.fading; }, 200));
  EXPECT_EQ(questRuntime.speaker, greeter);
  frames(20);
  drawWorld(true);
  saveFrame(GetParam() == Way::SafeSpot ? "QuestGiverAfterSafeSpot" : "QuestGiverAfterMapTravel");
}

INSTANTIATE_TEST_SUITE_P(Ways, QuestGiverInWorld, ::testing::Values(Way::SafeSpot, Way::MapTravel),
                         [](const ::testing::TestParamInfo<Way>& i) {
                           return std::string(i.param == Way::SafeSpot ? "GoToSafeSpot" : "MapTravel");
                         });

} // namespace
} // namespace ZR
