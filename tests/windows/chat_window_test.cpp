// The chat window: sending to the channels with the local echo, whispers,
// the command lines and the channel menu, with the senders recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/chat_groups.h"
#include "game/client/game_hooks.h"
#include "game/client/net_ids.h"
#include "game/client/net_senders.h"
#include "game/windows/chat_window.h"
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
  EXPECT_EQ(lastLine(), "(Band) Me   to the band");  // leading spaces kept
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
      {0, u"/band hello", 77, msgChat, "(Band) Me hello"},
      {0, u"/invite Bob", 0, 0, "You can only invite people to groups owned by yourself."},
      {77, u"/invite Bob", 77, 0, "You do not own this group."},
      {78, u"/invite", 78, 0, "This command needs a valid player name."},
      {78, u"/invite  Bob", 78, msgGroupInvite, ""},  // the empty word is the name
      {78, u"/leave", 78, 0, "You are the captain. You cannot leave."},
      {77, u"/leave", 77, msgGroupLeave, "You have left Band."},
      {0, u"/leave", 0, 0, "Please select a group when using this command."},
      {78, u"/kick mE", 78, 0, "You are hurting yourself."},
      {78, u"/kick Bob", 78, msgGroupKick, ""},
      {0, u"/kick Bob", 0, 0, "You can only kick people from groups owned by yourself."},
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

} // namespace
} // namespace ZR
