// A quest file as zr_world_server --quest reads it (the save form): any
// bytes either fail with a reason, or give a quest the world can offer,
// which a player then plays to its end, always taking the first reply, in
// fewer steps than it has objects.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "tools/world_server/accounts.h"
#include "tools/world_server/demo_quest.h"
#include "tools/world_server/quest_book.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  questData q;
  if (QuestBook::ReadSave(f, q).is()) return;
  QuestBook book;
  UInt id = 0;
  if (book.seed(q, id).is()) return;
  const questData& seeded = book.find(id)->data;
  const UInt giver = UInt(QuestBook::Giver(seeded));
  Account player;
  QuestBook::Step step;
  if (book.start(player, giver, id, step).is()) __builtin_trap();
  for (Int shown = 0; step.kind == QuestBook::Step::Talk || step.kind == QuestBook::Step::Question; shown++) {
    if (shown > seeded.objects.elms()) __builtin_trap();
    Str why = step.kind == QuestBook::Step::Talk ? book.talkDone(player, giver, id, step) : book.answer(player, giver, id, 0, step);
    if (why.is()) __builtin_trap();
  }
  if (step.kind != QuestBook::Step::Completed || !book.completedBy(player, id)) __builtin_trap();
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem();
  WriteDemoQuest(f);
  f.pos(0);
  seeds.add("demo", f);
  // The demo quest with a random object before the question.
  questData q = DemoQuest();
  questObjectData& r = q.objects.New();
  r.type = questRandom, r.inlets = 1, r.outlets = 3, r.id = q.objects.elms() - 1;
  q.links[1] = {1, 0, r.id, 0};
  q.links.New() = {r.id, 0, 2, 0};
  q.links.New() = {r.id, 1, 4, 0};
  File g;
  g.writeMem();
  q.write(g, false);
  g.pos(0);
  seeds.add("random", g);
}
