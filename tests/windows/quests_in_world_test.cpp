// A quest made, deployed and played with the whole client in the world
// against the local world server, by a new player, through the mouse and
// the keyboard alone. In story mode the quest editor shows: a start, a
// talk, a question and two ends are dragged from the palette onto the
// canvas and linked outlet to inlet; the start's giver is the character
// clicked in the world, the texts are typed into the dialogs, and the name
// is the one the server confirms unique. The test run walks both replies
// of the question; the quest is saved and loaded back from the list, run
// again (a loaded quest starts without marks) and deployed. In explore mode
// the character then offers it: a double click starts the conversation
// (the white flash, the camera at the character's head), an answer is
// clicked and reaches the server, and the completed quest opens the
// feedback window, clear of the minimap's zoom buttons. Frames of the
// editor, the test run, the conversation and its end are saved as
// screenshots/game/QuestEditorInWorld.png, QuestTestInWorld.png,
// QuestDialogueInWorld.png and QuestCompletedInWorld.png.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/mouse.h"
#include "game/items/gizmo.h"
#include "game/items/npc_tables.h"
#include "game/items/world/npc.h"
#include "game/items/world/world_classes.h"
#include "game/windows/minimap.h"
#include "game/windows/popup.h"
#include "game/windows/quest_dialogs.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_runtime.h"
#include "game/windows/quest_validator.h"
#include "game/windows/world_menu.h"
#include "gui/gui.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "world/physics/physics.h"
#include "world_frame.h"
#include "world_harness.h"

namespace ZR {
namespace {

using gui::quest::questButton;
using ZR::Test::ServerOptions;

std::string Utf8(const Str& s) { return s.length() ? std::string(Str8(s)()) : std::string(); }

class QuestsInWorld : public GameTest::InWorld {
 protected:
  QuestsInWorld() { W = 800, H = 600; }  // the editor and a dialog side by side

  // The renderer made as in the other in-world tests that draw the world
  // (its seams, scene and post stages), for the screenshots.
  void SetUp() override {
    questTestState = questTestStateClass();
    GameTest::ForgetLoadedMeshes();
    InWorld::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GameTest::StartSceneRenderer());
  }
  void release() override {
    frame_.clear();
    Mouse.confine(nullptr);
    Mouse.cursor(nullptr, IntVec2(0, 0), false);
    InWorld::release();
    questTestState = questTestStateClass();
    GameTest::StopSceneRenderer();
  }

  // The screen as the game draws it (the world, then the windows), read
  // back from a target of the window's size and saved.
  void saveScreen(CChar8* name) {
    bind();
    Renderer.captureBegin(nullptr);
    GameDraw();
    frame_ = Renderer.captureEnd();
    ASSERT_TRUE(frame_);
    EXPECT_TRUE(SaveOpaqueScreenshot(*frame_(), "game", name));
  }
  RenderTargetPtr frame_;

  void settle(Int frames = 12) {
    for (Int i = 0; i < frames; i++) step();
  }
  IntVec2 at(const GuiObj& o) const { return pixel(o.screenRect().center()); }
  IntVec2 at(const Rect& r) const { return pixel(r.center()); }
  // The pointer there, pressed and let go, a frame each; then a few frames
  // for what it opens.
  void tap(const IntVec2& p) {
    move(p.x, p.y), step();
    button(true, p.x, p.y), step();
    button(false, p.x, p.y), step();
    settle(3);
  }
  void tap(const GuiObj& o) { tap(at(o)); }
  void doubleTap(const IntVec2& p) {
    move(p.x, p.y), step();
    for (Int i = 0; i < 2; i++) {
      button(true, p.x, p.y), step();
      button(false, p.x, p.y), step();
    }
    settle(3);
  }
  // Pressed at one place, moved over a few frames, let go at the other.
  void drag(const IntVec2& from, const IntVec2& to) {
    move(from.x, from.y), step();
    button(true, from.x, from.y), step();
    for (Int i = 1; i <= 4; i++) move(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4), step();
    button(false, to.x, to.y), step();
    step();
  }
  void typeInto(const GuiObj& field, CChar8* text) {
    tap(field);
    type(text);
    step();
  }

