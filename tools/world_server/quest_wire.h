#pragma once
// The quest messages (msgQuest, 16) as the local world server and its tests
// write them: u8 16, u8 sub-id, then the fields, little-endian. Each writer
// empties f (a memory File) and leaves the whole message in it, at
// position 0.
//
// Client messages:
//   0 questList      {}
//   1 questLoad      {u32 quest}
//   2 questSave      the quest stream, without the deployed byte
//   3 questNameCheck {Str name}
//   4 questDelete    {u32 quest}
//   5 questDeploy    {u32 quest}
//   10 questInteract {u32 NPC, u32 quest, u8: 0 talk finished, 1 quest chosen}
//   16 questAnswer   {u32 NPC, u32 quest, u32 reply 0..2}
// Server messages:
//   0 questList      {u32 n, n x {u32 quest, Str name, u8 deployed}}
//   1 questLoad      the quest stream with the deployed byte after the name
//   3 questNameCheck {Str name, u8 free}
//   11 questDialogue {u32 NPC, u32 quest, u8 kind (2 talk, 3 question, 4 goal), the kind's tagged record}
//   12 questLogEntry {u32 key (the quest), Str title, Str text, u32 value}
//   15 questDialogueEnd, 18 questCompleted {u32 NPC, u32 quest}
// (8 npcQuestAdd and 14 questProgress are in game_wire.h.)

#include <vector>

#include "core/str.h"
#include "game/quest/quest_stream.h"

namespace ZR {

class File;

namespace GameWire {

// Client messages.
void PutQuestSave(File& f, const questData& q);
void PutQuestRequest(File& f, Byte sub, UInt quest);  // load, delete, deploy
void PutQuestListRequest(File& f);
void PutQuestNameCheck(File& f, const Str& name);
void PutQuestInteract(File& f, UInt npc, UInt quest, Byte what);
void PutQuestAnswer(File& f, UInt npc, UInt quest, UInt reply);

// Server messages.
struct QuestRow {
  UInt id = 0;
  Str name;
  Bool deployed = false;
};
void PutQuestList(File& f, const std::vector<QuestRow>& rows);
void PutQuestData(File& f, const questData& q);  // q.id and q.deployed as they go out
void PutQuestNameAnswer(File& f, const Str& name, Bool free);
void PutQuestTalk(File& f, UInt npc, UInt quest, const questTalkRecord& talk);
void PutQuestQuestion(File& f, UInt npc, UInt quest, const questQuestionRecord& question);
void PutQuestGoal(File& f, UInt npc, UInt quest, const questGoalRecord& goal);
void PutQuestLogEntry(File& f, UInt quest, const Str& title, const Str& text, UInt value);
void PutQuestDialogueEnd(File& f, UInt npc, UInt quest);
void PutQuestCompleted(File& f, UInt npc, UInt quest);

} // namespace GameWire
} // namespace ZR
