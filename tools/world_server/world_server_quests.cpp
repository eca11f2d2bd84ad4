// The local world server's quests: the messages of msgQuest (16) between a
// session and the quest book. The message's layout was checked whole before
// it gets here (GameWire's check): its fixed fields are all there.

#include "core/file.h"
#include "game/client/net_ids.h"
#include "tools/world_server/quest_wire.h"
#include "tools/world_server/world_server.h"
#include "tools/world_server/world_server_session.h"

namespace ZR {

using namespace GameWire;

void WorldServer::onQuest(Session& s, Account& a, Byte sub, File& m) {
  Str head = Str("msgQuest/") + sub;
  auto refused = [&](const Str& why) { log(s, head + " dropped: " + why); };
  File out;
  switch (sub) {
    case questSub::questList: {
      std::vector<QuestRow> rows;
      for (const QuestBook::Quest* q : _quests.listOf(a)) rows.push_back({q->id, q->data.name, q->data.deployed});
      PutQuestList(out, rows);
      send(s, out);
      return log(s, Str("quest list: ") + Int(rows.size()) + " quests");
    }
    case questSub::questLoad: {
      UInt id = m.getT<UInt>();
      const QuestBook::Quest* q = _quests.find(id);
      if (!q || q->owner != &a) return refused(Str("no quest ") + id + " of theirs");
      PutQuestData(out, q->data);
      send(s, out);
      return log(s, Str("quest ") + id + " loaded");
    }
    case questSub::questSave: {
      questData q;
      Str fault = QuestBook::ReadSave(m, q);
      if (fault.is()) return close(s, head + ": " + fault);
      Str name = q.name;
      if (_options.quest_name_length > 0 && name.length() > _options.quest_name_length)
        return refused(Quoted(name) + ": a name of " + name.length() + " characters, above the " +
                       _options.quest_name_length + " a quest's name may have");
      if (Int kept = Int(_quests.listOf(a).size()); _options.quests_per_account > 0 && q.id == -1 &&
                                                       kept >= _options.quests_per_account)
        return refused(Quoted(name) + ": the account keeps " + kept + " quests, the most it may");
      UInt id = 0;
      Str why = _quests.save(a, q, id);
      if (why.is()) return refused(Quoted(name) + ": " + why);
      return log(s, Str("quest ") + id + " " + Quoted(name) + " saved");
    }
    case questSub::questNameCheck: {
      if (!withinRate(s, s.checks, "name checks")) return;
      Str name;
      m.getStr(name);
      PutQuestNameAnswer(out, name, _quests.nameFree(name));
      return send(s, out);
    }
    case questSub::questDelete: {
      UInt id = m.getT<UInt>();
      Str why = _quests.remove(a, id);
      if (why.is()) return refused(why);
      return log(s, Str("quest ") + id + " deleted");
    }
    case questSub::questDeploy: {
      UInt id = m.getT<UInt>();
      Str why = _quests.deploy(a, id);
      if (why.is()) return refused(why);
      const questData& q = _quests.find(id)->data;
      PutNpcQuestAdd(out, id, UInt(QuestBook::Giver(q)), q.name);
      sendToWorld(out);
      return log(s, Str("quest ") + id + " deployed at NPC " + QuestBook::Giver(q));
    }
    case questSub::questInteract:
    case questSub::questAnswer: {
      UInt npc = m.getT<UInt>(), quest = m.getT<UInt>();
      QuestBook::Step step;
      Str why;
      UInt reply = 0;
      if (sub == questSub::questAnswer) why = _quests.answer(a, npc, quest, reply = m.getT<UInt>(), step);
      else if (m.getByte() == 1) why = _quests.start(a, npc, quest, step);
      else why = _quests.talkDone(a, npc, quest, step);
      if (why.is()) return refused(why);
      // The player's choice on record before what it leads to.
      if (sub == questSub::questAnswer) log(s, Str("quest ") + quest + " at NPC " + npc + ": answer " + reply);
      return sendQuestStep(s, npc, quest, step);
    }
  }
}

// What the player sees next; a step it is shown also becomes the quest's
// log entry, titled with the quest's name, so the log tells where it is.
void WorldServer::sendQuestStep(Session& s, UInt npc, UInt quest, const QuestBook::Step& step) {
  File out;
  Str text;
  switch (step.kind) {
    case QuestBook::Step::Talk:
      PutQuestTalk(out, npc, quest, step.talk);
      text = step.talk.text;
      break;
    case QuestBook::Step::Question:
      PutQuestQuestion(out, npc, quest, step.question);
      text = step.question.question;
      break;
    case QuestBook::Step::Goal: PutQuestGoal(out, npc, quest, step.goal); break;
    case QuestBook::Step::Completed: PutQuestCompleted(out, npc, quest); break;
    case QuestBook::Step::Ended: PutQuestDialogueEnd(out, npc, quest); break;
  }
  send(s, out);
  if (text.is()) {
    File entry;
    PutQuestLogEntry(entry, quest, _quests.find(quest)->data.name, text, UInt(step.steps));
    send(s, entry);
  }
  static CChar8* const Said[] = {"a talk", "a question", "a goal", "completed", "ended"};
  log(s, Str("quest ") + quest + " at NPC " + npc + ": " + Said[step.kind - QuestBook::Step::Talk]);
}

Bool WorldServer::seedQuest(File& f, Str& error) {
  questData q;
  error = QuestBook::ReadSave(f, q);
  return !error.is() && seedQuest(q, error);
}

Bool WorldServer::seedQuest(questData& q, Str& error) {
  Str name = q.name;
  UInt id = 0;
  error = _quests.seed(q, id);
  if (error.is()) return false;
  log(Str("quest ") + id + " " + Quoted(name) + " offered at NPC " + QuestBook::Giver(_quests.find(id)->data));
  return true;
}

void WorldServer::sendQuestOffers(Session& s, const Account& a) {
  for (const QuestBook::Quest* q : _quests.deployed()) {
    if (_quests.completedBy(a, q->id)) continue;
    File out;
    PutNpcQuestAdd(out, q->id, UInt(QuestBook::Giver(q->data)), q->data.name);
    send(s, out);
  }
}

} // namespace ZR
