// The chat window: sending to the channels with the local echo, whispers,
// the command lines and the channel menu, with the senders recorded.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/client/chat_groups.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "game/client/net_senders.h"
#include "game/client/player_statistics.h"
#include "game/windows/chat_window.h"
#include "game/windows/group_windows.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::chatWindow;

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

std::vector<std::vector<Byte>> Sent;
std::vector<Int> Emoted;
Bool HasPlayer = true;

class ChatWindow : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Sent.clear();
    Emoted.clear();
    HasPlayer = true;
    netSendHook = [](File& m) {
      std::vector<Byte> bytes(size_t(m.size()));
      for (Byte& b : bytes) b = m.getByte();
      Sent.push_back(bytes);
    };
    GameAvatars.chatIdentity = [](Str& name, Color& colour) {
      if (!HasPlayer) return false;
      name = u"Me";
      colour = Color(10, 20, 30, 255);
      return true;
    };
    GameAvatars.emote = [](Int n) {
      if (!HasPlayer) return false;
      Emoted.push_back(n);
      return true;
    };
    chatWindow.create();
    ASSERT_NE(chatWindow.message, nullptr);
    chatGroups.del();
    chatGroup& g = chatGroups.New();
    g.id = 77, g.name = u"Band", g.captain = false;
    chatGroup& o = chatGroups.New();
    o.id = 78, o.name = u"Mine", o.captain = true;
  }
  void release() override {
    gui::groupNameWindow.del();
    gui::invitationWindow.del();
    chatWindow.del();
    chatGroups.del();
    netSendHook = nullptr;
    GameAvatars = GameAvatarsHook();
  }
  void type(const char16_t* text) {
    chatWindow.message->set(text);
    chatWindow.send();
  }
  std::string lastLine() const {
    const gui::chatMessages& l = chatWindow.lines;
    return l.lines.elms() ? Utf8(l.lines.last().text.text) : std::string();
  }
  Int ids(Byte id) const {
    Int n = 0;
    for (const auto& m : Sent) n += !m.empty() && m[0] == id;
    return n;
  }
};

using gui::chatMessages;

TEST_F(ChatWindow, ChannelLinesAreSentAndEchoedOnce) {
  type(u"hello there");
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0][0], Byte(msgChat));
  EXPECT_EQ(Sent[0][1], 0);  // area
  EXPECT_EQ(chatWindow.lines.lines.elms(), 1);
  EXPECT_EQ(lastLine(), "(area) Me: hello there");
  EXPECT_FALSE(chatWindow.message->text.is());
  chatWindow.setChannel(77, u"Band:");
  type(u"  to the band");
  EXPECT_EQ(lastLine(), "(Band) Me:   to the band");  // leading spaces kept
  EXPECT_EQ(Sent.back()[1], 2);
  type(u"    ");  // only spaces: nothing sent, the field keeps them
  EXPECT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Utf8(chatWindow.message->text), "    ");
}

TEST_F(ChatWindow, Whispers) {
  struct Case {
    const char16_t* typed;
    Bool sent;
    const char* echo;
  } cases[] = {
      {u"@Ann", false, ""},
      {u"@Ann    ", false, ""},
      {u"@Ann   hi there", true, "to Ann: hi there"},
      {u"@Ann [/color]x", true, "to Ann: [/color]x"},
  };
  for (const Case& c : cases) {
    size_t before = Sent.size();
    Int lines = chatWindow.lines.lines.elms();
    type(c.typed);
    EXPECT_EQ(Sent.size(), before + (c.sent ? 1 : 0)) << Utf8(c.typed);
    EXPECT_FALSE(chatWindow.message->text.is()) << Utf8(c.typed);
    if (c.sent) {
      EXPECT_EQ(lastLine(), c.echo);
      EXPECT_EQ(Sent.back()[1], 3);
    } else {
      EXPECT_EQ(chatWindow.lines.lines.elms(), lines);
    }
  }
}

