// The server's introductions and partings of peers through the client's
// dispatcher: the layout check of msgPeerJoin and msgPeerLeave, then the
// reading of the introduction (the link key unmasked with the session key),
// the peer's link to the addresses it names, the states, emotes and dances
// the server relays to the peer it names, and its removal. The input is
// a run of messages, each after a two-byte length. Nothing is bound or
// connected: the probes to the named addresses go nowhere.
#include "fuzz/fuzz.h"

#include <vector>

#include "core/file.h"
#include "game/client/net_client.h"
#include "game/client/peer_link.h"
#include "game/client/peer_motion.h"
#include "tools/world_server/game_wire.h"

using namespace ZR;

namespace {

struct FuzzPeer : peerLink {};
peerMotion Motion;

struct Network {
  netClientClass link;
  peerNetwork net{link};
  Map<SockAddr, FuzzPeer> peers{Compare};

  Network() {
    link.hooks.log = [](const Str&) {};
    link.publicAddress.setIPv4(0x0100007F, 4000);
    for (Int i = 0; i < peerIntroduction::KeySize; i++) link.sessionCipher.key()[i] = Byte(i * 11 + 5);
    net.install();
    net.peers.attach(peers);
    net.events.state = [](peerLink&, const peerState& s) { Motion.take(s); };
    link.handlers[msgPeerJoin] = [](File& m) {
      SockAddr address;
      address.load(m);
      peerIntroduction intro;
      intro.read(m, This->link.sessionCipher.key());
      This->peers(address).introduce(This->net, intro);
    };
    link.handlers[msgPeerLeave] = [](File& m) {
      SockAddr address;
      address.load(m);
      This->peers.removeKey(address);
    };
  }
  static Network* This;
};
Network* Network::This = nullptr;

} // namespace

ZR_FUZZ_TARGET(data, size) {
  static Network n;
  Network::This = &n;
  for (size_t at = 0; at + 2 <= size;) {
    size_t len = data[at] | size_t(data[at + 1]) << 8;
    at += 2;
    if (len > size - at) len = size - at;
    File m(data + at, Int(len));
    n.link.handle(m);
    // A probe from every address a peer names, as its client would send.
    for (Int i = n.peers.elms() - 1; i >= 0; i--) {
      n.link.datagram(n.peers[i].publicAddress, nullptr, 0);
      n.link.datagram(n.peers[i].lanAddress, nullptr, 0);
    }
    at += len;
  }
  n.peers.clear();
  n.net.peerAddresses.clear();
}

ZR_FUZZ_SEEDS(seeds) {
  using namespace GameWire;
  auto framed = [](File& all, File& m) {
    Int n = Int(m.size());
    all.putByte(Byte(n));
    all.putByte(Byte(n >> 8));
    m.pos(0);
    std::vector<Byte> b(static_cast<size_t>(n));
    m.get(b.data(), n);
    all.put(b.data(), n);
  };
  PeerIntro intro;
  intro.public_address.setIPv4(0x0100007F, 5000);
  intro.lan_address.setIPv4(0x0201A8C0, 1);
  intro.lan_port = 5001;
  for (Int i = 0; i < KeySize; i++) intro.masked_key[i] = Byte(i);
  intro.avatar.name = u"Bea";
  intro.avatar.player_id = 2;
  intro.avatar.look.bunny = true;
  File join, leave, all;
  PutPeerJoin(join, intro.public_address, intro);
  PutPeerLeave(leave, intro.public_address);
  all.writeMem();
  framed(all, join);
  seeds.add("join", all);
  File relays, state, emote, dance;
  relays.writeMem();
  framed(relays, join);
  PeerState s;
  s.pos = Vec(1, 2, 3);
  PutRelayedState(state, intro.public_address, s);
  PutRelayedEmote(emote, intro.public_address, 4);
  PutRelayedDance(dance, intro.public_address);
  framed(relays, state);
  framed(relays, emote);
  framed(relays, dance);
  seeds.add("join_relays", relays);
  framed(all, leave);
  seeds.add("join_leave", all);
  PeerIntro v6 = intro;
  v6.public_address.setIPv6Text("100::2", 6000);
  v6.avatar.name = u"Cal";
  File join_v6, both;
  PutPeerJoin(join_v6, v6.public_address, v6);
  both.writeMem();
  framed(both, join);
  framed(both, join_v6);
  seeds.add("two_peers", both);
}
