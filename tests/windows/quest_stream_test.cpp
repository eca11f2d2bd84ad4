// The quest's records and stream: the exact bytes each writer makes, the
// readers' tolerance of tag order and foreign tags, the goal position's
// z, y, x order and the later description winning, and hostile streams
// (huge counts, too many connectors, cut short, links to nothing) that
// fail whole or lose only the bad links.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "game/windows/quest_stream.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

Bytes Written(File& f) {
  Bytes bytes(size_t(f.size()));
  f.pos(0);
  for (Byte& b : bytes) b = f.getByte();
  return bytes;
}

template <typename Record> Bytes Wire(const Record& r) {
  File f;
  f.writeMem();
  r.write(f);
  return Written(f);
}

// Little builders for expected bytes.
void AddU32(Bytes& b, UInt v) {
  for (Int i = 0; i < 4; i++) b.push_back(Byte(v >> (8 * i)));
}
void AddF32(Bytes& b, Flt v) {
  UInt u;
  std::memcpy(&u, &v, 4);
  AddU32(b, u);
}
void AddStr(Bytes& b, const char* ascii) {  // 8-bit form: count - 1 with bit 6 set; empty is 0
  Int n = Int(std::strlen(ascii));
  b.push_back(n ? Byte(0x40 | (n - 1)) : 0);
  b.insert(b.end(), ascii, ascii + n);
}

template <typename Record> Record ReadFrom(const Bytes& b) {
  File f(b.data(), Int(b.size()));
  Record r;
  r.read(f);
  return r;
}

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

TEST(QuestRecords, GoldenBytesPerType) {
  questStartRecord start;
  start.completedText = u"ok";
  start.questGiver = 7;
  Bytes start_bytes = {1, 0, 2, 0, 3, 0, 4, 0, 6};
  AddU32(start_bytes, 0), start_bytes.push_back(7), AddU32(start_bytes, 0);
  start_bytes.push_back(8), AddStr(start_bytes, "ok");
  start_bytes.push_back(10), AddU32(start_bytes, 0), start_bytes.push_back(11), AddU32(start_bytes, 7);
  start_bytes.push_back(12), AddStr(start_bytes, ""), start_bytes.push_back(0);

  questTalkRecord talk;
  talk.text = u"hi";
  Bytes talk_bytes = {30};
  AddU32(talk_bytes, UInt(-1)), talk_bytes.push_back(13), AddStr(talk_bytes, "hi"), talk_bytes.push_back(0);

  // An empty third reply is still written, as a zero-length text.
  questQuestionRecord question;
  question.npc = 3;
  question.question = u"q";
  question.shortReply[0] = u"a", question.shortReply[1] = u"b";
  question.longReply[0] = u"AA";
  Bytes question_bytes = {30};
  AddU32(question_bytes, 3);
  const char* texts[] = {"q", "a", "b", "", "AA", "", ""};
  for (Int i = 0; i < 7; i++) question_bytes.push_back(Byte(14 + i)), AddStr(question_bytes, texts[i]);
  question_bytes.push_back(0);

  questEndRecord end;
  Bytes end_bytes = {33};
  AddU32(end_bytes, 0), end_bytes.push_back(34), AddU32(end_bytes, 0), end_bytes.push_back(35), AddU32(end_bytes, 0);
  end_bytes.push_back(0);

  questGoalRecord goal;
  goal.positional = true, goal.gather = true;
  goal.position = Vec(1, 2, 3);
  goal.createItem = 5, goal.gatherAmount = 9;
  goal.description = u"d";
  Bytes goal_bytes = {21, 1, 22, 0, 23, 0, 24, 0, 26, 1, 27};
  AddF32(goal_bytes, 3), AddF32(goal_bytes, 2), AddF32(goal_bytes, 1);
  goal_bytes.push_back(28), AddU32(goal_bytes, 5), goal_bytes.push_back(29), AddU32(goal_bytes, 0);
  goal_bytes.push_back(31), AddU32(goal_bytes, 0), goal_bytes.push_back(32), AddU32(goal_bytes, 9);
  goal_bytes.push_back(36), AddStr(goal_bytes, "d"), goal_bytes.push_back(0);

  EXPECT_EQ(Wire(start), start_bytes);
  EXPECT_EQ(Wire(talk), talk_bytes);
  EXPECT_EQ(Wire(question), question_bytes);
  EXPECT_EQ(Wire(end), end_bytes);
  EXPECT_EQ(Wire(goal), goal_bytes);
  EXPECT_EQ(Wire(questRandomRecord()), Bytes{0});

  // And each reads back what it wrote.
  questGoalRecord g = ReadFrom<questGoalRecord>(goal_bytes);
  EXPECT_TRUE(g.positional && g.gather && !g.go);
  EXPECT_EQ(g.position.x, 1);
  EXPECT_EQ(g.position.z, 3);
  EXPECT_EQ(g.gatherAmount, 9);
  questQuestionRecord q = ReadFrom<questQuestionRecord>(question_bytes);
  EXPECT_EQ(q.npc, 3);
  EXPECT_EQ(Utf8(q.longReply[0]), "AA");
  EXPECT_EQ(Utf8(q.shortReply[1]), "b");
  EXPECT_EQ(ReadFrom<questStartRecord>(start_bytes).questGiver, 7);
}

