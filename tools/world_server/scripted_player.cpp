// A scripted player.
//
//   Link         connecting, sending, the pass
//   Messages     what the server sends
//   Peers        introductions, probes, datagrams
//   Acting       states, walking, chat, emotes

#include "tools/world_server/scripted_player.h"

#include <algorithm>
#include <cstring>

#include "core/file.h"
#include "core/time.h"
#include "math/scalar.h"

namespace ZR {

using namespace GameWire;

/******************************************************************************/
// Link.

ScriptedPlayer::ScriptedPlayer() : _datagram(new Byte[UdpSocket::MaxDatagram]) {}

// Runs the same teardown as an explicit disconnect, which can be repeated without harm.
ScriptedPlayer::~ScriptedPlayer() { disconnect(); }

// Starts the link and returns without waiting for it; update() carries the stages on from there. A
// log-in or avatar asked for before this call stays pending, because disconnect() leaves those
// fields alone. What was already sent is not repeated on a new connection: login() has to be
// called again.
Bool ScriptedPlayer::connect(const SockAddr& server) {
  disconnect();
  SockAddr loopback;
  loopback.setIPv4(0x0100007F, 0);  // 127.0.0.1, a free port
  if (!_udp.bind(loopback)) return false;
  _link.connect(server);
  if (_link.socket().is()) _link.socket().tcpNoDelay(true);  // its messages are small and each is due at once
  // A link that fails at once still returns true here; the caller learns of it from Stage::Failed.
  _stage = _link.state() == ConnectionState::None ? Stage::Failed : Stage::Connecting;
  return true;
}

// Drops what belongs to one session. seen, the character and the chosen place or walk are kept, so
// tests can still read the results afterwards.
void ScriptedPlayer::disconnect() {
  _link.disconnect();
  _udp.del();
  _peers.clear();
  _probes.clear();
  _greeted.clear();
  _stage = Stage::Offline;
}

// Rewinds the message first, so a caller may pass it with the position wherever writing left it.
void ScriptedPlayer::send(File& m) {
  m.pos(0);
  _link.send(m, -1, false);
  _link.flush(0);
}

// Keeps the name and password and sends them now if the session is keyed, otherwise from
// onSessionReply(). A refusal leaves the stage at Login, so a second call sends at once.
void ScriptedPlayer::login(const Str& name, const Str& password) {
  _name = name;
  _password = password;
  _login_pending = true;
  if (_stage == Stage::Login) sendLogin();
}

void ScriptedPlayer::sendLogin() {
  _login_pending = false;
  File m;
  PutLogin(m, _name, _password);
  send(m);
}

void ScriptedPlayer::createAvatar(const Str& name, Flt size, const Vec& colour) {
  _avatar = name;
  _avatar_size = size;
  _avatar_colour = colour;
  _avatar_pending = true;
  // In any other stage the request only waits: onLoginResult() calls this method again once the
  // server asks for an avatar.
  if (_stage == Stage::Avatar) {
    _avatar_pending = false;
    File m;
    PutCreateCharacter(m, _avatar, _avatar_size, _avatar_colour);
    send(m);
  }
}

// The link's socket comes first and the UDP one second; callers that want the TCP socket take
// element 0.
void ScriptedPlayer::sockets(Memc<Socket>& out) {
  out.New() = _link.socket();
  out.New() = _udp.socket();
}

// Messages are handled before the link's state is looked at, so what arrived ahead of a close is
// still recorded. Datagrams come next and the player's own state last, which lets it go out in the
// same pass that entered the world.
void ScriptedPlayer::update() {
  if (_stage == Stage::Offline || _stage == Stage::Failed) return;
  while (_link.receive(0)) dispatch(_link.message());
  switch (_link.state()) {
    case ConnectionState::Connected:
      if (_stage == Stage::Connecting) {
        File m;
        PutVersion(m);
        send(m);
        _stage = Stage::Version;
      }
      break;
    case ConnectionState::None:
    case ConnectionState::Rejected:
      // Both ways of ending lead to Failed; this flag tells a refusal in the greeting from a link
      // that merely ended.
      seen.rejected = _link.state() == ConnectionState::Rejected;
      _stage = Stage::Failed;
      return;
    default: break;
  }

  Byte* buffer = _datagram.get();
  SockAddr from;
  for (Int n; (n = _udp.receive(from, buffer)) >= 0;) onDatagram(from, buffer, n);

  // The difference is unsigned, so it stays right when the millisecond counter wraps. With
  // state_ms at 0 nothing is sent from here.
  if (_stage == Stage::World && state_ms > 0 && Time.curTimeMs() - _last_state >= UInt(state_ms)) sendState();
  _link.flush(0);
}

/******************************************************************************/
// Messages.

void ScriptedPlayer::dispatch(File& m) {
  Byte id = m.getByte();
  switch (id) {
    case msgVersion: {
      Byte accepted = m.getByte();
      seen.version_answers.push_back(accepted);
      // Every answer is recorded, but only an accepting one in the Version stage goes on to the
      // session request. After a refusal the stage stays at Version.
      if (!accepted || _stage != Stage::Version) return;
      SessionRequest r;
      r.time = Time.curTime();
      r.now.getUTC();
      r.udp_port = UInt(udpPort());
      File answer;
      PutSessionRequest(answer, r);
      send(answer);
      _stage = Stage::Session;
    } break;
    case msgSession: onSessionReply(m); break;
    case msgLogin: onLoginResult(m); break;
    case msgEnterWorld:
      _character.read(m);
      m.get(_hour);
      _stage = Stage::World;
      // The server's position is taken only when neither walkAround() nor moveTo() has chosen one.
      if (!_walking && !_placed) _state.pos = _character.pos;
      break;
    case msgNameTaken: seen.names_taken++; break;
    case msgPing: {
      seen.pings++;
      File answer;
      PutEnterWorld(answer, nullptr);
      send(answer);
    } break;
    case msgPeerState: {
      SockAddr a;
      a.load(m);
      // A state from an address not introduced, or already gone, is ignored. The relayed and the
      // direct path write the same state and differ only in their counters.
      if (Peer* p = byAddress(a)) {
        p->state.read(m);
        p->states_relayed++;
      }
    } break;
    case msgChat: seen.chat.emplace_back().read(m); break;
    case msgGroupJoined: {
      Seen::Group& g = seen.groups.emplace_back();
      m.get(g.id);
      g.name = m.getStr();
      g.captain = m.getByte() != 0;
    } break;
    case msgGroupLeave: {
      UInt group;
      m.get(group);
      seen.groups_left.push_back(group);
    } break;
    case msgGroupNameCheck: {
      // Read into a local first: as two arguments of one call, the name and the flag could be read
      // in either order.
      Str name = m.getStr();
      seen.group_names.emplace_back(name, m.getByte() != 0);
    } break;
    case msgNotification: {
      Str title = m.getStr(), text = m.getStr();
      m.getByte();  // icon
      // Other kinds of notification end here and leave no trace in seen.
      if (m.getByte() != NotificationGroupInvitation) break;
      Seen::Invitation& i = seen.invitations.emplace_back();
      i.title = title, i.text = text;
      m.get(i.group);
    } break;
    case msgPeerJoin: onPeerJoin(m); break;
    case msgPeerLeave: {
      SockAddr a;
      a.load(m);
      seen.leaves++;
      // Erasing moves the later peers down, so a Peer pointer must not be kept across a dispatched
      // message.
      if (Peer* p = byAddress(a)) _peers.erase(_peers.begin() + (p - _peers.data()));
    } break;
    case msgEmote:
    case msgDance: {
      SockAddr a;
      a.load(m);
      if (Peer* p = byAddress(a)) {
        if (id == msgEmote) {
          p->emotes++;
          p->last_emote = m.getByte();
        } else {
          p->dances++;
        }
      }
    } break;
    case msgStatistics:
      if (m.getByte() == 0) {
        seen.statistics_records++;
        m.get(seen.statistics);
      }
      break;
    case msgAccount: seen.account_results.push_back(m.getByte()); break;
    case msgItem:
      // The server's id of a new item of ours (18/22 {u32 key, netID}).
      if (m.getByte() == 22 && m.left() >= 8) {
        UInt key, item;
        m.get(key);
        m.get(item);
        seen.item_ids.emplace_back(key, item);
      }
      break;
    case msgAppearance: {
      UInt player;
      m.get(player);
      Appearance look;
      look.read(m);
      seen.appearances++;
      for (Peer& p : _peers)
        if (p.intro.avatar.player_id == player) p.intro.avatar.look = look;
    } break;
  }
}

// Stores the session's key and addresses, which onPeerJoin() needs later, then sends the datagram
// and opens the Login stage. A log-in asked for earlier goes out here.
void ScriptedPlayer::onSessionReply(File& m) {
  ReadSessionReply(m, _session);
  // The session datagram, plain, to the server's IPv4 address at its UDP port.
  SockAddr server;
  server.setIPv4(_link.address().ipv4(), Int(_session.udp_port));
  File d;
  d.writeMem(64);
  d.putByte(SessionDatagramId);
  _session.public_address.save(d);
  d.put(_session.key, KeySize);
  d.pos(0);
  _udp.send(server, d);
  _stage = Stage::Login;
  if (_login_pending) sendLogin();
}

// Only acceptance and a missing avatar move the stage on; any other result is recorded and leaves
// it as it was.
void ScriptedPlayer::onLoginResult(File& m) {
  Byte result = m.getByte();
  seen.login_results.push_back(result);
  // The hours are read only for this result.
  if (result == LoginKicked) m.get(seen.kicked_hours);
  if (result == LoginAccepted) {
    SockAddr lan;
    lan.setLocal(udpPort());
    File answer;
    PutEnterWorld(answer, &lan);
    send(answer);
    _stage = Stage::Entry;
  } else if (result == LoginNoAvatar) {
    _stage = Stage::Avatar;
    // The stage is set before this call, so createAvatar() sends at once and clears the pending
    // mark instead of storing the request again.
    if (_avatar_pending) createAvatar(_avatar, _avatar_size, _avatar_colour);
  }
}

/******************************************************************************/
// Peers.

// An endpoint with an IPv4 form as one number, its address and port; 0 for
// a true IPv6 one. Every relayed message names its sender: in a crowd the
// search for it runs for each, so it compares numbers.
static ULong EndpointKey(const SockAddr& a) {
  UInt ip = a.ipv4();
  // For example, an ip of 0x0100007F with port 8080 (0x1F90) gives 0x0100007F1F90.
  return ip ? ULong(ip) << 16 | ULong(UInt(a.port()) & 0xFFFF) : 0;
}

ScriptedPlayer::Peer* ScriptedPlayer::byAddress(const SockAddr& a) {
  // A peer with a true IPv6 address has key 0 and can not match here; such addresses take the full
  // comparison below.
  if (ULong key = EndpointKey(a)) {
    for (Peer& p : _peers)
      if (p.key == key) return &p;
    return nullptr;
  }
  for (Peer& p : _peers)
    if (SameEndpoint(p.address, a)) return &p;
  return nullptr;
}

// The peer a datagram came from: its public address or its LAN one.
ScriptedPlayer::Peer* ScriptedPlayer::bySender(const SockAddr& from) {
  for (Peer& p : _peers) {
    SockAddr lan = p.intro.lan_address;
    lan.port(Int(p.intro.lan_port));
    if (SameEndpoint(p.intro.public_address, from) || SameEndpoint(lan, from)) return &p;
  }
  return nullptr;
}

// Null when no such player is introduced. The pointer holds only until the peer list next changes,
// which any update() may do.
const ScriptedPlayer::Peer* ScriptedPlayer::peer(const Str& name) const {
  for (const Peer& p : _peers)
    if (!Compare(p.intro.avatar.name, name)) return &p;
  return nullptr;
}

// Reports a link to the server once per peer, however many probes arrive.
void ScriptedPlayer::setLinked(Peer& p) {
  if (p.linked) return;
  p.linked = true;
  File m;
  PutPeerLinked(m, p.intro.public_address);
  send(m);
}

void ScriptedPlayer::onPeerJoin(File& m) {
  seen.joins++;
  Peer& p = _peers.emplace_back();
  p.address.load(m);
  p.key = EndpointKey(p.address);
  p.intro.read(m);
  // XOR with our session key takes the mask off: a masked byte 0x5A and a key byte 0x0F give 0x55.
  for (Int i = 0; i < KeySize; i++) p.cipher.key()[i] = Byte(p.intro.masked_key[i] ^ _session.key[i]);
  // A peer behind the same public IPv4 address is reached in its LAN.
  if (p.intro.public_address.ipv4() == _session.public_address.ipv4()) {
    p.to = p.intro.lan_address;
    p.to.port(Int(p.intro.lan_port));
  } else {
    p.to = p.intro.public_address;
  }
  if (links) {
    _udp.send(p.to, nullptr, 0);  // the probe
    // The peer's probe may have come before this introduction; onDatagram() kept its sender, so
    // the link can be made now.
    for (const SockAddr& a : _probes)
      if (bySender(a) == &p) setLinked(p);
  }
  const Str& name = p.intro.avatar.name;
  if (greets && std::none_of(_greeted.begin(), _greeted.end(), [&](const Str& g) { return !Compare(g, name); })) {
    _greeted.push_back(name);
    say(ChatLocal, Str("Hello, ") + name + "!");
    emote(0);
  }
}

void ScriptedPlayer::onDatagram(const SockAddr& from, const Byte* data, Int size) {
  Peer* p = bySender(from);
  if (!size) {  // a probe
    if (!links) return;
    Bool known = false;
    for (const SockAddr& a : _probes) known |= SameEndpoint(a, from);
    // Kept even when the sender is unknown, since the server may introduce it later.
    if (!known) _probes.New() = from;
    if (p) setLinked(*p);
    return;
  }
  if (!p || !p->linked) return;  // not from a linked peer: dropped, the rest is read on
  Byte plain[UdpSocket::MaxDatagram];
  p->cipher.decrypt(plain, data, size, 0);
  File m(plain, size);
  switch (m.getByte()) {
    case msgPeerState: {
      // Sequenced: taken only when newer than the last (the counter wraps).
      Byte s = plain[size - 1], r = p->receive_sequence;
      // With the last at 250, a 3 is taken as wrapped (3 <= 24, 250 >= 231); with the last at 100,
      // a 40 is dropped as old.
      if (!(s > r || (s <= 24 && r >= 231))) return;
      p->receive_sequence = s;
      p->state.read(m);
      p->states_direct++;
    } break;
    case msgEmote:
      p->emotes++;
      p->last_emote = m.getByte();
      break;
    case msgDance: p->dances++; break;
  }
}

// To every linked peer by UDP, enciphered with its key; a sequenced
// message carries the pair's next sequence number after it.
void ScriptedPlayer::toPeers(File& m, Bool sequenced) {
  Int size = Int(m.size());
  // A message of exactly MaxDatagram bytes is refused too, which leaves room for the sequence
  // byte.
  if (size <= 0 || size >= UdpSocket::MaxDatagram) return;
  Byte bytes[UdpSocket::MaxDatagram];
  m.pos(0);
  m.get(bytes, size);
  for (Peer& p : _peers) {
    if (!p.linked) continue;
    Int n = size;
    if (sequenced) bytes[n++] = ++p.send_sequence;
    _udp.send(p.to, bytes, n, &p.cipher);
  }
}

/******************************************************************************/
// Acting.

void ScriptedPlayer::walkAround(const Vec& centre, Flt radius, Flt speed) {
  _walking = true;
  _placed = false;
  _centre = centre;
  // sendState() divides by the radius, so it is kept above zero.
  _radius = Max(radius, 0.1f);
  _speed = speed;
  Byte r;
  RandomBytes(&r, 1);
  // A random start on the circle keeps several walkers apart: a byte of 64 is a quarter turn.
  _phase = Flt(r) / 256 * PI2;
}

// Ends any walk. The new position goes out with the next state, not from here.
void ScriptedPlayer::moveTo(const Vec& pos) {
  _walking = false;
  _placed = true;
  _state.pos = pos;
  _state.move = 0;
}

void ScriptedPlayer::sendState() {
  if (_walking) {
    // The angle follows from the clock, not from steps, so a late pass does not slow the walk. At
    // speed 2 and radius 4 it grows by 0.5 radians a second.
    Flt angle = _phase + Flt(Time.curTimeD()) * _speed / _radius;
    _state.pos = _centre + Vec(Cos(angle), 0, Sin(angle)) * _radius;
    _state.a0 = angle + PI_2;  // facing along the circle
    _state.move = 1;
  }
  // Set for calls from outside too, so a state sent by hand puts off the next timed one.
  _last_state = Time.curTimeMs();
  File m;
  PutPeerState(m, _state);
  send(m);
  toPeers(m, true);
}

// The sender's name and colour come from the character read at entry. Colour parts of 0 to 1 are
// scaled and cut to a byte: 0.5 gives 127.
void ScriptedPlayer::say(Byte type, const Str& text, const Str& recipient) {
  ChatLine line;
  line.type = type;
  const Avatar& me = _character.avatar;
  line.red = Byte(me.colour.x * 255);
  line.green = Byte(me.colour.y * 255);
  line.blue = Byte(me.colour.z * 255);
  line.sender = me.name;
  line.recipient = recipient;
  line.text = text;
  File m;
  PutChat(m, line);
  send(m);
}

// Like say(), but addressed by the group's id instead of a recipient's name.
void ScriptedPlayer::sayToGroup(UInt group, const Str& text) {
  ChatLine line;
  line.type = ChatGroup;
  line.group = group;
  const Avatar& me = _character.avatar;
  line.red = Byte(me.colour.x * 255);
  line.green = Byte(me.colour.y * 255);
  line.blue = Byte(me.colour.z * 255);
  line.sender = me.name;
  line.text = text;
  File m;
  PutChat(m, line);
  send(m);
}

// Only asks: seen.groups gains an entry when the server's msgGroupJoined arrives, and that entry
// holds the id the other group calls take.
void ScriptedPlayer::createGroup(const Str& name) {
  File m;
  PutGroupCreate(m, name);
  send(m);
}

void ScriptedPlayer::inviteToGroup(UInt group, const Str& player) {
  File m;
  PutGroupInvite(m, group, player);
  send(m);
}

// The group is the id kept in Seen::Invitation.
void ScriptedPlayer::answerInvitation(UInt group, Bool accepted) {
  File m;
  PutGroupInviteAnswer(m, group, accepted);
  send(m);
}

// The entry in seen.groups stays; a departure the server tells of is added to seen.groups_left.
void ScriptedPlayer::leaveGroup(UInt group) {
  File m;
  PutGroupLeave(m, group);
  send(m);
}

void ScriptedPlayer::emote(Byte emote) {
  File m;
  PutEmote(m, emote);
  send(m);
  // Sent without a sequence number, so a receiving peer counts each one that arrives, in whatever
  // order.
  toPeers(m, false);
}

void ScriptedPlayer::dance() {
  File m;
  PutDance(m);
  send(m);
  toPeers(m, false);
}

// Goes through the server alone, unlike emotes and dances; our own copy changes at once, without
// waiting for an answer.
void ScriptedPlayer::setAppearance(const Appearance& look) {
  _character.avatar.look = look;
  File m;
  PutAppearance(m, look);
  send(m);
}

} // namespace ZR
