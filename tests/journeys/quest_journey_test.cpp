// (d) A quest, as a new user meets it: the world server offers its demo
// quest at the character east of the spawn; the player turns and walks up
// to it by held keys, double-clicks it, listens, answers, and sees the
// feedback window once the quest is completed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "journey.h"

namespace Journey {
namespace {

// The quest giver's mark: the yellow dot over the head of a character that
// offers a quest (softened by the depth of field: a pale yellow). The
// windows and the minimap are left out. The player looks through its own
// eyes (F5), so no avatar (in a colour that may be a yellow) is in the way.
struct Mark {
  int n = 0, x = 0, y = 0, size = 0;  // pixels, centre, height
};
Mark FindMark(const Shot& s) {
  Mark m;
  long sx = 0, sy = 0;
  int top = 600, bottom = -1;
  for (int y = 60; y < 560; y++)
    for (int x = 0; x < 800; x++) {
      if (x >= 500 && y < 270) continue;  // the minimap and the time
      if (x < 392 && y >= 410) continue;  // the chat
      const std::uint8_t* p = s.at(x, y);
      if (p[0] < 170 || std::min(p[0], p[1]) - p[2] < 80) continue;
      m.n++, sx += x, sy += y;
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (m.n) m.x = int(sx / m.n), m.y = int(sy / m.n), m.size = bottom - top + 1;
  return m;
}

class QuestJourney : public NewUser {};

// Disabled: everything up to the giver works in every run (the offer reaches
// the client once its world is loaded, its mark shows over the character,
// the player turns to it and walks up to it, the character lights up under
// the pointer within reach), but the double click on it has not yet opened
// the conversation, even from right beside it and with the second press
// held past a frame (nothing reaches the server); cause not yet found. The turns are coarse: a key held at a few frames a
// second turns by whole frames, and a short hold may not be seen at all.
TEST_F(QuestJourney, DISABLED_ANewUserPlaysTheDemoQuestToItsFeedback) {
  enterAsNewUser({"--open-signup", "--demo-quest"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitServerLog("quest 1 \"Sounds of the plaza\" offered at NPC 1"));
  journey("quest", [&] {
    // Turned towards the giver's mark, walked up to it, the character
    // double-clicked below its mark until the giver speaks.
    // Through the avatar's own eyes: the way it looks is the way it walks.
    x->press("F5");
    bool talking = false, near = false;  // near: the mark was seen large last time
    for (int step = 0; step < 60 && !talking; step++) {
      XSession::sleep(1200);
      last = x->shot();
      Mark m = FindMark(last);
      std::printf("step %d: mark %d px at %d,%d size %d\n", step, m.n, m.x, m.y, m.size);
      std::fflush(stdout);
      if (step < 12) keep("quest_step_" + std::to_string(step));
      // E turns the view right, Q left, by whole frames at a few frames a
      // second: short taps, and only to keep the mark well in view. The
      // player enters facing north, the giver east of it.
      if (m.n < 3) {
        // Lost while near: walked past its mark, which is then above the
        // view; a step back shows it again.
        x->hold(near ? "s" : "e", near ? 300 : 200);
        continue;
      }
      near = m.size >= 10;
      if (m.size >= 10) {
        // Near enough to tell: a double click on the character's head, below its mark.
        const int cx = m.x, cy = std::min(m.y + 3 * m.size, 540);  // its head
        size_t from = serverLog().size();
        x->doubleClick(cx, cy);
        for (int i = 0; i < 10 && !talking; i++) {
          XSession::sleep(500);
          talking = serverLog().find("quest 1 at NPC 1: a talk", from) != std::string::npos;
        }
        std::printf("double-click at %d,%d: %s\n", cx, cy, talking ? "talking" : "nothing");
        if (talking) break;
      }
      if (m.x < 180 || m.x > 620) x->hold(m.x < 180 ? "q" : "e", 150);
      else x->hold("w", near ? 500 : 800);
    }
    ASSERT_TRUE(talking) << "the giver never spoke";
    XSession::sleep(3000);
    last = x->shot();
    keep("quest_offer");
    // The question, then its answers: "Yes" on the answer window's first
    // row. Either answer completes the quest.
    ASSERT_TRUE(waitServerLog("quest 1 at NPC 1: a question", 120));
    XSession::sleep(6000);
    last = x->shot();
    keep("quest_question");
    ASSERT_TRUE(clickUntil(406, 297, "an answer", [&] { return serverLog().find("quest 1 at NPC 1: answer") != std::string::npos; }, 120));
    EXPECT_NE(serverLog().find("quest 1 at NPC 1: answer 0"), std::string::npos) << "\"Yes\" clicked";
    ASSERT_TRUE(waitServerLog("quest 1 at NPC 1: completed", 120));
    XSession::sleep(8000);
    last = x->shot();
    keep("quest_feedback");
  });
}

} // namespace
} // namespace Journey
