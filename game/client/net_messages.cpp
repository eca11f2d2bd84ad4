// The game's messages as bytes.
//
//   Client messages    writers
//   Server records     session and log-in replies
//   Checks             layout strings of the server's and the peers' messages

#include "game/client/net_messages.h"

#include <cstring>

#include "game/client/net_char.h"

using namespace ZR;

namespace netCodec {

/******************************************************************************/
// Client messages

static File& Head(File& f, Byte id) {
  f.putByte(id);
  return f;
}

static File& Head(File& f, Byte id, Byte sub) {
  f.putByte(id);
  f.putByte(sub);
  return f;
}

static File& PutU32(File& f, UInt v) {
  f.put(v);
  return f;
}

void writeVersion(File& f) { PutU32(Head(f, msgVersion), ProtocolVersion); }

void writeSession(File& f, Flt time, const DateTime& utc, UInt udp_port) {
  Head(f, msgSession).put(time);
  Byte date[12] = {utc.second, utc.minute, utc.hour, utc.day, utc.month};
  UInt year = UInt(utc.year);
  std::memcpy(date + 8, &year, 4);
  f.put(date, 12);
  f.put(udp_port);
}

void writeLogin(File& f, const Str& name, const Str& password) { Head(f, msgLogin).putStr(name).putStr(password); }

void writeCreateCharacter(File& f, const Str& name, Flt size, const Vec& colour) {
  Head(f, msgCreateCharacter).putStr(name).put(size);
  f.put(colour);
}

void writeEnterWorld(File& f, const SockAddr* lan) {
  Head(f, msgEnterWorld);
  if (lan) lan->save(f);
}

void writePeerLinked(File& f, const SockAddr& peer) { peer.save(Head(f, msgPeerLinked)); }

void writeChat(File& f, const chatMessage& line) { line.write(Head(f, msgChat)); }

void writeEmote(File& f, Byte emote) { Head(f, msgEmote).putByte(emote); }

void writeDance(File& f) { Head(f, msgDance); }

void writeStatistic(File& f, Byte statistic, UInt value) {
  Head(f, msgStatistics).putByte(statistic);
  f.put(value);
}

void writeStatisticFlt(File& f, Byte statistic, Flt value) {
  UInt bits;
  std::memcpy(&bits, &value, 4);
  writeStatistic(f, statistic, bits);
}

void writeAchievement(File& f, Byte index) { Head(f, msgAchievement).putByte(index); }

void writeAppearance(File& f, const netChar& c) { c.writeAppearance(Head(f, msgAppearance)); }

void writeQuestList(File& f) { Head(f, msgQuest, questSub::questList); }

void writeQuestLoad(File& f, UInt quest) { PutU32(Head(f, msgQuest, questSub::questLoad), quest); }

void writeQuestSave(File& f, File& editor_stream) {
  Head(f, msgQuest, questSub::questSave);
  editor_stream.pos(0);
  Byte buffer[4096];
  while (Int n = editor_stream.getUpTo(buffer, Int(sizeof(buffer)))) f.put(buffer, n);
}

void writeQuestNameCheck(File& f, const Str& name) { Head(f, msgQuest, questSub::questNameCheck).putStr(name); }

void writeQuestDelete(File& f, UInt quest) { PutU32(Head(f, msgQuest, questSub::questDelete), quest); }

void writeQuestDeploy(File& f, UInt quest) { PutU32(Head(f, msgQuest, questSub::questDeploy), quest); }

void writeQuestInteract(File& f, UInt npc, UInt quest, Byte what) {
  PutU32(PutU32(Head(f, msgQuest, questSub::questInteract), npc), quest).putByte(what);
}

void writeQuestAnswer(File& f, UInt npc, UInt quest, UInt reply) {
  PutU32(PutU32(PutU32(Head(f, msgQuest, questSub::questAnswer), npc), quest), reply);
}

void writeDomeCreate(File& f, const Str& name, const Vec& position, Byte zone) {
  Head(f, msgDome, domeSub::domeCreate).putStr(name);
  f.putFixed24(position.x).putFixed24(position.y).putFixed24(position.z);
  f.putByte(zone);
}

void writeDomeLike(File& f, const netID& id) { id.write(Head(f, msgDome, domeSub::domeLike)); }

void writeDomeRemove(File& f, const netID& id) { id.write(Head(f, msgDome, domeSub::domeRemove)); }

void writeDomeRecordRequest(File& f, const netID& id) { id.write(Head(f, msgDome, domeSub::domeRecord)); }

void writeItemCreate(File& f, const netItem& item) {
  item.id.write(Head(f, msgItem, itemSub::itemCreate));
  f.put(UInt(item.itemID));
  f.putFixed24(item.position.x).putFixed24(item.position.y).putFixed24(item.position.z);
  if (item.kind == netItem::SoundBall) f.putSat8(item.pitch).putSat8(item.volume);
  if (item.kind == netItem::SoundBlock) f.putAngle8(item.angles.x).putAngle8(item.angles.y).putAngle8(item.angles.z);
}

void writeItemRemove(File& f, const netID& id) { id.write(Head(f, msgItem, itemSub::itemRemove)); }

void writeSoundBlockPaint(File& f, const netID& id, UInt material) {
  id.write(Head(f, msgItem, itemSub::soundBlockPaint));
  f.put(material);
}

void writeItemLock(File& f, const netID& id, Byte value) {
  id.write(Head(f, msgItem, itemSub::itemLock));
  f.putByte(value);
}

void writeItemListRequest(File& f) { Head(f, msgItem, itemSub::itemListRequest); }

void writeItemCreateFailed(File& f, const netID& id) { id.write(Head(f, msgItem, itemSub::itemCreateFailed)); }

void writeBlueprintCollect(File& f, Int catalogue_id) { PutU32(Head(f, msgItem, itemSub::blueprintCollect), UInt(catalogue_id)); }

void writeGroupNameCheck(File& f, const Str& name) { Head(f, msgGroupNameCheck).putStr(name); }

void writeGroupCreate(File& f, const Str& name) { Head(f, msgGroupCreate).putStr(name); }

void writeGroupInvite(File& f, UInt group, const Str& player) { PutU32(Head(f, msgGroupInvite), group).putStr(player); }

void writeGroupInviteAnswer(File& f, UInt group, Bool accepted) { PutU32(Head(f, msgGroupInviteAnswer), group).putByte(accepted); }

void writeGroupLeave(File& f, UInt group) { PutU32(Head(f, msgGroupLeave), group); }

void writeGroupKick(File& f, UInt group, const Str& player) { PutU32(Head(f, msgGroupKick), group).putStr(player); }

void writeAccountRegister(File& f, const Str& login, const Str& email, const Str& password) {
  Head(f, msgAccount, accountSub::accountRegister).putStr(login).putStr(email).putStr(password);
}

void writeAccountChangePassword(File& f, const Str& login, const Str& old_password, const Str& new_password) {
  Head(f, msgAccount, accountSub::accountChangePassword).putStr(login).putStr(old_password).putStr(new_password);
}

void writeAccountRequestCode(File& f, const Str& email) { Head(f, msgAccount, accountSub::accountRequestCode).putStr(email); }

void writeAccountResetPassword(File& f, const Str& login, const Str& code, const Str& new_password) {
  Head(f, msgAccount, accountSub::accountResetPassword).putStr(login).putStr(code).putStr(new_password);
}

void writeSessionDatagram(File& f, const SockAddr& public_address, const Byte key[KeySize]) {
  f.putByte(1);
  public_address.save(f);
  f.put(key, KeySize);
}

/******************************************************************************/
// Server records

void sessionReply::read(File& f) {
  publicAddress.load(f);
  f.get(udpPort);
  f.get(key, KeySize);
}

void loginReply::read(File& f) {
  result = f.getByte();
  hours = 0;
  if (result == Kicked) f.get(hours);
}

/******************************************************************************/
// Checks
//
// A layout is a string of field letters, read in order:
//   1 2 4   that many bytes (u8, u16, u32 or f32)   3  Fixed24
//   n       netID, 8 bytes                           k  32 key bytes
//   a       net address (kind 0: 1 byte, 1: 7, 2: 19)
//   s       Str                                      *  the rest, any bytes
//   S       an avatar's state, 15 bytes              R  statistics record, 433
//   c       chat line                                N  notification
//   D       dome record                              E  the own avatar
//   L       log-in result (4 adds u32 hours)         P  msgNpc (command 0 adds a point)
//   r       route part                               g  graph byte and automation graph
//   M       item move (kind 9 adds 3 angles)         K  item lock (locked adds "mine")
//   I       item creation by the catalogue item's kind
//   Q       quest list rows    T  dome lists    C  collection flags

namespace {

using Layout = messageLayout;

constexpr Layout ServerLayouts[] = {
    {msgVersion, -1, "1"},
    {msgSession, -1, "a4k"},
    {msgLogin, -1, "L"},
    {msgEnterWorld, -1, "E4"},
    {msgNameTaken, -1, ""},
    {msgPing, -1, ""},
    {msgPeerState, -1, "aS"},
    {msgChat, -1, "c"},
    {msgNpc, -1, "P"},
    {msgQuest, questSub::questList, "Q"},
    {msgQuest, questSub::questLoad, "*"},
    {msgQuest, questSub::questNameCheck, "s1"},
    {msgQuest, questSub::npcQuestAdd, "44s"},
    {msgQuest, questSub::npcQuestRemove, "4"},
    {msgQuest, questSub::questDialogue, "441*"},  // the object record belongs to the quest runtime
    {msgQuest, questSub::questLogEntry, "4ss4"},
    {msgQuest, questSub::questProgress, "444s"},
    {msgQuest, questSub::questDialogueEnd, "44"},
    {msgQuest, questSub::questCompleted, "44"},
    {msgDome, domeSub::domeRejected, ""},
    {msgDome, domeSub::domeUnusedCount, "4"},
    {msgDome, domeSub::domeHealth, "n2"},
    {msgDome, domeSub::domeLike, "n222"},
    {msgDome, domeSub::domeRemove, "n"},
    {msgDome, domeSub::domeRecord, "D"},
    {msgDome, domeSub::domeList, "T"},
    {msgDome, domeSub::domeSpawn, "n333"},
    {msgDome, domeSub::domeDespawn, "n"},
    {msgItem, itemSub::dspParams, "n444444412"},
    {msgItem, itemSub::itemCreate, "I"},
    {msgItem, itemSub::itemMove, "M"},
    {msgItem, itemSub::soundBallPitchVolume, "n11"},
    {msgItem, itemSub::itemRemove, "1n"},
    {msgItem, itemSub::soundBallRoute, "nr"},
    {msgItem, itemSub::blueprintState, "n1"},
    {msgItem, itemSub::soundBallAutomation, "ng"},
    {msgItem, itemSub::soundBlockPaint, "n4"},
    {msgItem, itemSub::itemLock, "K"},
    {msgItem, itemSub::blueprintRespawn, "n"},
    {msgItem, itemSub::itemServerID, "4n"},
    {msgItem, itemSub::itemDestroy, "*"},
    {msgItem, itemSub::blueprintRemove, "n"},
    {msgItem, itemSub::dspRange, "n1"},
    {msgCollection, -1, "C"},
    // the peer's address, its public and LAN addresses, u32 LAN port, the
    // masked link key, Str name, u32 player id, Sat8 size, red, green, blue,
    // u8 tattoo, 4 pet flags
    {msgPeerJoin, -1, "aaa4ks4111111111"},
    {msgPeerLeave, -1, "a"},
    {msgReserved24, -1, "*"},
    {msgEmote, -1, "a1"},
    {msgNotification, -1, "N"},
    {msgStatistics, 0, "R"},
    {msgGroupNameCheck, -1, "s1"},
    {msgGroupJoined, -1, "4s1"},
    {msgGroupLeave, -1, "4"},
    {msgDance, -1, "a"},
    {msgBlueprintVisibility, -1, "1111"},
    {msgAccount, -1, "1"},
    {msgAppearance, -1, "411111"},
};

constexpr Layout PeerLayouts[] = {
    {msgPeerState, -1, "S1"},  // with its sequence byte
    {msgEmote, -1, "1"},
    {msgDance, -1, ""},
    {msgItem, itemSub::dspParams, "n444444412"},
    {msgItem, itemSub::itemMove, "M1"},  // with its sequence byte
    {msgItem, itemSub::soundBallPitchVolume, "n11"},
    {msgItem, itemSub::soundBallRoute, "nr"},
    {msgItem, itemSub::soundBallAutomation, "ng"},
    {msgItem, itemSub::soundBlockPaint, "n4"},
    {msgItem, itemSub::itemLock, "K"},
    {msgItem, itemSub::dspRange, "n1"},
};

// The bytes a field of the letter always takes; -1 when its size depends on
// what it holds.
constexpr Int FixedSize(ZR::Char8 letter) {
  switch (letter) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 3;
    case '4': return 4;
    case 'n': return netID::WireSize;
    case 'k': return KeySize;
    case 'S': return 15;
    case 'R': return 433;
    default: return -1;
  }
}

// A layout and, when every field of it has a fixed size, the bytes they
// take in all (-1 otherwise): a message of that many bytes fits at once.
struct LayoutEntry {
  const Layout* layout = nullptr;
  Int size = -1;
};

// Finds a layout by one look-up, for every message that comes in: a slot per
// id, and for an id whose messages carry a sub-id a row of 256 slots, one per
// sub-id. Built when the program is compiled, from the list above, which may
// hold each id and sub-id once (and an id either with sub-ids or without).
class LayoutIndex {
 public:
  template <Int N> consteval explicit LayoutIndex(const Layout (&layouts)[N]) {
    for (const Layout& l : layouts) {
      LayoutEntry* slot = nullptr;
      if (l.sub < 0) {
        if (_row[l.id]) Refuse("an id listed both with and without sub-ids");
        slot = &_plain[l.id];
      } else {
        if (_plain[l.id].layout || l.sub > 255) Refuse("a sub-id out of range, or of an id listed without one");
        if (!_row[l.id]) {
          if (_rows == MaxRows) Refuse("more ids with sub-ids than LayoutIndex::MaxRows");
          _row[l.id] = Byte(++_rows);
        }
        slot = &_subs[_row[l.id] - 1][l.sub];
      }
      if (slot->layout) Refuse("an id and sub-id listed twice");
      slot->layout = &l;
      slot->size = 0;
      for (ZR::CChar8* f = l.fields; *f && slot->size >= 0; f++)
        slot->size = FixedSize(*f) < 0 ? -1 : slot->size + FixedSize(*f);
    }
  }

