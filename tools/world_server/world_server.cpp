// The local world server.
//
//   Sessions          the session record, its presence in the net world, log lines
//   Start and stop    the world, the listeners, the bots
//   The pass          waiting, accepting, serving, pings, datagrams
//   Order             which messages a session takes in which stage
//   Protocol          version, session, log-in, avatar, entry, account requests
//   The world         states, links, chat, emotes, statistics, appearance
//   Groups            chat groups: names, invitations, members, group lines
//   Presence          introductions and partings

#include "tools/world_server/world_server.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/cipher.h"
#include "core/date_time.h"
#include "core/file.h"
#include "core/fs.h"
#include "core/memory.h"
#include "core/pak.h"
#include "core/text_number.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "game/client/zone_manager.h"
#include "tools/world_server/scripted_player.h"
#include "world/world_settings.h"

namespace ZR {

using namespace GameWire;

/******************************************************************************/
// Sessions.

namespace {
enum class Stage : Byte {
  Version,  // greeted; awaits msgVersion
  Session,  // version taken; awaits msgSession
  Login,    // keyed; awaits msgLogin (or account requests)
  Avatar,   // logged in without an avatar; awaits msgCreateCharacter
  Entry,    // logged in; awaits msgEnterWorld with the LAN address
  World,    // in the world
  Refused,  // refused or never greeted: waits for the client to go
};

// Dome rights. A client builds (drops a new item, paints a block) within
// BuildReach of its own domes and never within it of another player's (the
// client's own rule for a drop); the edit lock, and with it every edit, the
// removal and where a move may take the item, is had within LockReach of
// one's own dome or farther than it from every dome (the client's own rule
// for a click).
constexpr Flt BuildReach = 17.8f;
constexpr Flt LockReach = 13;
} // namespace

// The largest message a session takes in its stage, checked from the length
// prefix before any of it is held: before the version no more than a
// greeting, until entry the texts of a log-in, an account request or an
// avatar, in the world a quest save, the largest client message.
static constexpr UInt GreetingBytes = 38;
static constexpr UInt LoginBytes = 4096;

static UInt FrameLimit(Stage s) {
  switch (s) {
    case Stage::Version: return GreetingBytes;
    case Stage::World: return UInt(QuestBook::MaxSaveBytes) + 2;  // id and sub-id
    default: return LoginBytes;
  }
}

struct WorldServer::Presence : Net::Obj {
  WorldServer& server;
  Session& session;

  Presence(WorldServer& server, Session& session) : server(server), session(session) {}
  void neighbourAdded(Net::Obj& other) override { server.introduce(session, static_cast<Presence&>(other).session); }
  void neighbourRemoved(Net::Obj& other) override { server.part(session, static_cast<Presence&>(other).session); }
};

struct WorldServer::Session {
  // A neighbour as this session sees it: the pair's link key, and whether
  // this session has reported a direct UDP link to the other (then nothing
  // of the other's that travels peer to peer is relayed to it).
  struct PeerLink {
    Session* other;
    Byte key[KeySize];
    Bool linked;     // this session reported a direct link to the other
    Bool linked_in;  // the other reported one to this session: what this one says peer to peer, it hears directly
  };

  UInt number;
  Connection link;
  Socket held;  // a client that is never greeted
  SockAddr remote;  // its TCP address
  Stage stage = Stage::Version;
  Bool greeted = false;  // the greetings were exchanged
  Bool closed = false;
  Bool keyed = false;
  Byte key[KeySize] = {};
  SockAddr public_address;  // its TCP address with its UDP port: its name towards the others
  SockAddr lan_address;
  Bool udp_taken = false;  // its session datagram arrived
  Account* account = nullptr;
  PeerState state;
  Presence presence;
  Memc<PeerLink> links;
  UInt last_ping = 0;
  UInt opened = 0;      // engine clock, ms: accepted
  UInt last_heard = 0;  // engine clock, ms: its last whole message (or its acceptance)
  Bool overflowed = false;  // its queue passed the cap: nothing more is queued, the pass's end closes it
  Long messages_sent = 0;   // queued for it, counted for the statistics line

  Session(WorldServer& server, UInt number) : number(number), presence(server, *this) {}

