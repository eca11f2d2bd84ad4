// The game's messages on the world-server link.
//
//   Names and records    message names, the records' own reads and writes
//   Client messages      writers, the layout table, the check and its samples
//   Server messages      writers and readers

#include "tools/world_server/game_wire.h"

#include <cstring>

#include "core/file.h"
#include "game/client/catalogue.h"

namespace ZR::GameWire {

/******************************************************************************/
// Names and records.

CChar8* MsgName(Byte id) {
  switch (id) {
    case msgVersion: return "msgVersion";
    case msgSession: return "msgSession";
    case msgLogin: return "msgLogin";
    case msgCreateCharacter: return "msgCreateCharacter";
    case msgEnterWorld: return "msgEnterWorld";
    case msgNameTaken: return "msgNameTaken";
    case msgPing: return "msgPing";
    case msgPeerState: return "msgPeerState";
    case msgPeerLinked: return "msgPeerLinked";
    case msgChat: return "msgChat";
    case msgNpc: return "msgNpc";
    case msgQuest: return "msgQuest";
    case msgDome: return "msgDome";
    case msgItem: return "msgItem";
    case msgCollection: return "msgCollection";
    case msgPeerJoin: return "msgPeerJoin";
    case msgPeerLeave: return "msgPeerLeave";
    case msgReserved24: return "msgReserved24";
    case msgEmote: return "msgEmote";
    case msgNotification: return "msgNotification";
    case msgStatistics: return "msgStatistics";
    case msgGroupNameCheck: return "msgGroupNameCheck";
    case msgGroupCreate: return "msgGroupCreate";
    case msgGroupJoined: return "msgGroupJoined";
    case msgGroupInvite: return "msgGroupInvite";
    case msgGroupInviteAnswer: return "msgGroupInviteAnswer";
    case msgGroupLeave: return "msgGroupLeave";
    case msgGroupKick: return "msgGroupKick";
    case msgDance: return "msgDance";
    case msgBlueprintVisibility: return "msgBlueprintVisibility";
    case msgAccount: return "msgAccount";
    case msgAchievement: return "msgAchievement";
    case msgAppearance: return "msgAppearance";
  }
  return nullptr;
}

// The statistic ids a client sends are the index of the last achievement
// of their counter; teleports and deletions only the server counts.
Int StatisticSlot(Byte statistic) {
  switch (statistic) {
    case 2: return StatisticDistance;
    case 11: return StatisticUnderwaterDistance;
    case 33: return 0;   // sound objects placed
    case 25: return 1;   // structure blocks placed
    case 36: return 2;   // DSP objects placed
    case 4: return 3;    // safe-spot returns
    case 16: return 5;   // chat lines
    case 19: return 6;   // waves
    case 20: return 7;   // bows
    case 21: return 8;   // dances
    case 22: return 9;   // applause
    case 30: return 11;  // paintings
  }
  return StatisticUnknown;
}

Int AchievementFlag(Byte achievement) {
  switch (achievement) {
    case 12: return 0;  // all zones visited
    case 13: return 1;  // zone 13 reached
    case 14: return 2;  // two hours in one zone
    case 8: return 3;   // five minutes under water
    case 9: return 4;   // one hour under water
  }
  return -1;
}

Bool SameEndpoint(const SockAddr& a, const SockAddr& b) {
  if (a.ipv4() && b.ipv4()) return a.ipv4() == b.ipv4() && a.port() == b.port();
  return !Compare(a, b);
}

void Appearance::write(File& f) const {
  f.putByte(tattoo);
  f.putByte(butterfly1);
  f.putByte(butterfly2);
  f.putByte(butterfly3);
  f.putByte(bunny);
}

void Appearance::read(File& f) {
  tattoo = f.getByte();
  butterfly1 = f.getByte() != 0;
  butterfly2 = f.getByte() != 0;
  butterfly3 = f.getByte() != 0;
  bunny = f.getByte() != 0;
}

void PeerState::write(File& f) const {
  f.putFixed24(pos.x).putFixed24(pos.y).putFixed24(pos.z);
  f.putAngle8(a0).putAngle8(a1).putAngle8(a2);
  f.putSat8(move).putSat8(run).putSat8(air);
}

void PeerState::read(File& f) {
  f.getFixed24(pos.x).getFixed24(pos.y).getFixed24(pos.z);
  f.getAngle8(a0).getAngle8(a1).getAngle8(a2);
  f.getSat8(move).getSat8(run).getSat8(air);
}

void NetChar::write(File& f) const {
  f.putStr(world);
  f.put(pos);
  f.putStr(avatar.name);
  f.put(avatar.player_id);
  f.put(avatar.size);
  f.put(avatar.colour);
  avatar.look.write(f);
}

void NetChar::read(File& f) {
  f.getStr(world);
  f.get(pos);
  f.getStr(avatar.name);
  f.get(avatar.player_id);
  f.get(avatar.size);
  f.get(avatar.colour);
  avatar.look.read(f);
}

static Bool HasColour(Byte type) { return type != ChatSystem && type != ChatError; }

void ChatLine::write(File& f) const {
  f.putByte(type);
  if (type == ChatGroup) f.put(group);
  if (HasColour(type)) {
    f.putByte(red);
    f.putByte(green);
    f.putByte(blue);
    f.putStr(sender);
  }
  if (type == ChatWhisper) f.putStr(recipient);
  f.putStr(text);
}

void ChatLine::read(File& f) {
  type = f.getByte();
  if (type == ChatGroup) f.get(group);
  if (HasColour(type)) {
    red = f.getByte();
    green = f.getByte();
    blue = f.getByte();
    f.getStr(sender);
  }
  if (type == ChatWhisper) f.getStr(recipient);
  f.getStr(text);
}

void PeerIntro::write(File& f) const {
  public_address.save(f);
  lan_address.save(f);
  f.put(lan_port);
  f.put(masked_key, KeySize);
  f.putStr(avatar.name);
  f.put(avatar.player_id);
  f.putSat8(avatar.size).putSat8(avatar.colour.x).putSat8(avatar.colour.y).putSat8(avatar.colour.z);
  avatar.look.write(f);
}

void PeerIntro::read(File& f) {
  public_address.load(f);
  lan_address.load(f);
  f.get(lan_port);
  f.get(masked_key, KeySize);
  f.getStr(avatar.name);
  f.get(avatar.player_id);
  f.getSat8(avatar.size).getSat8(avatar.colour.x).getSat8(avatar.colour.y).getSat8(avatar.colour.z);
  avatar.look.read(f);
}

/******************************************************************************/
// Client messages.

static File& Begin(File& f, Byte id) {
  f.writeMem(4096);
  f.putByte(id);
  return f;
}
static void Done(File& f) { f.pos(0); }

void PutVersion(File& f, UInt version) {
  Begin(f, msgVersion).put(version);
  Done(f);
}

void PutSessionRequest(File& f, const SessionRequest& r) {
  Begin(f, msgSession).put(r.time);
  const DateTime& d = r.now;
  Byte date[12] = {d.second, d.minute, d.hour, d.day, d.month};
  UInt year = UInt(d.year);
  std::memcpy(date + 8, &year, 4);
  f.put(date, 12);
  f.put(r.udp_port);
  Done(f);
}

void PutLogin(File& f, const Str& name, const Str& password) {
  Begin(f, msgLogin).putStr(name).putStr(password);
  Done(f);
}

void PutCreateCharacter(File& f, const Str& name, Flt size, const Vec& colour) {
  Begin(f, msgCreateCharacter).putStr(name).put(size);
  f.put(colour);
  Done(f);
}

void PutEnterWorld(File& f, const SockAddr* lan_address) {
  Begin(f, msgEnterWorld);
  if (lan_address) lan_address->save(f);
  Done(f);
}

void PutPeerState(File& f, const PeerState& s) {
  Begin(f, msgPeerState);
  s.write(f);
  Done(f);
}

void PutPeerLinked(File& f, const SockAddr& peer) {
  Begin(f, msgPeerLinked);
  peer.save(f);
  Done(f);
}

void PutChat(File& f, const ChatLine& line) {
  Begin(f, msgChat);
  line.write(f);
  Done(f);
}

void PutEmote(File& f, Byte emote) {
  Begin(f, msgEmote).putByte(emote);
  Done(f);
}

void PutDance(File& f) {
  Begin(f, msgDance);
  Done(f);
}

void PutStatistic(File& f, Byte statistic, UInt value) {
  Begin(f, msgStatistics).putByte(statistic);
  f.put(value);
  Done(f);
}

void PutAchievement(File& f, Byte achievement) {
  Begin(f, msgAchievement).putByte(achievement);
  Done(f);
}

void PutAppearance(File& f, const Appearance& look) {
  Begin(f, msgAppearance);
  look.write(f);
  Done(f);
}

void PutAccountRequest(File& f, Byte request, const Str& a, const Str* b, const Str* c) {
  Begin(f, msgAccount).putByte(request);
  f.putStr(a);
  if (b) f.putStr(*b);
  if (c) f.putStr(*c);
  Done(f);
}

// Every client message, by id and sub-id (-1: none), with its fields, one
// letter each; alternative layouts are separated by '|'.
//   1  u8                     F  u8 flag: 0 or 1
//   2  2 bytes                3  Fixed24
//   4  4 bytes (u32, f32)     d  12-byte date
//   s  Str                    n  netID (8 bytes)
//   a  net address            P  u32 UDP port, 1..65535
//   T  tattoo 0..11           A  achievement 0..36
//   S  statistic id           K  item kind, 6..11
//   c  chat line              m  item move: kind, netID, position, angles for kind 9
//   r  sound-ball route part  g  automation graph byte and graph
//   D  u32 catalogue id of a DSP object (kind 7)
//   B  u32 catalogue id of a sound ball (kind 8)
//   L  u32 catalogue id of a sound block (kind 9)
//   M  u32 catalogue id of a paint (kind 10)
//   *  the rest, any bytes (the quest editor's stream)
// A catalogue id is judged once the rest of its alternative reads whole: a
// new item's form says which kind it claims to be, so an item of another
// kind in that form is told as such, not as a form that does not fit.
namespace {
struct Layout {
  Byte id;
  Short sub;
  CChar8* fields;
};
} // namespace

static const Layout Layouts[] = {
    {msgVersion, -1, "4"},
    {msgSession, -1, "4dP"},
    {msgLogin, -1, "ss"},
    {msgCreateCharacter, -1, "s4444"},
    {msgEnterWorld, -1, "|a"},  // the answer to a ping, or the LAN address after login
    {msgPeerState, -1, "333111111"},
    {msgPeerLinked, -1, "a"},
    {msgChat, -1, "c"},
    {msgQuest, 0, ""},
    {msgQuest, 1, "4"},
    {msgQuest, 2, "*"},
    {msgQuest, 3, "s"},
    {msgQuest, 4, "4"},
    {msgQuest, 5, "4"},
    {msgQuest, 10, "44F"},
    {msgQuest, 16, "444"},
    {msgDome, 0, "s3331"},
    {msgDome, 5, "n"},
    {msgDome, 7, "n"},
    {msgDome, 8, "n"},
    {msgItem, 7, "n444444412"},
    {msgItem, 12, "nD333|nB33311|nL333111"},  // a DSP object; a sound ball; a sound block
    {msgItem, 13, "m"},
    {msgItem, 14, "n11"},
    {msgItem, 15, "n"},
    {msgItem, 16, "nr"},
    {msgItem, 18, "ng"},
    {msgItem, 19, "nM"},
    {msgItem, 20, "nF"},
    {msgItem, 23, ""},
    {msgItem, 24, "n"},
    {msgItem, 26, "4"},
    {msgItem, 32, "n1"},
    {msgEmote, -1, "1"},
    {msgStatistics, -1, "S4"},
    {msgGroupNameCheck, -1, "s"},
    {msgGroupCreate, -1, "s"},
    {msgGroupInvite, -1, "4s"},
    {msgGroupInviteAnswer, -1, "4F"},
    {msgGroupLeave, -1, "4"},
    {msgGroupKick, -1, "4s"},
    {msgDance, -1, ""},
    {msgAccount, AccountRegister, "sss"},
    {msgAccount, AccountChangePassword, "sss"},
    {msgAccount, AccountRequestCode, "s"},
    {msgAccount, AccountResetPassword, "sss"},
    {msgAchievement, -1, "A"},
    {msgAppearance, -1, "TFFFF"},
};

static Bool HasSub(Byte id) {
  return id == msgQuest || id == msgDome || id == msgItem || id == msgAccount;
}

// The kind of each catalogue item, from the client's own catalogue: built
// here when nothing built it yet, and then left as it was found.
static Int CatalogueKind(Long item) {
  static const std::vector<Byte> kinds = [] {
    std::vector<Byte> k;
    Bool built = catalogue::count() == catalogue::Items;
    if (!built) {
      catalogue::build();
      catalogue::buildCategories();
    }
    for (Int i = 0; i < catalogue::count(); i++) k.push_back(Byte(catalogue::kind(i)));
    if (!built) {
      catalogue::items.clear();
      catalogueCategories::list.clear();
    }
    return k;
  }();
  return item >= 0 && item < Long(kinds.size()) ? kinds[size_t(item)] : -1;
}

namespace {
// Walks fields through a message, stopping at the first fault, whose text it keeps.
class Check {
 public:
  explicit Check(File& f) : _f(f) {}

