// A double click on the world with the whole client against the local world
// server: the ray under the pointer passes the player's own avatar, and the
// nearest thing it meets answers. Seen from behind the avatar (the orbit
// view), a character just before the avatar or at its side is clicked past
// the avatar's body, where the ray used to stop ("nothing to use" 0 m
// away); a character standing before a portal answers for itself, where
// the portal behind it used to answer first. Who answered is read off the
// character's quest seam and the world map's.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/items/npc_tables.h"
#include "game/items/world/npc.h"
#include "game/items/world/world_classes.h"
#include "game/windows/notice.h"
#include "game/windows/world_map.h"
#include "tools/content/content_world.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

constexpr Int WalkerNpc = 1;
constexpr Int WalkerPoint = 0;  // the point of its loop the server sends it to: between the plaza and its portal

std::vector<Game::Obj*> Answered;  // the characters a double click reached, in order
Int MapsOpened = 0;
void (*QuestsBefore)(Game::Obj&) = nullptr;
void (*MapBefore)() = nullptr;

// Every hit along a ray, nearest first.
class AllHits final : public PhysHitCallback {
 public:
  Bool hit(const PhysHit& h) override {
    hits.push_back(h);
    return true;
  }
  std::vector<PhysHit> hits;
  void sort() { std::sort(hits.begin(), hits.end(), [](const PhysHit& a, const PhysHit& b) { return a.dist < b.dist; }); }
};

class DoubleClickInWorld : public GameTest::InWorld {
 protected:
  void SetUp() override {
    InWorld::SetUp();
    Answered.clear();
    MapsOpened = 0;
  }
  // The seams the answers go through, recorded on their way.
  void listen() {
    QuestsBefore = GameWindows.npcQuests;
    MapBefore = GameWindows.worldMapOpen;
    GameWindows.npcQuests = [](Game::Obj& o) {
      Answered.push_back(&o);
      if (QuestsBefore) QuestsBefore(o);
    };
    GameWindows.worldMapOpen = [] {
      MapsOpened++;
      if (MapBefore) MapBefore();
    };
  }

  static object::world::npc* NpcOf(Int id) {
    for (Int i = 0; i < npcs.elms(); i++)
      if (npcs.map[i].id == id) return &npcs.map[i];
    return nullptr;
  }
  // The player standing there on the ground, turned towards look.
  void standAt(const Vec& at, const Vec& look) {
    Vec on = at;
    on.y = ContentTool::IslandGround(at.x, at.z) + 0.1f;
    avatar::localPlayer()->pos(on);
    face(Vec2(look.x - at.x, look.z - at.z));
    avatar::localPlayer()->pitch = 0;
    frames(30);  // the camera comes to rest behind the player
  }

  // The hits along the ray under pixel p; none over a window.
  std::vector<PhysHit> hitsAt(const IntVec2& p) {
    Vec2 s((p.x + 0.5f) / W * 2 * Display.w() - Display.w(), Display.h() - (p.y + 0.5f) / H * 2 * Display.h());
    GuiObj* over = GUI.objAt(s);
    if (over && over != GUI.desktop) return {};
    Vec from, dir;
    ScreenToPosDir(s, from, dir);
    AllHits all;
    Physics.ray(from, dir * Display.viewMain.range, all, ~0u);
    all.sort();
    return all.hits;
  }
  // A pixel over the character where the ray's hits, nearest first, are
  // what the case sets up, as they are one pixel to every side; searched
  // over the character's figure.
  template <typename Holds> IntVec2 pixelWhere(object::world::npc& n, Holds holds) {
    auto at = [&](const IntVec2& p) { return holds(hitsAt(p)); };
    for (Flt h = 1.7f; h > 0.2f; h -= 0.05f) {
      Vec2 screen;
      if (!PosToScreenActive(n.pos() + Vec(0, h, 0), screen)) continue;
      IntVec2 c = pixel(screen);
      for (Int dx = -60; dx <= 60; dx++) {
        IntVec2 p(c.x + dx, c.y);
        if (p.x < 3 || p.y < 3 || p.x > W - 4 || p.y > H - 4) continue;
        if (at(p) && at(p + IntVec2(1, 0)) && at(p - IntVec2(1, 0)) && at(p + IntVec2(0, 1)) && at(p - IntVec2(0, 1)))
          return p;
      }
    }
    return IntVec2(-1, -1);
  }
  void doubleClick(const IntVec2& p) {
    move(p.x, p.y), step();
    for (Int i = 0; i < 2; i++) button(true, p.x, p.y), step(), button(false, p.x, p.y), step();
    frames(5);
  }
};

