// The world server's messages and the peers' item messages as the client
// acts on them. Each case hands bytes to a link of its own (so the layout
// check runs first, as in the game) or, for the peers' forms, to the peer
// handler; the world items, windows and avatars are recording doubles in
// the game shell's seams, and what the handlers send goes to a recorder.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/wire_bytes.h"
#include "game/client/asset_ids.h"
#include "game/client/chat_groups.h"
#include "game/client/dome_records.h"
#include "game/client/dome_spawns.h"
#include "game/client/game_hooks.h"
#include "game/client/game_wiring.h"
#include "game/items/items_wiring.h"
#include "game/client/net_client.h"
#include "game/client/net_handlers.h"
#include "game/client/net_messages.h"
#include "game/client/net_senders.h"
#include "game/client/player_statistics.h"
#include "game/client/zone_manager.h"
#include "game/client/catalogue.h"
#include "world/object.h"

namespace ZR {
namespace {

using Test::Bytes;
using Test::BytesOf;
using Test::Cat;
using Test::MemFile;
using Test::U32;

// Goes through an 8-bit copy so that names and texts can be compared with plain literals and
// joined into the lines of Calls.
std::string Text(const Str& s) { return std::string(Str8(s)()); }

/******************************************************************************/
// Bytes

Bytes Of(const std::function<void(File&)>& write) {
  // The file is switched to memory writing before the callback runs, so the callback can use the
  // game's own put and write calls; BytesOf then takes out what was written.
  File f;
  f.writeMem();
  write(f);
  return BytesOf(f);
}
// Written by netID's own writer, so the cases follow its layout without spelling it out. The grid
// cell is 0, 0 unless a case gives one.
Bytes Id(UInt game, Int x = 0, Int y = 0) {
  return Of([&](File& f) { netID{game, x, y}.write(f); });
}
// Positions travel as three fixed24 numbers, not floats. The cases compare the positions they read
// back exactly, so they use values this form can hold, such as whole numbers and halves.
Bytes Pos(Vec p) {
  return Of([&](File& f) { f.putFixed24(p.x).putFixed24(p.y).putFixed24(p.z); });
}
Bytes Text8(const char* s) {
  return Of([&](File& f) { f.putStr(Str(s)); });
}
// Low byte first: 600 is 0x0258 and becomes 0x58, 0x02. Bits above the sixteenth are lost, so
// 65535 is the largest value that fits.
Bytes U16(UInt v) { return {Byte(v), Byte(v >> 8)}; }

// The server's dome record.
Bytes DomeRecord(UInt game, UInt owner, Vec pos, const char* name = "Hall") {
  // The three counts at the end are health, total likes and the month's likes. The like message
  // has them the other way round: month, total, health. The owner decides whether the record
  // counts as the player's own, against player 5 of SetUp.
  return Cat({{msgDome, domeSub::domeRecord}, Id(game), Text8(name), Text8("Ann"), U32(owner), Pos(pos), {4}, U16(600),
              U16(12), U16(3)});
}

/******************************************************************************/
// The doubles

std::vector<std::string> Calls;  // what reached the seams, one line each
// Filled through netSendHook, which SetUp points here. Calls and Sent are separate lists, so a
// case can't tell from them whether a call came before or after a message.
std::vector<Bytes> Sent;         // what the senders sent
void Note(const std::string& line) { Calls.push_back(line); }

// Three networked items: a DSP object, a sound ball, a sound block.
netItem Items[3];
// A copy, because the template belongs to the handler and is gone once the handler returns. The
// base and the matrix are kept for the same reason.
Object Created;  // the last template the world was asked to create from
UID CreatedBase;
Matrix CreatedMatrix;
// What the createObject double returns. A case sets it to false to play a world that can't make
// the object, and the handler should then send itemCreateFailed.
Bool WorldCreates = true;
// What the chat window double names as the chosen group; 0 stands for no group, the local channel.
UInt CurrentChatGroup = 0;
std::vector<std::string> QuestRows;
Bytes NpcCommand;

// One "name=value" for each parameter, joined by blanks in the order the template holds them.
// Numbers with a fraction show three decimals, so a pitch of 1 reads "pitch=1.000" while an
// integer reads "netID=9".
std::string Params(const Object& t) {
  std::string s;
  for (const Param& p : t.params) s += (s.empty() ? "" : " ") + Text(p.name) + "=" + Text(p.asText(3));
  return s;
}

// Fills the global hook tables with recorders. Some doubles also answer the handler, and the ids
// they answer for are fixed here: blueprint 60, server id key 1 with item 61, and the dome manager
// showing dome 7. The cases pick their ids to hit or miss these, so a change here changes what
// they test.
void InstallDoubles() {
  // The template is recorded before the answer is given, so a refused creation still leaves
  // "create" in Calls.
  GameItems.createObject = [](Object& t, const UID& base, const Matrix& matrix) {
    Created = t;
    CreatedBase = base;
    CreatedMatrix = matrix;
    Note("create");
    return WorldCreates;
  };
  GameItems.removeItem = [](Int kind, const netID& id) { Note("remove " + std::to_string(kind) + " " + std::to_string(id.gameID)); };
  // Both the kind and the id must match. The lock cases ask for Id(80) with cell 0, 0 while
  // Items[1] has cell 1, 1, so they need netID equality to go by the gameID and leave the grid
  // cell out.
  GameItems.findNetItem = [](Int kind, const netID& id) -> netItem* {
    for (netItem& i : Items)
      if (i.kind == kind && i.id == id) return &i;
    return nullptr;
  };
  // Angles come as a pointer that is null when the item is not to be turned. The double writes the
  // values into the item, so a case can check the item as well as the call.
  GameItems.moveItem = [](netItem& item, const Vec& pos, const Vec* angles) {
    item.position = pos;
    if (angles) item.angles = *angles;
    Note("move " + std::to_string(item.kind) + (angles ? " with angles" : ""));
  };
  GameItems.setEffectRange = [](netItem& item, Flt range) { Note("effect range " + std::to_string(item.kind) + " " + std::to_string(range)); };
  GameItems.routeChanged = [](netItem&, Int part) { Note("route part " + std::to_string(part)); };
  GameItems.effectParamsChanged = [](netItem& item) { Note("effect params " + std::to_string(item.kind)); };
  GameItems.paintSoundBlock = [](netItem& item, UInt material) { Note("paint " + std::to_string(item.id.gameID) + " " + std::to_string(material)); };
  GameItems.selectInEditor = [](netItem& item) { Note("select " + std::to_string(item.kind)); };
  GameItems.markLocked = [](netItem& item, Bool locked) { Note("locked " + std::to_string(item.kind) + " " + std::to_string(locked)); };
  // The call is noted whether or not it succeeds. For an id other than 60 the answer is false,
  // which makes the handler log its failure line after the note.
  GameItems.setBlueprintState = [](const netID& id, Byte state) {
    Note("blueprint " + std::to_string(id.gameID) + " " + std::to_string(state));
    return id.gameID == 60;
  };
  // Notes nothing, so a match leaves Calls empty and a miss shows up as the handler's own log
  // line.
  GameItems.setServerID = [](UInt key, const netID& id) { return key == 1 && id.gameID == 61; };
  GameItems.setDomeOwned = [](const netID& id) { Note("dome owned " + std::to_string(id.gameID)); };
  // Reads the message to its end. What lands in NpcCommand is therefore what the handler left
  // unread after taking the character's number.
  GameItems.npcMessage = [](Int npc, File& m) {
    Note("npc " + std::to_string(npc));
    NpcCommand.clear();
    while (m.left()) NpcCommand.push_back(m.getByte());
  };
  GameItems.npcAddQuest = [](UInt npc, UInt quest, const Str& name, Int state) {
    Note("npc " + std::to_string(npc) + " adds quest " + std::to_string(quest) + " " + Text(name) + " state " + std::to_string(state));
  };
  GameItems.npcRemoveQuest = [](Int npc, UInt quest) {
    Note("npc " + std::to_string(npc) + " drops quest " + std::to_string(quest));
    return false;
  };

  GameWindows.notice = [](const Str& text) { Note("notice " + Text(text)); };
  GameWindows.notification = [](const notificationRecord& n) { Note("notification " + Text(n.title) + " " + std::to_string(n.kind)); };
  GameWindows.buildMenuRefreshItems = [] { Note("build menu items"); };
  GameWindows.chatLine = [](const chatMessage& line) { Note("chat " + Text(line.sender) + ">" + Text(line.recipient) + ": " + Text(line.text)); };
  GameWindows.rebuildChannelMenu = [] { Note("channel menu"); };
  GameWindows.chatGroup = [] { return CurrentChatGroup; };
  GameWindows.setChatChannel = [](UInt group, const Str& prefix) { Note("channel " + std::to_string(group) + " " + Text(prefix)); };
  GameWindows.groupNameChecked = [](const Str& name, Bool free) { Note("group name " + Text(name) + " " + std::to_string(free)); };
  GameWindows.domeManagerUnused = [](const Str& text) { Note("dome manager " + Text(text)); };
  // With dome 7 as the one on show, a change to dome 7 should bring a refresh and a change to dome
  // 8 should not.
  GameWindows.domeManagerShows = [](const domeRecord& r) { return r.id.gameID == 7; };
  GameWindows.domeManagerRefresh = [] { Note("dome manager refresh"); };
  GameWindows.domeManagerRebuild = [] { Note("dome manager rebuild"); };
  // The record may be null, which is noted as "no record"; this tells a handler that passes its
  // record on from one that passes the id alone.
  GameWindows.domeInfoUpdate = [](const netID& id, const domeRecord* r) {
    Note("dome info " + std::to_string(id.gameID) + (r ? " " + Text(r->name) : " no record"));
  };
  GameWindows.questList = [](const questName* rows, Int n) {
    QuestRows.clear();
    for (Int i = 0; i < n; i++) QuestRows.push_back(std::to_string(rows[i].questID) + " " + Text(rows[i].name) + " " + Text(rows[i].deployedText));
    Note("quest list " + std::to_string(n));
  };
  // Notes position and size. "0/3" shows that the quest's bytes arrive as a file of their own,
  // read from its start, and not as the message positioned behind its two leading bytes.
  GameWindows.questEditorLoad = [](File& quest) {
    Note("quest editor " + std::to_string(quest.pos()) + "/" + std::to_string(quest.size()));
  };
  GameWindows.questNameChecked = [](const Str& name, Bool free) { Note("quest name " + Text(name) + " " + std::to_string(free)); };
  // The count of unread bytes shows where the handler stopped reading, without the double having
  // to know the dialogue's layout.
  GameWindows.questDialogue = [](File& m) { Note("quest dialogue " + std::to_string(m.left())); };
  GameWindows.questRuntimeClose = [](Bool completed) { Note("dialogue closed " + std::to_string(completed)); };
  GameWindows.questLogEntry = [](File& m) { Note("quest log entry " + std::to_string(m.left())); };
  GameWindows.questLogRemove = [](UInt quest) { Note("quest log drops " + std::to_string(quest)); };

  GameAvatars.peerJoin = [](const SockAddr& a, File& m) { Note("peer joins " + Text(a.asText()) + " " + std::to_string(m.left())); };
  GameAvatars.peerLeave = [](const SockAddr& a) { Note("peer leaves " + Text(a.asText())); };
  GameAvatars.appearance = [](UInt player, const Byte look[5]) {
    std::string s = "look " + std::to_string(player);
    for (Int i = 0; i < 5; i++) s += " " + std::to_string(look[i]);
    Note(s);
  };
}

// An item of the same kind and netID (items are not copied).
void Same(netItem& to, const netItem& from) {
  // Kind and id are enough to address an item. The other fields of the target keep their values,
  // so a case sets just those its message is to carry.
  to.kind = from.kind;
  to.id = from.id;
}

// The first catalogue index with this kind, or -1 when there is none. Looking it up keeps the
// cases free of fixed catalogue positions.
Int FirstOfKind(Int kind) {
  for (Int i = 0; i < catalogue::count(); i++)
    if (catalogue::kind(i) == kind) return i;
  return -1;
}

// Bytes enter by server() or peer(), the handlers act on them, and the results are read from
// Calls, Sent and the game's global lists. Those lists and hook tables are shared with other tests
// of the program, so SetUp fills them and TearDown puts them back.
class Handlers : public ::testing::Test {
 protected:
  netClientClass link;
  // The saved copies are taken when the fixture is constructed, before SetUp installs the doubles.
  // A case may therefore call SetUp a second time without saving the doubles as if they were the
  // game's hooks.
  GameItemsHook saved_items = GameItems;
  GameWindowsHook saved_windows = GameWindows;
  GameAvatarsHook saved_avatars = GameAvatars;
  netClientHooks saved_hooks = netClient.hooks;
  UInt saved_player = netClient.character.playerID;

