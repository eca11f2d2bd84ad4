// A chat line as the world server sends it (the record after message 14's
// id byte): any bytes read into a record, shown in the chat line list and
// laid out; the line's spans stay inside its text, in order, and every
// line takes at least one line height.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "game/client/net_records.h"
#include "game/windows/chat_messages.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  static gui::chatMessages list;
  static Bool made = false;
  if (!made) made = true, list.create();
  chatMessage m;
  m.read(f);
  list.add(m);
  list.add(m.displayText());
  for (Int k = list.lines.elms() - 2; k < list.lines.elms(); k++) {
    const gui::chatLine& l = list.lines[k];
    if (l.height < gui::chatMessages::LineHeight || l.bottom != l.top + l.height) __builtin_trap();
    const auto& spans = l.text.codes;
    for (Int i = 0; i < spans.elms(); i++)
      if (spans[i].pos < 0 || spans[i].pos > l.text.text.length() || (i && spans[i].pos < spans[i - 1].pos))
        __builtin_trap();
    for (Int i = 0; i < l.text.text.length(); i++)
      if (l.text.text[i] < 32 && k == list.lines.elms() - 2) __builtin_trap();  // the safe form has no control characters
  }
  if (list.lines.elms() > 64) list.lines.clear(), list.laidLines = 0;
}

ZR_FUZZ_SEEDS(seeds) {
  Color c(10, 20, 30, 255);
  chatMessage records[] = {
      chatMessage().setArea(u"hello [color=FF0000]x[/color]", u"Ann", c),
      chatMessage().setWorld(u"[nocode]", u"[/color](world) Admin", c),
      chatMessage().setGroup(u"line\nfeed", u"(Band) Ann", c, 7),
      chatMessage().setWhisper(u"[col=00000000]hidden", u"Ann", c, u"Bob"),
      chatMessage().setSystem(u"note \u4e2d"),
      chatMessage().setError(u"[col="),
  };
  const char* names[] = {"area", "world", "group", "whisper", "system", "error"};
  for (Int i = 0; i < 6; i++) {
    File f;
    f.writeMem();
    records[i].write(f);
    seeds.add(names[i], f);
  }
}