  // The palette's icon dragged onto the canvas, its object's top-left
  // corner let go at (x, y) of the canvas's size from its top-left corner.
  questButton& dragIn(ZR::GuiImage* icon, Flt x, Flt y) {
    gui::quest::questEditRegion& canvas = gui::questEditor.canvas;
    Int before = canvas.objectCount();
    Rect c = canvas.clientScreenRect();
    drag(at(*icon), pixel(Vec2(c.min.x + c.w() * x, c.max.y - c.h() * y)));
    EXPECT_EQ(canvas.objectCount(), before + 1);
    return *canvas.object(canvas.objectCount() - 1);
  }
  void link(questButton& from, Int outlet, questButton& to) {
    Int before = gui::questEditor.canvas.links.elms();
    drag(at(from.connectorScreenRect(true, outlet)), at(to.connectorScreenRect(false, 0)));
    EXPECT_EQ(gui::questEditor.canvas.links.elms(), before + 1);
  }
  void openDialog(questButton& o) { doubleTap(at(o)); }

  // The test run from the editor's button down the question's reply (0 or
  // 1) to its end: each step's text as the tester reads it.
  std::vector<std::string> testRun(Int reply) {
    std::vector<std::string> texts;
    gui::questTestWindowClass& w = gui::questTestWindow;
    tap(*gui::questEditor.testButton);
    for (Int i = 0; i < 8; i++) {
      texts.push_back(Utf8(w.text->text));
      Bool end = texts.back() == "\nEnd of story reached.";
      if (w.buttons[0]->visible()) tap(*w.buttons[reply]);
      else tap(*w.buttons[2]);  // Next, or Close at the end
      if (end) break;
    }
    settle(10);
    EXPECT_FALSE(w.isVisible());
    return texts;
  }

  static object::world::npc* Npc(Int id) {
    for (Int i = 0; i < npcs.elms(); i++)
      if (npcs.map[i].id == id) return &npcs.map[i];
    return nullptr;
  }
  // The local player at an offset from the character, looking along dir,
  // its head tilted by pitch.
  void stand(object::world::npc& n, const Vec& offset, const Vec2& dir, Flt pitch = 0) {
    Vec at = n.pos() + offset;
    avatar::localPlayer()->pos(Vec(at.x, avatar::localPlayer()->pos().y, at.z));
    face(dir);
    avatar::localPlayer()->pitch = pitch;
    settle(20);
  }
};

TEST_F(QuestsInWorld, AQuestMadeInStoryModeIsDeployedAndPlayedInExploreMode) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  firstPerson();  // clicks on what stands before the avatar
  gui::questEditorClass& editor = gui::questEditor;
  ASSERT_TRUE(editor.window);
  object::world::npc* giver = Npc(1);
  ASSERT_TRUE(giver) << "the content's character";
  std::string giver_name = Utf8(npcTable::get(1)->name);
  ASSERT_FALSE(giver_name.empty());

  // Story mode (the world menu's story action; its button stays hidden).
  gui::worldMenu.selectStory();
  settle(20);
  ASSERT_TRUE(editor.isVisible());
  ASSERT_TRUE(editor.shownFlag);

  // The name, confirmed unique by the server 2 s after the first keystroke.
  typeInto(*editor.nameLine, "Lost lamp");
  EXPECT_EQ(editor.nameState, gui::questNamePending);
  ASSERT_TRUE(until([&] { return editor.nameState == gui::questNameUnique; }, 80)) << server().log();

  // Five objects from the palette, linked outlet to inlet.
  questButton& start = dragIn(editor.startIcon, 0.05f, 0.05f);
  questButton& talk = dragIn(editor.talkIcon, 0.3f, 0.05f);
  questButton& question = dragIn(editor.questionIcon, 0.55f, 0.05f);
  questButton& yes = dragIn(editor.endIcon, 0.4f, 0.6f);
  questButton& no = dragIn(editor.endIcon, 0.75f, 0.6f);
  EXPECT_EQ(start.type, questStart);
  EXPECT_EQ(talk.type, questTalk);
  EXPECT_EQ(question.type, questQuestion);
  EXPECT_EQ(yes.type, questEnd);
  link(start, 0, talk);
  link(talk, 0, question);
  link(question, 0, yes);
  link(question, 1, no);
  ASSERT_EQ(editor.canvas.links.elms(), 4);

