#pragma once
// The game's messages on the world-server link, as the local world server
// and its scripted players write and read them. Every message is one frame
// of the enciphered TCP link: a u8 id, a u8 sub-id for some ids, then the
// fields in order, little-endian, with no length of its own.
//
// This is the server's own codec, written from the message tables and kept
// apart from the client's, so that a layout fault on either side shows as a
// mismatch between the two instead of agreeing with itself.
//
// Field forms used below:
//   Fixed24  3 bytes: centimetres + 0x800000      Sat8   1 byte: 0..1 x 255
//   Angle8   1 byte: a turn x 256                  Sat16  2 bytes: 0..1 x 65535
//   Str      signed VarInt count (negative: UTF-16 units), then the text
//   address  SockAddr's saved form: kind 0 (1 byte), 1 (IPv4: 7), 2 (IPv6: 19)
//   netID    u32 game id, i16 grid x, i16 grid y
//
// Client messages are checked whole before anything acts on them
// (`ClientMessageFault`): id and sub-id known, fields exactly as long as
// their layout (counts inside the message, nothing trailing) and in range.
//
//   Ids and records      message ids, results, the records inside messages
//   Client messages      writers (scripted players, tests) and the check
//   Server messages      writers (the server) and the readers of records

#include <vector>

#include "app/sock_addr.h"
#include "core/date_time.h"
#include "core/str.h"
#include "game/client/net_ids.h"
#include "math/vec.h"

namespace ZR {

class File;

namespace GameWire {

/******************************************************************************/
// Ids and records.

// The message ids are the client's own (game/client/net_ids.h): names only,
// no layout, so sharing them keeps the two codecs apart where it matters.
using MsgId = ::netMsg;
using enum ::netMsg;

// The name of a message id ("msgLogin"), or null for an unknown one.
CChar8* MsgName(Byte id);

constexpr UInt ProtocolVersion = 1;  // the only client version the server takes
constexpr Int KeySize = 32;          // session and link keys

enum LoginResult : Byte {
  LoginUnknownName = 0,
  LoginWrongPassword = 1,
  LoginAccepted = 2,
  LoginKicked = 4,  // followed by u32 hours
  LoginBanned = 5,
  LoginNoAvatar = 6,  // accepted; the account has no avatar yet
};

// msgAccount (45) requests and the answers that say "an unknown error".
enum AccountRequest : Byte { AccountRegister = 0, AccountChangePassword = 5, AccountRequestCode = 10, AccountResetPassword = 13 };
enum AccountResult : Byte {
  AccountLoginTaken = 1, AccountEmailTaken = 2, AccountReady = 3, AccountRegisterFailed = 4,
  AccountUnknownLogin = 6, AccountWrongPassword = 7, AccountChangeFailed = 8, AccountPasswordChanged = 9,
  AccountCodeSent = 11, AccountNoSuchEmail = 12, AccountNotLinked = 14, AccountWrongCode = 15,
  AccountRecoverFailed = 16, AccountPasswordReset = 17
};

enum ChatType : Byte { ChatLocal, ChatGlobal, ChatGroup, ChatWhisper, ChatSystem, ChatError };

constexpr Int Achievements = 37;
constexpr Byte MaxTattoo = 11;
constexpr Byte FirstItemKind = 6, LastItemKind = 11;  // blueprint .. dome

// Tattoo and pets: u8 tattoo (0 none, up to 11), u8 butterfly 1, 2, 3, u8 bunny (0 or 1).
struct Appearance {
  Byte tattoo = 0;
  Bool butterfly1 = false, butterfly2 = false, butterfly3 = false, bunny = false;

  void write(File& f) const;
  void read(File& f);
  Bool operator==(const Appearance&) const = default;
};

// An avatar's state, 15 bytes:
//   0  Fixed24 x, y, z     9  Angle8 a0 (yaw), a1 (pitch), a2
//   12 Sat8 move, run, air
struct PeerState {
  Vec pos{0, 0, 0};
  Flt a0 = 0, a1 = 0, a2 = 0;
  Flt move = 0, run = 0, air = 0;

  static constexpr Int Size = 15;
  void write(File& f) const;
  void read(File& f);
};

// An avatar: what the server tells of it to its own player and to others.
struct Avatar {
  Str name;
  UInt player_id = 0;
  Flt size = 1;
  Vec colour{1, 1, 1};  // red, green, blue
  Appearance look;
};

// The own avatar as the server describes it in msgEnterWorld: Str net world,
// Vec position (12 raw bytes), Str name, u32 player id, f32 size, f32 red,
// green, blue, appearance.
struct NetChar {
  Str world;
  Vec pos{0, 0, 0};
  Avatar avatar;

