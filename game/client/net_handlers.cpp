// The world server's messages and the peers' item messages.
//
//   Install
//   Items          creation, removal, edits, locks, blueprints, collection
//   Characters     msgNpc, quests
//   Peers
//   Notifications

#include "game/client/net_handlers.h"

#include "game/client/chat_groups.h"
#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "game/client/net_records.h"
#include "game/client/net_senders.h"
#include "game/client/peer_link.h"
#include "game/client/player_statistics.h"
#include "game/client/catalogue.h"
#include "world/object.h"

using namespace ZR;

// Reads checked messages field by field and passes the result to the game through function
// pointers, each tested for null first, so a message with no receiver has no effect.
// `installNetHandlers` puts the server handlers in the link's table and routes peers' item
// messages to `itemByPeer`; both item paths meet in `SharedItemEdit`, which knows by `from_server`
// whose word it is. Single reads are not tested for success, so a handler relies on the layout
// check having run before it. The order of the reads is the wire format and must stay in step with
// the layout strings. The four flags below are the state kept here; items, windows and avatars
// live behind the hooks.
Bool blueprintKindVisible[4] = {};

/******************************************************************************/
// Install

namespace {

struct Entry {
  Byte id;
  netHandler handler;
};

// Both install and uninstall walk this table, so a handler added here is also removed again. The
// id is the index into the link's 256 slots.
const Entry Handlers[] = {
    {msgChat, chatByServer},
    {msgNpc, npcByServer},
    {msgQuest, questByServer},
    {msgDome, domeByServer},
    {msgItem, itemByServer},
    {msgCollection, collectionByServer},
    {msgPeerJoin, peerJoinByServer},
    {msgPeerLeave, peerLeaveByServer},
    {msgNotification, notificationByServer},
    {msgGroupNameCheck, groupNameCheckByServer},
    {msgGroupJoined, groupJoinedByServer},
    {msgGroupLeave, groupLeftByServer},
    {msgBlueprintVisibility, blueprintVisibilityByServer},
    {msgAppearance, appearanceByServer},
};

} // namespace

void installNetHandlers(netClientClass& link) {
  for (const Entry& e : Handlers) link.handlers[e.id] = e.handler;
  // `peerNet` is one global object, so it is joined to the game's own link only; another link gets
  // the table alone.
  if (&link == &netClient) {
    peerNet.install();
    peerNet.events.item = [](peerLink&, Byte sub, File& m) { itemByPeer(sub, m); };
  }
}

void uninstallNetHandlers(netClientClass& link) {
  for (const Entry& e : Handlers) link.handlers[e.id] = nullptr;
  if (&link == &netClient) {
    // These ids are not in `Handlers`, so the loop above leaves their slots as they are.
    for (Byte id : {msgPeerState, msgEmote, msgDance}) link.handlers[id] = nullptr;
    link.peerLink = netPeerLink();
    peerNet.events.item = nullptr;
  }
}

// Appends in call order and leaves the value unset: the caller fills the member of `value` that
// matches the type.
Param& addTemplateParam(Object& t, CChar8* name, ParamType type) {
  Param& p = t.params.New();
  p.name = name;
  p.type = type;
  return p;
}

/******************************************************************************/
// Items

