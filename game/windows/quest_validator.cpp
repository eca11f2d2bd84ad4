/*
 * Runs a trial of a quest as a chain of button callbacks over the editor canvas's own objects and
 * links; the graph is not copied. onTest opens the window and makes the entry checks, run examines
 * the graph, and step passes an object to the handler for its type. A handler checks its object,
 * writes the text and sets up the three shared buttons, whose press leads to the next object. A
 * question's handler runs twice, told apart by questTestState.awaitingReply. A failed check ends
 * in showError, and progress is kept solely as the colour added to the objects' icons.
 */
#include "game/windows/quest_validator.h"

#include <cstdio>

#include "core/global_order.h"
#include "game/items/npc_tables.h"
#include "game/windows/quest_assets.h"
#include "game/windows/quest_canvas.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_runtime.h"

using namespace ZR;
using gui::quest::questButton;
using gui::quest::questLink;

// Sections: window | graph | steps

questTestStateClass questTestState ZR_GLOBAL(QuestWindows);

namespace gui {

questTestWindowClass questTestWindow ZR_GLOBAL(QuestWindows);

/******************************************************************************/
// Window.

void questTestWindowClass::create() {
  // When the layout does not load, the text and button pointers stay null, which setText, Hide and
  // Offer allow for.
  if (!load(questAssets::testWindow())) return;
  textRegion = objs.find<Region>(u"textregion", GO_REGION);
  text = objs.find<Text>(u"text", GO_TEXT);
  CChar* names[3] = {u"button1", u"button2", u"button3"};
  for (Int i = 0; i < 3; i++) buttons[i] = objs.find<Button>(names[i], GO_BUTTON);
  addToDesktop();
  window->hide();
}

void questTestWindowClass::release() {
  // Deleting the objects leaves the pointers dangling, so they are cleared right after; open and
  // setText then do nothing.
  objs.del();
  window = nullptr;
  textRegion = nullptr;
  text = nullptr;
  for (Button*& b : buttons) b = nullptr;
}

void questTestWindowClass::open() {
  if (!window) return;
  if (Window* editor = questEditor.window) {
    Rect r = editor->screenRect();
    // The left edge goes 0.01 beyond the editor's right edge, tops aligned: an editor starting at
    // x -0.5 and 1.0 wide puts this window at 0.51.
    window->pos(Vec2(r.min.x + r.w() + 0.01f, r.max.y));
  }
  // The lock outlives this call and is cleared in close(), so hiding the window by another route
  // would leave the editor locked.
  questEditor.dialogLock = true;
  show();
}

void questTestWindowClass::close() {
  questEditor.dialogLock = false;
  hide();
}

void questTestWindowClass::setText(const Str& t) {
  if (text) text->set(t);
}

namespace {

void Hide(Int i) {
  if (Button* b = questTestWindow.buttons[i]) b->hide();
}

// A button with its label and its action on a user value.
void Offer(Int i, const Str& label, void (*action)(Ptr), Ptr user) {
  Button* b = questTestWindow.buttons[i];
  if (!b) return;
  // Label and action are replaced on each offer, because the same button serves as a reply, a
  // choice, "Next" or "Close".
  b->text = label;
  b->func(action, user);
  b->show();
}

void CloseAction(Ptr) { questTestWindow.close(); }
void StepAction(Ptr object) { questTest::step(static_cast<questButton*>(object)); }

// "Next": the third button goes on to the object.
void Next(questButton* to) {
  // Replies or choices of the previous object may still be on the first two buttons and would
  // otherwise stay clickable.
  Hide(0);
  Hide(1);
  Offer(2, u"Next", StepAction, to);
}

} // namespace

void questTestWindowClass::showError(const Str& t) {
  setText(t);
  Hide(0);
  Hide(1);
  Offer(2, u"Close", CloseAction, nullptr);
}

} // namespace gui

/******************************************************************************/
// Graph.

