#pragma once
// The game's messages as bytes: a writer for every message the client sends
// to the server or to a peer, the readers of the server's records the link
// itself acts on, and one check of every message the server or a peer may
// send against its layout. A message is one frame of the TCP link (or one
// datagram): a u8 id (`netMsg`), a u8 sub-id for some ids, then its fields
// in order, little-endian, with no length of its own.
//
// Each writer appends one whole message, id first, at f's position; the
// sender hands the File to the link. Readers take what follows the id byte.
//
// A message from outside acts only when it fits its layout exactly: every
// field there, counts inside the bytes left, nothing after the last field
// (`serverMessageFault`, `peerMessageFault`). A short message would read
// zeros, a long one hides a layout the two ends do not share; either is
// dropped and logged by the link, which stays up.
//
//   Client messages    writers, by id
//   Server records     what the link reads of the server's own messages
//   Checks             the layouts of the server's and the peers' messages

#include <span>

#include "app/sock_addr.h"
#include "core/date_time.h"
#include "game/client/net_ids.h"
#include "game/client/net_records.h"

class netChar;

namespace netCodec {

using ZR::Bool;
using ZR::Byte;
using ZR::File;
using ZR::Flt;
using ZR::Int;
using ZR::SockAddr;
using ZR::Str;
using ZR::UInt;
using ZR::Vec;

constexpr UInt ProtocolVersion = 1;
constexpr Int KeySize = 32;

/******************************************************************************/
// Client messages. The item messages a peer shares with the server (18/7,
// 13, 14, 16, 18, 32) are netItem's and soundBallRoute's own writers.

// The link.
void writeVersion(File& f);  // 0 {u32 1}
// 1 {f32 seconds since start, 12-byte date (u8 second, minute, hour, day,
// month, 3 zero bytes, u32 year), u32 local UDP port}
void writeSession(File& f, Flt time, const ZR::DateTime& utc, UInt udp_port);
void writeLogin(File& f, const Str& name, const Str& password);  // 3
void writeCreateCharacter(File& f, const Str& name, Flt size, const Vec& colour);  // 5 {Str, f32, f32 x3}
void writeEnterWorld(File& f, const SockAddr* lan);  // 6; null: no payload, the answer to a ping
void writePeerLinked(File& f, const SockAddr& peer);  // 13
void writeChat(File& f, const chatMessage& line);     // 14
void writeEmote(File& f, Byte emote);                 // 25, also to peers
void writeDance(File& f);                             // 43, also to peers
void writeStatistic(File& f, Byte statistic, UInt value);  // 34 {u8, u32}
void writeStatisticFlt(File& f, Byte statistic, Flt value);  // 34, the f32's raw bits
void writeAchievement(File& f, Byte index);                 // 46
void writeAppearance(File& f, const netChar& c);            // 47

// Quests (16).
void writeQuestList(File& f);
void writeQuestLoad(File& f, UInt quest);
void writeQuestSave(File& f, File& editor_stream);  // the editor's stream, from its start to its end
void writeQuestNameCheck(File& f, const Str& name);
void writeQuestDelete(File& f, UInt quest);
void writeQuestDeploy(File& f, UInt quest);
void writeQuestInteract(File& f, UInt npc, UInt quest, Byte what);  // 0 talk finished, 1 accepted
void writeQuestAnswer(File& f, UInt npc, UInt quest, UInt reply);

// Domes (17).
void writeDomeCreate(File& f, const Str& name, const Vec& position, Byte zone);
void writeDomeLike(File& f, const netID& id);
void writeDomeRemove(File& f, const netID& id);
void writeDomeRecordRequest(File& f, const netID& id);

// Items (18). itemCreate: netID (provisional), u32 catalogue id, Fixed24
// x, y, z; a sound ball adds Sat8 pitch and volume, a sound block Angle8 x,
// y, z of its rotation.
void writeItemCreate(File& f, const netItem& item);
void writeItemRemove(File& f, const netID& id);
void writeSoundBlockPaint(File& f, const netID& id, UInt material);
void writeItemLock(File& f, const netID& id, Byte value);  // 0 ask to edit, 1 release
void writeItemListRequest(File& f);
void writeItemCreateFailed(File& f, const netID& id);
void writeBlueprintCollect(File& f, Int catalogue_id);

// Chat groups.
void writeGroupNameCheck(File& f, const Str& name);  // 35
void writeGroupCreate(File& f, const Str& name);     // 36
void writeGroupInvite(File& f, UInt group, const Str& player);  // 38
void writeGroupInviteAnswer(File& f, UInt group, Bool accepted);  // 39
void writeGroupLeave(File& f, UInt group);                       // 40
void writeGroupKick(File& f, UInt group, const Str& player);     // 41

// Accounts (45).
void writeAccountRegister(File& f, const Str& login, const Str& email, const Str& password);
void writeAccountChangePassword(File& f, const Str& login, const Str& old_password, const Str& new_password);
void writeAccountRequestCode(File& f, const Str& email);
void writeAccountResetPassword(File& f, const Str& login, const Str& code, const Str& new_password);

// The session datagram, sent once to the server's UDP port, not enciphered:
// u8 1, the public address the server named, the 32 session key bytes.
void writeSessionDatagram(File& f, const SockAddr& public_address, const Byte key[KeySize]);

/******************************************************************************/
// Server records the link reads itself.

// msgSession from the server: the client's public address, u32 the server's
// UDP port, 32 session key bytes.
struct sessionReply {
  SockAddr publicAddress;
  UInt udpPort = 0;
  Byte key[KeySize] = {};

  void read(File& f);
};

// msgLogin from the server: u8 result; result 4 (kicked) adds u32 hours.
struct loginReply {
  enum Result : Byte { UnknownName = 0, WrongPassword = 1, Accepted = 2, Kicked = 4, Banned = 5, NoAvatar = 6 };
  Byte result = 0;
  UInt hours = 0;

  void read(File& f);
};

/******************************************************************************/
// Checks. Each takes a whole message at any position, and leaves it at 0.
// The result says why the message does not fit ("msgItem/13: 1 bytes more
// than its layout"); empty when it does. Messages the client ignores (an
// unknown id or sub-id, msgReserved24) fit whatever they hold.

Str serverMessageFault(File& m);
// A datagram from a linked peer, deciphered; sequenced messages (11, 18/13)
// end with their sequence byte. Ids a peer may not send do not fit.
Str peerMessageFault(File& m);
// Whether a peer datagram carries the sequence byte.
Bool peerSequenced(File& m);

// The layouts the checks hold: a message's id, its sub-id (-1 for an id
// without one) and its fields as letters (net_messages.cpp names them).
// Each id and sub-id is listed once; the checks find a message's layout by
// one look-up, not a walk of the list. Null: no layout, as for an unknown id
// or sub-id (any sub-id outside 0-255 included).
struct messageLayout {
  Byte id;
  ZR::Short sub;
  ZR::CChar8* fields;
};
std::span<const messageLayout> serverLayouts();
std::span<const messageLayout> peerLayouts();
const messageLayout* findServerLayout(Byte id, Int sub);
const messageLayout* findPeerLayout(Byte id, Int sub);

} // namespace netCodec
