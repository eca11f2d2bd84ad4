#pragma once
// The quest editor's test run: the "test" button checks the quest graph
// and then walks it in a small window beside the editor the way a player
// meets it. Each object shows its text, a question offers its replies, a
// random object lets the tester pick the branch, an end object ends the
// story. The object shown is marked red on the canvas, each one that
// passed green; marks stay between runs (until the object goes), so the
// branches of a quest are covered by several runs. The deploy button shows
// at the end of the run after which every object carries the green mark.
// A rule that fails stops the run with its message and a "Close" button.
//
// Rules, in the order they are checked:
//   entry   exactly one start object; a name confirmed unique
//   graph   no loop reachable from the start; an outlet with at most one
//           link; every object but an end has a link out
//   steps   start: a quest giver, exactly one link; talk: a text, exactly
//           one link; question: a question, a first reply, as many links
//           as replies, the chosen reply linked; random: two links or
//           more; goal: its options complete, a description, one link

#include "core/mem_c.h"
#include "game/windows/game_window.h"
#include "game/windows/quest_stream.h"
#include "gui/button.h"
#include "gui/region.h"
#include "gui/text.h"
#include "math/color.h"

namespace gui::quest {
class questButton;
}

struct questTestStateClass {
  ZR::Bool awaitingReply = false;  // a question waits for its reply
  ZR::Int chosenReply = 0;         // 1..3, the reply button pressed
};
extern questTestStateClass questTestState;

// True when a path from object leads back to an object already on path
// (ids); path comes back as it went in.
ZR::Bool questHasLoop(gui::quest::questButton* object, ZR::Memc<ZR::Int>& path);

namespace gui {

struct questTestWindowClass : gameWindow {
  ZR::Region* textRegion = nullptr;
  ZR::Text* text = nullptr;
  ZR::Button* buttons[3] = {nullptr, nullptr, nullptr};

  void create();
  void release();
  void open();  // beside the editor; the editor's input locked
  void close();
  void showError(const ZR::Str& text);
  void setText(const ZR::Str& text);
};
extern questTestWindowClass questTestWindow;

namespace questTest {
void onTest();  // the editor's "test" button: the entry checks, then run
void run();
void step(quest::questButton* object);
void startStep(quest::questButton& object);
void endStep(quest::questButton& object);
void talkStep(quest::questButton& object);
void questionStep(quest::questButton& object);
void goalStep(quest::questButton& object);
void randomStep(quest::questButton& object);
// The goal's objective as the tester reads it.
ZR::Str objective(const questGoalRecord& goal);
} // namespace questTest

} // namespace gui

inline const ZR::Color QuestMarkShown{255, 0, 0, 255}, QuestMarkPassed{0, 255, 0, 255};
