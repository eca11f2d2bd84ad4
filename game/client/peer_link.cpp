// The peer link.
//
//   peerLink         introduction, probe, link
//   peerAddressMap   entries and the bound on unclaimed ones
//   peerNetwork      the seam, probes, datagrams, sending

#include "game/client/peer_link.h"
#include "core/global_order.h"

#include <cstring>

#include "game/client/net_client.h"
#include "game/client/net_messages.h"

using namespace ZR;

peerNetwork peerNet ZR_GLOBAL(PeerNetwork)(netClient);
ZR_GLOBAL_MARK(PeerNetwork);

/******************************************************************************/
// peerLink

peerLink::~peerLink() {
  if (_network) _network->peerAddresses.removePeer(this);
}

// The IPv4 forms compare: a mapped address gives its IPv4 part, ::1 gives
// 127.0.0.1, any other IPv6 address 0, so two such count as one.
Bool peerLink::sharesOurPublicAddress() const { return publicAddress.ipv4() == _network->link().publicAddress.ipv4(); }

void peerLink::introduce(peerNetwork& network, const peerIntroduction& intro) {
  _network = &network;
  publicAddress = intro.publicAddress;
  lanAddress = intro.lanAddress;
  std::memcpy(cipher.key(), intro.key, peerIntroduction::KeySize);
  name = intro.name;
  peerId = intro.peerId;
  if (publicAddress.valid()) useLan = sharesOurPublicAddress();
  network.link().log(Str("Connected with peer ") + name + " on address " + address().asText());
  link();
}

void peerLink::link() {
  if (!_network || !publicAddress.valid()) return;
  useLan = sharesOurPublicAddress();
  _network->link().udp.send(address(), nullptr, 0);
  peerAddressMap& addresses = _network->peerAddresses;
  for (const SockAddr* a : {&publicAddress, &lanAddress})
    if (addresses.contains(*a)) {
      addresses.claim(*a, *this);
      setLinked();
      return;
    }
}

void peerLink::setLinked() {
  linked = true;
  if (!_network) return;
  File m;
  m.writeMem();
  netCodec::writePeerLinked(m, publicAddress);
  _network->link().send(m);
}

/******************************************************************************/
// peerAddressMap

peerAddressMap::peerAddressMap() : _map(Compare) {}

peerLink* peerAddressMap::find(const SockAddr& from) {
  Entry* e = _map.find(from);
  return e ? e->peer : nullptr;
}

Bool peerAddressMap::contains(const SockAddr& from) { return _map.find(from) != nullptr; }

peerLink*& peerAddressMap::entry(const SockAddr& from) {
  if (Entry* e = _map.find(from)) return e->peer;
  Entry& made = _map(from);
  _unclaimed.New() = from;
  while (_unclaimed.elms() > MaxUnclaimed) {
    SockAddr oldest = _unclaimed.first();
    _unclaimed.remove(0, true);
    _map.removeKey(oldest);
  }
  return made.peer;
}

void peerAddressMap::claim(const SockAddr& from, peerLink& p) {
  Entry* e = _map.find(from);
  if (!e) return;
  if (!e->peer)
    for (Int i = _unclaimed.elms() - 1; i >= 0; i--)
      if (!Compare(_unclaimed[i], from)) {
        _unclaimed.remove(i, true);
        break;
      }
  e->peer = &p;
}

void peerAddressMap::removePeer(const peerLink* p) {
  _map.lock();
  for (Int i = _map.elms() - 1; i >= 0; i--)
    if (_map[i].peer == p) _map.remove(i);
  _map.unlock();
}

void peerAddressMap::clear() {
  _map.clear();
  _unclaimed.clear();
}

/******************************************************************************/
// peerList

peerLink* peerList::find(const SockAddr& address) const {
  Ptr element = _map ? _map->find(&address) : nullptr;
  return element ? _of(element) : nullptr;
}

/******************************************************************************/
// peerNetwork