  // Remembers that this fixture built the catalogue, so that TearDown clears it just then and
  // leaves one that was there before.
  Bool built_catalogue = false;

  void SetUp() override {
    if (!catalogue::count()) {
      catalogue::build();
      catalogue::buildCategories();
      built_catalogue = true;
    }
    Calls.clear();
    Sent.clear();
    QuestRows.clear();
    WorldCreates = true;
    CurrentChatGroup = 0;
    // Gives kinds 7, 8 and 9 with gameIDs 70, 80 and 90, all in cell 1, 1. The cases use these
    // numbers directly: kind 8 with id 80 is the sound ball.
    for (Int i = 0; i < 3; i++) {
      Items[i] = netItem();
      Items[i].kind = netItem::Dsp + i;
      Items[i].id = {UInt(70 + 10 * i), 1, 1};
    }
    InstallDoubles();
    installNetHandlers(link);
    // The case's link and the game's own netClient log to the same place, so a line is caught
    // whichever of the two a handler writes to.
    link.hooks.log = [](const Str& line) { Note("log " + Text(line)); };
    netClient.hooks.log = link.hooks.log;
    netSendHook = [](File& m) { Sent.push_back(BytesOf(m)); };
    // Domes whose owner is 5 are the player's own in these cases; owner 6 is somebody else.
    netClient.character.playerID = 5;
    // The dome records, the pending flag and the chat groups outlive a case, so they are emptied
    // both here and in TearDown.
    domeRecords.clear();
    domeCreatePending = false;
    chatGroups.clear();
  }
  void TearDown() override {
    GameItems = saved_items;
    GameWindows = saved_windows;
    GameAvatars = saved_avatars;
    netClient.hooks = saved_hooks;
    netClient.character.playerID = saved_player;
    netSendHook = nullptr;
    domeRecords.clear();
    domeCreatePending = false;
    chatGroups.clear();
    // Has to come before the catalogue is cleared below, since the loop runs over its entries. It
    // takes back the marks that the collection case sets.
    for (Int i = 0; i < catalogue::count(); i++) catalogue::setCollected(i, false);
    if (built_catalogue) {  // the game builds it once; a later test may build it again
      catalogue::items.clear();
      catalogueCategories::list.clear();
    }
  }