TEST_F(ChatWindow, Commands) {
  struct Case {
    Int channel;  // before
    const char16_t* typed;
    Int channelAfter;
    Byte sentId;  // 0: nothing sent
    const char* line;  // the newest chat line afterwards ("" none new)
  } cases[] = {
      {0, u"/WAVE", 0, 0, ""},
      {0, u"/", 0, 0, ""},
      {0, u"/local", 0, 0, ""},
      {1, u"/Local  a  b", 0, msgChat, "(area) Me:  a  b"},  // empty words joined too
      {0, u"/global", 1, 0, ""},
      {0, u"/global hi", 1, msgChat, "(world) Me: hi"},
      {0, u"/band hello", 77, msgChat, "(Band) Me: hello"},
      {0, u"/invite Bob", 0, 0, "To invite someone, first switch the chat to your group (/Mine)."},
      {77, u"/invite Bob", 77, 0, "You do not own this group."},
      {78, u"/invite", 78, 0, "This command needs a valid player name."},
      {78, u"/invite  Bob", 78, msgGroupInvite, ""},  // the empty word is the name
      {78, u"/leave", 78, 0, "You are the captain. You cannot leave."},
      {77, u"/leave", 77, msgGroupLeave, "You have left Band."},
      {0, u"/leave", 0, 0, "Please select a group when using this command."},
      {78, u"/kick mE", 78, 0, "You are hurting yourself."},
      {78, u"/kick Bob", 78, msgGroupKick, ""},
      {1, u"/kick Bob", 1, 0, "To kick someone, first switch the chat to your group (/Mine)."},
      {79, u"/kick Bob", 79, 0, "You are not in this channel's group."},
      {79, u"/invite Bob", 79, 0, "You are not in this channel's group."},
      {79, u"/leave", 79, 0, "You are not in this channel's group."},
      {0, u"\\nonsense", 0, 0, ""},
  };
  for (const Case& c : cases) {
    chatWindow.setChannel(c.channel, u"");
    Int lines = chatWindow.lines.lines.elms();
    size_t sent = Sent.size();
    type(c.typed);
    EXPECT_EQ(chatWindow.channel(), c.channelAfter) << Utf8(c.typed);
    if (c.sentId) {
      ASSERT_EQ(Sent.size(), sent + 1) << Utf8(c.typed);
      EXPECT_EQ(Sent.back()[0], c.sentId) << Utf8(c.typed);
    } else {
      EXPECT_EQ(Sent.size(), sent) << Utf8(c.typed);
    }
    if (*c.line) EXPECT_EQ(lastLine(), c.line) << Utf8(c.typed);
    else EXPECT_EQ(chatWindow.lines.lines.elms(), lines) << Utf8(c.typed);
  }
  EXPECT_EQ(Emoted, std::vector<Int>{0});
  HasPlayer = false;
  EXPECT_FALSE(chatCommands.execute(u"bow"));
  EXPECT_EQ(Emoted.size(), 1u);
  EXPECT_TRUE(chatCommands.execute(u"wave") == false);
}

// Invite and kick act on the group of the chat's channel: typed on the
// local or the global channel, they name the player's own groups to
// switch to, and only one who captains none is told that only a captain
// may.
TEST_F(ChatWindow, GroupCommandsOffAGroupsChannelNameTheGroupsToSwitchTo) {
  struct Case {
    CChar8* what;
    std::vector<std::pair<const char16_t*, Bool>> groups;  // name, captain
    const char *invite, *kick;
  } cases[] = {
      {"no group", {}, "You can only invite people to groups owned by yourself.",
       "You can only kick people from groups owned by yourself."},
      {"a member only", {{u"Band", false}}, "You can only invite people to groups owned by yourself.",
       "You can only kick people from groups owned by yourself."},
      {"one own", {{u"Band", false}, {u"Mine", true}}, "To invite someone, first switch the chat to your group (/Mine).",
       "To kick someone, first switch the chat to your group (/Mine)."},
      {"two own", {{u"Crew", true}, {u"Band", false}, {u"Mine", true}},
       "To invite someone, first switch the chat to one of your groups (/Crew, /Mine).",
       "To kick someone, first switch the chat to one of your groups (/Crew, /Mine)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chatGroups.del();
    UInt id = 80;
    for (const auto& [name, captain] : c.groups) {
      chatGroup& g = chatGroups.New();
      g.id = id++, g.name = name, g.captain = captain;
    }
    for (Int channel : {0, 1}) {
      chatWindow.setChannel(channel, u"");
      type(u"/invite Bob");
      EXPECT_EQ(lastLine(), c.invite);
      type(u"/kick Bob");
      EXPECT_EQ(lastLine(), c.kick);
    }
  }
  EXPECT_TRUE(Sent.empty());
}

// With the link down nothing the player types goes: every line and group
// command says so in the chat, none is shown as sent or counted, and the
// line stays in the field to be sent again. A channel of a group the
// player is no longer in sends nothing either, and says why.
TEST_F(ChatWindow, WhatCanNotBeSentIsSaidSoAndNotShownAsSent) {
  const char* NoLink = "Not sent: there is no connection to the world server.";
  netSendHook = nullptr;  // the game's own link, which is down
  ASSERT_FALSE(netClient.isConnected());
  struct Case {
    Int channel;
    const char16_t* typed;
    const char* line;
    Bool kept;  // the field keeps the text
  } cases[] = {
      {0, u"hello", NoLink, true},
      {1, u"hello world", NoLink, true},
      {78, u"hello mine", NoLink, true},
      {79, u"hello gone", "Not sent: you are not in this channel's group.", true},
      {0, u"@Bob psst", NoLink, true},
      {78, u"/invite Bob", NoLink, false},
      {78, u"/kick Bob", NoLink, false},
      {77, u"/leave", NoLink, false},
      {0, u"/global hi", NoLink, false},
  };
  const Int counted = playerStatistics.chatLines;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    chatWindow.setChannel(c.channel, u"");
    Int lines = chatWindow.lines.lines.elms();
    type(c.typed);
    EXPECT_EQ(chatWindow.lines.lines.elms(), lines + 1) << "one line: why it was not sent";
    EXPECT_EQ(lastLine(), c.line);
    EXPECT_EQ(Utf8(chatWindow.message->text), c.kept ? Utf8(c.typed) : "");
    chatWindow.message->clear();
  }
  EXPECT_EQ(playerStatistics.chatLines, counted);
}

