#pragma once
// The quest dialogue runtime: while the player talks to a non-player
// character about a quest, the world server drives the conversation one
// step at a time (`questDialogue`, 16/11): a talk step (lines the character
// says, each shown for its length x 0.07 s), a question step (the question,
// then up to three answer buttons; the chosen answer's long reply, or its
// short one when the long one is empty, is said by the player) or a goal
// step (kept, and the conversation ends). The runtime answers with
// `questInteract` (the talk is over) and `questAnswer` (the answer chosen),
// and after each answer waits for the server's next step.
//
// A conversation flashes the screen white as it starts and as it ends. At
// full white the runtime takes the camera and the local avatar (or gives
// them back): the camera looks at the speaker's head from a spot found by a
// small sweep through the world, the avatar turns to the speaker.
//
// Two mended rules: the lines and the question's wait do not run while the
// opening flash still rises (they would run out under the white screen,
// unseen), and at full white a talk starts again from its first line.
//
// The speech and answer windows join the window stack's dialogue list, so
// the world's windows fade out during a conversation and come back after.
// `gui::npcQuestWindow` lists the quests a character offers (one quest
// starts at once).

#include "core/mem_l.h"
#include "core/time.h"
#include "core/util_vec.h"
#include "game/windows/game_window.h"
#include "game/windows/quest_stream.h"
#include "gui/button.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/text.h"
#include "math/color.h"
#include "math/matrix.h"

namespace ZR::Game {
class Chr;
class Obj;
} // namespace ZR::Game
namespace object::world {
class npc;
}
struct npcQuest;

// What the runtime sends to the world server; filled by the windows'
// wiring with the world-server link, by tests with doubles.
struct questRuntimeNetHook {
  void (*interact)(ZR::UInt npc, ZR::UInt quest, ZR::Byte what) = nullptr;  // 0 talk finished, 1 quest chosen
  void (*answer)(ZR::UInt npc, ZR::UInt quest, ZR::UInt reply) = nullptr;
};
extern questRuntimeNetHook questRuntimeNet;

// "@" in a quest text becomes the local player's name.
ZR::Str expandPlayerName(const ZR::Str& text);

constexpr ZR::Flt QuestSecondsPerChar = 0.07f;

struct questRuntimeClass {
  ZR::Color fadeColor{255, 255, 255, 0};  // its alpha is the white flash
  ZR::Int npcId = 0;
  ZR::Int questId = 0;
  ZR::Bool inDialogue = false;
  ZR::Memc<ZR::Str> lines;  // the talk text split at line breaks
  ZR::Int lineIndex = 0;
  ZR::Flt elapsed = 0;   // seconds the current text has been shown
  ZR::Flt duration = 0;  // seconds it stays: its length x 0.07
  ZR::Bool waitingForServer = false;
  ZR::Bool answersShown = false;
  ZR::Int chosenAnswer = -1;  // 0..2; -1 none
  ZR::Int kind = 0;           // 2 talk, 3 question, 4 goal
  questTalkRecord talk;
  questQuestionRecord question;
  questGoalRecord goal;  // the last goal step, kept
  ZR::Bool fading = false;  // the flash rises towards full white
  ZR::Flt fadeProgress = 0;
  ZR::Bool completed = false;
  ZR::Bool conversationActive = false;  // camera and avatar held
  ZR::Game::Chr* speaker = nullptr;
  ZR::Vec headPos{0, 0, 0};
  ZR::Matrix savedPlayerMatrix;
  ZR::Vec savedEye{0, 0, 0}, savedAt{0, 0, 0};
  ZR::VecInterpolator atInterp, eyeInterp;
  ZR::IntervalEstimator estimator;

  void createWindows();
  void releaseWindows();
  void reset();  // as the program starts, windows aside
  // The stay ended: a conversation still running ends, its windows hidden
  // (the characters it spoke with went with the world), then as reset.
  void endStay();

  void onDialogue(ZR::File& f);  // 16/11 after the sub-id
  void endDialogue(ZR::Bool completed);
  void update();
  void draw();

  void startTalk();
  void showQuestion();
  void setDialogue(ZR::Bool on);
  void onAnswer(ZR::Int answer);
  void faceSpeaker();
  void restoreCamera();
  void aimAtNpcHead();
  void aimAtPlayerHead();

 private:
  void updateFade(ZR::Flt dt);
  void turnPlayer(ZR::Flt dt);
  void aimAt(ZR::Game::Chr& chr);
  void showLine(ZR::Int index);
};
extern questRuntimeClass questRuntime;

namespace gui {

struct questSpeechWindowClass : gameWindow {
  ZR::Text* talk = nullptr;
  void create();
  void release();
  void show(const ZR::Str& text);
};
extern questSpeechWindowClass questSpeechWindow;

struct questAnswerWindowClass : gameWindow {
  ZR::Text* question = nullptr;
  ZR::GuiImage* ball = nullptr;
  ZR::Button answers[3];  // in place of the file's "answer1".."answer3" Texts

  void create();
  void release();
  void show(const questQuestionRecord& record);
  void showAnswers();
  void pulse();
  ZR::Bool fadingOut() const;
};
extern questAnswerWindowClass questAnswerWindow;

struct npcQuestWindowClass : gameWindow {
  ZR::Region* questRegion = nullptr;
  ZR::Button* tempButton = nullptr;
  ZR::Button* cancelButton = nullptr;
  struct questChoice : ZR::Button {
    ZR::UInt npc = 0, quest = 0;
  };
  ZR::Meml<questChoice> buttons;

  void create();
  void release();
  void open(const object::world::npc& npc);
  // The same from the NPC's id and its quests (the object's own fields).
  void open(ZR::Int npc, const ZR::Memc<npcQuest>& quests);
};
extern npcQuestWindowClass npcQuestWindow;

} // namespace gui

// A double-clicked NPC (the input's `npcQuests`): to the quest editor while
// one of its dialogs picks a giver or a speaker, else its quests are offered
// when it has any, and a notice says so when it has none (two characters
// look alike, and a click that does nothing reads as a fault). Anything but
// an NPC is ignored.
void QuestNpcClicked(ZR::Game::Obj& npc);
// "Lyn-ath-ae has no quest for you.": the notice for an NPC id with nothing to offer.
ZR::Str NoQuestText(ZR::Int npc);
