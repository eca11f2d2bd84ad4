#pragma once
// The quest object dialogs: a double-click on a start, talk or question
// object of the canvas opens its dialog beside the editor, where the player
// types the texts and picks the speaking character by clicking it in the
// world while the dialog's target button is on. Ok writes the dialog into
// the object's record and marks the quest changed; Cancel drops it. Long
// texts use the multi-line field. The goal dialog (loaded by its path) has
// an Ok that fills a goal record, but the editor places no goals, so
// nothing opens it.
//
// While a start, talk or question dialog shows, the editor holds its dialog
// lock: the canvas and the palette ignore the mouse.

#include "game/windows/game_window.h"
#include "game/windows/multiline_text.h"
#include "game/windows/quest_canvas.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/text.h"
#include "gui/text_line.h"

namespace gui {

// What every targeting dialog shares: the edited object, the NPC shown and
// stored, and whether its target button is on.
struct questNpcDialog : gameWindow {
  quest::questButton* edited = nullptr;
  ZR::Int selectedNpc = -1;
  ZR::Bool targeting = false;
  ZR::Button* target = nullptr;  // the toggle
  ZR::Text* npcName = nullptr;

  void place();             // beside the editor; the editor's dialog lock set; faded in
  void targetOff();         // the toggle off, targeting cleared
  void showNpc(ZR::Int npc);  // the name, or "not set"
  void releaseCommon();
};

struct questStartDialogClass : questNpcDialog {
  ZR::TextLine* completedText = nullptr;
  ZR::Button *ok = nullptr, *cancel = nullptr;
  void create();
  void release();
  void open(quest::questButton& object);
  void setNpc(ZR::Int npc);
  void onOk();
};

// The talk and question dialogs: a text region, and who speaks, the quest
// giver or the character picked (-1 stored for the giver).
struct questSpeakerDialog : questNpcDialog {
  ZR::Region* region = nullptr;
  ZR::CheckBox *questGiver = nullptr, *npc = nullptr;
  ZR::Button *ok = nullptr, *cancel = nullptr;
  virtual ~questSpeakerDialog() = default;
  virtual void onOk() = 0;
  void setNpc(ZR::Int npc);

 protected:
  void findSpeakerWidgets(ZR::CChar* region_name);  // and their clicks
  void releaseSpeaker();
  void showSpeaker(ZR::Int npc);  // the box checked and the name shown for a stored speaker
};

struct questTalkDialogClass : questSpeakerDialog {
  ZR::Text* textDisplay = nullptr;
  quest::hiddenTextLine text;
  void create();
  void release();
  void open(quest::questButton& object);
  void onOk() override;
};

struct questQuestionDialogClass : questSpeakerDialog {
  ZR::Text* questionDisplay = nullptr;
  quest::hiddenTextLine question;
  ZR::Region* replyRegion[3] = {};
  ZR::Text* replyDisplay[3] = {};
  quest::hiddenTextLine reply[3];  // the long replies
  ZR::TextLine* shortReply[3] = {};
  void create();
  void release();
  void open(quest::questButton& object);
  void onOk() override;
};

struct questGoalDialogClass : gameWindow {
  quest::questButton* edited = nullptr;
  ZR::Bool targeting = false;
  ZR::CheckBox *posOption = nullptr, *goOption = nullptr, *createOption = nullptr, *clearOption = nullptr,
               *gatherOption = nullptr;
  ZR::TextLine *posX = nullptr, *posY = nullptr, *posZ = nullptr, *createItem = nullptr, *createAmount = nullptr,
               *gatherItem = nullptr, *gatherAmount = nullptr, *complete = nullptr;
  ZR::Text* descriptionDisplay = nullptr;
  quest::hiddenTextLine description;
  ZR::Button *ok = nullptr, *cancel = nullptr, *target = nullptr;
  void create();
  void release();
  void onOk();
};

extern questStartDialogClass questStartDialog;
extern questTalkDialogClass questTalkDialog;
extern questQuestionDialogClass questQuestionDialog;
extern questGoalDialogClass questGoalDialog;

void OpenQuestDialog(quest::questButton& object);  // by its type; other types open nothing
ZR::Bool QuestDialogOpen();                         // the start, talk or question dialog shows
void QuestDialogsNpcClicked(ZR::Int npc);           // to each targeting dialog, in that order
ZR::Bool QuestDialogsTargeting();                   // the start, talk or question dialog waits for an NPC
void DrawQuestTargetLines();                        // from each targeting dialog's button to the pointer
void ReleaseQuestDialogs();

} // namespace gui
