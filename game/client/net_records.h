#pragma once
// The small records the game's messages carry and the client keeps: the
// network name of a world item (`netID`), a placed item's network fields
// and sound parameters (`netItem`, with its sound-ball route and its two
// automation graphs), the dome record, the chat line, the notification and
// the quest list row. Each reads and writes itself in the byte order of the
// messages (little-endian, no padding); the forms below are the File
// encodings: Fixed24 (3 bytes, centimetres + 0x800000), Angle8 (a turn in
// 256 steps), Sat8 (0..1 in a byte), Sat16 (0..1 in two bytes), Str (a
// signed VarInt count, negative for UTF-16 units, then the text).
//
// Readers of counted lists (route positions, automation points) check the
// count against the bytes left before taking anything: a count the message
// cannot hold fails the read and leaves the record as it was, where reading
// it would loop on zero-filled reads.
//
//   netID              game id and grid cell
//   automationGraph    base value and points sorted by x
//   soundBallRoute     speed, mode, value, positions; its parts on the wire
//   netItem            a placed item's network identity and sound parameters
//   domeRecord         one dome the server told about
//   chatMessage        one chat line
//   notificationRecord one notification
//   questName          one row of the quest list

#include "core/file.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "math/color.h"
#include "math/vec.h"

/******************************************************************************/
// netID, 8 bytes on the wire: u32 gameID, i16 gridPosX, i16 gridPosY.
// Two netIDs are equal when their game ids are: the server names an item by
// its game id alone, the grid cell only says where it lies.
struct netID {
  ZR::UInt gameID = 0;  // the server's id of the item; 0 = none
  ZR::Int gridPosX = 0;
  ZR::Int gridPosY = 0;

  static constexpr ZR::Int WireSize = 8;

  void read(ZR::File& f);         // the cells sign-extended
  void write(ZR::File& f) const;  // the low 16 bits of each cell
  ZR::Bool operator==(const netID& o) const { return gameID == o.gameID; }
};

/******************************************************************************/
// An automation graph: Sat8 base value, VarInt n, n x (Sat8 x, Sat8 y).
// The points are kept sorted by x, ascending, as the receiver sorts them.
struct automationGraph {
  ZR::Flt base = 0.5f;
  ZR::Memc<ZR::Vec2> points;

  void write(ZR::File& f) const;
  // False, and the graph unchanged, when the count does not fit the bytes left.
  ZR::Bool read(ZR::File& f);
};

/******************************************************************************/
// A sound ball's route. On the wire it travels in parts, u8 part first:
//   0  u8 mode
//   1  Sat8 speed
//   2  Sat16 value
//   3  VarInt n, n x Fixed24 x, y, z, Sat8 speed, u8 mode
// other part numbers carry nothing.
struct soundBallRoute {
  enum Part : ZR::Byte { PartMode = 0, PartSpeed = 1, PartValue = 2, PartPositions = 3 };

  ZR::Flt speed = 0;  // 0..1
  ZR::Byte mode = 0;
  ZR::Flt value = 0;  // 0..1; read, never sent by the client
  ZR::Memc<ZR::Vec> positions;

  // The whole message 18/16: 18, 16, netID, then the part.
  void write(const netID& id, ZR::File& f, ZR::Int part) const;
  // One part: returns its number, -1 (nothing changed) when part 3's count
  // does not fit the bytes left. Only part 3 replaces the positions.
  ZR::Int read(ZR::File& f);
};

/******************************************************************************/
// A placed item's network side: the second base of the DSP objects, sound
// balls and sound blocks. Each writer below writes a whole message of 18,
// its own id and sub-id bytes first; each reader reads what follows the
// netID of its message.
struct netItem {
  enum Kind : ZR::Int { Blueprint = 6, Dsp = 7, SoundBall = 8, SoundBlock = 9, Material = 10, Dome = 11 };

  netID id;
  ZR::Int itemID = 0;  // catalogue id
  ZR::Int kind = 0;    // Kind
  ZR::Vec position{0, 0, 0};
  ZR::Vec angles{0, 0, 0};  // a sound block's rotation x, y, z
  ZR::Flt pitch = 0.5f, volume = 0.5f;  // sound ball, 0..1
  ZR::Flt range = 0.1f;  // DSP object, 0.1..1.1: the wire holds range - 0.1 in a Sat8
  ZR::Flt parameters[7] = {};  // DSP effect parameters, raw 4-byte values on the wire
  ZR::Int type = 0;            // DSP effect type, one byte on the wire
  ZR::Flt frequency = 0;       // DSP effect frequency, 0..1, Sat16
  soundBallRoute route;
  automationGraph automation1;  // graph byte 1 of 18/18
  automationGraph automation0;  // graph byte 0

