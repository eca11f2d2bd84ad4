// The local world server's domes: sent at entry and on request, made,
// liked and removed, and the rights they give over the items near them.

#include "tools/world_server/world_server.h"

#include "core/file.h"
#include "tools/world_server/world_server_session.h"

namespace ZR {

using namespace GameWire;

/******************************************************************************/
// Domes and blueprints at entry, dome records.
//
//   17/10  netID, Fixed24 x, y, z                                  dome spawn
//   17/8   netID, Str name, Str creator, u32 owner, Fixed24 x, y, z,
//          u8 zone, u16 health, u16 likes total, u16 likes this month  record
//   18/22  u32 key, netID                                          item server id
//   44     4 x u8                                                  blueprint kinds

void PutNetID(File& f, UInt game_id) {
  f.put(game_id);
  f.put(Short(0));
  f.put(Short(0));
}

namespace {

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

/******************************************************************************/
// Dome making, likes and removal; the rights domes give.
//
//   17/0 (client)  Str name, Fixed24 x, y, z, u8 zone
//   17/2           rejected
//   17/3           u32 unused domes
//   17/5           netID (client); netID, u16 month, u16 total, u16 health (server)
//   17/7           netID
//   17/9           u32 n, n netIDs (own), u32 m, m netIDs (liked)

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


} // namespace ZR
