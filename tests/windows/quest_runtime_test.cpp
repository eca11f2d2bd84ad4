// The quest dialogue runtime on the game's content and the driven clock:
// lines timed by their length, an answer said and sent back, the flash
// around a conversation, an NPC's quest list, the quest log's entries and
// the player's name in quest texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file.h"
#include "game/client/net_client.h"
#include "game/items/world/npc.h"
#include "game/windows/hud.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_log.h"
#include "game/windows/quest_runtime.h"
#include "game_harness.h"

namespace ZR {
namespace {

using namespace gui;

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

// What the runtime sent: {npc, quest, byte or reply}.
struct Reply {
  UInt npc, quest, value;
  bool operator==(const Reply& o) const { return npc == o.npc && quest == o.quest && value == o.value; }
};
std::vector<Reply> Interacts, Answers;

class QuestRuntime : public GameTest::Harness {
 protected:
  QuestRuntime() { W = 640, H = 480; }
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Interacts.clear();
    Answers.clear();
    questRuntimeNet.interact = [](UInt n, UInt q, Byte what) { Interacts.push_back({n, q, what}); };
    questRuntimeNet.answer = [](UInt n, UInt q, UInt reply) { Answers.push_back({n, q, reply}); };
    questRuntime.reset();
    questRuntime.createWindows();
    npcQuestWindow.create();
    questLog.create();
    questFeedbackWindow.create();
    ASSERT_TRUE(questSpeechWindow.window && questAnswerWindow.window && npcQuestWindow.window && questLog.window &&
                questFeedbackWindow.window);
    netClient.character.name = u"Ada";
  }
  void release() override {
    questFeedbackWindow.release();
    questLog.release();
    npcQuestWindow.release();
    questRuntime.releaseWindows();
    questRuntime.reset();
    questRuntimeNet = questRuntimeNetHook();
    netClient.character.name.clear();
    hud.reset();
    Display.dofMode(0);
  }
  void afterGuiUpdate() override { questRuntime.update(); }

