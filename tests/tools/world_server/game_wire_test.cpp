// The server's codec: the strict check of client messages over a sample of
// every layout, and records against their bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "tools/world_server/accounts.h"
#include "tools/world_server/game_wire.h"

using namespace ZR;
using namespace ZR::GameWire;

namespace {

using Bytes = std::vector<Byte>;

Bytes BytesOf(File& f) {
  Bytes b(size_t(f.size()));
  f.pos(0);
  f.get(b.data(), Int(b.size()));
  f.pos(0);
  return b;
}

Str FaultOf(const Bytes& b) {
  File f(b.data(), Int(b.size()));
  return ClientMessageFault(f);
}

std::string Text(const Str& s) { return Str8(s)(); }

} // namespace

// Every layout a client may send, in every alternative, is sound as our
// writer makes it; a byte less is a fault, and so is a byte more (0xEE:
// no address kind, no flag, no count), except where the layout ends in the
// free quest stream, or where the sound-ball and sound-block forms of an
// item's creation are one byte apart: there the catalogue item, of the
// other form's kind, is at fault.
TEST(GameWire, EveryClientLayoutIsExactlyAsLongAsItsFields) {
  ASSERT_GT(ClientSampleCount, 40);
  for (Int i = 0; i < ClientSampleCount; i++) {
    File f;
    Str name = ClientSample(i, f);
    SCOPED_TRACE(Text(name));
    Bytes b = BytesOf(f);
    EXPECT_EQ(Text(FaultOf(b)), "");
    if (Text(name) == "msgQuest/2") continue;
    Bytes shorter(b.begin(), b.end() - 1);
    if (!shorter.empty()) {  // a message of only its id has nothing to cut
      EXPECT_NE(Text(FaultOf(shorter)), "") << "one byte short";
    }
    Bytes longer = b;
    longer.push_back(0xEE);
    EXPECT_NE(Text(FaultOf(longer)), "") << "one byte long";
  }
}

TEST(GameWire, FaultsNameTheMessageAndWhatIsWrong) {
  File str;
  str.writeMem();
  str.putStr(u"hi");
  Bytes hi = BytesOf(str);
  // A new item (18/12: netID, catalogue id, position, its kind's form) and
  // a paint (18/19: netID, catalogue id); catalogue item 3 is a sound.
  auto item = [](UInt catalogue, Bytes form) {
    Bytes b = {18, 12, 4, 0, 0, 0, 0, 0, 0, 0};
    for (Int i = 0; i < 4; i++) b.push_back(Byte(catalogue >> (8 * i)));
    b.insert(b.end(), 9, 0x80);
    b.insert(b.end(), form.begin(), form.end());
    return b;
  };
  auto paint = [](UInt catalogue) {
    Bytes b = {18, 19, 0, 16, 0, 0, 0, 0, 0, 0};
    for (Int i = 0; i < 4; i++) b.push_back(Byte(catalogue >> (8 * i)));
    return b;
  };
  struct Case {
    const char* name;
    Bytes message;
    const char* fault;
  } cases[] = {
      {"empty", {}, "an empty message"},
      {"sub-id missing", {16}, "msgQuest: ends before its sub-id"},
      {"route part 4", {18, 16, 1, 0, 0, 0, 0, 0, 0, 0, 4}, "msgItem/16: route part 4 is out of range 0..3"},
      {"route count beyond the message", {18, 16, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "msgItem/16: route position count 2 does not fit the message"},
      {"negative automation count", {18, 18, 1, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0x01}, "msgItem/18: automation point count -1 does not fit the message"},
      {"unknown statistic", {34, 3, 0, 0, 0, 0}, "msgStatistics: statistic 3 is unknown"},
      {"address kind 3", {13, 3}, "msgPeerLinked: address kind 3 is unknown"},
      {"a whisper without its recipient", {14, 3, 1, 2, 3, hi[0], hi[1], hi[2]}, "msgChat: a text runs past the end"},
      {"a new item the catalogue does not hold", item(665, {128, 128}), "msgItem/12: no catalogue item 665"},
      {"a sound in a DSP object's form", item(3, {}), "msgItem/12: catalogue item 3 is not of kind 7"},
      {"a sound in a sound block's form", item(3, {1, 2, 3}), "msgItem/12: catalogue item 3 is not of kind 9"},
      {"a new item too short for any form", item(3, {1}), "msgItem/12: ends early"},
      {"paint the catalogue does not hold", paint(665), "msgItem/19: no catalogue item 665"},
      {"paint of the largest id", paint(0xFFFFFFFF), "msgItem/19: no catalogue item 4294967295"},
      {"paint with a sound", paint(3), "msgItem/19: catalogue item 3 is not of kind 10"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Text(FaultOf(k.message)), k.fault);
  }
}

// Records against the bytes the message tables give.
TEST(GameWire, RecordsWriteTheirLayouts) {
  File f;
  f.writeMem();
  PeerState s;
  s.pos = Vec(1, -2, 0.5f);
  s.a0 = PI;  // half a turn
  s.move = 1;
  s.air = 0.5f;
  s.write(f);
  EXPECT_EQ(BytesOf(f), (Bytes{0x64, 0, 0x80, 0x38, 0xFF, 0x7F, 0x32, 0, 0x80, 128, 0, 0, 255, 0, 128}));

  ChatLine group;
  group.type = ChatGroup;
  group.group = 0x01020304;
  group.red = 9;
  group.sender = u"(g) Ann";
  group.text = u"x";
  PutChat(f, group);
  Bytes b = BytesOf(f);
  ASSERT_GE(b.size(), 9u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 9), (Bytes{14, 2, 4, 3, 2, 1, 9, 0, 0}));
  ChatLine system;
  system.type = ChatSystem;
  system.red = 9;  // not written: a system line has no colour and no sender
  system.sender = u"nobody";
  system.text = u"";
  PutChat(f, system);
  EXPECT_EQ(BytesOf(f), (Bytes{14, 4, 0}));
  ChatLine back;
  f.pos(1);
  back.read(f);
  EXPECT_EQ(back.type, ChatSystem);
  EXPECT_FALSE(back.sender.is());

  StatisticsRecord r;
  std::memset(&r, 0, sizeof(r));
  r.level = 5;
  r.counters[11] = 0x0A0B0C0D;
  r.dates[36] = RecordDate{1, 2, 3, 4, 5, 2026};
  PutStatisticsRecord(f, r);
  b = BytesOf(f);
  ASSERT_EQ(b.size(), 2u + 433u);
  EXPECT_EQ(b[0], 34);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2 + 38], 5);
  EXPECT_EQ(Bytes(b.begin() + 2 + 52 + 44, b.begin() + 2 + 52 + 48), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
  EXPECT_EQ(Bytes(b.end() - 9, b.end()), (Bytes{1, 2, 3, 4, 5, 0xEA, 0x07, 0, 0}));

  // The session reply: the address (kind 1, 7 bytes), the server's UDP port, the key.
  SessionReply reply;
  reply.public_address.setIPv4(0x0100007F, 0x1234);
  reply.udp_port = 0x5678;
  for (Int i = 0; i < KeySize; i++) reply.key[i] = Byte(i);
  PutSessionReply(f, reply);
  b = BytesOf(f);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{1, 1, 127, 0, 0, 1, 0x34, 0x12, 0x78, 0x56, 0, 0}));
  EXPECT_EQ(b[12 + 31], 31);
}

