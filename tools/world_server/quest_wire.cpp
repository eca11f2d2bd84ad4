/*
 * Builds the quest messages exchanged between a player's client and the world server, each as one
 * complete message in a memory file the caller passes in. Begin writes the message id and sub-id,
 * the function then appends its fields in wire order, and Done rewinds the file so that it can be
 * read from its first byte. Field order and widths are the format, so a reader must take them in
 * the same sequence.
 */
#include "tools/world_server/quest_wire.h"

#include "core/file.h"
#include "game/client/net_ids.h"

namespace ZR::GameWire {

static File& Begin(File& f, Byte sub) {
  f.writeMem(4096);
  f.putByte(msgQuest);
  f.putByte(sub);
  return f;
}
static void Done(File& f) { f.pos(0); }

void PutQuestSave(File& f, const questData& q) {
  // The flag must stay false: QuestBook::ReadSave reads the save and writes it again with false,
  // then compares the bytes.
  q.write(Begin(f, questSub::questSave), false);
  Done(f);
}

void PutQuestRequest(File& f, Byte sub, UInt quest) {
  Begin(f, sub).put(quest);
  Done(f);
}

void PutQuestListRequest(File& f) {
  Begin(f, questSub::questList);
  Done(f);
}

void PutQuestNameCheck(File& f, const Str& name) {
  Begin(f, questSub::questNameCheck).putStr(name);
  Done(f);
}

void PutQuestInteract(File& f, UInt npc, UInt quest, Byte what) {
  Begin(f, questSub::questInteract).put(npc);
  f.put(quest);
  f.putByte(what);
  Done(f);
}

void PutQuestAnswer(File& f, UInt npc, UInt quest, UInt reply) {
  Begin(f, questSub::questAnswer).put(npc);
  f.put(quest);
  f.put(reply);
  Done(f);
}

void PutQuestList(File& f, const std::vector<QuestRow>& rows) {
  // The count goes first, so an empty list is still a valid message with count 0. The request
  // shares this sub-id but has no body.
  Begin(f, questSub::questList).put(UInt(rows.size()));
  for (const QuestRow& r : rows) {
    f.put(r.id);
    f.putStr(r.name);
    f.putByte(r.deployed);
  }
  Done(f);
}

void PutQuestData(File& f, const questData& q) {
  q.write(Begin(f, questSub::questLoad), true);
  Done(f);
}

void PutQuestNameAnswer(File& f, const Str& name, Bool free) {
  Begin(f, questSub::questNameCheck).putStr(name);
  f.putByte(free);
  Done(f);
}

static File& Dialogue(File& f, UInt npc, UInt quest, Byte kind) {
  Begin(f, questSub::questDialogue).put(npc);
  f.put(quest);
  f.putByte(kind);
  return f;
}

void PutQuestTalk(File& f, UInt npc, UInt quest, const questTalkRecord& talk) {
  // Dialogue runs as the argument, so the header and kind byte precede the record they describe.
  talk.write(Dialogue(f, npc, quest, questTalk));
  Done(f);
}

void PutQuestQuestion(File& f, UInt npc, UInt quest, const questQuestionRecord& question) {
  question.write(Dialogue(f, npc, quest, questQuestion));
  Done(f);
}

void PutQuestGoal(File& f, UInt npc, UInt quest, const questGoalRecord& goal) {
  goal.write(Dialogue(f, npc, quest, questGoal));
  Done(f);
}

void PutQuestLogEntry(File& f, UInt quest, const Str& title, const Str& text, UInt value) {
  Begin(f, questSub::questLogEntry).put(quest);
  f.putStr(title);
  f.putStr(text);
  f.put(value);
  Done(f);
}

static void Pair(File& f, Byte sub, UInt npc, UInt quest) {
  Begin(f, sub).put(npc);
  f.put(quest);
  Done(f);
}

void PutQuestDialogueEnd(File& f, UInt npc, UInt quest) { Pair(f, questSub::questDialogueEnd, npc, quest); }
void PutQuestCompleted(File& f, UInt npc, UInt quest) { Pair(f, questSub::questCompleted, npc, quest); }

} // namespace ZR::GameWire