// The stay's end takes the groups the server told for it and puts the chat
// back on the local channel: the next stay's server tells its own.
TEST_F(ChatWindow, TheStaysEndForgetsItsGroupsAndGoesBackToTheLocalChannel) {
  GameStats.hasLevel = [](Int) { return true; };
  chatWindow.rebuildChannelMenu();
  chatWindow.setChannel(78, u"Mine:");
  chatWindow.endStay();
  EXPECT_EQ(chatGroups.elms(), 0);
  EXPECT_EQ(chatWindow.channel(), 0);
  EXPECT_EQ(Utf8(chatWindow.message->hint), "local:");
  // local, global, heading, create, leave: no group rows
  ASSERT_EQ(chatWindow.channelMenu.elms.elms(), 5);
  for (Int i = 0; i < chatWindow.channelMenu.elms.elms(); i++)
    EXPECT_NE(Utf8(chatWindow.channelMenu.elms[i].name), "Mine");
  type(u"after");
  EXPECT_EQ(lastLine(), "(area) Me: after");
  GameStats.hasLevel = nullptr;
}

TEST_F(ChatWindow, ChannelMenuOffersGroupsFromLevel8) {
  GameStats.hasLevel = [](Int level) { return level <= 7; };
  chatWindow.rebuildChannelMenu();
  EXPECT_EQ(chatWindow.channelMenu.elms.elms(), 2);
  GameStats.hasLevel = [](Int level) { return level <= 8; };
  chatWindow.rebuildChannelMenu();
  // local, global, heading, two groups, separator, create, leave
  EXPECT_EQ(chatWindow.channelMenu.elms.elms(), 8);
  EXPECT_EQ(Utf8(chatWindow.channelMenu.elms[3].name), "Band");
  GameStats.hasLevel = nullptr;
}

// The channel menu, the group-name window and the invitation window as one
// table: opened as the player opens them, the frame shows them; their
// button closes them and the frame is as before.
TEST_F(ChatWindow, ChatWindowsOpenShowAndCloseByTheirButton) {
  gui::groupNameWindow.create();
  gui::invitationWindow.create();
  ASSERT_NE(gui::groupNameWindow.button, nullptr);
  ASSERT_NE(gui::invitationWindow.decline, nullptr);
  ASSERT_NE(chatWindow.channelButton, nullptr);
  chatWindow.window->show();
  auto settle = [&] {
    move(W - 1, 0);  // the pointer away: nothing hovered
    for (Int i = 0; i < 30; i++) frame();
  };
  // The chat window active, as the player's first click leaves it.
  IntVec2 title = pixel(Vec2(chatWindow.window->screenRect().center().x, chatWindow.window->screenRect().max.y));
  click(title.x, title.y + 3);
  settle();
  notificationRecord invitation;
  invitation.text = u"Ada invites you to join Band.";
  invitation.kind = notificationRecord::GroupInvitation;
  invitation.value = 5;
  struct Case {
    CChar8* name;
    std::function<void()> open, ready;
    GuiObj* shown;
    Button* button;
  } cases[] = {
      {"channel menu", [&] { clickOn(*chatWindow.channelButton); }, [] {}, &chatWindow.channelMenu, chatWindow.channelButton},
      {"group name", [] { gui::groupNameWindow.show(); },
       [] {
         gui::groupNameWindow.input->set(u"Band");
         gui::groupNameWindow.onNameChecked(u"Band", true);
       },
       gui::groupNameWindow.window, gui::groupNameWindow.button},
      {"invitation", [&] { gui::invitationWindow.openNotification(invitation); }, [] {}, gui::invitationWindow.window,
       gui::invitationWindow.decline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settle();
    Memc<Color> without = pixels();
    c.open();
    settle();
    EXPECT_TRUE(c.shown->visible());
    EXPECT_GT(differing(without, pixels()), 1000);
    c.ready();
    settle();
    // Below the middle: the channel menu stands on the point first clicked.
    IntVec2 p = pixel(c.button->screenRect().center());
    click(p.x, p.y + 3);
    settle();
    EXPECT_FALSE(c.shown->visible());
    // The frame as before, but for the menu: its button keeps the
    // keyboard focus the click gave it.
    if (c.button != chatWindow.channelButton) {
      EXPECT_LT(differing(without, pixels()), 50);
    }
  }
  EXPECT_EQ(ids(msgGroupCreate), 1);
  EXPECT_EQ(ids(msgGroupInviteAnswer), 1);
  shot("ChatWindows");
}

} // namespace
} // namespace ZR
