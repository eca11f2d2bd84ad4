// The client's readers of the network records: the first byte picks the
// record (netID, automation graph, route part, the item's readers, dome
// record with its partial reads, chat line, notification, quest row, own
// avatar), the rest is what it reads. Counted lists must refuse what the
// bytes can not hold rather than loop on zero-filled reads.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "game/client/net_char.h"
#include "game/client/net_records.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  File f(data + 1, Int(size - 1));
  switch (data[0] % 10) {
    case 0: netID().read(f); break;
    case 1: automationGraph().read(f); break;
    case 2: soundBallRoute().read(f); break;
    case 3: {
      netItem item;
      item.kind = netItem::SoundBall;
      item.readPitchVolume(f);
      item.readDspParams(f);
      item.readRange(f);
      item.readAutomation(f);
    } break;
    case 4: {
      domeRecord r;
      r.read(f);
      r.readLikes(f);
      r.readHealth(f);
      r.readPosition(f);
    } break;
    case 5: chatMessage().read(f); break;
    case 6: notificationRecord().read(f); break;
    case 7: questName().read(f); break;
    case 8: {
      netChar c;
      c.read(f);
      c.setWorld(nullptr, Vec(0, 0, 0));
      Worlds.del();  // one process runs millions of inputs
    } break;
    case 9: {
      netChar c;
      c.readAppearance(f);
    } break;
  }
}

ZR_FUZZ_SEEDS(seeds) {
  auto start = [](File& f, Byte record) {
    f.writeMem();
    f.putByte(record);
  };
  File f;
  start(f, 0);
  netID{7, -1, 3}.write(f);
  seeds.add("net id", f);

  automationGraph g;
  g.points.New() = Vec2(0.8f, 0.1f);
  g.points.New() = Vec2(0.2f, 0.9f);
  start(f, 1);
  g.write(f);
  seeds.add("automation", f);

  soundBallRoute route;
  route.positions.New() = Vec(1, 2, 3);
  route.positions.New() = Vec(-4, 5, 6);
  // The route's part alone: what follows 18, 16 and the netID.
  File only;
  start(only, 2);
  File whole;
  whole.writeMem();
  route.write(netID{1, 0, 0}, whole, soundBallRoute::PartPositions);
  whole.pos(10);
  while (whole.left()) only.putByte(whole.getByte());
  seeds.add("route positions", only);

  netItem item;
  item.kind = netItem::SoundBall;
  File w;
  w.writeMem();
  item.writeDspParams(w);
  start(f, 3);
  f.putSat8(0.5f).putSat8(0.25f);
  w.pos(10);
  while (w.left()) f.putByte(w.getByte());
  f.putSat8(0.3f);
  f.putByte(0);
  g.write(f);
  seeds.add("item", f);

  start(f, 4);
  netID{9, 2, 3}.write(f);
  f.putStr(u"Hall").putStr(u"Ann");
  f.put(UInt(44));
  f.putFixed24(1).putFixed24(2).putFixed24(3);
  f.putByte(13);
  for (UShort v : {600, 70, 8, 1, 2, 3, 5}) f.put(v);
  f.putFixed24(4).putFixed24(5).putFixed24(6);
  seeds.add("dome", f);

  chatMessage chat;
  chat.type = chatMessage::Whisper;
  chat.sender = u"Ann";
  chat.recipient = u"Bo";
  chat.text = u"hello \u00e9";
  start(f, 5);
  chat.write(f);
  seeds.add("whisper", f);

  notificationRecord n;
  n.title = u"Dome";
  n.kind = notificationRecord::DomeNotice;
  n.dome = netID{4, 0, 0};
  start(f, 6);
  n.write(f);
  seeds.add("notification", f);

  start(f, 7);
  f.put(UInt(4));
  f.putStr(u"Quest");
  f.putByte(1);
  seeds.add("quest row", f);

  netChar own;
  own.setWorld(nullptr, Vec(1, 2, 3));
  own.name = u"Ann";
  own.playerID = 12;
  own.size = 1.5f;
  own.tattoo = 3;
  own.bunny = true;
  start(f, 8);
  own.write(f, u"World");
  seeds.add("own avatar", f);
}
