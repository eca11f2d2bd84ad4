// Quest log entries from the world server (16/12 after the sub-id: u32
// quest id, Str title, Str text, u32 value), one after another from the
// same bytes, into the log with no window loaded: any bytes end cleanly
// and no stored title is longer than the log keeps.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "game/windows/quest_log.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFF) return;
  File f(data, Int(size));
  for (Int i = 0; i < 64 && f.left() > 0; i++) gui::questLog.setEntry(f);
  for (Int i = 0; i < gui::questLog.entries.elms(); i++)
    if (gui::questLog.entries[i]->title.length() > QuestLogTitleMax) __builtin_trap();
  if (gui::questLog.entries.elms()) gui::questLog.removeEntry(gui::questLog.entries[0]->key);
  gui::questLog.release();
}

ZR_FUZZ_SEEDS(seeds) {
  auto entry = [](File& f, UInt quest, CChar* title, CChar* text, UInt value) {
    f.put(UInt(quest));
    f.putStr(title);
    f.putStr(text);
    f.put(UInt(value));
  };
  File one;
  one.writeMem();
  entry(one, 7, u"Lost cat", u"Find the cat", 1);
  seeds.add("short_title", one);
  File two;
  two.writeMem();
  entry(two, 7, u"The longest title", u"Cut to eight", 0);
  entry(two, 7, u"Again", u"", 2);
  entry(two, 8, u"\u4e2d\u6587 title", u"wide", 3);
  seeds.add("updates", two);
}