  // sub: -1 for a message without one. Null when there is no layout.
  const LayoutEntry* entry(Byte id, Int sub) const {
    if (sub < 0) return sub == -1 && _plain[id].layout ? &_plain[id] : nullptr;
    if (!_row[id] || sub > 255) return nullptr;
    const LayoutEntry& e = _subs[_row[id] - 1][sub];
    return e.layout ? &e : nullptr;
  }
  const Layout* find(Byte id, Int sub) const {
    const LayoutEntry* e = entry(id, sub);
    return e ? e->layout : nullptr;
  }

 private:
  static constexpr Int MaxRows = 4;  // the server's quests, domes, items and statistics

  // Not a constant expression: a list the index can not hold stops the build.
  static void Refuse(const char* why) { (void)why; }

  LayoutEntry _plain[256] = {};
  Byte _row[256] = {};  // 1 + the row of the id's sub-ids; 0: none
  LayoutEntry _subs[MaxRows][256] = {};
  Int _rows = 0;
};

constexpr LayoutIndex ServerIndex(ServerLayouts);
constexpr LayoutIndex PeerIndex(PeerLayouts);

// Walks the fields of a message; the first field that does not fit stops it
// and keeps the reason.
class Fit {
 public:
  explicit Fit(File& m) : _m(m) {}