  // The start: the giver clicked in the world while the target is on,
  // looked down on so that it shows above the editor's windows.
  stand(*giver, Vec(-2, 0, -7), Vec2(0.15f, 1), -0.3f);
  openDialog(start);
  gui::questStartDialogClass& sd = gui::questStartDialog;
  ASSERT_TRUE(sd.isVisible());
  typeInto(*sd.completedText, "Thank you, @!");
  tap(*sd.target);
  ASSERT_TRUE(sd.targeting);
  doubleTap(npcPixel(*giver));
  EXPECT_FALSE(sd.targeting);
  EXPECT_EQ(Utf8(sd.npcName->text), giver_name);
  tap(*sd.ok);
  EXPECT_EQ(start.start.questGiver, 1);
  EXPECT_EQ(Utf8(start.start.completedText), "Thank you, @!");

  // The talk and the question, typed.
  openDialog(talk);
  ASSERT_TRUE(gui::questTalkDialog.isVisible());
  typeInto(gui::questTalkDialog.text, "Hello @.");
  press(Byte(KB_ENTER));
  type("My lamp went out.");
  step();
  tap(*gui::questTalkDialog.ok);
  EXPECT_EQ(Utf8(talk.talk.text), "Hello @.\nMy lamp went out.");
  EXPECT_EQ(talk.talk.npc, -1);

  openDialog(question);
  gui::questQuestionDialogClass& qd = gui::questQuestionDialog;
  ASSERT_TRUE(qd.isVisible());
  typeInto(qd.question, "Will you light it?");
  typeInto(*qd.shortReply[0], "Yes");
  typeInto(*qd.shortReply[1], "No");
  tap(*qd.ok);
  EXPECT_EQ(Utf8(question.question.question), "Will you light it?");
  EXPECT_EQ(Utf8(question.question.shortReply[1]), "No");
  EXPECT_EQ(question.outlets.elms(), 2);
  ASSERT_EQ(editor.canvas.links.elms(), 4);
  settle();
  move(W - 2, 2), step();
  saveScreen("QuestEditorInWorld");

  // The test run down both replies; the deploy button shows after the second.
  std::string quest_starts = "Quest starts at " + giver_name + "\n";
  EXPECT_EQ(testRun(0), (std::vector<std::string>{quest_starts, "Questgiver says: Hello Ann.\nMy lamp went out.",
                                                  "Questgiver asks: Will you light it?", "Yes",
                                                  "\nEnd of story reached."}));
  EXPECT_FALSE(editor.deployButton->visible());
  EXPECT_EQ(testRun(1).back(), "\nEnd of story reached.");
  EXPECT_TRUE(editor.deployButton->visible());

  // Saved on the way to the list, and loaded back from it.
  tap(*editor.loadButton);
  ASSERT_TRUE(server().waitLog("quest 1 \"Lost lamp\" saved")) << server().log();
  ASSERT_TRUE(until([] { return gui::questListWindow.rows.elms() == 1; }, 100)) << server().log();
  gui::questListWindowClass& list = gui::questListWindow;
  Rect rows = list.list.screenRect();
  tap(pixel(Vec2(rows.min.x + 0.1f, rows.max.y - list.list.headerHeight - list.list.elmHeight() / 2)));
  tap(*list.ok);
  ASSERT_TRUE(server().waitLog("quest 1 loaded")) << server().log();
  ASSERT_TRUE(until([&] { return editor.questId == 1; }, 100));
  ASSERT_EQ(editor.canvas.objectCount(), 5);
  EXPECT_EQ(editor.canvas.links.elms(), 4);
  EXPECT_EQ(editor.canvas.object(0)->start.questGiver, 1);
  EXPECT_FALSE(editor.readOnly);

