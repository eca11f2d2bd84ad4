// Every server message through the client's dispatcher: the layout check,
// then the link's own answers (version, session, log-in, entry, name taken,
// ping, accounts) and the handler table. The first byte picks the link's
// state (online or awaiting the log-in); the rest is a run of messages,
// each after a two-byte length. Nothing is connected, so what the link
// sends goes nowhere. The handler table's entries read their whole message,
// as the handlers will, so that a message the check passed is read to its
// end.
#include "fuzz/fuzz.h"

#include <vector>

#include "core/file.h"
#include "game/client/net_client.h"
#include "game/client/net_messages.h"

using namespace ZR;

namespace {

using Bytes = std::vector<Byte>;

void ReadAll(File& m) {
  while (m.left() > 0) m.getByte();
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  {
    netClientClass link;
    for (netHandler& h : link.handlers) h = ReadAll;
    link.hooks.log = [](const Str&) {};
    link.login(u"Fuzz", u"pw");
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
    for (size_t at = 1; at + 2 <= size;) {
      size_t n = data[at] | size_t(data[at + 1]) << 8;
      at += 2;
      if (n > size - at) n = size - at;
      File m(data + at, Int(n));
      link.handle(m);
      at += n;
    }
    link.character.setWorld(nullptr, Vec(0, 0, 0));
  }
  Worlds.del();  // one process runs millions of inputs
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const char* name, Byte state, const std::vector<Bytes>& messages) {
    Bytes b{state};
    for (const Bytes& m : messages) {
      b.push_back(Byte(m.size()));
      b.push_back(Byte(m.size() >> 8));
      b.insert(b.end(), m.begin(), m.end());
    }
    seeds.add(name, b);
  };
  auto bytes = [](File& f) {
    Bytes b(size_t(f.size()));
    f.pos(0);
    f.get(b.data(), Int(b.size()));
    return b;
  };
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
  Bytes record(2 + 433, 1);
  record[0] = msgStatistics;
  record[1] = 0;
  add("handled elsewhere", 0, {automation, chat, notification, record, {msgNpc, 3, 0, 2}, {msgQuest, 1, 9, 9}});
}
