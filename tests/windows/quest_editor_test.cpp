// The quest editor on the game's content, driven by SDL events and the
// driven clock: each of its windows opened, seen and closed; the name check
// sent once, 2 s after the first keystroke, with stale answers ignored and
// letter case aside; load, clear, deploy and delete as the player meets
// them; a saved quest that loads back; the object dialogs writing records.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/file.h"
#include "game/client/exit_request.h"
#include "game/client/game_hooks.h"
#include "game/client/net_records.h"
#include "game/items/npc_tables.h"
#include "game/items/world/npc.h"
#include "game/windows/popup.h"
#include "game/windows/quest_dialogs.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_runtime.h"
#include "game/windows/game_menu.h"
#include "game/windows/notice.h"
#include "game/windows/windows_wiring.h"
#include "game/windows/world_screen_seams.h"
#include "game_harness.h"

namespace ZR {
namespace {

using namespace gui;

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

// What the editor sent to the world server.
struct Sent {
  Int lists = 0;
  std::vector<UInt> loads, deletes, deploys;
  std::vector<std::string> nameChecks;
  std::vector<std::vector<Byte>> saves;
};
Sent Net;

class QuestEditor : public GameTest::Harness {
 protected:
  QuestEditor() { W = 800, H = 600; }
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Net = Sent();
    UnwireQuestWindows();
    GameWindows = GameWindowsHook();
    questEditorNet = questEditorNetHook();
    questEditorNet.list = [] { Net.lists++; };
    questEditorNet.load = [](UInt q) { Net.loads.push_back(q); };
    questEditorNet.remove = [](UInt q) { Net.deletes.push_back(q); };
    questEditorNet.deploy = [](UInt q) { Net.deploys.push_back(q); };
    questEditorNet.nameCheck = [](const Str& name) { Net.nameChecks.push_back(Utf8(name)); };
    questEditorNet.save = [](File& f) {
      std::vector<Byte> bytes(size_t(f.size()));
      f.pos(0);
      for (Byte& b : bytes) b = f.getByte();
      Net.saves.push_back(bytes);
    };
    popups::warning.create();
    popups::okCancel.create();
    questEditor.create();
    ASSERT_TRUE(questEditor.window);
    ASSERT_TRUE(questEditor.nameLine);
    questEditor.show();
    settle();
  }
  void release() override {
    questEditor.release();
    UnwireQuestWindows();
    GameWindows = GameWindowsHook();
    questEditorNet = questEditorNetHook();
    npcTable::map.del();
  }
  void afterGuiUpdate() override { questEditor.update(); }
  // The pointer off every window, so that no highlight differs.
  void away() {
    move(W - 2, 2);
    settle();
  }
  // Frames of 16 ms for that long: the clock takes an even pace (a single
  // long frame would count as a spike and be ignored).
  void wait(Flt seconds) { settleFrames(Int(seconds / 0.016f + 0.5f), 16); }
  void settle(Int frames = 20) { settleFrames(frames); }
  quest::questButton& place(Int type, Flt x, Flt y) {
    quest::questButton& o = questEditor.canvas.addObject(type);
    o.pos(Vec2(x, y));
    return o;
  }
  void typeName(CChar8* text) {
    clickOn(*questEditor.nameLine);
    type(text);
    frame();
  }
  void doubleClick(const GuiObj& obj) {
    IntVec2 p = pixel(obj.screenRect().center());
    move(p.x, p.y);
    frame();
    for (Int i = 0; i < 2; i++) {
      button(true, p.x, p.y);
      frame();
      button(false, p.x, p.y);
      frame();
    }
    settle();
  }
  // A quest as the server's load reply carries it.
  void loadReply(const questData& q) {
    File f;
    f.writeMem();
    q.write(f, true);
    f.pos(0);
    questEditor.onQuestData(f);
    settle();
  }
};

TEST_F(QuestEditor, EachWindowOpensShowsAndCloses) {
  quest::questButton& start = place(questStart, 0.1f, -0.05f);
  struct Case {
    CChar8* name;
    std::function<void()> open;
    std::function<Window*()> window;
    std::function<void()> close;
  } cases[] = {
      {"start dialog", [&] { OpenQuestDialog(start); }, [] { return questStartDialog.window; },
       [this] { clickOn(*questStartDialog.cancel); }},
      {"talk dialog", [&] { start.type = questTalk, OpenQuestDialog(start), start.type = questStart; },
       [] { return questTalkDialog.window; }, [this] { clickOn(*questTalkDialog.cancel); }},
      {"question dialog", [&] { start.type = questQuestion, OpenQuestDialog(start), start.type = questStart; },
       [] { return questQuestionDialog.window; }, [this] { clickOn(*questQuestionDialog.cancel); }},
      {"goal dialog", [] { questGoalDialog.show(); }, [] { return questGoalDialog.window; },
       [this] { clickOn(*questGoalDialog.cancel); }},
      {"list", [] { questListWindow.open(); }, [] { return questListWindow.window; },
       [this] { clickOn(*questListWindow.cancel); }},
      {"usage", [this] { clickOn(*questEditor.usageButton); }, [] { return questUsageWindow.window; },
       [this] { clickOn(*questUsageWindow.objs.find<Button>(u"close", GO_BUTTON)); }},
      {"feedback", [] { questFeedbackWindow.open(7); }, [] { return questFeedbackWindow.window; },
       [this] { clickOn(*questFeedbackWindow.objs.find<Button>(u"yes", GO_BUTTON)); }},
      {"random", [] { questRandomWindow.show(); }, [] { return questRandomWindow.window; },
       [this] { clickOn(*questRandomWindow.objs.find<Button>(u"ok", GO_BUTTON)); }},
      {"reward", [] { questRewardWindow.show(); }, [] { return questRewardWindow.window; },
       [this] { clickOn(*questRewardWindow.objs.find<Button>(u"cancel", GO_BUTTON)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* w = c.window();
    ASSERT_TRUE(w);
    settle();
    away();
    Memc<Color> without = pixels();
    c.open();
    away();
    EXPECT_TRUE(w->visible());
    Int shown = differing(without, pixels());
    EXPECT_GT(shown, 2000);
    c.close();
    away();
    EXPECT_FALSE(w->visible());
    // As before, but for the keyboard focus's outline on the editor's
    // button that opened it, or on the editor's window taking the focus back.
    EXPECT_LT(differing(without, pixels()), Min(1000, shown / 4));
  }
  // The editor itself, shown and hidden by the heads-up display's modes.
  questEditor.hide();
  settle();
  Memc<Color> without = pixels();
  questEditor.show();
  settle();
  EXPECT_TRUE(questEditor.shownFlag);
  EXPECT_GT(differing(without, pixels()), 5000);
  questEditor.hide();
  settle();
  EXPECT_FALSE(questEditor.shownFlag);
  EXPECT_EQ(differing(without, pixels()), 0);
}

TEST_F(QuestEditor, OneNameCheckTwoSecondsAfterTheFirstKeystroke) {
  typeName("Ab");  // the first keystroke's frame, then the second's
  wait(1.0f);
  type("c");  // typing on does not restart the wait
  wait(0.9f);
  EXPECT_TRUE(Net.nameChecks.empty());
  wait(0.2f);  // 2.1 s after the first keystroke
  ASSERT_EQ(Net.nameChecks.size(), 1u);
  EXPECT_EQ(Net.nameChecks[0], "Abc");
  wait(3);
  EXPECT_EQ(Net.nameChecks.size(), 1u);
  EXPECT_EQ(questEditor.nameState, questNamePending);

  questEditor.onNameCheck(u"Ab", true);  // an older name's answer
  EXPECT_EQ(questEditor.nameState, questNamePending);
  questEditor.onNameCheck(u"aBC", false);  // letter case aside, it is ours
  EXPECT_EQ(questEditor.nameState, questNameTaken);
  questEditor.onNameCheck(u"ABC", true);
  EXPECT_EQ(questEditor.nameState, questNameUnique);

  // A keystroke after the check starts the next wait.
  type("d");
  frame();
  EXPECT_EQ(questEditor.nameState, questNamePending);
  wait(2.1f);
  ASSERT_EQ(Net.nameChecks.size(), 2u);
  EXPECT_EQ(Net.nameChecks[1], "Abcd");
}

TEST_F(QuestEditor, NeedsSavingOnlyAnEditableChangedQuestOfTwoObjects) {
  struct Case {
    Int objects;
    Bool changed, readOnly, needs;
  } cases[] = {
      {2, true, false, true}, {1, true, false, false}, {0, true, false, false},
      {2, false, false, false}, {2, true, true, false}, {3, true, false, true},
  };
  for (const Case& c : cases) {
    questEditor.clear();
    for (Int i = 0; i < c.objects; i++) place(questTalk, 0.1f + 0.15f * i, -0.05f);
    questEditor.changed = c.changed;
    questEditor.readOnly = c.readOnly;
    EXPECT_EQ(questEditor.needsSaving(), c.needs) << c.objects << c.changed << c.readOnly;
  }
}

TEST_F(QuestEditor, LoadWithUnderTwoObjectsOpensTheListWithoutSaving) {
  place(questStart, 0.1f, -0.05f);
  questEditor.changed = true;  // unnamed, but one object is never saved
  clickOn(*questEditor.loadButton);
  settle();
  EXPECT_EQ(Net.lists, 1);
  EXPECT_TRUE(questListWindow.isVisible());
  EXPECT_TRUE(Net.saves.empty());
  EXPECT_FALSE(popups::warning.window->visible());

  // The server's rows, one picked: its quest is asked for.
  questName rows[2];
  rows[0].questID = 4, rows[0].name = u"First";
  rows[1].questID = 9, rows[1].name = u"Second", rows[1].deployed = true;
  questListWindow.setRows(rows, 2);
  EXPECT_EQ(Utf8(questListWindow.rows[1].deployedText), "yes");
  EXPECT_EQ(Utf8(questListWindow.rows[0].deployedText), "");
  questListWindow.list.cursor = 1;
  clickOn(*questListWindow.ok);
  settle();
  EXPECT_EQ(Net.loads, std::vector<UInt>{9});
  EXPECT_FALSE(questListWindow.isVisible());
  EXPECT_FALSE(questEditor.dialogLock);
}

TEST_F(QuestEditor, AnUnnamedChangedQuestRefusesToLoad) {
  place(questStart, 0.1f, -0.05f);
  place(questEnd, 0.3f, -0.05f);
  questEditor.changed = true;
  clickOn(*questEditor.loadButton);
  settle();
  EXPECT_EQ(Net.lists, 0);
  EXPECT_TRUE(popups::warning.window->visible());
  EXPECT_TRUE(Net.saves.empty());
  popups::warning.hide();
  settle();
}

TEST_F(QuestEditor, ASavedQuestLoadsBackAsItWas) {
  quest::questButton& s = place(questStart, 0.1f, -0.05f);
  s.start.questGiver = 12;
  quest::questButton& e = place(questEnd, 0.4f, -0.3f);
  questEditor.canvas.setLink(s, 0, e, 0);
  typeName("Walk");
  questEditor.onNameCheck(u"walk", true);
  ASSERT_TRUE(questEditor.save());
  ASSERT_EQ(Net.saves.size(), 1u);
  EXPECT_FALSE(questEditor.changed);

  File f(Net.saves[0].data(), Int(Net.saves[0].size()));
  questData saved;
  ASSERT_TRUE(saved.read(f, false));
  EXPECT_EQ(saved.id, -1);
  EXPECT_EQ(Utf8(saved.name), "Walk");
  saved.id = 31;
  questEditor.clear();
  loadReply(saved);
  EXPECT_EQ(questEditor.questId, 31);
  ASSERT_EQ(questEditor.canvas.objectCount(), 2);
  EXPECT_EQ(questEditor.canvas.object(0)->start.questGiver, 12);
  EXPECT_EQ(questEditor.canvas.links.elms(), 1);
  EXPECT_EQ(Utf8(questEditor.nameLine->text), "Walk");
  EXPECT_EQ(questEditor.nameState, questNameUnique);
  EXPECT_FALSE(questEditor.readOnly);
  shot("QuestEditor");
}

// Wired into the game, the editor answers the in-game menu's "Exit Game":
// a changed quest with a confirmed name is saved before the game ends.
TEST_F(QuestEditor, ExitGameSavesTheChangedQuestFirst) {
  WireGameWindows();
  auto save = [](File& f) { Net.saves.push_back(std::vector<Byte>(size_t(f.size()))); };
  questEditorNet.save = save;
  quest::questButton& s = place(questStart, 0.1f, -0.05f);
  quest::questButton& e = place(questEnd, 0.4f, -0.3f);
  questEditor.canvas.setLink(s, 0, e, 0);
  typeName("Walk");
  questEditor.onNameCheck(u"walk", true);
  ASSERT_TRUE(QuestEditorSeam.needsSaving && QuestEditorSeam.needsSaving());
  exitRequested = false;
  gameMenu.exitGame();
  EXPECT_TRUE(exitRequested);
  EXPECT_EQ(Net.saves.size(), 1u);
  EXPECT_FALSE(QuestEditorSeam.needsSaving());
  exitRequested = false;
  UnwireGameWindows();
  EXPECT_FALSE(QuestEditorSeam.needsSaving);
}

TEST_F(QuestEditor, ADamagedQuestClearsTheEditorWithAWarning) {
  place(questStart, 0.1f, -0.05f);
  questEditor.questId = 5;
  File f;
  f.writeMem();
  f.put(Int(3)), f.putStr(u"Bad"), f.putByte(0), f.put(UInt(0xFFFFFFFF));
  f.pos(0);
  questEditor.onQuestData(f);
  settle();
  EXPECT_EQ(questEditor.canvas.objectCount(), 0);
  EXPECT_EQ(questEditor.questId, -1);
  EXPECT_TRUE(popups::warning.window->visible());
  popups::warning.hide();
  settle();
}

TEST_F(QuestEditor, ADeployedQuestOpensReadOnly) {
  questData q;
  q.id = 8, q.name = u"Done", q.deployed = true;
  q.objects.New().type = questStart;
  loadReply(q);
  EXPECT_TRUE(questEditor.readOnly);
  EXPECT_TRUE(questEditor.nameLine->_disabled);
  EXPECT_TRUE(popups::warning.window->visible());
  EXPECT_FALSE(questEditor.needsSaving());
  EXPECT_TRUE(questEditor.save());  // nothing to save: true, nothing sent
  EXPECT_TRUE(Net.saves.empty());
  popups::warning.hide();
  settle();
}

TEST_F(QuestEditor, DeployOfAQuestWithoutAnIdIsRefused) {
  place(questStart, 0.1f, -0.05f);
  place(questEnd, 0.3f, -0.05f);
  questEditor.deployButton->show();
  clickOn(*questEditor.deployButton);
  settle();
  EXPECT_TRUE(Net.deploys.empty());
  EXPECT_FALSE(questEditor.readOnly);
  EXPECT_TRUE(popups::warning.window->visible());
  EXPECT_FALSE(popups::okCancel.window->visible());
  popups::warning.hide();
  settle();

  // With an id the player is asked, and Ok deploys it.
  questEditor.questId = 6;
  questEditor.deployButton->show();
  clickOn(*questEditor.deployButton);
  settle();
  ASSERT_TRUE(popups::okCancel.window->visible());
  clickOn(*popups::okCancel.right);  // Ok
  settle();
  EXPECT_EQ(Net.deploys, std::vector<UInt>{6});
  EXPECT_TRUE(questEditor.readOnly);
  EXPECT_TRUE(questEditor.nameLine->_disabled);
}

TEST_F(QuestEditor, DeleteOfAChangedQuestSendsNoSave) {
  questData q;
  q.id = 14, q.name = u"Gone";
  q.objects.New().type = questStart;
  q.objects.New().type = questEnd;
  loadReply(q);
  place(questTalk, 0.5f, -0.05f);
  questEditor.markChanged();
  ASSERT_TRUE(questEditor.needsSaving());
  clickOn(*questEditor.deleteButton);
  settle();
  EXPECT_EQ(Net.deletes, std::vector<UInt>{14});
  EXPECT_TRUE(Net.saves.empty());
  EXPECT_EQ(questEditor.canvas.objectCount(), 0);
  EXPECT_EQ(questEditor.questId, -1);
  EXPECT_FALSE(popups::okCancel.window->visible());
}

TEST_F(QuestEditor, TalkDialogShowsTheGiverAndStoresTheClickedCharacter) {
  npcTable::get(5)->name = u"Ada";
  quest::questButton& talk = place(questTalk, 0.1f, -0.05f);
  doubleClick(talk);
  ASSERT_TRUE(questTalkDialog.isVisible());
  EXPECT_TRUE(questEditor.dialogLock);
  EXPECT_TRUE(questTalkDialog.questGiver->on);
  EXPECT_FALSE(questTalkDialog.npc->on);
  EXPECT_EQ(Utf8(questTalkDialog.npcName->text), "");

  clickOn(*questTalkDialog.target);
  settle();
  EXPECT_TRUE(questTalkDialog.targeting);
  questEditor.onNpcClicked(5);
  EXPECT_FALSE(questTalkDialog.targeting);
  EXPECT_TRUE(questTalkDialog.npc->on);
  EXPECT_EQ(Utf8(questTalkDialog.npcName->text), "Ada");
  clickOn(*questTalkDialog.questGiver);  // shows the giver; the clicked character stays chosen
  settle();
  questTalkDialog.text.set(u"Hello\nthere", true);
  clickOn(*questTalkDialog.ok);
  settle();
  EXPECT_FALSE(questTalkDialog.isVisible());
  EXPECT_FALSE(questEditor.dialogLock);
  EXPECT_EQ(talk.talk.npc, 5);
  EXPECT_EQ(Utf8(talk.talk.text), "Hello\nthere");
  EXPECT_TRUE(questEditor.changed);
}

// The input hands a double-clicked NPC on through `npcQuests`: to the
// dialog that picks a speaker while one does (at any distance), else the
// NPC offers its quests (one quest starts at once), and with none a notice
// says it has nothing for the player.
std::vector<UInt> Interacted;

TEST_F(QuestEditor, AClickedNpcGoesToThePickingDialogElseOffersItsQuests) {
  npcTable::get(5)->name = u"Ada";
  Interacted.clear();
  object::world::npc ada;
  ada.id = 5;
  ada.quests.New() = npcQuest{12, 0, u"Lost cat"};
  WireQuestWindows();
  questRuntimeNet.interact = [](UInt, UInt quest, Byte) { Interacted.push_back(quest); };
  ASSERT_TRUE(GameWindows.npcQuests && GameWindows.questNpcPicking);

  quest::questButton& talk = place(questTalk, 0.1f, -0.05f);
  doubleClick(talk);
  ASSERT_TRUE(questTalkDialog.isVisible());
  EXPECT_FALSE(GameWindows.questNpcPicking());
  clickOn(*questTalkDialog.target);
  settle();
  EXPECT_TRUE(GameWindows.questNpcPicking());
  GameWindows.npcQuests(ada);
  EXPECT_TRUE(Interacted.empty());
  EXPECT_FALSE(questTalkDialog.targeting);
  EXPECT_EQ(Utf8(questTalkDialog.npcName->text), "Ada");
  EXPECT_FALSE(GameWindows.questNpcPicking());

  GameWindows.npcQuests(ada);  // nothing picks: the NPC's one quest starts
  EXPECT_EQ(Interacted, std::vector<UInt>{12});

  clickOn(*questTalkDialog.target);  // picking again, but the editor goes
  settle();
  ASSERT_TRUE(questTalkDialog.targeting);
  questEditor.hide();
  settle(40);
  EXPECT_FALSE(GameWindows.questNpcPicking());
  GameWindows.npcQuests(ada);
  EXPECT_EQ(Interacted, (std::vector<UInt>{12, 12}));

  ada.quests.clear();
  notice.showing = false;
  GameWindows.npcQuests(ada);
  EXPECT_EQ(Interacted, (std::vector<UInt>{12, 12})) << "the server was asked for nothing";
  EXPECT_TRUE(notice.showing);
  EXPECT_EQ(Utf8(notice.text), "Ada has no quest for you.");
  EXPECT_EQ(Utf8(NoQuestText(-1)), "This character has no quest for you.");
  notice.showing = false;
}

TEST_F(QuestEditor, QuestionOkWithoutAThirdReplyDropsTheThirdOutletsLink) {
  quest::questButton& q = place(questQuestion, 0.1f, -0.05f);
  quest::questButton& e = place(questEnd, 0.5f, -0.3f);
  q.setOutlets(3);
  questEditor.canvas.setLink(q, 2, e, 0);
  questEditor.canvas.setLink(q, 0, e, 0);
  OpenQuestDialog(q);
  settle();
  ASSERT_TRUE(questQuestionDialog.isVisible());
  questQuestionDialog.shortReply[0]->set(u"Yes", true);
  questQuestionDialog.shortReply[1]->set(u"No", true);
  questQuestionDialog.reply[0].set(u"Yes, I will.", true);
  clickOn(*questQuestionDialog.ok);
  settle();
  EXPECT_EQ(q.outlets.elms(), 2);
  ASSERT_EQ(questEditor.canvas.links.elms(), 1);
  EXPECT_EQ(Utf8(q.question.longReply[0]), "Yes, I will.");
  EXPECT_EQ(Utf8(q.question.shortReply[1]), "No");
  EXPECT_EQ(q.question.npc, -1);
}

} // namespace
} // namespace ZR
