// The local world server's items: kept, relayed, locked for editing,
// edited, removed, and made by clients.

#include "tools/world_server/world_server.h"

#include <algorithm>

#include "core/file.h"
#include "core/text_number.h"
#include "core/time.h"
#include "tools/world_server/world_server_session.h"

namespace ZR {

using namespace GameWire;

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

// Game ids grow with each item and a removal keeps the order: the list is
// sorted by them.
WorldServer::Item* FindItem(std::vector<WorldServer::Item>& items, UInt game_id) {
  auto at = std::lower_bound(items.begin(), items.end(), game_id,
                             [](const WorldServer::Item& it, UInt id) { return it.gameID < id; });
  return at != items.end() && at->gameID == game_id ? &*at : nullptr;
}

} // namespace

// An item's edits that were kept and not relayed reach the others once
// nobody holds its lock (a client lets go of it before its last changes
// leave) and the relays of all players have room again: its kept state as
// the client's own edits carry it, its place (18/13 {u8 kind, netID,
// position, a block's angles}) and by kind a ball's pitch and volume
// (18/14), a DSP object's range (18/32), a block's paint (18/19). A DSP
// object's parameters, routes and automation carry more than the server
// keeps, and are not sent again. These go first in a pass, before any
// session's edits take the room.
void WorldServer::relayKeptEdits() {
  UInt now = Time.curTimeMs();
  for (size_t i = 0; i < _unrelayed.size();) {
    Item* it = FindItem(_items, _unrelayed[i]);
    if (it && it->lockedBy) {
      i++;
      continue;
    }
    if (it && it->unrelayed) {
      Session* from = find(it->lastHolder);
      auto reads = [&](const Session& p) {
        return &p != from && !p.closed && p.stage == Stage::World && p.knows(it->gameID);
      };
      Int readers = 0;
      for (auto& p : _sessions) readers += reads(*p);
      if (readers && !_edit_relays.take(now, Flt(2 * readers))) return;
      it->unrelayed = false;
      File f;
      auto begin = [&](Byte sub) {
        f.writeMem();
        f.putByte(msgItem);
        f.putByte(sub);
        if (sub == itemSub::itemMove) f.putByte(it->kind);
        f.put(it->gameID);
        f.put(Short(0));
        f.put(Short(0));
      };
      auto relay = [&] {
        const std::vector<Byte>& bytes = bytesOf(f);
        for (auto& p : _sessions)
          if (reads(*p)) send(*p, bytes.data(), Int(bytes.size()));
      };
      begin(itemSub::itemMove);
      f.putFixed24(it->pos.x).putFixed24(it->pos.y).putFixed24(it->pos.z);
      if (it->kind == 9) f.putAngle8(it->angles.x).putAngle8(it->angles.y).putAngle8(it->angles.z);
      relay();
      begin(it->kind == 8 ? itemSub::soundBallPitchVolume : it->kind == 7 ? itemSub::dspRange : itemSub::soundBlockPaint);
      if (it->kind == 8) f.putSat8(it->pitch).putSat8(it->volume);
      else if (it->kind == 7) f.putSat8(it->range - 0.1f);
      else f.put(it->material);
      relay();
    }
    _unrelayed.erase(_unrelayed.begin() + Long(i));
  }
}

UInt WorldServer::addItem(const Item& item) {
  Item& it = _items.emplace_back(item);
  it.gameID = _next_item++;
  File m;
  PutItemCreate(m, it);
  for (auto& p : _sessions)
    if (!p->closed && p->stage == Stage::World && p->knows(it.gameID)) send(*p, m);
  log(Str("item ") + it.gameID + " (catalogue item " + it.catalogue + ") placed");
  return it.gameID;
}

// The item list goes as the client reads it: whatever the world's size, a
// newcomer's queue holds a part of it at a time (game ids grow with each
// item, so the list's place is the last id sent). A small world's list
// goes at once.
void WorldServer::sendItems(Session& s) {
  s.listing = true;
  s.item_cursor = 0;
  sendItemsDue(s);
}

void WorldServer::sendItemsDue(Session& s) {
  const Long room = _options.queue_cap / 4;  // well below the cap, whatever else comes meanwhile
  auto at = std::upper_bound(_items.begin(), _items.end(), s.item_cursor,
                             [](UInt id, const Item& it) { return id < it.gameID; });
  for (; at != _items.end() && !s.closed && s.link.queued() < room; ++at) {
    const Item& it = *at;
    File m;
    PutItemCreate(m, it);
    send(s, m);
    if (it.lockedBy && it.lockedBy != s.number) {
      PutItemLock(m, it, 1, 0);
      send(s, m);
    }
    s.item_cursor = it.gameID;
  }
  if (at != _items.end() || s.closed) return;
  s.listing = false;
  if (s.list_tail) endItemList(s);
}

void WorldServer::toOthersInWorld(Session& s, File& m, UInt item) {
  for (auto& p : _sessions)
    if (p.get() != &s && !p->closed && p->stage == Stage::World && (!item || p->knows(item))) send(*p, m);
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
      toOthersInWorld(s, reply, game_id);
    }
    return log(s, Str("edit lock of item ") + game_id + " granted");
  }
  if (it->lockedBy != s.number) return log(s, Str("msgItem/20 dropped: item ") + game_id + " is not locked by it");
  it->lockedBy = 0;
  PutItemLock(reply, *it, 0, 0);
  toOthersInWorld(s, reply, game_id);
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
  if (it->maker) _made[it->maker]--;
  _items.erase(_items.begin() + (it - _items.data()));
  toOthersInWorld(s, gone, game_id);
  log(s, Str("item ") + game_id + " removed");
}