namespace {

void Log(const Str& line) { netClient.log(line); }

netItem* FindNetItem(Int kind, const netID& id) {
  // A missing hook and an unknown item both come back as null, so callers need one test.
  return GameItems.findNetItem ? GameItems.findNetItem(kind, id) : nullptr;
}

Vec GetPosition(File& m) {
  Vec p;
  m.getFixed24(p.x).getFixed24(p.y).getFixed24(p.z);
  return p;
}

Vec GetAngles(File& m) {
  Vec a;
  m.getAngle8(a.x).getAngle8(a.y).getAngle8(a.z);
  return a;
}

// The bytes that follow the netID of a server's 18/12, by the catalogue
// item's kind.
Long CreateFieldBytes(Int kind) {
  // Every size starts with a 9-byte position. A blueprint adds a u32 and a flag (14), a filter its
  // range, three f32, type and frequency (25), a sound pitch and volume (11), a shape three angles
  // and a u32 (16). The layout check accepts just these totals and 0, so a changed field has to be
  // changed there too.
  switch (kind) {
    case ItemBlueprint: return 9 + 4 + 1;
    case ItemFilter: return 9 + 1 + 12 + 1 + 2;
    case ItemSound: return 9 + 2;
    case ItemShape: return 9 + 3 + 4;
    default: return 0;
  }
}

void IntParam(Object& t, CChar8* name, Int v) { addTemplateParam(t, name, ParamType::Int).value.i = v; }
void RealParam(Object& t, CChar8* name, Flt v) { addTemplateParam(t, name, ParamType::Real).value.f = v; }

// The server places an item: a template with the item's fields as
// parameters, created by the world; one the world can not create goes back
// to the server. The catalogue knows the item's kind, the message's length
// must agree with it.
void ItemCreate(File& m) {
  Int item;
  m.get(item);
  // This comes before any further read: the layout check lets a negative item number pass when
  // nothing follows it, so there may be no netID to read.
  if (item < 0 || item >= catalogue::count()) return;
  netID id;
  id.read(m);
  Int kind = catalogue::kind(item);
  // The layout check only knows that the length suits some kind. A sound followed by 16 bytes
  // passes there as a shape would, and is dropped here because a sound needs 11.
  if (m.left() != CreateFieldBytes(kind))
    return Log(Str("World server: dropped item ") + item + " whose fields do not fit its kind " + kind);
  // The server sends every item at entry and again with the item list the
  // loaded world asks for: one that stands already is not made twice.
  if ((kind == ItemFilter || kind == ItemSound || kind == ItemShape) && FindNetItem(kind, id)) return;

  Object t;
  UID base;
  base.zero();
  if (kind == ItemFilter || kind == ItemSound || kind == ItemShape) catalogue::assetID(base, item);
  IntParam(t, "itemID", item);
  IntParam(t, "gameID", Int(id.gameID));
  IntParam(t, "gridPosX", id.gridPosX);
  IntParam(t, "gridPosY", id.gridPosY);
  Vec pos(0, 0, 0);
  Matrix matrix;
  switch (kind) {
    case ItemSound:
      pos = GetPosition(m);
      RealParam(t, "pitch", m.getSat8());
      RealParam(t, "volume", m.getSat8());
      break;
    case ItemShape: {
      pos = GetPosition(m);
      Vec a = GetAngles(m);
      UInt material;
      m.get(material);
      // Parameters hold a signed Int, so a u32 keeps its bits but may change sign: 4294967295 is
      // stored as -1, and a cast back to UInt restores it.
      IntParam(t, "material", Int(material));
      // The rotation is built first and the position added last, so the turn does not swing the
      // block about the origin.
      matrix.setRotateZ(a.z).rotateXY(a.x, a.y);
      matrix.pos += pos;
    } break;
    case ItemBlueprint: {
      pos = GetPosition(m);
      UInt blueprint;
      m.get(blueprint);
      IntParam(t, "blueprintID", Int(blueprint));
      addTemplateParam(t, "enabled", ParamType::Bool).value.b = m.getByte() != 0;
    } break;
    case ItemFilter: {
      pos = GetPosition(m);
      // The added 0.1 keeps the range above zero even when the byte sent is 0.
      RealParam(t, "range", m.getSat8() + 0.1f);
      static CChar8* const parms[3] = {"parm1", "parm2", "parm3"};
      for (CChar8* name : parms) {
        Flt v;
        m.get(v);
        RealParam(t, name, v);
      }
      IntParam(t, "type", m.getByte());
      RealParam(t, "freq", m.getSat16());
    } break;
  }
  // Parameters were appended in wire order; the sort has to follow the last of them and precede
  // `createObject`.
  t.sortParams();
  // A shape has already put its position into the matrix together with its rotation.
  if (kind != ItemShape) matrix.setPos(pos);
  // Only a hook that returns false is reported to the server; with no hook nothing is sent.
  if (GameItems.createObject && !GameItems.createObject(t, base, matrix)) sendItemCreateFailed(id);
}

// Here the kind comes before the netID, in `ItemLock` after it. The sequence byte that ends a
// peer's move is left unread.
void ItemMove(File& m) {
  Int kind = m.getByte();
  netID id;
  id.read(m);
  if (kind != ItemFilter && kind != ItemSound && kind != ItemShape) return;
  netItem* item = FindNetItem(kind, id);
  if (!item) return;
  Vec pos = GetPosition(m);
  Vec angles(0, 0, 0);
  if (kind == ItemShape) angles = GetAngles(m);
  // A null angle pointer tells the hook that the message carried no rotation.
  if (GameItems.moveItem) GameItems.moveItem(*item, pos, kind == ItemShape ? &angles : nullptr);
  item->id = id;  // the server may have moved it to another grid cell
}

void ItemLock(File& m, Bool from_server) {
  netID id;
  id.read(m);
  Int kind = m.getByte();
  Bool locked = m.getByte() != 0;
  // The "mine" byte is on the wire only when the item is locked, and `&&` skips the read
  // otherwise: an unlock takes 10 bytes, a lock 11.
  Bool mine = locked && m.getByte() != 0;
  if (kind != ItemFilter && kind != ItemSound && kind != ItemShape) return;
  netItem* item = FindNetItem(kind, id);
  if (!item) return;
  // A peer's "mine" falls to the other branch and marks the item as locked. A server's "mine"
  // never marks it, even when there is no editor hook.
  if (mine && from_server) {
    if (GameItems.selectInEditor) GameItems.selectInEditor(*item);
  } else if (GameItems.markLocked) {
    GameItems.markLocked(*item, locked);
  }
}

// The edits a peer shares with the server (both read them alike), m after
// the sub-id. False for a sub-id that is not one of them.
Bool SharedItemEdit(Byte sub, File& m, Bool from_server) {
  // These two messages carry a kind of their own and read their own netID, so they are handled
  // before the common pattern below, where the sub-id alone fixes the kind.
  switch (sub) {
    case itemSub::itemMove: ItemMove(m); return true;
    case itemSub::itemLock: ItemLock(m, from_server); return true;
  }
  netID id;
  switch (sub) {
    case itemSub::soundBallPitchVolume:
      // True means that the sub-id was recognised, not that an item changed: an unknown item
      // leaves the rest unread and still returns true.
      id.read(m);
      if (netItem* ball = FindNetItem(ItemSound, id)) ball->readPitchVolume(m);
      return true;
    case itemSub::dspParams:
      id.read(m);
      if (netItem* dsp = FindNetItem(ItemFilter, id)) {
        dsp->readDspParams(m);
        if (GameItems.effectParamsChanged) GameItems.effectParamsChanged(*dsp);
      }
      return true;
    case itemSub::dspRange:
      id.read(m);
      if (netItem* dsp = FindNetItem(ItemFilter, id)) {
        dsp->readRange(m);
        if (GameItems.setEffectRange) GameItems.setEffectRange(*dsp, dsp->range);
      }
      return true;
    case itemSub::soundBallRoute:
      id.read(m);
      if (netItem* ball = FindNetItem(ItemSound, id)) {
        Int part = ball->route.read(m);
        // A negative part means there is no change to announce.
        if (part >= 0 && GameItems.routeChanged) GameItems.routeChanged(*ball, part);
      }
      return true;
    case itemSub::soundBallAutomation:
      id.read(m);
      if (netItem* ball = FindNetItem(ItemSound, id)) ball->readAutomation(m);
      return true;
    case itemSub::soundBlockPaint:
      id.read(m);
      if (netItem* block = FindNetItem(ItemShape, id)) {
        UInt material;
        m.get(material);
        if (GameItems.paintSoundBlock) GameItems.paintSoundBlock(*block, material);
      }
      return true;
  }
  return false;
}

void BlueprintState(File& m, Int state, CChar8* failed) {
  netID id;
  id.read(m);
  // A negative `state` says that the message carries it after the netID. Respawn and remove have
  // no such byte and pass 1 and 0 instead.
  if (state < 0) state = m.getByte();
  Bool done = GameItems.setBlueprintState && GameItems.setBlueprintState(id, Byte(state));
  if (!done && failed) Log(failed);
}

} // namespace

