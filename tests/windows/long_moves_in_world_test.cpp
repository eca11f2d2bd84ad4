// Long moves with the whole client in the world, against the local world
// server: travel to every zone a map may send the player to, the portal's
// travel to the farthest zone chosen on the map, moves out over the lake by
// the world's border, and "Go to safe spot" from far away. Each move lands
// the player where it was sent, standing on the ground and still there a
// while later (over the lake it swims, near the place sent), and never
// brought back by the lost-player net (no "lost" line in the log, no
// notice). The frame that starts a move leaves the world to the loader.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "game/items/world/world_classes.h"
#include "game/windows/game_menu.h"
#include "game/windows/loading_window.h"
#include "game/windows/world_map.h"
#include "game/windows/world_screen_seams.h"
#include "tools/content/content_world.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

constexpr CChar8* LostLine = "The local player was lost";
constexpr Flt LakeBed = -8;  // the ground's least height (tools/content/content_world.cpp)

class LongMovesInWorld : public GameTest::WorldFrame {
 protected:
  static inline std::vector<std::string> Notices;
  static inline void (*ShownNotice)(const Str&) = nullptr;

  void SetUp() override {
    WorldFrame::SetUp();
    if (HasFatalFailure()) return;
    Set(savedLog_, LogFileName);
    logPath_ = (std::filesystem::current_path() / "long_moves_log.txt").string();
    std::filesystem::remove(logPath_);
    Set(LogFileName, logPath_.c_str());
    Notices.clear();
  }
  void release() override {
    Set(LogFileName, savedLog_);
    WorldFrame::release();
  }

  // Ann, at the level that opens the map, in the world; the notices the
  // game shows from then on are recorded as well as shown.
  void enterAnn() {
    enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
    if (HasFatalFailure()) return;
    ShownNotice = GameWindows.notice;
    GameWindows.notice = [](const Str& text) {
      Notices.push_back(std::string(Str8(text)()));
      if (ShownNotice) ShownNotice(text);
    };
  }

  // The log's text so far (UTF-16 after its mark), narrowed.
  std::string logText() const {
    std::ifstream f(logPath_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()), out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned c = unsigned(Byte(bytes[i])) | unsigned(Byte(bytes[i + 1])) << 8;
      out += char(c < 128 ? c : '?');
    }
    return out;
  }
  Bool lost() const { return logText().find(LostLine) != std::string::npos || !Notices.empty(); }

  static Bool Loaded() {
    return !backgroundLoader.thread.created() && !backgroundLoader.phase && avatar::localPlayer();
  }
  static Flt Across(const Vec& a, const Vec& b) { return Dist(Vec2(a.x, a.z), Vec2(b.x, b.z)); }

  // The player at rest after a move: the load done, then the same place
  // (within a centimetre) for ten frames in a row. False when it never came
  // to rest within the frames given.
  Bool atRest(Int frames = 600) {
    Vec last(NAN, NAN, NAN);
    Int still = 0;
    return until(
        [&] {
          avatar::player* p = avatar::localPlayer();
          if (!Loaded() || !p) return still = 0, false;
          Vec at = p->pos();
          still = Dist(at, last) < 0.01f ? still + 1 : 0;
          last = at;
          return still >= 10;
        },
        frames);
  }

  // Where the player stands after a move to `to`: it arrived in the world
  // at the place sent (within a unit across) and, where the ground is dry,
  // comes to rest standing on it and stays there for two more seconds.
  // Over the lake it swims: it drifts a little, but stays near the place
  // sent, between the lake's bed and the surface's reach. The net never
  // had to bring it back.
  void expectLandedAt(const Vec& to, const std::string& what) {
    SCOPED_TRACE(what + " to " + GameTest::Fields(to));
    ASSERT_TRUE(until([] { return Loaded(); }, 800)) << "the world never stood around the player again";
    const Bool dry = ContentTool::IslandGround(to.x, to.z) > 0.5f;
    if (dry) {
      ASSERT_TRUE(atRest()) << "still moving at " << GameTest::Fields(avatar::localPlayer()->pos());
    } else {
      frames(60);  // sunk in and afloat
      ASSERT_TRUE(avatar::localPlayer()) << "gone in the water";
    }
    avatar::player& p = *avatar::localPlayer();
    const Vec at = p.pos();
    ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_LT(Across(at, to), dry ? 1.0f : 2.0f) << "landed at " << GameTest::Fields(at);
    const Flt ground = ContentTool::IslandGround(at.x, at.z);
    if (dry) {
      EXPECT_TRUE(p.controller.on_ground) << "at rest off the ground at " << GameTest::Fields(at);
      EXPECT_NEAR(at.y, ground, 0.3f) << "the ground there stands at " << ground;
    } else {
      EXPECT_GE(at.y, LakeBed - 0.3f) << "below the lake's bed";
      EXPECT_LE(at.y, 1.0f) << "above the water";
    }
    frames(40);
    ASSERT_TRUE(avatar::localPlayer()) << "gone after landing";
    EXPECT_LT(Dist(avatar::localPlayer()->pos(), at), dry ? 0.05f : 1.0f)
        << "moved on after landing to " << GameTest::Fields(avatar::localPlayer()->pos());
    EXPECT_FALSE(lost()) << logText();
  }

  Char savedLog_[1024] = {};
  std::string logPath_;

  // Sent near the zone's anchor, then the in-game menu's "Go to safe
  // spot" pushed; spot: the anchor nearest the camera, where it should go.
  void goToSafeSpotFromNear(Int zone, Vec& spot) {
    ASSERT_GT(zoneManager.zones.elms(), zone);
    const Vec far = zoneManager.zones[zone].position + Vec(5, 0, 3);
    gui::Teleport(far);
    ASSERT_NO_FATAL_FAILURE(expectLandedAt(far, "near zone " + std::to_string(zone)));
    ASSERT_TRUE(zoneManager.nearestSafeSpot(ActiveCamera.matrix.pos, gui::gameMenuClass::SafeSpotRange, spot));
    press(KB_ESC);
    ASSERT_TRUE(gui::gameMenu.isVisible());
    gui::gameMenu.buttons[3].push();  // "Go to safe spot"
  }
};

