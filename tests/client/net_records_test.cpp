// The network records: their bytes as the messages lay them out, their
// defaults and the cases where reading must not take what the bytes can not
// hold.

#include <gtest/gtest.h>

#include <vector>

#include "client/wire_bytes.h"
#include "core/util.h"
#include "game/client/net_char.h"
#include "game/client/net_records.h"

namespace ZR {
namespace {

using Test::Bytes;
using Test::BytesOf;
using Test::Cat;
using Test::F32;
using Test::U32;
using Test::MemFile;

// The id travels as eight bytes, low byte first: four for gameID, then two for each grid cell.
// 0x12345 leaves as 45 23 and returns as 0x2345, positive because its bit 15 is clear, while FF FF
// returns as -1.
TEST(NetRecords, NetIdWritesGridCellsAsSixteenBitsAndReadsThemSignExtended) {
  netID id;
  id.gameID = 0x01020304;
  id.gridPosX = -1;
  id.gridPosY = 0x12345;  // only the low 16 bits travel
  File f;
  f.writeMem();
  id.write(f);
  EXPECT_EQ(BytesOf(f), (Bytes{4, 3, 2, 1, 0xFF, 0xFF, 0x45, 0x23}));
  netID back;
  // Writing left the position at the end, so the file is rewound before the same bytes are read
  // back.
  f.pos(0);
  back.read(f);
  EXPECT_EQ(back.gameID, 0x01020304u);
  EXPECT_EQ(back.gridPosX, -1);
  EXPECT_EQ(back.gridPosY, 0x2345);
}

TEST(NetRecords, NetIdsAreEqualByGameIdAlone) {
  // b shares only the game id with a, and c only the grid cell, so each comparison isolates one
  // half of the rule.
  netID a{7, 1, 2}, b{7, -5, 9}, c{8, 1, 2};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
}

TEST(NetRecords, ItemDefaults) {
  netItem item;
  EXPECT_EQ(item.id.gameID, 0u);
  EXPECT_EQ(item.pitch, 0.5f);
  EXPECT_EQ(item.volume, 0.5f);
  EXPECT_EQ(item.range, 0.1f);
  EXPECT_EQ(item.automation0.base, 0.5f);
  EXPECT_EQ(item.automation1.points.elms(), 0);
  EXPECT_EQ(item.route.positions.elms(), 0);
  domeRecord dome;
  EXPECT_EQ(dome.health, 672);
  questName row;
  EXPECT_TRUE(Equal(row.deployedText, "no"));
}

// Each writer of netItem over kinds that change what it writes.
TEST(NetRecords, ItemWritersByKind) {
  // One item serves all cases and only its kind changes between them, so any difference in the
  // bytes comes from the kind or the writer called.
  netItem item;
  item.id = {5, 1, -1};
  item.position = Vec(1, 0, -1);
  // Half a turn about y is the byte 128 in the block's move; the ball's move leaves the angles
  // out.
  item.angles = Vec(0, PI, 0);
  item.pitch = 1;
  item.volume = 0;
  // 1.1 is written as 255, the top of the byte, in the range case.
  item.range = 1.1f;
  const Bytes net = {5, 0, 0, 0, 1, 0, 0xFF, 0xFF};
  // Fixed24: 100 + 0x800000 = 80 00 64; 0 = 80 00 00; -100 = 7F FF 9C.
  const Bytes pos = {0x64, 0x00, 0x80, 0x00, 0x00, 0x80, 0x9C, 0xFF, 0x7F};
  struct Case {
    const char* what;
    Int kind;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*write)(const netItem&, File&);
    Bytes bytes;
  } cases[] = {
      {"ball move", netItem::SoundBall, [](const netItem& i, File& f) { i.writeMove(f); },
       Cat({Bytes{18, 13, 8}, net, pos})},
      {"block move adds angles", netItem::SoundBlock, [](const netItem& i, File& f) { i.writeMove(f); },
       Cat({Bytes{18, 13, 9}, net, pos, Bytes{0, 128, 0}})},
      {"ball pitch and volume", netItem::SoundBall, [](const netItem& i, File& f) { i.writePitchVolume(f); },
       Cat({Bytes{18, 14}, net, Bytes{255, 0}})},
      {"a DSP object's pitch and volume: nothing", netItem::Dsp,
       [](const netItem& i, File& f) { i.writePitchVolume(f); }, Bytes{}},
      {"range", netItem::Dsp, [](const netItem& i, File& f) { i.writeRange(f); }, Cat({Bytes{18, 32}, net, Bytes{255}})},
      {"graph 2 carries no graph", netItem::SoundBall, [](const netItem& i, File& f) { i.writeAutomation(2, f); },
       Cat({Bytes{18, 18}, net, Bytes{2}})},
      {"graph 0", netItem::SoundBall, [](const netItem& i, File& f) { i.writeAutomation(0, f); },
       Cat({Bytes{18, 18}, net, Bytes{0, 128, 0}})},
  };
  for (const Case& c : cases) {
    item.kind = c.kind;
    // Each case gets a fresh file, so the DSP case can show that not even the message's leading
    // bytes are written.
    File f;
    f.writeMem();
    c.write(item, f);
    EXPECT_EQ(BytesOf(f), c.bytes) << c.what;
  }
}

TEST(NetRecords, AutomationPointsAreSortedByX) {
  // Base 128, then a count of three (0x42), then x, y byte pairs. 0.8 becomes 204, so the x values
  // arrive as 204, 51, 128 and must come out as 51, 128, 204, each still with its own y: 20
  // belongs to 51.
  MemFile f({128, 0x42, Byte(0.8f * 255 + 0.5f), 10, 51, 20, 128, 30});
  automationGraph g;
  ASSERT_TRUE(g.read(f));
  ASSERT_EQ(g.points.elms(), 3);
  EXPECT_NEAR(g.points[0].x, 0.2f, 1e-6);
  EXPECT_NEAR(g.points[0].y, 20 / 255.f, 1e-6);
  EXPECT_NEAR(g.points[1].x, 128 / 255.f, 1e-6);
  EXPECT_NEAR(g.points[2].x, 204 / 255.f, 1e-6);
  EXPECT_EQ(f.left(), 0);
}

// Counts a message can not hold are refused before anything is taken: read
// on zero fills, a count of 2^31 would loop for minutes.
TEST(NetRecords, CountsBeyondTheBytesLeftChangeNothing) {
  automationGraph g;
  // A point is already there, so a reader that cleared or grew the list before refusing the count
  // would be noticed.
  g.points.New() = Vec2(0.5f, 0.5f);
  MemFile f({0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 1, 2});  // a count of 2^31 - 1
  EXPECT_FALSE(g.read(f));
  EXPECT_EQ(g.points.elms(), 1);
  // Two points need four bytes, one more than is left after the count.
  MemFile two({0, 0x41, 1, 2, 3});  // two points, three bytes
  EXPECT_FALSE(g.read(two));

  soundBallRoute route;
  route.positions.New() = Vec(1, 2, 3);
  // A position takes nine bytes, three for each coordinate, so two need eighteen.
  MemFile r({3, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // two positions, nine bytes
  EXPECT_EQ(route.read(r), -1);
  EXPECT_EQ(route.positions.elms(), 1);
  netItem item;
  // Graph 1 with base 0 and a count of 64 (0x7F) but no bytes behind it: the refusal must come
  // through readAutomation as -1.
  MemFile a({1, 0, 0x7F});
  EXPECT_EQ(item.readAutomation(a), -1);
}

TEST(NetRecords, RouteParts) {
  soundBallRoute route;
  route.positions.New() = Vec(1, 2, 3);
  MemFile unknown({7});
  // read returns the part number it found, even one it does not know, and then leaves the route as
  // it was. -1 is kept for counts that do not fit.
  EXPECT_EQ(route.read(unknown), 7);
  EXPECT_EQ(route.positions.elms(), 1);
  EXPECT_EQ(route.mode, 0);

  MemFile mode({0, 4});
  EXPECT_EQ(route.read(mode), 0);
  EXPECT_EQ(route.mode, 4);
  EXPECT_EQ(route.positions.elms(), 1);  // only part 3 replaces them

  // Part 2 is sixteen bits, low byte first, as a fraction of 65535: FF 7F is 0x7FFF, just under a
  // half.
  MemFile value({2, 0xFF, 0x7F});
  EXPECT_EQ(route.read(value), 2);
  EXPECT_NEAR(route.value, 0x7FFF / 65535.f, 1e-6);

  route.speed = 1;
  route.mode = 2;
  File f;
  f.writeMem();
  route.write(netID{3, 0, 0}, f, soundBallRoute::PartPositions);
  // Two message bytes and the eight of the id come first, then part 3, a count of one (0x40), the
  // coordinates as 100, 200 and 300 above 0x800000, the speed 1 as 255 and the mode. Reading
  // starts at offset 10, on the part number.
  Bytes expected = {18, 16, 3, 0, 0, 0, 0, 0, 0, 0, 3, 0x40, 0x64, 0x00, 0x80, 0xC8, 0x00, 0x80, 0x2C, 0x01, 0x80, 255, 2};
  EXPECT_EQ(BytesOf(f), expected);
  f.pos(10);
  soundBallRoute back;
  EXPECT_EQ(back.read(f), 3);
  ASSERT_EQ(back.positions.elms(), 1);
  EXPECT_EQ(back.positions[0], Vec(1, 2, 3));
  EXPECT_EQ(back.speed, 1);
  EXPECT_EQ(back.mode, 2);
}

TEST(NetRecords, DomeRecordReadsAndCopiesAllButItsFlags) {
  File f;
  f.writeMem();
  // The record is put together field by field, so this sequence pins the order read expects;
  // nothing left over at the end shows that the widths agree too.
  netID{9, 2, 3}.write(f);
  f.putStr(u"Hall").putStr(u"Ann");
  f.put(UInt(44));
  f.putFixed24(1).putFixed24(2).putFixed24(3);
  f.putByte(13);
  f.put(UShort(600));
  f.put(UShort(70));
  f.put(UShort(8));
  f.pos(0);
  domeRecord r;
  r.read(f);
  EXPECT_EQ(f.left(), 0);
  EXPECT_EQ(r.id.gridPosY, 3);
  EXPECT_TRUE(Equal(r.name, "Hall"));
  EXPECT_TRUE(Equal(r.creator, "Ann"));
  EXPECT_EQ(r.ownerID, 44u);
  EXPECT_EQ(r.position, Vec(1, 2, 3));
  EXPECT_EQ(r.zone, 13);
  EXPECT_EQ(r.health, 600);
  EXPECT_EQ(r.likesTotal, 70);
  EXPECT_EQ(r.likesMonth, 8);

  // The likes message runs in the opposite order to the end of the full record, which has health,
  // total, month. Mixing the two up would still read six bytes without complaint.
  MemFile likes({1, 0, 2, 0, 3, 0});  // this month, total, health
  r.readLikes(likes);
  EXPECT_EQ(r.likesMonth, 1);
  EXPECT_EQ(r.likesTotal, 2);
  EXPECT_EQ(r.health, 3);

  domeRecord mine;
  // The flags are set only on the destination, so they stay true only if copyFrom leaves them
  // alone.
  mine.own = mine.liked = true;
  mine.copyFrom(r);
  EXPECT_TRUE(mine.own && mine.liked);
  EXPECT_EQ(mine.ownerID, 44u);
}

// Str counts are the signed VarInt: a positive n is n - 1 with 0x40 set.
TEST(NetRecords, ChatLinesByType) {
  struct Case {
    Int type;
    Bytes bytes;
  } cases[] = {
      {chatMessage::Local, {0, 1, 2, 3, 0x40, 'A', 0x41, 'h', 'i'}},
      {chatMessage::Group, {2, 9, 0, 0, 0, 1, 2, 3, 0x40, 'A', 0x41, 'h', 'i'}},
      {chatMessage::Whisper, {3, 1, 2, 3, 0x40, 'A', 0x40, 'B', 0x41, 'h', 'i'}},
      {chatMessage::System, {4, 0x41, 'h', 'i'}},
      {chatMessage::Error, {5, 0x41, 'h', 'i'}},
  };
  // Every field is filled for every type, so the expected bytes show which ones a type sends: the
  // group only for Group, the recipient only for Whisper, and just the text for System and Error.
  for (const Case& c : cases) {
    chatMessage m;
    m.type = c.type;
    m.group = 9;
    m.colour = Color(1, 2, 3);
    m.sender = u"A";
    m.recipient = u"B";
    m.text = u"hi";
    File f;
    f.writeMem();
    m.write(f);
    EXPECT_EQ(BytesOf(f), c.bytes) << "type " << c.type;
    f.pos(0);
    chatMessage back;
    back.read(f);
    EXPECT_EQ(f.left(), 0);
    EXPECT_TRUE(Equal(back.text, "hi"));
    // A type without a sender sends no colour either, so the reader's blue stays 0.
    EXPECT_EQ(back.colour.b, chatMessage::HasSender(c.type) ? 3 : 0) << "type " << c.type;
  }
}

TEST(NetRecords, NotificationFieldsByKind) {
  struct Case {
    Int kind;
    Int extra;  // bytes after the kind
  } cases[] = {{3, 0}, {13, 4}, {14, 8}, {15, 0}};
  // Value and dome are set for every kind, yet only 13 sends the value (four bytes) and only 14
  // the dome's id (eight). Kinds 3 and 15 send neither, and the reader keeps zeros.
  for (const Case& c : cases) {
    notificationRecord n;
    n.title = u"T";
    n.kind = c.kind;
    n.icon = 2;
    n.value = 77;
    n.dome = netID{5, 0, 0};
    File f;
    f.writeMem();
    n.write(f);
    // The title "T" takes two bytes, its count and one letter; kind and icon take three together.
    EXPECT_EQ(f.size(), 2 + 1 + 2 + c.extra) << "kind " << c.kind;
    f.pos(0);
    notificationRecord back;
    back.read(f);
    EXPECT_EQ(f.left(), 0);
    EXPECT_EQ(back.icon, 2);
    EXPECT_EQ(back.value, c.kind == 13 ? 77u : 0u);
    EXPECT_EQ(back.dome.gameID, c.kind == 14 ? 5u : 0u);
  }
}

TEST(NetRecords, QuestRowShowsWhetherItIsDeployed) {
  // 7 stands for any byte that is neither 0 nor 1: whatever is not zero reads as deployed.
  for (Byte deployed : {0, 1, 7}) {
    MemFile f({4, 0, 0, 0, 0x40, 'Q', deployed});
    questName row;
    row.read(f);
    EXPECT_EQ(row.questID, 4);
    EXPECT_TRUE(Equal(row.deployedText, deployed ? "yes" : "no"));
  }
}

// The world name in the record is the server's text: only a plain folder
// name is looked up.
TEST(NetRecords, OwnAvatarReadsPlainWorldNamesOnly) {
  struct Case {
    const char16_t* world;
    Bool plain;
  } cases[] = {
      {u"World1", true}, {u"", false},        {u"..", false},       {u"a/b", false},
      {u"a\\b", false},  {u"C:x", false},     {u"/etc", false},     {u"\\\\host\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(netChar::PlainWorldName(c.world), c.plain) << Str8(Str(c.world))();

  // 0x49 counts the ten characters of "../outside". Position, name, player id, size and colour
  // follow, and the last five bytes are the appearance: tattoo, three butterflies, bunny.
  MemFile f(Cat({{0x49}, Bytes{'.', '.', '/', 'o', 'u', 't', 's', 'i', 'd', 'e'}, F32(1), F32(2), F32(3),
                 {0x42, 'A', 'n', 'n'}, U32(12), F32(1.5f), F32(0.25f), F32(0.5f), F32(1),
                 {3, 1, 0, 1, 1}}));
  netChar c;
  // A refused world name does not fail the record: world() stays null, but the name's bytes are
  // consumed and the fields behind it are read as usual.
  EXPECT_TRUE(c.read(f));
  EXPECT_EQ(f.left(), 0);
  EXPECT_EQ(c.world(), nullptr);
  EXPECT_EQ(c.pos(), Vec(1, 2, 3));
  EXPECT_TRUE(Equal(c.name, "Ann"));
  EXPECT_EQ(c.playerID, 12u);
  EXPECT_EQ(c.size, 1.5f);
  EXPECT_EQ(c.colour, Vec(0.25f, 0.5f, 1));
  EXPECT_EQ(c.tattoo, 3);
  EXPECT_TRUE(c.butterfly1 && !c.butterfly2 && c.butterfly3 && c.bunny);

  File look;
  look.writeMem();
  c.writeAppearance(look);
  EXPECT_EQ(BytesOf(look), (Bytes{3, 1, 0, 1, 1}));
  File whole;
  whole.writeMem();
  // The world name is passed in, as the record holds no world to take it from; with the same name
  // the writer must give back exactly the bytes that were read.
  c.write(whole, u"../outside");
  EXPECT_EQ(BytesOf(whole), BytesOf(f));
  c.reset();
  EXPECT_EQ(c.playerID, 0u);
}

} // namespace
} // namespace ZR