namespace {

gui::quest::questEditRegion& Canvas() { return gui::questEditor.canvas; }

Int LinksFrom(const questButton& object, questLink** last = nullptr) {
  // With no link the count is 0 and *last is left untouched, so callers look at the count before
  // they follow the link.
  Int n = 0;
  for (Int i = 0; i < Canvas().links.elms(); i++)
    if (questLink* l = Canvas().links[i]; l->from == &object) {
      n++;
      if (last) *last = l;
    }
  return n;
}

// The last link from the object on that outlet.
questLink* LinkOn(const questButton& object, Int outlet) {
  questLink* found = nullptr;
  for (Int i = 0; i < Canvas().links.elms(); i++)
    if (questLink* l = Canvas().links[i]; l->from == &object && l->outlet == outlet) found = l;
  return found;
}

// The icon colour is the only record that an object passed. Passed compares all four channels
// exactly, so changing the tint elsewhere would lose that record.
void Mark(questButton& object, const Color& c) { object.icon.colorAdd = c; }
Bool Passed(const questButton& object) {
  const Color& c = object.icon.colorAdd;
  return c.r == QuestMarkPassed.r && c.g == QuestMarkPassed.g && c.b == QuestMarkPassed.b && c.a == QuestMarkPassed.a;
}

void Error(CChar* text) { gui::questTestWindow.showError(text); }

// The speaker's words as the tester reads them: the quest giver's, an
// NPC's by name, or "ERROR" for an NPC the table does not know.
Str Speaker(Int npc, CChar* verb) {
  // -1 stands for the quest giver and is handled before the table lookup.
  if (npc == -1) return Str(u"Questgiver ") + verb + u": ";
  npcInfo* info = npcTable::get(npc);
  return (info ? info->name : Str(u"ERROR")) + u" " + verb + u": ";
}

Str Number(Int n) {
  // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes hold any
  // value.
  char b[16];
  std::snprintf(b, sizeof(b), "%d", n);
  return Str(b);
}

Str Position(const Vec& p) {
  char b[96];
  std::snprintf(b, sizeof(b), "%.3f, %.3f, %.3f", Dbl(p.x), Dbl(p.y), Dbl(p.z));
  return Str(b);
}

// The reply button's user value already carries the reply number and its action cannot capture
// anything, so the question travels through this pointer.
questButton* CurrentQuestion = nullptr;  // the question whose replies are offered

} // namespace

// Depth-first search in which path holds just the ids from the first object down to the current
// one. An id is removed once its branches are done, so two routes that meet again are no loop:
// with 1-2-4 and 1-3-4, object 4 is visited twice but is never on path when reached. A null object
// ends its branch.
Bool questHasLoop(questButton* object, Memc<Int>& path) {
  if (!object) return false;
  for (Int i = 0; i < path.elms(); i++)
    if (path[i] == object->id) return true;
  path.New() = object->id;
  for (Int i = 0; i < Canvas().links.elms(); i++)
    if (questLink* l = Canvas().links[i]; l->from == object && questHasLoop(l->to, path)) return true;
  path.removeLast();
  return false;
}