// A session that leaves gives back every lock it holds.
void WorldServer::releaseLocks(Session& s) {
  for (Item& it : _items) {
    if (it.lockedBy != s.number) continue;
    it.lockedBy = 0;
    File m;
    PutItemLock(m, it, 0, 0);
    toOthersInWorld(s, m, it.gameID);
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
  Item* it = FindItem(_items, game_id);
  if (!it) return log(s, Str("msgItem/") + sub + " dropped: no item " + game_id);
  if (sub == itemSub::soundBlockPaint) {
    // The paint is a paint item (checked with the layout); what it paints
    // must be a sound block.
    if (it->kind != 9) return close(s, Str("msgItem/19: item ") + game_id + " is of kind " + it->kind + ", not a sound block");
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
  // On to the others in the world, as the client wrote it, within the
  // relays of all players together: past them the edit stays kept, and
  // what is kept of it goes to the others once nobody holds the lock.
  Int readers = 0;
  for (auto& p : _sessions)
    readers += p.get() != &s && !p->closed && p->stage == Stage::World && p->knows(game_id);
  if (readers && !_edit_relays.take(Time.curTimeMs(), Flt(readers))) {
    if (!it->unrelayed) _unrelayed.push_back(game_id);
    it->unrelayed = true;
    if (!s.edits_unrelayed++)
      log(s, Str("item edits past ") + TextReal(_edit_relays.per_s, -3) +
                 " relayed a second in all are kept, not relayed (the item's kept state goes to the others once"
                 " nobody holds its lock); the count is told when the session closes");
    return;
  }
  File relay;
  relay.writeMem();
  relay.putByte(msgItem);
  relay.putByte(sub);
  m.pos(start);
  while (m.left() > 0) relay.putByte(m.getByte());
  toOthersInWorld(s, relay, game_id);
}

// The layout is checked before (GameWire's check): netID (the client's key
// in its game id), u32 catalogue id, the position, then 2 bytes for a sound
// ball (pitch, volume), 3 for a sound block (its angles; its paint is the
// default) and nothing for a DSP object, the catalogue item being of the
// kind its form says.
void WorldServer::onItemCreate(Session& s, File& m) {
  UInt key;
  m.get(key);
  m.pos(m.pos() + 4);  // the grid cell
  Item it;
  it.catalogue = Int(m.getT<UInt>());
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
  if (const Dome* d = foreignDome(s, it.pos, BuildReach))
    return log(s, Str("msgItem/12 dropped: inside dome ") + d->gameID + " of another player");
  // Counts a real world does not reach by play: what one account made, and
  // what one dome holds. An account's count is kept; a dome's is counted,
  // and only for an item made in one.
  it.maker = s.account;
  if (_options.items_total > 0 && Int(_items.size()) >= _options.items_total)
    return log(s, Str("msgItem/12 dropped: the world holds ") + Int(_items.size()) + " items, the most it may");
  Int& made = _made[it.maker];
  if (_options.items_per_account > 0 && made >= _options.items_per_account)
    return log(s, Str("msgItem/12 dropped: the account's players made ") + made + " items, the most it may have");
  if (const Dome* home = domeNear(it.pos, BuildReach); home && _options.items_per_dome > 0) {
    Int inside = 0;
    for (const Item& i : _items) inside += Dist(i.pos, home->pos) < BuildReach;
    if (inside >= _options.items_per_dome)
      return log(s, Str("msgItem/12 dropped: dome ") + home->gameID + " holds " + inside + " items, the most it may");
  }
  if (!_new_items.take(Time.curTimeMs()))
    return log(s, Str("msgItem/12 dropped: more than ") + TextReal(_new_items.per_s, -3) + " new items a second in all");
  made++;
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
  toOthersInWorld(s, created, kept.gameID);
  // Where it stands, for whoever reads the log: in one of the maker's own
  // domes (another's within reach refused it above), or away from every dome.
  Str where;
  if (const Dome* d = domeNear(kept.pos, BuildReach)) where = Str(" in its own dome ") + d->gameID;
  log(s, Str("item ") + kept.gameID + " (catalogue item " + kept.catalogue + ") made under key " + key + where);
}

// A request while the list is still on its way is answered by that list.
void WorldServer::onItemListRequest(Session& s) {
  s.list_tail = true;
  if (!s.listing) sendItems(s);
}

void WorldServer::endItemList(Session& s) {
  s.list_tail = false;
  sendDomes(s);
  Str unplaced = s.unplaced ? Str(" (") + s.unplaced + " of them not placed by the client before)" : Str();
  s.unplaced = 0;
  log(s, Str("item list sent: ") + Int(_items.size()) + " items, " + Int(_domes.size()) + " domes" + unplaced);
  sendNpcWalks(s);
  // The offers made at entry came before the client placed its NPCs, which
  // drop them: again now that the givers stand (a client keeps one of each).
  if (s.account) sendQuestOffers(s, *s.account);
}

// A client that gets items before its world is loaded can not place them
// and says so; it asks for the list once its world stands, and gets them
// all again. Said once, counted in the item list's line after that.
void WorldServer::onItemCreateFailed(Session& s, File& m) {
  UInt game_id;
  m.get(game_id);
  s.unplaced++;
  if (_told_unplaced) return;
  _told_unplaced = true;
  log(s, Str("item ") + game_id +
             " not placed by the client: sent again with its item list (said once; the item list lines count the others)");
}

} // namespace ZR
