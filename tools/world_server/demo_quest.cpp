#include "tools/world_server/demo_quest.h"

#include "core/file.h"

namespace ZR {

namespace {

questObjectData& Add(questData& q, Int type, Int inlets, Int outlets, Flt x, Flt y) {
  questObjectData& o = q.objects.New();
  o.type = type, o.inlets = inlets, o.outlets = outlets, o.id = q.objects.elms() - 1;
  o.x = x, o.y = y;
  return o;
}

} // namespace

// The texts stay short: a line shows for its length x 0.07 s, and a new
// player reads them at the software renderer's few frames a second.
questData DemoQuest() {
  questData q;
  q.name = u"Sounds of the plaza";
  questObjectData& start = Add(q, questStart, 0, 1, 0.0f, 0.0f);
  start.start.questGiver = DemoQuestGiver;
  start.start.completedText = u"Thank you, @!";
  Add(q, questTalk, 1, 1, 0.3f, 0.0f).talk.text = u"Welcome, @.\nListen: the plaza sings.";
  questQuestionRecord& ask = Add(q, questQuestion, 1, 3, 0.6f, 0.0f).question;
  ask.question = u"Will you build a sound?";
  ask.shortReply[0] = u"Yes";
  ask.shortReply[1] = u"Not now";
  ask.longReply[0] = u"Gladly!";
  Add(q, questEnd, 1, 0, 0.9f, 0.1f);
  Add(q, questTalk, 1, 1, 0.9f, -0.2f).talk.text = u"Come back any time.";
  Add(q, questEnd, 1, 0, 1.2f, -0.2f);
  q.links.New() = {0, 0, 1, 0};
  q.links.New() = {1, 0, 2, 0};
  q.links.New() = {2, 0, 3, 0};
  q.links.New() = {2, 1, 4, 0};
  q.links.New() = {4, 0, 5, 0};
  return q;
}

void WriteDemoQuest(File& f) { DemoQuest().write(f, false); }

} // namespace ZR
