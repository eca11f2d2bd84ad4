// The peer link's datagrams as the client's frame reads them: the sender's
// entry, the peer's cipher, the layout of the peers' messages, the sequence
// test and the dispatch to the peer avatars, whose stand-ins read what they
// are given (a state into the smoothing, an item message to its end).
//
// One peer is linked at two addresses (public and LAN); a third address
// belongs to nobody. Byte 0 picks the sender, byte 1 the last sequence
// number accepted from the peer; the rest is one datagram in plain text,
// enciphered here with the peer's key, so that the fuzzer reaches every id
// and sub-id. Nothing is bound or connected: what the link sends goes nowhere.
#include "fuzz/fuzz.h"

#include <vector>

#include "core/file.h"
#include "game/client/net_client.h"
#include "game/client/net_messages.h"
#include "game/client/net_records.h"
#include "game/client/peer_link.h"
#include "game/client/peer_motion.h"

using namespace ZR;

namespace {

struct FuzzPeer : peerLink {
  peerMotion motion;
};

const SockAddr Public = SockAddr().setIPv4(0x0A00000A, 4000);
const SockAddr Lan = SockAddr().setIPv4(0x0201A8C0, 5000);
const SockAddr Stranger = SockAddr().setIPv4(0x0100007F, 6000);

struct Network {
  netClientClass link;
  peerNetwork net{link};
  Map<SockAddr, FuzzPeer> peers{Compare};
  FuzzPeer* peer = nullptr;

  Network() {
    link.hooks.log = [](const Str&) {};
    net.install();
    net.peers.attach(peers);
    peerIntroduction intro;
    intro.publicAddress = Public;
    intro.lanAddress = Lan;
    for (Int i = 0; i < peerIntroduction::KeySize; i++) intro.key[i] = Byte(i * 29 + 3);
    intro.name = "Bea";
    peer = &peers(Public);
    peer->introduce(net, intro);
    link.datagram(Public, nullptr, 0);
    link.datagram(Lan, nullptr, 0);
    net.events.state = [](peerLink& p, const peerState& s) { static_cast<FuzzPeer&>(p).motion.take(s); };
    net.events.item = [](peerLink&, Byte, File& m) {
      while (m.left() > 0) m.getByte();
    };
  }
};

} // namespace

ZR_FUZZ_TARGET(data, size) {
  static Network n;
  if (size < 2) return;
  const SockAddr& from = data[0] % 3 == 0 ? Public : data[0] % 3 == 1 ? Lan : Stranger;
  n.peer->receiveSequence = data[1];
  std::vector<Byte> d(data + 2, data + size);
  n.peer->cipher.encrypt(d.data(), d.data(), Int(d.size()), 0);
  n.link.datagram(from, d.data(), Int(d.size()));
  n.peer->motion.update();
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const char* name, Byte sender, Byte last, void (*write)(File&)) {
    File f;
    f.writeMem();
    f.putByte(sender);
    f.putByte(last);
    write(f);
    seeds.add(name, f);
  };
  static netItem item;
  item.id.gameID = 7;
  item.kind = netItem::SoundBlock;
  item.position = Vec(1, 2, 3);
  item.route.positions.New() = Vec(4, 5, 6);
  add("state", 0, 10, [](File& f) {
    peerState s;
    s.pos = Vec(1, 2, 3);
    s.move = 1;
    f.putByte(msgPeerState);
    s.write(f);
    f.putByte(11);
  });
  add("state_wrapped_lan", 1, 250, [](File& f) {
    f.putByte(msgPeerState);
    peerState().write(f);
    f.putByte(3);
  });
  add("emote", 0, 0, [](File& f) { netCodec::writeEmote(f, 3); });
  add("dance", 1, 0, [](File& f) { netCodec::writeDance(f); });
  add("move", 0, 0, [](File& f) {
    item.writeMove(f);
    f.putByte(1);
  });
  add("dsp", 0, 0, [](File& f) { item.writeDspParams(f); });
  add("range", 0, 0, [](File& f) { item.writeRange(f); });
  add("automation", 0, 0, [](File& f) { item.writeAutomation(1, f); });
  add("route", 0, 0, [](File& f) { item.route.write(item.id, f, soundBallRoute::PartPositions); });
  add("stranger", 2, 0, [](File& f) { netCodec::writeEmote(f, 1); });
  add("probe", 0, 0, [](File&) {});
}