  static void Step(UInt npc, UInt quest, Int kind, void (*record)(File&)) {
    File f;
    f.writeMem();
    f.put(UInt(npc));
    f.put(UInt(quest));
    f.putByte(Byte(kind));
    if (record) record(f);
    f.pos(0);
    questRuntime.onDialogue(f);
  }
  // A conversation started by a talk, its depth of field on.
  static void StartATalk() {
    Display.dofMode(0);
    Step(3, 31, questTalk, [](File& f) {
      questTalkRecord t;
      t.text = u"Hello";
      t.write(f);
    });
    ASSERT_TRUE(questRuntime.inDialogue);
    EXPECT_EQ(Display.dofMode(), 2);
  }
  // Frames of 16 ms until the opening flash reached full white.
  void throughFlash() {
    for (Int i = 0; i < 200 && questRuntime.fading; i++) frame(16);
    ASSERT_FALSE(questRuntime.fading);
  }
  Str spoken() const { return questSpeechWindow.talk ? questSpeechWindow.talk->text : Str(); }
  // Seconds (in 16 ms frames) until the spoken text is no longer `now`,
  // or until something was sent.
  Flt shownFor(const Str& now) {
    Int frames = 0;
    size_t sent = Interacts.size() + Answers.size();
    while (frames < 500 && Compare(spoken(), now, true) == 0 && Interacts.size() + Answers.size() == sent) frame(16), frames++;
    return frames * 0.016f;
  }
};

TEST_F(QuestRuntime, LinesLastByTheirLengthThenTheTalkIsFinished) {
  Step(3, 31, questTalk, [](File& f) {
    questTalkRecord t;
    t.text = u"Hello\n\nabc";
    t.write(f);
  });
  EXPECT_TRUE(questRuntime.inDialogue);
  // The white flash rises for a second; the lines wait for it.
  for (Int i = 0; i < 40; i++) frame(16);
  EXPECT_EQ(questRuntime.lineIndex, 0);
  EXPECT_TRUE(Interacts.empty());
  throughFlash();
  EXPECT_TRUE(questRuntime.conversationActive);
  EXPECT_EQ(Utf8(spoken()), "Hello");
  const Flt frame_s = 0.017f;
  EXPECT_NEAR(shownFor(u"Hello"), 0.35f, frame_s);
  EXPECT_EQ(Utf8(spoken()), "");
  EXPECT_NEAR(shownFor(u""), 0.0f, frame_s);
  EXPECT_EQ(Utf8(spoken()), "abc");
  EXPECT_NEAR(shownFor(u"abc"), 0.21f, frame_s);
  ASSERT_EQ(Interacts.size(), 1u);
  EXPECT_EQ(Interacts[0], (Reply{3, 31, 0}));
  EXPECT_TRUE(questRuntime.waitingForServer);
  for (Int i = 0; i < 30; i++) frame(16);
  EXPECT_EQ(Interacts.size(), 1u);  // nothing more until the server's next step
}

TEST_F(QuestRuntime, AnEmptyLongReplyFallsBackToTheShortOne) {
  Step(4, 40, questQuestion, [](File& f) {
    questQuestionRecord q;
    q.question = u"Why, @?";
    q.shortReply[0] = u"Yes", q.shortReply[1] = u"No";
    q.longReply[0] = u"Yes indeed";
    q.write(f);
  });
  throughFlash();
  EXPECT_EQ(Utf8(questAnswerWindow.question->text), "Why, Ada?");
  EXPECT_FALSE(questAnswerWindow.answers[0].visible());
  for (Int i = 0; i < 60 && !questRuntime.answersShown; i++) frame(16);
  ASSERT_TRUE(questRuntime.answersShown);
  frame(16);
  EXPECT_TRUE(questAnswerWindow.answers[0].visible());
  EXPECT_TRUE(questAnswerWindow.answers[1].visible());
  EXPECT_FALSE(questAnswerWindow.answers[2].visible());  // no third reply
  for (Int i = 0; i < 40; i++) frame(16);  // the answer window's fade-in
  clickOn(questAnswerWindow.answers[1]);
  ASSERT_EQ(questRuntime.chosenAnswer, 1);
  EXPECT_EQ(Utf8(spoken()), "No");
  Flt said = shownFor(u"No") + 0.016f;  // the click's last frame ran the clock too
  ASSERT_EQ(Answers.size(), 1u);
  EXPECT_EQ(Answers[0], (Reply{4, 40, 1}));
  EXPECT_NEAR(said, 0.14f, 0.017f);
  EXPECT_TRUE(Interacts.empty());
}

TEST_F(QuestRuntime, AGoalStepAndTheServersEndCloseTheConversation) {
  Step(3, 31, questTalk, [](File& f) {
    questTalkRecord t;
    t.text = u"Hi";
    t.write(f);
  });
  throughFlash();
  EXPECT_EQ(gui::windowStack::current(), gui::windowStack::DialogueList);
  Step(3, 31, questGoal, [](File& f) {
    questGoalRecord g;
    g.gather = true, g.gatherItem = 17, g.gatherAmount = 2;
    g.description = u"Find two";
    g.write(f);
  });
  EXPECT_FALSE(questRuntime.inDialogue);
  EXPECT_EQ(questRuntime.goal.gatherItem, 17);
  EXPECT_EQ(Utf8(questRuntime.goal.description), "Find two");
  throughFlash();
  EXPECT_FALSE(questRuntime.conversationActive);
  EXPECT_EQ(gui::windowStack::current(), gui::windowStack::MainList);
  EXPECT_FALSE(questFeedbackWindow.isVisible());

  // A completed quest: the feedback window at full white, for that quest.
  Step(3, 32, questTalk, [](File& f) {
    questTalkRecord t;
    t.text = u"Again";
    t.write(f);
  });
  throughFlash();
  questRuntime.endDialogue(true);
  EXPECT_TRUE(questRuntime.completed);
  throughFlash();
  EXPECT_TRUE(questFeedbackWindow.isVisible());
  EXPECT_EQ(questFeedbackWindow.questId, 32);
  EXPECT_FALSE(questRuntime.completed);
  for (Int i = 0; i < 80; i++) frame(16);
  EXPECT_EQ(questRuntime.fadeColor.a, 0);  // the flash cleared
  questFeedbackWindow.hide();
  for (Int i = 0; i < 40; i++) frame(16);
}

TEST_F(QuestRuntime, AnotherKindOnlyUpdatesTheHeader) {
  questRuntime.waitingForServer = true;
  Step(9, 90, 7, [](File& f) { f.putByte(13); });
  EXPECT_EQ(questRuntime.npcId, 9);
  EXPECT_EQ(questRuntime.questId, 90);
  EXPECT_EQ(questRuntime.kind, 7);
  EXPECT_FALSE(questRuntime.waitingForServer);
  EXPECT_FALSE(questRuntime.inDialogue);
}

// The windows released while a conversation runs: the depth of field the
// conversation turned on goes with it, and the next frame drawn is sharp.
TEST_F(QuestRuntime, AResetMidConversationTurnsTheDepthOfFieldOff) {
  StartATalk();
  if (HasFatalFailure()) return;
  questRuntime.releaseWindows();
  questRuntime.reset();
  EXPECT_EQ(Display.dofMode(), 0);
  EXPECT_FALSE(questRuntime.inDialogue);
  questRuntime.createWindows();
}

// The stay ends (the world left, the link lost) in the middle of a
// conversation: it ends with it, nothing of it shown or held in the next.
TEST_F(QuestRuntime, TheStayEndingMidConversationEndsIt) {
  StartATalk();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(questSpeechWindow.isVisible());
  questRuntime.conversationActive = true;  // as facing the speaker makes it
  questRuntime.endStay();
  EXPECT_FALSE(questRuntime.inDialogue);
  EXPECT_FALSE(questRuntime.conversationActive);
  EXPECT_EQ(questRuntime.speaker, nullptr);
  EXPECT_TRUE(!questSpeechWindow.isVisible() || questSpeechWindow.window->hiding());  // fading out
  EXPECT_EQ(Display.dofMode(), 0);
}

TEST_F(QuestRuntime, OneOfferedQuestStartsAtOnceMoreAreListed) {
  Memc<npcQuest> one;
  one.New() = npcQuest{12, 0, u"Lost cat"};
  npcQuestWindow.open(5, one);
  ASSERT_EQ(Interacts.size(), 1u);
  EXPECT_EQ(Interacts[0], (Reply{5, 12, 1}));
  EXPECT_FALSE(npcQuestWindow.isVisible());

  Memc<npcQuest> two;
  two.New() = npcQuest{12, 0, u"Lost cat"};
  two.New() = npcQuest{13, 0, u"Old song"};
  npcQuestWindow.open(5, two);
  for (Int i = 0; i < 40; i++) frame(16);
  EXPECT_TRUE(npcQuestWindow.isVisible());
  ASSERT_EQ(npcQuestWindow.buttons.elms(), 2);
  EXPECT_EQ(Utf8(npcQuestWindow.buttons[1]->text), "Old song");
  clickOn(*npcQuestWindow.buttons[1]);
  for (Int i = 0; i < 40; i++) frame(16);
  ASSERT_EQ(Interacts.size(), 2u);
  EXPECT_EQ(Interacts[1], (Reply{5, 13, 1}));
  EXPECT_FALSE(npcQuestWindow.isVisible());
  // Opened again: the old buttons are gone.
  npcQuestWindow.open(5, Memc<npcQuest>());
  EXPECT_EQ(npcQuestWindow.buttons.elms(), 0);
  npcQuestWindow.hide();
  for (Int i = 0; i < 40; i++) frame(16);
}

TEST_F(QuestRuntime, LogTitlesFromNineCharactersAreCut) {
  struct Case {
    CChar* title;
    CChar8* stored;
    CChar8* label;
  } cases[] = {
      {u"Thirteen char", "Thirteen", "Thirteen..."},
      {u"Eight ch", "Eight ch", "Eight ch"},
      {u"Nine char", "Nine cha", "Nine cha..."},
      {u"", "", ""},
  };
  Int key = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    File f;
    f.writeMem();
    f.put(UInt(UInt(key)));
    f.putStr(c.title);
    f.putStr(u"text");
    f.put(UInt(7));
    f.pos(0);
    questLog.setEntry(f);
    questLogClass::entry* e = questLog.find(key++);
    ASSERT_TRUE(e);
    EXPECT_EQ(Utf8(e->title), c.stored);
    EXPECT_EQ(Utf8(e->text), c.label);
    EXPECT_EQ(Utf8(e->textBody), "text");
    EXPECT_EQ(e->value, 7);
    EXPECT_FALSE(e->visible());
  }
  // The same key again updates its entry; a removal takes only its own.
  File f;
  f.writeMem();
  f.put(UInt(100));
  f.putStr(u"New");
  f.putStr(u"");
  f.put(UInt(1));
  f.pos(0);
  questLog.setEntry(f);
  EXPECT_EQ(questLog.entries.elms(), 4);
  EXPECT_EQ(Utf8(questLog.find(100)->text), "New");
  questLog.removeEntry(555);
  EXPECT_EQ(questLog.entries.elms(), 4);
  questLog.removeEntry(101);
  EXPECT_EQ(questLog.entries.elms(), 3);
  EXPECT_FALSE(questLog.find(101));
  // A message cut short after its title neither changes nor adds an entry.
  for (UInt key : {100u, 200u}) {
    File cut;
    cut.writeMem();
    cut.put(UInt(key));
    cut.putStr(u"Changed");
    cut.pos(0);
    questLog.setEntry(cut);
  }
  EXPECT_EQ(questLog.entries.elms(), 3);
  EXPECT_EQ(Utf8(questLog.find(100)->text), "New");
  EXPECT_FALSE(questLog.find(200));
}