  Bool ok() const { return !_why.is(); }
  Bool whole() const { return _whole; }  // the layout fitted: what failed was a value it holds
  const Str& why() const { return _why; }
  void fail(const Str& why) {
    if (ok()) _why = why;
  }

  void bytes(Int n) {
    if (!ok()) return;
    if (_f.left() < n) return fail("ends early");
    _f.pos(_f.pos() + n);
  }
  Int u8() {
    if (!ok()) return -1;
    if (_f.left() < 1) {
      fail("ends early");
      return -1;
    }
    return _f.getByte();
  }
  Long u32() {
    if (!ok()) return -1;
    if (_f.left() < 4) {
      fail("ends early");
      return -1;
    }
    UInt v;
    _f.get(v);
    return v;
  }
  // A byte that must lie in lo..hi.
  Int ranged(CChar8* what, Int lo, Int hi) {
    Int v = u8();
    if (v >= 0 && (v < lo || v > hi)) fail(Str(what) + ' ' + v + " is out of range " + lo + ".." + hi);
    return v;
  }
  void str() {
    if (!ok()) return;
    _f.skipStr();
    if (!_f.ok()) fail("a text runs past the end");
  }
  void address() {
    if (!ok()) return;
    if (_f.left() < 1) return fail("ends early");
    Byte kind = _f.getByte();
    _f.pos(_f.pos() - 1);
    if (kind > 2) return fail(Str("address kind ") + kind + " is unknown");
    SockAddr a;
    if (!a.load(_f)) fail("an address ends early");
  }
  // A VarInt count of items of size bytes each, all inside the message.
  void counted(CChar8* what, Int size) {
    if (!ok()) return;
    Int n = _f.getVarInt();
    if (!_f.ok()) return fail("ends early");
    if (n < 0 || Long(n) * size > _f.left()) fail(Str(what) + " count " + n + " does not fit the message");
    else bytes(n * size);
  }
  // A catalogue id that must name an item of that kind, judged at the end.
  void catalogueItem(Int kind) {
    _item = u32();
    _item_kind = kind;
  }
  void end() {
    if (ok() && _f.left() > 0) fail(Str() + Int(_f.left()) + " bytes more than its layout");
    if (!ok() || _item < 0) return;
    _whole = true;
    Int kind = CatalogueKind(_item);
    if (kind < 0) fail(Str("no catalogue item ") + UInt(_item));
    else if (kind != _item_kind) fail(Str("catalogue item ") + UInt(_item) + " is not of kind " + _item_kind);
  }
  Long read() const { return _f.pos(); }
  File& file() { return _f; }

