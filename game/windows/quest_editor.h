#pragma once
// The quest editor: a window at the bottom-left corner of the screen with a
// palette of five object icons to drag onto the canvas, a name field whose
// uniqueness the world server confirms, and the buttons load, clear, test,
// deploy, usage and delete. It saves the quest to the server as the quest
// stream and loads quests back from the server's list; a deployed quest
// opens read-only. The small windows it owns: the quest list, the usage
// help, the feedback window (shown after a completed quest), and the
// random and reward windows, which are made but nothing opens.
//
// The name: a change makes a check due; one `questNameCheck` goes 2 s after
// the change that made it due (typing on does not restart the wait). A
// reply counts only for the current name, letter case aside. A quest with a
// name confirmed unique may be saved; one with fewer than 2 objects never
// needs saving.
//
// Two mended rules: deploy of a quest the server never gave an id (-1, a
// quest saved but not loaded since) sends nothing and asks the player to
// load it from the list first, since the server can deploy only a stored id;
// delete clears the editor itself, so the quest just deleted is not saved
// again on the way.
//
// Sends go through `questEditorNet` (filled by the windows' wiring with the
// world-server link; tests put doubles there).

#include "game/client/net_records.h"
#include "game/windows/game_window.h"
#include "game/windows/quest_canvas.h"
#include "gui/button.h"
#include "gui/gui_image.h"
#include "gui/list.h"
#include "gui/text_line.h"

struct questEditorNetHook {
  void (*list)() = nullptr;
  void (*load)(ZR::UInt quest) = nullptr;
  void (*save)(ZR::File& stream) = nullptr;  // the stream after the sub-id
  void (*nameCheck)(const ZR::Str& name) = nullptr;
  void (*remove)(ZR::UInt quest) = nullptr;
  void (*deploy)(ZR::UInt quest) = nullptr;
  void (*test)() = nullptr;                  // the test run, when one is built
  ZR::Bool (*menuShown)() = nullptr;         // the in-game menu holds the input
};
extern questEditorNetHook questEditorNet;

namespace gui {

// The name field's states, each with its image.
enum questNameState : ZR::Int { questNameEmpty, questNamePending, questNameUnique, questNameTaken };

struct questEditorClass : gameWindow {
  ZR::Region* editRegion = nullptr;  // the file's region: only its set-up is used
  quest::questEditRegion canvas;
  ZR::GuiImage *startIcon = nullptr, *endIcon = nullptr, *talkIcon = nullptr, *questionIcon = nullptr,
               *randomIcon = nullptr;
  ZR::Int paletteDrag = 0;  // 0 none, 1 start, 2 end, 3 talk, 4 question, 5 random
  ZR::Bool objectDragging = false;
  ZR::Bool dialogLock = false;  // a quest dialog or the list is open: the editor ignores input
  ZR::Button* usageButton = nullptr;
  ZR::Str name;
  ZR::Bool nameCheckPending = false;
  ZR::Flt nameCheckTimer = 0;
  ZR::Int questId = -1;
  ZR::Bool changed = false;
  ZR::Bool readOnly = false;
  ZR::Button *clearButton = nullptr, *deleteButton = nullptr, *loadButton = nullptr, *testButton = nullptr,
             *deployButton = nullptr;
  ZR::TextLine* nameLine = nullptr;
  ZR::GuiImage* nameImage = nullptr;  // shows `nameState`
  ZR::Int nameState = questNamePending;
  ZR::Bool paletteDragActive = false;
  ZR::Bool shownFlag = false;  // the game's questEditorOpen

  void create();
  void release();
  void show();
  void hide();
  void placeWindow();  // bottom-left corner of the screen
  ZR::Bool save();     // false: not savable (no name, or not confirmed unique); nothing sent
  ZR::Bool needsSaving() const;
  void clear();
  void onQuestData(ZR::File& f);
  void onNameCheck(const ZR::Str& name, ZR::Bool unique);
  void onNpcClicked(ZR::Int npc);
  ZR::Bool pickingNpc() const;  // shown, and one of its dialogs waits for a clicked NPC
  void drawTargetLines();
  void update();
  void markChanged();  // an object, link or text changed: deploy hidden

  // The buttons' actions.
  void onLoad();
  void onClear();
  void onTest();
  void onDeploy();
  void onDelete();
  void onNameChanged();

  void setNameState(ZR::Int state);
  ZR::Bool savable() const;  // read-only, unchanged or under 2 objects, or saved now
};
extern questEditorClass questEditor;

struct questListWindowClass : gameWindow {
  ZR::Region* listRegion = nullptr;
  ZR::Button *cancel = nullptr, *ok = nullptr;
  ZR::List<questName> list;
  ZR::Memc<questName> rows;

  void create();
  void release();
  void open();   // asks the server for the list and shows beside the editor
  void onOk();   // loads the selected row
  void setRows(const questName* rows, ZR::Int count);
};
extern questListWindowClass questListWindow;

// The windows that own only their buttons.
struct questUsageWindowClass : gameWindow {
  void create();
  void release();
  void open();  // centred
};
struct questFeedbackWindowClass : gameWindow {
  ZR::Int questId = -1;
  void create();
  void release();
  void open(ZR::Int quest);
};
struct questRandomWindowClass : gameWindow {
  void create();
  void release();
};
struct questRewardWindowClass : gameWindow {
  ZR::TextLine* scraps = nullptr;
  void create();
  void release();
};
extern questUsageWindowClass questUsageWindow;
extern questFeedbackWindowClass questFeedbackWindow;
extern questRandomWindowClass questRandomWindow;
extern questRewardWindowClass questRewardWindow;

} // namespace gui