void itemByServer(File& m) {
  Byte sub = m.getByte();
  // Shared edits are tried first; a sub-id that neither place knows is ignored.
  if (SharedItemEdit(sub, m, true)) return;
  switch (sub) {
    case itemSub::itemCreate: ItemCreate(m); break;
    case itemSub::itemRemove: {
      Int kind = m.getByte();
      netID id;
      id.read(m);
      if (kind == ItemBlueprint || kind == ItemFilter || kind == ItemSound || kind == ItemShape || kind == ItemDome)
        if (GameItems.removeItem) GameItems.removeItem(kind, id);
    } break;
    case itemSub::blueprintState: BlueprintState(m, -1, nullptr); break;
    case itemSub::blueprintRespawn: BlueprintState(m, 1, "respawn blueprint failed"); break;
    case itemSub::blueprintRemove: BlueprintState(m, 0, "remove blueprint failed"); break;
    case itemSub::itemServerID: {
      UInt key;
      m.get(key);
      netID id;
      id.read(m);
      if (!GameItems.setServerID || !GameItems.setServerID(key, id)) Log("NewItemList.setServerID: item not found");
    } break;
    case itemSub::itemDestroy: Log("Destroy should not be called anymore"); break;
  }
}

// The result is dropped on purpose: a peer that sends a server-only sub-id, such as a creation or
// removal, changes nothing.
void itemByPeer(Byte sub, File& m) { SharedItemEdit(sub, m, false); }