  // Takes the same way as a message from the net: the link checks the layout and then calls the
  // handler installed for the first byte. A message that fails the check ends as a log line in
  // Calls.
  void server(const Bytes& b) {
    MemFile m(b);
    link.handle(m);
  }
  // A linked peer's item message, checked against the peers' layouts first.
  void peer(const Bytes& b) {
    MemFile m(b);
    // A fault is a text, and an empty one means the layout fits. On a fault the handler is not
    // called at all.
    if (netCodec::peerMessageFault(m).is()) return Note("peer message dropped");
    // The check may have moved the read position, so it is set anew. It goes behind two bytes
    // because itemByPeer gets the second byte as its argument and reads just the body.
    m.pos(2);
    itemByPeer(b[1], m);
  }
};

/******************************************************************************/
// Domes

// One record a dome: the list marks a dome it names again, or one whose
// spawn came first, and asks for it each time.
TEST_F(Handlers, DomeListMarksTheRecordOfADomeKnownAlready) {
  // The list holds two counted groups, first the own domes and then the liked ones. Dome 7 is in
  // both, so its one record gets both flags, and two requests for the same dome go out.
  server(Cat({{msgDome, domeSub::domeList}, U32(1), Id(7, 2, 3), U32(1), Id(7, 2, 3)}));
  ASSERT_EQ(domeRecords.elms(), 1);
  EXPECT_TRUE(domeRecords[0].own && domeRecords[0].liked);
  Bytes request = Cat({{msgDome, domeSub::domeRecord}, Id(7, 2, 3)});
  EXPECT_EQ(Sent, (std::vector<Bytes>{request, request}));

  domeRecords.clear();
  Sent.clear();
  // The spawn appends a record holding the position and sends the first request. The list then
  // finds that record, marks it as own and sends the second request, leaving the position alone.
  server(Cat({{msgDome, domeSub::domeSpawn}, Id(9), Pos(Vec(4, 5, 6))}));
  server(Cat({{msgDome, domeSub::domeList}, U32(1), Id(9), U32(0)}));
  ASSERT_EQ(domeRecords.elms(), 1);
  EXPECT_TRUE(domeRecords[0].own && !domeRecords[0].liked);
  EXPECT_EQ(domeRecords[0].position, Vec(4, 5, 6)) << "the spawn's record";
  request = Cat({{msgDome, domeSub::domeRecord}, Id(9)});
  EXPECT_EQ(Sent, (std::vector<Bytes>{request, request}));
}

TEST_F(Handlers, DomeRecordOfAnUnknownDomeIsAppendedOwnButNotLiked) {
  server(DomeRecord(7, 5, Vec(1, 2, 3)));
  ASSERT_EQ(domeRecords.elms(), 1);
  const domeRecord& r = domeRecords[0];
  EXPECT_EQ(Text(r.name), "Hall");
  EXPECT_EQ(r.health, 600);
  EXPECT_EQ(r.likesTotal, 12);
  EXPECT_EQ(r.likesMonth, 3);
  EXPECT_TRUE(r.own);
  EXPECT_FALSE(r.liked);
  // "dome owned" comes up because owner 5 is the local player; the next case has owner 6 and lacks
  // this line.
  EXPECT_EQ(Calls, (std::vector<std::string>{"dome owned 7", "dome manager rebuild", "dome info 7 Hall"}));
}

TEST_F(Handlers, DomeRecordKeepsTheLikedFlagAndFollowsTheOwner) {
  // No own domes and one liked dome, so a record for dome 8 exists with its liked flag before the
  // details arrive. The later record must fill it in without clearing that flag.
  server(Cat({{msgDome, domeSub::domeList}, U32(0), U32(1), Id(8)}));
  Calls.clear();
  server(DomeRecord(8, 6, Vec(0, 0, 0), "Cave"));
  ASSERT_EQ(domeRecords.elms(), 1);
  EXPECT_EQ(Text(domeRecords[0].name), "Cave");
  EXPECT_TRUE(domeRecords[0].liked);
  EXPECT_FALSE(domeRecords[0].own);
  EXPECT_EQ(Calls, (std::vector<std::string>{"dome manager rebuild", "dome info 8 Cave"}));
}

TEST_F(Handlers, DomeLikeWithoutRecordOnlyUpdatesTheInfoWindow) {
  // Without a record there is nothing to write the counts to, and the like must not append one.
  server(Cat({{msgDome, domeSub::domeLike}, Id(7), U16(1), U16(2), U16(3)}));
  EXPECT_EQ(domeRecords.elms(), 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{"dome info 7 no record"}));
}

TEST_F(Handlers, DomeLikeOfAnotherPlayersDomeReadsTheCountsAndMarksItLiked) {
  server(DomeRecord(7, 6, Vec(0, 0, 0)));
  Calls.clear();
  server(Cat({{msgDome, domeSub::domeLike}, Id(7), U16(1), U16(2), U16(3)}));
  // Read as month 1, total 2, health 3, which differs from the order in the dome record. Three
  // different values make a mix-up visible.
  const domeRecord& r = domeRecords[0];
  EXPECT_EQ(r.likesMonth, 1);
  EXPECT_EQ(r.likesTotal, 2);
  EXPECT_EQ(r.health, 3);
  EXPECT_TRUE(r.liked);
  // The info window is called without a record although one exists. The refresh comes because dome
  // 7 is the one the dome manager shows.
  EXPECT_EQ(Calls, (std::vector<std::string>{"dome manager refresh", "dome info 7 no record"}));
}

TEST_F(Handlers, DomeRemovalMovesTheLastRecordIntoItsPlace) {
  // The records stand as 1, 2, 3. Removing 1 puts 3 into the free place and gives 3, 2; closing
  // the gap in order would give 2, 3. An index into the list is thus not stable across a removal.
  for (UInt id : {1, 2, 3}) server(DomeRecord(id, 6, Vec(0, 0, 0)));
  Calls.clear();
  server(Cat({{msgDome, domeSub::domeRemove}, Id(1)}));
  ASSERT_EQ(domeRecords.elms(), 2);
  EXPECT_EQ(domeRecords[0].id.gameID, 3u);
  EXPECT_EQ(domeRecords[1].id.gameID, 2u);
  EXPECT_EQ(Calls, (std::vector<std::string>{"dome manager rebuild", "remove 11 1"}));
}

TEST_F(Handlers, DomeDespawnRemovesTheObjectAndKeepsTheRecord) {
  server(DomeRecord(4, 6, Vec(0, 0, 0)));
  Calls.clear();
  server(Cat({{msgDome, domeSub::domeDespawn}, Id(4)}));
  EXPECT_EQ(domeRecords.elms(), 1);
  // Kind 11 is the kind that domes are removed under. There is no rebuild of the dome manager,
  // since the list of records has not changed.
  EXPECT_EQ(Calls, (std::vector<std::string>{"remove 11 4"}));
}

TEST_F(Handlers, DomeCreateIsSentOnceUntilTheServerAnswers) {
  // The zone goes out as the last byte of the create message, the {9} below. The zone manager is
  // global and not covered by TearDown, so the case sets it back at its end.
  zoneManager.current = 9;
  Vec at(10, 2, 30);
  sendDomeCreate(at, u"Home");
  // Stopped by domeCreatePending, which the first call set; Sent therefore holds one message.
  sendDomeCreate(at, u"Home");
  EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{msgDome, domeSub::domeCreate}, Text8("Home"), Pos(at), {9}})}));
  server({msgDome, domeSub::domeRejected});
  EXPECT_FALSE(domeCreatePending);
  EXPECT_EQ(Calls, (std::vector<std::string>{"notice Your new dome was rejected"}));

  // The rejection has cleared the flag, so this request goes out and becomes the second entry of
  // Sent.
  sendDomeCreate(at, u"Home");
  server(DomeRecord(5, 5, at + Vec(1.5f, 0, 0)));  // another dome, farther than 1
  EXPECT_TRUE(domeCreatePending);
  // Half a unit from the place asked for, so this record counts as the answer and ends the wait.
  // The one before it was 1.5 away and left the request pending, though it belonged to the same
  // player.
  server(DomeRecord(6, 5, at + Vec(0.5f, 0, 0)));
  EXPECT_FALSE(domeCreatePending);
  EXPECT_EQ(Sent.size(), 2u);
  zoneManager.current = 0;
}