namespace gui::questTest {

void onTest() {
  questTestWindow.open();
  // A run abandoned at a question leaves this true; the next run's first question would then be
  // treated as already answered.
  questTestState.awaitingReply = false;
  Int starts = 0;
  // Each comparison adds 0 or 1, so starts is the number of start objects; none and several are
  // both refused.
  for (Int i = 0; i < Canvas().objectCount(); i++) starts += Canvas().object(i)->type == questStart;
  if (!Canvas().objectCount() || starts != 1) return Error(u"Your quest need exactly one start object.");
  if (!questEditor.name.is() || questEditor.nameState != questNameUnique)
    return Error(u"Your quest does not have a valid name.");
  run();
}

void run() {
  // Numbering comes before the loop search, which tells objects apart by id.
  Canvas().renumber();
  questButton* start = nullptr;
  for (Int i = 0; i < Canvas().objectCount() && !start; i++)
    if (Canvas().object(i)->type == questStart) start = Canvas().object(i);
  if (!start) return Error(u"Your quest need exactly one start object.");
  Memc<Int> path;
  if (questHasLoop(start, path))
    return Error(u"Your quest contains at least one loop. Make sure you don't have any circular connections between objects.");
  for (Int i = 0; i < Canvas().objectCount(); i++) {
    questButton& o = *Canvas().object(i);
    // Links are counted per outlet, not per object: a question with one link on each of three
    // outlets is accepted, two links on one outlet are not.
    for (Int outlet = 0; outlet < o.outlets.elms(); outlet++) {
      Int n = 0;
      for (Int k = 0; k < Canvas().links.elms(); k++) n += Canvas().links[k]->from == &o && Canvas().links[k]->outlet == outlet;
      if (n > 1)
        return Error(u"Connections to multiple objects are not allowed. Use a question or random object if you want multiple choices.");
    }
  }
  // Objects the start cannot reach are checked too. Together with the loop search this means that
  // following links from the start cannot go on forever or stop at an object other than an end.
  for (Int i = 0; i < Canvas().objectCount(); i++) {
    questButton& o = *Canvas().object(i);
    if (o.type != questEnd && !LinksFrom(o)) return Error(u"Every path of your quest should lead to an ending.");
  }
  step(start);
}

/******************************************************************************/
// Steps.

void step(questButton* object) {
  if (!object) return;
  // The mark goes on before the checks, so an object that fails one stays red, even if an earlier
  // run had turned it green.
  Mark(*object, QuestMarkShown);
  switch (object->type) {
    case questStart: return startStep(*object);
    case questEnd: return endStep(*object);
    case questTalk: return talkStep(*object);
    case questQuestion: return questionStep(*object);
    case questGoal: return goalStep(*object);
    case questRandom: return randomStep(*object);
  }
}

void startStep(questButton& o) {
  // Only a negative giver stops the run here; one the table does not know is shown as "ERROR" and
  // the walk goes on.
  if (o.start.questGiver < 0) return Error(u"The start object's questgiver does not exist.");
  questLink* link = nullptr;
  Int n = LinksFrom(o, &link);
  if (!n) return Error(u"The start object is not related to anything");
  if (n > 1) return Error(u"The start object is connected to more than one other object.");
  npcInfo* giver = npcTable::get(o.start.questGiver);
  questTestWindow.setText(Str(u"Quest starts at ") + (giver ? giver->name + u"\n" : Str(u"ERROR\n")));
  // Exactly one link was counted above, so link is set here.
  Next(link->to);
  Mark(o, QuestMarkPassed);
}

void talkStep(questButton& o) {
  if (!o.talk.text.is()) return Error(u"This quest contains a talk object without text.");
  questLink* link = nullptr;
  Int n = LinksFrom(o, &link);
  if (!n) return Error(u"A talk object is not related to anything");
  if (n > 1) return Error(u"A talk object is connected to more than one child object.");
  questTestWindow.setText(Speaker(o.talk.npc, u"says") + expandPlayerName(o.talk.text));
  Next(link->to);
  Mark(o, QuestMarkPassed);
}

void questionStep(questButton& o) {
  questQuestionRecord& q = o.question;
  // The first call shows the question and returns with awaitingReply set; the reply button's
  // action calls again for the same object, and that call skips this block and handles the answer.
  if (!questTestState.awaitingReply) {
    if (!q.question.is()) return Error(u"This quest contains a question object without a question.");
    if (!q.shortReply[0].is()) return Error(u"This quest contains a question object without at least 1 reply.");
    // Only the totals are compared: two filled replies need two links. Whether a reply's own
    // outlet is linked is found out when that reply is chosen.
    Int replies = 0;
    for (const Str& r : q.shortReply) replies += r.is();
    if (LinksFrom(o) != replies)
      return Error(u"This quest contains a question werein the number of replies is not equal to the number of connected outlets.");
    questTestWindow.setText(Speaker(q.npc, u"asks") + expandPlayerName(q.question));
    CurrentQuestion = &o;
    for (Int i = 0; i < 3; i++) {
      if (!q.shortReply[i].is()) {
        Hide(i);
        continue;
      }
      // The button carries i + 1. Pressing the second one stores 2, which becomes index 1 below,
      // and that index picks both the reply text and the outlet.
      Offer(i, expandPlayerName(q.shortReply[i]),
            [](Ptr reply) {
              questTestState.chosenReply = Int(reinterpret_cast<intptr_t>(reply));
              if (CurrentQuestion) questionStep(*CurrentQuestion);
            },
            reinterpret_cast<Ptr>(intptr_t(i + 1)));
    }
    questTestState.awaitingReply = true;
    return;
  }
  questTestState.awaitingReply = false;
  // The clamp keeps the index within 0..2, the size of the reply arrays.
  Int reply = Mid(questTestState.chosenReply, 1, 3) - 1;
  // A reply without a long text is answered with its short one.
  questTestWindow.setText(expandPlayerName(q.longReply[reply].is() ? q.longReply[reply] : q.shortReply[reply]));
  questLink* link = LinkOn(o, reply);
  if (!link) return Error(u"The selected reply does not link to an object.");
  Next(link->to);
  Mark(o, QuestMarkPassed);
}

void randomStep(questButton& o) {
  if (LinksFrom(o) < 2) return Error(u"A random object should have at least 2 child connections.");
  questTestWindow.setText(
      u"At this point the computer chooses a random option. For testing purposes, you can make that choice yourself.");
  CChar* labels[3] = {u"Choice 1", u"Choice 2", u"Choice 3"};
  // Choices keep their outlet's place: links on outlets 0 and 2 give "Choice 1" and "Choice 3"
  // with the middle button hidden.
  for (Int i = 0; i < 3; i++) {
    Hide(i);
    if (questLink* link = LinkOn(o, i)) Offer(i, labels[i], StepAction, link->to);
  }
  // Passed as soon as the choice is offered, whichever branch is taken; the objects behind the
  // other branches need runs of their own.
  Mark(o, QuestMarkPassed);
}

// The go, clear and create parts count only for a positional goal. Creating 3 of item 17 reads
// "player has to create 3 objects with ID 17 near position" and the coordinates; an amount below 2
// takes the singular.
Str objective(const questGoalRecord& g) {
  Str t = u"Objective: \n";
  if (g.positional) {
    if (g.go) t += Str(u"player has to near position ") + Position(g.position);
    if (g.clear) t += Str(u"player has to clear the area at position ") + Position(g.position);
    if (g.create)
      t += Str(u"player has to create ") + Number(g.createAmount) +
           (g.createAmount < 2 ? u" object with ID " : u" objects with ID ") + Number(g.createItem) + u" near position " +
           Position(g.position);
  }
  if (g.gather)
    t += Str(u"player has to gather ") + Number(g.gatherAmount) +
         (g.gatherAmount < 2 ? u" object with ID" : u" objects with ID ") + Number(g.gatherItem);
  return t;
}

void goalStep(questButton& o) {
  const questGoalRecord& g = o.goal;
  if (g.positional) {
    // A position of exactly zero on all three axes is taken as not set.
    if (g.position.x == 0 && g.position.y == 0 && g.position.z == 0)
      return Error(u"A positional goal must include a position different from zero.");
    if (!g.go && !g.create && !g.clear) return Error(u"A positional goal has no suboption selected.");
    if (g.create) {
      if (!g.createItem) return Error(u"A positional goal to create an item doesn't have an item ID.");
      if (!g.createAmount) return Error(u"A positional goal to create an item must set an amount.");
    }
  }
  if (g.gather) {
    if (!g.gatherItem) return Error(u"This goal includes an incorrect item ID.");
    if (!g.gatherAmount) return Error(u"This goal includes an incorrect amount.");
  }
  if (!g.description.is()) return Error(u"This goal does not have a description.");
  questLink* link = nullptr;
  // No link and several links share one message; past this line link is the single one.
  if (LinksFrom(o, &link) != 1) return Error(u"This goal should have exactly one child object.");
  questTestWindow.setText(objective(g));
  Next(link->to);
  questTestState.awaitingReply = false;
}

void endStep(questButton& o) {
  questTestWindow.setText(u"\nEnd of story reached.");
  Hide(0);
  Hide(1);
  questLink* link = nullptr;
  // An end object may still have a link, and then the walk continues along the last one found.
  if (LinksFrom(o, &link)) Offer(2, u"Next", StepAction, link->to);
  else Offer(2, u"Close", CloseAction, nullptr);
  // Marked before the scan below, which includes this object.
  Mark(o, QuestMarkPassed);
  Bool all = true;
  // One object in another colour is enough to leave the button alone. A question whose two replies
  // lead to separate talk objects therefore needs two runs, the marks of the first still counting
  // in the second.
  for (Int i = 0; i < Canvas().objectCount() && all; i++) all = Passed(*Canvas().object(i));
  if (all && !questEditor.readOnly && questEditor.deployButton) questEditor.deployButton->show();
}

} // namespace gui::questTest
