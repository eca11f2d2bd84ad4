/*
 * Turns ids, items, domes, chat lines, notifications and quest names into message fields and back.
 * Where a record has both a writer and a reader here, the two must keep the same field order and
 * widths, since nothing in the bytes names a field. The item and route writers append a whole
 * message with its ids, while their readers start after the item's netID, which the caller has to
 * consume first. List counts are checked before the old list is cleared, so a refused count leaves
 * the old points in place.
 */
#include "game/client/net_records.h"

#include "core/sort.h"
#include "game/client/net_ids.h"

using namespace ZR;

/******************************************************************************/
// netID

void netID::read(File& f) {
  // The locals fix each coordinate at 16 bits on the wire, matching the Short casts in write.
  Short x, y;
  f.get(gameID);
  f.get(x);
  f.get(y);
  gridPosX = x;
  gridPosY = y;
}

void netID::write(File& f) const {
  f.put(gameID);
  f.put(Short(gridPosX));
  f.put(Short(gridPosY));
}

/******************************************************************************/
// Counted lists

// A VarInt count of items of item_size bytes each, checked against the bytes
// left; -1 when it can not be.
static Int ReadCount(File& f, Int item_size) {
  Int n = f.getVarInt();
  // The product is taken as Long because a hostile or garbled count could overflow Int:
  // 1,000,000,000 items of 9 bytes would. With 44 bytes left, 5 such items need 45 and give -1,
  // while 4 pass.
  if (!f.ok() || n < 0 || Long(n) * item_size > f.left()) return -1;
  return n;
}

/******************************************************************************/
// automationGraph

void automationGraph::write(File& f) const {
  f.putSat8(base).putVarInt(points.elms());
  for (const Vec2& p : points) f.putSat8(p.x).putSat8(p.y);
}

Bool automationGraph::read(File& f) {
  // Held in a local until the count passes, so a false return leaves both base and points as they
  // were.
  Flt b = f.getSat8();
  Int n = ReadCount(f, 2);
  if (n < 0) return false;
  base = b;
  points.clear();
  for (Int i = 0; i < n; i++) {
    Vec2& p = points.New();
    f.getSat8(p.x).getSat8(p.y);
  }
  // Points may arrive in any order; after this they ascend by x, so x values 0.5, 0.2 end as 0.2,
  // 0.5. write sends them in whatever order they are held.
  Sort(points.data(), points.elms(), [](const Vec2& a, const Vec2& b) { return a.x > b.x ? 1 : a.x < b.x ? -1 : 0; });
  return true;
}

/******************************************************************************/
// soundBallRoute

void soundBallRoute::write(const netID& id, File& f, Int part) const {
  // An unlisted part still produces the ids and the part byte, with no value after it.
  f.putByte(msgItem);
  f.putByte(itemSub::soundBallRoute);
  id.write(f);
  f.putByte(Byte(part));
  switch (part) {
    case PartMode: f.putByte(mode); break;
    case PartSpeed: f.putSat8(speed); break;
    case PartValue: f.putSat16(value); break;
    case PartPositions:
      f.putVarInt(positions.elms());
      for (const Vec& p : positions) f.putFixed24(p.x).putFixed24(p.y).putFixed24(p.z);
      f.putSat8(speed);
      f.putByte(mode);
      break;
  }
}

// Returns the part that was read so the caller knows what changed, or -1 for a refused position
// count. An unlisted part is returned too, with nothing more consumed.
Int soundBallRoute::read(File& f) {
  Byte part = f.getByte();
  switch (part) {
    case PartMode: mode = f.getByte(); break;
    case PartSpeed: f.getSat8(speed); break;
    case PartValue: f.getSat16(value); break;
    case PartPositions: {
      // Nine bytes per position: three Fixed24 coordinates of three bytes each.
      Int n = ReadCount(f, 9);
      if (n < 0) return -1;
      positions.clear();
      for (Int i = 0; i < n; i++) {
        Vec& p = positions.New();
        f.getFixed24(p.x).getFixed24(p.y).getFixed24(p.z);
      }
      f.getSat8(speed);
      mode = f.getByte();
    } break;
  }
  return part;
}

