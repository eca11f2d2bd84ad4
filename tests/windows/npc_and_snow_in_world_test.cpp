// The world's non-player character and the snow with the whole client in
// the world, against the local world server: the NPC walks to the point of
// its route the server names once the world is loaded, and a quest
// deployed at it (the server's offer to everyone in the world) puts the
// offered-quest icon over its head, read back from the drawn frame. At
// 11.5 o'clock snow falls round the player in a snowy zone and not on the
// plaza.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/client/net_ids.h"
#include "game/items/world/ambient_effects.h"
#include "game/items/world/npc.h"
#include "game/items/world/world_classes.h"
#include "game/quest/quest_stream.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "tools/world_server/quest_wire.h"
#include "world_frame.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

constexpr Int NpcId = 1;
// Across the NPC's loop from where it stands at first and from where it
// would go by itself (the loop's point 0): only the server sends it there.
constexpr Int FarPoint = 6;
constexpr Int SnowZone = 17;  // its environment sets "snow1", "snow2" and "snow3"

class NpcAndSnowInWorld : public GameTest::InWorld {
 protected:
  // The GUI's harness draws no scene: the renderer's seams, scene, sky and
  // post stages as the program's display makes them, for the test only.
  // Meshes and materials an earlier test loaded chose their techniques on
  // that test's display: loaded anew, before and after.
  void SetUp() override {
    GameTest::ForgetLoadedMeshes();
    InWorld::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GameTest::StartSceneRenderer());
  }
  void release() override {
    frames_[0].clear(), frames_[1].clear();  // pooled targets go with the display
    InWorld::release();
    ambientEffects.del();
    GameTest::StopSceneRenderer();
  }

  // The world drawn from `from` towards `at` (the game camera moves the
  // view back at the next frame) into a target of the window's size, kept
  // as frame `slot`.
  void drawWorld(const Vec& from, const Vec& at, Int slot = 0) {
    ActiveCamera.setFromAt(from, at, 0).set();
    bind();
    Renderer.captureBegin(nullptr);
    Renderer.render(GameRender);
    frames_[slot] = Renderer.captureEnd();
  }
  IntVec2 onScreen(const Vec& at) {
    Vec2 screen;
    EXPECT_TRUE(PosToScreenActive(at, screen)) << "in view";
    return pixel(screen);
  }
  // The mean colour of the 5 x 5 pixels about p in frame slot.
  Vec meanColor(const IntVec2& p, Int slot = 0) {
    Image* f = frames_[slot]();
    if (!f || !f->lockRead()) {
      ADD_FAILURE() << "the frame can not be read";
      return Vec(0);
    }
    Vec c = GameTest::MeanColour(*f, p);
    f->unlock();
    return c;
  }
  // Pixels that differ by more than 24 in a channel between frames 0 and 1,
  // and of them those in the frame's upper half (the sky's, here).
  Int framesDiffer(Int* upper = nullptr) {
    Image *a = frames_[0](), *b = frames_[1]();
    if (!a || !b || !a->lockRead()) {
      ADD_FAILURE() << "no frames";
      return 0;
    }
    if (!b->lockRead()) {
      a->unlock();
      ADD_FAILURE() << "no frames";
      return 0;
    }
    Int n = 0, high = 0;
    for (Int y = 0; y < Min(a->h(), b->h()); y++)
      for (Int x = 0; x < Min(a->w(), b->w()); x++)
        if (!GuiTest::Within(a->color(x, y), b->color(x, y), 24)) n++, high += y < a->h() / 2;
    a->unlock(), b->unlock();
    if (upper) *upper = high;
    return n;
  }
  void saveFrame(CChar8* name, Int slot = 0) {
    ASSERT_TRUE(frames_[slot]);
    EXPECT_TRUE(SaveOpaqueScreenshot(*frames_[slot](), "items", name));
  }

  static object::world::npc* NpcOf(Int id) {
    for (Int i = 0; i < npcs.elms(); i++)
      if (npcs.map[i].id == id) return &npcs.map[i];
    return nullptr;
  }
  static Flt Flat(const Vec& a, const Vec& b) { return Dist(Vec2(a.x, a.z), Vec2(b.x, b.z)); }

  // Live particles of an ambient system, and the farthest of them from c.
  static Int Live(Int system, const Vec& c, Flt* farthest = nullptr) {
    const Particles& p = ambientEffects.system(system).particles;
    Int n = 0;
    Flt far = 0;
    for (Int i = 0; i < p.particles.elms(); i++)
      if (p.particles[i].life_max > 0) n++, far = Max(far, Dist(p.particles[i].pos, c));
    if (farthest) *farthest = far;
    return n;
  }

  RenderTargetPtr frames_[2];
};

