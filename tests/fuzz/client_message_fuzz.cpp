// Every server message through the client's dispatcher: the layout check,
// then the link's own answers (version, session, log-in, entry, name taken,
// ping, accounts) and the game's handlers (chat, groups, domes, items,
// quests, characters, peers, notifications, collection). The first byte
// picks the link's state (online or awaiting the log-in); the rest is a run
// of messages, each after a two-byte length, so that one message can act
// on what an earlier one left (dome records, chat groups). Nothing is
// connected, so what the link and the handlers send goes nowhere. Entries
// of the table no handler fills read their whole message.
#include "fuzz/fuzz.h"

#include <functional>
#include <vector>

#include "core/file.h"
#include "fuzz/net_handler_doubles.h"
#include "game/client/net_client.h"
#include "game/client/net_handlers.h"
#include "game/client/net_messages.h"

using namespace ZR;

namespace {

using Bytes = std::vector<Byte>;

// Each input gets its own client link, whose handler table is filled before the login call and
// before the first message is handled. The messages then go one by one through link.handle,
// sharing the link's state and whatever the handlers keep outside it. That outside state is
// cleared only after the link is gone, so a message can build on earlier ones of its own input.
// The seeds use the same framing, a state byte and then length-prefixed messages, built partly
// from raw bytes and partly with the game's own record writers.
void ReadAll(File& m) {
  while (m.left() > 0) m.getByte();
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  // The state byte is read without a further check, so an empty input must stop here.
  if (!size) return;
  {
    // The inner scope ends the link's life before the handler state and the worlds are cleared
    // below.
    netClientClass link;
    // This has to come before installNetHandlers, which replaces the entries it has handlers for;
    // in the other order ReadAll would overwrite them.
    for (netHandler& h : link.handlers) h = ReadAll;
    installNetHandlers(link);
    Fuzz::InstallHandlerDoubles();
    link.hooks.log = [](const Str&) {};
    link.login(u"Fuzz", u"pw");
    // An odd first byte feeds in a session reply right after login, ahead of the input's own
    // messages.
    if (data[0] & 1) {
      // Awaiting the log-in: what the session reply leaves.
      File m;
      m.writeMem();
      m.putByte(msgSession);
      m.putByte(0);
      m.put(UInt(7000));
      Byte key[netCodec::KeySize] = {};
      m.put(key, netCodec::KeySize);
      link.handle(m);
    }
    // Both length bytes must be present, so a single byte left at the end is ignored. A length of
    // zero still hands over an empty message, and the loop ends because every pass moves at least
    // two bytes on.
    for (size_t at = 1; at + 2 <= size;) {
      // The low byte comes first: 0x2C, 0x01 gives 0x2C + 256 = 300.
      size_t n = data[at] | size_t(data[at + 1]) << 8;
      at += 2;
      // A length beyond the input is cut to what is left: with size 10 and at 3, a stated 500
      // becomes 7. The subtraction can't wrap, since the loop condition keeps at within size.
      if (n > size - at) n = size - at;
      File m(data + at, Int(n));
      link.handle(m);
      at += n;
    }
    // The character must let go of its world here, while the link still exists and before Worlds
    // is deleted below.
    link.character.setWorld(nullptr, Vec(0, 0, 0));
  }
  Fuzz::ResetHandlerState();
  Worlds.del();  // one process runs millions of inputs
}

ZR_FUZZ_SEEDS(seeds) {
  // Frames the messages the way the target reads them. The length has two bytes, low one first, so
  // a message of 435 bytes gets 0xB3, 0x01, and one above 65535 bytes would get a wrong length.
  auto add = [&](const char* name, Byte state, const std::vector<Bytes>& messages) {
    Bytes b{state};
    for (const Bytes& m : messages) {
      b.push_back(Byte(m.size()));
      b.push_back(Byte(m.size() >> 8));
      b.insert(b.end(), m.begin(), m.end());
    }
    seeds.add(name, b);
  };
  // Writing leaves the position at the end, so it goes back to 0 before the whole content is
  // copied out.
  auto bytes = [](File& f) {
    Bytes b(size_t(f.size()));
    f.pos(0);
    f.get(b.data(), Int(b.size()));
    return b;
  };
  // One memory file serves many messages: writeMem starts each afresh, and bytes must have copied
  // the last one out by then.
  File f;
  f.writeMem();
  f.putByte(msgEnterWorld);
  netChar own;
  own.setWorld(nullptr, Vec(128, 3, 128));
  own.name = u"Ann";
  own.playerID = 5;
  own.size = 1;
  own.butterfly1 = true;
  own.write(f, u"World");
  f.put(12.5f);
  Bytes enter = bytes(f);
  // State 1 makes the target supply the session reply first, so the log-in answer arrives while
  // the link waits for it.
  add("log-in accepted, then entry", 1, {{msgLogin, 2}, enter, {msgPing}});
  add("kicked", 1, {{msgLogin, 4, 3, 0, 0, 0}});
  add("version answers", 0, {{msgVersion, 1}, {msgVersion, 0}});
  add("name taken and accounts", 0, {{msgNameTaken}, {msgAccount, 3}, {msgAccount, 17}});

  f.writeMem();
  f.putByte(msgItem);
  f.putByte(18);
  netID{7, -1, 2}.write(f);
  f.putByte(0);
  automationGraph g;
  g.points.New() = Vec2(0.8f, 0.2f);
  g.write(f);
  Bytes automation = bytes(f);
  f.writeMem();
  f.putByte(msgChat);
  chatMessage line;
  line.type = chatMessage::Whisper;
  line.sender = u"Bo";
  line.text = u"hi";
  line.write(f);
  Bytes chat = bytes(f);
  f.writeMem();
  f.putByte(msgNotification);
  notificationRecord n;
  n.kind = notificationRecord::DomeNotice;
  n.title = u"Dome";
  n.write(f);
  Bytes notification = bytes(f);
  // Parentheses make this 435 bytes of value 1; the first two are then replaced by the id and a
  // zero, leaving a body of 433 ones.
  Bytes record(2 + 433, 1);
  record[0] = msgStatistics;
  record[1] = 0;
  add("handled elsewhere", 0, {automation, chat, notification, record, {msgNpc, 3, 0, 2}, {msgQuest, 1, 9, 9}});

  // The handlers' messages, from our writers, each through a chain of fields.
  struct W {
    File f;
    // The default of -1 means that no second byte is written, which leaves 0 usable as a real
    // sub-message number.
    W(Byte id, Int sub = -1) {
      f.writeMem();
      f.putByte(id);
      if (sub >= 0) f.putByte(Byte(sub));
    }
    W& u8(Byte v) { f.putByte(v); return *this; }
    W& u16(UShort v) { f.put(v); return *this; }
    W& u32(UInt v) { f.put(v); return *this; }
    W& f32(Flt v) { f.put(v); return *this; }
    W& text(const Str& v) { f.putStr(v); return *this; }
    W& id(const netID& v) { v.write(f); return *this; }
    W& at(Vec v) { f.putFixed24(v.x).putFixed24(v.y).putFixed24(v.z); return *this; }
    W& sat8(Flt v) { f.putSat8(v); return *this; }
    W& sat16(Flt v) { f.putSat16(v); return *this; }
    W& angle8(Flt v) { f.putAngle8(v); return *this; }
    // Returns a copy, so the bytes outlive the temporary W they were built in.
    Bytes done() {
      Bytes b(size_t(f.size()));
      f.pos(0);
      f.get(b.data(), Int(b.size()));
      return b;
    }
  };
  // No id byte is put here: the writer passed in supplies the whole message. Sharing f between
  // calls works because each result is copied out before the next call starts.
  auto message = [&](const std::function<void(File&)>& write) {
    f.writeMem();
    write(f);
    return bytes(f);
  };
  netID dome{7, -1, 2};
  // Only the owner varies, so the seed sends the same dome twice, first with owner 5 and then with
  // 6.
  auto dome_record = [&](UInt owner) {
    return W(msgDome, domeSub::domeRecord).id(dome).text(u"Hall").text(u"Ann").u32(owner).at(Vec(1, 2, 3)).u8(4).u16(600).u16(2).u16(1).done();
  };
  // The order matters: the records come before the messages that name the dome, and the removal
  // follows them.
  add("domes", 0,
      {W(msgDome, domeSub::domeList).u32(1).id(dome).u32(1).id(dome).done(), dome_record(5), dome_record(6),
       W(msgDome, domeSub::domeLike).id(dome).u16(1).u16(2).u16(3).done(), W(msgDome, domeSub::domeHealth).id(dome).u16(9).done(),
       W(msgDome, domeSub::domeSpawn).id(dome).at(Vec(1, 2, 3)).done(), W(msgDome, domeSub::domeDespawn).id(dome).done(),
       W(msgDome, domeSub::domeRemove).id(dome).done(), W(msgDome, domeSub::domeRejected).done(),
       W(msgDome, domeSub::domeUnusedCount).u32(3).done()});
  // All three items carry the same id, so edits meant for different kinds of item address one and
  // the same item.
  netItem ball, block, dsp;
  ball.kind = netItem::SoundBall;
  ball.id = {8, 1, 1};
  ball.route.positions.New() = Vec(1, 2, 3);
  block.kind = netItem::SoundBlock;
  block.id = ball.id;
  dsp.kind = netItem::Dsp;
  dsp.id = ball.id;
  add("item edits", 0,
      {message([&](File& m) { ball.writeMove(m); }), message([&](File& m) { block.writeMove(m); }),
       message([&](File& m) { ball.writePitchVolume(m); }), message([&](File& m) { dsp.writeDspParams(m); }),
       message([&](File& m) { dsp.writeRange(m); }), message([&](File& m) { ball.route.write(ball.id, m, 0); }),
       message([&](File& m) { ball.route.write(ball.id, m, 3); }), message([&](File& m) { ball.writeAutomation(0, m); }),
       message([&](File& m) { netCodec::writeSoundBlockPaint(m, block.id, 601); }),
       W(msgItem, itemSub::itemLock).id(ball.id).u8(8).u8(1).u8(1).done(), W(msgItem, itemSub::itemLock).id(ball.id).u8(9).u8(0).done()});
  // Item creation: catalogue items 0 (a sound), 205 (a shape), 654 (a
  // filter), 664 (a blueprint), 653 (the dome) with their kinds' fields.
  auto create = [&](W&& w, UInt item) -> W& { return w.u32(item).id(ball.id).at(Vec(1, 2, 3)); };
  // create returns a reference to a temporary W, which lives until the end of the full expression;
  // done copies the bytes before that.
  add("item creation", 0,
      {create(W(msgItem, itemSub::itemCreate), 0).sat8(0.5f).sat8(1).done(),
       create(W(msgItem, itemSub::itemCreate), 205).angle8(1).angle8(2).angle8(3).u32(601).done(),
       create(W(msgItem, itemSub::itemCreate), 654).sat8(0.2f).f32(1).f32(2).f32(3).u8(4).sat16(0.5f).done(),
       create(W(msgItem, itemSub::itemCreate), 664).u32(41).u8(1).done(),
       W(msgItem, itemSub::itemCreate).u32(653).id(ball.id).done(), W(msgItem, itemSub::itemRemove).u8(8).id(ball.id).done(),
       W(msgItem, itemSub::blueprintState).id(ball.id).u8(1).done(), W(msgItem, itemSub::blueprintRespawn).id(ball.id).done(),
       W(msgItem, itemSub::blueprintRemove).id(ball.id).done(), W(msgItem, itemSub::itemServerID).u32(3).id(ball.id).done(),
       W(msgItem, itemSub::itemDestroy).done(), W(msgBlueprintVisibility).u8(1).u8(0).u8(1).u8(0).done()});
  // The item count is followed by one byte per catalogue item, alternating 0 and 1, so the length
  // follows catalogue::Items.
  W collection(msgCollection);
  collection.u32(catalogue::Items);
  for (Int i = 0; i < catalogue::Items; i++) collection.u8(Byte(i & 1));
  add("collection", 0, {collection.done()});
  W leave(msgPeerLeave);
  // W has no field method for an address, so it is saved straight into the file behind the id
  // byte.
  SockAddr().setIPv4(0x0100007F, 4000).save(leave.f);
  add("chat groups and peers", 0,
      {W(msgGroupJoined).u32(4).text(u"Band").u8(1).done(), W(msgGroupNameCheck).text(u"Band").u8(0).done(),
       W(msgGroupLeave).u32(4).done(), leave.done(), W(msgAppearance).u32(9).u8(3).u8(1).u8(0).u8(1).u8(0).done()});
  // Apart from the name check, every message here carries quest number 31, so the later ones refer
  // to the quest the list brought.
  add("quests", 0,
      {W(msgQuest, questSub::questList).u32(1).u32(31).text(u"Fetch").u8(1).done(),
       W(msgQuest, questSub::questNameCheck).text(u"Fetch").u8(1).done(),
       W(msgQuest, questSub::npcQuestAdd).u32(31).u32(3).text(u"Fetch").done(), W(msgQuest, questSub::npcQuestRemove).u32(31).done(),
       W(msgQuest, questSub::questProgress).u32(31).u32(3).u32(4).text(u"On").done(),
       W(msgQuest, questSub::questDialogueEnd).u32(3).u32(31).done(), W(msgQuest, questSub::questCompleted).u32(3).u32(31).done()});
}
