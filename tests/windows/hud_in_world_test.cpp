// The heads-up display with the whole client in the world, against the
// local world server: after entry the explore images fade in, the server's
// notifications (its own and one a level reached) slide into the three
// windows while the rest wait, the level they bring opens the minimap, and
// a scripted player near the local one is marked on it in its colour.

#include <gtest/gtest.h>

#include "game/windows/hud.h"
#include "game/windows/minimap.h"
#include "game/windows/notifications.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class HudInWorld : public GameTest::InWorld {};

TEST_F(HudInWorld, ImagesFadeInNotificationsSlideInAndAPlayerIsMarked) {
  enter(ServerOptions()
            .openSignup()
            .accounts("account={name=Ann password=pw level=1}\n")
            .notify("15|2|New Achievement|Explorer")
            .notify("0|1|Sound|has been added to your collection.")
            .levelUp(5),
        u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(gui::hud.created);
  ASSERT_TRUE(until([] { return playerStatistics.level == 5; }, 200));
  EXPECT_TRUE(gui::minimap.shown);
  for (Int i = 0; i < 20; i++) step();
  for (Int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(gui::hud.elements[i].opacity, gui::hud.elements[i].target) << i;
  EXPECT_GT(gui::hud.elements[0].opacity, 0);
  // Six notifications: three show, three wait.
  for (const gui::notificationWindowClass& w : gui::notificationWindows) EXPECT_TRUE(w.active);
  EXPECT_EQ(gui::notifications.queue.elms(), 3);
  EXPECT_TRUE(Equal(gui::notifications.slots[0]->shown.title, "New Achievement"));

  ScriptedPlayer bea;
  enterScripted(bea, u"Bea", Vec(12, 0, 0));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return avatar::avatarPeers.elms() == 1; }, 400));
  for (Int i = 0; i < 20; i++) step(), bea.update();
  Vec me = avatar::localPlayer()->pos(), her = avatar::avatarPeers[0].pos();
  ASSERT_TRUE(gui::minimap.marked(Vec2(her.x, her.z), Vec2(me.x, me.z)));
  bind();
  clear(background);
  gui::minimap.draw(Vec2(me.x, me.z));
  Batcher.end();
  Vec2 c = gui::minimapClass::MapRect().center();
  Flt scale = gui::minimapClass::Side * 0.5f / gui::minimap.range;
  IntVec2 p = pixel(Vec2(c.x + (her.x - me.x) * scale, c.y + (her.z - me.z) * scale));
  // The white marker times her colour, plus her colour again.
  Color marker(102, 204, 255, 255);
  Color got = at(p.x, p.y);
  EXPECT_TRUE(GuiTest::Near(got, marker, 24));
  bea.disconnect();
  forget(bea);
}

} // namespace
} // namespace ZR