// A quest of the player's own, given at the NPC: start, a talk, the end.
questData LostHat() {
  questData q;
  q.name = u"The Lost Hat";
  auto add = [&](Int type, Int inlets, Int outlets) -> questObjectData& {
    questObjectData& o = q.objects.New();
    o.type = type, o.inlets = inlets, o.outlets = outlets, o.id = q.objects.elms() - 1;
    return o;
  };
  questObjectData& start = add(questStart, 0, 1);
  start.start.questGiver = NpcId;
  start.start.completedText = u"Thanks, @!";
  add(questTalk, 1, 1).talk.text = u"I lost my hat.";
  add(questEnd, 1, 0);
  q.links.New() = {0, 0, 1, 0};
  q.links.New() = {1, 0, 2, 0};
  return q;
}

TEST_F(NpcAndSnowInWorld, TheNpcWalksWhereTheServerSendsItAndShowsTheQuestOffered) {
  enter(ServerOptions().openSignup().hour(12).npcWalk(NpcId, FarPoint), u"Ann");
  if (HasFatalFailure()) return;

  // The move comes with the item list, once the world (and the NPC) stands.
  ASSERT_TRUE(until([] { return NpcOf(NpcId) && NpcOf(NpcId)->sentTo >= 0; }, 200)) << server().log();
  object::world::npc& n = *NpcOf(NpcId);
  EXPECT_EQ(n.sentTo, FarPoint);
  ASSERT_TRUE(n.route);
  const Vec target = n.route->points[FarPoint].pos, own = n.route->points[0].pos;
  const Flt start = Flat(n.pos(), target);
  EXPECT_GT(start, 2);
  // It walks there: frame by frame nearer, never put there at once.
  std::vector<Flt> way = {start};
  ASSERT_TRUE(until([&] {
    way.push_back(Flat(n.pos(), target));
    return way.back() < 0.3f;
  }, 200)) << "still " << way.back() << " from the point";
  Int between = 0;
  for (Flt d : way) between += d > 0.5f && d < start - 0.5f;
  EXPECT_GE(between, 3) << "walked, not put";
  for (Int i = 0; i < 20; i++) step();
  EXPECT_LT(Flat(n.pos(), target), 0.3f) << "stays";
  EXPECT_GT(Flat(n.pos(), own), 2) << "not where it goes by itself";
  EXPECT_FALSE(n.icon);

  // Seen from the side a little above, before the quest.
  ASSERT_TRUE(n.mesh);
  const Vec feet = n.pos();
  const Vec head = feet + Vec(0, (n.mesh->box.max.y - n.mesh->box.min.y) * n.pose.scale + 0.2f, 0);
  const Vec eye = feet + Vec(-3, 1.8f, -3);
  drawWorld(eye, head);
  const IntVec2 p = onScreen(head);
  const Vec before = meanColor(p);

  // The player deploys a quest given at the NPC: the server offers it to
  // everyone in the world (npcQuestAdd), and the icon shows.
  File save, deploy;
  GameWire::PutQuestSave(save, LostHat());
  ASSERT_TRUE(netClient.send(save));
  ASSERT_TRUE(server().waitLog("quest 1 \"The Lost Hat\" saved")) << server().log();
  GameWire::PutQuestRequest(deploy, questSub::questDeploy, 1);
  ASSERT_TRUE(netClient.send(deploy));
  ASSERT_TRUE(until([&] { return Bool(n.icon); }, 200)) << server().log();
  ASSERT_EQ(n.quests.elms(), 1);
  EXPECT_EQ(n.quests[0].quest, 1u);
  EXPECT_EQ(n.quests[0].status, 0);
  EXPECT_EQ(std::string(Str8(n.quests[0].name)()), "The Lost Hat");
  EXPECT_EQ(n.iconId, object::world::npc::OfferedIcon);
  EXPECT_LT(Flat(n.pos(), feet), 0.05f) << "still where it was drawn";

  // The offered icon is yellow, over the head, where the sky showed before.
  drawWorld(eye, head);
  const Vec after = meanColor(p);
  saveFrame("NpcQuestIcon");
  EXPECT_GT(std::abs(after.x - before.x) + std::abs(after.y - before.y) + std::abs(after.z - before.z), 60)
      << before.x << "," << before.y << "," << before.z << " -> " << after.x << "," << after.y << "," << after.z;
  EXPECT_GT(after.x, 150);
  EXPECT_GT(after.y, 130);
  EXPECT_LT(after.z, after.x - 60);
}