  void writeMove(ZR::File& f) const;         // 18/13: u8 kind, netID, Fixed24 x3; kind 9: Angle8 x3
  void writePitchVolume(ZR::File& f) const;  // 18/14, sound balls only (others write nothing)
  void writeDspParams(ZR::File& f) const;    // 18/7: netID, 7 x f32, u8 type, Sat16 frequency
  void writeRange(ZR::File& f) const;        // 18/32: netID, Sat8 (range - 0.1)
  void writeAutomation(ZR::Int graph, ZR::File& f) const;  // 18/18: netID, u8 graph, graph 0 or 1 only

  void readPitchVolume(ZR::File& f);  // sound balls only: Sat8 pitch, Sat8 volume
  void readDspParams(ZR::File& f);    // 7 x f32, u8 type, Sat16 frequency
  void readRange(ZR::File& f);        // Sat8 + 0.1
  // u8 graph, then for 0 or 1 that graph. Returns the graph byte; -1 when
  // the graph's count does not fit (nothing changed).
  ZR::Int readAutomation(ZR::File& f);
};

/******************************************************************************/
// A dome as the server describes it (17/8):
//   netID, Str name, Str creator, u32 owner, Fixed24 x, y, z, u8 zone,
//   u16 health, u16 likes total, u16 likes this month
struct domeRecord {
  netID id;
  ZR::Str name;
  ZR::Byte zone = 0;
  ZR::Str creator;       // shown after "Made by: "
  ZR::UInt ownerID = 0;  // the owner's player id
  ZR::UShort health = 672;
  ZR::Vec position{0, 0, 0};
  ZR::UShort likesTotal = 0;
  ZR::UShort likesMonth = 0;
  ZR::Bool own = false;    // the owner is the local player
  ZR::Bool liked = false;  // the local player likes it

  void read(ZR::File& f);
  void readHealth(ZR::File& f);    // u16
  void readPosition(ZR::File& f);  // Fixed24 x, y, z
  void readLikes(ZR::File& f);     // u16 likes this month, u16 likes total, u16 health
  void copyFrom(const domeRecord& o);  // every field but own and liked
};

/******************************************************************************/
// A chat line (14, both ways):
//   u8 type; type 2: u32 group; types 0-3: u8 red, green, blue, Str sender;
//   type 3: Str recipient; then Str text
struct chatMessage {
  enum Type : ZR::Int { Local, Global, Group, Whisper, System, Error };

  ZR::Int type = Local;
  ZR::UInt group = 0;  // type 2
  ZR::Str sender;
  ZR::Str recipient;  // type 3
  ZR::Color colour{0, 0, 0, 255};
  ZR::Str text;

  static constexpr ZR::Int MaxText = 1024;  // the setters cut text to this many characters (not setError)

  static ZR::Bool HasSender(ZR::Int type) { return type != System && type != Error; }

  // Each setter replaces the fields it names and keeps the others.
  chatMessage& setArea(const ZR::Str& text, const ZR::Str& sender, const ZR::Color& colour);
  chatMessage& setWorld(const ZR::Str& text, const ZR::Str& sender, const ZR::Color& colour);
  chatMessage& setGroup(const ZR::Str& text, const ZR::Str& sender, const ZR::Color& colour, ZR::UInt group);
  chatMessage& setWhisper(const ZR::Str& text, const ZR::Str& sender, const ZR::Color& colour,
                          const ZR::Str& recipient);
  chatMessage& setSystem(const ZR::Str& text);
  chatMessage& setError(const ZR::Str& text);  // kept whole

  // The line with colour tags around the sender part and the text, fields
  // pasted in as they stand (empty for an unknown type). Tags inside the
  // fields act when this is parsed: what the chat shows is built from the
  // fields instead (gui::chatLineText).
  ZR::Str displayText() const;

  void read(ZR::File& f);
  void write(ZR::File& f) const;
};

/******************************************************************************/
// A notification (33):
//   Str title, Str text, u8 icon, u8 kind; kind 13: u32 value; kind 14: netID
struct notificationRecord {
  enum Kind : ZR::Int { LevelFirst = 1, LevelLast = 12, GroupInvitation = 13, DomeNotice = 14, Achievement = 15 };

  ZR::Str title;
  ZR::Str text;
  ZR::Int icon = 0;
  ZR::Int kind = 0;
  ZR::UInt value = 0;  // kind 13: the group id
  netID dome;          // kind 14

  void read(ZR::File& f);
  void write(ZR::File& f) const;  // the server's form, for tests and fuzz seeds
};

/******************************************************************************/
// A row of the quest list (16/0): u32 quest id, Str name, u8 deployed.
struct questName {
  ZR::Int questID = 0;
  ZR::Str name;
  ZR::Bool deployed = false;
  ZR::Str deployedText = u"no";  // what the list's "Deployed" column shows

  void read(ZR::File& f);
};

// The records kept in lists move as raw bytes: their texts are engine strings.
namespace ZR {
template <> struct IsRelocatable<domeRecord> : std::true_type {};
template <> struct IsRelocatable<questName> : std::true_type {};
} // namespace ZR
