#pragma once
// A quest is a small directed graph that a player writes in the quest
// editor and the world server stores: objects of six types (start, end,
// talk, question, goal, random) joined by links from an outlet of one
// object to an inlet of another. This file holds the per-type records
// that carry an object's content, their tagged byte form, and the whole
// quest as it goes to the server with `questSave` and comes back in the
// `questLoad` reply.
//
// Tagged record: (tag byte, value) pairs ending with the tag byte 0. All
// values little-endian; Int/u32 four bytes, f32 IEEE, Str the engine's
// string form. One numbering serves every record type, so a reader skips
// a tag of another record alone (no value consumed) and reads the tags of
// its own in any order.
//
//   tag  record     field                 tag  record    field
//   1-4  start      reserved1..4 (u8)     21   goal      positional (u8)
//   6,7  start      reserved6,7  (u32)    22   goal      go (u8)
//   8    start      completedText (Str)   23   goal      create (u8)
//   10   start      reserved10   (u32)    24   goal      clear (u8)
//   11   start      questGiver   (i32)    26   goal      gather (u8)
//   12   start      reserved12   (Str)    27   goal      position: z, y, x (f32)
//   13   talk       text         (Str)    28,29 goal     createItem, createAmount
//   14   question   question     (Str)    31,32 goal     gatherItem, gatherAmount
//   15-17 question  shortReply[0..2]      33-35 end      reserved33..35 (u32)
//   18-20 question  longReply[0..2]       36,37 goal     description (the later wins)
//   30   talk, question  npc (i32)
//
// The quest stream (after the message's sub-id):
//
//   i32 quest id (-1: not stored yet) | Str name | [u8 deployed: load reply only]
//   u32 N | N x { u8 type | u32 inlets | u32 outlets | u32 id | f32 x | f32 y | record }
//   u32 L | L x { u32 from id | u32 outlet | u32 to id | u32 inlet }
//
// A goal object (type 4) and unknown types carry no record in the stream.
//
// The reader never trusts a count: objects and links are bounded by the
// bytes left (each takes at least 21 and 16 bytes), connectors by 3 per
// edge, and a stream that breaks those bounds or ends early fails as a
// whole. A link whose ends name no object, or whose outlet or inlet index
// lies beyond that object's connectors, is dropped.

#include "core/mem_c.h"
#include "core/str.h"
#include "core/types.h"
#include "math/vec.h"

namespace ZR {
class File;
}

// The object types, one byte wherever they appear.
enum questObjectType : ZR::Int { questStart = 0, questEnd = 1, questTalk = 2, questQuestion = 3, questGoal = 4, questRandom = 5 };

struct questStartRecord {
  ZR::Byte reserved1 = 0, reserved2 = 0, reserved3 = 0, reserved4 = 0;
  ZR::Int reserved6 = 0, reserved7 = 0;
  ZR::Str completedText;  // what the giver says once the quest is completed
  ZR::Int reserved10 = 0;
  ZR::Int questGiver = -1;  // NPC id; -1 not set
  ZR::Str reserved12;

  void write(ZR::File& f) const;
  void read(ZR::File& f);
};

struct questTalkRecord {
  ZR::Str text;      // lines separated by line breaks, each shown on its own
  ZR::Int npc = -1;  // the speaker; -1 the quest giver

  void write(ZR::File& f) const;
  void read(ZR::File& f);
};

struct questQuestionRecord {
  ZR::Int npc = -1;
  ZR::Str question;
  ZR::Str shortReply[3];  // the answer buttons; an empty third means two answers
  ZR::Str longReply[3];   // what the player says; empty: the short one

  void write(ZR::File& f) const;
  void read(ZR::File& f);
};

struct questGoalRecord {
  ZR::Bool positional = false, go = false, create = false, clear = false, gather = false;
  ZR::Vec position{0, 0, 0};
  ZR::Int createItem = 0, createAmount = 0, gatherItem = 0, gatherAmount = 0;
  ZR::Str description;
  ZR::Str completeText;  // the editor's own, never in the tagged form

  void write(ZR::File& f) const;  // the world server's form; the editor places no goals
  void read(ZR::File& f);
};

struct questEndRecord {
  ZR::Int reserved33 = 0, reserved34 = 0, reserved35 = 0;

  void write(ZR::File& f) const;
  void read(ZR::File& f);
};

struct questRandomRecord {
  void write(ZR::File& f) const;
  void read(ZR::File& f);  // skips up to and including the first 0
};

// One object as the stream carries it: the common header and one record of
// every kind, of which only the one of its type is written and read.
struct questObjectData {
  ZR::Int type = questStart;
  ZR::Int inlets = 0, outlets = 0;  // connector counts, 0..3
  ZR::Int id = 0;
  ZR::Flt x = 0, y = 0;             // top-left corner on the canvas, y upwards
  questStartRecord start;
  questTalkRecord talk;
  questQuestionRecord question;
  questGoalRecord goal;
  questEndRecord end;

  void writeRecord(ZR::File& f) const;
  void readRecord(ZR::File& f);
};

struct questLinkData {
  ZR::Int from = 0, outlet = 0, to = 0, inlet = 0;  // object ids and connector indexes
};

// Both move as raw bytes in the engine's containers: their texts are engine strings.
namespace ZR {
template <> struct IsRelocatable<questObjectData> : std::true_type {};
template <> struct IsRelocatable<questLinkData> : std::true_type {};
} // namespace ZR

struct questData {
  ZR::Int id = -1;  // the server's id, -1 while it has none
  ZR::Str name;
  ZR::Bool deployed = false;  // only in the load reply
  ZR::Memc<questObjectData> objects;
  ZR::Memc<questLinkData> links;

  // The save form (no deployed byte) or, with deployed_byte, the load reply.
  void write(ZR::File& f, ZR::Bool deployed_byte = false) const;
  // False (and the quest emptied) when the stream breaks its bounds or ends
  // early; links naming no object or a connector it lacks are dropped.
  ZR::Bool read(ZR::File& f, ZR::Bool deployed_byte);
  void clear();
};

constexpr ZR::Int QuestMaxConnectors = 3;
// The least bytes an object and a link take in the stream.
constexpr ZR::Int QuestObjectMinBytes = 1 + 4 * 5;
constexpr ZR::Int QuestLinkBytes = 4 * 4;