peerNetwork::~peerNetwork() {
  if (_installed == this) _installed = nullptr;
  for (Int i = peers.elms() - 1; i >= 0; i--)
    if (peers[i]._network == this) peers[i]._network = nullptr;
}

void peerNetwork::install() {
  netPeerLink& seam = _link.peerLink;
  seam.user = this;
  seam.probe = [](Ptr user, const SockAddr& from) { static_cast<peerNetwork*>(user)->probe(from); };
  seam.cipherOf = [](Ptr user, const SockAddr& from) { return static_cast<peerNetwork*>(user)->cipherOf(from); };
  seam.datagram = [](Ptr user, const SockAddr& from, File& m) { static_cast<peerNetwork*>(user)->datagram(from, m); };
  // The handler table has no user: the relays reach the network through the
  // link they came on, which is this network's alone.
  _installed = this;
  for (Byte id : {msgPeerState, msgEmote, msgDance}) _link.handlers[id] = &relayed;
}

peerNetwork* peerNetwork::_installed = nullptr;

// A message the server relays: the sender's net address, then what the
// sender sent without its id.
void peerNetwork::relayed(File& m) {
  m.pos(0);
  Byte id = m.getByte();
  SockAddr address;
  address.load(m);
  if (peerLink* p = _installed ? _installed->peers.find(address) : nullptr) _installed->deliver(*p, id, m);
}

// An element of peers (the last found first) naming the sender claims an
// entry naming none; an entry already naming a peer stays as it is. So a
// probe that came before the introduction is matched by the next one.
void peerNetwork::probe(const SockAddr& from) {
  peerLink*& entry = peerAddresses.entry(from);
  if (entry) return;
  peers.lock();
  for (Int i = peers.elms() - 1; i >= 0; i--) {
    peerLink& p = peers[i];
    if (Compare(p.publicAddress, from) && Compare(p.lanAddress, from)) continue;
    peerAddresses.claim(from, p);
    p.setLinked();
    break;
  }
  peers.unlock();
}

Cipher* peerNetwork::cipherOf(const SockAddr& from) {
  peerLink* p = peerAddresses.find(from);
  return p ? &p->cipher : nullptr;
}

// A sequenced message is acted on only when its last byte is newer than the
// last number accepted from that peer; its reader ignores that byte.
void peerNetwork::datagram(const SockAddr& from, File& m) {
  peerLink* p = peerAddresses.find(from);
  if (!p) return;
  if (netCodec::peerSequenced(m)) {
    m.pos(m.size() - 1);
    Byte sequence = m.getByte();
    if (!isNewerSequence(p->receiveSequence, sequence)) return;
  }
  m.pos(0);
  Byte id = m.getByte();
  deliver(*p, id, m);
}

void peerNetwork::deliver(peerLink& p, Byte id, File& m) {
  switch (id) {
    case msgPeerState: {
      peerState s;
      s.read(m);
      if (events.state) events.state(p, s);
    } break;
    case msgEmote: {
      Byte emote = m.getByte();
      if (events.emote) events.emote(p, emote);
    } break;
    case msgDance:
      if (events.dance) events.dance(p);
      break;
    case msgItem: {
      Byte sub = m.getByte();
      if (events.item) events.item(p, sub, m);
    } break;
  }
}

Bool peerNetwork::sendToServerAndPeers(File& message, Bool sequenced) {
  static thread_local Byte bytes[UdpSocket::MaxDatagram];
  Long size = message.size();
  if (size > UdpSocket::MaxDatagram - 1) return false;
  _link.send(message);
  message.pos(0);
  message.get(bytes, Int(size));
  for (Int i = peers.elms() - 1; i >= 0; i--) {
    peerLink& p = peers[i];
    if (!p.linked) continue;
    Int n = Int(size);
    if (sequenced) bytes[n++] = ++p.sendSequence;
    _link.udp.send(p.address(), bytes, n, &p.cipher);
  }
  return true;
}
