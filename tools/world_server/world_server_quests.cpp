// The local world server's quests: the messages of msgQuest (16) between a
// session and the quest book. The message's layout was checked whole before
// it gets here (GameWire's check): its fixed fields are all there.

#include <string>

#include "core/file.h"
#include "game/client/net_ids.h"
#include "tools/world_server/quest_wire.h"
#include "tools/world_server/world_server.h"
#include "tools/world_server/world_server_session.h"

namespace ZR {

using namespace GameWire;

static Str Number(Long n) { return Str(std::to_string(n).c_str()); }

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
    case questSub::questSave: return onQuestSave(s, a, m);
    case questSub::questNameCheck: {
      if (!withinRate(s, Session::Checks)) return;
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

// The longest text of a quest's objects (but its name), in characters.
static Int LongestText(const questData& q) {
  Int longest = 0;
  auto take = [&](const Str& t) { longest = Max(longest, t.length()); };
  for (const questObjectData& o : q.objects) {
    take(o.start.completedText);
    take(o.start.reserved12);
    take(o.talk.text);
    take(o.question.question);
    for (Int i = 0; i < 3; i++) {
      take(o.question.shortReply[i]);
      take(o.question.longReply[i]);
    }
    take(o.goal.description);
    take(o.goal.completeText);
  }
  return longest;
}

// A save's bytes count against its account's quest bytes and those of all
// accounts, in place of what the quest it saves over held: a save past
// either is refused before it is read, so a refused one costs no more than
// its message. A quest's name and texts have lengths.
Str WorldServer::questBytesRefused(const Account& a, Int over_id, Long bytes) {
  const QuestBook::Quest* over = over_id >= 0 ? _quests.find(UInt(over_id)) : nullptr;
  Long before = over && over->owner == &a ? over->bytes : 0;
  Long mine = _quests.bytesOf(a) - before + bytes, all = _quests.bytes() - before + bytes;
  if (_options.quest_bytes_per_account > 0 && mine > _options.quest_bytes_per_account)
    return Str("a save of ") + Number(bytes) + " bytes: the account's quests would hold " + Number(mine) +
           " bytes, above the " + Number(_options.quest_bytes_per_account) + " they may";
  if (_options.quest_bytes_total > 0 && all > _options.quest_bytes_total)
    return Str("a save of ") + Number(bytes) + " bytes: all quests would hold " + Number(all) + " bytes, above the " +
           Number(_options.quest_bytes_total) + " they may";
  return {};
}

// A save of 1 MB takes the reader tens of milliseconds: read within the
// pass, it held every other session's turn that long, and a few accounts
// saving at once held them for hundreds. Read by the SaveReader's thread,
// it costs the pass a copy of its bytes; its session waits for it.
void WorldServer::onQuestSave(Session& s, Account& a, File& m) {
  Long start = m.pos(), bytes = m.left();
  Int over_id = m.getT<Int>();
  m.pos(start);
  if (Str why = questBytesRefused(a, over_id, bytes); why.is()) return log(s, Str("msgQuest/2 dropped: ") + why);
  if (!s.link.socket().is()) {
    questData q;
    Str fault = QuestBook::ReadSave(m, q);
    if (fault.is()) return close(s, Str("msgQuest/2: ") + fault);
    return saveRead(s, a, q, bytes, LongestText(q));
  }
  auto job = std::make_unique<SaveReader::Job>();
  job->session = s.number;
  job->data.resize(size_t(bytes));
  m.get(job->data.data(), Int(bytes));
  if (!_save_reader) _save_reader = std::make_unique<SaveReader>();
  _save_reader->put(std::move(job));
  s.saving = true;
}

void WorldServer::takeSaves() {
  for (auto& job : _save_reader->take()) {
    Session* s = find(job->session);
    if (!s || s->closed) continue;  // gone meanwhile: nothing to answer
    s->saving = false;
    _source = &quotaOf(*s);
    if (job->fault.is()) close(*s, Str("msgQuest/2: ") + job->fault);
    else saveRead(*s, *s->account, job->quest, Long(job->data.size()), job->longest);
    _source = nullptr;
  }
}

void WorldServer::saveRead(Session& s, Account& a, questData& q, Long bytes, Int longest) {
  auto refused = [&](const Str& why) { log(s, Str("msgQuest/2 dropped: ") + why); };
  Str name = q.name;
  if (_options.quest_name_length > 0 && name.length() > _options.quest_name_length)
    return refused(Quoted(name) + ": a name of " + name.length() + " characters, above the " +
                   _options.quest_name_length + " a quest's name may have");
  if (_options.quest_text_length > 0 && longest > _options.quest_text_length)
    return refused(Quoted(name) + ": a text of " + longest + " characters, above the " + _options.quest_text_length +
                   " a quest's text may have");
  if (Int kept = Int(_quests.listOf(a).size()); _options.quests_per_account > 0 && q.id == -1 &&
                                                   kept >= _options.quests_per_account)
    return refused(Quoted(name) + ": the account keeps " + kept + " quests, the most it may");
  if (Str why = questBytesRefused(a, q.id, bytes); why.is()) return refused(why);
  UInt id = 0;
  Str why = _quests.save(a, q, id, bytes);
  if (why.is()) return refused(Quoted(name) + ": " + why);
  log(s, Str("quest ") + id + " " + Quoted(name) + " saved");
}

WorldServer::SaveReader::SaveReader() : _thread([this] { run(); }) {}

WorldServer::SaveReader::~SaveReader() {
  {
    std::lock_guard<std::mutex> hold(_lock);
    _stop = true;
    _waiting.clear();
  }
  _wake.notify_all();
  _thread.join();
}

void WorldServer::SaveReader::put(std::unique_ptr<Job> job) {
  {
    std::lock_guard<std::mutex> hold(_lock);
    _waiting.push_back(std::move(job));
  }
  _wake.notify_one();
}

std::vector<std::unique_ptr<WorldServer::SaveReader::Job>> WorldServer::SaveReader::take() {
  std::vector<std::unique_ptr<Job>> done;
  std::lock_guard<std::mutex> hold(_lock);
  done.swap(_done);
  return done;
}

Bool WorldServer::SaveReader::busy() {
  std::lock_guard<std::mutex> hold(_lock);
  return _reading || !_waiting.empty() || !_done.empty();
}

void WorldServer::SaveReader::run() {
  std::unique_lock<std::mutex> hold(_lock);
  for (;;) {
    _wake.wait(hold, [this] { return _stop || !_waiting.empty(); });
    if (_stop) return;
    std::unique_ptr<Job> job = std::move(_waiting.front());
    _waiting.pop_front();
    _reading = 1;
    hold.unlock();
    File f(job->data.data(), Int(job->data.size()));
    job->fault = QuestBook::ReadSave(f, job->quest);
    if (!job->fault.is()) job->longest = LongestText(job->quest);
    hold.lock();
    _reading = 0;
    _done.push_back(std::move(job));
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