TEST_F(Handlers, DomeRemovalIsAskedOnlyForTheOwnDomes) {
  server(DomeRecord(1, 6, Vec(0, 0, 0)));
  server(DomeRecord(2, 5, Vec(0, 0, 0)));
  // Dome 1 has another owner and dome 3 has no record; both calls must send nothing.
  sendDomeRemove(1);
  sendDomeRemove(2);
  sendDomeRemove(3);
  EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{msgDome, domeSub::domeRemove}, Id(2)})}));
}

TEST_F(Handlers, DomeSpawnCreatesTheDomeFromItsTemplate) {
  server(Cat({{msgDome, domeSub::domeSpawn}, Id(9, -2, 3), Pos(Vec(4, 5, 6))}));
  ASSERT_EQ(domeRecords.elms(), 1);  // unknown: appended and asked for
  EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{msgDome, domeSub::domeRecord}, Id(9, -2, 3)})}));
  EXPECT_EQ(Params(Created), "netID=9 netPosX=-2 netPosY=3");
  EXPECT_EQ(CreatedBase, assetIds::domeTemplate());
  // The message carries a position but no turn, so the dome is placed with its axes unturned.
  EXPECT_EQ(CreatedMatrix.pos, Vec(4, 5, 6));
  EXPECT_EQ(CreatedMatrix.x, Vec(1, 0, 0));

  // The dome is known by now, so the second spawn neither appends a record nor asks for one. The
  // one message left is the failure report, which is an item message even for a dome.
  WorldCreates = false;
  Sent.clear();
  server(Cat({{msgDome, domeSub::domeSpawn}, Id(9), Pos(Vec(4, 5, 6))}));
  EXPECT_EQ(domeRecords.elms(), 1);
  EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{msgItem, itemSub::itemCreateFailed}, Id(9)})}));
}

TEST_F(Handlers, DomeCountsReachTheDomeManager) {
  server(Cat({{msgDome, domeSub::domeUnusedCount}, U32(3)}));
  server(DomeRecord(7, 6, Vec(0, 0, 0)));
  server(DomeRecord(8, 6, Vec(0, 0, 0)));
  Calls.clear();
  // Both records take their new health, but just dome 7 is on show, so one refresh is expected for
  // two messages.
  server(Cat({{msgDome, domeSub::domeHealth}, Id(7), U16(500)}));
  server(Cat({{msgDome, domeSub::domeHealth}, Id(8), U16(400)}));  // not the one shown
  EXPECT_EQ(domeRecords[0].health, 500);
  EXPECT_EQ(domeRecords[1].health, 400);
  EXPECT_EQ(Calls, (std::vector<std::string>{"dome manager refresh"}));
}

/******************************************************************************/
// Items

TEST_F(Handlers, ItemCreateOutsideTheCatalogueDoesNothing) {
  // Valid ids run from 0 to 664, which makes 665 the first one outside. The collection case relies
  // on the same number, so a changed catalogue size has to be followed in both.
  ASSERT_EQ(catalogue::count(), 665);
  // As an unsigned number -1 is 4294967295, far past the end. The message stops after the id, and
  // that must be accepted as well. Neither message is reported back as a failed creation.
  server(Cat({{msgItem, itemSub::itemCreate}, U32(UInt(-1))}));
  server(Cat({{msgItem, itemSub::itemCreate}, U32(665), Id(3)}));
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(Sent.empty());
}