 private:
  File& _f;
  Str _why;
  Long _item = -1;  // a catalogue id read, judged at the end
  Int _item_kind = 0;
  Bool _whole = false;
};
} // namespace

static void ChatFields(Check& c) {
  Int type = c.ranged("chat type", ChatLocal, ChatWhisper);
  if (type == ChatGroup) c.bytes(4);
  c.bytes(3);  // colour
  c.str();     // sender
  if (type == ChatWhisper) c.str();
  c.str();  // text
}

static void ItemMoveFields(Check& c) {
  Int kind = c.ranged("item kind", FirstItemKind, LastItemKind);
  c.bytes(8 + 9);  // netID, position
  if (kind == 9) c.bytes(3);  // a sound block's angles
}

static void RouteFields(Check& c) {
  switch (c.ranged("route part", 0, 3)) {
    case 0: c.bytes(1); break;  // mode
    case 1: c.bytes(1); break;  // speed
    case 2: c.bytes(2); break;  // value
    case 3:
      c.counted("route position", 9);
      c.bytes(2);  // speed, mode
      break;
  }
}

static void AutomationFields(Check& c) {
  Int graph = c.u8();
  if (graph != 0 && graph != 1) return;  // other graph bytes carry no graph
  c.bytes(1);  // base value
  c.counted("automation point", 2);
}

static void Field(Check& c, Char8 letter) {
  switch (letter) {
    case '1': c.bytes(1); break;
    case '2': c.bytes(2); break;
    case '3': c.bytes(3); break;
    case '4': c.bytes(4); break;
    case 'd': c.bytes(12); break;
    case 'n': c.bytes(8); break;
    case 's': c.str(); break;
    case 'a': c.address(); break;
    case 'F': c.ranged("flag", 0, 1); break;
    case 'T': c.ranged("tattoo", 0, MaxTattoo); break;
    case 'A': c.ranged("achievement", 0, Achievements - 1); break;
    case 'S': {
      Int s = c.u8();
      if (s >= 0 && StatisticSlot(Byte(s)) == StatisticUnknown) c.fail(Str("statistic ") + s + " is unknown");
    } break;
    case 'P': {
      Long port = c.u32();
      if (port == 0 || port > 65535) c.fail(Str("UDP port ") + UInt(port) + " is out of range 1..65535");
    } break;
    case 'c': ChatFields(c); break;
    case 'm': ItemMoveFields(c); break;
    case 'r': RouteFields(c); break;
    case 'g': AutomationFields(c); break;
    case 'D': c.catalogueItem(ItemFilter); break;
    case 'B': c.catalogueItem(ItemSound); break;
    case 'L': c.catalogueItem(ItemShape); break;
    case 'M': c.catalogueItem(ItemMaterial); break;
    case '*': c.bytes(Int(Min<Long>(c.file().left(), 0x7FFFFFFF))); break;
  }
}

// One alternative of a layout, the letters from fields up to '|' or the end.
static void Fields(Check& c, CChar8* fields) {
  for (; *fields && *fields != '|'; fields++) Field(c, *fields);
  c.end();
}

static const Layout* FindLayout(Byte id, Int sub) {
  for (const Layout& l : Layouts)
    if (l.id == id && l.sub == sub) return &l;
  return nullptr;
}

Str ClientMessageFault(File& m) {
  m.pos(0);
  if (m.left() < 1) return "an empty message";
  Byte id = m.getByte();
  Int sub = -1;
  CChar8* name = MsgName(id);
  if (HasSub(id)) {
    if (m.left() < 1) {
      m.pos(0);
      return Str(name) + ": ends before its sub-id";
    }
    sub = m.getByte();
  }
  const Layout* layout = FindLayout(id, sub);
  if (!layout) {
    m.pos(0);
    if (sub >= 0) return Str(name) + ": unknown sub-id " + sub;
    return name ? Str(name) + " is not a client message" : Str("unknown message ") + id;
  }
  // Each alternative from the same start; the fault of the one that read
  // furthest explains best what went wrong.
  Str why;
  Long start = m.pos(), furthest = -1;
  for (CChar8* alt = layout->fields;; alt++) {
    m.pos(start);
    Check c(m);
    Fields(c, alt);
    if (c.ok()) {
      why.clear();
      break;
    }
    if (c.whole()) {  // alternatives differ in length: no other one fits
      why = c.why();
      break;
    }
    if (c.read() > furthest) {
      furthest = c.read();
      why = c.why();
    }
    alt = std::strchr(alt, '|');
    if (!alt) break;
  }
  m.pos(0);
  if (!why.is()) return why;
  Str head(name);
  if (sub >= 0) head += Str("/") + sub;
  return head + ": " + why;
}

// The samples: every alternative of every layout, its fields filled with
// values in range.
static Int AlternativeCount(const Layout& l) {
  Int n = 1;
  for (CChar8* p = l.fields; *p; p++) n += *p == '|';
  return n;
}

const Int ClientSampleCount = [] {
  Int n = 0;
  for (const Layout& l : Layouts) n += AlternativeCount(l);
  return n;
}();

static Int FirstOfKind(Int kind) {
  for (Int i = 0; i < catalogue::Items; i++)
    if (CatalogueKind(i) == kind) return i;
  return -1;
}

static void SampleField(File& f, Char8 letter) {
  switch (letter) {
    case '1': f.putByte(200); break;
    case '2': f.put(UShort(0x1234)); break;
    case '3': f.putFixed24(12.5f); break;
    case '4': f.put(UInt(77)); break;
    case 'd': {
      Byte date[12] = {30, 20, 10, 24, 12};
      UInt year = 2026;
      std::memcpy(date + 8, &year, 4);
      f.put(date, 12);
    } break;
    case 'n': {
      UInt game_id = 7;
      Short grid[2] = {-1, 3};
      f.put(game_id);
      f.put(grid);
    } break;
    case 's': f.putStr(u"abc"); break;
    case 'a': SockAddr().setIPv4(0x0100007F, 50000).save(f); break;  // 127.0.0.1
    case 'F': f.putByte(1); break;
    case 'T': f.putByte(MaxTattoo); break;
    case 'A': f.putByte(Achievements - 1); break;
    case 'S': f.putByte(16); break;
    case 'P': f.put(UInt(65535)); break;
    case 'c': {
      ChatLine line;
      line.type = ChatWhisper;
      line.red = 10;
      line.sender = u"Ann";
      line.recipient = u"Bo";
      line.text = u"hello";
      line.write(f);
    } break;
    case 'm':
      f.putByte(9);
      SampleField(f, 'n');
      f.putFixed24(1).putFixed24(2).putFixed24(3).putAngle8(1).putAngle8(2).putAngle8(3);
      break;
    case 'r':
      f.putByte(3);
      f.putVarInt(2);
      for (Int i = 1; i <= 6; i++) f.putFixed24(Flt(i));
      f.putSat8(0.5f);
      f.putByte(1);
      break;
    case 'g':
      f.putByte(1);
      f.putSat8(0.5f).putVarInt(2).putSat8(0.8f).putSat8(0.1f).putSat8(0.2f).putSat8(0.9f);
      break;
    case 'D': f.put(UInt(FirstOfKind(ItemFilter))); break;
    case 'B': f.put(UInt(FirstOfKind(ItemSound))); break;
    case 'L': f.put(UInt(FirstOfKind(ItemShape))); break;
    case 'M': f.put(UInt(FirstOfKind(ItemMaterial))); break;
    case '*': f.put(UInt(0xC0FFEE)); break;
  }
}

Str ClientSample(Int i, File& f) {
  for (const Layout& l : Layouts) {
    Int n = AlternativeCount(l);
    if (i >= n) {
      i -= n;
      continue;
    }
    CChar8* fields = l.fields;
    for (Int k = 0; k < i; k++) fields = std::strchr(fields, '|') + 1;
    Begin(f, l.id);
    if (l.sub >= 0) f.putByte(Byte(l.sub));
    for (; *fields && *fields != '|'; fields++) SampleField(f, *fields);
    Done(f);
    Str name(MsgName(l.id));
    if (l.sub >= 0) name += Str("/") + l.sub;
    if (n > 1) name += Str(" #") + (i + 1);
    return name;
  }
  f.del();
  return Str();
}

/******************************************************************************/
// Server messages.

void PutVersionAnswer(File& f, Bool accepted) {
  Begin(f, msgVersion).putByte(accepted ? 1 : 0);
  Done(f);
}

void PutSessionReply(File& f, const SessionReply& r) {
  Begin(f, msgSession);
  r.public_address.save(f);
  f.put(r.udp_port);
  f.put(r.key, KeySize);
  Done(f);
}

void PutLoginResult(File& f, Byte result, UInt hours) {
  Begin(f, msgLogin).putByte(result);
  if (result == LoginKicked) f.put(hours);
  Done(f);
}

void PutEnterWorldReply(File& f, const NetChar& c, Flt hour) {
  Begin(f, msgEnterWorld);
  c.write(f);
  f.put(hour);
  Done(f);
}

void PutNameTaken(File& f) {
  Begin(f, msgNameTaken);
  Done(f);
}

void PutPing(File& f) {
  Begin(f, msgPing);
  Done(f);
}

void PutRelayedState(File& f, const SockAddr& peer, const PeerState& s) {
  Begin(f, msgPeerState);
  peer.save(f);
  s.write(f);
  Done(f);
}

void PutPeerJoin(File& f, const SockAddr& peer, const PeerIntro& intro) {
  Begin(f, msgPeerJoin);
  peer.save(f);
  intro.write(f);
  Done(f);
}

void PutPeerLeave(File& f, const SockAddr& peer) {
  Begin(f, msgPeerLeave);
  peer.save(f);
  Done(f);
}

void PutRelayedEmote(File& f, const SockAddr& peer, Byte emote) {
  Begin(f, msgEmote);
  peer.save(f);
  f.putByte(emote);
  Done(f);
}

void PutRelayedDance(File& f, const SockAddr& peer) {
  Begin(f, msgDance);
  peer.save(f);
  Done(f);
}

void PutStatisticsRecord(File& f, const StatisticsRecord& r) {
  Begin(f, msgStatistics).putByte(0);
  f.put(r);
  Done(f);
}

void PutCollection(File& f, const std::vector<Byte>& collected) {
  Begin(f, msgCollection).put(UInt(collected.size()));
  f.put(collected.data(), Int(collected.size()));
  Done(f);
}

void PutAccountResult(File& f, Byte result) {
  Begin(f, msgAccount).putByte(result);
  Done(f);
}

void PutAppearanceOf(File& f, UInt player_id, const Appearance& look) {
  Begin(f, msgAppearance).put(player_id);
  look.write(f);
  Done(f);
}

void PutGroupNameCheck(File& f, const Str& name) {
  Begin(f, msgGroupNameCheck).putStr(name);
  Done(f);
}

void PutGroupCreate(File& f, const Str& name) {
  Begin(f, msgGroupCreate).putStr(name);
  Done(f);
}

void PutGroupInvite(File& f, UInt group, const Str& player) {
  Begin(f, msgGroupInvite).put(group);
  f.putStr(player);
  Done(f);
}

void PutGroupInviteAnswer(File& f, UInt group, Bool accepted) {
  Begin(f, msgGroupInviteAnswer).put(group);
  f.putByte(accepted ? 1 : 0);
  Done(f);
}

void PutGroupLeave(File& f, UInt group) {
  Begin(f, msgGroupLeave).put(group);
  Done(f);
}

void PutGroupKick(File& f, UInt group, const Str& player) {
  Begin(f, msgGroupKick).put(group);
  f.putStr(player);
  Done(f);
}

void PutGroupNameAnswer(File& f, const Str& name, Bool free) {
  Begin(f, msgGroupNameCheck).putStr(name);
  f.putByte(free ? 1 : 0);
  Done(f);
}

void PutGroupJoined(File& f, UInt group, const Str& name, Bool captain) {
  Begin(f, msgGroupJoined).put(group);
  f.putStr(name);
  f.putByte(captain ? 1 : 0);
  Done(f);
}

void PutGroupLeft(File& f, UInt group) {
  Begin(f, msgGroupLeave).put(group);
  Done(f);
}

void PutNotification(File& f, const Str& title, const Str& text, Byte icon, Byte kind, UInt value) {
  Begin(f, msgNotification).putStr(title);
  f.putStr(text);
  f.putByte(icon);
  f.putByte(kind);
  if (kind == NotificationGroupInvitation) f.put(value);
  Done(f);
}

void PutNotification(File& f, const Str& title, const Str& text, Byte icon, Byte kind, UInt value, UInt dome,
                     Int grid_x, Int grid_y) {
  Begin(f, msgNotification).putStr(title);
  f.putStr(text);
  f.putByte(icon);
  f.putByte(kind);
  if (kind == NotificationGroupInvitation) f.put(value);
  if (kind == NotificationDome) {
    f.put(dome);
    f.put(Short(grid_x));
    f.put(Short(grid_y));
  }
  Done(f);
}

void PutNpcMove(File& f, Byte npc, Byte point) {
  Begin(f, msgNpc);
  f.putByte(npc);
  f.putByte(0);
  f.putByte(point);
  Done(f);
}

void PutNpcCommand(File& f, Byte npc, Byte command) {
  Begin(f, msgNpc);
  f.putByte(npc);
  f.putByte(command);
  Done(f);
}

void PutNpcQuestAdd(File& f, UInt quest, UInt npc, const Str& name) {
  Begin(f, msgQuest);
  f.putByte(questSub::npcQuestAdd);
  f.put(quest);
  f.put(npc);
  f.putStr(name);
  Done(f);
}

void PutQuestProgress(File& f, UInt quest, UInt npc, UInt target, const Str& text) {
  Begin(f, msgQuest);
  f.putByte(questSub::questProgress);
  f.put(quest);
  f.put(npc);
  f.put(target);
  f.putStr(text);
  Done(f);
}

void ReadSessionRequest(File& f, SessionRequest& r) {
  f.get(r.time);
  Byte date[12];
  f.get(date, 12);
  r.now.second = date[0];
  r.now.minute = date[1];
  r.now.hour = date[2];
  r.now.day = date[3];
  r.now.month = date[4];
  UInt year;
  std::memcpy(&year, date + 8, 4);
  r.now.year = Int(year);
  f.get(r.udp_port);
}

void ReadSessionReply(File& f, SessionReply& r) {
  r.public_address.load(f);
  f.get(r.udp_port);
  f.get(r.key, KeySize);
}

} // namespace ZR::GameWire
