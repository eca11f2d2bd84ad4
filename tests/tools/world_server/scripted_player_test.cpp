// Scripted players against the local world server (a child process):
// presence, the peer link, relays, chat, what the server keeps.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/cipher.h"
#include "core/file.h"
#include "math/scalar.h"
#include "tools/content/content_world.h"
#include "tools/world_server/scripted_player.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;
using namespace ZR::GameWire;

namespace {

using Players = std::initializer_list<ScriptedPlayer*>;

// Updates the players until done holds; false after ms.
Bool Play(Players players, const std::function<Bool()>& done, Int ms = SignWaitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    for (ScriptedPlayer* p : players) p->update();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Runs for a while whatever happens.
void RunFor(Players players, Int ms) {
  Play(players, [] { return false; }, ms);
}

// Positions are given from the spawn, where the server places every player
// that enters.
Vec FromSpawn(Flt x, Flt y, Flt z) { return ContentTool::WorldSpawn + Vec(x, y, z); }

// Into the world with a new (open sign-up) account and an avatar of the
// same name, standing at pos from its first state on (the server places a
// player at the spawn until then).
void Enter(ScriptedPlayer& p, const WorldServerProcess& server, const char16_t* name, const Vec& pos) {
  p.login(name, u"pw");
  p.createAvatar(name, 1, Vec(0.2f, 0.4f, 0.6f));
  p.moveTo(pos);
  ASSERT_TRUE(p.connect(server.address()));
  ASSERT_TRUE(Play({&p}, [&] { return p.stage() == ScriptedPlayer::Stage::World; }));
  EXPECT_EQ(std::u16string(p.character().avatar.name()), name);
}

Int Chats(const ScriptedPlayer& p, Byte type, const char16_t* text) {
  Int n = 0;
  for (const ChatLine& l : p.seen.chat) n += l.type == type && std::u16string(l.text()) == text;
  return n;
}

} // namespace

// Two players near each other are introduced with one link key, probe each
// other and report the link; from then on the server relays nothing of
// theirs that travels directly. A third that never links keeps getting
// everything through the server.
TEST(ScriptedPlayers, NeighboursLinkAndAreNoLongerRelayed) {
  WorldServerProcess server(ServerOptions().openSignup());
  ScriptedPlayer a, b, c;
  c.links = false;
  Enter(a, server, u"Ada", FromSpawn(0, 0, 0));
  Enter(b, server, u"Bea", FromSpawn(10, 0, 0));
  Enter(c, server, u"Cal", FromSpawn(0, 0, 10));
  Players all = {&a, &b, &c};
  ASSERT_TRUE(Play(all, [&] { return a.peer(u"Bea") && b.peer(u"Ada") && a.peer(u"Bea")->linked && b.peer(u"Ada")->linked; }));
  EXPECT_TRUE(EqualMem(a.peer(u"Bea")->cipher.key(), b.peer(u"Ada")->cipher.key(), KeySize));
  EXPECT_TRUE(server.waitLog("linked with \"Bea\""));
  EXPECT_TRUE(server.waitLog("linked with \"Ada\""));
  ASSERT_TRUE(c.peer(u"Ada") && c.peer(u"Bea"));
  EXPECT_FALSE(c.peer(u"Ada")->linked);

  // Counted from here, over half a second of states every 100 ms.
  RunFor(all, 200);
  Int relayed = a.peer(u"Bea")->states_relayed, direct = a.peer(u"Bea")->states_direct;
  Int to_c = c.peer(u"Bea")->states_relayed;
  b.emote(3);
  b.dance();
  RunFor(all, 500);
  EXPECT_EQ(a.peer(u"Bea")->states_relayed, relayed);
  EXPECT_GE(a.peer(u"Bea")->states_direct, direct + 3);
  EXPECT_GE(c.peer(u"Bea")->states_relayed, to_c + 3);
  EXPECT_EQ(c.peer(u"Bea")->states_direct, 0);
  EXPECT_NEAR(a.peer(u"Bea")->state.pos.x, FromSpawn(10, 0, 0).x, 0.01f);
  // Once each: directly to Ada, by the server to Cal.
  EXPECT_EQ(a.peer(u"Bea")->emotes, 1);
  EXPECT_EQ(a.peer(u"Bea")->last_emote, 3);
  EXPECT_EQ(a.peer(u"Bea")->dances, 1);
  EXPECT_EQ(c.peer(u"Bea")->emotes, 1);
  EXPECT_EQ(c.peer(u"Bea")->dances, 1);
}

// Beyond 64 units (on x and z) players part; back in range they meet
// again with a new key; one that leaves the server parts from all.
TEST(ScriptedPlayers, LeavingTheRangeOrTheServerParts) {
  WorldServerProcess server(ServerOptions().openSignup());
  ScriptedPlayer a, b;
  Enter(a, server, u"Ada", FromSpawn(0, 0, 0));
  Enter(b, server, u"Bea", FromSpawn(40, 100, 40));  // 56.6 away: y does not count
  ASSERT_TRUE(Play({&a, &b}, [&] { return a.peer(u"Bea") && b.peer(u"Ada"); }));
  Byte first_key[KeySize];
  std::memcpy(first_key, a.peer(u"Bea")->cipher.key(), KeySize);

  b.moveTo(FromSpawn(64.5f, 0, 0));
  ASSERT_TRUE(Play({&a, &b}, [&] { return !a.peer(u"Bea") && !b.peer(u"Ada"); }));
  EXPECT_EQ(a.seen.leaves, 1);
  EXPECT_EQ(b.seen.leaves, 1);

  b.moveTo(FromSpawn(0, 0, 64));  // exactly at the range
  ASSERT_TRUE(Play({&a, &b}, [&] { return a.peer(u"Bea") && b.peer(u"Ada"); }));
  EXPECT_FALSE(EqualMem(first_key, a.peer(u"Bea")->cipher.key(), KeySize));

  b.disconnect();
  ASSERT_TRUE(Play({&a}, [&] { return !a.peer(u"Bea"); }));
  EXPECT_EQ(a.seen.leaves, 2);
  EXPECT_TRUE(server.waitLog("left the world"));
}

// A greeting player greets each other player once a session, however often
// the other comes back in range.
TEST(ScriptedPlayers, AGreeterGreetsEachPlayerOnce) {
  WorldServerProcess server(ServerOptions().openSignup());
  ScriptedPlayer a, b;
  a.greets = true;
  Enter(a, server, u"Ada", FromSpawn(0, 0, 0));
  Enter(b, server, u"Bea", FromSpawn(10, 0, 0));
  ASSERT_TRUE(Play({&a, &b}, [&] { return Chats(b, ChatLocal, u"Hello, Bea!") == 1; }));
  for (Int i = 0; i < 2; i++) {
    b.moveTo(FromSpawn(64.5f, 0, 0));
    ASSERT_TRUE(Play({&a, &b}, [&] { return !a.peer(u"Bea") && !b.peer(u"Ada"); }));
    b.moveTo(FromSpawn(10, 0, 0));
    ASSERT_TRUE(Play({&a, &b}, [&] { return a.peer(u"Bea") && b.peer(u"Ada"); }));
  }
  a.say(ChatLocal, u"done");  // lines arrive in order: any second greeting came before
  ASSERT_TRUE(Play({&a, &b}, [&] { return Chats(b, ChatLocal, u"done") == 1; }));
  EXPECT_EQ(Chats(b, ChatLocal, u"Hello, Bea!"), 1);
  EXPECT_EQ(a.seen.joins, 3);
}

// Local lines reach the neighbours, global ones everybody, whispers one
// player; no line comes back to its sender, and the server names the
// sender whatever the line says.
TEST(ScriptedPlayers, ChatReachesItsChannelOnly) {
  WorldServerProcess server(ServerOptions().openSignup());
  ScriptedPlayer a, b, c;
  Enter(a, server, u"Ada", FromSpawn(0, 0, 0));
  Enter(b, server, u"Bea", FromSpawn(30, 0, 0));
  Enter(c, server, u"Cal", FromSpawn(100, 0, 0));  // beyond Ada's range
  Players all = {&a, &b, &c};
  // Everyone enters at the spawn: Cal meets both there, and parts from
  // both once his first state has taken him away.
  ASSERT_TRUE(Play(all, [&] { return a.peer(u"Bea") && c.seen.joins == 2 && c.seen.leaves == 2; }));

  a.say(ChatLocal, u"near");
  a.say(ChatGlobal, u"all");
  a.say(ChatWhisper, u"psst", u"cal");
  a.say(ChatWhisper, u"hello?", u"Nobody");
  ASSERT_TRUE(Play(all, [&] { return Chats(c, ChatWhisper, u"psst") && Chats(a, ChatError, u"No player named Nobody is in the world."); }));
  RunFor(all, 200);
  EXPECT_EQ(Chats(b, ChatLocal, u"near"), 1);
  EXPECT_EQ(Chats(c, ChatLocal, u"near"), 0);
  EXPECT_EQ(Chats(b, ChatGlobal, u"all"), 1);
  EXPECT_EQ(Chats(c, ChatGlobal, u"all"), 1);
  EXPECT_EQ(Chats(b, ChatWhisper, u"psst"), 0);
  EXPECT_EQ(a.seen.chat.size(), 1u);  // only the error: nothing of her own
  const ChatLine& whisper = c.seen.chat.back();
  EXPECT_EQ(std::u16string(whisper.sender()), u"Ada");
  EXPECT_EQ(std::u16string(whisper.recipient()), u"cal");
  EXPECT_EQ(whisper.blue, Byte(0.6f * 255));

  // A line that names another sender still comes from Bea.
  ChatLine forged;
  forged.type = ChatGlobal;
  forged.sender = u"Mallory";
  forged.text = u"forged";
  File m;
  PutChat(m, forged);
  b.send(m);
  ASSERT_TRUE(Play(all, [&] { return Chats(c, ChatGlobal, u"forged") == 1; }));
  EXPECT_EQ(std::u16string(c.seen.chat.back().sender()), u"Bea");
  // The log holds each line with its kind and the sender the server knows.
  EXPECT_TRUE(server.waitLog("chat 0 from \"Ada\": \"near\""));
  EXPECT_TRUE(server.waitLog("chat 1 from \"Bea\": \"forged\""));
}

// Chat groups: a name is checked and taken once, the captain invites and
// kicks, an invited player joins by accepting, group lines reach the other
// members only (under the group's name), and nobody else can act on it.
TEST(ScriptedPlayers, GroupsInviteJoinTalkLeaveAndKick) {
  WorldServerProcess server(ServerOptions().openSignup());
  ScriptedPlayer a, b, c;
  Enter(a, server, u"Ada", FromSpawn(0, 0, 0));
  Enter(b, server, u"Bea", FromSpawn(30, 0, 0));
  Enter(c, server, u"Cal", FromSpawn(100, 0, 0));
  Players all = {&a, &b, &c};
  a.createGroup(u"Band");
  ASSERT_TRUE(Play(all, [&] { return a.seen.groups.size() == 1; }));
  const ScriptedPlayer::Seen::Group& band = a.seen.groups[0];
  EXPECT_EQ(std::u16string(band.name()), u"Band");
  EXPECT_TRUE(band.captain);
  UInt id = band.id;

  // Names: taken in any case, or against the rule, are not free.
  for (const char16_t* name : {u"band", u"Other", u"abc", u"a.bcd"}) {
    File m;
    PutGroupNameCheck(m, name);
    c.send(m);
  }
  c.createGroup(u"BAND");  // taken: nothing comes
  ASSERT_TRUE(Play(all, [&] { return c.seen.group_names.size() == 4; }));
  const Bool free[] = {false, true, false, false};
  for (Int i = 0; i < 4; i++) EXPECT_EQ(c.seen.group_names[i].second, free[i]) << i;

  c.inviteToGroup(id, u"Bea");  // not the captain
  a.inviteToGroup(id, u"bea");
  a.inviteToGroup(id, u"Nobody");
  ASSERT_TRUE(Play(all, [&] { return b.seen.invitations.size() == 1 && a.seen.chat.size() == 1; }));
  EXPECT_EQ(b.seen.invitations[0].group, id);
  EXPECT_EQ(std::u16string(b.seen.invitations[0].text()), u"Ada invites you to join Band.");
  EXPECT_EQ(std::u16string(a.seen.chat[0].text()), u"No player named Nobody is in the world.");
  c.answerInvitation(id, true);  // never invited
  b.answerInvitation(id, true);
  ASSERT_TRUE(Play(all, [&] { return b.seen.groups.size() == 1; }));
  EXPECT_EQ(b.seen.groups[0].id, id);
  EXPECT_FALSE(b.seen.groups[0].captain);

  a.sayToGroup(id, u"hi team");
  c.sayToGroup(id, u"let me in");  // not a member
  ASSERT_TRUE(Play(all, [&] { return Chats(b, ChatGroup, u"hi team") == 1; }));
  RunFor(all, 200);
  EXPECT_EQ(std::u16string(b.seen.chat.back().sender()), u"(Band) Ada");
  EXPECT_EQ(b.seen.chat.back().group, id);
  EXPECT_EQ(Chats(c, ChatGroup, u"hi team"), 0);
  EXPECT_EQ(Chats(a, ChatGroup, u"let me in") + Chats(b, ChatGroup, u"let me in"), 0);
  EXPECT_EQ(Chats(a, ChatGroup, u"hi team"), 0);  // nothing of her own

  // The captain stays; a member leaves and is told; a kicked one too.
  a.leaveGroup(id);
  b.leaveGroup(id);
  ASSERT_TRUE(Play(all, [&] { return b.seen.groups_left.size() == 1; }));
  a.inviteToGroup(id, u"Bea");
  ASSERT_TRUE(Play(all, [&] { return b.seen.invitations.size() == 2; }));
  b.answerInvitation(id, true);
  ASSERT_TRUE(Play(all, [&] { return b.seen.groups.size() == 2; }));
  File kick;
  PutGroupKick(kick, id, u"BEA");
  c.send(kick);  // not the captain
  a.send(kick);
  ASSERT_TRUE(Play(all, [&] { return b.seen.groups_left.size() == 2; }));
  RunFor(all, 200);
  EXPECT_TRUE(a.seen.groups_left.empty());
  EXPECT_EQ(b.seen.groups_left[1], id);
}

// Appearance goes to the neighbours; statistics and achievements stay with
// the account and come back in the record of the next log-in.
TEST(ScriptedPlayers, AppearanceIsRelayedAndStatisticsKept) {
  WorldServerProcess server(ServerOptions().openSignup());
  ScriptedPlayer a, b;
  Enter(a, server, u"Ada", FromSpawn(0, 0, 0));
  Enter(b, server, u"Bea", FromSpawn(5, 0, 0));
  ASSERT_TRUE(Play({&a, &b}, [&] { return b.peer(u"Ada") != nullptr; }));
  Appearance look;
  look.tattoo = 7;
  look.bunny = true;
  a.setAppearance(look);
  ASSERT_TRUE(Play({&a, &b}, [&] { return b.peer(u"Ada")->intro.avatar.look == look; }));

  EXPECT_EQ(a.seen.statistics_records, 1);
  File m;
  PutStatistic(m, 16, 42);  // chat lines
  a.send(m);
  Flt distance = 1234.5f;
  UInt bits;
  std::memcpy(&bits, &distance, 4);
  PutStatistic(m, 2, bits);  // the distance, as the raw bits of an f32
  a.send(m);
  PutAchievement(m, 12);  // all zones visited: a date and a flag
  a.send(m);
  RunFor({&a, &b}, 100);
  a.disconnect();

  ScriptedPlayer again;
  again.login(u"Ada", u"pw");
  ASSERT_TRUE(again.connect(server.address()));
  ASSERT_TRUE(Play({&again}, [&] { return again.stage() == ScriptedPlayer::Stage::World; }));
  // Copied out of the packed record before comparing.
  const StatisticsRecord& r = again.seen.statistics;
  UInt chat_lines = r.counters[5], year_12 = r.dates[12].year, year_11 = r.dates[11].year;
  Flt kept_distance = r.distance;
  Byte all_zones = r.flags[0];
  EXPECT_EQ(chat_lines, 42u);
  EXPECT_EQ(kept_distance, distance);
  EXPECT_EQ(all_zones, 1);
  EXPECT_GE(year_12, 2024u);
  EXPECT_EQ(year_11, 0u);
  EXPECT_EQ(again.character().avatar.look, look);
}

// The program's own bots walk round the spawn and greet whoever comes.
TEST(ScriptedPlayers, BotsWalkRoundTheSpawnAndGreet) {
  WorldServerProcess server(ServerOptions().bots(2).openSignup());
  ScriptedPlayer a;
  Enter(a, server, u"Ada", FromSpawn(0, 0, 0));
  ASSERT_TRUE(Play({&a}, [&] {
    return a.peer(u"Bot1") && a.peer(u"Bot2") && a.peer(u"Bot1")->states_direct + a.peer(u"Bot1")->states_relayed > 3;
  }));
  for (const char16_t* bot : {u"Bot1", u"Bot2"}) {
    const ScriptedPlayer::Peer* p = a.peer(bot);
    Vec from_spawn = p->state.pos - ContentTool::WorldSpawn;
    Flt r = SqrtS(Sqr(from_spawn.x) + Sqr(from_spawn.z));
    EXPECT_GT(r, 5.0f);
    EXPECT_LT(r, 9.0f);
  }
  ASSERT_TRUE(Play({&a}, [&] { return Chats(a, ChatLocal, u"Hello, Ada!") == 2; }));
  EXPECT_TRUE(server.waitLog("linked with \"Ada\""));
}