// The parameters in the template's sorted order; "#" stands for the
// catalogue id.
TEST_F(Handlers, ItemCreateBuildsTheTemplateByTheItemsKind) {
  struct Case {
    Int kind;
    Bytes fields;
    const char* params;
  };
  // Three floats, as many as the filter item used here takes; they appear as parm1 to parm3.
  Bytes dsp_parms = Of([](File& f) {
    for (Flt v : {0.25f, -1.5f, 3.0f}) f.put(v);
  });
  // Bytes scale to fractions: 255 gives pitch 1.000 and 0 gives volume 0.000. The filter's fields
  // are position, range, parameters, type and frequency; its range byte 0 gives 0.100, the low end
  // of the range, and 65535 gives frequency 1.000. Material and dome items carry no fields after
  // the netID.
  const Case cases[] = {
      {ItemSound, Cat({Pos(Vec(1, 2, 3)), {255, 0}}), "gameID=12 gridPosX=3 gridPosY=-4 itemID=# pitch=1.000 volume=0.000"},
      {ItemBlueprint, Cat({Pos(Vec(1, 2, 3)), U32(41), {1}}), "blueprintID=41 enabled=1 gameID=12 gridPosX=3 gridPosY=-4 itemID=#"},
      {ItemFilter, Cat({Pos(Vec(1, 2, 3)), {0}, dsp_parms, {4}, U16(65535)}),
       "freq=1.000 gameID=12 gridPosX=3 gridPosY=-4 itemID=# parm1=0.250 parm2=-1.500 parm3=3.000 range=0.100 type=4"},
      {ItemMaterial, {}, "gameID=12 gridPosX=3 gridPosY=-4 itemID=#"},
      {ItemDome, {}, "gameID=12 gridPosX=3 gridPosY=-4 itemID=#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Int item = FirstOfKind(c.kind);
    ASSERT_GE(item, 0);
    Calls.clear();
    server(Cat({{msgItem, itemSub::itemCreate}, U32(UInt(item)), Id(12, 3, -4), c.fields}));
    ASSERT_EQ(Calls, std::vector<std::string>{"create"});
    std::string expected = c.params;
    expected.replace(expected.find('#'), 1, std::to_string(item));
    EXPECT_EQ(Params(Created), expected);
    UID asset;
    // Filters and sounds are built on the catalogue's asset. The other kinds in this table get an
    // invalid base and are described by their parameters alone.
    if (c.kind == ItemFilter || c.kind == ItemSound) EXPECT_EQ(CreatedBase, catalogue::assetID(asset, item));
    else EXPECT_FALSE(CreatedBase.valid());
    // Kinds without a position field are created at the origin.
    EXPECT_EQ(CreatedMatrix.pos, c.fields.empty() ? Vec(0, 0, 0) : Vec(1, 2, 3));
    EXPECT_EQ(CreatedMatrix.y, Vec(0, 1, 0));
  }
  EXPECT_TRUE(Sent.empty());
}

// A quarter turn about Z, then a quarter turn about X: the order shows in
// where the X axis ends.
TEST_F(Handlers, SoundBlockTurnsAboutZThenAboutX) {
  Int item = FirstOfKind(ItemShape);
  // An angle byte counts 256ths of a turn, so 64 is 90 degrees; here X and Z are turned and Y is
  // not. The last field, 601, is the material.
  server(Cat({{msgItem, itemSub::itemCreate}, U32(UInt(item)), Id(13), Pos(Vec(5, 6, 7)), {64, 0, 64}, U32(601)}));
  ASSERT_EQ(Calls, std::vector<std::string>{"create"});
  auto near = [](const Vec& a, const Vec& b) { return Dist(a, b) < 1e-5f; };
  // The X axis goes to (0, 1, 0) by the turn about Z and on to (0, 0, 1) by the turn about X. In
  // the other order it would end at (0, 1, 0).
  EXPECT_TRUE(near(CreatedMatrix.x, Vec(0, 0, 1)));
  EXPECT_TRUE(near(CreatedMatrix.y, Vec(-1, 0, 0)));
  EXPECT_TRUE(near(CreatedMatrix.z, Vec(0, -1, 0)));
  EXPECT_TRUE(near(CreatedMatrix.pos, Vec(5, 6, 7)));
  const Param* material = Created.findParam(u"material");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->asInt(), 601);
  UID asset;
  EXPECT_EQ(CreatedBase, catalogue::assetID(asset, item));
}

TEST_F(Handlers, ItemTheWorldCanNotCreateGoesBackToTheServer) {
  WorldCreates = false;
  server(Cat({{msgItem, itemSub::itemCreate}, U32(UInt(FirstOfKind(ItemSound))), Id(14, 1, 2), Pos(Vec(0, 0, 0)), {1, 2}}));
  // The report repeats the whole netID, grid cell included.
  EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{msgItem, itemSub::itemCreateFailed}, Id(14, 1, 2)})}));
}

// The server sends every item and dome at entry and again with the item
// list: one that stands already is neither made again nor reported.
TEST_F(Handlers, AnItemOrDomeThatStandsAlreadyIsNotMadeTwice) {
  Int ball = FirstOfKind(ItemSound);
  // This global hook is not among those TearDown restores, so the case clears it itself at the
  // end.
  DomeObjectStands = [](const netID& id) { return id.gameID == 9; };
  // Id 80 is that of Items[1], which the findNetItem double finds; the dome is found through
  // DomeObjectStands. Further down, ids 81 and 10 match neither, so they are created.
  server(Cat({{msgItem, itemSub::itemCreate}, U32(UInt(ball)), Id(80, 1, 1), Pos(Vec(0, 0, 0)), {1, 2}}));  // Items[1]
  server(Cat({{msgDome, domeSub::domeSpawn}, Id(9), Pos(Vec(4, 5, 6))}));
  EXPECT_TRUE(Calls.empty());
  server(Cat({{msgItem, itemSub::itemCreate}, U32(UInt(ball)), Id(81, 1, 1), Pos(Vec(0, 0, 0)), {1, 2}}));
  server(Cat({{msgDome, domeSub::domeSpawn}, Id(10), Pos(Vec(4, 5, 6))}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"create", "create"})) << "others are made";
  // Requests for dome records may be in Sent too, so the loop looks at the first two bytes and
  // rules out nothing but failure reports.
  for (const Bytes& m : Sent) EXPECT_NE(Bytes(m.begin(), m.begin() + 2), (Bytes{msgItem, itemSub::itemCreateFailed}));
  DomeObjectStands = nullptr;
}

