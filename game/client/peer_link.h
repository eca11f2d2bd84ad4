#pragma once
// The peer link: direct UDP between this client and the clients of the
// players near it. The world server introduces each peer (msgPeerJoin) with
// its addresses and a link key; both clients then send each other one empty
// datagram (a probe, which also opens a way through address translation),
// and the first probe that meets a known peer brings the link up. From then
// on avatar states, emotes, dances and item edits go to the server by TCP
// and to every linked peer by UDP, enciphered with the pair's key.
//
// A datagram carries exactly one message, as the server stream would: id,
// sub-id (group 18), payload; a sequenced one (an avatar's state, an item's
// move) one byte more, its number (peer_wire.h). The whole datagram is
// enciphered with the peer's cipher from stream position 0. An empty
// datagram is a probe. A message longer than 65,535 bytes goes nowhere.
//
// `peerAddresses` maps each UDP source address to the peer it belongs to.
// Only a probe makes an entry; datagrams with data only look one up, and are
// dropped unless it names a peer. Entries that name no peer (probes from
// strangers, or from a peer not yet introduced, which `link` then finds at
// once) are kept for the 1,024 newest senders: without a bound anyone could
// grow the map with a datagram per port. A peer's destruction removes every
// entry that names it, for a peer reached on two addresses leaves two.
//
// `peers` is the map of introduced peers, keyed by the net address the
// server names them by; its elements are the peer avatars, which derive
// from `peerLink`. It is walked from its last element to its first.
//
//   peerLink         one peer's link state
//   peerAddressMap   source addresses to peers, the unclaimed ones bounded
//   peerList         the link's view of `peers`
//   peerNetwork      probes, datagrams, sending; the link's peer seam

#include <type_traits>

#include "core/cipher.h"
#include "core/map.h"
#include "game/client/peer_wire.h"

class netClientClass;
class peerNetwork;

/******************************************************************************/
// One introduced peer's link. Not copied: `peerAddresses` points at it.
class peerLink {
 public:
  ZR::Bool linked = false;       // the probes met; only linked peers get datagrams
  ZR::SockAddr publicAddress;    // as the internet sees the peer
  ZR::SockAddr lanAddress;       // in its own network, with the introduced port
  ZR::Bool useLan = false;       // datagrams go to lanAddress: the peer shares our public IPv4 address
  ZR::Cipher1 cipher;            // the pair's link key, both ways
  ZR::Byte sendSequence = 0;     // last number sent to the peer
  ZR::Byte receiveSequence = 0;  // last number accepted from it
  ZR::Str name;
  ZR::UInt peerId = 0;           // the server's number for the peer

  peerLink() = default;
  ~peerLink();  // every peerAddresses entry naming this peer goes
  peerLink(const peerLink&) = delete;
  peerLink& operator=(const peerLink&) = delete;

  // Takes the introduction's link fields (the look is the avatar's), logs
  // the meeting and links.
  void introduce(peerNetwork& network, const peerIntroduction& intro);
  // Probes the peer at the address it is reached on; when its own probe
  // came first, the link is up at once.
  void link();
  void setLinked();  // linked, and the server told (msgPeerLinked)

  const ZR::SockAddr& address() const { return useLan ? lanAddress : publicAddress; }
  peerNetwork* network() const { return _network; }

 private:
  friend class peerNetwork;
  peerNetwork* _network = nullptr;

  ZR::Bool sharesOurPublicAddress() const;
};

/******************************************************************************/
// UDP source addresses to the peers they belong to.
class peerAddressMap {
 public:
  static constexpr ZR::Int MaxUnclaimed = 1024;  // entries naming no peer

  peerAddressMap();