TEST(QuestRecords, TagsInAnyOrderAndForeignTagsSkippedAlone) {
  // Text before npc, and a foreign tag 14 (a question's) that consumes no value:
  // had it read a text, the npc tag after it would be lost.
  Bytes talk = {13};
  AddStr(talk, "x"), talk.push_back(14), talk.push_back(30), AddU32(talk, 12), talk.push_back(0);
  questTalkRecord t = ReadFrom<questTalkRecord>(talk);
  EXPECT_EQ(Utf8(t.text), "x");
  EXPECT_EQ(t.npc, 12);

  // Unused tags 5, 9, 25 and the goal's tags inside a start record: skipped alone.
  Bytes start = {5, 9, 25, 27, 11};
  AddU32(start, 4), start.push_back(0);
  EXPECT_EQ(ReadFrom<questStartRecord>(start).questGiver, 4);

  // The random record's reader stops at the first 0.
  Bytes random = {30, 13, 0, 99};
  File f(random.data(), Int(random.size()));
  questRandomRecord().read(f);
  EXPECT_EQ(f.pos(), 3);
}

TEST(QuestRecords, GoalPositionReadsZYXAndTheLaterDescriptionWins) {
  Bytes goal = {27};
  AddF32(goal, 1), AddF32(goal, 2), AddF32(goal, 3);
  goal.push_back(37), AddStr(goal, "first");
  goal.push_back(36), AddStr(goal, "second");
  goal.push_back(37), AddStr(goal, "third"), goal.push_back(0);
  questGoalRecord g = ReadFrom<questGoalRecord>(goal);
  EXPECT_EQ(g.position.x, 3);
  EXPECT_EQ(g.position.y, 2);
  EXPECT_EQ(g.position.z, 1);
  EXPECT_EQ(Utf8(g.description), "third");
}

// A quest of one start, one question and one end, linked start → question →
// end from the question's second outlet.
questData SmallQuest() {
  questData q;
  q.id = 42;
  q.name = u"Walk";
  questObjectData& s = q.objects.New();
  s.type = questStart, s.outlets = 1, s.id = 0, s.x = -0.5f, s.y = 0.25f;
  s.start.questGiver = 3;
  questObjectData& a = q.objects.New();
  a.type = questQuestion, a.inlets = 1, a.outlets = 2, a.id = 1;
  a.question.question = u"why";
  questObjectData& e = q.objects.New();
  e.type = questEnd, e.inlets = 1, e.id = 2;
  q.links.New() = {0, 0, 1, 0};
  q.links.New() = {1, 1, 2, 0};
  return q;
}

Bytes StreamOf(const questData& q, Bool deployed_byte) {
  File f;
  f.writeMem();
  q.write(f, deployed_byte);
  return Written(f);
}

TEST(QuestStream, EmptyQuestIsIdNameAndTwoZeroCounts) {
  questData q;
  q.name = u"A";
  Bytes expected;
  AddU32(expected, UInt(-1)), AddStr(expected, "A"), AddU32(expected, 0), AddU32(expected, 0);
  EXPECT_EQ(StreamOf(q, false), expected);
}

