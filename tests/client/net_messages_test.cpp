// The game's messages byte for byte: every message the client writes
// against bytes written out by hand here, and every message the server and
// the peers send checked against its layout, whole, one byte short and one
// byte long. The bytes are spelt out with small helpers of this file, not
// with the engine's File encodings, so that both sides of a fault show.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "client/wire_bytes.h"
#include "core/util.h"
#include "game/client/net_char.h"
#include "game/client/net_messages.h"

namespace ZR {
namespace {

using Test::Bytes;
using Test::BytesOf;
using Test::Cat;
using Test::F32;
using Test::U32;
using Test::MemFile;

// Low byte first, and only the low 16 bits are kept, so a negative coordinate comes out in two's
// complement: UInt(-1) gives 255, 255.
Bytes U16(UInt v) { return {Byte(v), Byte(v >> 8)}; }
// A Str of 8-bit characters: the count n as the signed VarInt (n - 1 with
// 0x40 set; 0 is one zero byte), then the characters.
Bytes S8(const char* text) {
  // The one-byte count has room for 1 to 64 characters: "Ann" starts with 0x42 and 64 characters
  // start with 0x7F. At 65 the value n - 1 runs into the 0x40 bit itself, so longer texts need
  // another helper.
  Int n = Int(std::strlen(text));
  Bytes b{n ? Byte(0x40 | (n - 1)) : Byte(0)};
  b.insert(b.end(), text, text + n);
  return b;
}
// Eight bytes: the game as 32 bits, then x and y as 16 bits each. Net(9, -1, 2) is 9 0 0 0, 255
// 255, 2 0.
Bytes Net(UInt game, Int x, Int y) { return Cat({U32(game), U16(UInt(x)), U16(UInt(y))}); }
// The leading 1 is the address kind for IPv4; the cases below also use 0 for no address and 2 for
// IPv6. The four parts go in reading order but the port goes low byte first, so 9000 (0x2328) ends
// in 0x28, 0x23.
Bytes V4(Byte a, Byte b, Byte c, Byte d, UInt port) { return Cat({Bytes{1, a, b, c, d}, U16(port)}); }
// Fixed24 of a whole number of centimetres.
Bytes F24(Int cm) { return {Byte(cm + 0x800000), Byte((cm + 0x800000) >> 8), Byte((cm + 0x800000) >> 16)}; }

SockAddr Addr4(UInt ip, Int port) { return SockAddr().setIPv4(ip, port); }

/******************************************************************************/
// The client's messages.

struct Written {
  const char* name;
  // Called with an empty memory file; whatever it leaves there is the whole message.
  std::function<void(File&)> write;
  // The complete message expected, id byte included.
  Bytes bytes;
};

// The values are set up first, then listed in a table of writer and expected bytes, then run in
// one loop. The writers hold references to the locals set up here, so those must outlive the loop
// and a change to one of them changes every case that uses it.
TEST(NetMessages, ClientMessagesByteForByte) {
  // Gives each item the same values and lets only the kind differ, so the cases show which fields
  // a kind sends. Pitch 1 and volume 0.2 become the bytes 255 and 51 for a ball; the angles 0, PI
  // / 2 and PI become 0, 64 and 128 for a block, a full turn being 256 steps.
  auto fill = [](netItem& i, Int kind) {
    i.kind = kind;
    // The same numbers as net below, with a negative x to cover the sign.
    i.id = {9, -1, 2};
    i.itemID = 300;
    i.position = Vec(1, 2, -3);
    i.pitch = 1;
    i.volume = 0.2f;
    i.angles = Vec(0, PI / 2, PI);
  };
  netItem ball, block, dsp, graph;
  fill(ball, netItem::SoundBall);
  fill(block, netItem::SoundBlock);
  fill(dsp, netItem::Dsp);
  fill(graph, netItem::SoundBall);
  // The graph case expects 1, 255, 0x40, 51, 255: the graph's number, the base, a count of one
  // point, then that point's x and y. It has an item of its own so that ball stays without points.
  graph.automation1.base = 1;
  graph.automation1.points.New() = Vec2(0.2f, 1);
  // Only the first of the seven parameters is set; the expected bytes rely on the other six being
  // zero in a new netItem.
  dsp.parameters[0] = 1.5f;
  dsp.type = 3;
  // Sent as 16 bits: 0.5 * 65535 is 32767.5, which must round up to 32768. Cutting off the
  // fraction would give 32767 and fail.
  dsp.frequency = 0.5f;
  // Expected as the byte 128, while a plain Sat8 of 0.6 would be 153, so this field has a scale of
  // its own.
  dsp.range = 0.6f;
  netChar look;
  // Tattoo and bunny are the first and last of the five appearance bytes; the three zeros between
  // them are fields left at their defaults.
  look.tattoo = 11;
  look.bunny = true;
  chatMessage whisper;
  whisper.type = chatMessage::Whisper;
  whisper.colour = Color(10, 20, 30);
  whisper.sender = u"Ann";
  // Only the whisper case carries a recipient, between the sender and the text. The global message
  // below has just two zero bytes after its colour, one for the empty sender and one for the empty
  // text.
  whisper.recipient = u"Bo";
  whisper.text = u"h\u00e9";  // one character above 127: all of it in UTF-16
  chatMessage empty;
  empty.type = chatMessage::Global;
  DateTime when;
  // Each part has its own value so that swapped fields show. On the wire the order is second,
  // minute, hour, day, month, then three zero bytes, then the year as 32 bits.
  when.second = 1, when.minute = 2, when.hour = 3, when.day = 4, when.month = 5, when.year = 2026;
  Byte key[32];
  // Rising values, so a key copied from the wrong offset or in the wrong order does not match.
  for (Int i = 0; i < 32; i++) key[i] = Byte(i);
  SockAddr v6;
  // The sixteen address bytes are expected in the order of the text, but the port low byte first:
  // 0x34, 0x12. An assertion, as the IPv6 case means nothing if the text was not parsed.
  ASSERT_TRUE(v6.setIPv6Text("2001:db8::1", 0x1234));
  const Bytes net = Net(9, -1, 2);
  // The position of fill in centimetres. The offset 0x800000 keeps negative values positive: 100
  // is 0x800064, sent as 64 00 80 in hex, and -300 is 0x7FFED4, sent as D4 FE 7F.
  const Bytes pos = Cat({F24(100), F24(200), F24(-300)});
  File stream;
  stream.writeMem();
  // The file is left at its end, not rewound. The quest save case still expects all four bytes,
  // straight after the sub-id and with no length before them.
  stream.put(U32(0xC0FFEE).data(), 4);

  // The first byte is the message id, and in families such as 16, 17, 18 and 45 the second is the
  // sub-id. Missing values differ: entering the world with a null address sends the id alone, an
  // address that is not set adds one zero byte, and a DSP object asked for pitch and volume writes
  // nothing at all.
  const Written cases[] = {
      {"version", [](File& f) { netCodec::writeVersion(f); }, Cat({{0}, U32(1)})},
      {"session", [&](File& f) { netCodec::writeSession(f, 1.5f, when, 50000); },
       Cat({{1}, F32(1.5f), {1, 2, 3, 4, 5, 0, 0, 0}, U32(2026), U32(50000)})},
      {"login 8-bit and empty", [](File& f) { netCodec::writeLogin(f, u"Ann", u""); }, Cat({{3}, S8("Ann"), {0}})},
      {"login UTF-16", [](File& f) { netCodec::writeLogin(f, u"\u0141a", u"x"); },
       Cat({{3}, {0x02, 0x41, 0x01, 'a', 0}, S8("x")})},  // -2 (a negative n is -n, no 0x40): two UTF-16 units
      {"create character", [](File& f) { netCodec::writeCreateCharacter(f, u"Ann", 1, Vec(0.5f, 0.25f, 1)); },
       Cat({{5}, S8("Ann"), F32(1), F32(0.5f), F32(0.25f), F32(1)})},
      {"ping answer", [](File& f) { netCodec::writeEnterWorld(f, nullptr); }, {6}},
      {"enter world, IPv4", [](File& f) { SockAddr a = Addr4(0x0100007F, 9000); netCodec::writeEnterWorld(f, &a); },
       Cat({{6}, V4(127, 0, 0, 1, 9000)})},
      {"enter world, no address", [](File& f) { SockAddr a; netCodec::writeEnterWorld(f, &a); }, {6, 0}},
      {"peer linked, IPv6", [&](File& f) { netCodec::writePeerLinked(f, v6); },
       Cat({{13, 2}, U16(0x1234), {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}})},
      {"chat whisper", [&](File& f) { netCodec::writeChat(f, whisper); },
       Cat({{14, 3, 10, 20, 30}, S8("Ann"), S8("Bo"), {0x02, 'h', 0, 0xE9, 0}})},
      {"chat global, empty", [&](File& f) { netCodec::writeChat(f, empty); }, {14, 1, 0, 0, 0, 0, 0}},
      {"quest list", [](File& f) { netCodec::writeQuestList(f); }, {16, 0}},
      {"quest load", [](File& f) { netCodec::writeQuestLoad(f, 7); }, Cat({{16, 1}, U32(7)})},
      {"quest save", [&](File& f) { netCodec::writeQuestSave(f, stream); }, Cat({{16, 2}, U32(0xC0FFEE)})},
      {"quest name check", [](File& f) { netCodec::writeQuestNameCheck(f, u"Q"); }, Cat({{16, 3}, S8("Q")})},
      {"quest delete", [](File& f) { netCodec::writeQuestDelete(f, 8); }, Cat({{16, 4}, U32(8)})},
      {"quest deploy", [](File& f) { netCodec::writeQuestDeploy(f, 9); }, Cat({{16, 5}, U32(9)})},
      {"quest interact", [](File& f) { netCodec::writeQuestInteract(f, 1, 2, 1); }, Cat({{16, 10}, U32(1), U32(2), {1}})},
      {"quest answer", [](File& f) { netCodec::writeQuestAnswer(f, 1, 2, 3); }, Cat({{16, 16}, U32(1), U32(2), U32(3)})},
      {"dome create", [](File& f) { netCodec::writeDomeCreate(f, u"D", Vec(1, 2, -3), 13); },
       Cat({{17, 0}, S8("D"), F24(100), F24(200), F24(-300), {13}})},
      {"dome like", [&](File& f) { netCodec::writeDomeLike(f, ball.id); }, Cat({{17, 5}, net})},
      {"dome remove", [&](File& f) { netCodec::writeDomeRemove(f, ball.id); }, Cat({{17, 7}, net})},
      {"dome record request", [&](File& f) { netCodec::writeDomeRecordRequest(f, ball.id); }, Cat({{17, 8}, net})},
      {"DSP parameters", [&](File& f) { dsp.writeDspParams(f); },
       Cat({{18, 7}, net, F32(1.5f), U32(0), U32(0), U32(0), U32(0), U32(0), U32(0), {3}, U16(32768)})},
      {"item create", [&](File& f) { netCodec::writeItemCreate(f, dsp); }, Cat({{18, 12}, net, U32(300), pos})},
      {"sound ball create", [&](File& f) { netCodec::writeItemCreate(f, ball); },
       Cat({{18, 12}, net, U32(300), pos, {255, 51}})},
      {"sound block create", [&](File& f) { netCodec::writeItemCreate(f, block); },
       Cat({{18, 12}, net, U32(300), pos, {0, 64, 128}})},
      {"ball move", [&](File& f) { ball.writeMove(f); }, Cat({{18, 13, 8}, net, pos})},
      {"block move", [&](File& f) { block.writeMove(f); }, Cat({{18, 13, 9}, net, pos, {0, 64, 128}})},
      {"pitch and volume as two Sat8", [&](File& f) { ball.writePitchVolume(f); }, Cat({{18, 14}, net, {255, 51}})},
      {"pitch and volume of a DSP object: nothing", [&](File& f) { dsp.writePitchVolume(f); }, {}},
      {"item remove", [&](File& f) { netCodec::writeItemRemove(f, ball.id); }, Cat({{18, 15}, net})},
      {"route part 2 as Sat16", [&](File& f) {
         soundBallRoute r;
         // As 16 bits 0.25 * 65535 is 16383.75, rounded to 16384.
         r.value = 0.25f;
         // The last argument picks the one part of the route to send; its number goes before the
         // value. Part 7 in the next case has no value after it.
         r.write(ball.id, f, 2);
       }, Cat({{18, 16}, net, {2}, U16(16384)})},
      {"route part 7: the part alone", [&](File& f) { soundBallRoute().write(ball.id, f, 7); }, Cat({{18, 16}, net, {7}})},
      {"automation graph 1", [&](File& f) { graph.writeAutomation(1, f); }, Cat({{18, 18}, net, {1, 255, 0x40, 51, 255}})},
      {"paint", [&](File& f) { netCodec::writeSoundBlockPaint(f, ball.id, 44); }, Cat({{18, 19}, net, U32(44)})},
      {"lock", [&](File& f) { netCodec::writeItemLock(f, ball.id, 1); }, Cat({{18, 20}, net, {1}})},
      {"item list request", [](File& f) { netCodec::writeItemListRequest(f); }, {18, 23}},
      {"item create failed", [&](File& f) { netCodec::writeItemCreateFailed(f, ball.id); }, Cat({{18, 24}, net})},
      {"blueprint collect", [](File& f) { netCodec::writeBlueprintCollect(f, 12); }, Cat({{18, 26}, U32(12)})},
      {"range", [&](File& f) { dsp.writeRange(f); }, Cat({{18, 32}, net, {128}})},
      {"emote", [](File& f) { netCodec::writeEmote(f, 3); }, {25, 3}},
      {"statistic", [](File& f) { netCodec::writeStatistic(f, 4, 500); }, Cat({{34, 4}, U32(500)})},
      {"statistic as f32", [](File& f) { netCodec::writeStatisticFlt(f, 2, 10050); }, Cat({{34, 2}, F32(10050)})},
      {"group name check", [](File& f) { netCodec::writeGroupNameCheck(f, u"G"); }, Cat({{35}, S8("G")})},
      {"group create", [](File& f) { netCodec::writeGroupCreate(f, u"G"); }, Cat({{36}, S8("G")})},
      {"group invite", [](File& f) { netCodec::writeGroupInvite(f, 5, u"Bo"); }, Cat({{38}, U32(5), S8("Bo")})},
      {"group invite answer", [](File& f) { netCodec::writeGroupInviteAnswer(f, 5, true); }, Cat({{39}, U32(5), {1}})},
      {"group leave", [](File& f) { netCodec::writeGroupLeave(f, 5); }, Cat({{40}, U32(5)})},
      {"group kick", [](File& f) { netCodec::writeGroupKick(f, 5, u"Bo"); }, Cat({{41}, U32(5), S8("Bo")})},
      {"dance", [](File& f) { netCodec::writeDance(f); }, {43}},
      {"register", [](File& f) { netCodec::writeAccountRegister(f, u"a", u"b", u"c"); },
       Cat({{45, 0}, S8("a"), S8("b"), S8("c")})},
      {"change password", [](File& f) { netCodec::writeAccountChangePassword(f, u"a", u"b", u"c"); },
       Cat({{45, 5}, S8("a"), S8("b"), S8("c")})},
      {"request code", [](File& f) { netCodec::writeAccountRequestCode(f, u"e"); }, Cat({{45, 10}, S8("e")})},
      {"reset password", [](File& f) { netCodec::writeAccountResetPassword(f, u"a", u"b", u"c"); },
       Cat({{45, 13}, S8("a"), S8("b"), S8("c")})},
      {"achievement", [](File& f) { netCodec::writeAchievement(f, 36); }, {46, 36}},
      {"appearance", [&](File& f) { netCodec::writeAppearance(f, look); }, {47, 11, 0, 0, 0, 1}},
      {"session datagram", [&](File& f) { netCodec::writeSessionDatagram(f, Addr4(0x0100007F, 9000), key); },
       Cat({{1}, V4(127, 0, 0, 1, 9000), Bytes(key, key + 32)})},
  };
  // Each case gets a file of its own, and whole byte strings are compared, so a stray byte at the
  // end fails as much as a wrong one. A failure does not stop the cases after it.
  for (const Written& c : cases) {
    File f;
    f.writeMem();
    c.write(f);
    EXPECT_EQ(BytesOf(f), c.bytes) << c.name;
  }
}

/******************************************************************************/
// What the server and the peers send.

struct Received {
  // Decides which checks of the loop below a case gets: Exact is tried whole, one byte short and
  // one byte long, Longer skips the long one, and Any is only tried whole.
  enum Length { Exact, Longer, Any };
  const char* name;
  // Must hold at least the id byte, since the loop cuts one byte off the end.
  Bytes bytes;
  Length length = Exact;  // Longer: ends with "the rest"; Any: the rest is all there is
};

// The statistics record: id, sub-id and 433 bytes, 435 in all. The values count up and start again
// at 0 after 255; here it is the length that has to fit.
Bytes Record433() {
  Bytes b(433);
  for (size_t i = 0; i < b.size(); i++) b[i] = Byte(i);
  return Cat({{34, 0}, b});
}

// Several cases share one id because the layout depends on values inside the message. An item
// create ends after a negative catalogue id, a lock has its fourth byte only when the third is 1,
// and a notification's tail depends on its kind byte. A new branch in a layout needs a case here.
TEST(NetMessages, ServerMessagesFitTheirLayoutsExactly) {
  const Bytes net = Net(9, -1, 2);
  // Round brackets matter: this is 32 bytes of 7, where braces would make the two bytes 32 and 7.
  // The same holds for state.
  const Bytes key(32, 7);
  const Bytes state(15, 1);
  // Counts inside a message must agree with what follows. In "automation 0" the 0x41 stands for
  // two points, so two x and y pairs come after it; the quest list starts with 2 and holds two
  // entries.
  const Received cases[] = {
      {"version answer", {0, 1}},
      {"session, IPv4", Cat({{1}, V4(127, 0, 0, 1, 9000), U32(7000), key})},
      {"session, no address", Cat({{1, 0}, U32(7000), key})},
      {"log-in accepted", {3, 2}},
      {"log-in kicked", Cat({{3, 4}, U32(3)})},
      {"enter world", Cat({{6}, S8("W"), F32(1), F32(2), F32(3), S8("Ann"), U32(5), F32(1), F32(1), F32(0), F32(0),
                           {1, 0, 0, 0, 1}, F32(12)})},
      {"name taken", {9}},
      {"ping", {10}},
      {"relayed state", Cat({{11}, V4(127, 0, 0, 1, 1), state})},
      {"chat local", Cat({{14, 0, 1, 2, 3}, S8("Ann"), S8("hi")})},
      {"chat group", Cat({{14, 2}, U32(4), {1, 2, 3}, S8("Ann"), S8("hi")})},
      {"chat error", Cat({{14, 5}, S8("no")})},
      {"NPC command 0", {15, 3, 0, 2}},
      {"NPC command 1", {15, 3, 1}},
      {"quest list", Cat({{16, 0}, U32(2), U32(1), S8("A"), {0}, U32(2), S8("B"), {1}})},
      {"quest list, none", Cat({{16, 0}, U32(0)})},
      {"quest data", {16, 1, 1, 2, 3}, Received::Any},
      {"quest name check", Cat({{16, 3}, S8("Q"), {1}})},
      {"NPC quest add", Cat({{16, 8}, U32(1), U32(2), S8("Q")})},
      {"NPC quest remove", Cat({{16, 9}, U32(1)})},
      {"quest dialogue", Cat({{16, 11}, U32(1), U32(2), {2}}), Received::Longer},
      {"quest log entry", Cat({{16, 12}, U32(1), S8("T"), S8("x"), U32(4)})},
      {"quest progress", Cat({{16, 14}, U32(1), U32(2), U32(3), S8("x")})},
      {"dialogue end", Cat({{16, 15}, U32(1), U32(2)})},
      {"quest completed", Cat({{16, 18}, U32(1), U32(2)})},
      {"dome rejected", {17, 2}},
      {"unused domes", Cat({{17, 3}, U32(2)})},
      {"dome health", Cat({{17, 4}, net, U16(600)})},
      {"dome like", Cat({{17, 5}, net, U16(1), U16(2), U16(3)})},
      {"dome remove", Cat({{17, 7}, net})},
      {"dome record", Cat({{17, 8}, net, S8("D"), S8("Ann"), U32(4), F24(1), F24(2), F24(3), {13}, U16(600), U16(2), U16(1)})},
      {"dome lists", Cat({{17, 9}, U32(1), net, U32(2), net, net})},
      {"dome spawn", Cat({{17, 10}, net, F24(1), F24(2), F24(3)})},
      {"dome despawn", Cat({{17, 11}, net})},
      {"DSP parameters", Cat({{18, 7}, net, Bytes(28, 0), {3}, U16(1)})},
      {"item create, negative catalogue id", Cat({{18, 12}, U32(UInt(-1))})},
      {"item create, kind 10 or 11", Cat({{18, 12}, U32(4), net})},
      {"item create, blueprint", Cat({{18, 12}, U32(4), net, F24(1), F24(2), F24(3), U32(8), {1}})},
      {"item create, DSP object", Cat({{18, 12}, U32(4), net, F24(1), F24(2), F24(3), {20}, Bytes(12, 0), {1}, U16(9)})},
      {"item create, sound ball", Cat({{18, 12}, U32(4), net, F24(1), F24(2), F24(3), {128, 255}})},
      {"item create, sound block", Cat({{18, 12}, U32(4), net, F24(1), F24(2), F24(3), {1, 2, 3}, U32(40)})},
      {"ball move", Cat({{18, 13, 8}, net, F24(1), F24(2), F24(3)})},
      {"block move", Cat({{18, 13, 9}, net, F24(1), F24(2), F24(3), {1, 2, 3}})},
      {"pitch and volume", Cat({{18, 14}, net, {1, 2}})},
      {"item remove", Cat({{18, 15, 8}, net})},
      {"route part 0", Cat({{18, 16}, net, {0, 1}})},
      {"route part 3", Cat({{18, 16}, net, {3, 0x40}, F24(1), F24(2), F24(3), {255, 1}})},
      {"route part 7", Cat({{18, 16}, net, {7}})},
      {"blueprint state", Cat({{18, 17}, net, {1}})},
      {"automation 0", Cat({{18, 18}, net, {0, 128, 0x41, 204, 1, 51, 2}})},
      {"automation 2: no graph", Cat({{18, 18}, net, {2}})},
      {"paint", Cat({{18, 19}, net, U32(4)})},
      {"lock granted", Cat({{18, 20}, net, {8, 1, 1}})},
      {"lock released: no fourth byte", Cat({{18, 20}, net, {8, 0}})},
      {"blueprint respawn", Cat({{18, 21}, net})},
      {"server id", Cat({{18, 22}, U32(77), net})},
      {"destroy", {18, 27, 9}, Received::Any},
      {"blueprint remove", Cat({{18, 28}, net})},
      {"range", Cat({{18, 32}, net, {9}})},
      {"collection", Cat({{21}, U32(2), {1, 0}})},
      {"peer join", Cat({{22}, V4(127, 0, 0, 1, 1), V4(127, 0, 0, 1, 1), V4(10, 0, 0, 2, 1), U32(5000), key, S8("Bo"),
                         U32(8), {255, 10, 20, 30, 2, 1, 0, 0, 1}})},
      {"peer leave", Cat({{23}, V4(127, 0, 0, 1, 1)})},
      {"reserved", {24, 1, 2, 3}, Received::Any},
      {"relayed emote", Cat({{25}, V4(127, 0, 0, 1, 1), {3}})},
      {"notification, level", Cat({{33}, S8("T"), S8("x"), {1, 5}})},
      {"notification, invitation", Cat({{33}, S8("T"), S8("x"), {1, 13}, U32(4)})},
      {"notification, dome", Cat({{33}, S8("T"), S8("x"), {1, 14}, net})},
      {"statistics record", Record433()},
      {"group name check", Cat({{35}, S8("G"), {1}})},
      {"group joined", Cat({{37}, U32(3), S8("G"), {1}})},
      {"group left", Cat({{40}, U32(3)})},
      {"relayed dance", Cat({{43}, V4(127, 0, 0, 1, 1)})},
      {"blueprint visibility", {44, 1, 0, 1, 0}},
      {"account result", {45, 3}},
      {"appearance", Cat({{47}, U32(8), {11, 1, 0, 0, 1}})},
  };
  for (const Received& c : cases) {
    MemFile m(c.bytes);
    // An empty text means the message fits. The check is asked a second time only when it fails,
    // to print the reason.
    EXPECT_TRUE(Equal(netCodec::serverMessageFault(m), "")) << c.name << ": " << Str8(netCodec::serverMessageFault(m))();
    // The check has to leave the file at its start, so that the message can still be read from its
    // id.
    EXPECT_EQ(m.pos(), 0);
    // When the rest is everything after the id, a shorter or longer message fits as well, so there
    // is nothing more to test.
    if (c.length == Received::Any) continue;
    // One byte is enough to show that the last field is really required; for a message of the id
    // alone this leaves an empty message, which is a fault too.
    Bytes shorter(c.bytes.begin(), c.bytes.end() - 1);
    MemFile s(shorter);
    EXPECT_TRUE(netCodec::serverMessageFault(s).is()) << c.name << " one byte short";
    // The added byte would simply become part of "the rest" and fit.
    if (c.length == Received::Longer) continue;
    MemFile l(Cat({c.bytes, {0}}));
    EXPECT_TRUE(netCodec::serverMessageFault(l).is()) << c.name << " one byte long";
  }
}

// Pins the exact wording, so a changed text must be changed here too. The count case claims 64
// entries (0x7F is 0x40 with 63) with a single byte left, and must be refused for the count itself
// and not for ending early. The kick {3, 4, 0, 0} has two of the four bytes of its hours.
TEST(NetMessages, FaultsSayWhy) {
  struct Case {
    Bytes bytes;
    // An empty text stands for no fault, which an unknown id gives as well; it does not prove that
    // a layout was found.
    const char* why;
  } cases[] = {
      {{}, "an empty message"},
      {{0, 1, 0}, "message 0: 1 bytes more than its layout"},
      {{3, 4, 0, 0}, "message 3: ends early"},
      {{18}, "message 18: ends before its sub-id"},
      {Cat({{18, 16}, Net(1, 0, 0), {3, 0x7F, 0}}), "message 18/16: a count the message can not hold"},
      {{1, 5}, "message 1: an unknown address kind"},
      {{200, 1, 2}, ""},  // unknown ids are ignored whatever they hold
      {{18, 40, 1}, ""},  // so are unknown sub-ids
  };
  for (const Case& c : cases) {
    MemFile m(c.bytes);
    EXPECT_EQ(std::string(Str8(netCodec::serverMessageFault(m))()), c.why);
  }
}

// Peers' datagrams differ from the server's messages of the same id: an emote comes without the
// sender's address that the server's relayed one has, and state and move end in a sequence byte.
TEST(NetMessages, PeerDatagramsFitTheirLayouts) {
  const Bytes net = Net(9, -1, 2);
  struct Case {
    const char* name;
    Bytes bytes;
    // What peerSequenced must answer: true for the state and the move, whose last byte is the
    // sequence byte.
    Bool sequenced;
  } cases[] = {
      {"state and its sequence byte", Cat({{11}, Bytes(15, 1), {4}}), true},
      {"emote", {25, 3}, false},
      {"dance", {43}, false},
      {"DSP parameters", Cat({{18, 7}, net, Bytes(28, 0), {3}, U16(1)}), false},
      {"move and its sequence byte", Cat({{18, 13, 8}, net, F24(1), F24(2), F24(3), {9}}), true},
      {"pitch and volume", Cat({{18, 14}, net, {1, 2}}), false},
      {"route", Cat({{18, 16}, net, {1, 9}}), false},
      {"automation", Cat({{18, 18}, net, {1, 128, 0}}), false},
      {"paint", Cat({{18, 19}, net, U32(4)}), false},
      {"lock", Cat({{18, 20}, net, {8, 1, 0}}), false},
      {"range", Cat({{18, 32}, net, {9}}), false},
  };
  for (const Case& c : cases) {
    MemFile m(c.bytes);
    EXPECT_TRUE(Equal(netCodec::peerMessageFault(m), "")) << c.name << ": " << Str8(netCodec::peerMessageFault(m))();
    // The sequence byte is part of the layout too, so the cut below takes it away and must be
    // noticed.
    EXPECT_EQ(netCodec::peerSequenced(m), c.sequenced) << c.name;
    // Cutting the dance leaves no bytes at all, which must be a fault here as well.
    MemFile s(Bytes(c.bytes.begin(), c.bytes.end() - 1));
    EXPECT_TRUE(netCodec::peerMessageFault(s).is()) << c.name << " one byte short";
    MemFile l(Cat({c.bytes, {0}}));
    EXPECT_TRUE(netCodec::peerMessageFault(l).is()) << c.name << " one byte long";
  }
  // What only the server may say does not fit from a peer.
  for (Bytes b : {Bytes{3, 2}, Cat({{18, 12}, U32(UInt(-1))}), Bytes{10}}) {
    // All three fit as server messages: a log-in answer, an item create and a ping. From a peer an
    // id or sub-id without a layout is a fault, where the server check lets unknown ones pass.
    MemFile m(b);
    EXPECT_TRUE(netCodec::peerMessageFault(m).is()) << int(b[0]);
  }
}

// Each check finds a message's layout by its id and sub-id in one look-up:
// every layout listed is found by its own id and sub-id, and every other
// pair of the 256 ids and the sub-ids -1 (none) to 255 finds nothing, nor
// does a sub-id outside them.
TEST(NetMessages, LayoutLookUpFindsEveryListedLayoutAndNothingElse) {
  // Lets the same checks run on both tables, each with its own look-up function.
  struct Table {
    const char* name;
    std::span<const netCodec::messageLayout> layouts;
    // Returns a pointer into the listed layouts, or null when the pair is not listed; sub is -1
    // for a message without a sub-id.
    const netCodec::messageLayout* (*find)(Byte id, Int sub);
  } tables[] = {
      {"server", netCodec::serverLayouts(), netCodec::findServerLayout},
      {"peer", netCodec::peerLayouts(), netCodec::findPeerLayout},
  };
  for (const Table& t : tables) {
    // With an empty table the loops below would pass without having checked a thing.
    ASSERT_FALSE(t.layouts.empty()) << t.name;
    // Has to be a reference: the test compares addresses, and a copy of the layout would have
    // another one.
    for (const netCodec::messageLayout& l : t.layouts)
      EXPECT_EQ(t.find(l.id, l.sub), &l) << t.name << " " << int(l.id) << "/" << l.sub;
    // Counts the hits over all 256 * 257 = 65792 pairs.
    size_t found = 0;
    for (Int id = 0; id < 256; id++)
      for (Int sub = -1; sub < 256; sub++)
        if (const netCodec::messageLayout* l = t.find(Byte(id), sub)) {
          found++;
          // A hit must carry the pair that was asked for, so an entry reached through a
          // neighbour's place shows up here.
          EXPECT_TRUE(l->id == id && l->sub == sub) << t.name << " " << id << "/" << sub << " found " << int(l->id) << "/" << l->sub;
        }
    // A pair listed twice gives one hit but adds two to the size, so the numbers would differ.
    EXPECT_EQ(found, t.layouts.size()) << t.name;  // so each id and sub-id is listed once
    // The sub-id is an Int, so values that do not fit a byte can be asked for. They must give null
    // and not be cut down, which would turn 256 into 0 and 1000 into 232.
    for (Int sub : {-2, 256, 1000}) EXPECT_EQ(t.find(msgItem, sub), nullptr) << t.name << " sub-id " << sub;
  }
  // A few by hand: a message without a sub-id, one with, an id listed only
  // with sub-ids asked without one, and an id the server never sends.
  EXPECT_STREQ(netCodec::findServerLayout(msgBlueprintVisibility, -1)->fields, "1111");
  // The same message has two layouts: the peer's "M1" is the server's "M" with one more byte, the
  // sequence byte.
  EXPECT_STREQ(netCodec::findServerLayout(msgItem, itemSub::itemMove)->fields, "M");
  EXPECT_STREQ(netCodec::findPeerLayout(msgItem, itemSub::itemMove)->fields, "M1");
  EXPECT_EQ(netCodec::findServerLayout(msgItem, -1), nullptr);
  EXPECT_EQ(netCodec::findServerLayout(200, -1), nullptr);
  EXPECT_EQ(netCodec::findPeerLayout(msgLogin, -1), nullptr);
}

// The server's records that the link reads, read back to their values.
TEST(NetMessages, ServerRecordsReadBack) {
  Bytes key(32);
  // 100 to 131, so neither zeros nor a shifted copy can pass for the key.
  for (Int i = 0; i < 32; i++) key[size_t(i)] = Byte(100 + i);
  // Starts after the id byte: these readers expect it to have been taken already.
  MemFile session(Cat({V4(10, 1, 2, 3, 4567), U32(7000), key}));
  netCodec::sessionReply r;
  r.read(session);
  // The first part, 10, is the lowest byte: 0x0A, then 1, 2 and 3 above it.
  EXPECT_EQ(r.publicAddress.ipv4(), 0x0302010Au);
  EXPECT_EQ(r.publicAddress.port(), 4567);
  EXPECT_EQ(r.udpPort, 7000u);
  EXPECT_EQ(Bytes(r.key, r.key + 32), key);
  // Nothing may be left over, which shows that the reader takes exactly the record.
  EXPECT_EQ(session.left(), 0);

  struct Case {
    Bytes bytes;
    Byte result;
    // On the wire only after result 4; for the other results the reader must leave it 0 and read
    // no further than the one byte.
    UInt hours;
  } logins[] = {{{0}, 0, 0}, {{2}, 2, 0}, {Cat({{4}, U32(3)}), 4, 3}, {{6}, 6, 0}};
  for (const Case& c : logins) {
    MemFile m(c.bytes);
    // A new reply for each case, so hours from the kicked one can not carry over into the next.
    netCodec::loginReply l;
    l.read(m);
    EXPECT_EQ(l.result, c.result);
    EXPECT_EQ(l.hours, c.hours);
    EXPECT_EQ(m.left(), 0);
  }

  // Graph 0, base 128, then 0x42 for three points as x and y pairs. The x values are deliberately
  // out of order, and y numbers the points 1, 2, 3 as sent.
  MemFile graph(Cat({{0, 128, 0x42, 204, 1, 51, 2, 128, 3}}));  // 0.8, 0.2, 0.5
  netItem item;
  EXPECT_EQ(item.readAutomation(graph), 0);
  // An assertion, since the lines below index three points.
  ASSERT_EQ(item.automation0.points.elms(), 3);
  // Reading sorts the points by x: 0.2, 0.5, 0.8, so the y values come out as 2, 3, 1.
  EXPECT_FLOAT_EQ(item.automation0.points[0].y, 2 / 255.f);
  EXPECT_FLOAT_EQ(item.automation0.points[1].y, 3 / 255.f);
  EXPECT_FLOAT_EQ(item.automation0.points[2].y, 1 / 255.f);
}

} // namespace
} // namespace ZR