  // The entry's peer; null when there is none or it names no peer. Never creates.
  peerLink* find(const ZR::SockAddr& from);
  ZR::Bool contains(const ZR::SockAddr& from);
  // A probe's entry, made when missing; a new one counts as unclaimed, and
  // past the bound the oldest unclaimed entry goes.
  peerLink*& entry(const ZR::SockAddr& from);
  // The entry of from (which exists) names p from now on.
  void claim(const ZR::SockAddr& from, peerLink& p);
  void removePeer(const peerLink* p);  // every entry naming p
  void clear();

  ZR::Int elms() const { return _map.elms(); }
  ZR::Int unclaimed() const { return _unclaimed.elms(); }

 private:
  struct Entry {
    peerLink* peer = nullptr;
  };
  ZR::Map<ZR::SockAddr, Entry> _map;
  ZR::Memc<ZR::SockAddr> _unclaimed;  // oldest first
};

/******************************************************************************/
// What the link sees of `peers`: the owner's map of peer avatars, whatever
// their type, as peerLinks. The owner attaches it and detaches (or empties
// it) before the network goes.
class peerList {
 public:
  template <typename PEER> void attach(ZR::Map<ZR::SockAddr, PEER>& map) {
    static_assert(std::is_base_of_v<peerLink, PEER>, "a peer avatar derives from peerLink");
    _map = &map;
    _of = [](ZR::Ptr element) -> peerLink* { return static_cast<PEER*>(element); };
  }
  void detach() { _map = nullptr; }
  ZR::Bool attached() const { return _map != nullptr; }

  ZR::Int elms() const { return _map ? _map->elms() : 0; }
  peerLink& operator[](ZR::Int i) const { return *_of((*_map)[i]); }
  peerLink* find(const ZR::SockAddr& address) const;  // by the net address the server names it by
  void lock() {
    if (_map) _map->lock();
  }
  void unlock() {
    if (_map) _map->unlock();
  }

 private:
  ZR::_Map* _map = nullptr;
  peerLink* (*_of)(ZR::Ptr element) = nullptr;
};

/******************************************************************************/
// What the peer avatars do with what their peers send, by UDP or relayed
// by the server for a peer not linked yet. Null: nothing.
struct peerEvents {
  void (*state)(peerLink& from, const peerState& state) = nullptr;  // a newer state
  void (*emote)(peerLink& from, ZR::Byte emote) = nullptr;
  void (*dance)(peerLink& from) = nullptr;
  // An item message of group 18 (an item move only when newer), m after its sub-id.
  void (*item)(peerLink& from, ZR::Byte sub, ZR::File& m) = nullptr;
};

class peerNetwork {
 public:
  peerAddressMap peerAddresses;
  peerList peers;
  peerEvents events;

  explicit peerNetwork(netClientClass& link) : _link(link) {}
  ~peerNetwork();  // the peers still attached forget it
  peerNetwork(const peerNetwork&) = delete;
  peerNetwork& operator=(const peerNetwork&) = delete;

  // Joins the network to its link: probes and datagrams come here, and the
  // server's relayed states, emotes and dances (after the sender's net
  // address) go to the peer it names.
  void install();
  netClientClass& link() const { return _link; }

  // The message (from its start) to the server, then to every linked peer,
  // the last first; with its next sequence number per peer when sequenced.
  // False, and nothing sent, past 65,535 bytes.
  ZR::Bool sendToServerAndPeers(ZR::File& message, ZR::Bool sequenced);

  // What the link hands over: an empty datagram, the cipher of a sender,
  // a linked peer's deciphered message that fits its layout.
  void probe(const ZR::SockAddr& from);
  ZR::Cipher* cipherOf(const ZR::SockAddr& from);
  void datagram(const ZR::SockAddr& from, ZR::File& m);

 private:
  netClientClass& _link;
  static peerNetwork* _installed;  // the one the link's handler table reaches

  static void relayed(ZR::File& m);  // a handler of the link
  void deliver(peerLink& p, ZR::Byte id, ZR::File& m);  // m after the id
};

// The game's peers, on the game's link.
extern peerNetwork peerNet;