TEST(QuestStream, ObjectHeaderAndLinkBytes) {
  questData q;
  q.id = 5;
  q.name = u"";
  questObjectData& r = q.objects.New();
  r.type = questRandom, r.inlets = 1, r.outlets = 3, r.id = 0, r.x = 0.5f, r.y = -1;
  questObjectData& g = q.objects.New();  // a goal: no record after its header
  g.type = questGoal, g.id = 1;
  q.links.New() = {0, 2, 0, 0};
  Bytes expected;
  AddU32(expected, 5), AddStr(expected, ""), expected.push_back(1);  // deployed byte of the load reply
  AddU32(expected, 2);
  expected.push_back(5), AddU32(expected, 1), AddU32(expected, 3), AddU32(expected, 0);
  AddF32(expected, 0.5f), AddF32(expected, -1), expected.push_back(0);
  expected.push_back(4), AddU32(expected, 0), AddU32(expected, 0), AddU32(expected, 1);
  AddF32(expected, 0), AddF32(expected, 0);
  AddU32(expected, 1), AddU32(expected, 0), AddU32(expected, 2), AddU32(expected, 0), AddU32(expected, 0);
  q.deployed = true;
  EXPECT_EQ(StreamOf(q, true), expected);
}

TEST(QuestStream, RoundTripKeepsObjectsRecordsAndLinks) {
  Bytes bytes = StreamOf(SmallQuest(), true);
  File f(bytes.data(), Int(bytes.size()));
  questData q;
  ASSERT_TRUE(q.read(f, true));
  EXPECT_EQ(q.id, 42);
  EXPECT_EQ(Utf8(q.name), "Walk");
  ASSERT_EQ(q.objects.elms(), 3);
  EXPECT_EQ(q.objects[0].start.questGiver, 3);
  EXPECT_EQ(q.objects[0].x, -0.5f);
  EXPECT_EQ(q.objects[1].outlets, 2);
  EXPECT_EQ(Utf8(q.objects[1].question.question), "why");
  ASSERT_EQ(q.links.elms(), 2);
  EXPECT_EQ(q.links[1].outlet, 1);
  EXPECT_EQ(q.links[1].to, 2);
  EXPECT_TRUE(f.end());
}

// Where in the small quest's save form the counts and links sit.
struct Layout {
  Int object_count, first_inlets, link_count;
};
Layout SmallLayout() {
  Bytes head;
  AddU32(head, 42), AddStr(head, "Walk");
  Int objects = Int(head.size());
  Bytes all = StreamOf(SmallQuest(), false);
  return {objects, objects + 5, Int(all.size()) - 2 * 16 - 4};
}

void PutU32At(Bytes& b, Int at, UInt v) {
  for (Int i = 0; i < 4; i++) b[size_t(at + i)] = Byte(v >> (8 * i));
}

TEST(QuestStream, HostileStreamsFailWhole) {
  Layout at = SmallLayout();
  struct Case {
    const char* what;
    Int offset;
    UInt value;
    Int cut;  // bytes dropped from the end
  } cases[] = {
      {"object count 2^32-1", at.object_count, 0xFFFFFFFFu, 0},
      {"object count beyond the bytes", at.object_count, 1000, 0},
      {"inlets 10^9", at.first_inlets, 1000000000u, 0},
      {"four outlets", at.first_inlets + 4, 4, 0},
      {"link count 2^32-1", at.link_count, 0xFFFFFFFFu, 0},
      {"cut inside the last link", -1, 0, 3},
      {"cut inside the objects", -1, 0, 40},
  };
  for (const Case& c : cases) {
    Bytes b = StreamOf(SmallQuest(), false);
    if (c.offset >= 0) PutU32At(b, c.offset, c.value);
    b.resize(b.size() - size_t(c.cut));
    File f(b.data(), Int(b.size()));
    questData q;
    EXPECT_FALSE(q.read(f, false)) << c.what;
    EXPECT_EQ(q.objects.elms(), 0) << c.what;
    EXPECT_EQ(q.links.elms(), 0) << c.what;
    EXPECT_EQ(q.id, -1) << c.what;
  }
}

TEST(QuestStream, LinksToNothingOrBeyondTheConnectorsAreDropped) {
  struct Case {
    const char* what;
    questLinkData link;
  } cases[] = {
      {"no such from", {9, 0, 1, 0}},      {"no such to", {0, 0, -1, 0}},
      {"outlet beyond", {0, 1, 1, 0}},     {"inlet beyond", {0, 0, 1, 1}},
      {"into the start", {1, 0, 0, 0}},    {"negative outlet", {1, -1, 2, 0}},
  };
  for (const Case& c : cases) {
    questData q = SmallQuest();
    q.links.New() = c.link;
    Bytes b = StreamOf(q, false);
    File f(b.data(), Int(b.size()));
    questData got;
    ASSERT_TRUE(got.read(f, false)) << c.what;
    EXPECT_EQ(got.links.elms(), 2) << c.what;  // the two good ones stay
  }
}

} // namespace
} // namespace ZR