// The conversation's windows and the NPC's quest list, each opened as the
// game opens it, seen in one frame read back, and closed as the game closes it.
TEST_F(QuestRuntime, TheConversationsWindowsShowAndClose) {
  auto away = [this] {
    move(W - 2, 2);
    for (Int i = 0; i < 80; i++) frame(16);  // every fade and the flash settled
  };
  away();
  Memc<Color> without = pixels();
  Step(3, 31, questQuestion, [](File& f) {
    questQuestionRecord q;
    q.question = u"Will you help me, @?";
    q.shortReply[0] = u"Yes", q.shortReply[1] = u"No", q.shortReply[2] = u"Later";
    q.write(f);
  });
  throughFlash();
  for (Int i = 0; i < 150 && !questRuntime.answersShown; i++) frame(16);
  away();
  EXPECT_TRUE(questAnswerWindow.isVisible());
  EXPECT_TRUE(questAnswerWindow.answers[2].visible());
  EXPECT_GT(differing(without, pixels()), 2000);
  shot("QuestDialogue");
  clickOn(questAnswerWindow.answers[0]);  // the answer window goes, the speech window says it
  away();
  EXPECT_FALSE(questAnswerWindow.isVisible());
  EXPECT_TRUE(questSpeechWindow.isVisible());
  EXPECT_EQ(Utf8(spoken()), "Yes");
  EXPECT_GT(differing(without, pixels()), 2000);  // the speech window alone
  EXPECT_EQ(Answers.size(), 1u);
  questRuntime.endDialogue(false);  // the server's end closes the speech window
  away();
  away();
  EXPECT_FALSE(questSpeechWindow.isVisible());
  EXPECT_EQ(questRuntime.fadeColor.a, 0);
  EXPECT_LT(differing(without, pixels()), 500);

  Memc<npcQuest> two;
  two.New() = npcQuest{12, 0, u"Lost cat"};
  two.New() = npcQuest{13, 0, u"Old song"};
  npcQuestWindow.open(5, two);
  away();
  EXPECT_GT(differing(without, pixels()), 2000);
  clickOn(*npcQuestWindow.cancelButton);
  away();
  EXPECT_FALSE(npcQuestWindow.isVisible());
  EXPECT_TRUE(Interacts.empty());
  EXPECT_LT(differing(without, pixels()), 500);
}

TEST(QuestNames, EveryAtBecomesThePlayersName) {
  netClient.character.name = u"Ada";
  EXPECT_EQ(Utf8(expandPlayerName(u"@, meet @.")), "Ada, meet Ada.");
  EXPECT_EQ(Utf8(expandPlayerName(u"no mark")), "no mark");
  netClient.character.name.clear();
  EXPECT_EQ(Utf8(expandPlayerName(u"@!")), "!");
}

} // namespace
} // namespace ZR
