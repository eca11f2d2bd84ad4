// Chat groups with the whole client in the world, against the local world
// server and a scripted player: the player makes a group through the chat
// window's channel menu and the group-name window (the name checked with
// the server as it is typed), invites the scripted player, who accepts;
// group lines go both ways under the sender the server sets; the captain's
// "/kick" takes the member out, and its lines to the group stop. The chat
// window then holds lines of every channel (screenshots/game/Chat.png).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/windows/group_windows.h"
#include "game/windows/popup.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;
namespace Wire = GameWire;
using gui::chatWindow;
using gui::groupNameWindow;

class GroupsInWorld : public GameTest::InWorld {
 protected:
  void release() override {
    if (chatWindow.isVisible()) chatWindow.hide();
    chatGroups.del();
    InWorld::release();
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const gui::chatLine& l : chatWindow.lines.lines) out.push_back(std::string(Str8(l.text.text)()));
    return out;
  }
  static Bool Shows(const std::string& line) {
    for (const std::string& s : Shown())
      if (s == line) return true;
    return false;
  }
  // Clicks and frames as the game's own frames (`step`), so the game's
  // input sees them too: a click on the chat's field starts typing there.
  void clickAt(const Vec2& screen) {
    IntVec2 p = pixel(screen);
    move(p.x, p.y), step();
    button(true, p.x, p.y), step();
    button(false, p.x, p.y), step();
  }
  void tap(const GuiObj& obj) { clickAt(obj.screenRect().center()); }
  void settle() {
    for (Int i = 0; i < 20; i++) step();
  }
  // A line typed into the chat's field, clicked first, and sent with Enter.
  void say(CChar8* text) {
    tap(*chatWindow.message);
    typeLine(text);
    press(KB_ENTER);
  }
  // The middle of visible row v of the channel menu.
  void clickRow(Int v) {
    const Menu& m = chatWindow.channelMenu;
    clickAt(Vec2(m.clientRect.min.x + 0.05f, m.clientRect.max.y - (v + 0.5f) * m.list.elmHeight()));
  }
  Int rowOf(const char* name) const {
    const Menu& m = chatWindow.channelMenu;
    for (Int i = 0; i < m.elms.elms(); i++)
      if (std::string(Str8(m.elms[i].name)()) == name) return i;
    return -1;
  }
  // The channel menu opened by its button and the named row clicked.
  void choose(const char* row) {
    tap(*chatWindow.channelButton);
    settle();
    ASSERT_TRUE(chatWindow.channelMenu.visible());
    Int v = rowOf(row);
    ASSERT_GE(v, 0) << row;
    clickRow(v);
    settle();
  }
  // The New group window opened from the channel menu, its name field
  // clicked: what the progress logic does as the level arrives, the chat
  // window shown from level 2 and the menu's groups from level 8 (a new
  // account of the stand-in is past both).
  void startNewGroup() {
    ASSERT_TRUE(until([] { return playerStatistics.hasLevel(8); }, 200));
    chatWindow.show();
    chatWindow.rebuildChannelMenu();
    settle();
    choose("create group...");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(groupNameWindow.typing());
    tap(*groupNameWindow.input);
  }
  static const Wire::ChatLine* GroupLine(const ScriptedPlayer& p, const char* text) {
    for (const Wire::ChatLine& l : p.seen.chat)
      if (l.type == Wire::ChatGroup && Equal(l.text, text)) return &l;
    return nullptr;
  }
};

