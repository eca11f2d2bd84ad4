// Dome records and the dome messages.
//
//   Records and senders
//   Handlers            by sub-id

#include "game/client/dome_records.h"

#include "core/global_order.h"
#include "game/client/asset_ids.h"
#include "game/client/dome_spawns.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_handlers.h"
#include "game/client/net_ids.h"
#include "game/client/net_messages.h"
#include "game/client/net_senders.h"
#include "game/client/zone_manager.h"
#include "world/object.h"

using namespace ZR;

Memc<domeRecord> domeRecords ZR_GLOBAL(DomeRecords);
ZR_GLOBAL_MARK(DomeRecords);
constinit DomeStandsFn DomeObjectStands = nullptr;
Bool domeCreatePending = false;
Vec pendingDomePosition{0, 0, 0};

/******************************************************************************/
// Records and senders

void clearDomeRecords() {
  domeRecords.clear();
  domeCreatePending = false;
}

// Remove moves the last record into the freed place, so a pointer kept across a removal may then
// name another dome.
domeRecord* findDomeRecord(const netID& id) {
  for (Int i = 0; i < domeRecords.elms(); i++)
    if (domeRecords[i].id == id) return &domeRecords[i];
  return nullptr;
}

void sendDomeCreate(const Vec& position, const Str& name) {
  if (domeCreatePending) return;
  File f;
  f.writeMem();
  netCodec::writeDomeCreate(f, name, position, Byte(zoneManager.current));
  netSendMessage(f);
  // Stays set until Record sees a dome near this position, the server rejects the request, or
  // clearDomeRecords runs.
  domeCreatePending = true;
  pendingDomePosition = position;
}

void sendDomeLike(const netID& id) {
  File f;
  f.writeMem();
  netCodec::writeDomeLike(f, id);
  netSendMessage(f);
}

// Only the request goes out here; the record and the object stay until the server's own removal
// message reaches Remove. The caller knows just the game id, so the full id is taken from the
// record.
void sendDomeRemove(UInt game_id) {
  for (Int i = 0; i < domeRecords.elms(); i++)
    if (const domeRecord& r = domeRecords[i]; r.id.gameID == game_id && r.ownerID == netClient.character.playerID) {
      File f;
      f.writeMem();
      netCodec::writeDomeRemove(f, r.id);
      netSendMessage(f);
      return;
    }
}

void sendDomeRecordRequest(const netID& id) {
  File f;
  f.writeMem();
  netCodec::writeDomeRecordRequest(f, id);
  netSendMessage(f);
}

/******************************************************************************/
// Handlers