// Where a character stands to the player, the view, and what the ray under
// the pointer meets first: the player's own avatar before the character, or
// the character before a portal.
TEST_F(DoubleClickInWorld, TheNearestThingPastTheOwnAvatarAnswers) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}").npcWalk(WalkerNpc, WalkerPoint),
        u"Ann");
  if (HasFatalFailure()) return;
  listen();
  ASSERT_TRUE(until([] {
    object::world::npc* w = NpcOf(WalkerNpc);
    return NpcOf(ContentTool::GreeterNpc) && w && w->sentTo == WalkerPoint && w->route &&
           Dist(Vec2(w->pos().x, w->pos().z),
                Vec2(w->route->points[WalkerPoint].pos.x, w->route->points[WalkerPoint].pos.z)) < 0.3f;
  }, 400)) << "the characters in place: " << server().log();
  Game::Obj* own = avatar::localPlayer();
  const Vec portal = ::portals.elms() ? ::portals[0].pos() : Vec(0, 0, 0);
  ASSERT_GT(::portals.elms(), 0);

  enum Meets { OwnAvatarThenCharacter, CharacterThenPortal };
  struct Case {
    CChar8* name;
    Int npc;
    Bool orbit;
    Vec stand;  // from the character, on the ground, facing north (the orbit camera behind, to the south)
    Meets meets;
  } cases[] = {
      {"a character just before the avatar, seen past it", ContentTool::GreeterNpc, true, Vec(0, 0, -1.4f),
       OwnAvatarThenCharacter},
      {"a character at the avatar's side", ContentTool::GreeterNpc, true, Vec(-0.55f, 0, -0.5f), OwnAvatarThenCharacter},
      {"a character before a portal", WalkerNpc, false, Vec(0, 0, 0), CharacterThenPortal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object::world::npc* n = NpcOf(c.npc);
    ASSERT_TRUE(n);
    gameCamera.mode = c.orbit ? 1 : 0;
    if (c.meets == CharacterThenPortal) {
      // On the line from the portal through the character, 2.4 short of it.
      Vec2 towards(n->pos().x - portal.x, n->pos().z - portal.z);
      towards.normalize();
      Vec at = n->pos() + Vec(towards.x, 0, towards.y) * 2.4f;
      standAt(at, portal);
    } else {
      standAt(n->pos() + c.stand, n->pos() + c.stand + Vec(0, 0, 1));
    }
    ASSERT_LT(Dist(n->pos(), avatar::localPlayer()->pos()), playerInputClass::QuestRange);
    IntVec2 p = pixelWhere(*n, [&](const std::vector<PhysHit>& hits) {
      if (c.meets == OwnAvatarThenCharacter)
        return hits.size() >= 2 && hits[0].obj == own && hits[1].obj == static_cast<Game::Obj*>(n);
      if (hits.empty() || hits[0].obj != static_cast<Game::Obj*>(n)) return false;
      for (const PhysHit& h : hits)
        if (h.group == playerInputClass::PortalGroup) return true;
      return false;
    });
    ASSERT_GE(p.x, 0) << "no pixel where the ray meets what the case sets up";
    const size_t answered = Answered.size();
    const Int maps = MapsOpened;
    doubleClick(p);
    EXPECT_EQ(Answered.size(), answered + 1) << "the character did not answer";
    if (Answered.size() == answered + 1) {
      EXPECT_EQ(Answered.back(), static_cast<Game::Obj*>(n));
    }
    EXPECT_EQ(MapsOpened, maps);
    EXPECT_FALSE(gui::worldMap.isOpen());
    EXPECT_TRUE(gui::notice.showing);
    EXPECT_EQ(std::string(Str8(gui::notice.text)()), std::string(Str8(npcTable::get(c.npc)->name)()) + " has no quest for you.");
    gui::notice.showing = false;  // the next case's answer shows afresh
  }
}

} // namespace
} // namespace ZR