  PeerLink* linkTo(const Session& other) {
    for (PeerLink& l : links)
      if (l.other == &other) return &l;
    return nullptr;
  }
};

// Client texts in log lines: quoted, without line breaks or other control
// characters that would forge further lines.
static Str Quoted(const Str& text) {
  Str q("\"");
  for (Int i = 0; i < text.length(); i++) q += (text[i] < 32 || text[i] == 127) ? Char('?') : text[i];
  q += '"';
  return q;
}

// Passwords match unit for unit: no collation, no case folding.
static Bool SamePassword(const Str& a, const Str& b) {
  return a.length() == b.length() && EqualMem(a(), b(), a.length() * Int(sizeof(Char)));
}

static Bool Loopback(const SockAddr& a) {
  UInt ip = a.ipv4();
  Byte first;
  std::memcpy(&first, &ip, 1);  // the first octet leads in address order
  return a.valid() && first == 127;
}

void WorldServer::log(const Str& line) {
  if (_log) _log(line, _log_user);
}

void WorldServer::log(const Session& s, const Str& line) { log(Str("[") + s.number + "] " + line); }

WorldServer::WorldServer() : _datagram(new Byte[UdpSocket::MaxDatagram]) {}

WorldServer::~WorldServer() { stop(); }

WorldServer::Session* WorldServer::find(UInt number) const {
  for (auto& s : _sessions)
    if (s->number == number) return s.get();
  return nullptr;
}

Int WorldServer::sessions() const {
  Int n = 0;
  for (auto& s : _sessions) n += !s->closed;
  return n;
}

Int WorldServer::sendToWorld(File& m) {
  Int n = 0;
  for (auto& s : _sessions)
    if (!s->closed && s->stage == Stage::World) {
      send(*s, m);
      n++;
    }
  return n;
}

// Sends leave early only once a write's worth is queued.
static constexpr Long WriteBatch = 64 * 1024;

void WorldServer::send(Session& s, File& m) {
  const std::vector<Byte>& bytes = bytesOf(m);
  send(s, bytes.data(), Int(bytes.size()));
}

void WorldServer::send(Session& s, const Byte* data, Int size) {
  if (s.closed || s.overflowed) return;
  s.link.send(data, size, false);
  s.messages_sent++;
  if (s.link.queued() >= WriteBatch) s.link.flush(0);
  if (s.link.queued() > _options.queue_cap) s.overflowed = true;
}

// One buffer, kept, so that a message relayed to many costs no allocation.
const std::vector<Byte>& WorldServer::bytesOf(File& m) {
  _relay.resize(size_t(Max<Long>(m.size(), 0)));
  m.pos(0);
  if (!_relay.empty()) m.get(_relay.data(), Int(_relay.size()));
  return _relay;
}

void WorldServer::logStatistics() {
  for (auto& p : _sessions) {
    const Session& s = *p;
    if (s.closed) continue;
    std::string messages = std::to_string(s.messages_sent), writes = std::to_string(s.link.writes());
    log(s, Str("sent ") + messages.c_str() + " messages in " + writes.c_str() + " writes");
  }
}

void WorldServer::flushAll() {
  _last_pass_writes = 0;
  for (auto& p : _sessions) {
    Session& s = *p;
    if (s.closed) continue;
    if (s.link.queued()) {
      s.link.flush(0);
      _last_pass_writes++;
    }
    if (s.overflowed) {
      std::string queued = std::to_string(s.link.queued()), cap = std::to_string(_options.queue_cap);
      close(s, Str("it does not read: ") + queued.c_str() + " bytes queued, above the cap of " + cap.c_str());
    }
  }
}

void WorldServer::close(Session& s, const Str& why) {
  if (s.closed) return;
  s.closed = true;  // first: the partings below send nothing more to it
  releaseLocks(s);
  leaveWorld(s);
  log(s, Str("closed: ") + why);
  s.link.disconnect();
  s.held.del();
}

void WorldServer::dropClosed() {
  for (size_t i = _sessions.size(); i-- > 0;)
    if (_sessions[i]->closed) _sessions.erase(_sessions.begin() + Long(i));
}

/******************************************************************************/
// Start and stop.

void WorldServer::load(const Options& options) {
  _options = options;
  if (_options.data.is()) {
    DataPath() = _options.data;
    DataPath().tailSlash(true);
    for (CChar* pak : {u"Bin\\Engine.pak", u"Bin\\Project.pak"})
      if (!FileExistsStd(DataPath() + pak) || !Paks.addTry((DataPath() + pak)()))
        log(Str("no content: ") + Quoted(DataPath() + pak) + " is missing or unreadable");
  }
  // The net world takes its area size from the world's "Settings" through
  // the hook the world library fills; the same reader tells whether they
  // are there, so that a world served on the defaults says so.
  _world.load(_options.world);
  WorldSettings settings;
  Bool found = settings.load(_world.path + u"Settings", _world.path());
  log(Str("net world ") + Quoted(_options.world) + ": area size " + _world.area_size + ", range " + _world.range +
      (found ? "" : " (no \"Settings\": the defaults)"));
  // The domes placed at start stand in the zone the game finds where they
  // stand, read from the same zone map (none without content: zone 0).
  zoneManagerClass zones;
  for (Int z = 0; z < zoneManagerClass::Zones; z++) zones.zones.New().load(assetIds::zoneEnvironment(z));
  zones.takeColors();
  ImagePtr map;
  if (map.get(assetIds::zoneMap.asFileName())) zones.setZoneMap(*map);
  for (Dome d : _options.domes) {
    d.zone = Byte(zones.zoneAt(d.pos.x, d.pos.z));
    addDome(d);
  }
  _quests.reseed(_options.quest_seed);
}

// A listening TCP socket, or a UDP one, on one address.
static Bool OpenTcp(Socket& s, const SockAddr& at) {
  return s.createTcp(at) && s.reuseAddress(true) && s.bind(at) && s.listen(64) && s.block(false);
}
static Bool OpenUdp(Socket& s, const SockAddr& at) { return s.createUdp(at) && s.bind(at) && s.block(false); }

// Whether the machine has the IPv6 loopback at all.
static Bool HasIPv6Loopback() {
  SockAddr v6;
  v6.setIPv6Text("::1", 0);
  Socket s;
  Bool ok = OpenUdp(s, v6);
  s.del();
  return ok;
}

// Both loopback addresses on one port: the IPv4 bind picks it when asked
// for 0 and ::1 takes the same. A free port that is taken on ::1 is given
// back for another; without IPv6 (or with a fixed port that only ::1 has
// taken) 127.0.0.1 serves alone.
static Bool OpenPair(Socket (&pair)[2], Int wanted, Int& port, Bool (*open)(Socket&, const SockAddr&)) {
  for (Int attempt = 0; attempt < 20; attempt++) {
    SockAddr v4, v6;
    v4.setIPv4(0x0100007F, wanted);  // 127.0.0.1
    if (!open(pair[0], v4)) {
      pair[0].del();
      return false;
    }
    port = pair[0].localPort();
    v6.setIPv6Text("::1", port);
    if (open(pair[1], v6)) return true;
    pair[1].del();
    if (wanted || !HasIPv6Loopback()) return true;
    pair[0].del();
  }
  return false;
}

Bool WorldServer::listen(Str& error) {
  if (!OpenPair(_listeners, _options.port, _port, OpenTcp)) {
    error = Str("can not listen on 127.0.0.1 port ") + _options.port;
    return false;
  }
  if (!OpenPair(_udp, _options.udp_port, _udp_port, OpenUdp)) {
    error = Str("can not take UDP port ") + _options.udp_port + " on 127.0.0.1";
    return false;
  }
  Str where = _listeners[1].is() ? "127.0.0.1 and ::1" : "127.0.0.1 (::1 unavailable)";
  log(Str("listening on ") + where + ", TCP port " + _port + ", UDP port " + _udp_port);
  return true;
}

Bool WorldServer::start(const Options& options, Str& error) {
  load(options);
  if (!listen(error)) {
    stop();
    return false;
  }
  startBots();
  // A dome belongs to an account from the start: one seeded for a name
  // without an account would go to whoever signed up under it first.
  for (const Dome& d : _domes)
    if (!_accounts.find(d.owner)) {
      error = Str("dome ") + Quoted(d.name) + ": its owner " + Quoted(d.owner) + " has no account";
      stop();
      return false;
    }
  return true;
}

void WorldServer::startBots() {
  for (Int i = 1; i <= _options.bots; i++) {
    Byte secret[12];
    RandomBytes(secret, sizeof(secret));
    Str name = Str("Bot") + i, password;
    for (Byte b : secret) password += Char(u'a' + b % 26);
    Account* a = _accounts.add(name, password);
    if (!a) continue;  // a seeded account of that name stays as it is
    Flt hue = Flt(i) / Flt(_options.bots + 1);
    _accounts.createAvatar(*a, name, 1, Vec(0.3f + 0.7f * hue, 0.9f - 0.6f * hue, 0.6f));
    // Companions to show: a bunny with the odd bots, three butterflies with the even ones.
    GameWire::Appearance& look = a->avatar.look;
    look.bunny = i % 2 == 1;
    look.butterfly1 = look.butterfly2 = look.butterfly3 = i % 2 == 0;
    auto bot = std::make_unique<ScriptedPlayer>();
    SockAddr server;
    server.setIPv4(0x0100007F, _port);
    bot->greets = true;
    bot->walkAround(_options.spawn, 4.0f + 2.0f * Flt(i), 1.2f);
    bot->login(name, password);
    bot->connect(server);
    _bots.push_back(std::move(bot));
  }
}

void WorldServer::stop() {
  for (auto& s : _sessions) close(*s, "the server stops");
  dropClosed();
  _bots.clear();
  for (Socket& l : _listeners) l.del();
  for (Socket& u : _udp) u.del();
}

/******************************************************************************/
// The pass.

void WorldServer::step(Int wait_ms) {
  if (wait_ms > 0) {
    Memc<Socket> watch;
    for (Socket& l : _listeners) watch.New() = l;
    for (Socket& u : _udp) watch.New() = u;
    for (auto& s : _sessions) watch.New() = s->held.is() ? s->held : s->link.socket();
    for (auto& b : _bots) b->sockets(watch);
    WaitAnyRead(watch.data(), watch.elms(), wait_ms);
    UInt since = Time.curTimeMs() - _last_pass;
    if (_last_pass_writes > Options::PaceWrites && since < UInt(_options.pass_ms))
      std::this_thread::sleep_for(std::chrono::milliseconds(_options.pass_ms - Int(since)));
  }
  _last_pass = Time.curTimeMs();

  for (Socket& l : _listeners) acceptAll(l);
  for (size_t i = 0; i < _sessions.size(); i++) serve(*_sessions[i]);

  for (Socket& u : _udp) {
    SockAddr from;
    for (Int n; (n = u.receiveFrom(from, _datagram.get(), UdpSocket::MaxDatagram)) >= 0;) datagram(from, _datagram.get(), n);
  }

  UInt now = Time.curTimeMs();
  for (auto& p : _sessions) {
    Session& s = *p;
    checkTimes(s, now);
    if (s.closed || s.stage < Stage::Session || s.stage == Stage::Refused) continue;
    if (now - s.last_ping >= UInt(_options.ping_ms)) {
      s.last_ping = now;
      File m;
      PutPing(m);
      send(s, m);
    }
  }
  flushAll();

  // A bot plays for the others: what it saw is nobody's to read, and kept
  // it would grow with every line and player for as long as the server runs.
  for (auto& b : _bots) {
    b->update();
    b->seen = ScriptedPlayer::Seen();
  }
  dropClosed();
}

void WorldServer::checkTimes(Session& s, UInt now) {
  if (s.closed || !(s.link.socket().is() || s.held.is())) return;  // a test's session has no clock
  if (!s.greeted) {
    if (now - s.opened > UInt(_options.greeting_timeout_ms))
      close(s, Str("no greeting within ") + _options.greeting_timeout_ms + " ms");
    return;
  }
  if (Int age = s.link.frameAge(); age > _options.frame_timeout_ms)
    close(s, Str("a message unfinished ") + age + " ms after its first byte");
  else if (now - s.last_heard > UInt(_options.silence_timeout_ms))
    close(s, Str("silent for ") + Int(now - s.last_heard) + " ms");
}

void WorldServer::acceptAll(Socket& listener) {
  while (listener.is()) {
    auto s = std::make_unique<Session>(*this, _next_session);
    Str how;
    switch (_options.greeting) {
      case Greeting::Send:
        if (!s->link.accept(listener)) return;
        s->remote = s->link.address();
        break;
      case Greeting::Reject:
        if (!s->link.accept(listener, 1)) return;
        s->remote = s->link.address();
        s->stage = Stage::Refused;
        how = " (refused in the greeting)";
        break;
      case Greeting::Withhold:
        if (!listener.accept(s->held, s->remote)) return;
        s->stage = Stage::Refused;
        how = " (no greeting)";
        break;
    }
    _next_session++;
    // A pass's messages to one session leave in one write already: no
    // waiting for more to fill a segment.
    s->link.socket().tcpNoDelay(true);
    s->opened = s->last_heard = Time.curTimeMs();
    log(*s, Str("connected from ") + s->remote.asText() + how);
    _sessions.push_back(std::move(s));
  }
}

void WorldServer::serve(Session& s) {
  if (s.closed) return;
  if (s.stage == Stage::Refused) {
    // Reads whatever comes until the client goes.
    Socket& socket = s.held.is() ? s.held : s.link.socket();
    for (;;) {
      Byte scrap[4096];
      Int n = socket.receive(scrap, sizeof(scrap));
      if (n > 0) continue;
      if (n == 0 || SysNet::LastError() != SysNet::Error::WouldBlock) close(s, "the client left");
      return;
    }
  }
  if (!s.link.socket().is()) return;  // attached for a test: nothing to read
  for (;;) {
    s.link.max_message_size = FrameLimit(s.stage);  // the stage may change with each message
    if (s.closed || !s.link.receive(0)) break;
    s.greeted = true;
    s.last_heard = Time.curTimeMs();
    handle(s, s.link.message());
  }
  if (s.closed) return;
  switch (s.link.state()) {
    case ConnectionState::Connected: s.greeted = true; break;
    case ConnectionState::None:
      if (UInt n = s.link.refusedLength())
        close(s, Str("a message of ") + n + " bytes announced, above the " + s.link.max_message_size + " its stage takes");
      else close(s, s.greeted ? "the link ended" : "the greeting failed");
      break;
    case ConnectionState::Rejected: close(s, "the client refused the link"); break;
    default: break;
  }
}

void WorldServer::datagram(const SockAddr& from, const Byte* data, Int size) {
  // The session datagram: u8 1, the public address, the 32 key bytes.
  File f(data, size);
  SockAddr named;
  Bool sound = size >= 1 && f.getByte() == SessionDatagramId && f.left() >= 1 && data[1] <= 2 && named.load(f) &&
               f.left() == KeySize;
  if (!sound) {
    log(Str("a datagram from ") + from.asText() + " ignored: not a session datagram");
    return;
  }
  Byte key[KeySize];
  f.get(key, KeySize);
  for (auto& p : _sessions) {
    Session& s = *p;
    if (s.closed || !s.keyed || !EqualMem(s.key, key, KeySize)) continue;
    if (!SameEndpoint(named, s.public_address)) {
      log(s, Str("session datagram from ") + from.asText() + " ignored: it names another address");
      return;
    }
    s.udp_taken = true;
    log(s, Str("session datagram from ") + from.asText());
    return;
  }
  log(Str("a datagram from ") + from.asText() + " ignored: no session has its key");
}

/******************************************************************************/
// Order.

// The stage a message needs; the ping answer (msgEnterWorld without a
// payload) is taken in any stage from the session on.
static Stage Needs(Byte id) {
  switch (id) {
    case msgVersion: return Stage::Version;
    case msgSession: return Stage::Session;
    case msgLogin:
    case msgAccount: return Stage::Login;
    case msgCreateCharacter: return Stage::Avatar;
    case msgEnterWorld: return Stage::Entry;
  }
  return Stage::World;
}

// What a message that comes too early came before.
static CChar8* Before(Stage needed) {
  switch (needed) {
    case Stage::Session: return "the version";
    case Stage::Login: return "the session";
    case Stage::Avatar:
    case Stage::Entry: return "the log-in";
    default: return "entry";
  }
}

static CChar8* StageText(Stage s) {
  switch (s) {
    case Stage::Version: return "awaiting the version";
    case Stage::Session: return "awaiting the session";
    case Stage::Login: return "awaiting the log-in";
    case Stage::Avatar: return "awaiting the avatar";
    case Stage::Entry: return "awaiting entry";
    default: return "in the world";
  }
}

void WorldServer::handle(Session& s, File& m) {
  Str fault = ClientMessageFault(m);
  if (fault.is()) return close(s, fault);
  Byte id = m.getByte();
  CChar8* name = MsgName(id);

  Bool ping_answer = id == msgEnterWorld && m.left() == 0;
  if (ping_answer) {
    if (s.stage >= Stage::Session) return log(s, "ping answered");
    return close(s, Str(name) + " before the version");
  }
  Stage needed = Needs(id);
  if (needed != s.stage) {
    if (needed > s.stage) return close(s, Str(name) + " before " + Before(needed));
    return close(s, Str(name) + " out of order (" + StageText(s.stage) + ")");
  }

  switch (id) {
    case msgVersion: return onVersion(s, m);
    case msgSession: return onSession(s, m);
    case msgLogin: return onLogin(s, m);
    case msgAccount: return onAccount(s, m);
    case msgCreateCharacter: return onCreateCharacter(s, m);
    case msgEnterWorld: return onEnterWorld(s, m);
    case msgPeerState: return onPeerState(s, m);
    case msgPeerLinked: return onPeerLinked(s, m);
    case msgChat: return onChat(s, m);
    case msgEmote:
    case msgDance: return onEmoteOrDance(s, id, m);
    case msgStatistics: return onStatistic(s, m);
    case msgAchievement: return onAchievement(s, m);
    case msgAppearance: return onAppearance(s, m);
    case msgGroupNameCheck: return onGroupNameCheck(s, m);
    case msgGroupCreate: return onGroupCreate(s, m);
    case msgGroupInvite: return onGroupInvite(s, m);
    case msgGroupInviteAnswer: return onGroupInviteAnswer(s, m);
    case msgGroupLeave: return onGroupLeave(s, m);
    case msgGroupKick: return onGroupKick(s, m);
  }
  // Items, domes and quests: sound, and not served here, apart
  // from the blueprint pick-ups that add to the collection.
  Str what(name);
  if (id == msgQuest || id == msgDome || id == msgItem) {
    Byte sub = m.getByte();
    if (id == msgQuest) return onQuest(s, *s.account, sub, m);
    if (id == msgItem && sub == itemSub::blueprintCollect) return onBlueprintCollect(s, m);
    if (id == msgItem && sub == itemSub::itemCreate) return onItemCreate(s, m);
    if (id == msgDome && sub == domeSub::domeRecord) return onDomeRecordRequest(s, m);
    if (id == msgDome && sub == domeSub::domeCreate) return onDomeCreate(s, m);
    if (id == msgDome && sub == domeSub::domeLike) return onDomeLike(s, m);
    if (id == msgDome && sub == domeSub::domeRemove) return onDomeRemove(s, m);
    if (id == msgItem) switch (sub) {
        case itemSub::dspParams:
        case itemSub::itemMove:
        case itemSub::soundBallPitchVolume:
        case itemSub::soundBallRoute:
        case itemSub::soundBallAutomation:
        case itemSub::soundBlockPaint:
        case itemSub::dspRange: return onItemEdit(s, sub, m);
        case itemSub::itemLock: return onItemLock(s, m);
        case itemSub::itemRemove: return onItemRemove(s, m);
        case itemSub::itemListRequest: return onItemListRequest(s);
        case itemSub::itemCreateFailed: return onItemCreateFailed(s, m);
        default: break;
      }
    what += Str("/") + sub;
  }
  log(s, what + " dropped: not served here");
}

/******************************************************************************/
// Protocol.

void WorldServer::onVersion(Session& s, File& m) {
  UInt version;
  m.get(version);
  File answer;
  PutVersionAnswer(answer, version == ProtocolVersion);
  send(s, answer);
  if (version != ProtocolVersion) return log(s, Str("version ") + version + " refused");
  s.stage = Stage::Session;
  s.last_ping = Time.curTimeMs();
  log(s, Str("version ") + version + " accepted");
}

void WorldServer::onSession(Session& s, File& m) {
  SessionRequest r;
  ReadSessionRequest(m, r);
  RandomBytes(s.key, KeySize);
  s.keyed = true;
  s.public_address = s.remote;
  s.public_address.port(Int(r.udp_port));
  s.lan_address = s.public_address;
  SessionReply reply;
  reply.public_address = s.public_address;
  reply.udp_port = UInt(_udp_port);
  std::memcpy(reply.key, s.key, KeySize);
  File answer;
  PutSessionReply(answer, reply);
  send(s, answer);
  s.stage = Stage::Login;
  log(s, Str("session: public address ") + s.public_address.asText());
}

void WorldServer::onLogin(Session& s, File& m) {
  Str name = m.getStr(), password = m.getStr();
  Account* a = _accounts.find(name);
  Byte result;
  Str made;
  if (!a) {
    // A dome's owner is an account: its name is not free for the taking.
    a = _options.open_signup && !ownsADome(name) ? _accounts.add(name, password) : nullptr;
    result = a ? LoginNoAvatar : LoginUnknownName;
    if (a) made = " (a new account)";
  } else if (!SamePassword(a->password, password)) {
    result = LoginWrongPassword;
  } else if (a->banned) {
    result = LoginBanned;
  } else if (a->kicked_hours) {
    result = LoginKicked;
  } else {
    result = a->has_avatar ? LoginAccepted : LoginNoAvatar;
  }

  File answer;
  PutLoginResult(answer, result, result == LoginKicked ? a->kicked_hours : 0);
  send(s, answer);
  Str line = Str("log-in ") + Quoted(name) + ": result " + result + made;
  if (result == LoginKicked) line += Str(" (") + a->kicked_hours + " hours)";
  log(s, line);
  if (result != LoginAccepted && result != LoginNoAvatar) return;

  // One session per account: an earlier one gives way.
  for (auto& p : _sessions)
    if (p.get() != &s && p->account == a) close(*p, "its account logged in again");
  s.account = a;
  s.stage = result == LoginAccepted ? Stage::Entry : Stage::Avatar;
  sendStatistics(s);
}

void WorldServer::sendStatistics(Session& s) {
  File m;
  PutStatisticsRecord(m, s.account->statistics);
  send(s, m);
}

void WorldServer::onCreateCharacter(Session& s, File& m) {
  Str name = m.getStr();
  Flt size;
  Vec colour;
  m.get(size);
  m.get(colour);
  if (!_accounts.createAvatar(*s.account, name, size, colour)) {
    File answer;
    PutNameTaken(answer);
    send(s, answer);
    return log(s, Str("avatar name ") + Quoted(name) + " is taken");
  }
  log(s, Str("avatar ") + Quoted(name) + " made");
  enterWorld(s);
}

void WorldServer::onEnterWorld(Session& s, File& m) {
  SockAddr lan;
  lan.load(m);
  // Only loopback addresses are handed to other clients: a LAN address
  // elsewhere is replaced by the public one.
  if (Loopback(lan)) s.lan_address = lan;
  enterWorld(s);
}

// Accounts are made, their passwords changed, and forgotten passwords reset
// with a five-digit security code. The stand-in mails nothing: each code is
// appended to its outbox file as one line "address code", where tests and
// a developer read it. No password or code
// reaches the log.
void WorldServer::onAccount(Session& s, File& m) {
  Byte request = m.getByte();
  Byte result = AccountRecoverFailed;
  switch (request) {
    case AccountRegister: {
      Str name = m.getStr(), email = m.getStr(), password = m.getStr();
      if (_accounts.find(name) || ownsADome(name)) result = AccountLoginTaken;
      else if (_accounts.findEmail(email)) result = AccountEmailTaken;
      else if (Account* a = _accounts.add(name, password)) {
        a->email = email;
        result = AccountReady;
      } else result = AccountRegisterFailed;
    } break;
    case AccountChangePassword: {
      Str name = m.getStr(), old_password = m.getStr(), password = m.getStr();
      Account* a = _accounts.find(name);
      if (!a) result = AccountUnknownLogin;
      else if (Compare(a->password(), old_password(), true) || a->password.length() != old_password.length())
        result = AccountWrongPassword;
      else {
        a->password = password;
        result = AccountPasswordChanged;
      }
    } break;
    case AccountRequestCode: {
      Str email = m.getStr();
      Account* a = _accounts.findEmail(email);
      if (!a) {
        result = AccountNoSuchEmail;
        break;
      }
      UInt random;
      RandomBytes(&random, sizeof(random));
      a->recovery_code = Str() + Int(10000 + random % 90000);
      std::string line = std::string(Str8(email)()) + " " + std::string(Str8(a->recovery_code)()) + "\n";
      // "Sent" only once the line is on the disk: a full or failing disk
      // refuses it at the write, the flush or the close.
      Bool written = false;
      if (FILE* out = std::fopen(_options.outbox.c_str(), "ab")) {
        written = std::fwrite(line.data(), 1, line.size(), out) == line.size() && std::fflush(out) == 0;
        written &= std::fclose(out) == 0;
      }
      if (written) {
        result = AccountCodeSent;
      } else {
        a->recovery_code.del();
        result = AccountRecoverFailed;
        log(s, "the outbox refused a security code");
      }
    } break;
    case AccountResetPassword: {
      Str name = m.getStr(), code = m.getStr(), password = m.getStr();
      Account* a = _accounts.find(name);
      if (!a || !a->recovery_code.is()) result = AccountNotLinked;
      else if (a->recovery_code.length() != code.length() || Compare(a->recovery_code(), code(), true))
        result = AccountWrongCode;
      else {
        a->password = password;
        a->recovery_code.del();
        result = AccountPasswordReset;
      }
    } break;
    default: break;
  }
  File answer;
  PutAccountResult(answer, result);
  send(s, answer);
  log(s, Str("account request ") + request + " answered " + result);
}

// The hour of day, from the clock (UTC).
static Flt HourNow() {
  DateTime now;
  now.getUTC();
  return Flt(now.hour) + Flt(now.minute) / 60 + Flt(now.second) / 3600;
}

void WorldServer::enterWorld(Session& s) {
  Account& a = *s.account;
  NetChar c;
  c.world = _options.world;
  c.pos = _options.spawn;
  c.avatar = a.avatar;
  File m;
  PutEnterWorldReply(m, c, _options.hour >= 0 ? _options.hour : HourNow());
  send(s, m);
  File collection;
  PutCollection(collection, a.collection);
  send(s, collection);
  s.stage = Stage::World;
  s.state.pos = _options.spawn;
  log(s, Str("entered the world as ") + Quoted(a.avatar.name) + " (player " + a.avatar.player_id + ")");
  s.presence.setWorld(&_world, _options.spawn);  // meets the neighbours
  sendItems(s);
  sendGroupsOf(s);
  sendBuilding(s);
  sendDomeLists(s);
  for (const Notification& n : _options.notifications) {
    File note;
    PutNotification(note, n.title, n.text, n.icon, n.kind, n.value, n.dome, n.grid_x, n.grid_y);
    send(s, note);
  }
  levelUp(s);
  sendQuestOffers(s, a);
}

void WorldServer::levelUp(Session& s) {
  Account& a = *s.account;
  while (a.statistics.level < _options.level_up && a.statistics.level < Accounts::NewAccountLevel) {
    Byte level = ++a.statistics.level;
    File note;
    PutNotification(note, Str("Level ") + Int(level), Str("You have reached level ") + Int(level) + ".", 0, level);
    send(s, note);
    log(s, Str("reached level ") + Int(level));
  }
}

Int WorldServer::notify(const Notification& n) {
  File note;
  PutNotification(note, n.title, n.text, n.icon, n.kind, n.value, n.dome, n.grid_x, n.grid_y);
  return sendToWorld(note);
}

Bool WorldServer::ParseNotification(const Str8& text, Notification& n) {
  std::vector<std::string> parts;
  std::string all(text());
  for (size_t at = 0;;) {
    size_t bar = all.find('|', at);
    parts.push_back(all.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  if (parts.size() < 4 || parts.size() > 5) return false;
  auto number = [](const std::string& t, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(t.c_str(), &end, 10);
    return !t.empty() && end && *end == 0 && out >= lo && out <= hi;
  };
  long kind, icon;
  if (!number(parts[0], 0, 255, kind) || !number(parts[1], 0, 255, icon)) return false;
  n = Notification();
  n.kind = Byte(kind), n.icon = Byte(icon);
  n.title = Str(Str8(parts[2].c_str()));
  n.text = Str(Str8(parts[3].c_str()));
  if (parts.size() == 5) {
    long v, x, y;
    if (kind == GameWire::NotificationDome) {
      char rest[2];
      unsigned long id;
      if (std::sscanf(parts[4].c_str(), "%lu,%ld,%ld%1s", &id, &x, &y, rest) != 3 || id > 0xFFFFFFFFul ||
          x < -32768 || x > 32767 || y < -32768 || y > 32767)
        return false;
      n.dome = UInt(id), n.grid_x = Int(x), n.grid_y = Int(y);
    } else if (kind == GameWire::NotificationGroupInvitation && number(parts[4], 0, 0xFFFFFFFFl, v)) {
      n.value = UInt(v);
    } else {
      return false;
    }
  }
  return true;
}

void WorldServer::leaveWorld(Session& s) {
  releaseLocks(s);
  if (s.stage != Stage::World || !s.presence.world()) return;
  s.presence.setWorld(nullptr, s.state.pos);  // parts from the neighbours
  log(s, "left the world");
}

/******************************************************************************/
// The world.

// The session's links are its neighbours (introduce and part keep them so),
// each knowing whether the neighbour hears it directly: no search per
// recipient, and the message's bytes are read once for them all.
void WorldServer::toNeighbours(Session& s, File& m, Bool unlinked_only) {
  const std::vector<Byte>& bytes = bytesOf(m);
  for (const Session::PeerLink& l : s.links)
    if (!(unlinked_only && l.linked_in)) send(*l.other, bytes.data(), Int(bytes.size()));
}

void WorldServer::onPeerState(Session& s, File& m) {
  s.state.read(m);
  s.presence.pos(s.state.pos);
  File relay;
  PutRelayedState(relay, s.public_address, s.state);
  toNeighbours(s, relay, true);
}

void WorldServer::onPeerLinked(Session& s, File& m) {
  SockAddr peer;
  peer.load(m);
  for (Session::PeerLink& l : s.links) {
    Session& other = *l.other;
    if (!SameEndpoint(other.public_address, peer)) continue;
    if (!l.linked) log(s, Str("linked with ") + Quoted(other.account->avatar.name));
    l.linked = true;
    if (Session::PeerLink* back = other.linkTo(s)) back->linked_in = true;
    return;
  }
}

WorldServer::Session* WorldServer::inWorldByAvatar(const Str& name) const {
  for (auto& s : _sessions)
    if (!s->closed && s->stage == Stage::World && !Compare(s->account->avatar.name, name)) return s.get();
  return nullptr;
}

void WorldServer::onChat(Session& s, File& m) {
  ChatLine line;
  line.read(m);
  line.sender = s.account->avatar.name;  // the sender is who the server knows, whatever the line says
  // Each line in the log (kind and text), so that a session can be followed.
  log(s, Str("chat ") + line.type + " from " + Quoted(line.sender) + ": " + Quoted(line.text));
  File relay;
  PutChat(relay, line);
  switch (line.type) {
    case ChatLocal: return toNeighbours(s, relay, false);
    case ChatGlobal: {
      const std::vector<Byte>& bytes = bytesOf(relay);
      for (auto& p : _sessions)
        if (p.get() != &s && !p->closed && p->stage == Stage::World) send(*p, bytes.data(), Int(bytes.size()));
      return;
    }
    case ChatGroup: return toGroup(s, line);
    case ChatWhisper: {
      Session* to = inWorldByAvatar(line.recipient);
      if (to && to != &s) return send(*to, relay);
      if (to) return;  // to oneself: the client shows its own line
      ChatLine error;
      error.type = ChatError;
      error.text = Str("No player named ") + line.recipient + " is in the world.";
      File answer;
      PutChat(answer, error);
      send(s, answer);
      return;
    }
  }
}

void WorldServer::onEmoteOrDance(Session& s, Byte id, File& m) {
  File relay;
  if (id == msgEmote) PutRelayedEmote(relay, s.public_address, m.getByte());
  else PutRelayedDance(relay, s.public_address);
  toNeighbours(s, relay, true);
}

void WorldServer::onStatistic(Session& s, File& m) {
  Byte statistic = m.getByte();
  UInt value;
  m.get(value);
  StatisticsRecord& r = s.account->statistics;
  switch (Int slot = StatisticSlot(statistic)) {
    case StatisticDistance: std::memcpy(&r.distance, &value, 4); break;  // the raw bits of an f32
    case StatisticUnderwaterDistance: std::memcpy(&r.underwater_distance, &value, 4); break;
    default: r.counters[slot] = value; break;
  }
}

void WorldServer::onAchievement(Session& s, File& m) {
  Byte i = m.getByte();
  StatisticsRecord& r = s.account->statistics;
  DateTime now;
  now.getUTC();
  r.dates[i] = RecordDate{now.second, now.minute, now.hour, now.day, now.month, UInt(now.year)};
  Int flag = AchievementFlag(i);
  if (flag >= 0) r.flags[flag] = 1;
}

void WorldServer::onBlueprintCollect(Session& s, File& m) {
  UInt item;
  m.get(item);
  std::vector<Byte>& collection = s.account->collection;
  if (item >= collection.size()) return log(s, Str("blueprint of item ") + item + " dropped: no such item");
  collection[item] = 1;
  log(s, Str("collected item ") + item);
}

void WorldServer::onAppearance(Session& s, File& m) {
  Avatar& avatar = s.account->avatar;
  avatar.look.read(m);
  File relay;
  PutAppearanceOf(relay, avatar.player_id, avatar.look);
  toNeighbours(s, relay, false);
}

/******************************************************************************/
// Presence. The net world links two players in both directions in turn:
// the first call makes the pair's key, the second finds it.

void WorldServer::introduce(Session& to, Session& other) {
  Session::PeerLink& l = to.links.New();
  l.other = &other;
  l.linked = false;
  Session::PeerLink* back = other.linkTo(to);
  l.linked_in = back && back->linked;
  if (back) std::memcpy(l.key, back->key, KeySize);
  else RandomBytes(l.key, KeySize);

  PeerIntro intro;
  intro.public_address = other.public_address;
  intro.lan_address = other.lan_address;
  intro.lan_port = UInt(other.public_address.port());
  for (Int i = 0; i < KeySize; i++) intro.masked_key[i] = Byte(l.key[i] ^ to.key[i]);
  intro.avatar = other.account->avatar;
  File m;
  PutPeerJoin(m, other.public_address, intro);
  send(to, m);
  log(to, Str("meets ") + Quoted(intro.avatar.name));
}

void WorldServer::part(Session& to, Session& other) {
  for (Int i = to.links.elms() - 1; i >= 0; i--)
    if (to.links[i].other == &other) to.links.remove(i);
  if (to.closed) return;
  File m;
  PutPeerLeave(m, other.public_address);
  send(to, m);
  log(to, Str("parts from ") + Quoted(other.account->avatar.name));
}

/******************************************************************************/
// Seams.

UInt WorldServer::attach(const SockAddr& remote) {
  auto s = std::make_unique<Session>(*this, _next_session++);
  s->remote = remote;
  s->greeted = true;
  UInt number = s->number;
  _sessions.push_back(std::move(s));
  return number;
}

Bool WorldServer::feed(UInt session, File& message) {
  Session* s = find(session);
  if (!s || s->closed) return false;
  handle(*s, message);
  return !s->closed;
}

const Byte* WorldServer::sessionKey(UInt session) const {
  Session* s = find(session);
  return (s && s->keyed) ? s->key : nullptr;
}

/******************************************************************************/
// Items. 18/12 from the server: i32 catalogue id, netID, then by kind
//   7  Fixed24 x, y, z, Sat8 (range - 0.1), 3 x f32 parameters, u8 type, Sat16 freq
//   8  Fixed24 x, y, z, Sat8 pitch, Sat8 volume
//   9  Fixed24 x, y, z, Angle8 x, y, z, u32 material

namespace {

void PutItemCreate(File& f, const WorldServer::Item& it) {
  f.writeMem();
  f.putByte(msgItem);
  f.putByte(itemSub::itemCreate);
  f.put(it.catalogue);
  f.put(it.gameID);
  f.put(Short(0));
  f.put(Short(0));
  f.putFixed24(it.pos.x).putFixed24(it.pos.y).putFixed24(it.pos.z);
  switch (it.kind) {
    case 7:
      f.putSat8(it.range - 0.1f);
      for (Flt p : it.parms) f.put(p);
      f.putByte(it.type);
      f.putSat16(it.freq);
      break;
    case 8: f.putSat8(it.pitch).putSat8(it.volume); break;
    case 9:
      f.putAngle8(it.angles.x).putAngle8(it.angles.y).putAngle8(it.angles.z);
      f.put(it.material);
      break;
  }
}

// 18/20 from the server: netID, u8 kind, u8 locked, and when locked u8 granted.
void PutItemLock(File& f, const WorldServer::Item& it, Byte locked, Byte granted) {
  f.writeMem();
  f.putByte(msgItem);
  f.putByte(itemSub::itemLock);
  f.put(it.gameID);
  f.put(Short(0));
  f.put(Short(0));
  f.putByte(it.kind);
  f.putByte(locked);
  if (locked) f.putByte(granted);
}

// The holder edits; while nobody holds the lock, so does its last holder,
// whose committed changes follow its release.
Bool MayEdit(const WorldServer::Item& it, UInt session) {
  return it.lockedBy == session || (!it.lockedBy && it.lastHolder == session);
}

WorldServer::Item* FindItem(std::vector<WorldServer::Item>& items, UInt game_id) {
  for (WorldServer::Item& i : items)
    if (i.gameID == game_id) return &i;
  return nullptr;
}

} // namespace

UInt WorldServer::addItem(const Item& item) {
  Item& it = _items.emplace_back(item);
  it.gameID = _next_item++;
  File m;
  PutItemCreate(m, it);
  for (auto& p : _sessions)
    if (!p->closed && p->stage == Stage::World) send(*p, m);
  log(Str("item ") + it.gameID + " (catalogue item " + it.catalogue + ") placed");
  return it.gameID;
}

void WorldServer::sendItems(Session& s) {
  for (const Item& it : _items) {
    File m;
    PutItemCreate(m, it);
    send(s, m);
    if (it.lockedBy && it.lockedBy != s.number) {
      PutItemLock(m, it, 1, 0);
      send(s, m);
    }
  }
}

void WorldServer::toOthersInWorld(Session& s, File& m) {
  for (auto& p : _sessions)
    if (p.get() != &s && !p->closed && p->stage == Stage::World) send(*p, m);
}

// 18/20 {netID, u8 value}: 0 asks for the edit lock, 1 gives it back.
void WorldServer::onItemLock(Session& s, File& m) {
  UInt game_id;
  m.get(game_id);
  m.pos(m.pos() + 4);  // the grid cell
  Byte value = m.getByte();
  Item* it = FindItem(_items, game_id);
  if (!it) return log(s, Str("msgItem/20 dropped: no item ") + game_id);
  File reply;
  if (value == 0) {
    if (it->lockedBy && it->lockedBy != s.number) {
      PutItemLock(reply, *it, 1, 0);
      send(s, reply);
      return log(s, Str("edit lock of item ") + game_id + " refused: [" + it->lockedBy + "] holds it");
    }
    if (const Dome* d = foreignDome(s, it->pos, LockReach)) {
      PutItemLock(reply, *it, 1, 0);
      send(s, reply);
      return log(s, Str("edit lock of item ") + game_id + " refused: it stands in dome " + d->gameID + " of another player");
    }
    Bool fresh = !it->lockedBy;
    it->lockedBy = it->lastHolder = s.number;
    PutItemLock(reply, *it, 1, 1);
    send(s, reply);
    if (fresh) {
      PutItemLock(reply, *it, 1, 0);
      toOthersInWorld(s, reply);
    }
    return log(s, Str("edit lock of item ") + game_id + " granted");
  }
  if (it->lockedBy != s.number) return log(s, Str("msgItem/20 dropped: item ") + game_id + " is not locked by it");
  it->lockedBy = 0;
  PutItemLock(reply, *it, 0, 0);
  toOthersInWorld(s, reply);
  log(s, Str("edit lock of item ") + game_id + " released");
}

// 18/15 {netID}: the lock holder takes the item out of the world; the
// others are told {u8 kind, netID}.
void WorldServer::onItemRemove(Session& s, File& m) {
  UInt game_id;
  m.get(game_id);
  Item* it = FindItem(_items, game_id);
  if (!it) return log(s, Str("msgItem/15 dropped: no item ") + game_id);
  if (!MayEdit(*it, s.number)) return close(s, Str("msgItem/15 without the edit lock of item ") + game_id);
  if (const Dome* d = foreignDome(s, it->pos, LockReach))
    return log(s, Str("msgItem/15 dropped: item ") + game_id + " stands in dome " + d->gameID + " of another player");
  File gone;
  gone.writeMem();
  gone.putByte(msgItem);
  gone.putByte(itemSub::itemRemove);
  gone.putByte(it->kind);
  gone.put(it->gameID);
  gone.put(Short(0));
  gone.put(Short(0));
  _items.erase(_items.begin() + (it - _items.data()));
  toOthersInWorld(s, gone);
  log(s, Str("item ") + game_id + " removed");
}

// A session that leaves gives back every lock it holds.
void WorldServer::releaseLocks(Session& s) {
  for (Item& it : _items) {
    if (it.lockedBy != s.number) continue;
    it.lockedBy = 0;
    File m;
    PutItemLock(m, it, 0, 0);
    toOthersInWorld(s, m);
    log(s, Str("edit lock of item ") + it.gameID + " released");
  }
}

// The message is whole and of its layout (checked before): netID first,
// but a move, whose kind byte comes before it.
void WorldServer::onItemEdit(Session& s, Byte sub, File& m) {
  Long start = m.pos();
  Byte kind = sub == itemSub::itemMove ? m.getByte() : 0;
  UInt game_id;
  m.get(game_id);
  m.pos(m.pos() + 4);  // the grid cell
  Item* it = nullptr;
  for (Item& i : _items)
    if (i.gameID == game_id) it = &i;
  if (!it) return log(s, Str("msgItem/") + sub + " dropped: no item " + game_id);
  if (sub == itemSub::soundBlockPaint) {
    if (!mayPaint(s, *it)) return log(s, Str("msgItem/19 dropped: item ") + game_id + " stands in another player's dome");
  } else if (!MayEdit(*it, s.number)) {
    return close(s, Str("msgItem/") + sub + " without the edit lock of item " + game_id);
  } else if (const Dome* d = foreignDome(s, it->pos, LockReach)) {
    // A dome made around an item after its lock was taken.
    return log(s, Str("msgItem/") + sub + " dropped: item " + game_id + " stands in dome " + d->gameID + " of another player");
  }
  switch (sub) {
    case itemSub::itemMove: {
      if (kind != it->kind) return log(s, Str("msgItem/13 dropped: item ") + game_id + " is not of kind " + kind);
      Vec to;
      to.x = m.getFixed24();
      to.y = m.getFixed24();
      to.z = m.getFixed24();
      // Where it goes obeys the rule of the lock.
      if (const Dome* d = foreignDome(s, to, LockReach))
        return log(s, Str("msgItem/13 dropped: item ") + game_id + " would stand in dome " + d->gameID + " of another player");
      it->pos = to;
      if (kind == 9) {
        it->angles.x = m.getAngle8();
        it->angles.y = m.getAngle8();
        it->angles.z = m.getAngle8();
      }
      log(s, Str("item ") + game_id + " moved");
    } break;
    case itemSub::soundBallPitchVolume:
      it->pitch = m.getSat8();
      it->volume = m.getSat8();
      log(s, Str("item ") + game_id + " pitch " + TextReal(it->pitch, 3) + " volume " + TextReal(it->volume, 3));
      break;
    case itemSub::soundBlockPaint: it->material = m.getT<UInt>(); break;
    case itemSub::dspRange: it->range = m.getSat8() + 0.1f; break;
    case itemSub::dspParams:
      for (Flt& p : it->parms) m.get(p);
      break;
    default: break;  // routes and automation are relayed, not kept
  }
  if (sub == itemSub::dspParams)
    log(s, Str("item ") + game_id + " parameters " + TextReal(it->parms[0], 3) + "," + TextReal(it->parms[1], 3) + "," +
               TextReal(it->parms[2], 3));
  if (sub == itemSub::soundBlockPaint) log(s, Str("item ") + game_id + " painted with catalogue item " + it->material);
  // On to the others in the world, as the client wrote it.
  File relay;
  relay.writeMem();
  relay.putByte(msgItem);
  relay.putByte(sub);
  m.pos(start);
  while (m.left() > 0) relay.putByte(m.getByte());
  for (auto& p : _sessions)
    if (p.get() != &s && !p->closed && p->stage == Stage::World) send(*p, relay);
}

/******************************************************************************/
// Groups.

Bool WorldServer::GroupNameAllowed(const Str& name) {
  if (name.length() < 4 || name.length() > 16) return false;
  for (Int i = 0; i < name.length(); i++) {
    Char c = name[i];
    if (c < 32 || c == 127) return false;
    for (CChar8* refused = " .;@/\\:*?\"<>|"; *refused; refused++)
      if (c == Char(*refused)) return false;
  }
  return true;
}

WorldServer::Group* WorldServer::groupById(UInt id) {
  for (Group& g : _groups)
    if (g.id == id) return &g;
  return nullptr;
}

WorldServer::Session* WorldServer::inWorldByAccount(const Account* a) const {
  for (auto& s : _sessions)
    if (!s->closed && s->stage == Stage::World && s->account == a) return s.get();
  return nullptr;
}

static Bool Holds(const std::vector<const Account*>& list, const Account* a) {
  for (const Account* x : list)
    if (x == a) return true;
  return false;
}

static void Drop(std::vector<const Account*>& list, const Account* a) {
  for (size_t i = 0; i < list.size(); i++)
    if (list[i] == a) {
      list.erase(list.begin() + Int(i));
      return;
    }
}

void WorldServer::sendGroupsOf(Session& s) {
  for (const Group& g : _groups)
    if (Holds(g.members, s.account)) {
      File joined;
      PutGroupJoined(joined, g.id, g.name, g.members[0] == s.account);
      send(s, joined);
    }
}

void WorldServer::onGroupNameCheck(Session& s, File& m) {
  Str name = m.getStr();
  Bool free = GroupNameAllowed(name);
  for (const Group& g : _groups)
    if (!Compare(g.name, name)) free = false;
  File answer;
  PutGroupNameAnswer(answer, name, free);
  send(s, answer);
}

void WorldServer::onGroupCreate(Session& s, File& m) {
  Str name = m.getStr();
  if (!GroupNameAllowed(name)) return log(s, Str("group ") + Quoted(name) + " refused: not a group name");
  for (const Group& g : _groups)
    if (!Compare(g.name, name)) return log(s, Str("group ") + Quoted(name) + " refused: the name is taken");
  Group& g = _groups.emplace_back();
  g.id = _next_group++;
  g.name = name;
  g.members.push_back(s.account);
  File joined;
  PutGroupJoined(joined, g.id, g.name, true);
  send(s, joined);
  log(s, Str("created group ") + g.id + " " + Quoted(name));
}

void WorldServer::onGroupInvite(Session& s, File& m) {
  UInt id;
  m.get(id);
  Str player = m.getStr();
  Group* g = groupById(id);
  if (!g || g->members[0] != s.account) return log(s, Str("invitation to group ") + id + " dropped: not its captain");
  Session* to = inWorldByAvatar(player);
  if (!to) {
    ChatLine error;
    error.type = ChatError;
    error.text = Str("No player named ") + player + " is in the world.";
    File answer;
    PutChat(answer, error);
    return send(s, answer);
  }
  if (Holds(g->members, to->account)) return log(s, Str("invitation of ") + Quoted(player) + " dropped: already a member");
  if (!Holds(g->invited, to->account)) g->invited.push_back(to->account);
  File note;
  PutNotification(note, u"Group invitation", s.account->avatar.name + " invites you to join " + g->name + ".", 0,
                  NotificationGroupInvitation, g->id);
  send(*to, note);
  log(s, Str("invited ") + Quoted(player) + " to group " + id);
}

void WorldServer::onGroupInviteAnswer(Session& s, File& m) {
  UInt id;
  m.get(id);
  Bool accepted = m.getByte() != 0;
  Group* g = groupById(id);
  if (!g || !Holds(g->invited, s.account)) return log(s, Str("answer for group ") + id + " dropped: no invitation");
  Drop(g->invited, s.account);
  if (!accepted) return log(s, Str("declined group ") + id);
  g->members.push_back(s.account);
  File joined;
  PutGroupJoined(joined, g->id, g->name, false);
  send(s, joined);
  log(s, Str("joined group ") + id);
}

void WorldServer::onGroupLeave(Session& s, File& m) {
  UInt id;
  m.get(id);
  Group* g = groupById(id);
  if (!g || !Holds(g->members, s.account)) return log(s, Str("leaving group ") + id + " dropped: not a member");
  if (g->members[0] == s.account) return log(s, Str("leaving group ") + id + " dropped: the captain stays");
  Drop(g->members, s.account);
  File left;
  PutGroupLeft(left, id);
  send(s, left);
  log(s, Str("left group ") + id);
}

void WorldServer::onGroupKick(Session& s, File& m) {
  UInt id;
  m.get(id);
  Str player = m.getStr();
  Group* g = groupById(id);
  if (!g || g->members[0] != s.account) return log(s, Str("kick from group ") + id + " dropped: not its captain");
  const Account* out = nullptr;
  for (size_t i = 1; i < g->members.size(); i++)
    if (!Compare(g->members[i]->avatar.name, player)) out = g->members[i];
  if (!out) return log(s, Str("kick of ") + Quoted(player) + " dropped: not a member");
  Drop(g->members, out);
  if (Session* to = inWorldByAccount(out)) {
    File left;
    PutGroupLeft(left, id);
    send(*to, left);
  }
  log(s, Str("kicked ") + Quoted(player) + " from group " + id);
}

void WorldServer::toGroup(Session& s, ChatLine& line) {
  Group* g = groupById(line.group);
  if (!g || !Holds(g->members, s.account)) return log(s, Str("a line to group ") + line.group + " dropped: not a member");
  line.sender = Str("(") + g->name + ") " + s.account->avatar.name;
  File relay;
  PutChat(relay, line);
  for (const Account* a : g->members)
    if (a != s.account)
      if (Session* to = inWorldByAccount(a)) send(*to, relay);
}

/******************************************************************************/
// Building: the client's own items, domes, blueprints.
//
//   17/10  netID, Fixed24 x, y, z                                  dome spawn
//   17/8   netID, Str name, Str creator, u32 owner, Fixed24 x, y, z,
//          u8 zone, u16 health, u16 likes total, u16 likes this month  record
//   18/22  u32 key, netID                                          item server id
//   44     4 x u8                                                  blueprint kinds

namespace {

void PutNetID(File& f, UInt game_id) {
  f.put(game_id);
  f.put(Short(0));
  f.put(Short(0));
}

constexpr Flt DomeSpacing = 26;  // between two domes
constexpr Int DomeNameMin = 5, DomeNameMax = 16;

} // namespace

UInt WorldServer::addDome(const Dome& dome) {
  Dome& d = _domes.emplace_back(dome);
  d.gameID = _next_dome++;
  log(Str("dome ") + d.gameID + " (" + Quoted(d.name) + " of " + Quoted(d.owner) + ") placed");
  return d.gameID;
}

void WorldServer::sendBuilding(Session& s) {
  if (_options.blueprint_kinds >= 0) {
    File kinds;
    kinds.writeMem();
    kinds.putByte(msgBlueprintVisibility);
    for (Int k = 0; k < 4; k++) kinds.putByte((_options.blueprint_kinds >> k) & 1);
    send(s, kinds);
  }
  sendDomes(s);
}

void WorldServer::sendDomes(Session& s) {
  for (const Dome& d : _domes) {
    File m;
    m.writeMem();
    m.putByte(msgDome);
    m.putByte(domeSub::domeSpawn);
    PutNetID(m, d.gameID);
    m.putFixed24(d.pos.x).putFixed24(d.pos.y).putFixed24(d.pos.z);
    send(s, m);
  }
}

void WorldServer::onDomeRecordRequest(Session& s, File& m) {
  UInt game_id;
  m.get(game_id);
  const Dome* d = nullptr;
  for (const Dome& i : _domes)
    if (i.gameID == game_id) d = &i;
  if (!d) return log(s, Str("msgDome/8 dropped: no dome ") + game_id);
  const Account* owner = _accounts.find(d->owner);
  File r;
  r.writeMem();
  r.putByte(msgDome);
  r.putByte(domeSub::domeRecord);
  PutNetID(r, d->gameID);
  r.putStr(d->name);
  r.putStr(owner && owner->has_avatar ? owner->avatar.name : d->owner);
  r.put(UInt(owner && owner->has_avatar ? owner->avatar.player_id : 0));
  r.putFixed24(d->pos.x).putFixed24(d->pos.y).putFixed24(d->pos.z);
  r.putByte(d->zone);
  r.put(d->health);
  r.put(d->likesTotal);
  r.put(d->likesMonth);
  send(s, r);
}

// The layout is checked before: netID (the client's key in its game id),
// u32 catalogue id, the position, then 2 bytes for a sound ball (pitch,
// volume), 3 for a sound block (its angles; its paint is the default) and
// nothing for a DSP object. An id the catalogue does not hold, or a form
// that is not its item's kind, is a fault of the client's message: it
// closes the session as any other layout fault does.
void WorldServer::onItemCreate(Session& s, File& m) {
  UInt key;
  m.get(key);
  m.pos(m.pos() + 4);  // the grid cell
  Item it;
  UInt catalogue;
  m.get(catalogue);
  if (catalogue >= UInt(catalogue::Items)) return close(s, Str("msgItem/12: no catalogue item ") + catalogue);
  it.catalogue = Int(catalogue);
  it.pos.x = m.getFixed24();
  it.pos.y = m.getFixed24();
  it.pos.z = m.getFixed24();
  switch (m.left()) {
    case 2:
      it.kind = 8;
      it.pitch = m.getSat8();
      it.volume = m.getSat8();
      break;
    case 3:
      it.kind = 9;
      it.angles.x = m.getAngle8();
      it.angles.y = m.getAngle8();
      it.angles.z = m.getAngle8();
      break;
    default: it.kind = 7; break;
  }
  if (catalogueKind(it.catalogue) != it.kind)
    return close(s, Str("msgItem/12: catalogue item ") + catalogue + " is not of kind " + it.kind);
  if (const Dome* d = foreignDome(s, it.pos, BuildReach))
    return log(s, Str("msgItem/12 dropped: inside dome ") + d->gameID + " of another player");
  Item& kept = _items.emplace_back(it);
  kept.gameID = _next_item++;
  File answer;
  answer.writeMem();
  answer.putByte(msgItem);
  answer.putByte(itemSub::itemServerID);
  answer.put(key);
  PutNetID(answer, kept.gameID);
  send(s, answer);
  File created;
  PutItemCreate(created, kept);
  for (auto& p : _sessions)
    if (p.get() != &s && !p->closed && p->stage == Stage::World) send(*p, created);
  // Where it stands, for whoever reads the log: in one of the maker's own
  // domes (another's within reach refused it above), or away from every dome.
  Str where;
  if (const Dome* d = domeNear(kept.pos, BuildReach)) where = Str(" in its own dome ") + d->gameID;
  log(s, Str("item ") + kept.gameID + " (catalogue item " + kept.catalogue + ") made under key " + key + where);
}

/******************************************************************************/
// Dome making, likes and removal; what a client's own item must be.
//
//   17/0 (client)  Str name, Fixed24 x, y, z, u8 zone
//   17/2           rejected
//   17/3           u32 unused domes
//   17/5           netID (client); netID, u16 month, u16 total, u16 health (server)
//   17/7           netID
//   17/9           u32 n, n netIDs (own), u32 m, m netIDs (liked)

Int WorldServer::catalogueKind(Int item) {
  if (_kinds.empty()) {
    // The client's catalogue, built here when nothing built it yet, and
    // left as it was found.
    Bool built = catalogue::count() == catalogue::Items;
    if (!built) {
      catalogue::build();
      catalogue::buildCategories();
    }
    for (Int i = 0; i < catalogue::count(); i++) _kinds.push_back(Byte(catalogue::kind(i)));
    if (!built) {
      catalogue::items.clear();
      catalogueCategories::list.clear();
    }
  }
  return item >= 0 && item < Int(_kinds.size()) ? _kinds[size_t(item)] : -1;
}

const WorldServer::Dome* WorldServer::domeNear(const Vec& pos, Flt distance) const {
  for (const Dome& d : _domes)
    if (Dist(d.pos, pos) < distance) return &d;
  return nullptr;
}

// The build menu paints a block without its edit lock: as for a new item,
// the block's dome decides.
Bool WorldServer::mayPaint(const Session& s, const Item& block) { return !foreignDome(s, block.pos, BuildReach); }

const WorldServer::Dome* WorldServer::foreignDome(const Session& s, const Vec& pos, Flt distance) {
  for (const Dome& d : _domes)
    if (Dist(d.pos, pos) < distance && !ownsDome(s, d)) return &d;
  return nullptr;
}

Bool WorldServer::ownsADome(const Str& account) const {
  for (const Dome& d : _domes)
    if (!Compare(d.owner, account)) return true;
  return false;
}

Bool WorldServer::ownsDome(const Session& s, const Dome& d) {
  return s.account && _accounts.find(d.owner) == s.account;
}

Int WorldServer::unusedDomes(const Session& s) {
  Int owned = 0;
  for (const Dome& d : _domes) owned += ownsDome(s, d);
  return Max(0, _options.dome_allowance - owned);
}

void WorldServer::sendUnusedDomes(Session& s) {
  File m;
  m.writeMem();
  m.putByte(msgDome);
  m.putByte(domeSub::domeUnusedCount);
  m.put(UInt(unusedDomes(s)));
  send(s, m);
}

// The lists only where domes stand; the count of unused domes always, since
// a client's Dome Manager shows none until it is told.
void WorldServer::sendDomeLists(Session& s) {
  if (!s.account) return;
  if (_domes.empty()) return sendUnusedDomes(s);
  File m;
  m.writeMem();
  m.putByte(msgDome);
  m.putByte(domeSub::domeList);
  UInt own = 0, liked = 0;
  for (const Dome& d : _domes) own += ownsDome(s, d);
  m.put(own);
  for (const Dome& d : _domes)
    if (ownsDome(s, d)) PutNetID(m, d.gameID);
  auto likes = [&](const Dome& d) {
    for (const Str& l : d.likers)
      if (_accounts.find(l) == s.account) return true;
    return false;
  };
  for (const Dome& d : _domes) liked += likes(d);
  m.put(liked);
  for (const Dome& d : _domes)
    if (likes(d)) PutNetID(m, d.gameID);
  send(s, m);
  sendUnusedDomes(s);
}

// The layout is checked before.
void WorldServer::onDomeCreate(Session& s, File& m) {
  Dome d;
  d.name = m.getStr();
  d.pos.x = m.getFixed24();
  d.pos.y = m.getFixed24();
  d.pos.z = m.getFixed24();
  d.zone = m.getByte();
  d.owner = s.account->name;
  Str why;
  if (d.name.length() < DomeNameMin || d.name.length() > DomeNameMax) why = "its name is not 5 to 16 characters";
  else if (d.zone == 1 || d.zone == 3 || d.zone == 4 || d.zone == 6) why = Str("no domes in zone ") + d.zone;
  else if (const Dome* near = domeNear(d.pos, DomeSpacing)) why = Str("too close to dome ") + near->gameID;
  else if (unusedDomes(s) < 1) why = "no unused dome";
  if (why.length()) {
    File no;
    no.writeMem();
    no.putByte(msgDome);
    no.putByte(domeSub::domeRejected);
    send(s, no);
    return log(s, Str("dome ") + Quoted(d.name) + " rejected: " + why);
  }
  UInt id = addDome(d);
  File spawn;
  spawn.writeMem();
  spawn.putByte(msgDome);
  spawn.putByte(domeSub::domeSpawn);
  PutNetID(spawn, id);
  spawn.putFixed24(d.pos.x).putFixed24(d.pos.y).putFixed24(d.pos.z);
  for (auto& p : _sessions)
    if (!p->closed && p->stage == Stage::World) send(*p, spawn);
  File ask;
  ask.writeMem();
  PutNetID(ask, id);
  ask.pos(0);
  onDomeRecordRequest(s, ask);
  sendUnusedDomes(s);
}

void WorldServer::onDomeLike(Session& s, File& m) {
  UInt game_id;
  m.get(game_id);
  Dome* d = nullptr;
  for (Dome& i : _domes)
    if (i.gameID == game_id) d = &i;
  if (!d) return log(s, Str("msgDome/5 dropped: no dome ") + game_id);
  if (ownsDome(s, *d)) return log(s, Str("msgDome/5 dropped: dome ") + game_id + " is its own");
  for (const Str& l : d->likers)
    if (_accounts.find(l) == s.account) return log(s, Str("msgDome/5 dropped: dome ") + game_id + " liked before");
  d->likers.push_back(s.account->name);
  if (d->likesTotal < 0xFFFF) d->likesTotal++;
  if (d->likesMonth < 0xFFFF) d->likesMonth++;
  File r;
  r.writeMem();
  r.putByte(msgDome);
  r.putByte(domeSub::domeLike);
  PutNetID(r, d->gameID);
  r.put(d->likesMonth);
  r.put(d->likesTotal);
  r.put(d->health);
  send(s, r);
  log(s, Str("dome ") + game_id + " liked");
}

void WorldServer::onDomeRemove(Session& s, File& m) {
  UInt game_id;
  m.get(game_id);
  for (size_t i = 0; i < _domes.size(); i++) {
    if (_domes[i].gameID != game_id) continue;
    if (!ownsDome(s, _domes[i])) return log(s, Str("msgDome/7 dropped: dome ") + game_id + " is not its own");
    _domes.erase(_domes.begin() + Long(i));
    File gone;
    gone.writeMem();
    gone.putByte(msgDome);
    gone.putByte(domeSub::domeRemove);
    PutNetID(gone, game_id);
    for (auto& p : _sessions)
      if (!p->closed && p->stage == Stage::World) send(*p, gone);
    sendUnusedDomes(s);
    return log(s, Str("dome ") + game_id + " removed");
  }
  log(s, Str("msgDome/7 dropped: no dome ") + game_id);
}

void WorldServer::onItemListRequest(Session& s) {
  sendItems(s);
  sendDomes(s);
  log(s, Str("item list sent: ") + Int(_items.size()) + " items, " + Int(_domes.size()) + " domes");
  sendNpcWalks(s);
  // The offers made at entry came before the client placed its NPCs, which
  // drop them: again now that the givers stand (a client keeps one of each).
  if (s.account) sendQuestOffers(s, *s.account);
}

void WorldServer::onItemCreateFailed(Session& s, File& m) {
  UInt game_id;
  m.get(game_id);
  log(s, Str("item ") + game_id + " not placed by the client: sent again with its item list");
}

} // namespace ZR