  // A loaded quest is tested anew before it deploys.
  testRun(0);
  std::vector<std::string> run = testRun(1);
  ASSERT_GE(run.size(), 4u);
  EXPECT_EQ(run[3], "No");
  ASSERT_TRUE(editor.deployButton->visible());
  // The last frame of a run, shown again for the screenshot.
  tap(*editor.testButton);
  tap(*gui::questTestWindow.buttons[2]);
  tap(*gui::questTestWindow.buttons[2]);
  move(W - 2, 2), step();
  settle(6);
  EXPECT_EQ(Utf8(gui::questTestWindow.text->text), "Questgiver asks: Will you light it?");
  saveScreen("QuestTestInWorld");
  tap(*gui::questTestWindow.buttons[0]);
  tap(*gui::questTestWindow.buttons[2]);
  tap(*gui::questTestWindow.buttons[2]);
  settle(10);
  ASSERT_FALSE(gui::questTestWindow.isVisible());

  tap(*editor.deployButton);
  ASSERT_TRUE(gui::popups::okCancel.window->visible());
  tap(*gui::popups::okCancel.right);  // Ok
  ASSERT_TRUE(server().waitLog("quest 1 deployed at NPC 1")) << server().log();
  EXPECT_TRUE(editor.readOnly);
  ASSERT_TRUE(until([&] { return giver->quests.elms() == 1; }, 100));
  EXPECT_EQ(giver->quests[0].quest, 1u);
  EXPECT_EQ(giver->iconId, object::world::npc::OfferedIcon);

  // Explore mode: the editor goes; the character offers the quest, and a
  // double click from near it starts the conversation.
  press(Byte(KB_F1));
  settle(20);
  EXPECT_FALSE(editor.isVisible());
  stand(*giver, Vec(-0.8f, 0, -2), Vec2(0.2f, 1));
  OrientPos* head = giver->pose.findPoint("head");
  ASSERT_TRUE(head) << "the character has a head to look at";
  doubleTap(npcPixel(*giver));
  ASSERT_TRUE(server().waitLog("quest 1 at NPC 1: a talk")) << server().log();
  Byte flash = 0;
  ASSERT_TRUE(until([&] {
    flash = Max(flash, questRuntime.fadeColor.a);
    return questRuntime.conversationActive && !questRuntime.fading;
  }, 100));
  EXPECT_EQ(flash, 255) << "the screen flashed white";
  EXPECT_EQ(questRuntime.speaker, giver);
  // The camera glides from where it was; it reaches the head within the talk.
  EXPECT_TRUE(until([&] { return Dist(ActiveCamera.at, giver->pose.findPoint("head")->pos) < 0.05f; }, 40))
      << "the camera looks at the head";
  EXPECT_GT(Dist(ActiveCamera.matrix.pos, giver->pose.findPoint("head")->pos), 0.5f);

  // The talk runs out by itself; the question's answers show, and one is clicked.
  ASSERT_TRUE(until([] { return questRuntime.kind == questQuestion && questRuntime.answersShown; }, 400))
      << server().log();
  settle(10);
  saveScreen("QuestDialogueInWorld");
  ASSERT_TRUE(gui::questAnswerWindow.answers[0].visible());
  EXPECT_EQ(Utf8(gui::questAnswerWindow.answers[0].text), "Yes");
  tap(gui::questAnswerWindow.answers[0]);
  EXPECT_EQ(questRuntime.chosenAnswer, 0);
  ASSERT_TRUE(until([&] { return server().log().find("quest 1 at NPC 1: answer 0") != std::string::npos; }, 200))
      << server().log();

  // The giver's thanks, then the quest completed: the conversation ends
  // and the feedback window asks about the quest.
  ASSERT_TRUE(until([] { return gui::questFeedbackWindow.isVisible(); }, 400)) << server().log();
  EXPECT_EQ(gui::questFeedbackWindow.questId, 1);
  EXPECT_FALSE(questRuntime.conversationActive);
  EXPECT_NE(server().log().find("quest 1 at NPC 1: completed"), std::string::npos) << server().log();
  // It stands clear of the minimap, whose zoom buttons level with the
  // screen's middle still take a click.
  settle(20);
  saveScreen("QuestCompletedInWorld");
  ASSERT_TRUE(gui::minimap.isVisible());
  EXPECT_FALSE(Overlaps(gui::questFeedbackWindow.window->screenRect(), gui::minimap.window->screenRect()));
  for (Button* b : {gui::minimap.plus, gui::minimap.minus})
    EXPECT_EQ(GUI.objAt(b->screenRect().center()), b) << "the minimap's " << Utf8(b->text) << " is covered";
}

} // namespace
} // namespace ZR
