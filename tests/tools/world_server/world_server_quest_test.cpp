// The local world server's quests, as a child process, against raw clients:
// the players' own quests stored, listed, loaded, renamed and deleted;
// malformed saves; deploying, offering and walking a quest at its giver.
// Quests are written by the client's own stream writer; everything else is
// the protocol's bytes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "build_paths.h"
#include "client/wire_bytes.h"
#include "game/quest/quest_stream.h"
#include "raw_client.h"
#include "tools/world_server/demo_quest.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

constexpr UInt Giver = 3;

Bytes QuestBytes(const questData& q, Bool deployed_byte) {
  File f;
  f.writeMem();
  q.write(f, deployed_byte);
  return BytesOf(f);
}
Bytes Save(const questData& q) { return Cat({{16, 2}, QuestBytes(q, false)}); }
template <typename Record> Bytes RecordBytes(const Record& r) {
  File f;
  f.writeMem();
  r.write(f);
  return BytesOf(f);
}

questObjectData& Add(questData& q, Int type, Int inlets, Int outlets) {
  questObjectData& o = q.objects.New();
  o.type = type, o.inlets = inlets, o.outlets = outlets, o.id = q.objects.elms() - 1;
  return o;
}
void Link(questData& q, Int from, Int outlet, Int to) { q.links.New() = {from, outlet, to, 0}; }

// start 0 -> talk 1 -> question 2 ("Yes" -> end 3, "No" -> end 4); the giver
// thanks the player at the end.
questData Story(const char16_t* name) {
  questData q;
  q.name = name;
  questObjectData& s = Add(q, questStart, 0, 1);
  s.start.questGiver = Giver;
  s.start.completedText = u"Thanks, @!";
  Add(q, questTalk, 1, 1).talk.text = u"Hello.\nI lost my hat.";
  questQuestionRecord& a = Add(q, questQuestion, 1, 2).question;
  a.question = u"Will you find it?";
  a.shortReply[0] = u"Yes", a.shortReply[1] = u"No";
  a.longReply[0] = u"Of course.";
  Add(q, questEnd, 1, 0);
  Add(q, questEnd, 1, 0);
  Link(q, 0, 0, 1);
  Link(q, 1, 0, 2);
  Link(q, 2, 0, 3);
  Link(q, 2, 1, 4);
  return q;
}

// The next quest message, past the players' comings and goings.
Bytes NextQuest(RawClient& c) {
  for (Bytes m = c.next(); !m.empty(); m = c.next())
    if (m[0] == 16) return m;
  return {};
}

Bytes Request(Byte sub, UInt quest) { return Cat({{16, sub}, U32(quest)}); }
Bytes Interact(UInt npc, UInt quest, Byte what) { return Cat({{16, 10}, U32(npc), U32(quest), {what}}); }
Bytes Answer(UInt npc, UInt quest, UInt reply) { return Cat({{16, 16}, U32(npc), U32(quest), U32(reply)}); }
Bytes ListRow(UInt id, const char16_t* name, Byte deployed) { return Cat({U32(id), StrField(name), {deployed}}); }
Bytes Offer(UInt quest, const char16_t* name, UInt npc = Giver) { return Cat({{16, 8}, U32(quest), U32(npc), StrField(name)}); }
Bytes Dialogue(UInt quest, Byte kind, const Bytes& record, UInt npc = Giver) { return Cat({{16, 11}, U32(npc), U32(quest), {kind}, record}); }
Bytes LogEntry(UInt quest, const char16_t* title, const Str& text, UInt value) {
  File f;
  f.writeMem();
  f.putStr(text);
  return Cat({{16, 12}, U32(quest), StrField(title), BytesOf(f), U32(value)});
}

// Into the world again, with the avatar made at the first entry.
Bool Reenter(RawClient& c, Int port, const char16_t* name) {
  if (c.open(port).size() != 38 || !c.version() || !c.session()) return false;
  if (c.login(name, u"pw") != Bytes{3, 2}) return false;
  c.next();  // the statistics record
  Bytes world = c.ask({6, 1, 127, 0, 0, 1, 0x34, 0x12});
  Bytes collection = c.next();
  return !world.empty() && world[0] == 6 && !collection.empty() && collection[0] == 21;
}

} // namespace

