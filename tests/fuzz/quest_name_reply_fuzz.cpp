// The world server's answer to a quest name check (16/3 after the message
// id: Str name, u8 unique), through the client's handler to the quest
// editor: any bytes either leave the name's state as it was or set it for
// the editor's own name, letter case aside.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "game/client/game_hooks.h"
#include "game/client/net_handlers.h"
#include "game/client/net_ids.h"
#include "game/windows/quest_editor.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFF) return;
  GameWindows.questNameChecked = [](const Str& name, Bool free) { gui::questEditor.onNameCheck(name, free); };
  gui::questEditor.name = u"Seed quest";
  gui::questEditor.nameState = gui::questNamePending;
  File m;
  m.writeMem();
  m.putByte(questSub::questNameCheck);
  m.put(data, Int(size));
  m.pos(0);
  questByServer(m);
  GameWindows.questNameChecked = nullptr;
  if (gui::questEditor.nameState == gui::questNamePending) return;
  // Changed: only for the editor's own name.
  File f(data, Int(size));
  if (Compare(f.getStr(), u"Seed quest") != 0) __builtin_trap();
}

ZR_FUZZ_SEEDS(seeds) {
  auto reply = [&](const char* name, CChar* text, Byte unique) {
    File f;
    f.writeMem();
    f.putStr(text);
    f.putByte(unique);
    seeds.add(name, f);
  };
  reply("unique", u"Seed quest", 1);
  reply("taken_other_case", u"SEED QUEST", 0);
  reply("older_name", u"Seed", 1);
  reply("wide", u"Seed quest \u4e2d", 1);
}
