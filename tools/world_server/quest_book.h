#pragma once
// The quests of the local world server, kept in memory like its accounts.
//
// Storing: a player's save (at most 1 MB and 1000 objects) is read by the
// quest stream's own reader and taken only when it is exactly what the
// editor writes (the reader's quest, written again, gives the same bytes:
// no foreign tag, no dropped link, nothing trailing), its objects are
// numbered 0..N-1 in order, each of a type the editor places (start, end,
// talk, question, random: no goals) with that type's connectors, and its
// name is not empty. Anything else is a malformed save. A sound save is still refused when its name belongs to
// another quest (names are unique without regard to case), when it names a
// quest id the player does not own, or when that quest is deployed (a
// deployed quest never changes).
//
// Deploying: only the owner's stored quest, once, and only when a player
// can walk it: one start object with a quest giver; every object reached
// from it leads on (an end ends), no outlet carries two links, a talk has
// its text, a question its text and a link for each reply it offers, a
// random object two links at least; and no loop.
//
// The driver: a player asks a deployed quest's giver for it; the driver
// walks the graph from the start object and stops at each object the
// player sees (a talk, a question; a goal ends the conversation), waiting
// for the player's "talk finished" or answer. Random objects choose one of
// their links with the book's own seeded Randomizer, so a run repeats with
// its seed. At an end object the giver first says the start object's
// completed text (when there is one), then the quest is completed for that
// player: it is not offered to or taken by it again. A link that leads
// nowhere ends the conversation without completing.

#include <memory>
#include <unordered_map>
#include <vector>

#include "game/quest/quest_stream.h"
#include "math/random.h"

namespace ZR {

class File;
struct Account;

class QuestBook {
 public:
  struct Quest {
    UInt id = 0;
    const Account* owner = nullptr;  // null: the world's own quest (seed)
    questData data;  // data.id and data.deployed kept as the id and state above
    Long bytes = 0;  // its save's size
  };

  // What a conversation shows next.
  struct Step {
    enum Kind : Byte {
      Talk = 2,      // talk: the record to show
      Question = 3,  // question: the record to show
      Goal = 4,      // goal: the record to show; the conversation is over
      Completed,     // the quest is completed for the player
      Ended,         // the conversation ends, the quest not completed
    } kind = Ended;
    questTalkRecord talk;
    questQuestionRecord question;
    questGoalRecord goal;
    Int steps = 0;  // objects shown so far in this conversation, this one included
  };

  explicit QuestBook(UInt seed = 1);
  void reseed(UInt seed);  // the random objects' choices start again from seed

  // Reads a save (the bytes after the sub-id, to the message's end) into q;
  // empty when it is sound, else why it is malformed. Saves beyond these
  // bounds are refused unread; a quest made by hand stays far below them.
  static constexpr Long MaxSaveBytes = 1 << 20;
  static constexpr Int MaxObjects = 1000;
  static Str ReadSave(File& f, questData& q);

  // Each answers empty when done, else why the request is refused.
  Str save(const Account& owner, questData& q, UInt& id, Long bytes = 0);  // q is taken; bytes: its save's size
  Str remove(const Account& owner, UInt id);
  Str deploy(const Account& owner, UInt id);
  // A quest the world itself offers from its start (zr_world_server
  // --quest): no player's, stored deployed when it can be walked and its
  // name is free, so no player saves, loads, renames or deletes it.
  Str seed(questData& q, UInt& id);  // q is taken
  const Quest* find(UInt id) const;
  std::vector<const Quest*> listOf(const Account& owner) const;
  std::vector<const Quest*> deployed() const;
  // The bytes of the saves kept: one account's, and all players' together.
  Long bytesOf(const Account& owner) const;
  Long bytes() const { return _bytes; }
  // Whether no quest but `except` (0: none) has that name, ignoring case.
  Bool nameFree(const Str& name, UInt except = 0) const;
  // Why a quest can not be walked; empty when it can.
  static Str WalkFault(const questData& q);

  // The driver. Each answers empty and fills step, or why the message does
  // not fit the player's conversation (the step is then left alone).
  Str start(const Account& player, UInt npc, UInt quest, Step& step);  // the giver asked for a quest
  Str talkDone(const Account& player, UInt npc, UInt quest, Step& step);
  Str answer(const Account& player, UInt npc, UInt quest, UInt reply, Step& step);
  Bool completedBy(const Account& player, UInt quest) const;
  // The quest giver of a quest (its start object's), -1 when none.
  static Int Giver(const questData& q);

 private:
  struct Run {
    const Account* player = nullptr;
    UInt quest = 0, npc = 0;
    Int at = -1;            // the object being shown
    Bool closing = false;  // the giver's completed text is being shown
    Int steps = 0;
  };

  std::vector<std::unique_ptr<Quest>> _quests;
  std::unordered_map<const Account*, Long> _bytes_of;
  Long _bytes = 0;
  void count(const Quest& q, Long sign);  // its bytes into the totals (sign 1) or out (-1)
  std::vector<Run> _runs;  // one per player at most
  std::vector<std::pair<const Account*, UInt>> _completed;
  UInt _next_id = 1;
  Randomizer _random;

  Quest* own(const Account& owner, UInt id, Str& why);
  Run* runOf(const Account& player, UInt npc, UInt quest, Str& why);
  void endRun(const Account& player);
  // From object `from`'s outlet (-1: a random object's choice) to the next
  // object the player sees, filling step.
  void walk(Run& run, const Quest& q, Int from, Int outlet, Step& step);
};

} // namespace ZR
