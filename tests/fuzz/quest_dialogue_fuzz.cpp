// A quest dialogue step from the world server (16/11 after the sub-id:
// u32 NPC id, u32 quest id, u8 kind, then the kind's tagged record) through
// the dialogue runtime with no window loaded: any bytes end cleanly, a
// talk step always has a line to show, and the conversation is left again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "game/windows/hud.h"
#include "game/windows/quest_runtime.h"
#include "game/windows/window_stack.h"
#include "graphics/display.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFF) return;
  File f(data, Int(size));
  questRuntime.onDialogue(f);
  if (questRuntime.kind == questTalk && questRuntime.inDialogue && !questRuntime.lines.elms()) __builtin_trap();
  if (questRuntime.kind == questGoal && questRuntime.inDialogue) __builtin_trap();
  questRuntime.endDialogue(false);
  questRuntime.reset();
  gui::hud.reset();
  gui::windowStack::switchList(gui::windowStack::MainList);
  Display.dofMode(0);
}

ZR_FUZZ_SEEDS(seeds) {
  auto step = [&](const char* name, Byte kind, auto write) {
    File f;
    f.writeMem();
    f.put(UInt(3));
    f.put(UInt(31));
    f.putByte(kind);
    write(f);
    seeds.add(name, f);
  };
  step("talk", questTalk, [](File& f) {
    questTalkRecord t;
    t.text = u"Hello @\n\nabc";
    t.npc = 4;
    t.write(f);
  });
  step("question", questQuestion, [](File& f) {
    questQuestionRecord q;
    q.question = u"Tea?";
    q.shortReply[0] = u"Yes", q.shortReply[1] = u"No";
    q.longReply[0] = u"Yes please";
    q.write(f);
  });
  step("goal", questGoal, [](File& f) {
    questGoalRecord g;
    g.positional = g.create = true;
    g.position = Vec(1, 2, 3);
    g.createItem = 17, g.createAmount = 1;
    g.description = u"Build it";
    g.write(f);
  });
  step("other_kind", 7, [](File& f) { f.putByte(0); });
}
