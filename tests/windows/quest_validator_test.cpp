// The quest editor's test run on the game's content: one small graph per
// rule with its message as the tester reads it, a loop, an object the start
// never reaches, the branches of a question covered by two runs, and the
// goal's objective.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/client/net_client.h"
#include "game/items/npc_tables.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_validator.h"
#include "game_harness.h"

namespace ZR {
namespace {

using namespace gui;
using quest::questButton;
using quest::questLink;

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

// Fixture for running the quest test without a server or world: it makes the two windows, fakes
// the state a server would confirm and offers helpers to build graphs on the editor's canvas. The
// editor, test window, test state and character table are globals, so what SetUp puts there is
// undone in release.
class QuestValidator : public GameTest::Harness {
 public:
  // Set in the constructor because gtest calls SetUp, and with it the harness's own setup, only
  // afterwards.
  QuestValidator() { W = 800, H = 600; }
  void SetUp() override {
    GameTest::Harness::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the windows would be created on a harness that did not come up.
    if (HasFatalFailure()) return;
    // A fresh hook drops callbacks left by earlier tests; only the test callback is set, which is
    // how a click on the editor's test button reaches the validator.
    questEditorNet = questEditorNetHook();
    questEditorNet.test = questTest::onTest;
    questEditor.create();
    questTestWindow.create();
    // The helpers below dereference these pointers unchecked.
    ASSERT_TRUE(questEditor.window && questTestWindow.window && questTestWindow.text);
    questEditor.show();
    questEditor.name = u"My quest";
    // Set by hand, as no server answers here; any run that should get past the name rule needs
    // this state.
    questEditor.nameState = questNameUnique;
    questTestState = questTestStateClass();
    // Number 4 is the default giver of start(), so this name is what the expected texts show.
    npcTable::get(4)->name = u"Mira";
    netClient.character.name.clear();  // "@" stands for no one: an in-world test may have logged in
  }
  void release() override {
    questTestWindow.release();
    questEditor.release();
    questTestState = questTestStateClass();
    // The table is global; left alone, Mira would still be there for later tests.
    npcTable::map.del();
  }
  void afterGuiUpdate() override { questEditor.update(); }