TEST(Accounts, SeedsAndTheirFaults) {
  struct Case {
    const char* name;
    const char* tree;
    const char* error;  // "" for none
    Int accounts;
  } cases[] = {
      {"two accounts",
       "account={name=Ann password=`a b` avatar=Ann collected=`0  2`}\naccount={name=Bo password=x kick=3 banned=1 items=3}\n",
       "", 2},
      {"no password", "account={name=Ann}\n", "an account in the accounts file lacks its name or password", 0},
      {"a name twice", "account={name=Ann password=x}\naccount={name=ann password=y}\n",
       "the account \"ann\" is empty or given twice", 1},
      {"an avatar twice", "account={name=Ann password=x avatar=Zed}\naccount={name=Bo password=y avatar=zed}\n",
       "the avatar \"zed\" is empty or given twice", 2},
      {"an item it does not hold", "account={name=Ann password=x items=4 collected=`1 4`}\n",
       "the account \"Ann\" collects item 4, which it does not hold", 1},
      {"a month past December", "account={name=Ann password=x achieved=`3@2016/3/7 4@2016/13/7`}\n",
       "the account \"Ann\" has an achievement that does not read: 3@2016/3/7 4@2016/13/7", 1},
      {"an achievement past the last", "account={name=Ann password=x achieved=`37@2016/3/7`}\n",
       "the account \"Ann\" has an achievement that does not read: 37@2016/3/7", 1},
      {"a date without its day", "account={name=Ann password=x achieved=`3@2016/3`}\n",
       "the account \"Ann\" has an achievement that does not read: 3@2016/3", 1},
  };
  std::string file = testing::TempDir() + "zr_world_server_seeds.txt";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(k.tree, f);
    std::fclose(f);
    Accounts accounts;
    Str error;
    EXPECT_EQ(accounts.loadSeeds(FromUtf8(file.c_str()), error), !*k.error);
    EXPECT_EQ(Text(error), k.error);
    EXPECT_EQ(accounts.count(), k.accounts);
  }
  Accounts accounts;
  Str error;
  std::remove(file.c_str());
  EXPECT_FALSE(accounts.loadSeeds(FromUtf8(file.c_str()), error));
  EXPECT_TRUE(error.is());

  // What the first case gave.
  FILE* f = std::fopen(file.c_str(), "w");
  std::fputs(cases[0].tree, f);
  std::fclose(f);
  ASSERT_TRUE(accounts.loadSeeds(FromUtf8(file.c_str()), error));
  std::remove(file.c_str());
  Account* ann = accounts.find(u"ANN");
  ASSERT_TRUE(ann);
  EXPECT_EQ(Text(ann->password), "a b");
  EXPECT_TRUE(ann->has_avatar);
  EXPECT_EQ(ann->avatar.player_id, 1u);
  EXPECT_EQ(ann->statistics.level, Accounts::NewAccountLevel);
  ASSERT_EQ(ann->collection.size(), 665u);  // the catalogue's items, those given owned
  EXPECT_EQ(std::count(ann->collection.begin(), ann->collection.end(), 1), 2);
  EXPECT_EQ(ann->collection[0] + ann->collection[2], 2);
  Account* bo = accounts.find(u"Bo");
  ASSERT_TRUE(bo);
  EXPECT_EQ(bo->kicked_hours, 3u);
  EXPECT_TRUE(bo->banned);
  EXPECT_FALSE(bo->has_avatar);
  EXPECT_EQ(bo->collection, (std::vector<Byte>{1, 1, 1}));  // every item owned
  EXPECT_EQ(accounts.findAvatar(u"ann"), ann);
}