/******************************************************************************/
// netItem

static File& ItemHead(File& f, Byte sub, const netID& id) {
  f.putByte(msgItem);
  f.putByte(sub);
  id.write(f);
  return f;
}

// Does not use ItemHead because the kind byte goes between the sub-id and the netID here. The kind
// also tells the receiver whether three rotation angles follow the position.
void netItem::writeMove(File& f) const {
  f.putByte(msgItem);
  f.putByte(itemSub::itemMove);
  f.putByte(Byte(kind));
  id.write(f);
  f.putFixed24(position.x).putFixed24(position.y).putFixed24(position.z);
  if (kind == SoundBlock) f.putAngle8(angles.x).putAngle8(angles.y).putAngle8(angles.z);
}

// Appends nothing at all for other kinds, not even the ids, so f may come back unchanged.
void netItem::writePitchVolume(File& f) const {
  if (kind != SoundBall) return;
  ItemHead(f, itemSub::soundBallPitchVolume, id).putSat8(pitch).putSat8(volume);
}

void netItem::writeDspParams(File& f) const {
  ItemHead(f, itemSub::dspParams, id);
  for (Flt p : parameters) f.put(p);
  f.putByte(Byte(type));
  f.putSat16(frequency);
}

// The 0.1 taken off here is added back by readRange, so a range of 0.6 travels as 0.5. Change both
// together.
void netItem::writeRange(File& f) const { ItemHead(f, itemSub::dspRange, id).putSat8(range - 0.1f); }

void netItem::writeAutomation(Int graph, File& f) const {
  ItemHead(f, itemSub::soundBallAutomation, id).putByte(Byte(graph));
  if (graph == 0) automation0.write(f);
  else if (graph == 1) automation1.write(f);
}

void netItem::readPitchVolume(File& f) {
  if (kind == SoundBall) f.getSat8(pitch).getSat8(volume);
}

void netItem::readDspParams(File& f) {
  for (Flt& p : parameters) f.get(p);
  type = f.getByte();
  f.getSat16(frequency);
}

void netItem::readRange(File& f) { range = f.getSat8() + 0.1f; }

// Returns the graph index, or -1 when that graph's point count is refused. An index other than 0
// or 1 is returned with no graph read.
Int netItem::readAutomation(File& f) {
  Byte graph = f.getByte();
  if (graph == 0 && !automation0.read(f)) return -1;
  if (graph == 1 && !automation1.read(f)) return -1;
  return graph;
}

/******************************************************************************/
// domeRecord

void domeRecord::read(File& f) {
  id.read(f);
  f.getStr(name);
  f.getStr(creator);
  f.get(ownerID);
  readPosition(f);
  zone = f.getByte();
  f.get(health);
  f.get(likesTotal);
  f.get(likesMonth);
}

void domeRecord::readHealth(File& f) { f.get(health); }

void domeRecord::readPosition(File& f) { f.getFixed24(position.x).getFixed24(position.y).getFixed24(position.z); }

// The month's likes come before the total here, the reverse of their order in read.
void domeRecord::readLikes(File& f) {
  f.get(likesMonth);
  f.get(likesTotal);
  f.get(health);
}

// own and liked are not among the fields read fills, so they are saved before the whole-record
// assignment overwrites them and put back afterwards.
void domeRecord::copyFrom(const domeRecord& o) {
  Bool keep_own = own, keep_liked = liked;
  *this = o;
  own = keep_own;
  liked = keep_liked;
}

/******************************************************************************/
// chatMessage

namespace {
Str Cut(const Str& text) {
  Str s = text;
  if (s.length() > chatMessage::MaxText) s.clip(chatMessage::MaxText);
  return s;
}

// Appends exactly two digits, high half first: 43 gives 2 and 11, written 2B.
void Hex(Str& s, Byte b) {
  static constexpr CChar8 digits[] = "0123456789ABCDEF";
  s += Char(digits[b >> 4]);
  s += Char(digits[b & 15]);
}
} // namespace

