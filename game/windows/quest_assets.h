#pragma once
// The assets of the quest editor, its dialogs and small windows, by name:
// each id is the digest of a fixed name (`contentId`), made when asked. The
// goal dialog alone is loaded by its path in the archive.

#include "game/client/asset_ids.h"

namespace questAssets {

inline ZR::UID editorWindow() { return assetIds::contentId("quest/window/editor"); }
inline ZR::UID listWindow() { return assetIds::contentId("quest/window/list"); }
inline ZR::UID usageWindow() { return assetIds::contentId("quest/window/usage"); }
inline ZR::UID feedbackWindow() { return assetIds::contentId("quest/window/feedback"); }
inline ZR::UID randomWindow() { return assetIds::contentId("quest/window/random"); }
inline ZR::UID rewardWindow() { return assetIds::contentId("quest/window/reward"); }
inline ZR::UID startDialog() { return assetIds::contentId("quest/window/start"); }
inline ZR::UID talkDialog() { return assetIds::contentId("quest/window/talk"); }
inline ZR::UID questionDialog() { return assetIds::contentId("quest/window/question"); }
// The dialogue runtime's windows, the quest log and the test run.
inline ZR::UID speechWindow() { return assetIds::contentId("quest/window/speech"); }
inline ZR::UID answerWindow() { return assetIds::contentId("quest/window/answer"); }
inline ZR::UID npcQuestWindow() { return assetIds::contentId("quest/window/npcQuests"); }
inline ZR::UID logWindow() { return assetIds::contentId("quest/window/log"); }
inline ZR::UID testWindow() { return assetIds::contentId("quest/window/test"); }
inline ZR::UID answerBall() { return assetIds::contentId("quest/image/answerBall"); }
constexpr const char* GoalDialogPath = "gui/obj/questGoalDialog.gobj";

// The canvas's images in `gui::quest::questImage` order (start, end, talk,
// question, goal, random, connector, delete cursor); the name field's four
// states (empty, pending, unique, taken); the palette's drag cursors by
// palette item 1..5 (start, end, talk, question, random).
inline ZR::UID canvasImage(ZR::Int which) {
  static const char* const names[] = {"quest/image/start", "quest/image/end", "quest/image/talk", "quest/image/question",
                                      "quest/image/goal", "quest/image/random", "quest/image/connector",
                                      "quest/image/deleteCursor"};
  return which >= 0 && which < 8 ? assetIds::contentId(names[which]) : ZR::UID();
}
inline ZR::UID nameImage(ZR::Int state) {
  static const char* const names[] = {"quest/image/nameEmpty", "quest/image/namePending", "quest/image/nameUnique",
                                      "quest/image/nameTaken"};
  return state >= 0 && state < 4 ? assetIds::contentId(names[state]) : ZR::UID();
}
inline ZR::UID dragCursor(ZR::Int palette_item) {
  static const char* const names[] = {"quest/image/dragStart", "quest/image/dragEnd", "quest/image/dragTalk",
                                      "quest/image/dragQuestion", "quest/image/dragRandom"};
  return palette_item >= 1 && palette_item <= 5 ? assetIds::contentId(names[palette_item - 1]) : ZR::UID();
}

} // namespace questAssets