// The collected flags, one byte per catalogue item in catalogue order; a
// list of another length belongs to another catalogue and changes nothing.
void collectionByServer(File& m) {
  UInt n;
  m.get(n);
  // The comparison is made in Long, so a count above the Int range can not turn negative; once it
  // equals the catalogue's count, the casts in the loop are sound.
  if (Long(n) != catalogue::count()) return Log("Error: Item count on server differs from client.");
  for (Int i = 0; i < Int(n); i++) catalogue::setCollected(i, m.getByte() != 0);
  GameCall(GameWindows.buildMenuRefreshItems);
}

void blueprintVisibilityByServer(File& m) {
  for (Bool& visible : blueprintKindVisible) visible = m.getByte() != 0;
}

/******************************************************************************/
// Characters

void npcByServer(File& m) {
  Int npc = m.getByte();
  // The hook continues reading at the byte after the NPC's number.
  if (GameItems.npcMessage) GameItems.npcMessage(npc, m);
}

namespace {

UInt GetU32(File& m) {
  UInt v;
  m.get(v);
  return v;
}

Bool RemoveNpcQuest(Int npc, UInt quest) { return GameItems.npcRemoveQuest && GameItems.npcRemoveQuest(npc, quest); }

void AddNpcQuest(UInt npc, UInt quest, const Str& name, Int state) {
  if (GameItems.npcAddQuest) GameItems.npcAddQuest(npc, quest, name, state);
}

// The quest list's rows, each at least a u32, an empty text and a byte; a
// count the bytes left can not hold drops the whole message.
void QuestList(File& m) {
  UInt n = GetU32(m);
  // The product is taken in Long because it can wrap in 32 bits: 715827883 * 6 would come out as 2
  // and pass.
  if (Long(n) * 6 > m.left()) return Log("World server: a quest list longer than its message was dropped");
  Memc<questName> rows;
  for (UInt i = 0; i < n; i++) rows.New().read(m);
  // The rows die when this function returns, so the hook must copy what it keeps. An empty list is
  // passed on too, with a count of 0.
  if (GameWindows.questList) GameWindows.questList(rows.data(), rows.elms());
}

} // namespace