TEST_F(Handlers, ItemCreateWhoseFieldsBelongToAnotherKindIsDropped) {
  // A sound ball with a sound block's fields: the layout check can not tell.
  server(Cat({{msgItem, itemSub::itemCreate}, U32(UInt(FirstOfKind(ItemSound))), Id(15), Pos(Vec(0, 0, 0)), {1, 2, 3}, U32(0)}));
  // A single call, the log line, also shows that no "create" came before it: the fields are
  // weighed before the world is asked.
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].rfind("log World server: dropped item", 0), 0u) << Calls[0];
}

TEST_F(Handlers, AMoveTurnsOnlySoundBlocksAndTakesTheNewGridCell) {
  struct Case {
    Int index;  // into Items
    std::string call;
  };
  for (const Case& c : {Case{0, "move 7"}, Case{1, "move 8"}, Case{2, "move 9 with angles"}}) {
    netItem& item = Items[c.index];
    netItem sent;
    Same(sent, item);
    // The item stands in cell 1 and the message says 5. It must still be found, and must then take
    // over the new cell.
    sent.id.gridPosX = 5;
    sent.position = Vec(1, 2, 3);
    // All three messages are written from an item with a turn, but the turn may reach just the
    // sound block. The other two keep their angle of 0.
    sent.angles = Vec(0, 0, PI_2);
    Calls.clear();
    server(Of([&](File& f) { sent.writeMove(f); }));
    EXPECT_EQ(Calls, std::vector<std::string>{c.call});
    EXPECT_EQ(item.position, Vec(1, 2, 3));
    EXPECT_NEAR(item.angles.z, c.index == 2 ? PI_2 : 0, 1e-6f);
    EXPECT_EQ(item.id.gridPosX, 5);
  }
  Calls.clear();
  netItem stranger;
  Same(stranger, Items[1]);
  // No item has gameID 99, so the move is ignored without a call or a log line.
  stranger.id.gameID = 99;
  server(Of([&](File& f) { stranger.writeMove(f); }));
  EXPECT_TRUE(Calls.empty());
}

// The server's grant of an edit lock selects the item; the same bytes from
// a peer only mark it locked by another.
TEST_F(Handlers, OnlyTheServersGrantSelectsAnItem) {
  struct Case {
    const char* name;
    Bool from_peer;
    Bytes tail;  // after the netID and kind
    std::vector<std::string> calls;
  };
  // The first tail byte says whether the item is locked. If it is, a second one says whether the
  // receiver holds the lock. The pair 1, 1 from the server selects the item, while from a peer it
  // comes out the same as a lock held by another.
  const Case cases[] = {
      {"server grants", false, {1, 1}, {"select 8"}},
      {"server: another holds it", false, {1, 0}, {"locked 8 1"}},
      {"server releases", false, {0}, {"locked 8 0"}},
      {"peer claims a grant", true, {1, 1}, {"locked 8 1"}},
      {"peer releases", true, {0}, {"locked 8 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls.clear();
    Bytes m = Cat({{msgItem, itemSub::itemLock}, Id(80), {8}, c.tail});
    if (c.from_peer) peer(m);
    else server(m);
    EXPECT_EQ(Calls, c.calls);
  }
}

TEST_F(Handlers, AReleasedLockCarriesNoFourthByte) {
  // After kind 8 the 0 says released, and there the layout ends. The 1 behind it is the one byte
  // too many that the log line reports.
  server(Cat({{msgItem, itemSub::itemLock}, Id(80), {8, 0, 1}}));
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0], "log World server: dropped a message that does not fit its layout (message 18/20: 1 bytes more than its layout)");
}

// The edits a peer shares reach the item alike from the server and from a peer.
TEST_F(Handlers, SharedEditsReadIntoTheItemFromEitherSource) {
  for (Bool from_peer : {false, true}) {
    SCOPED_TRACE(from_peer ? "peer" : "server");
    // Resets the items and the recorders for the second source; otherwise values left by the
    // server's round would let the peer's round pass unread.
    SetUp();
    auto deliver = [&](const Bytes& b) { from_peer ? peer(b) : server(b); };
    netItem dsp, ball, block;
    Same(dsp, Items[0]);
    Same(ball, Items[1]);
    Same(block, Items[2]);
    ball.pitch = 0.2f;
    ball.volume = 1;
    deliver(Of([&](File& f) { ball.writePitchVolume(f); }));
    // Pitch travels as a byte, so it may be off by up to one step of 1/255. Volume 1 is the top
    // step and comes back exactly.
    EXPECT_NEAR(Items[1].pitch, 0.2f, 1.0f / 255);
    EXPECT_EQ(Items[1].volume, 1.0f);

    // Gives -2.5 to 3.5 in steps of 1. The last one, parameters[6], is checked for equality
    // because these values are sent as floats and not scaled to bytes.
    for (Int i = 0; i < 7; i++) dsp.parameters[i] = Flt(i) - 2.5f;
    dsp.type = 3;
    dsp.frequency = 0.5f;
    dsp.range = 0.6f;
    deliver(Of([&](File& f) { dsp.writeDspParams(f); }));
    deliver(Of([&](File& f) { dsp.writeRange(f); }));
    EXPECT_EQ(Items[0].parameters[6], 3.5f);
    EXPECT_EQ(Items[0].type, 3);
    EXPECT_NEAR(Items[0].frequency, 0.5f, 1.0f / 65535);
    EXPECT_NEAR(Items[0].range, 0.6f, 1.0f / 255);

    ball.route.mode = 2;
    ball.route.positions.New() = Vec(1, 2, 3);
    ball.automation1.points.New() = Vec2(0.4f, 0.6f);
    deliver(Of([&](File& f) { ball.route.write(ball.id, f, soundBallRoute::PartMode); }));
    deliver(Of([&](File& f) { ball.route.write(ball.id, f, soundBallRoute::PartSpeed); }));
    deliver(Of([&](File& f) { ball.route.write(ball.id, f, soundBallRoute::PartPositions); }));
    deliver(Of([&](File& f) { ball.writeAutomation(1, f); }));
    EXPECT_EQ(Items[1].route.mode, 2);
    ASSERT_EQ(Items[1].route.positions.elms(), 1);
    ASSERT_EQ(Items[1].automation1.points.elms(), 1);

    deliver(Of([&](File& f) { netCodec::writeSoundBlockPaint(f, block.id, 601); }));
    // The range is taken from the item and not written as 0.6, since its trip through a byte may
    // have changed the last digits. The pitch and volume message leaves no line here, as it
    // changes the item without a call to a seam.
    EXPECT_EQ(Calls, (std::vector<std::string>{"effect params 7", "effect range 7 " + std::to_string(Items[0].range),
                                               "route part 0", "route part 1", "route part 3", "paint 90 601"}));
  }
}