chatMessage& chatMessage::setArea(const Str& t, const Str& s, const Color& c) {
  type = Local;
  text = Cut(t);
  sender = s;
  colour = c;
  return *this;
}

// setArea fills the shared fields but also sets the type to Local, so the real type has to be
// assigned after the call. The group and whisper setters rely on the same order.
chatMessage& chatMessage::setWorld(const Str& t, const Str& s, const Color& c) {
  setArea(t, s, c);
  type = Global;
  return *this;
}

chatMessage& chatMessage::setGroup(const Str& t, const Str& s, const Color& c, UInt g) {
  setArea(t, s, c);
  type = Group;
  group = g;
  return *this;
}

chatMessage& chatMessage::setWhisper(const Str& t, const Str& s, const Color& c, const Str& r) {
  setArea(t, s, c);
  type = Whisper;
  recipient = r;
  return *this;
}

chatMessage& chatMessage::setSystem(const Str& t) {
  type = System;
  text = Cut(t);
  return *this;
}

// Keeps the text at full length, unlike the other setters, which cut it to MaxText.
chatMessage& chatMessage::setError(const Str& t) {
  type = Error;
  text = t;
  return *this;
}

// Lines from a player get two coloured spans: the label and name in the sender's colour, then the
// text in a fixed colour per type. Each case leaves its last span open for the shared tail to
// close. An unlisted type gives an empty string.
Str chatMessage::displayText() const {
  Str h;
  Hex(h, colour.r);
  Hex(h, colour.g);
  Hex(h, colour.b);
  Hex(h, colour.a);
  Str s;
  switch (type) {
    case Local: s += u"[color="; s += h; s += u"](area) "; s += sender; s += u": [/color][color=2B242A]"; break;
    case Global: s += u"[color="; s += h; s += u"](world) "; s += sender; s += u": [/color][color=522724]"; break;
    case Group: s += u"[color="; s += h; s += u"]"; s += sender; s += u": [/color][color=0071BC]"; break;
    case Whisper: s += u"[color="; s += h; s += u"]"; s += sender; s += u" whispers: [/color][color=0092F2]"; break;
    case System: s += u"[color=882724]"; break;
    case Error: s += u"[color=D12724]"; break;
    default: return s;
  }
  s += text;
  s += u"[/color]";
  return s;
}

// The type comes first because it decides which fields follow. Fields the type does not carry keep
// their earlier values, and so does the colour's alpha, which is never sent.
void chatMessage::read(File& f) {
  type = f.getByte();
  if (type == Group) f.get(group);
  if (HasSender(type)) {
    colour.r = f.getByte();
    colour.g = f.getByte();
    colour.b = f.getByte();
    f.getStr(sender);
  }
  if (type == Whisper) f.getStr(recipient);
  f.getStr(text);
}

void chatMessage::write(File& f) const {
  f.putByte(Byte(type));
  if (type == Group) f.put(group);
  if (HasSender(type)) {
    f.putByte(colour.r);
    f.putByte(colour.g);
    f.putByte(colour.b);
    f.putStr(sender);
  }
  if (type == Whisper) f.putStr(recipient);
  f.putStr(text);
}

/******************************************************************************/
// notificationRecord

void notificationRecord::read(File& f) {
  f.getStr(title);
  f.getStr(text);
  icon = f.getByte();
  kind = f.getByte();
  // Only these two kinds have a tail after the kind byte; write must branch on the same kinds.
  if (kind == GroupInvitation) f.get(value);
  if (kind == DomeNotice) dome.read(f);
}

void notificationRecord::write(File& f) const {
  f.putStr(title);
  f.putStr(text);
  f.putByte(Byte(icon));
  f.putByte(Byte(kind));
  if (kind == GroupInvitation) f.put(value);
  if (kind == DomeNotice) dome.write(f);
}

/******************************************************************************/
// questName

void questName::read(File& f) {
  UInt id;
  f.get(id);
  questID = Int(id);
  f.getStr(name);
  // Any nonzero byte counts as deployed; the display text is derived from the flag and must be
  // updated with it.
  deployed = f.getByte() != 0;
  deployedText = deployed ? u"yes" : u"no";
}