TEST_F(GroupsInWorld, MadeByMenuJoinedByInvitationLinesBothWaysAndKick) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  ScriptedPlayer bea;
  enterScripted(bea, u"Bea", Vec(2, 0, 0));
  if (HasFatalFailure()) return;
  startNewGroup();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(groupNameWindow.button->_disabled);
  type("Band");
  step();
  ASSERT_TRUE(until([] { return groupNameWindow.verdict == groupNameWindow.Accepted; }, 200));
  EXPECT_FALSE(groupNameWindow.button->_disabled);
  tap(*groupNameWindow.button);
  ASSERT_TRUE(until([] { return chatGroups.elms() == 1; }, 200));
  const UInt band = chatGroups[0].id;
  EXPECT_GT(band, 1u);  // not the local or global channel's number
  EXPECT_EQ(std::string(Str8(chatGroups[0].name)()), "Band");
  EXPECT_TRUE(chatGroups[0].captain);
  settle();
  EXPECT_FALSE(groupNameWindow.typing());

  // The group's own row picks its channel; the captain invites.
  choose("Band");
  if (HasFatalFailure()) return;
  EXPECT_EQ(chatWindow.channel(), Int(band));
  EXPECT_EQ(std::string(Str8(chatWindow.message->hint)()), "Band:");
  say("/invite Bea");
  ASSERT_TRUE(until([&] { return !bea.seen.invitations.empty(); }, 200))
      << ::testing::PrintToString(Shown()) << server().log() << " typed: " << Str8(chatWindow.message->text)();
  EXPECT_EQ(bea.seen.invitations[0].group, band);
  EXPECT_EQ(std::string(Str8(bea.seen.invitations[0].text)()), "Ann invites you to join Band.");
  bea.answerInvitation(band, true);
  ASSERT_TRUE(until([&] { return bea.seen.groups.size() == 1; }, 200));
  EXPECT_EQ(bea.seen.groups[0].id, band);
  EXPECT_FALSE(bea.seen.groups[0].captain);

  // Lines both ways: the server names the group and the sender, whatever
  // the sender wrote.
  say("hello band");
  EXPECT_TRUE(Shows("(Band) Ann: hello band"));  // the echo, at once
  ASSERT_TRUE(until([&] { return GroupLine(bea, "hello band"); }, 200));
  const Wire::ChatLine* heard = GroupLine(bea, "hello band");
  EXPECT_EQ(heard->group, band);
  EXPECT_EQ(std::string(Str8(heard->sender)()), "(Band) Ann");
  Wire::ChatLine forged;
  forged.type = Wire::ChatGroup;
  forged.group = band;
  forged.sender = u"(Band) Admin";
  forged.text = u"hi Ann";
  File m;
  Wire::PutChat(m, forged);
  bea.send(m);
  ASSERT_TRUE(until([] { return Shows("(Band) Bea: hi Ann"); }, 200)) << ::testing::PrintToString(Shown());
  EXPECT_FALSE(Shows("(Band) Admin: hi Ann"));

  // Kicked, the member is told and its lines to the group go nowhere;
  // its local line after them arrives, so they had their chance.
  say("/kick Bea");
  ASSERT_TRUE(until([&] { return bea.seen.groups_left.size() == 1; }, 200));
  EXPECT_EQ(bea.seen.groups_left[0], band);
  bea.sayToGroup(band, u"still here?");
  bea.say(Wire::ChatLocal, u"out of the band");
  ASSERT_TRUE(until([] { return Shows("(area) Bea: out of the band"); }, 200));
  EXPECT_FALSE(Shows("(Band) Bea: still here?"));
  EXPECT_EQ(chatGroups.elms(), 1);  // the captain keeps the group

  // Every channel on one screen.
  say("/global Hello world");
  bea.say(Wire::ChatWhisper, u"bye Ann", u"Ann");
  say("/dance");
  ASSERT_TRUE(until([] { return Shows("Bea whispers: bye Ann"); }, 200));
  move(W - 1, 0);
  for (Int i = 0; i < 20; i++) frame();  // drawn
  shot("Chat");
}

// Enter in the new group's name field makes the group, as its button
// does, once the server found the name free; before that it does nothing
// (and opens no chat line): the window stays for the name.
TEST_F(GroupsInWorld, EnterInTheNewGroupsNameMakesTheGroupOnceTheNameIsFree) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  startNewGroup();
  if (HasFatalFailure()) return;
  type("Bd");  // too short: refused here
  step();
  ASSERT_EQ(groupNameWindow.verdict, groupNameWindow.Rejected);
  press(KB_ENTER);
  settle();
  EXPECT_TRUE(groupNameWindow.typing()) << "Enter with a refused name";
  EXPECT_FALSE(chatWindow.message->focused());
  EXPECT_TRUE(groupNameWindow.input->focused());
  EXPECT_EQ(chatGroups.elms(), 0);

  type("Band");
  step();
  ASSERT_TRUE(until([] { return groupNameWindow.verdict == groupNameWindow.Accepted; }, 200));
  EXPECT_EQ(std::string(Str8(groupNameWindow.input->text)()), "BdBand");
  press(KB_ENTER);
  ASSERT_TRUE(until([] { return chatGroups.elms() == 1; }, 200)) << server().log();
  EXPECT_EQ(std::string(Str8(chatGroups[0].name)()), "BdBand");
  settle();
  EXPECT_FALSE(groupNameWindow.typing());
  EXPECT_FALSE(chatWindow.message->focused());
}

// The link to the server lost while the player talked in a group of their
// own, and the player logged in again in the same program: to a server
// started anew, which knows no group, or to the same server, which keeps
// the group and tells it again at the entry. Either way the new stay starts
// on the local channel with the groups its server told and no other: a
// line goes where the field's hint says, and a group command typed off a
// group's channel is answered, never dropped unseen.
enum class Loss { ServerRestarted, LinkCut };