TEST_F(Handlers, RemovalGoesToTheItemsOfItsKind) {
  // Six kinds are sent and five removals are expected: kind 10, with id 50, reaches no removal.
  for (Byte kind : {6, 7, 8, 9, 10, 11}) server(Cat({{msgItem, itemSub::itemRemove}, {kind}, Id(40 + kind)}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"remove 6 46", "remove 7 47", "remove 8 48", "remove 9 49", "remove 11 51"}));
}

TEST_F(Handlers, BlueprintAndServerIdMessagesLogWhatMatchesNothing) {
  struct Case {
    Bytes message;
    std::vector<std::string> calls;
  };
  // A respawn is passed on as state 1 and a removal as state 0. The double knows blueprint 60 but
  // not 62, so the messages for 62 add a log line behind the call. Key 1 with item 61 matches and
  // stays silent; key 2 does not and is logged.
  const Case cases[] = {
      {Cat({{msgItem, itemSub::blueprintState}, Id(60), {0}}), {"blueprint 60 0"}},
      {Cat({{msgItem, itemSub::blueprintRespawn}, Id(60)}), {"blueprint 60 1"}},
      {Cat({{msgItem, itemSub::blueprintRespawn}, Id(62)}), {"blueprint 62 1", "log respawn blueprint failed"}},
      {Cat({{msgItem, itemSub::blueprintRemove}, Id(62)}), {"blueprint 62 0", "log remove blueprint failed"}},
      {Cat({{msgItem, itemSub::itemServerID}, U32(1), Id(61)}), {}},
      {Cat({{msgItem, itemSub::itemServerID}, U32(2), Id(61)}), {"log NewItemList.setServerID: item not found"}},
      {Cat({{msgItem, itemSub::itemDestroy}, {1, 2, 3}}), {"log Destroy should not be called anymore"}},
  };
  for (const Case& c : cases) {
    Calls.clear();
    server(c.message);
    EXPECT_EQ(Calls, c.calls);
  }
}

TEST_F(Handlers, TheCollectionMarksTheCatalogueWhenItsCountAgrees) {
  Bytes flags(665, 0);
  flags[3] = flags[600] = 1;
  server(Cat({{msgCollection}, U32(665), flags}));
  EXPECT_TRUE(catalogue::isCollected(3));
  EXPECT_TRUE(catalogue::isCollected(600));
  EXPECT_FALSE(catalogue::isCollected(4));
  EXPECT_EQ(Calls, std::vector<std::string>{"build menu items"});

  Calls.clear();
  // One entry short, with every flag set. If any of it were applied, entry 4 would become
  // collected; the message has to be refused as a whole, and the marks set before have to stay.
  Bytes other(664, 1);
  server(Cat({{msgCollection}, U32(664), other}));
  EXPECT_FALSE(catalogue::isCollected(4));
  EXPECT_TRUE(catalogue::isCollected(3));
  EXPECT_EQ(Calls, std::vector<std::string>{"log Error: Item count on server differs from client."});
}

TEST_F(Handlers, BlueprintVisibilityByKind) {
  // One byte for each of four kinds, in the order of the blueprintKindVisible array.
  server({msgBlueprintVisibility, 1, 0, 0, 1});
  EXPECT_TRUE(blueprintKindVisible[0]);
  EXPECT_FALSE(blueprintKindVisible[1]);
  EXPECT_FALSE(blueprintKindVisible[2]);
  EXPECT_TRUE(blueprintKindVisible[3]);
}

/******************************************************************************/
// Chat and groups

TEST_F(Handlers, ChatLinesAndGroupNamesReachTheChatWindows) {
  chatMessage line;
  line.type = chatMessage::Whisper;
  line.sender = u"Bo";
  line.recipient = u"Ann";
  line.text = u"hi";
  server(Of([&](File& f) { netCodec::writeChat(f, line); }));
  server(Cat({{msgGroupNameCheck}, Text8("Band"), {1}}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"chat Bo>Ann: hi", "group name Band 1"}));
}

TEST_F(Handlers, LeavingTheCurrentGroupFallsBackToTheLocalChannel) {
  // The last byte tells whether the player is the group's captain: 1 for Band, 0 for Choir.
  server(Cat({{msgGroupJoined}, U32(4), Text8("Band"), {1}}));
  server(Cat({{msgGroupJoined}, U32(9), Text8("Choir"), {0}}));
  ASSERT_EQ(chatGroups.elms(), 2);
  EXPECT_TRUE(chatGroups[0].captain);
  CurrentChatGroup = 4;
  Calls.clear();
  // Group 9 is not the one being written to, so just the menu is rebuilt. Leaving group 4, the
  // current one, also switches the channel to 0 with its "local:" prefix. Calls is not cleared in
  // between, hence two menu lines at the end.
  server(Cat({{msgGroupLeave}, U32(9)}));
  EXPECT_EQ(Calls, std::vector<std::string>{"channel menu"});
  server(Cat({{msgGroupLeave}, U32(4)}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"channel menu", "channel menu", "channel 0 local:"}));
  EXPECT_EQ(chatGroups.elms(), 0);
}

/******************************************************************************/
// Quests and characters

TEST_F(Handlers, QuestListRowsShowWhetherTheyAreDeployed) {
  // The byte behind the name decides the last column: 0 shows as "no", 2 as "yes".
  server(Cat({{msgQuest, questSub::questList}, U32(2), U32(31), Text8("Fetch"), {0}, U32(32), Text8("Find"), {2}}));
  EXPECT_EQ(QuestRows, (std::vector<std::string>{"31 Fetch no", "32 Find yes"}));
}

// A count no message can hold: the link's check drops it, and the handlers
// weigh it themselves too (nothing appended, nothing asked for).
TEST_F(Handlers, CountsTheMessageCanNotHoldAreDropped) {
  // Each message claims 4294967295 entries but holds one at most. A loop trusting the count would
  // run far past the end of the message.
  const Bytes quests = Cat({{msgQuest, questSub::questList}, U32(0xFFFFFFFF), U32(31), Text8("Fetch"), {0}});
  const Bytes domes = Cat({{msgDome, domeSub::domeList}, U32(0xFFFFFFFF), Id(7), U32(0)});
  for (const Bytes& b : {quests, domes}) {
    Calls.clear();
    server(b);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].rfind("log World server: dropped a message that does not fit its layout", 0), 0u) << Calls[0];

    Calls.clear();
    MemFile m(b);
    // Goes around the link's check. The position is behind the message byte alone, since these two
    // handlers read the sub type themselves, unlike itemByPeer.
    m.pos(1);
    (b[0] == msgQuest ? questByServer : domeByServer)(m);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_NE(Calls[0].find("longer than its message was dropped"), std::string::npos) << Calls[0];
  }
  EXPECT_TRUE(QuestRows.empty());
  EXPECT_EQ(domeRecords.elms(), 0);
  EXPECT_TRUE(Sent.empty());
}