  void write(File& f) const;
  void read(File& f);
};

// One chat line: u8 type; type 2: u32 group; types 0-3: u8 red, green,
// blue, Str sender; type 3: Str recipient; then Str text.
struct ChatLine {
  Byte type = ChatLocal;
  UInt group = 0;
  Byte red = 0, green = 0, blue = 0;
  Str sender, recipient, text;

  void write(File& f) const;
  void read(File& f);
};

// What a client learns of a peer in msgPeerJoin, after the peer's address:
// public address, LAN address, u32 LAN port (replaces the LAN address's
// port), 32 key bytes (the link key XOR the receiver's session key), Str
// name, u32 player id, Sat8 size, red, green, blue, appearance.
struct PeerIntro {
  SockAddr public_address, lan_address;
  UInt lan_port = 0;
  Byte masked_key[KeySize] = {};
  Avatar avatar;  // size and colour travel as Sat8

  void write(File& f) const;
  void read(File& f);
};

// The client's msgSession: f32 application time in seconds, the 12-byte
// date (u8 second, minute, hour, day, month, 3 zero bytes, u32 year) in UTC,
// u32 local UDP port.
struct SessionRequest {
  Flt time = 0;
  DateTime now;
  UInt udp_port = 0;
};

// The server's msgSession: the client's public address (its TCP address
// with its UDP port), u32 the server's UDP port, 32 session key bytes.
struct SessionReply {
  SockAddr public_address;
  UInt udp_port = 0;
  Byte key[KeySize] = {};
};

// Whether two addresses name the same endpoint: those with an IPv4
// equivalent compare by it and the port, so that 127.0.0.1, its mapped form
// (what a dual-stack socket reports) and ::1 are one client.
Bool SameEndpoint(const SockAddr& a, const SockAddr& b);

// The client's first datagram to the server's UDP port, not enciphered:
// u8 1, the public address it was given, the 32 session key bytes.
constexpr Byte SessionDatagramId = 1;

#pragma pack(push, 1)
// An achievement's date in the statistics record: u8 second, minute, hour,
// day, month, u32 year.
struct RecordDate {
  Byte second, minute, hour, day, month;
  UInt year;
};
static_assert(sizeof(RecordDate) == 9, "a record date is 9 bytes");

// The statistics record of msgStatistics 34/0, 433 bytes:
//     0  8 bytes   the server's own value, kept as it is
//     8  30 x u8   zone flags, kept as they are
//    38  u8        progress level
//    39  5 x u8    all zones visited, zone 13 reached, two hours in one zone,
//                  five minutes under water, one hour under water
//    44  f32       distance travelled under water
//    48  f32       distance travelled
//    52  12 x u32  sound objects, structure blocks, DSP objects placed,
//                  safe-spot returns, teleports, chat lines, waves, bows,
//                  dances, applause, deletions, paintings
//   100  37 x 9    the achievements' dates, index 0 first
struct StatisticsRecord {
  Byte server_value[8];
  Byte zone_flags[30];
  Byte level;
  Byte flags[5];
  Flt underwater_distance;
  Flt distance;
  UInt counters[12];
  RecordDate dates[Achievements];
};
#pragma pack(pop)
static_assert(sizeof(StatisticsRecord) == 433, "the statistics record is 433 bytes");

// Where a msgStatistics value goes in the record: the counter's index
// (0..11), or one of the two distances; Unknown for an id no client sends.
enum : Int { StatisticUnknown = -3, StatisticUnderwaterDistance = -2, StatisticDistance = -1 };
Int StatisticSlot(Byte statistic);
// The record's flag (0..4) an achievement sets, -1 for none.
Int AchievementFlag(Byte achievement);

/******************************************************************************/
// Client messages. Each writer empties f (a memory File) and leaves the whole
// message in it, at position 0.

void PutVersion(File& f, UInt version = ProtocolVersion);
void PutSessionRequest(File& f, const SessionRequest& r);
void PutLogin(File& f, const Str& name, const Str& password);
void PutCreateCharacter(File& f, const Str& name, Flt size, const Vec& colour);
void PutEnterWorld(File& f, const SockAddr* lan_address);  // null: the answer to a ping, no payload
void PutPeerState(File& f, const PeerState& s);
void PutPeerLinked(File& f, const SockAddr& peer);
void PutChat(File& f, const ChatLine& line);  // both directions
void PutEmote(File& f, Byte emote);
void PutDance(File& f);
void PutStatistic(File& f, Byte statistic, UInt value);
void PutAchievement(File& f, Byte achievement);
void PutAppearance(File& f, const Appearance& look);
// 45 with its sub-id and one to three texts (a request takes 1 or 3).
void PutAccountRequest(File& f, Byte request, const Str& a, const Str* b = nullptr, const Str* c = nullptr);

// The chat groups (35, 36, 38, 39, 40, 41).
void PutGroupNameCheck(File& f, const Str& name);
void PutGroupCreate(File& f, const Str& name);
void PutGroupInvite(File& f, UInt group, const Str& player);
void PutGroupInviteAnswer(File& f, UInt group, Bool accepted);
void PutGroupLeave(File& f, UInt group);
void PutGroupKick(File& f, UInt group, const Str& player);

// Why a client message may not act: an unknown id or sub-id, a field that
// ends early or runs past the message, bytes left after the last field, a
// value out of its range ("msgChat: chat type 4 is out of range 0..3"), or a
// catalogue id that names no item of the kind its message needs: a new
// item (18/12) in the form of its kind, a paint (18/19) a paint item
// ("msgItem/12: catalogue item 3 is not of kind 7").
// Empty when the message is sound. The position of m is left at 0.
Str ClientMessageFault(File& m);

// One sound message of every layout a client may send (every alternative
// of every id and sub-id), for tests and fuzz seeds: sample i (0 up to
// ClientSampleCount - 1) goes into f, its name ("msgItem/12 #2") is returned.
extern const Int ClientSampleCount;
Str ClientSample(Int i, File& f);

/******************************************************************************/
// Server messages.

void PutVersionAnswer(File& f, Bool accepted);
void PutSessionReply(File& f, const SessionReply& r);
void PutLoginResult(File& f, Byte result, UInt hours = 0);  // hours only with LoginKicked
void PutEnterWorldReply(File& f, const NetChar& c, Flt hour);
void PutNameTaken(File& f);
void PutPing(File& f);
void PutRelayedState(File& f, const SockAddr& peer, const PeerState& s);
void PutPeerJoin(File& f, const SockAddr& peer, const PeerIntro& intro);
void PutPeerLeave(File& f, const SockAddr& peer);
void PutRelayedEmote(File& f, const SockAddr& peer, Byte emote);
void PutRelayedDance(File& f, const SockAddr& peer);
void PutStatisticsRecord(File& f, const StatisticsRecord& r);
void PutCollection(File& f, const std::vector<Byte>& collected);  // {u32 n, n x u8}
void PutAccountResult(File& f, Byte result);
void PutAppearanceOf(File& f, UInt player_id, const Appearance& look);
// msgNpc (15): u8 NPC id, u8 command; command 0 (move) adds u8 route point.
void PutNpcMove(File& f, Byte npc, Byte point);
void PutNpcCommand(File& f, Byte npc, Byte command);  // a command that carries nothing more
// msgQuest 16/8 {u32 quest, u32 NPC, Str name}; 16/14 {u32 quest, u32 NPC, u32 target NPC, Str text}.
void PutNpcQuestAdd(File& f, UInt quest, UInt npc, const Str& name);
void PutQuestProgress(File& f, UInt quest, UInt npc, UInt target, const Str& text);

// The chat groups: 35 {Str name, u8 free}, 37 {u32 group, Str name, u8
// captain}, 40 {u32 group} (the player is out of the group).
void PutGroupNameAnswer(File& f, const Str& name, Bool free);
void PutGroupJoined(File& f, UInt group, const Str& name, Bool captain);
void PutGroupLeft(File& f, UInt group);
// msgNotification (33): Str title, Str text, u8 icon, u8 kind; kind 13 (a
// group invitation) adds u32 value, the group.
enum : Byte { NotificationGroupInvitation = 13 };
void PutNotification(File& f, const Str& title, const Str& text, Byte icon, Byte kind, UInt value = 0);
// The same for every kind: kind 14 (news of a dome) adds the dome's netID
// (u32 game id, i16 grid x, i16 grid y).
enum : Byte { NotificationDome = 14 };
void PutNotification(File& f, const Str& title, const Str& text, Byte icon, Byte kind, UInt value, UInt dome,
                     Int grid_x, Int grid_y);

// Readers of what follows the id byte. Short messages read zeros, as the
// File gives them; the caller checks the File's ok flag where it matters.
void ReadSessionRequest(File& f, SessionRequest& r);
void ReadSessionReply(File& f, SessionReply& r);

} // namespace GameWire
} // namespace ZR
