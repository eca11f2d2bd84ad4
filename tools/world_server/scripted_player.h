#pragma once
// A scripted player: the client's side of the world-server link, driven by
// code instead of a person. It connects, swaps version and session (and
// sends the session datagram), logs in, makes its avatar when asked, enters
// the world and then behaves as a client there: it sends its state to the
// server by TCP and to each directly linked peer by UDP (enciphered with the
// pair's link key, with a sequence byte), answers pings, probes the peers
// it is introduced to and reports the links that come up, chats, waves and
// dances. It reads everything through the server's codec (GameWire) and
// keeps what it saw for tests to look at.
//
// The local world server runs a few of them as bots walking round the spawn
// (`--bots N`); tests drive them one update at a time. Sends never wait: a
// scripted player may live in the same thread as the server it talks to.

#include <memory>
#include <utility>
#include <vector>

#include "app/connection.h"
#include "app/udp_socket.h"
#include "core/cipher.h"
#include "core/mem_c.h"
#include "tools/world_server/game_wire.h"

namespace ZR {

class ScriptedPlayer {
 public:
  enum class Stage : Byte {
    Offline,     // not connected
    Connecting,  // TCP connect and greetings
    Version,     // msgVersion sent
    Session,     // msgSession sent
    Login,       // keyed: logs in when told to (again after a refusal)
    Avatar,      // the log-in asked for an avatar
    Entry,       // log-in accepted, the LAN address sent
    World,       // in the world
    Failed,      // refused, or the link ended
  };

  // A player the server introduced.
  struct Peer {
    SockAddr address;  // as the server names it
    ULong key = 0;     // address as one number (see EndpointKey in scripted_player.cpp)
    GameWire::PeerIntro intro;
    Cipher1 cipher;  // keyed with the unmasked link key
    SockAddr to;     // where datagrams go: its LAN address when it shares our public IPv4, else its public one
    Bool linked = false;  // the probes met: datagrams flow both ways
    Byte send_sequence = 0, receive_sequence = 0;
    GameWire::PeerState state;  // the last one received either way
    Int states_relayed = 0, states_direct = 0;  // by the server, by UDP
    Int emotes = 0, dances = 0;  // either way
    Byte last_emote = 0;
  };

  // What arrived, for tests.
  struct Seen {
    std::vector<Byte> version_answers;
    std::vector<Byte> login_results;
    UInt kicked_hours = 0;
    Int names_taken = 0;
    Int pings = 0;
    std::vector<Byte> account_results;
    Int statistics_records = 0;
    GameWire::StatisticsRecord statistics{};
    std::vector<GameWire::ChatLine> chat;
    Int joins = 0, leaves = 0;
    Int appearances = 0;
    Bool rejected = false;  // the server's greeting refused us
    // Chat groups: the groups joined (37) and left (40), the name checks'
    // answers (35), the invitations (notifications of kind 13).
    struct Group {
      UInt id = 0;
      Str name;
      Bool captain = false;
    };
    std::vector<Group> groups;
    std::vector<UInt> groups_left;
    std::vector<std::pair<Str, Bool>> group_names;
    struct Invitation {
      UInt group = 0;
      Str title, text;
    };
    std::vector<Invitation> invitations;
    std::vector<std::pair<UInt, UInt>> item_ids;  // our new items: {our key, the server's id}
  };

  Bool greets = false;  // says hello in local chat and waves to every player it meets, once a session
  Bool links = true;    // probes its peers and answers their probes; false leaves all to the server's relay
  Int state_ms = 100;   // in the world, a state this often (0: only sendState)
  Seen seen;

  ScriptedPlayer();
  ~ScriptedPlayer();
  ScriptedPlayer(const ScriptedPlayer&) = delete;
  ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

  // Binds the UDP socket on 127.0.0.1 (a free port: the client's own take
  // 65535 down) and starts the link to a server on loopback. False when the
  // socket can not be had.
  Bool connect(const SockAddr& server);
  void disconnect();
  // Sent once the session is keyed; call again after a refusal.
  void login(const Str& name, const Str& password);
  // Sent when the log-in asks for an avatar (at once when it already has).
  void createAvatar(const Str& name, Flt size, const Vec& colour);
  void walkAround(const Vec& centre, Flt radius, Flt speed);
  void moveTo(const Vec& pos);  // stands there from now on (also when told before entry)

  // One pass: the link, every message and datagram, the state when due.
  void update();

  // In the world.
  void sendState();
  void say(Byte type, const Str& text, const Str& recipient = Str());
  // Chat groups: a line to a group, and the group messages of a client.
  void sayToGroup(UInt group, const Str& text);
  void createGroup(const Str& name);
  void inviteToGroup(UInt group, const Str& player);
  void answerInvitation(UInt group, Bool accepted);
  void leaveGroup(UInt group);
  void emote(Byte emote);
  void dance();
  void setAppearance(const GameWire::Appearance& look);
  // Any message of the caller's own, on the link as it is.
  void send(File& m);

  Stage stage() const { return _stage; }
  const GameWire::NetChar& character() const { return _character; }
  Flt hour() const { return _hour; }
  const GameWire::SessionReply& session() const { return _session; }
  const std::vector<Peer>& peers() const { return _peers; }
  const Peer* peer(const Str& name) const;
  Int udpPort() { return _udp.socket().localPort(); }
  const Vec& pos() const { return _state.pos; }
  void sockets(Memc<Socket>& out);  // to wait on

 private:
  Connection _link;
  UdpSocket _udp;
  std::unique_ptr<Byte[]> _datagram;  // one received datagram
  Stage _stage = Stage::Offline;
  GameWire::SessionReply _session;
  GameWire::NetChar _character;
  Flt _hour = 0;
  GameWire::PeerState _state;
  std::vector<Peer> _peers;
  Memc<SockAddr> _probes;  // senders of probes, met or not
  std::vector<Str> _greeted;  // the players greeted this session: one coming back in range is not again
  Str _name, _password;
  Bool _login_pending = false;
  Str _avatar;
  Flt _avatar_size = 1;
  Vec _avatar_colour{1, 1, 1};
  Bool _avatar_pending = false;
  Bool _walking = false;
  Bool _placed = false;  // moveTo chose the position: entry keeps it
  Vec _centre{0, 0, 0};
  Flt _radius = 1, _speed = 0, _phase = 0;
  UInt _last_state = 0;

  void sendLogin();
  void dispatch(File& m);
  void onSessionReply(File& m);
  void onLoginResult(File& m);
  void onPeerJoin(File& m);
  void onDatagram(const SockAddr& from, const Byte* data, Int size);
  void toPeers(File& m, Bool sequenced);
  Peer* byAddress(const SockAddr& a);
  Peer* bySender(const SockAddr& from);
  void setLinked(Peer& p);
};

} // namespace ZR
