// The quest editor's side of the game shell's seam: created and released
// with the other windows, updated after the notice each frame, its target
// lines drawn after what the windows draw, the world server's quest list,
// quest and name-check replies handed to it, and its requests sent on the
// world-server link.

#include "game/client/game_hooks.h"
#include "game/client/net_records.h"
#include "game/client/net_senders.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_log.h"
#include "game/windows/quest_runtime.h"
#include "game/windows/quest_validator.h"
#include "game/items/world/npc.h"
#include "game/windows/world_screen_seams.h"
#include "game/windows/windows_wiring.h"

using namespace ZR;

namespace {

// What the other windows put in the shared per-frame hooks before us.
void (*CreateBefore)() = nullptr;
void (*DeleteBefore)() = nullptr;
void (*LateUpdateBefore)() = nullptr;
void (*DrawBefore)() = nullptr;

void CreateAll() {
  if (CreateBefore) CreateBefore();
  gui::questEditor.create();
  gui::questTestWindow.create();
  questRuntime.createWindows();
  gui::npcQuestWindow.create();
  gui::questLog.create();
}
void DeleteAll() {
  gui::questLog.release();
  gui::npcQuestWindow.release();
  questRuntime.releaseWindows();
  questRuntime.reset();
  gui::questTestWindow.release();
  gui::questEditor.release();
  if (DeleteBefore) DeleteBefore();
}
void LateUpdate() {
  if (LateUpdateBefore) LateUpdateBefore();
  gui::questEditor.update();
}
void Draw() {
  if (DrawBefore) DrawBefore();
  gui::questEditor.drawTargetLines();
  questRuntime.draw();
}

} // namespace

// Wiring twice keeps one link in each chain.
void WireQuestWindows() {
  if (GameWindows.createAll != CreateAll) CreateBefore = GameWindows.createAll, GameWindows.createAll = CreateAll;
  if (GameWindows.deleteAll != DeleteAll) DeleteBefore = GameWindows.deleteAll, GameWindows.deleteAll = DeleteAll;
  if (GameWindows.lateUpdate != LateUpdate) LateUpdateBefore = GameWindows.lateUpdate, GameWindows.lateUpdate = LateUpdate;
  if (GameWindows.draw != Draw) DrawBefore = GameWindows.draw, GameWindows.draw = Draw;
  GameWindows.questList = [](const questName* rows, Int count) { gui::questListWindow.setRows(rows, count); };
  GameWindows.questEditorLoad = [](File& quest) { gui::questEditor.onQuestData(quest); };
  GameWindows.questNameChecked = [](const Str& name, Bool free) { gui::questEditor.onNameCheck(name, free); };
  GameWindows.questEditorShown = [] { return gui::questEditor.shownFlag; };

  GameWindows.questDialogue = [](File& m) { questRuntime.onDialogue(m); };
  GameWindows.questRuntimeClose = [](Bool completed) { questRuntime.endDialogue(completed); };
  GameWindows.questLogEntry = [](File& m) { gui::questLog.setEntry(m); };
  GameWindows.questLogRemove = [](UInt quest) { gui::questLog.removeEntry(Int(quest)); };
  GameWindows.questUpdate = [] { questRuntime.update(); };
  GameWindows.questDialogueRuns = [] { return questRuntime.conversationActive; };
  GameWindows.npcQuests = QuestNpcClicked;
  GameWindows.questNpcPicking = [] { return gui::questEditor.pickingNpc(); };
  questRuntimeNet.interact = sendQuestInteract;
  questRuntimeNet.answer = sendQuestAnswer;

  questEditorNet.list = sendQuestList;
  questEditorNet.load = sendQuestLoad;
  questEditorNet.save = sendQuestSave;
  questEditorNet.nameCheck = sendQuestNameCheck;
  questEditorNet.remove = sendQuestDelete;
  questEditorNet.deploy = sendQuestDeploy;
  questEditorNet.test = gui::questTest::onTest;
  questEditorNet.menuShown = [] { return GameWindows.menuShown && GameWindows.menuShown(); };
  // The in-game menu's "Exit Game" saves what the editor holds first.
  gui::QuestEditorSeam.needsSaving = [] { return gui::questEditor.needsSaving(); };
  gui::QuestEditorSeam.save = [] { return gui::questEditor.save(); };
}

void UnwireQuestWindows() {
  questEditorNet = questEditorNetHook();
  questRuntimeNet = questRuntimeNetHook();
  gui::QuestEditorSeam = gui::questEditorSeam();
  CreateBefore = DeleteBefore = LateUpdateBefore = DrawBefore = nullptr;
}