TEST_F(Handlers, QuestMessagesReachTheCharactersAndTheQuestWindows) {
  struct Case {
    Bytes message;
    std::vector<std::string> calls;
  };
  // Quest add names the quest before the character; quest remove names no character and passes -1.
  // Progress reads as quest 31 from character 3 to 4: it is added to 4 with state 2 and dropped
  // from 3. The dialogue keeps 9 unread bytes (4 + 4 + 1), the log entry 12 (4 + 2 + 2 + 4, as a
  // one-letter text takes two bytes). Completion also removes the quest from the log, which the
  // mere end of a dialogue does not.
  const Case cases[] = {
      {Cat({{msgQuest, questSub::questLoad}, {1, 2, 3}}), {"quest editor 0/3"}},
      {Cat({{msgQuest, questSub::questNameCheck}, Text8("Fetch"), {0}}), {"quest name Fetch 0"}},
      {Cat({{msgQuest, questSub::npcQuestAdd}, U32(31), U32(3), Text8("Fetch")}), {"npc 3 adds quest 31 Fetch state 0"}},
      {Cat({{msgQuest, questSub::npcQuestRemove}, U32(31)}), {"npc -1 drops quest 31"}},
      {Cat({{msgQuest, questSub::questDialogue}, U32(3), U32(31), {1}}), {"quest dialogue 9"}},
      {Cat({{msgQuest, questSub::questLogEntry}, U32(1), Text8("T"), Text8("x"), U32(0)}), {"quest log entry 12"}},
      {Cat({{msgQuest, questSub::questProgress}, U32(31), U32(3), U32(4), Text8("Go on")}),
       {"npc 4 adds quest 31 Go on state 2", "npc 3 drops quest 31"}},
      {Cat({{msgQuest, questSub::questDialogueEnd}, U32(3), U32(31)}), {"npc 3 drops quest 31", "dialogue closed 0"}},
      {Cat({{msgQuest, questSub::questCompleted}, U32(3), U32(31)}),
       {"npc 3 drops quest 31", "dialogue closed 1", "quest log drops 31"}},
  };
  for (const Case& c : cases) {
    Calls.clear();
    server(c.message);
    EXPECT_EQ(Calls, c.calls);
  }
}

TEST_F(Handlers, NpcMessageReachesTheCharacterWithItsCommand) {
  // The byte 3 is the character's number; the 0 and 2 after it are left for the character to read.
  server({msgNpc, 3, 0, 2});
  EXPECT_EQ(Calls, std::vector<std::string>{"npc 3"});
  EXPECT_EQ(NpcCommand, (Bytes{0, 2}));
}

/******************************************************************************/
// Peers and notifications

TEST_F(Handlers, PeersAreNamedByTheirAddress) {
  SockAddr a;
  a.setIPv4Text("10.0.0.2", 4000);
  Bytes address = Of([&](File& f) { a.save(f); });
  // Called directly and without a message byte: the handler reads the address from the start and
  // leaves the two bytes behind it to the avatar seam, which notes "2".
  MemFile join(Cat({address, {9, 9}}));
  peerJoinByServer(join);
  server(Cat({{msgPeerLeave}, address}));
  server(Cat({{msgAppearance}, U32(77), {3, 1, 0, 1, 0}}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"peer joins 10.0.0.2:4000 2", "peer leaves 10.0.0.2:4000", "look 77 3 1 0 1 0"}));
}

TEST_F(Handlers, ANotificationOfALevelRaisesTheLevel) {
  Int saved_level = playerStatistics.level;
  for (Int kind : {5, 13}) {
    notificationRecord n;
    n.title = u"Up";
    n.kind = kind;
    server(Of([&](File& f) {
      f.putByte(msgNotification);
      n.write(f);
    }));
  }
  // Kind 5 raises the level to 5. Kind 13 reaches the window too but leaves the level alone, or it
  // would differ from 5 by now.
  EXPECT_EQ(playerStatistics.level, 5);
  EXPECT_EQ(Calls, (std::vector<std::string>{"notification Up 5", "notification Up 13"}));
  playerStatistics.level = saved_level;
}

/******************************************************************************/
// The game's wiring

// The game's link gets the handlers with the rest of the wiring, and the
// world's creation refuses a base template that does not load (the server
// is then told) instead of ending the program as a required asset would.
TEST_F(Handlers, TheGamesWiringInstallsTheHandlersAndCreatesSafely) {
  // Empties the table of the doubles, so that the checks below can succeed just by what the wiring
  // installs.
  GameItems = GameItemsHook();
  WireGame();
  WireGameItems();
  // The wiring goes to the game's global netClient, not to the link of this fixture.
  EXPECT_EQ(netClient.handlers[msgItem], &itemByServer);
  EXPECT_EQ(netClient.handlers[msgChat], &chatByServer);
  // The NPC messages reach the world's NPCs, the peers' the avatars.
  EXPECT_TRUE(GameItems.npcMessage && GameItems.npcAddQuest && GameItems.npcRemoveQuest);
  EXPECT_TRUE(GameAvatars.peerJoin && GameAvatars.peerLeave && GameAvatars.appearance);
  // The chat's questions of the local player answer false while there is none.
  ASSERT_TRUE(GameAvatars.chatIdentity && GameAvatars.emote && GameAvatars.toggleFlying && GameAvatars.startDancing);
  EXPECT_FALSE(GameAvatars.emote(2));
  EXPECT_FALSE(GameAvatars.startDancing());
  // The own chat lines still name their sender: the account's avatar.
  const Str own = netClient.character.name;
  // A name no other case uses, so the check below can't pass on a leftover. chatIdentity returns
  // false without a local player and still has to fill in the name; the old one is put back
  // afterwards.
  netClient.character.name = u"Newbie7";
  Str name;
  Color colour;
  EXPECT_FALSE(GameAvatars.chatIdentity(name, colour));
  EXPECT_EQ(std::string(Str8(name)()), "Newbie7");
  netClient.character.name = own;
  ASSERT_TRUE(GameItems.createObject);
  Object t;
  Matrix m;
  m.setPos(Vec(0, 0, 0));
  // The id is well formed but no asset stands behind it. The creation must come back with false,
  // which the handlers turn into a failure report.
  EXPECT_FALSE(GameItems.createObject(t, assetIds::contentId("object/not there"), m));
  // TearDown restores the hook tables but not the handlers of netClient, so they are taken out
  // here, and the last two checks confirm it.
  UnwireGame();
  UnwireGameItems();
  EXPECT_EQ(netClient.handlers[msgItem], nullptr);
  EXPECT_EQ(netClient.handlers[msgEmote], nullptr);
}

} // namespace
} // namespace ZR