// Travel from the map lands at the chosen zone's anchor; each zone's is
// reached straight from the one before, so most moves cross the island.
TEST_F(LongMovesInWorld, TravelToEveryZoneLandsStandingAtItsAnchor) {
  enterAnn();
  if (HasFatalFailure()) return;
  Int travelled = 0;
  for (Int zone = 1; zone < zoneManager.zones.elms(); zone++) {
    if (!gui::worldMapClass::Travels(zone)) continue;
    const Vec to = zoneManager.zones[zone].position;
    if (to == Vec(0, 0, 0)) continue;
    gui::Teleport(to);
    expectLandedAt(to, "zone " + std::to_string(zone));
    if (HasFatalFailure()) return;
    travelled++;
  }
  EXPECT_GE(travelled, 20);
  drawWorld();
  saveFrame("long_moves_last_zone");
}

// From the plaza's portal the travel map takes the player to the zone
// farthest from it, as a person chooses it: by a click on the map.
TEST_F(LongMovesInWorld, PortalTravelToTheFarthestZoneLandsStandingAtItsAnchor) {
  enterAnn();
  if (HasFatalFailure()) return;
  ASSERT_GT(::portals.elms(), 0);
  const Vec gate = ::portals[0].pos();
  Int far = 0;
  for (Int zone = 1; zone < zoneManager.zones.elms(); zone++)
    if (gui::worldMapClass::Travels(zone) && (!far || Across(zoneManager.zones[zone].position, gate) >
                                                          Across(zoneManager.zones[far].position, gate)))
      far = zone;
  ASSERT_GT(far, 0);
  openTheMapAtThePortal();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(gui::worldMap.isOpen());
  ASSERT_TRUE(gui::worldMap.travel);
  IntVec2 d = hoverZone(far);
  button(true, d.x, d.y), step();
  button(false, d.x, d.y), step();
  EXPECT_FALSE(gui::worldMap.isOpen());
  expectLandedAt(zoneManager.zones[far].position, "the portal's travel to zone " + std::to_string(far));
}

// Out to the lake by each side of the world's square and its corners,
// then back to the plaza: each end of the square streams anew.
TEST_F(LongMovesInWorld, MovesToTheWorldsEdgeLandWhereSent) {
  enterAnn();
  if (HasFatalFailure()) return;
  const Flt side = ContentTool::WorldAreas * ContentTool::WorldAreaSize, in = 3;
  const Vec2 places[] = {{in, side / 2},         {side - in, side / 2}, {side / 2, in},
                         {side / 2, side - in},  {in, in},              {side - in, side - in},
                         {side - in, in},        {in, side - in}};
  for (const Vec2& p : places) {
    const Vec to(p.x, ContentTool::WorldSpawn.y, p.y);
    gui::Teleport(to);
    expectLandedAt(to, "the world's edge");
    if (HasFatalFailure()) return;
    gui::Teleport(ContentTool::WorldSpawn);
    expectLandedAt(ContentTool::WorldSpawn, "back to the plaza");
    if (HasFatalFailure()) return;
  }
}

// From the far side of the island, the in-game menu's "Go to safe spot"
// takes the player to the anchor nearest the camera.
TEST_F(LongMovesInWorld, GoToSafeSpotFromFarAwayLandsAtTheNearestAnchor) {
  enterAnn();
  if (HasFatalFailure()) return;
  for (Int zone : {28, 7, 23}) {
    Vec spot(0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(goToSafeSpotFromNear(zone, spot));
    frames(2);
    expectLandedAt(spot, "the safe spot from zone " + std::to_string(zone));
    if (HasFatalFailure()) return;
  }
}

// The frame whose button starts a move ends with it: from then until the
// world has streamed, the loader's thread alone updates the world. Nothing
// of the in-world update runs beside it: the camera, for one, stays exactly
// at the place sent, where the restart put it.
TEST_F(LongMovesInWorld, TheFrameThatStartsAMoveLeavesTheWorldToTheLoader) {
  enterAnn();
  if (HasFatalFailure()) return;
  Vec spot(0, 0, 0);
  ASSERT_NO_FATAL_FAILURE(goToSafeSpotFromNear(28, spot));
  for (Int f = 0; f < 20 && !backgroundLoader.thread.created(); f++) step();
  ASSERT_TRUE(backgroundLoader.thread.created()) << "the move never started";
  EXPECT_EQ(GameTest::Fields(ActiveCamera.matrix.pos), GameTest::Fields(spot))
      << "the camera moved in the frame that started the move";
  expectLandedAt(spot, "the safe spot");
}

} // namespace
} // namespace ZR
