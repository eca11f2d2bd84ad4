#include "tools/world_server/quest_book.h"

#include <algorithm>

#include "core/file.h"
#include "tools/file_bytes.h"

namespace ZR {

// Sections: saves | the store | walking a quest | the driver

/******************************************************************************/
// Saves.

namespace {

// The connectors the editor gives each type it places; a question has a
// third outlet only while its third reply is set, which the editor may
// not have caught up with, so both counts pass.
Bool ConnectorsFit(const questObjectData& o) {
  switch (o.type) {
    case questStart: return o.inlets == 0 && o.outlets == 1;
    case questEnd: return o.inlets == 1 && o.outlets == 0;
    case questTalk: return o.inlets == 1 && o.outlets == 1;
    case questQuestion: return o.inlets == 1 && (o.outlets == 2 || o.outlets == 3);
    case questRandom: return o.inlets == 1 && o.outlets == 3;
  }
  return false;
}

} // namespace

Str QuestBook::ReadSave(File& f, questData& q) {
  Long start = f.pos(), size = f.left();
  // The reader resolves each link by a search of the objects: the bounds
  // keep a hostile save from costing more than a moment.
  if (size > MaxSaveBytes) return Str("the quest is larger than ") + Int(MaxSaveBytes) + " bytes";
  f.getT<Int>();
  f.skipStr();
  UInt objects = f.getT<UInt>();
  f.pos(start);
  if (objects > UInt(MaxObjects)) return Str("the quest has more than ") + MaxObjects + " objects";
  if (!q.read(f, false)) return "the quest stream does not read";
  if (f.left() > 0) return Str() + Int(f.left()) + " bytes after the quest";
  // The reader passes foreign tags and drops links it can not place; the
  // editor writes neither, so a save must come back byte for byte.
  File again;
  again.writeMem();
  q.write(again, false);
  Memc<Byte> ours = FileBytes(again), theirs;
  theirs.setNum(Int(size));
  f.pos(start);
  f.get(theirs.data(), theirs.elms());
  if (ours.elms() != theirs.elms() || !std::equal(ours.begin(), ours.end(), theirs.begin()))
    return "the quest stream is not as the editor writes it";
  if (!q.name.is()) return "the quest has no name";
  for (Int i = 0; i < q.objects.elms(); i++) {
    const questObjectData& o = q.objects[i];
    if (o.id != i) return Str("object ") + i + " has the id " + o.id;
    if (o.type == questGoal) return Str("object ") + i + " is a goal, which the editor does not place";
    if (!ConnectorsFit(o)) return Str("object ") + i + " of type " + o.type + " has " + o.inlets + " inlets and " + o.outlets + " outlets";
  }
  return {};
}

/******************************************************************************/
// The store.

QuestBook::QuestBook(UInt seed) : _random(UID(seed, 0, 0, 0)) {}

void QuestBook::reseed(UInt seed) { _random = Randomizer(UID(seed, 0, 0, 0)); }

const QuestBook::Quest* QuestBook::find(UInt id) const {
  for (auto& q : _quests)
    if (q->id == id) return q.get();
  return nullptr;
}

QuestBook::Quest* QuestBook::own(const Account& owner, UInt id, Str& why) {
  for (auto& q : _quests)
    if (q->id == id) {
      if (q->owner == &owner) return q.get();
      why = Str("quest ") + id + " is another player's";
      return nullptr;
    }
  why = Str("no quest ") + id;
  return nullptr;
}

Bool QuestBook::nameFree(const Str& name, UInt except) const {
  for (auto& q : _quests)
    if (q->id != except && !Compare(q->data.name, name)) return false;
  return true;
}

void QuestBook::count(const Quest& q, Long sign) {
  if (!q.owner) return;
  _bytes += sign * q.bytes;
  Long& mine = _bytes_of[q.owner];
  mine += sign * q.bytes;
  if (!mine) _bytes_of.erase(q.owner);
}

Long QuestBook::bytesOf(const Account& owner) const {
  auto at = _bytes_of.find(&owner);
  return at == _bytes_of.end() ? 0 : at->second;
}

Str QuestBook::save(const Account& owner, questData& q, UInt& id, Long bytes) {
  Quest* target = nullptr;
  Str why;
  if (q.id != -1) {
    target = own(owner, UInt(q.id), why);
    if (!target) return why;
    if (target->data.deployed) return Str("quest ") + target->id + " is deployed";
  }
  if (!nameFree(q.name, target ? target->id : 0)) return "its name is another quest's";
  if (!target) {
    _quests.push_back(std::make_unique<Quest>());
    target = _quests.back().get();
    target->id = _next_id++;
    target->owner = &owner;
  }
  count(*target, -1);
  target->bytes = bytes;
  count(*target, 1);
  target->data = std::move(q);
  target->data.id = Int(target->id);
  target->data.deployed = false;
  id = target->id;
  return {};
}

Str QuestBook::remove(const Account& owner, UInt id) {
  Str why;
  Quest* q = own(owner, id, why);
  if (!q) return why;
  if (q->data.deployed) return Str("quest ") + id + " is deployed";
  count(*q, -1);
  _quests.erase(std::find_if(_quests.begin(), _quests.end(), [&](auto& p) { return p.get() == q; }));
  return {};
}

Str QuestBook::deploy(const Account& owner, UInt id) {
  Str why;
  Quest* q = own(owner, id, why);
  if (!q) return why;
  if (q->data.deployed) return Str("quest ") + id + " is deployed already";
  why = WalkFault(q->data);
  if (why.is()) return why;
  q->data.deployed = true;
  return {};
}

Str QuestBook::seed(questData& q, UInt& id) {
  Str why = WalkFault(q);
  if (why.is()) return why;
  if (!nameFree(q.name)) return "its name is another quest's";
  _quests.push_back(std::make_unique<Quest>());
  Quest& target = *_quests.back();
  target.id = id = _next_id++;
  target.data = std::move(q);
  target.data.id = Int(id);
  target.data.deployed = true;
  return {};
}

std::vector<const QuestBook::Quest*> QuestBook::listOf(const Account& owner) const {
  std::vector<const Quest*> list;
  for (auto& q : _quests)
    if (q->owner == &owner) list.push_back(q.get());
  return list;
}

std::vector<const QuestBook::Quest*> QuestBook::deployed() const {
  std::vector<const Quest*> list;
  for (auto& q : _quests)
    if (q->data.deployed) list.push_back(q.get());
  return list;
}

/******************************************************************************/
// Walking a quest. Stored quests number their objects 0..N-1, so a link's
// ids are object indexes.

namespace {

Int StartOf(const questData& q) {
  for (Int i = 0; i < q.objects.elms(); i++)
    if (q.objects[i].type == questStart) return i;
  return -1;
}

// The object the link from (object, outlet) leads to, -1 when none.
Int Target(const questData& q, Int object, Int outlet) {
  for (const questLinkData& l : q.links)
    if (l.from == object && l.outlet == outlet) return l.to;
  return -1;
}

Int LinksFrom(const questData& q, Int object) {
  Int n = 0;
  for (const questLinkData& l : q.links) n += l.from == object;
  return n;
}

// Why the player could not go on from object i; empty when it leads on.
Str LeadsOn(const questData& q, Int i) {
  const questObjectData& o = q.objects[i];
  Str at = Str("object ") + i;
  switch (o.type) {
    case questStart:
    case questTalk:
      if (o.type == questTalk && !o.talk.text.is()) return at + " says nothing";
      if (Target(q, i, 0) < 0) return at + " leads nowhere";
      break;
    case questQuestion:
      if (!o.question.question.is()) return at + " asks nothing";
      if (!o.question.shortReply[0].is()) return at + " offers no reply";
      for (Int r = 0; r < QuestMaxConnectors; r++) {
        Bool offered = o.question.shortReply[r].is(), linked = r < o.outlets && Target(q, i, r) >= 0;
        if (offered != linked) return at + (offered ? " offers a reply that leads nowhere" : " has a link without a reply");
      }
      break;
    case questRandom:
      if (LinksFrom(q, i) < 2) return at + " chooses among fewer than two links";
      break;
  }
  return {};
}

} // namespace

Int QuestBook::Giver(const questData& q) {
  Int start = StartOf(q);
  return start < 0 ? -1 : q.objects[start].start.questGiver;
}

Str QuestBook::WalkFault(const questData& q) {
  Int starts = 0;
  for (const questObjectData& o : q.objects) starts += o.type == questStart;
  if (starts != 1) return Str() + starts + " start objects";
  if (Giver(q) < 0) return "no quest giver";
  // The links from each object, and the outlets they use (a stored quest's
  // links name existing objects and connectors).
  std::vector<std::vector<Int>> from(size_t(q.objects.elms()));
  std::vector<Byte> used(size_t(q.objects.elms()), 0);
  for (const questLinkData& l : q.links) {
    Byte bit = Byte(1 << l.outlet);
    if (used[size_t(l.from)] & bit) return Str("object ") + l.from + " has two links on one outlet";
    used[size_t(l.from)] |= bit;
    from[size_t(l.from)].push_back(l.to);
  }
  // Depth first from the start, without recursion: a loop shows as a link
  // back to an object on the current path.
  enum : Byte { Unseen, OnPath, Done };
  std::vector<Byte> state(size_t(q.objects.elms()), Unseen);
  std::vector<std::pair<Int, size_t>> path;  // object, next of its links to follow
  Int start = StartOf(q);
  state[size_t(start)] = OnPath;
  path.push_back({start, 0});
  while (!path.empty()) {
    auto& [object, next] = path.back();
    if (next == 0) {
      Str why = LeadsOn(q, object);
      if (why.is()) return why;
    }
    const std::vector<Int>& links = from[size_t(object)];
    if (next >= links.size()) {
      state[size_t(object)] = Done;
      path.pop_back();
      continue;
    }
    Int to = links[next++];
    if (state[size_t(to)] == OnPath) return Str("a loop through object ") + to;
    if (state[size_t(to)] == Unseen) {
      state[size_t(to)] = OnPath;
      path.push_back({to, 0});
    }
  }
  return {};
}

/******************************************************************************/
// The driver.

Bool QuestBook::completedBy(const Account& player, UInt quest) const {
  return std::find(_completed.begin(), _completed.end(), std::make_pair(&player, quest)) != _completed.end();
}

void QuestBook::endRun(const Account& player) {
  std::erase_if(_runs, [&](const Run& r) { return r.player == &player; });
}

QuestBook::Run* QuestBook::runOf(const Account& player, UInt npc, UInt quest, Str& why) {
  for (Run& r : _runs)
    if (r.player == &player) {
      if (r.quest == quest && r.npc == npc) return &r;
      why = Str("the conversation is about quest ") + r.quest + " with NPC " + r.npc;
      return nullptr;
    }
  why = "no conversation";
  return nullptr;
}

Str QuestBook::start(const Account& player, UInt npc, UInt quest, Step& step) {
  const Quest* q = find(quest);
  if (!q || !q->data.deployed) return Str("quest ") + quest + " is not deployed";
  if (Giver(q->data) != Int(npc)) return Str("NPC ") + npc + " does not give quest " + quest;
  if (completedBy(player, quest)) return Str("quest ") + quest + " is completed already";
  endRun(player);  // asking for a quest leaves any other conversation
  _runs.push_back({&player, quest, npc});
  walk(_runs.back(), *q, StartOf(q->data), 0, step);
  return {};
}

Str QuestBook::talkDone(const Account& player, UInt npc, UInt quest, Step& step) {
  Str why;
  Run* run = runOf(player, npc, quest, why);
  if (!run) return why;
  const Quest& q = *find(quest);  // a deployed quest stays
  if (run->closing) {
    _completed.push_back({&player, quest});
    step = Step();
    step.kind = Step::Completed;
    endRun(player);
    return {};
  }
  if (q.data.objects[run->at].type != questTalk) return "the player is asked a question";
  walk(*run, q, run->at, 0, step);
  return {};
}

Str QuestBook::answer(const Account& player, UInt npc, UInt quest, UInt reply, Step& step) {
  Str why;
  Run* run = runOf(player, npc, quest, why);
  if (!run) return why;
  const Quest& q = *find(quest);
  const questObjectData& o = q.data.objects[run->at];
  if (run->closing || o.type != questQuestion) return "the player is told something, not asked";
  if (reply >= UInt(QuestMaxConnectors) || !o.question.shortReply[reply].is()) return Str("reply ") + reply + " is not offered";
  walk(*run, q, run->at, Int(reply), step);
  return {};
}

// Start and random objects are passed through; the walk stops at what the
// player sees, at an end, or where a link is missing. A deployed quest has
// no loop, but the walk is bounded all the same.
void QuestBook::walk(Run& run, const Quest& q, Int from, Int outlet, Step& step) {
  const questData& d = q.data;
  step = Step();
  Int at = from;
  for (Int hops = 0; hops <= d.objects.elms(); hops++) {
    Int next = outlet >= 0 ? Target(d, at, outlet) : -1;
    if (outlet < 0) {  // a random object's choice among its links
      Int n = LinksFrom(d, at);
      for (Int pick = Int(_random(UInt(n))), i = 0; i < d.links.elms(); i++)
        if (d.links[i].from == at && pick-- == 0) next = d.links[i].to;
    }
    if (next < 0) break;
    const questObjectData& o = d.objects[next];
    switch (o.type) {
      case questStart:
        at = next, outlet = 0;
        continue;
      case questRandom:
        at = next, outlet = -1;
        continue;
      case questTalk:
      case questQuestion:
        step.kind = o.type == questTalk ? Step::Talk : Step::Question;
        step.talk = o.talk, step.question = o.question;
        run.at = next;
        step.steps = ++run.steps;
        return;
      case questGoal: {
        step.kind = Step::Goal;
        step.goal = o.goal;
        endRun(*run.player);
        return;
      }
      case questEnd: {
        const Str& thanks = d.objects[StartOf(d)].start.completedText;
        if (thanks.is()) {  // the giver says it before the quest completes
          step.kind = Step::Talk;
          step.talk.text = thanks;
          run.at = next;
          run.closing = true;
          step.steps = ++run.steps;
          return;
        }
        const Account* player = run.player;
        _completed.push_back({player, q.id});
        step.kind = Step::Completed;
        endRun(*player);
        return;
      }
    }
    break;
  }
  step.kind = Step::Ended;
  endRun(*run.player);
}

} // namespace ZR
