// The local world server: starting and stopping, the order of a session's
// messages, entry into the world and what players do there. The other
// concerns have files of their own: sessions and their limits
// (world_server_sessions.cpp), accounts and the outbox (_accounts), items
// (_items), domes (_domes), chat groups (_groups), quests (_quests), NPCs
// (_npcs).
//
//   Start and stop    the world, the listeners, the bots
//   Order             which messages a session takes in which stage
//   Protocol          version, session, entry, notifications
//   The world         states, links, chat, emotes, statistics, appearance
//   Presence          introductions and partings

#include "tools/world_server/world_server.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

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
#include "tools/world_server/world_server_session.h"
#include "world/world_settings.h"

namespace ZR {

using namespace GameWire;

static Bool Loopback(const SockAddr& a) {
  UInt ip = a.ipv4();
  Byte first;
  std::memcpy(&first, &ip, 1);  // the first octet leads in address order
  return a.valid() && first == 127;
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
  _datagram_log.rate.set(_options.log_rate, 10);
  _datagram_log.who = "datagrams: ";
  _unlogged_log.rate.set(_options.log_rate, 10);
  _unlogged_log.who = "sessions not in the world: ";
  _all_log.rate.set(_options.log_total_rate, 10);
  _all_log.who = "all sources: ";
  _signups.set(_options.signup_rate, _options.signup_rate > 0 ? Flt(_options.signup_burst) / _options.signup_rate : 1);
  _new_items.set(_options.new_item_rate, 10);
  _edit_relays.set(_options.edit_relay_rate, Options::BurstSeconds);
}

// A listening TCP socket, or a UDP one, on one address.
static Bool OpenTcp(Socket& s, const SockAddr& at) {
  return s.createTcp(at) && s.reuseAddress(true) && s.bind(at) && s.listen(WorldServer::Options::ListenQueue) &&
         s.block(false);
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

// The bots' accounts come first: a dome may belong to one.
Bool WorldServer::prepare(const Options& options, Str& error) {
  load(options);
  makeBots();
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

Bool WorldServer::open(Str& error) {
  if (!OpenPair(_listeners, _options.port, _port, OpenTcp)) {
    error = Str("can not listen on 127.0.0.1 port ") + _options.port;
    stop();
    return false;
  }
  if (!OpenPair(_udp, _options.udp_port, _udp_port, OpenUdp)) {
    error = Str("can not take UDP port ") + _options.udp_port + " on 127.0.0.1";
    stop();
    return false;
  }
  Str where = _listeners[1].is() ? "127.0.0.1 and ::1" : "127.0.0.1 (::1 unavailable)";
  log(Str("listening on ") + where + ", TCP port " + _port + ", UDP port " + _udp_port);
  SockAddr server;
  server.setIPv4(0x0100007F, _port);
  for (auto& bot : _bots) bot->connect(server);
  return true;
}

void WorldServer::makeBots() {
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
    bot->greets = true;
    bot->walkAround(_options.spawn, 4.0f + 2.0f * Flt(i), 1.2f);
    bot->login(name, password);
    _bots.push_back(std::move(bot));
  }
}

// The counts of the lines the rates left out come last, the closes' own
// among them: nothing is held for a later call (the destructor stops again,
// when its owner may no longer take lines).
void WorldServer::stop() {
  for (auto& s : _sessions) close(*s, "the server stops");
  dropClosed();
  tellHeldWithinTotal(_datagram_log);
  tellHeldWithinTotal(_unlogged_log);
  tellHeld(_all_log);  // the last line, the total's own tally: nothing follows it to bring it along
  _bots.clear();
  for (Socket& l : _listeners) l.del();
  for (Socket& u : _udp) u.del();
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
    // Counted: one line a session, and the count when it closes.
    if (s.stage >= Stage::Session) {
      if (!s.pings++) log(s, "ping answered; the next are counted, and told when the session closes");
      return;
    }
    return close(s, Str(name) + " before the version");
  }
  s.last_said = Time.curTimeMs();
  if (s.stage == Stage::Login) s.tried = true;
  Stage needed = Needs(id);
  if (needed != s.stage) {
    if (needed > s.stage) return close(s, Str(name) + " before " + Before(needed));
    return close(s, Str(name) + " out of order (" + StageText(s.stage) + ")");
  }

  switch (id) {
    case msgVersion: return onVersion(s, m);
    case msgSession: return onSession(s, m);
    case msgLogin: return onLogin(s, m);
    case msgAccount:
      // Each request may scan or write: a connection has a number of them.
      if (_options.account_requests > 0 && ++s.account_requests > _options.account_requests)
        return close(s, Str("more than ") + _options.account_requests + " account requests on one connection");
      return onAccount(s, m);
    case msgCreateCharacter: return onCreateCharacter(s, m);
    case msgEnterWorld: return onEnterWorld(s, m);
    // In the world every kind that costs more than a field set has a rate
    // (past it: dropped and counted). Those without one: a link report (a
    // look through the sender's own neighbours, one line a neighbour), a
    // statistic or achievement (a field of the account's record) and the
    // ping's answer (a count).
    case msgPeerState: return withinRate(s, Session::States) ? onPeerState(s, m) : void();
    case msgPeerLinked: return onPeerLinked(s, m);
    case msgChat: return withinRate(s, Session::Chat) ? onChat(s, m) : void();
    case msgEmote:
    case msgDance: return withinRate(s, Session::Emotes) ? onEmoteOrDance(s, id, m) : void();
    case msgStatistics: return onStatistic(s, m);
    case msgAchievement: return onAchievement(s, m);
    case msgAppearance: return withinRate(s, Session::Appearances) ? onAppearance(s, m) : void();
    case msgGroupNameCheck: return withinRate(s, Session::Checks) ? onGroupNameCheck(s, m) : void();
  }
  if (id == msgGroupCreate || id == msgGroupInvite || id == msgGroupInviteAnswer || id == msgGroupLeave ||
      id == msgGroupKick) {
    if (!withinRate(s, Session::GroupRequests)) return;
    switch (id) {
      case msgGroupCreate: return onGroupCreate(s, m);
      case msgGroupInvite: return onGroupInvite(s, m);
      case msgGroupInviteAnswer: return onGroupInviteAnswer(s, m);
      case msgGroupLeave: return onGroupLeave(s, m);
      default: return onGroupKick(s, m);
    }
  }
  // Items, domes and quests: sound, and not served here, apart
  // from the blueprint pick-ups that add to the collection.
  Str what(name);
  if (id == msgQuest || id == msgDome || id == msgItem) {
    Byte sub = m.getByte();
    // An item's messages share one rate (the list request has its own, a
    // client's "could not place it" costs a count); quests (but their name
    // checks, rated as checks), domes and blueprint pick-ups another. A
    // dome's record has none: a client asks for one for each dome it hears
    // of, all at once at entry, and the answer goes to the asker alone,
    // whose queue cap bounds what it may ask for without reading.
    Bool item_message = id == msgItem && sub != itemSub::itemListRequest && sub != itemSub::itemCreateFailed &&
                        sub != itemSub::blueprintCollect;
    Bool request = id == msgItem    ? sub == itemSub::blueprintCollect
                   : id == msgDome  ? sub != domeSub::domeRecord
                                    : sub != questSub::questNameCheck;
    if (item_message && !withinRate(s, Session::ItemMessages)) return;
    // A quest save is read whole and written again to be checked: it costs
    // a request for each SaveBytesARequest it holds.
    constexpr Long SaveBytesARequest = 64 << 10;
    Flt cost = id == msgQuest && sub == questSub::questSave ? Flt(1 + m.left() / SaveBytesARequest) : 1;
    if (request && !withinRate(s, Session::Requests, cost)) return;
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
        case itemSub::itemListRequest:
          return withinRate(s, Session::ItemLists) ? onItemListRequest(s) : void();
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

void WorldServer::onEnterWorld(Session& s, File& m) {
  SockAddr lan;
  lan.load(m);
  // Only loopback addresses are handed to other clients: a LAN address
  // elsewhere is replaced by the public one.
  if (Loopback(lan)) s.lan_address = lan;
  enterWorld(s);
}
// The hour of day, from the clock (UTC).
static Flt HourNow() {
  DateTime now;
  now.getUTC();
  return Flt(now.hour) + Flt(now.minute) / 60 + Flt(now.second) / 3600;
}

// One hour of day for the whole world: a client's clock runs on from the
// hour its entry gave it at the game's pace (an hour in 100 s), so a
// player entering again (after the link was lost) or after another one is
// given where that clock stands, not the wall clock's hour, which would set
// the first one's sky back.
Flt WorldServer::worldHour() {
  UInt now = Time.curTimeMs();
  if (!_clock_begun) {
    _clock_begun = true;
    _clock_hour = _options.hour >= 0 ? _options.hour : HourNow();
    _clock_ms = now;
  }
  Dbl hours = Dbl(_clock_hour) + Dbl(now - _clock_ms) / 1000 * zoneManagerClass::HoursPerSecond;
  return Flt(hours > 24 ? std::fmod(hours, 24.0) : hours);  // a given 24 stays as given
}

void WorldServer::enterWorld(Session& s) {
  Account& a = *s.account;
  NetChar c;
  c.world = _options.world;
  c.pos = _options.spawn;
  c.avatar = a.avatar;
  File m;
  PutEnterWorldReply(m, c, worldHour());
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
  // The chat window cuts a line to its limit before it sends it: a longer
  // one comes from something else, and would cost every reader's queue.
  if (_options.chat_length > 0 && line.text.length() > _options.chat_length)
    return close(s, Str("a chat line of ") + line.text.length() + " characters, above the " + _options.chat_length +
                        " a line may have");
  // Each line in the log (kind and text), so that a session can be followed;
  // a very long one by its beginning and its length (Quoted).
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


} // namespace ZR