class GroupsAfterALostLink : public GroupsInWorld, public ::testing::WithParamInterface<Loss> {
 protected:
  Int rowsNamed(const char* name) const {
    Int n = 0;
    for (Int i = 0; i < chatWindow.channelMenu.elms.elms(); i++)
      n += std::string(Str8(chatWindow.channelMenu.elms[i].name)()) == name;
    return n;
  }
};

TEST_P(GroupsAfterALostLink, TheNextStayStartsOnTheLocalChannelWithTheGroupsItsServerTells) {
  const Bool restarted = GetParam() == Loss::ServerRestarted;
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  startNewGroup();
  if (HasFatalFailure()) return;
  type("Band");
  step();
  ASSERT_TRUE(until([] { return groupNameWindow.verdict == groupNameWindow.Accepted; }, 200));
  tap(*groupNameWindow.button);
  ASSERT_TRUE(until([] { return chatGroups.elms() == 1; }, 200)) << server().log();
  const UInt band = chatGroups[0].id;
  settle();
  choose("Band");
  if (HasFatalFailure()) return;
  say("hello band");
  ASSERT_TRUE(Shows("(Band) Ann: hello band"));
  ASSERT_EQ(chatWindow.channel(), Int(band));

  if (restarted) {
    server().stop();
    ASSERT_TRUE(until([] { return CurrentState == &loginState && netClient.state() == netClientClass::Idle; }, 400));
    // The server back (on a port of its own here, which the settings
    // name), and the player's Retry on the login screen's popup.
    startServer(ServerOptions().openSignup());
    config.customServer = Str("127.0.0.1:") + server().port();
    settle();
    ASSERT_TRUE(gui::popups::error.window && gui::popups::error.window->visible());
    tap(*gui::popups::error.left);
    settle();
    EXPECT_FALSE(gui::popups::error.window->visible());
  } else {
    netClient.connection.disconnect();  // the link breaks; the server and its group stay
    ASSERT_TRUE(until([] { return CurrentState == &loginState; }, 400));
  }
  logIn(u"Ann");
  if (HasFatalFailure()) return;
  settle();

  // What the new stay's server told, once: the same server's group again,
  // the new server's none; the channel local, as the field's hint says.
  const Int told = restarted ? 0 : 1;
  ASSERT_TRUE(until([&] { return chatGroups.elms() >= told; }, 200)) << server().log();
  settle();
  EXPECT_EQ(chatGroups.elms(), told);
  EXPECT_EQ(chatWindow.channel(), 0);
  EXPECT_EQ(std::string(Str8(chatWindow.message->hint)()), "local:");
  EXPECT_EQ(rowsNamed("Band"), told) << "the channel menu's rows";

  // A line goes to the local channel and reaches the server as sent.
  ASSERT_TRUE(chatWindow.isVisible());
  say("hello again");
  EXPECT_TRUE(Shows("(area) Ann: hello again"));
  EXPECT_TRUE(server().waitLog("chat 0 from \"Ann\": \"hello again\"")) << server().log();

  // A kick off a group's channel is answered in the chat; nothing goes
  // (the server has read the line sent after it).
  say("/kick Bea");
  ASSERT_FALSE(chatWindow.lines.lines.elms() == 0);
  EXPECT_EQ(std::string(Str8(chatWindow.lines.lines.last().text.text)()),
            restarted ? "You can only kick people from groups owned by yourself."
                      : "To kick someone, first switch the chat to your group (/Band).");
  // The same server's group takes its lines again.
  if (!restarted) {
    say("/Band back again");
    EXPECT_EQ(chatWindow.channel(), Int(chatGroups[0].id));
    EXPECT_TRUE(Shows("(Band) Ann: back again"));
  }
  say("/local the last line");
  ASSERT_TRUE(server().waitLog("chat 0 from \"Ann\": \"the last line\"")) << server().log();
  const std::string heard = server().log();
  EXPECT_EQ(heard.find("kick of"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("kick from"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("not a member"), std::string::npos) << heard;
  if (!restarted) {
    EXPECT_NE(heard.find("chat 2 from \"Ann\": \"back again\""), std::string::npos) << heard;
  }
  move(W - 1, 0);
  for (Int i = 0; i < 20; i++) frame();
  shot(restarted ? "ChatAfterTheServerWasRestarted" : "ChatAfterTheLinkWasCut");
}

INSTANTIATE_TEST_SUITE_P(Losses, GroupsAfterALostLink, ::testing::Values(Loss::ServerRestarted, Loss::LinkCut),
                         [](const ::testing::TestParamInfo<Loss>& i) {
                           return std::string(i.param == Loss::ServerRestarted ? "ServerRestarted" : "LinkCut");
                         });

} // namespace
} // namespace ZR