  Bool ok() const { return !_why.is(); }
  const Str& why() const { return _why; }

  void fail(const Str& why) {
    if (ok()) _why = why;
  }
  void skip(Long n) {
    if (!ok()) return;
    if (n < 0 || _m.left() < n) return fail("ends early");
    _m.pos(_m.pos() + n);
  }
  Int u8() {
    if (!ok() || _m.left() < 1) {
      fail("ends early");
      return -1;
    }
    return _m.getByte();
  }
  Long u32() {
    if (!ok() || _m.left() < 4) {
      fail("ends early");
      return -1;
    }
    UInt v;
    _m.get(v);
    return v;
  }
  void str() {
    if (!ok()) return;
    _m.skipStr();
    if (!_m.ok()) fail("a text runs past the end");
  }
  void address() {
    switch (u8()) {
      case -1: break;
      case 0: break;
      case 1: skip(6); break;
      case 2: skip(18); break;
      default: fail("an unknown address kind");
    }
  }
  // A VarInt count of items of size bytes.
  void counted(Int size) {
    if (!ok()) return;
    Int n = _m.getVarInt();
    if (!_m.ok() || n < 0 || Long(n) * size > _m.left()) return fail("a count the message can not hold");
    skip(Long(n) * size);
  }
  // A u32 count of items read by item().
  template <typename Item> void list(Item item) {
    for (Long n = u32(); ok() && n > 0; n--) item();
  }
  void end() {
    if (ok() && _m.left() > 0) fail(Str() + Int(_m.left()) + " bytes more than its layout");
  }
  File& file() { return _m; }

