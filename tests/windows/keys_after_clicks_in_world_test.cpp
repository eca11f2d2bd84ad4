// The keys after a click, with the whole client in the world against the
// local world server: every button the world shows (the minimap's, the
// chat's Channel button and its list, the world menu's, the build menu's
// tabs, category buttons and icons, the dome manager's) is clicked with
// the mouse, then Enter is pressed. The button keeps no keyboard: Enter
// reaches the world's keys, which open the chat line where the chat shows
// (in create mode it is hidden, and Enter does nothing), and nothing else
// happens: no zoom, no list, no mode, tab or page changed, nothing sent to
// the server.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/keyboard.h"
#include "game/client/net_senders.h"
#include "game/client/player_input.h"
#include "game/windows/build_menu.h"
#include "game/windows/chat_window.h"
#include "game/windows/dome_windows.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/group_windows.h"
#include "game/windows/hud.h"
#include "game/windows/minimap.h"
#include "game/windows/popup.h"
#include "game/windows/world_map.h"
#include "game/windows/world_menu.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

// The first byte of every message the game sent, then the message on to
// the link as the senders send it.
std::vector<Int> Sent;
void RecordAndSend(File& message) {
  Sent.push_back(message.getByte());
  message.pos(0);
  netClient.send(message);
}

// Enter was still there when the player's input looked at the keys: no
// widget took it on the way.
Bool EnterReachedTheWorld = false;
void (*InputBefore)() = nullptr;
void WatchedInput() {
  if (Keyboard.pushed(KB_ENTER)) EnterReachedTheWorld = true;
  if (InputBefore) InputBefore();
}

class KeysAfterClicks : public GameTest::WorldFrame {
 protected:
  void release() override {
    netSendHook = nullptr;
    InputBefore = nullptr;
    WorldFrame::release();
  }
  // Everything a stray Enter could change, in one line.
  static std::string Shown() {
    std::ostringstream s;
    const gui::buildMenuClass& b = gui::buildMenu;
    s << "zoom " << gui::minimap.range << ", channel list " << gui::chatWindow.channelMenu.visible() << ", channel "
      << gui::chatWindow.channel() << ", mode " << gui::worldMenu.mode << ", create mode " << gui::hud.createMode
      << ", tab " << b.tab << ", category " << b.current[b.tab] << ", dome manager " << gui::domeManager.isVisible()
      << " page " << gui::domeManager.page << ", my domes " << gui::domeManager.myDomesCheck->on << ", liked domes "
      << gui::domeManager.likedDomesCheck->on << ", new dome " << gui::createDomeWindow.isVisible() << ", new group "
      << gui::groupNameWindow.typing() << ", menu " << gui::gameMenuVisible() << ", map " << gui::worldMap.isOpen()
      << ", popup " << gui::popup::anyOpen() << ", open menu " << (GUI.menu != nullptr);
    return s.str();
  }
  void clickAt(const Vec2& screen) { WorldFrame::clickAt(pixel(screen)); }
  // The middle of the chat's channel list's row with that name.
  static Vec2 ChannelRow(const char* name) {
    const Menu& m = gui::chatWindow.channelMenu;
    for (Int i = 0; i < m.elms.elms(); i++)
      if (std::string(Str8(m.elms[i].name)()) == name)
        return Vec2(m.clientRect.min.x + 0.05f, m.clientRect.max.y - (i + 0.5f) * m.list.elmHeight());
    ADD_FAILURE() << "no row " << name;
    return Vec2(0, 0);
  }
};