// Each player keeps its own quests: saved under the next id, listed, loaded
// back with the deployed byte, saved again under its id with a new name,
// and deleted. Names are unique without regard to case, and no player
// reaches another's quest.
TEST(WorldServerQuests, PlayersSaveListLoadRenameAndDeleteTheirOwn) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient ann, bo;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  questData q = Story(u"Hat");
  ann.sendMessage(Save(q));
  EXPECT_TRUE(server.waitLog("quest 1 \"Hat\" saved")) << server.log();
  ann.sendMessage({16, 0});
  EXPECT_EQ(NextQuest(ann), Cat({{16, 0}, U32(1), ListRow(1, u"Hat", 0)}));
  ann.sendMessage(Request(1, 1));
  q.id = 1;
  EXPECT_EQ(NextQuest(ann), Cat({{16, 1}, QuestBytes(q, true)}));

  struct {
    const char16_t* name;
    Byte free;
  } checks[] = {{u"hAT", 0}, {u"Cap", 1}};
  for (const auto& c : checks) {
    ann.sendMessage(Cat({{16, 3}, StrField(c.name)}));
    EXPECT_EQ(NextQuest(ann), Cat({{16, 3}, StrField(c.name), {c.free}}));
  }

  q.name = u"Cap";
  ann.sendMessage(Save(q));
  EXPECT_TRUE(server.waitLog("quest 1 \"Cap\" saved")) << server.log();
  ann.sendMessage({16, 0});
  EXPECT_EQ(NextQuest(ann), Cat({{16, 0}, U32(1), ListRow(1, u"Cap", 0)}));

  ASSERT_TRUE(bo.enter(server.port(), u"Bo"));
  questData theirs = Story(u"CAP");
  bo.sendMessage(Save(theirs));
  EXPECT_TRUE(server.waitLog("msgQuest/2 dropped: \"CAP\": its name is another quest's")) << server.log();
  theirs.name = u"Boot";
  theirs.id = 1;
  bo.sendMessage(Save(theirs));
  EXPECT_TRUE(server.waitLog("msgQuest/2 dropped: \"Boot\": quest 1 is another player's")) << server.log();
  bo.sendMessage(Request(1, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/1 dropped: no quest 1 of theirs")) << server.log();
  bo.sendMessage(Request(4, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/4 dropped: quest 1 is another player's")) << server.log();
  bo.sendMessage(Request(5, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/5 dropped: quest 1 is another player's")) << server.log();
  bo.sendMessage({16, 0});
  EXPECT_EQ(NextQuest(bo), Cat({{16, 0}, U32(0)}));

  ann.sendMessage(Request(4, 1));
  EXPECT_TRUE(server.waitLog("quest 1 deleted")) << server.log();
  ann.sendMessage({16, 0});
  EXPECT_EQ(NextQuest(ann), Cat({{16, 0}, U32(0)}));
  ann.sendMessage(Request(1, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/1 dropped: no quest 1 of theirs")) << server.log();
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

// A save is taken only as the editor writes it; anything else closes the
// session with the reason, as any protocol fault does.
TEST(WorldServerQuests, MalformedSavesCloseWithTheirReason) {
  WorldServerProcess server(ServerOptions().openSignup());
  Bytes story = Save(Story(u"Hat"));
  // A quest of one object of the given form and no links, by hand.
  auto single = [](Byte type, UInt inlets, UInt outlets, UInt id, const Bytes& record) {
    return Cat({{16, 2}, U32(0xFFFFFFFF), StrField(u"One"), U32(1), {type}, U32(inlets), U32(outlets), U32(id), F32(0),
                F32(0), record, U32(0)});
  };
  questStartRecord start;
  start.questGiver = Giver;
  questData unnamed = Story(u"");
  questData astray = Story(u"Astray");
  Link(astray, 1, 0, 9);
  struct Case {
    const char* name;
    Bytes message;
    std::string reason;
  } cases[] = {
      {"cut short", Bytes(story.begin(), story.end() - 1), "msgQuest/2: the quest stream does not read"},
      {"a byte after it", Cat({story, {0}}), "msgQuest/2: 1 bytes after the quest"},
      {"a count past the end", Cat({{16, 2}, U32(0xFFFFFFFF), StrField(u"Big"), U32(900), U32(0)}), "msgQuest/2: the quest stream does not read"},
      {"too many objects", Cat({{16, 2}, U32(0xFFFFFFFF), StrField(u"Big"), U32(1001), Bytes(1001 * 22, 0)}),
       "msgQuest/2: the quest has more than 1000 objects"},
      {"too many bytes", Cat({story, Bytes(1 << 20, 0)}),  // refused at its length, before it is held
       "a message of " + std::to_string(story.size() + (1 << 20)) + " bytes announced, above the 1048578 its stage takes"},
      {"seven inlets", single(questEnd, 7, 0, 0, RecordBytes(questEndRecord())), "msgQuest/2: the quest stream does not read"},
      {"a tag of another record", single(questStart, 0, 1, 0, Cat({{13}, RecordBytes(start)})),
       "msgQuest/2: the quest stream is not as the editor writes it"},
      {"a link to no object", Save(astray), "msgQuest/2: the quest stream is not as the editor writes it"},
      {"no name", Save(unnamed), "msgQuest/2: the quest has no name"},
      {"an id out of order", single(questStart, 0, 1, 5, RecordBytes(start)), "msgQuest/2: object 0 has the id 5"},
      {"a goal", single(questGoal, 0, 0, 0, {}), "msgQuest/2: object 0 is a goal, which the editor does not place"},
      {"a talk with two outlets", single(questTalk, 1, 2, 0, RecordBytes(questTalkRecord())),
       "msgQuest/2: object 0 of type 2 has 1 inlets and 2 outlets"},
      {"a type of no object", single(9, 0, 0, 0, {}), "msgQuest/2: object 0 of type 9 has 0 inlets and 0 outlets"},
  };
  Int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawClient c;
    std::u16string name = u"P" + std::u16string(1, char16_t(u'a' + n++));
    ASSERT_TRUE(c.enter(server.port(), name.c_str()));
    c.sendMessage(k.message);
    EXPECT_TRUE(c.closedByClient());
    EXPECT_TRUE(server.waitLog("[" + std::to_string(n) + "] closed: " + k.reason)) << server.log();
  }
}

// Only a quest a player can walk is deployed, once; each refusal is logged
// and the session goes on.
TEST(WorldServerQuests, DeployTakesOnlyAWalkableQuest) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient ann;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  struct Case {
    const char* name;
    void (*change)(questData&);
    const char* reason;
  } cases[] = {
      {"no start",
       [](questData& q) {
         q.objects[0].type = questEnd, q.objects[0].inlets = 1, q.objects[0].outlets = 0;
         q.links.remove(0, true);
       },
       "0 start objects"},
      {"two starts", [](questData& q) { Add(q, questStart, 0, 1); }, "2 start objects"},
      {"no giver", [](questData& q) { q.objects[0].start.questGiver = -1; }, "no quest giver"},
      {"a silent talk", [](questData& q) { q.objects[1].talk.text = Str(); }, "object 1 says nothing"},
      {"a talk that leads nowhere", [](questData& q) { q.links.remove(1, true); }, "object 1 leads nowhere"},
      {"a reply that leads nowhere", [](questData& q) { q.links.remove(3, true); }, "object 2 offers a reply that leads nowhere"},
      {"a link without a reply", [](questData& q) { q.objects[2].question.shortReply[1] = Str(); },
       "object 2 has a link without a reply"},
      {"a question with no first reply", [](questData& q) { q.objects[2].question.shortReply[0] = Str(); },
       "object 2 offers no reply"},
      {"two links on one outlet", [](questData& q) { Link(q, 1, 0, 3); }, "object 1 has two links on one outlet"},
      {"a loop", [](questData& q) { q.links[2].to = 1, q.objects[2].question.shortReply[1] = Str(), q.links.remove(3, true); },
       "a loop through object 1"},
      {"a random object of one link",
       [](questData& q) {
         Add(q, questRandom, 1, 3);
         q.links[0].to = 5;
         Link(q, 5, 0, 1);
       },
       "object 5 chooses among fewer than two links"},
  };
  UInt id = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    questData q = Story((u"Hat " + std::u16string(1, char16_t(u'a' + id))).c_str());
    k.change(q);
    ann.sendMessage(Save(q));
    ann.sendMessage(Request(5, ++id));
    EXPECT_TRUE(server.waitLog("msgQuest/5 dropped: " + std::string(k.reason))) << server.log();
  }
  ann.sendMessage(Save(Story(u"Whole")));
  ann.sendMessage(Request(5, ++id));
  EXPECT_EQ(NextQuest(ann), Offer(id, u"Whole"));
  ann.sendMessage(Request(5, id));
  EXPECT_TRUE(server.waitLog("msgQuest/5 dropped: quest " + std::to_string(id) + " is deployed already")) << server.log();
  questData again = Story(u"Whole");
  again.id = Int(id);
  ann.sendMessage(Save(again));
  EXPECT_TRUE(server.waitLog("msgQuest/2 dropped: \"Whole\": quest " + std::to_string(id) + " is deployed")) << server.log();
  ann.sendMessage(Request(4, id));
  EXPECT_TRUE(server.waitLog("msgQuest/4 dropped: quest " + std::to_string(id) + " is deployed")) << server.log();
  ann.sendMessage({16, 0});
  Bytes list = NextQuest(ann);
  ASSERT_GE(list.size(), 6u);
  EXPECT_EQ(Bytes(list.end() - Long(ListRow(id, u"Whole", 1).size()), list.end()), ListRow(id, u"Whole", 1));
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

// A deployed quest is offered at its giver to everyone in the world and to
// each entrant; the giver walks a player through it step by step, each step
// also the quest's log entry, and thanks it before the quest completes. A
// completed quest is neither taken again nor offered at the next entry;
// messages that do not fit the conversation are dropped.
TEST(WorldServerQuests, TheGiverWalksAPlayerThroughADeployedQuest) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient ann, bo;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  ASSERT_TRUE(bo.enter(server.port(), u"Bo"));
  questData q = Story(u"Hat");
  ann.sendMessage(Save(q));
  ann.sendMessage(Request(5, 1));
  EXPECT_EQ(NextQuest(ann), Offer(1, u"Hat"));
  EXPECT_EQ(NextQuest(bo), Offer(1, u"Hat"));
  RawClient cy;
  ASSERT_TRUE(cy.enter(server.port(), u"Cy"));
  EXPECT_EQ(NextQuest(cy), Offer(1, u"Hat")) << "an entrant is offered it";

  bo.sendMessage(Interact(Giver + 1, 1, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/10 dropped: NPC 4 does not give quest 1")) << server.log();
  bo.sendMessage(Interact(Giver, 1, 0));
  EXPECT_TRUE(server.waitLog("msgQuest/10 dropped: no conversation")) << server.log();

  bo.sendMessage(Interact(Giver, 1, 1));
  EXPECT_EQ(NextQuest(bo), Dialogue(1, 2, RecordBytes(q.objects[1].talk)));
  EXPECT_EQ(NextQuest(bo), LogEntry(1, u"Hat", q.objects[1].talk.text, 1));
  bo.sendMessage(Answer(Giver, 1, 0));
  EXPECT_TRUE(server.waitLog("msgQuest/16 dropped: the player is told something, not asked")) << server.log();
  bo.sendMessage(Interact(Giver, 1, 0));
  EXPECT_EQ(NextQuest(bo), Dialogue(1, 3, RecordBytes(q.objects[2].question)));
  EXPECT_EQ(NextQuest(bo), LogEntry(1, u"Hat", q.objects[2].question.question, 2));
  bo.sendMessage(Answer(Giver, 1, 2));
  EXPECT_TRUE(server.waitLog("msgQuest/16 dropped: reply 2 is not offered")) << server.log();
  bo.sendMessage(Interact(Giver, 1, 0));
  EXPECT_TRUE(server.waitLog("msgQuest/10 dropped: the player is asked a question")) << server.log();
  bo.sendMessage(Answer(Giver, 1, 1));
  questTalkRecord thanks;
  thanks.text = q.objects[0].start.completedText;
  EXPECT_EQ(NextQuest(bo), Dialogue(1, 2, RecordBytes(thanks)));
  EXPECT_EQ(NextQuest(bo), LogEntry(1, u"Hat", thanks.text, 3));
  bo.sendMessage(Interact(Giver, 1, 0));
  EXPECT_EQ(NextQuest(bo), Cat({{16, 18}, U32(Giver), U32(1)}));

  bo.sendMessage(Interact(Giver, 1, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/10 dropped: quest 1 is completed already")) << server.log();
  bo.closeClient();
  RawClient again;
  ASSERT_TRUE(Reenter(again, server.port(), u"Bo"));
  again.sendMessage({16, 0});
  EXPECT_EQ(NextQuest(again), Cat({{16, 0}, U32(0)})) << "no offer of a quest it completed came before";
  EXPECT_EQ(server.log().find("closed: msg"), std::string::npos) << server.log();
}

// Random objects choose among their links with the server's seeded
// generator: the same seed walks the same branches, and the walks reach
// more than one of them. Asking the giver again starts the quest afresh.
TEST(WorldServerQuests, RandomObjectsChooseBySeed) {
  questData q;
  q.name = u"Dice";
  Add(q, questStart, 0, 1).start.questGiver = Giver;
  Add(q, questRandom, 1, 3);
  Link(q, 0, 0, 1);
  for (Int branch = 0; branch < 3; branch++) {
    Add(q, questTalk, 1, 1).talk.text = Str("branch ") + branch;
    Add(q, questEnd, 1, 0);
    Link(q, 1, branch, 2 + 2 * branch);
    Link(q, 2 + 2 * branch, 0, 3 + 2 * branch);
  }
  auto walks = [&](Int seed) {
    WorldServerProcess server(ServerOptions().openSignup().questSeed(seed));
    RawClient c;
    EXPECT_TRUE(c.enter(server.port(), u"Ann"));
    c.sendMessage(Save(q));
    c.sendMessage(Request(5, 1));
    EXPECT_EQ(NextQuest(c), Offer(1, u"Dice"));
    std::vector<Bytes> seen;
    for (Int i = 0; i < 12; i++) {
      c.sendMessage(Interact(Giver, 1, 1));
      seen.push_back(NextQuest(c));
      NextQuest(c);  // its log entry
    }
    return seen;
  };
  std::vector<Bytes> first = walks(7), second = walks(7);
  EXPECT_EQ(first, second);
  std::set<Bytes> branches(first.begin(), first.end());
  EXPECT_GE(branches.size(), 2u);
  for (const Bytes& b : branches) {
    ASSERT_GT(b.size(), 11u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 11), Cat({{16, 11}, U32(Giver), U32(1), {2}}));
  }
}

// The world's own quests, given at the start (--demo-quest, --quest F):
// offered at their giver to each entrant (at entry and with its item list),
// played through to their end as a
// player's deployed quest is, and no player's to list, load, rename or
// delete. A quest file holds a quest as the editor's save sends it.
TEST(WorldServerQuests, TheWorldsOwnQuestsAreOfferedAndPlayedToTheirEnd) {
  const std::string file = (std::filesystem::temp_directory_path() / ("zr_quest_" + std::to_string(getpid()))).string();
  {
    questData hat = Story(u"Hat");
    std::ofstream(file, std::ios::binary) << std::string(reinterpret_cast<const char*>(QuestBytes(hat, false).data()),
                                                           QuestBytes(hat, false).size());
  }
  WorldServerProcess server(ServerOptions().openSignup().demoQuest().quest(file));
  std::filesystem::remove(file);
  const questData demo = DemoQuest();
  const char16_t* name = u"Sounds of the plaza";
  EXPECT_NE(server.log().find("quest 1 \"Sounds of the plaza\" offered at NPC " + std::to_string(DemoQuestGiver) + "\n"),
            std::string::npos)
      << server.log();
  EXPECT_NE(server.log().find("quest 2 \"Hat\" offered at NPC 3"), std::string::npos) << server.log();
  RawClient ann;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  EXPECT_EQ(NextQuest(ann), Offer(1, name, DemoQuestGiver));
  EXPECT_EQ(NextQuest(ann), Offer(2, u"Hat"));
  // Again once its world is loaded (its item list asked for): a client
  // drops an offer that comes before it has placed the giver.
  ann.sendMessage({18, 23});
  EXPECT_EQ(NextQuest(ann), Offer(1, name, DemoQuestGiver));
  EXPECT_EQ(NextQuest(ann), Offer(2, u"Hat"));

  ann.sendMessage({16, 0});
  EXPECT_EQ(NextQuest(ann), Cat({{16, 0}, U32(0)})) << "in no player's list";
  ann.sendMessage(Request(1, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/1 dropped: no quest 1 of theirs")) << server.log();
  ann.sendMessage(Request(4, 1));
  EXPECT_TRUE(server.waitLog("msgQuest/4 dropped: quest 1 is another player's")) << server.log();
  questData mine = Story(u"sounds of the PLAZA");
  ann.sendMessage(Save(mine));
  EXPECT_TRUE(server.waitLog("\"sounds of the PLAZA\": its name is another quest's")) << server.log();

  // The demo quest as a player plays it: the greeting, the question, "Yes",
  // the thanks, completed.
  ann.sendMessage(Interact(DemoQuestGiver, 1, 1));
  EXPECT_EQ(NextQuest(ann), Dialogue(1, 2, RecordBytes(demo.objects[1].talk), DemoQuestGiver));
  NextQuest(ann);  // its log entry
  ann.sendMessage(Interact(DemoQuestGiver, 1, 0));
  EXPECT_EQ(NextQuest(ann), Dialogue(1, 3, RecordBytes(demo.objects[2].question), DemoQuestGiver));
  NextQuest(ann);
  ann.sendMessage(Answer(DemoQuestGiver, 1, 0));
  questTalkRecord thanks;
  thanks.text = demo.objects[0].start.completedText;
  EXPECT_EQ(NextQuest(ann), Dialogue(1, 2, RecordBytes(thanks), DemoQuestGiver));
  NextQuest(ann);
  ann.sendMessage(Interact(DemoQuestGiver, 1, 0));
  EXPECT_EQ(NextQuest(ann), Cat({{16, 18}, U32(DemoQuestGiver), U32(1)}));
  EXPECT_TRUE(server.waitLog("quest 1 at NPC " + std::to_string(DemoQuestGiver) + ": completed")) << server.log();
  EXPECT_EQ(server.log().find("closed: msg"), std::string::npos) << server.log();
}

// A quest file is outside input: one that does not read, can not be walked
// or takes another quest's name stops the server at its start with exit
// code 1 and the reason, before it listens.
TEST(WorldServerQuests, AQuestFileThatDoesNotServeStopsTheStart) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("zr_quest_files_" + std::to_string(getpid()));
  fs::create_directories(folder);
  auto write = [&](const char* name, const Bytes& bytes) {
    std::ofstream(folder / name, std::ios::binary) << std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return (folder / name).string();
  };
  Bytes demo = QuestBytes(DemoQuest(), false);
  questData no_giver = DemoQuest();
  no_giver.objects[0].start.questGiver = -1;
  questData loop = Story(u"Loop");
  loop.links[2].to = 1;  // "Yes" back to the talk
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--quest", (folder / "missing").string()}, "can not be read"},
      {{"--quest", folder.string()}, "can not be read"},
      {{"--quest", write("empty", {})}, "the quest stream does not read"},
      {{"--quest", write("cut", Bytes(demo.begin(), demo.end() - 3))}, "the quest stream does not read"},
      {{"--quest", write("trailing", Cat({demo, {0}}))}, "1 bytes after the quest"},
      {{"--quest", write("no_giver", QuestBytes(no_giver, false))}, "no quest giver"},
      {{"--quest", write("loop", QuestBytes(loop, false))}, "a loop through object"},
      {{"--demo-quest", "--quest", write("demo", demo)}, "its name is another quest's"},
  };
  for (const Case& c : cases) {
    // A server that did start ends by the time-out, with another code.
    std::string command = "timeout 20 " + WorldServerProgram() + " --port 0";
    for (const std::string& a : c.args) command += " '" + a + "'";
    command += " > /dev/null 2> '" + (folder / "stderr").string() + "'";
    int status = std::system(command.c_str());
    std::ifstream err(folder / "stderr");
    std::stringstream text;
    text << err.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 1) << command;
    EXPECT_NE(text.str().find(c.reason), std::string::npos) << command << "\n" << text.str();
  }
  fs::remove_all(folder);
}
