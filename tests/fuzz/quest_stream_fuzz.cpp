// The quest stream and its records: the first byte chooses the reader (0 the
// load reply, 1 the save form, 2.. the start, talk, question, goal, end and
// random records), the rest is its input. A quest that loads keeps at most
// three connectors per edge, only links between its objects' connectors,
// and writes out a stream that loads again to the same counts.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "game/quest/quest_stream.h"

using namespace ZR;

namespace {

void CheckQuest(const questData& q) {
  for (const questObjectData& o : q.objects)
    if (o.inlets < 0 || o.inlets > 3 || o.outlets < 0 || o.outlets > 3) __builtin_trap();
  for (const questLinkData& l : q.links) {
    const questObjectData *from = nullptr, *to = nullptr;
    for (const questObjectData& o : q.objects) {
      if (o.id == l.from) from = &o;
      if (o.id == l.to) to = &o;
    }
    if (!from || !to || l.outlet < 0 || l.outlet >= from->outlets || l.inlet < 0 || l.inlet >= to->inlets) __builtin_trap();
  }
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size < 1 || size > 0x7FFFFFFF) return;
  File f(data + 1, Int(size - 1));
  switch (data[0] % 8) {
    case 0:
    case 1: {
      Bool deployed_byte = data[0] % 8 == 0;
      questData q;
      if (!q.read(f, deployed_byte)) {
        if (q.objects.elms() || q.links.elms()) __builtin_trap();
        break;
      }
      CheckQuest(q);
      File out;
      out.writeMem();
      q.write(out, deployed_byte);
      out.pos(0);
      questData again;
      if (!again.read(out, deployed_byte) || again.objects.elms() != q.objects.elms() || again.links.elms() > q.links.elms())
        __builtin_trap();
    } break;
    case 2: questStartRecord().read(f); break;
    case 3: questTalkRecord().read(f); break;
    case 4: questQuestionRecord().read(f); break;
    case 5: questGoalRecord().read(f); break;
    case 6: questEndRecord().read(f); break;
    case 7: questRandomRecord().read(f); break;
  }
  if (f.pos() > f.size()) __builtin_trap();
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const char* name, Byte selector, auto write) {
    File f;
    f.writeMem();
    f.putByte(selector);
    write(f);
    f.pos(0);
    seeds.add(name, f);
  };
  questData q;
  q.id = 3;
  q.name = u"Seed";
  q.objects.setNum(5);  // the references below stay valid: no growth after this
  questObjectData& s = q.objects[0];
  s.type = questStart, s.outlets = 1, s.id = 0;
  s.start.completedText = u"thanks";
  questObjectData& t = q.objects[1];
  t.type = questTalk, t.inlets = 1, t.outlets = 1, t.id = 1, t.x = 0.2f;
  t.talk.text = u"one\ntwo";
  questObjectData& a = q.objects[2];
  a.type = questQuestion, a.inlets = 1, a.outlets = 3, a.id = 2;
  a.question.shortReply[2] = u"c";
  questObjectData& r = q.objects[3];
  r.type = questRandom, r.inlets = 1, r.outlets = 3, r.id = 3;
  questObjectData& e = q.objects[4];
  e.type = questEnd, e.inlets = 1, e.id = 4;
  q.links.New() = {0, 0, 1, 0};
  q.links.New() = {1, 0, 2, 0};
  q.links.New() = {2, 2, 3, 0};
  q.links.New() = {3, 1, 4, 0};
  q.links.New() = {2, 0, 2, 0};
  add("load_reply", 0, [&](File& f) { q.write(f, true); });
  add("save", 1, [&](File& f) { q.write(f, false); });
  add("empty", 1, [](File& f) { questData().write(f, false); });
  add("start", 2, [&](File& f) { s.start.write(f); });
  add("talk", 3, [&](File& f) { t.talk.write(f); });
  add("question", 4, [&](File& f) { a.question.write(f); });
  questGoalRecord g;
  g.positional = g.gather = true;
  g.position = Vec(1, 2, 3);
  g.description = u"find it";
  add("goal", 5, [&](File& f) { g.write(f); });
  add("end", 6, [&](File& f) { e.end.write(f); });
  add("random", 7, [](File& f) { questRandomRecord().write(f); });
}