TEST_F(KeysAfterClicks, EnterAfterAClickOnAnyButtonOfTheWorldOpensTheChatLineAndDoesNothingElse) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] {
    return gui::minimap.isVisible() && gui::minimap.window->fadeState == WindowFadeState::None &&
           gui::chatWindow.isVisible() && gui::chatWindow.window->fadeState == WindowFadeState::None;
  }, 200));
  gui::chatWindow.rebuildChannelMenu();
  InputBefore = GameInput.update;
  GameInput.update = WatchedInput;
  netSendHook = RecordAndSend;
  TextLine& line = *gui::chatWindow.message;
  const gui::buildMenuClass& build = gui::buildMenu;
  gui::domeManagerClass& domes = gui::domeManager;

  auto center = [](const GuiObj* o) { return o ? o->screenRect().center() : Vec2(0, 0); };
  auto escape = [this] { press(KB_ESC); };
  struct Case {
    const char* name;
    std::function<void()> before;  // what opens the button's place
    std::function<Vec2()> at;      // where the click goes
    std::function<void()> after;   // what the click opened, closed again
  } cases[] = {
      // The overlay, in explore mode.
      {"the minimap's +", {}, [&] { return center(gui::minimap.plus); }, {}},
      {"the minimap's -", {}, [&] { return center(gui::minimap.minus); }, {}},
      {"the chat's Channel button", {}, [&] { return center(gui::chatWindow.channelButton); }, {}},
      {"the channel list's global chat",
       [&] { clickAt(center(gui::chatWindow.channelButton)); }, [] { return ChannelRow("global chat"); }, {}},
      {"the channel list's local chat",
       [&] { clickAt(center(gui::chatWindow.channelButton)); }, [] { return ChannelRow("local chat"); }, {}},
      {"the minimap's map button, the map closed by Escape", {}, [&] { return center(gui::minimap.open); }, escape},
      {"the world menu's options, the menu closed by Escape", {},
       [&] { return center(gui::worldMenu.configButton); }, escape},
      {"the world menu's explore", {}, [&] { return center(gui::worldMenu.exploreButton); }, {}},
      // Create mode: the build menu along the bottom, the chat hidden.
      {"the world menu's create", {}, [&] { return center(gui::worldMenu.createButton); }, {}},
      {"the build menu's sounds tab", {}, [&] { return center(&build.tabButtons[0]); }, {}},
      {"the build menu's structures tab", {}, [&] { return center(&build.tabButtons[1]); }, {}},
      {"the build menu's paint tab", {}, [&] { return center(&build.tabButtons[2]); }, {}},
      {"a category button of the build menu's paint tab", {},
       [&] {
         for (Int i = build.categoryButtons.elms() - 1; i >= 0; i--)
           if (build.categoryButtons[i].visibleFull()) return center(&build.categoryButtons[i]);
         ADD_FAILURE() << "no category button shows";
         return Vec2(0, 0);
       },
       {}},
      {"an icon of the build menu's paint tab", {},
       [&] {
         for (Int i = 0; i < build.icons.elms(); i++)
           if (build.icons[i].image.visibleFull()) return center(&build.icons[i].image);
         ADD_FAILURE() << "no icon shows";
         return Vec2(0, 0);
       },
       {}},
      {"the build menu's effects tab", {}, [&] { return center(&build.tabButtons[3]); }, {}},
      {"the build menu's Dome Manager", {}, [&] { return center(build.domeManagerButton); }, {}},
      {"the dome manager's my domes", {}, [&] { return center(domes.myDomesCheck); }, {}},
      {"the dome manager's liked domes", {}, [&] { return center(domes.likedDomesCheck); }, {}},
      {"the dome manager's close", {}, [&] { return center(domes.closeButton); }, {}},
      {"the world menu's explore, back from create mode", {},
       [&] { return center(gui::worldMenu.exploreButton); }, {}},
  };
  Bool shot = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) c.before(), frames(5);
    Vec2 at = c.at();
    GuiObj* hit = GUI.objAt(at);
    ASSERT_TRUE(hit && hit != GUI.desktop) << "nothing of the interface at the click";
    clickAt(at);
    frames(10);  // what the click opened has faded in
    if (c.after) c.after(), frames(10);
    const std::string before = Shown();
    const Bool chat = gui::chatWindow.isVisible();
    EnterReachedTheWorld = false;
    Sent.clear();
    // Drawn: the minimap zooms as it draws, while its button is down.
    key(KB_ENTER, true), step(), drawWorld(true);
    key(KB_ENTER, false), step(), drawWorld(true);
    EXPECT_TRUE(EnterReachedTheWorld) << "a widget took Enter: " << (GUI.kb ? Int(GUI.kb->type) : -1);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(line.focused(), chat);
    EXPECT_EQ(playerInput.typing, chat);
    if (chat && !shot) {
      typeLine("hello");
      drawWorld(true);
      saveFrame("ChatLineOpenAfterAClickOnTheMinimapsPlus");
      shot = true;
      line.clear();
    }
    frames(2);
    EXPECT_TRUE(Sent.empty()) << "message " << (Sent.empty() ? -1 : Sent[0]);
    if (chat) escape();  // the line left, empty
    EXPECT_FALSE(line.focused());
  }
}

} // namespace
} // namespace ZR
