// The game shell's windows seam joined to the windows: start-up creates the
// popups and the notice, the world-server link's messages open the game's
// popups through it, and the game's end gives them back.

#include <gtest/gtest.h>

#include "game/client/game_hooks.h"
#include "game/client/game_wiring.h"
#include "game/items/items_wiring.h"
#include "game/client/net_client.h"
#include "game/client/player_statistics.h"
#include "game/windows/chat_window.h"
#include "game/client/surroundings.h"
#include "game/client/zone_manager.h"
#include "game/windows/game_menu.h"
#include "game/windows/group_windows.h"
#include "game/windows/hud.h"
#include "game/windows/login_menu.h"
#include "game/windows/minimap.h"
#include "game/windows/notice.h"
#include "game/windows/notifications.h"
#include "game/windows/popup.h"
#include "game/windows/story_windows.h"
#include "game/windows/world_menu.h"
#include "game/windows/windows_wiring.h"
#include "game_harness.h"

namespace ZR {
namespace {

using namespace gui;

class WindowsWiring : public GameTest::Harness {
 protected:
  void release() override {
    UnwireGame();
    UnwireGameItems();
    UnwireGameWindows();
  }
};

std::string Text8(const Text& t) { return std::string(Str8(t.text())()); }

TEST_F(WindowsWiring, TheLinksMessagesOpenTheGamesPopups) {
  WireGame();
  WireGameItems();
  WireGameWindows();
  GameCall(GameWindows.createAll);
  for (popup* p : popups::all) EXPECT_TRUE(p->window);
  EXPECT_TRUE(notice.created);

  // What the link shows when it can not reach the server (its address and a
  // retry), and when the server's address does not parse.
  netClient.hooks.unreachable(u"127.0.0.1:9");
  netClient.hooks.warning(u"Invalid Server Address", u"Error");
  for (Int i = 0; i < 20; i++) frame();
  EXPECT_TRUE(popups::error.window->visible());
  EXPECT_EQ(Text8(*popups::error.message), "Sorv-K can't connect to the world server at 127.0.0.1:9.");
  EXPECT_TRUE(popups::error.left->visible());
  EXPECT_EQ(Str8(popups::error.left->text)(), std::string("Retry"));
  EXPECT_TRUE(popups::warning.window->visible());
  EXPECT_EQ(Text8(*popups::warning.message), "Invalid Server Address");
  EXPECT_EQ(Text8(*popups::warning.header), "Error");
  shot("ShellPopups");

  // Retry (once the warning in front is gone) hides the popup and connects
  // again; a later error offers no retry.
  clickOn(*popups::warning.right);
  for (Int i = 0; i < 20; i++) frame();
  netClient.setServer(false, u"127.0.0.1:9");
  clickOn(*popups::error.left);
  for (Int i = 0; i < 20; i++) frame();
  EXPECT_FALSE(popups::error.window->visible());
  EXPECT_EQ(netClient.state(), netClientClass::Connect);
  popups::error.show(u"Version conflict. Please update your client.");
  EXPECT_FALSE(popups::error.left->visible());
  netClient.setServer(false, u"");  // back to idle: an address that does not parse ends the connect
  netClient.update();
  netClient.setServer(true, u"");

  GameCall(GameWindows.deleteAll);
  for (popup* p : popups::all) EXPECT_FALSE(p->window);
  EXPECT_FALSE(notice.created);
}

// Back on the login screen (after the world, or a lost connection) the menu
// shows its main page again, with no button left on.
TEST_F(WindowsWiring, TheLoginScreenOpensOnTheMenusMainPage) {
  WireGame();
  WireGameItems();
  WireGameWindows();
  GameCall(GameWindows.createAll);
  clickOn(loginMenu.buttons[loginMenuClass::AccountOptions]);
  for (Int i = 0; i < 5; i++) frame();
  ASSERT_EQ(loginMenu.page, 1);
  GameCall(GameWindows.loginHide);
  for (const parts::menuButton& b : loginMenu.buttons) EXPECT_FALSE(b.visible());
  GameCall(GameWindows.loginShow);
  for (Int i = 0; i < loginMenuClass::Count; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loginMenu.buttons[i].visible(), i < loginMenuClass::Register);
    EXPECT_FALSE(loginMenu.buttons[i].on);
  }
  EXPECT_EQ(loginMenu.page, 0);
  GameCall(GameWindows.deleteAll);
}

// The player's Escape closes the popup in front, one at a time; a new zone
// is announced in the notice.
TEST_F(WindowsWiring, EscapeClosesTheFrontPopupAndANewZoneShowsTheNotice) {
  WireGameWindows();
  joinSurroundings();
  GameCall(GameWindows.createAll);
  ASSERT_TRUE(GameWindows.closeTopPopup && GameWindows.closeTopWindow && GameWindows.menuShown);
  EXPECT_FALSE(GameWindows.closeTopPopup());  // nothing open
  EXPECT_FALSE(GameWindows.closeTopWindow());
  EXPECT_FALSE(GameWindows.menuShown());

  popups::warning.show(u"first");
  popups::yesNo.show(u"second");  // opened last: in front
  for (Int i = 0; i < 20; i++) frame();
  ASSERT_TRUE(popups::warning.window->visible() && popups::yesNo.window->visible());
  EXPECT_TRUE(GameWindows.closeTopPopup());
  for (Int i = 0; i < 40; i++) frame();
  EXPECT_FALSE(popups::yesNo.window->visible());
  EXPECT_TRUE(popups::warning.window->visible());
  EXPECT_TRUE(GameWindows.closeTopPopup());
  for (Int i = 0; i < 40; i++) frame();
  EXPECT_FALSE(popups::warning.window->visible());

  ASSERT_TRUE(zoneManager.hooks.notice);
  zoneManager.hooks.notice(u"Entering The Shore");
  EXPECT_TRUE(notice.showing);
  EXPECT_EQ(std::string(Str8(notice.text)()), "Entering The Shore");

  GameCall(GameWindows.deleteAll);
  zoneManager.hooks = zoneManagerHooks();
  GameZones = GameZonesHook();
  GameAmbience = GameAmbienceHook();
  GameCamera = GameCameraHook();
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The heads-up display's parts on the seam: start-up makes the minimap and
// the notification windows, entry lays the HUD out and shows the minimap
// when the level allows, a server notification shows on the next update,
// and the game's end gives them back. Wiring twice links each hook once.
TEST_F(WindowsWiring, TheHudMinimapAndNotificationsFollowTheWorldsEntryAndFrames) {
  WireGameWindows();
  WireGameWindows();
  GameCall(GameWindows.createAll);
  EXPECT_TRUE(gui::minimap.created);
  EXPECT_TRUE(gui::notificationWindows[2].window);
  GameCall(GameWindows.enterWorld, true, false);
  EXPECT_TRUE(gui::hud.created);
  EXPECT_TRUE(gui::minimap.shown);
  notificationRecord n;
  n.title = u"Hello";
  GameWindows.notification(n);
  frame();
  GameCall(GameWindows.update);
  EXPECT_TRUE(gui::notificationWindows[0].active);
  GameCall(GameWindows.draw);
  GameCall(GameWindows.leaveWorld);
  EXPECT_FALSE(gui::minimap.shown);
  GameCall(GameWindows.deleteAll);
  EXPECT_FALSE(gui::minimap.window);
  EXPECT_FALSE(gui::notificationWindows[0].window);
  EXPECT_FALSE(gui::hud.created);
}

// The statistics arrive from the server at login and the level may rise
// before the world shows: while the login, avatar creation and loading
// screens show, the minimap (with its Map, + and - buttons and the clock)
// and the chat stay hidden; the entry shows them, and after leaving the
// world they stay hidden again.
TEST_F(WindowsWiring, TheMinimapAndChatWaitForTheWorldsEntry) {
  WireGameWindows();
  GameCall(GameWindows.createAll);
  playerStatisticsClass& s = playerStatistics;
  const Int level = s.level;
  ASSERT_TRUE(s.hooks.showMinimap && s.hooks.showChat);
  s.setLevel(2);
  s.setLevel(5);
  frame();
  EXPECT_FALSE(gui::minimap.shown);
  EXPECT_FALSE(gui::minimap.window->visible());
  EXPECT_FALSE(gui::chatWindow.isVisible());

  GameCall(GameWindows.enterWorld, false, false);
  s.setLevel(5);
  s.setLevel(2);
  frame();
  EXPECT_TRUE(gui::minimap.shown);
  EXPECT_TRUE(gui::chatWindow.isVisible());

  GameCall(GameWindows.leaveWorld);
  for (Int i = 0; i < 40; i++) frame();
  s.setLevel(5);
  s.setLevel(2);
  frame();
  EXPECT_FALSE(gui::minimap.shown);
  EXPECT_FALSE(gui::chatWindow.isVisible());
  GameCall(GameWindows.deleteAll);
  s.level = level;
}

// Linked in together, the world menu's mode reaches the display, and a
// notification's story page and achievements open their windows.
TEST_F(WindowsWiring, TheWorldMenuSetsTheHudsModeAndNotificationsReachTheirWindows) {
  WireGameWindows();
  GameCall(GameWindows.createAll);
  GameCall(GameWindows.enterWorld, true, false);
  ASSERT_TRUE(gui::worldMenu.window);
  struct {
    void (worldMenuClass::*choose)();
    hudClass::Mode mode;
  } modes[] = {{&worldMenuClass::selectCreate, hudClass::Create},
               {&worldMenuClass::selectStory, hudClass::Story},
               {&worldMenuClass::selectExplore, hudClass::Explore}};
  for (const auto& m : modes) {
    (gui::worldMenu.*m.choose)();
    EXPECT_EQ(gui::hud.mode, m.mode);
  }
  ASSERT_TRUE(gui::NotificationSeam.storyPage && gui::NotificationSeam.achievements);
  gui::NotificationSeam.storyPage(3);
  EXPECT_EQ(gui::storyPageWindow.page, 3);
  gui::NotificationSeam.achievements();
  EXPECT_EQ(gui::gameMenu.page, 7);
  gui::gameMenu.showPage(9);
  GameCall(GameWindows.leaveWorld);
  GameCall(GameWindows.deleteAll);
}

// The end of a stay (the world left, the login screen opened) takes what
// the windows held of it: the chat's groups, its group channel, and an
// invitation to a group of the server that told it, left unanswered.
TEST_F(WindowsWiring, TheStaysEndTakesTheChatsGroupsAndAnOpenInvitation) {
  WireGameWindows();
  GameCall(GameWindows.createAll);
  chatGroup& g = chatGroups.New();
  g.id = 7, g.name = u"Band", g.captain = true;
  chatWindow.setChannel(7, u"Band:");
  notificationRecord invitation;
  invitation.text = u"Ada invites you to join Crew.";
  invitation.kind = notificationRecord::GroupInvitation;
  invitation.value = 9;
  ASSERT_TRUE(invitationWindow.openNotification(invitation));
  for (Int i = 0; i < 30; i++) frame();
  ASSERT_TRUE(invitationWindow.window->visible());
  ASSERT_TRUE(GameWindows.endStay);
  GameWindows.endStay();
  for (Int i = 0; i < 5; i++) frame();
  EXPECT_EQ(chatGroups.elms(), 0);
  EXPECT_EQ(chatWindow.channel(), 0);
  EXPECT_EQ(std::string(Str8(chatWindow.message->hint)()), "local:");
  EXPECT_FALSE(invitationWindow.window->visible());
  EXPECT_EQ(invitationWindow.group, 0u);
  GameCall(GameWindows.deleteAll);
}

} // namespace
} // namespace ZR
