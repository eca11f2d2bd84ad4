// The heads-up display with the whole client in the world, against the
// local world server: after entry the explore images fade in, the server's
// notifications (its own and one a level reached) slide into the three
// windows while the rest wait, the level they bring opens the minimap, and
// a scripted player near the local one is marked on it in its colour.
// A click on a server's notification opens what it is about: the dome (the
// notification stays), the group invitation, the level's story page and the
// achievements page of the in-game menu.

#include <gtest/gtest.h>

#include "game/client/player_input.h"
#include "game/windows/achievements_window.h"
#include "game/windows/chat_window.h"
#include "game/windows/game_menu.h"
#include "game/windows/group_windows.h"
#include "game/windows/hud.h"
#include "game/windows/minimap.h"
#include "game/windows/notifications.h"
#include "game/windows/story_windows.h"
#include "game/windows/world_menu.h"
#include "game/windows/world_screen_assets.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class HudInWorld : public GameTest::InWorld {
 protected:
  void release() override {
    Domes.clear();
    GameTest::InWorld::release();
  }
  // A press and a release inside the window (clear of its close button),
  // then a few frames for what it opens.
  void clickInside(const gui::notificationWindowClass& w) {
    IntVec2 p = pixel(Vec2(w.window->_rect.min.x + 0.1f, w.window->_rect.min.y + 0.05f));
    move(p.x, p.y);
    step();
    button(true, p.x, p.y);
    step();
    button(false, p.x, p.y);
    for (Int i = 0; i < 4; i++) step();
  }
  // The window showing a notification of that kind; null when none does.
  static gui::notificationWindowClass* Showing(Int kind) {
    for (gui::notificationWindowClass& w : gui::notificationWindows)
      if (w.active && w.kind == kind) return &w;
    return nullptr;
  }

  static inline std::vector<netID> Domes;  // what the dome seam was asked to show
};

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
  // What shows by itself leaves the keys with the world: the minimap
  // hidden by the create mode and shown again by the explore mode, the
  // world menu, the notifications. Enter opens the chat line.
  press(Byte(KB_F1 + 1));  // F2
  ASSERT_TRUE(until([] { return !gui::minimap.isVisible(); }, 100));
  press(KB_F1);
  ASSERT_TRUE(until([] { return gui::minimap.isVisible() && gui::minimap.window->fadeState == WindowFadeState::None; }, 100));
  for (const Window* w : {gui::minimap.window, gui::worldMenu.window}) EXPECT_FALSE(w->contains(GUI.kb));
  for (const gui::notificationWindowClass& w : gui::notificationWindows) EXPECT_FALSE(w.window->contains(GUI.kb));
  press(KB_ENTER);
  EXPECT_TRUE(playerInput.typing);
  EXPECT_TRUE(gui::chatWindow.message && gui::chatWindow.message->focused());
  press(KB_ESC);
  EXPECT_FALSE(playerInput.typing);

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

TEST_F(HudInWorld, ServerNotificationsOpenTheirSubjectsOnAClick) {
  // Three show at once; the achievement waits for a free window.
  enter(ServerOptions()
            .openSignup()
            .accounts("account={name=Cal password=pw level=5}\n")
            .notify("14|0|Dome news|Your dome was liked.|77,3,4")
            .notify("13|1|Invitation|Join the choir|42")
            .notify("5|0|Level 5|The map is yours.")
            .notify("15|2|New Achievement|Explorer"),
        u"Cal");
  if (HasFatalFailure()) return;
  // The dome manager is built elsewhere: its seam stands in for it here.
  Domes.clear();
  gui::NotificationSeam.showDome = [](const netID& d) { Domes.push_back(d); };
  ASSERT_TRUE(until([] { return Showing(14) && Showing(13) && Showing(5); }, 200));
  EXPECT_EQ(gui::notifications.queue.elms(), 1);
  for (Int i = 0; i < 40; i++) step();  // slid into place

  // The dome: asked for by its id, and the notification stays.
  clickInside(*Showing(14));
  ASSERT_EQ(Domes.size(), 1u);
  EXPECT_EQ(Domes[0].gameID, 77u);
  EXPECT_EQ(Domes[0].gridPosX, 3);
  EXPECT_EQ(Domes[0].gridPosY, 4);
  EXPECT_TRUE(Showing(14));

  // The invitation: its window for the group, with the notification's text;
  // the waiting achievement takes the freed window.
  clickInside(*Showing(13));
  EXPECT_FALSE(Showing(13));
  ASSERT_TRUE(gui::invitationWindow.window);
  EXPECT_TRUE(gui::invitationWindow.window->visible());
  EXPECT_EQ(gui::invitationWindow.group, 42u);
  EXPECT_EQ(std::string(Str8(gui::invitationWindow.text->text)()), "Join the choir");
  ASSERT_TRUE(until([] { return Showing(15) != nullptr; }, 5));
  EXPECT_EQ(gui::notifications.queue.elms(), 0);
  for (Int i = 0; i < 40; i++) step();

  // The level: its story page.
  clickInside(*Showing(5));
  EXPECT_FALSE(Showing(5));
  EXPECT_TRUE(gui::storyPageWindow.isVisible());
  EXPECT_EQ(gui::storyPageWindow.page, 5);
  EXPECT_EQ(gui::storyPageWindow.image->image(), Images.get(assetIds::storyPage(5), nullptr, false));

  // The achievement: the in-game menu on its achievements page.
  clickInside(*Showing(15));
  EXPECT_FALSE(Showing(15));
  EXPECT_TRUE(gui::gameMenu.isVisible());
  EXPECT_TRUE(gui::achievementsWindow.isVisible());
  EXPECT_TRUE(gui::gameMenu.buttons[6].on);  // "Achievements"
  EXPECT_EQ(Domes.size(), 1u);
}

} // namespace
} // namespace ZR