 public:  // the case table builds its graphs through these
  // Tests hold the returned reference while adding more objects, so they rely on the canvas not
  // moving existing ones.
  questButton& add(Int type) {
    questButton& o = questEditor.canvas.addObject(type);
    // Lays objects out in rows of eight so they don't pile up. A count of 3 gives x 0.38, y -0.02;
    // a count of 8 wraps to x 0.02, y -0.17.
    o.pos(Vec2(0.02f + 0.12f * (questEditor.canvas.objectCount() % 8), -0.02f - 0.15f * (questEditor.canvas.objectCount() / 8)));
    return o;
  }
  void link(questButton& from, Int outlet, questButton& to) { questEditor.canvas.setLink(from, outlet, to, 0); }
  questButton& start(Int giver = 4) {
    questButton& s = add(questStart);
    s.start.questGiver = giver;
    return s;
  }
  // With npc left at -1 the tester names the speaker as "Questgiver" instead of a character.
  questButton& talk(CChar* text, Int npc = -1) {
    questButton& t = add(questTalk);
    t.talk.text = text;
    t.talk.npc = npc;
    return t;
  }
  std::string text() const { return Utf8(questTestWindow.text->text); }
  Button& button(Int i) const { return *questTestWindow.buttons[i]; }
  // The third button pressed, as the tester does.
  void press(Int i) { button(i).call(), frame(); }
  // Blue and alpha are ignored. An object the run has not touched is neither Green nor Red, so a
  // test for that must deny both.
  static Bool Green(const questButton& o) { return o.icon.colorAdd.g == 255 && o.icon.colorAdd.r == 0; }
  static Bool Red(const questButton& o) { return o.icon.colorAdd.r == 255 && o.icon.colorAdd.g == 0; }
};

// Cases with nexts 0 fail as soon as the run begins; those with 1 get past the start's text and
// fail when the run enters the faulty object. Each graph is otherwise sound up to the rule it
// breaks, so that an earlier check doesn't answer first.
TEST_F(QuestValidator, EachBrokenRuleStopsTheRunWithItsMessage) {
  struct Case {
    CChar8* name;
    std::function<void(QuestValidator&)> build;
    Int nexts;  // "Next" pressed before the message
    CChar8* message;
  } cases[] = {
      {"empty", [](QuestValidator&) {}, 0, "Your quest need exactly one start object."},
      {"two starts",
       [](QuestValidator& t) {
         // Both starts have their own ending, leaving their number as the only fault.
         t.link(t.start(), 0, t.add(questEnd));
         t.link(t.start(), 0, t.add(questEnd));
       },
       0, "Your quest need exactly one start object."},
      {"no name",
       [](QuestValidator& t) {
         t.link(t.start(), 0, t.add(questEnd));
         // The name itself stays "My quest"; the state alone makes it invalid.
         questEditor.nameState = questNameTaken;
       },
       0, "Your quest does not have a valid name."},
      {"two links from one outlet",
       [](QuestValidator& t) {
         questButton& s = t.start();
         questButton& e1 = t.add(questEnd);
         questButton& e2 = t.add(questEnd);
         t.link(s, 0, e1);
         // Added straight to the link list, since the graph cannot be had through setLink.
         questLink& second = questEditor.canvas.links.New();  // the canvas itself never makes one
         second.from = &s, second.to = &e2;
       },
       0, "Connections to multiple objects are not allowed. Use a question or random object if you want multiple choices."},
      {"dead end", [](QuestValidator& t) { t.link(t.start(), 0, t.talk(u"Hi")); }, 0,
       "Every path of your quest should lead to an ending."},
      {"no giver", [](QuestValidator& t) { t.link(t.start(-1), 0, t.add(questEnd)); }, 0,
       "The start object's questgiver does not exist."},
      {"start alone", [](QuestValidator& t) { t.start(), t.add(questEnd); }, 0,
       "Every path of your quest should lead to an ending."},
      {"empty talk", [](QuestValidator& t) {
         questButton& k = t.talk(u"");
         t.link(t.start(), 0, k), t.link(k, 0, t.add(questEnd));
       }, 1, "This quest contains a talk object without text."},
      {"question without question", [](QuestValidator& t) {
         questButton& q = t.add(questQuestion);
         q.question.shortReply[0] = u"a";
         t.link(t.start(), 0, q), t.link(q, 0, t.add(questEnd));
       }, 1, "This quest contains a question object without a question."},
      {"question without reply", [](QuestValidator& t) {
         questButton& q = t.add(questQuestion);
         q.question.question = u"Well?";
         // Only the second slot is filled and the message still comes, so a reply in the first
         // slot is what this rule asks for; the next case fills slots 0 and 2 and gets past it.
         q.question.shortReply[1] = u"b";
         t.link(t.start(), 0, q), t.link(q, 0, t.add(questEnd));
       }, 1, "This quest contains a question object without at least 1 reply."},
      {"replies and links differ", [](QuestValidator& t) {
         questButton& q = t.add(questQuestion);
         q.question.question = u"Well?";
         q.question.shortReply[0] = u"a", q.question.shortReply[2] = u"c";  // two replies, one link
         t.link(t.start(), 0, q), t.link(q, 0, t.add(questEnd));
       }, 1, "This quest contains a question werein the number of replies is not equal to the number of connected outlets."},
      {"random with one link", [](QuestValidator& t) {
         questButton& r = t.add(questRandom);
         t.link(t.start(), 0, r), t.link(r, 0, t.add(questEnd));
       }, 1, "A random object should have at least 2 child connections."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one editor, so objects and the name state of the previous case must go
    // before the next graph is built.
    questEditor.clear();
    questEditor.name = u"My quest";
    questEditor.nameState = questNameUnique;
    c.build(*this);
    questTest::onTest();
    for (Int i = 0; i < c.nexts; i++) press(2);
    EXPECT_EQ(text(), c.message);
    // After an error the run can't go on: both reply buttons are hidden and the third turns into
    // Close.
    EXPECT_FALSE(button(0).visible());
    EXPECT_FALSE(button(1).visible());
    EXPECT_EQ(Utf8(button(2).text), "Close");
    // The lock holds while the message stands, and closing the window must release it, or the
    // editor would stay blocked.
    EXPECT_TRUE(questEditor.dialogLock);
    press(2);
    EXPECT_FALSE(questEditor.dialogLock);
  }
}

TEST_F(QuestValidator, ALoopBackToAnEarlierTalkIsFound) {
  questButton& s = start();
  questButton& a = talk(u"one");
  questButton& b = talk(u"two");
  // The third link closes the circle from "two" back to "one"; no ending is needed, as the loop is
  // the message expected here.
  link(s, 0, a), link(a, 0, b), link(b, 0, a);
  questTest::onTest();
  EXPECT_EQ(text(), "Your quest contains at least one loop. Make sure you don't have any circular connections between objects.");
  Memc<Int> path;
  EXPECT_TRUE(questHasLoop(&s, path));
  EXPECT_EQ(path.elms(), 3);  // where the loop closed: start, one, two
  // The same graph without the way back has none, and the path comes back empty.
  questEditor.canvas.removeLink(*questEditor.canvas.links[2]);
  // The first search left its three entries in the path, so it is emptied before being reused.
  path.clear();
  EXPECT_FALSE(questHasLoop(&s, path));
  EXPECT_EQ(path.elms(), 0);
}

TEST_F(QuestValidator, AnUnreachableObjectKeepsDeployHidden) {
  questButton& s = start();
  questButton& t = talk(u"Hello @");
  questButton& e = add(questEnd);
  questButton& lone = talk(u"never said");
  // The lone talk leads to the ending, so it doesn't break the dead-end rule; it is unreachable
  // only because nothing links to it.
  link(s, 0, t), link(t, 0, e), link(lone, 0, e);
  questTest::onTest();
  EXPECT_EQ(text(), "Quest starts at Mira\n");
  EXPECT_TRUE(Green(s));
  // The third button serves as Next here, moving the run from the start to the talk.
  press(2);
  EXPECT_EQ(text(), "Questgiver says: Hello ");  // no player name without a player
  press(2);
  EXPECT_EQ(text(), "\nEnd of story reached.");
  EXPECT_TRUE(Green(e) && Green(t));
  EXPECT_FALSE(Green(lone) || Red(lone));
  // The run reached its end without error, yet one object is still unmarked, and that is enough to
  // withhold deploying.
  EXPECT_FALSE(questEditor.deployButton->visible());
  EXPECT_EQ(Utf8(button(2).text), "Close");
}

// The marks must outlast a run: the first run colours one ending, the second the other, and only
// together do they cover the graph.
TEST_F(QuestValidator, TwoRunsDownBothRepliesShowDeploy) {
  questButton& s = start();
  questButton& q = add(questQuestion);
  q.question.npc = 4;
  q.question.question = u"Tea?";
  q.question.shortReply[0] = u"Yes", q.question.shortReply[1] = u"No";
  q.question.longReply[0] = u"Yes please";
  questButton& e1 = add(questEnd);
  questButton& e2 = add(questEnd);
  link(s, 0, q), link(q, 0, e1), link(q, 1, e2);
  for (Int reply : {0, 1}) {
    SCOPED_TRACE(reply);
    questTest::onTest();
    press(2);
    EXPECT_EQ(text(), "Mira asks: Tea?");
    // Red while the question waits for its answer, also in the second run, although the first left
    // it green; the reply turns it green again.
    EXPECT_TRUE(Red(q));
    EXPECT_EQ(Utf8(button(0).text), "Yes");
    EXPECT_EQ(Utf8(button(1).text), "No");
    EXPECT_FALSE(button(2).visible());
    press(reply);
    EXPECT_EQ(text(), reply == 0 ? "Yes please" : "No");  // an empty long reply: the short one
    EXPECT_TRUE(Green(q));
    press(2);
    EXPECT_EQ(text(), "\nEnd of story reached.");
    // After reply 0 the second ending is still unvisited, so the button stays hidden; after reply
    // 1 every object has been passed.
    EXPECT_EQ(questEditor.deployButton->visible(), reply == 1);
    press(2);  // Close
  }
}

TEST_F(QuestValidator, ARandomObjectOffersItsLinkedOutlets) {
  questButton& s = start();
  questButton& r = add(questRandom);
  questButton& e1 = add(questEnd);
  questButton& e3 = add(questEnd);
  // Outlet 1 is left free on purpose: buttons keep their outlet's number instead of closing the
  // gap, so outlets 0 and 2 show as "Choice 1" and "Choice 3".
  link(s, 0, r), link(r, 0, e1), link(r, 2, e3);
  questTest::onTest();
  press(2);
  EXPECT_EQ(text(), "At this point the computer chooses a random option. For testing purposes, you can make that choice yourself.");
  EXPECT_EQ(Utf8(button(0).text), "Choice 1");
  EXPECT_FALSE(button(1).visible());
  EXPECT_EQ(Utf8(button(2).text), "Choice 3");
  // The third button is a choice this time, not Next: it follows outlet 2 to e3.
  press(2);
  EXPECT_TRUE(Green(e3));
  EXPECT_FALSE(Green(e1));
}

TEST_F(QuestValidator, TheTestWindowShowsBesideTheEditorAndCloses) {
  questButton& s = start();
  questButton& t = talk(u"Welcome, traveller.");
  link(s, 0, t), link(t, 0, add(questEnd));
  // The pointer is parked in the corner before both captures, so that hover effects don't count as
  // a difference between them.
  move(W - 2, 2);
  // Gives the editor time to settle, or its own movement would show up in the comparison.
  for (Int i = 0; i < 40; i++) frame(16);
  Memc<Color> without = pixels();
  // Unlike the other tests, this one goes through real clicks, and so also covers the hook set in
  // SetUp.
  clickOn(*questEditor.testButton);
  for (Int i = 0; i < 40; i++) frame(16);
  EXPECT_TRUE(questTestWindow.isVisible());
  EXPECT_EQ(text(), "Quest starts at Mira\n");
  clickOn(button(2));
  move(W - 2, 2);
  for (Int i = 0; i < 40; i++) frame(16);
  EXPECT_EQ(text(), "Questgiver says: Welcome, traveller.");
  // A low bar out of 800 x 600 = 480000 pixels: it proves that the window is drawn, not how it
  // looks.
  EXPECT_GT(differing(without, pixels()), 2000);
  // The tester's left edge is at or beyond the editor's right edge, so the graph stays in view
  // during a run.
  EXPECT_GE(questTestWindow.window->screenRect().min.x, questEditor.window->screenRect().max.x);
  shot("QuestTest");
  // An error in the middle of a run turns the third button into Close, which must hide the window
  // as well as free the editor.
  questTestWindow.showError(u"stop");
  clickOn(button(2));
  move(W - 2, 2);
  for (Int i = 0; i < 40; i++) frame(16);
  EXPECT_FALSE(questTestWindow.isVisible());
  EXPECT_FALSE(questEditor.dialogLock);
}

// Needs no fixture, as the text is made from the goal record alone.
TEST(QuestObjective, TheGoalsObjectiveText) {
  struct Case {
    CChar8* name;
    questGoalRecord goal;
    CChar8* text;
  } cases[3];
  cases[0].name = "create one";
  cases[0].goal.positional = cases[0].goal.create = true;
  // An amount of 1 gives "object" where the gather case's 3 gives "objects"; coordinates are
  // written with three decimals.
  cases[0].goal.createAmount = 1, cases[0].goal.createItem = 17, cases[0].goal.position = Vec(1, 2, 3);
  cases[0].text = "Objective: \nplayer has to create 1 object with ID 17 near position 1.000, 2.000, 3.000";
  cases[1].name = "go";
  cases[1].goal.positional = cases[1].goal.go = true, cases[1].goal.position = Vec(0.5f, -2, 10.25f);
  cases[1].text = "Objective: \nplayer has to near position 0.500, -2.000, 10.250";
  cases[2].name = "gather";
  // Not positional, so the text ends after the item with no "near position" part.
  cases[2].goal.gather = true, cases[2].goal.gatherAmount = 3, cases[2].goal.gatherItem = 9;
  cases[2].text = "Objective: \nplayer has to gather 3 objects with ID 9";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8(questTest::objective(c.goal)), c.text);
  }
}

} // namespace
} // namespace ZR