void questByServer(File& m) {
  switch (m.getByte()) {
    case questSub::questList: QuestList(m); break;
    case questSub::questLoad: {
      File quest;
      // The rest of the message is copied to a memory file of its own, so that the editor finds
      // the quest at position 0. The loop ends when `getUpTo` returns 0.
      quest.writeMem();
      Byte buffer[4096];
      while (Int n = m.getUpTo(buffer, Int(sizeof(buffer)))) quest.put(buffer, n);
      quest.pos(0);
      if (GameWindows.questEditorLoad) GameWindows.questEditorLoad(quest);
    } break;
    case questSub::questNameCheck: {
      Str name = m.getStr();
      Bool free = m.getByte() != 0;
      if (GameWindows.questNameChecked) GameWindows.questNameChecked(name, free);
    } break;
    case questSub::npcQuestAdd: {
      // Declarators are evaluated left to right, which fixes the order of the reads; as arguments
      // of one call their order would be unspecified. Here the quest comes before the NPC, but in
      // the two closing messages after it, and a swap would still fit the layout.
      UInt quest = GetU32(m), npc = GetU32(m);
      AddNpcQuest(npc, quest, m.getStr(), 0);
    } break;
    // The message names no NPC, so -1 is passed in its place.
    case questSub::npcQuestRemove: RemoveNpcQuest(-1, GetU32(m)); break;
    case questSub::questDialogue:
      if (GameWindows.questDialogue) GameWindows.questDialogue(m);
      break;
    case questSub::questLogEntry:
      if (GameWindows.questLogEntry) GameWindows.questLogEntry(m);
      break;
    case questSub::questProgress: {
      UInt quest = GetU32(m), npc = GetU32(m), target = GetU32(m);
      AddNpcQuest(target, quest, m.getStr(), 2);
      RemoveNpcQuest(Int(npc), quest);
    } break;
    case questSub::questDialogueEnd: {
      UInt npc = GetU32(m), quest = GetU32(m);
      RemoveNpcQuest(Int(npc), quest);
      GameCall(GameWindows.questRuntimeClose, false);
    } break;
    case questSub::questCompleted: {
      UInt npc = GetU32(m), quest = GetU32(m);
      RemoveNpcQuest(Int(npc), quest);
      // Completion closes the window with true, where a mere end of dialogue passes false and
      // leaves the quest log alone.
      GameCall(GameWindows.questRuntimeClose, true);
      GameCall(GameWindows.questLogRemove, quest);
    } break;
  }
}

/******************************************************************************/
// Peers

void peerJoinByServer(File& m) {
  SockAddr address;
  address.load(m);
  // An address takes 1, 7 or 19 bytes, so the hook must go on from the current position and not
  // from a fixed offset.
  if (GameAvatars.peerJoin) GameAvatars.peerJoin(address, m);
}

void peerLeaveByServer(File& m) {
  SockAddr address;
  address.load(m);
  if (GameAvatars.peerLeave) GameAvatars.peerLeave(address);
}

void appearanceByServer(File& m) {
  UInt player = GetU32(m);
  Byte look[5];
  m.get(look, 5);
  // `look` is a local array of five bytes, valid only during the call.
  if (GameAvatars.appearance) GameAvatars.appearance(player, look);
}

/******************************************************************************/
// Notifications

void notificationByServer(File& m) {
  notificationRecord n;
  n.read(m);
  if (GameWindows.notification) GameWindows.notification(n);
  // Within this span the kind is itself the level, so it is stored as it stands, whether or not a
  // window showed the notification.
  if (n.kind >= notificationRecord::LevelFirst && n.kind <= notificationRecord::LevelLast) playerStatistics.setLevel(n.kind);
}