 private:
  File& _m;
  Str _why;
};

void Fields(Fit& fit, ZR::CChar8* fields);

void Field(Fit& fit, ZR::Char8 letter) {
  switch (letter) {
    case '1':
    case '2':
    case '3':
    case '4':
    case 'n':
    case 'k':
    case 'S':
    case 'R': fit.skip(FixedSize(letter)); break;
    case 'a': fit.address(); break;
    case 's': fit.str(); break;
    case '*': fit.skip(fit.file().left()); break;
    case 'c': {
      Int type = fit.u8();
      if (type == chatMessage::Group) fit.skip(4);
      if (chatMessage::HasSender(type)) Fields(fit, "111s");
      if (type == chatMessage::Whisper) fit.str();
      fit.str();
    } break;
    case 'N': {
      Fields(fit, "ss1");
      Int kind = fit.u8();
      if (kind == notificationRecord::GroupInvitation) fit.skip(4);
      if (kind == notificationRecord::DomeNotice) fit.skip(netID::WireSize);
    } break;
    case 'D': Fields(fit, "nss43331222"); break;
    case 'E': Fields(fit, "s444s4444411111"); break;
    case 'L':
      if (fit.u8() == loginReply::Kicked) fit.skip(4);
      break;
    case 'P':
      fit.skip(1);  // the NPC's id
      if (fit.u8() == 0) fit.skip(1);  // command 0: a point of its route
      break;
    case 'r':
      switch (fit.u8()) {
        case soundBallRoute::PartMode:
        case soundBallRoute::PartSpeed: fit.skip(1); break;
        case soundBallRoute::PartValue: fit.skip(2); break;
        case soundBallRoute::PartPositions:
          fit.counted(9);
          fit.skip(2);
          break;
      }
      break;
    case 'g':
      if (Int graph = fit.u8(); graph == 0 || graph == 1) {
        fit.skip(1);
        fit.counted(2);
      }
      break;
    case 'M':
      if (fit.u8() == netItem::SoundBlock) Fields(fit, "n333111");
      else Fields(fit, "n333");
      break;
    case 'K':
      fit.skip(netID::WireSize + 1);  // netID, kind
      if (fit.u8() > 0) fit.skip(1);  // locked: whether by this client
      break;
    case 'I': {
      Long catalogue = fit.u32();
      if (!fit.ok() || Int(UInt(catalogue)) < 0) break;
      fit.skip(netID::WireSize);
      // The fields follow the catalogue item's kind, which the catalogue
      // knows; their sizes differ, so the bytes left tell the kind's layout.
      Long left = fit.file().left();
      if (left != 0 && left != 11 && left != 14 && left != 16 && left != 25) fit.fail("no item kind's layout");
      else fit.skip(left);
    } break;
    case 'Q': fit.list([&] { Fields(fit, "4s1"); }); break;
    case 'T':
      fit.list([&] { fit.skip(netID::WireSize); });
      fit.list([&] { fit.skip(netID::WireSize); });
      break;
    case 'C': fit.skip(fit.u32()); break;
  }
}

void Fields(Fit& fit, ZR::CChar8* fields) {
  for (; *fields; fields++) Field(fit, *fields);
}

Bool HasSub(Byte id, Bool from_server) {
  return id == msgQuest || id == msgDome || id == msgItem || (from_server && id == msgStatistics);
}

// Whether the message at position 0 fits a fixed layout of its size, told
// from its first two bytes where they lie, without moving the position: the
// commonest case, decided without a seek. False also when it can not tell.
Bool FitsFixedLayout(File& m, const LayoutIndex& index, Bool from_server) {
  const Long size = m.size();
  if (m.pos() != 0 || size < 1) return false;
  const Byte* head = m.readSpan(size >= 2 ? 2 : 1);
  if (!head) return false;
  const Bool has_sub = HasSub(head[0], from_server);
  if (has_sub && size < 2) return false;
  const LayoutEntry* layout = index.entry(head[0], has_sub ? head[1] : -1);
  return layout && layout->size == size - 1 - has_sub;
}

Str Fault(File& m, const LayoutIndex& index, Bool from_server) {
  if (FitsFixedLayout(m, index, from_server)) return Str();
  m.pos(0);
  Str why;
  if (m.left() < 1) {
    why = "an empty message";
  } else {
    Byte id = m.getByte();
    Int sub = -1;
    if (HasSub(id, from_server)) sub = m.left() ? m.getByte() : -2;
    const LayoutEntry* layout = index.entry(id, sub);
    if (sub == -2) {
      why = Str("message ") + id + ": ends before its sub-id";
    } else if (!layout) {
      if (!from_server) why = Str("message ") + id + (sub >= 0 ? Str("/") + sub : Str()) + " is not one a peer sends";
    } else if (m.left() != layout->size) {  // a fixed layout of the right size fits without a walk
      Fit fit(m);
      Fields(fit, layout->layout->fields);
      fit.end();
      if (!fit.ok()) why = Str("message ") + id + (sub >= 0 ? Str("/") + sub : Str()) + ": " + fit.why();
    }
  }
  m.pos(0);
  return why;
}

} // namespace

Str serverMessageFault(File& m) { return Fault(m, ServerIndex, true); }

Str peerMessageFault(File& m) { return Fault(m, PeerIndex, false); }

std::span<const messageLayout> serverLayouts() { return ServerLayouts; }

std::span<const messageLayout> peerLayouts() { return PeerLayouts; }

const messageLayout* findServerLayout(Byte id, Int sub) { return ServerIndex.find(id, sub); }

const messageLayout* findPeerLayout(Byte id, Int sub) { return PeerIndex.find(id, sub); }

Bool peerSequenced(File& m) {
  m.pos(0);
  Byte id = m.getByte();
  Byte sub = m.left() ? m.getByte() : 0;
  m.pos(0);
  return id == msgPeerState || (id == msgItem && sub == itemSub::itemMove);
}

} // namespace netCodec