TEST_F(NpcAndSnowInWorld, SnowFallsRoundThePlayerInTheSnowyZoneAtHalfPastEleven) {
  enter(ServerOptions().openSignup().hour(11.5f), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_GT(zoneManager.zones.elms(), SnowZone);
  const zoneInfo& cold = zoneManager.zones[SnowZone];
  ASSERT_TRUE(cold.snow2);
  ASSERT_GT(cold.position.length(), 0) << "the zone's anchor";

  // On the plaza (no snow flag) the hour's event is on, and the snow that
  // was there at set-up dies away.
  for (Int i = 0; i < 10; i++) step();
  ASSERT_EQ(zoneManager.current, 1);
  ASSERT_FALSE(zoneManager.zones[1].snow1 || zoneManager.zones[1].snow2 || zoneManager.zones[1].snow3);
  EXPECT_TRUE(zoneManager.hourEventA);
  EXPECT_TRUE(until([] { return Live(1, avatar::localPlayer()->pos()) == 0; }, 200));

  // Put at the snowy zone's anchor, on its ground once its area is loaded.
  const Vec anchor = cold.position;
  avatar::localPlayer()->pos(Vec(anchor.x, anchor.y + 2, anchor.z));
  ASSERT_TRUE(until([&] { return World.areaLoaded(Vec2(anchor.x, anchor.z)) != nullptr; }, 400));
  avatar::localPlayer()->pos(Vec(anchor.x, World.hmHeight(Vec2(anchor.x, anchor.z)) + 1, anchor.z));
  ASSERT_TRUE(until([] { return zoneManager.current == SnowZone; }, 100));

  // Two seconds later every snow system is alive round the player, within
  // the ball of 8 (and what one frame's fall takes out of it).
  for (Int i = 0; i < 40; i++) step();
  EXPECT_GT(zoneManager.clock, 11.5f);
  EXPECT_LT(zoneManager.clock, 12);
  EXPECT_TRUE(zoneManager.hourEventA);
  const Vec me = avatar::localPlayer()->pos();
  for (Int s = 0; s < 3; s++) {
    Flt farthest = 0;
    EXPECT_GE(Live(s, me, &farthest), 30) << "system " << s;
    EXPECT_LT(farthest, 8.5f) << "system " << s;
  }
  EXPECT_EQ(Live(5, me), 0) << "not the misty zone's";

  // Drawn: the frame with the snow differs from the same frame without it
  // (seen from above the player's head, against the sky).
  const Vec eye = me + Vec(0, 2.4f, 0), ahead = me + Vec(0, 4, 4);
  drawWorld(eye, ahead, 0);
  saveFrame("SnowAtHalfPastEleven");
  std::vector<Flt> lives[3];
  for (Int s = 0; s < 3; s++) {
    Particles& p = ambientEffects.system(s).particles;
    for (Int i = 0; i < p.particles.elms(); i++) lives[s].push_back(p.particles[i].life_max), p.particles[i].life_max = 0;
  }
  drawWorld(eye, ahead, 1);
  for (Int s = 0; s < 3; s++) {
    Particles& p = ambientEffects.system(s).particles;
    for (Int i = 0; i < p.particles.elms(); i++) p.particles[i].life_max = lives[s][size_t(i)];
  }
  // Against the sky too: a faint change all over the lit ground (the
  // bloom's) once passed for the flakes while none was drawn.
  Int in_sky = 0;
  const Int flakes = framesDiffer(&in_sky);
  EXPECT_GT(flakes, 20) << "the flakes drawn";
  EXPECT_GT(in_sky, 10) << "flakes against the sky";
  RecordProperty("flake_pixels", flakes);
  RecordProperty("flake_pixels_in_sky", in_sky);
}

} // namespace
} // namespace ZR