namespace {

void InfoUpdate(const netID& id, const domeRecord* record) {
  if (GameWindows.domeInfoUpdate) GameWindows.domeInfoUpdate(id, record);
}

// Serves messages that change values of a known record; where a record arrives in full or goes
// away, the handlers rebuild the window instead.
void RefreshWhenShown(const domeRecord& r) {
  if (GameWindows.domeManagerShows && GameWindows.domeManagerShows(r)) GameCall(GameWindows.domeManagerRefresh);
}

// A dome of the dome list, asked for in full at once. Its record is new
// unless the dome's spawn, which may come first, made it already: then
// that record is marked, and the dome keeps one record.
void AppendListed(const netID& id, Bool own) {
  domeRecord* r = findDomeRecord(id);
  if (!r) {
    r = &domeRecords.New();
    r->id = id;
  }
  // The flags are only ever added to here, so a dome named in both lists ends up own and liked.
  r->own |= own;
  r->liked |= !own;
  // The manager window is not told yet; it is rebuilt when the record asked for here arrives.
  sendDomeRecordRequest(id);
}

void Health(File& m) {
  netID id;
  id.read(m);
  if (domeRecord* r = findDomeRecord(id)) {
    r->readHealth(m);
    RefreshWhenShown(*r);
  }
}

void Like(File& m) {
  netID id;
  id.read(m);
  if (domeRecord* r = findDomeRecord(id)) {
    r->readLikes(m);
    // A like for the player's own dome updates its count without marking it as liked.
    if (!r->own) r->liked = true;
    RefreshWhenShown(*r);
  }
  // Sent even when no record is known, with null in place of one.
  InfoUpdate(id, nullptr);
}

void Remove(File& m) {
  netID id;
  id.read(m);
  for (Int i = 0; i < domeRecords.elms(); i++)
    if (domeRecords[i].id == id) {
      domeRecords.remove(i);  // the last record moves into its place
      break;
    }
  GameCall(GameWindows.domeManagerRebuild);
  if (GameItems.removeItem) GameItems.removeItem(netItem::Dome, id);
}

// Reads the whole message into a local record first, because the id decides whether a known record
// is updated or a new one is added.
void Record(File& m) {
  domeRecord in;
  in.read(m);
  domeRecord* r = findDomeRecord(in.id);
  if (r) r->copyFrom(in);
  else r = &(domeRecords.New() = in);
  // With a request at (10, 0, 10), a record at (10.5, 0, 10) is 0.5 away and ends the wait; one at
  // (11, 0, 10) is exactly 1 away and does not.
  if (domeCreatePending && Dist(r->position, pendingDomePosition) < 1.0f) domeCreatePending = false;
  // The owner's id decides here, replacing whatever the dome list had set.
  r->own = r->ownerID == netClient.character.playerID;
  if (r->own && GameItems.setDomeOwned) GameItems.setDomeOwned(r->id);
  GameCall(GameWindows.domeManagerRebuild);
  InfoUpdate(r->id, r);
}

// Two lists of u32 count and netIDs: the player's own domes, then the ones
// it likes. A count the bytes left can not hold drops the whole message.
void List(File& m) {
  Long at = m.pos();
  UInt own, liked;
  m.get(own);
  // The product is taken as Long so that a huge count can not wrap round to a small one. The 4
  // bytes held back are the second list's count.
  Bool fits = m.ok() && Long(own) * netID::WireSize <= m.left() - 4;
  if (fits) {
    // Steps over the first list without reading it, to reach the second count; nothing is appended
    // until both counts have been found to fit.
    m.pos(m.pos() + Long(own) * netID::WireSize);
    m.get(liked);
    fits = m.ok() && Long(liked) * netID::WireSize <= m.left();
  }
  if (!fits) return netClient.log("World server: a dome list longer than its message was dropped");
  // Back to just behind the first count, whose value is still in own.
  m.pos(at + 4);
  for (UInt i = 0; i < own; i++) {
    netID id;
    id.read(m);
    AppendListed(id, true);
  }
  // Read a second time only to move past it to the ids.
  m.get(liked);
  for (UInt i = 0; i < liked; i++) {
    netID id;
    id.read(m);
    AppendListed(id, false);
  }
}

void Spawn(File& m) {
  netID id;
  id.read(m);
  domeRecord* r = findDomeRecord(id);
  if (!r) {
    r = &domeRecords.New();
    r->id = id;
    sendDomeRecordRequest(id);
  }
  // The position is stored before the checks below, so the record holds it even when no object is
  // made.
  r->readPosition(m);
  if (!GameItems.createObject) return;
  if (DomeObjectStands && DomeObjectStands(id)) return;  // spawned before: at entry and again with the item list
  Object t;
  // A game id above the Int range turns negative here but keeps its bits.
  addTemplateParam(t, "netID", ParamType::Int).value.i = Int(id.gameID);
  addTemplateParam(t, "netPosX", ParamType::Int).value.i = id.gridPosX;
  addTemplateParam(t, "netPosY", ParamType::Int).value.i = id.gridPosY;
  t.sortParams();
  Matrix matrix;
  matrix.setPos(r->position);
  // Reached only when a create hook is set, so the server hears of a failed creation but not of a
  // missing hook.
  if (!GameItems.createObject(t, assetIds::domeTemplate(), matrix)) sendItemCreateFailed(id);
}

} // namespace

// The first byte picks the handler, which reads the rest from there; a sub-id without a case is
// ignored.
void domeByServer(File& m) {
  switch (m.getByte()) {
    case domeSub::domeRejected:
      // Lets the player ask again at once.
      domeCreatePending = false;
      if (GameWindows.notice) GameWindows.notice(u"Your new dome was rejected");
      break;
    case domeSub::domeUnusedCount: {
      UInt n;
      m.get(n);
      if (GameWindows.domeManagerUnused) GameWindows.domeManagerUnused(Str("You have ") + n + " unused domes");
    } break;
    case domeSub::domeHealth: Health(m); break;
    case domeSub::domeLike: Like(m); break;
    case domeSub::domeRemove: Remove(m); break;
    case domeSub::domeRecord: Record(m); break;
    case domeSub::domeList: List(m); break;
    case domeSub::domeSpawn: Spawn(m); break;
    case domeSub::domeDespawn: {
      netID id;
      id.read(m);
      if (GameItems.removeItem) GameItems.removeItem(netItem::Dome, id);
    } break;
  }
}
