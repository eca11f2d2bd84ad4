// (d) A quest, as a new user meets it: the world server offers its demo
// quest at the character east of the spawn; the player turns and walks up
// to it by held keys, double-clicks it, listens, answers, and sees the
// feedback window once the quest is completed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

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

// The answer window's rows as drawn: bands of the buttons' light blue at
// least 150 pixels wide and 12 to 40 rows high, top to bottom, each with
// the centre of its label's ink (the text's dark grey), its width, and how
// many buttons share the band (runs of at least 40 pixels on its top row,
// above the labels).
struct Row {
  int cx = 0, cy = 0, ink = 0, buttons = 0;
};
std::vector<Row> AnswerRows(const Shot& s) {
  std::vector<Row> rows;
  int top = -1;
  for (int y = 100; y <= 500; y++) {
    const bool band = s.count(150, y, 650, y + 1, 202, 223, 245, 14) >= 150;
    if (band && top < 0) top = y;
    if (band || top < 0) continue;
    if (y - top >= 12 && y - top <= 40) {
      // The label's ink inside the band, clear of the button's dark edge.
      int b0 = 800, b1 = -1;
      for (int yy = top; yy < y; yy++)
        for (int x = 150; x < 650; x++)
          if (s.count(x, yy, x + 1, yy + 1, 202, 223, 245, 14)) b0 = std::min(b0, x), b1 = std::max(b1, x);
      int x0 = 800, x1 = -1;
      long sy = 0, n = 0;
      for (int yy = top; yy < y; yy++)
        for (int x = b0 + 4; x < b1 - 4; x++) {
          const std::uint8_t* p = s.at(x, yy);
          if (std::max({p[0], p[1], p[2]}) > 130) continue;
          x0 = std::min(x0, x), x1 = std::max(x1, x), sy += yy, n++;
        }
      int buttons = 0, run = 0;
      for (int x = 150; x <= 650; x++) {
        const bool blue = x < 650 && s.count(x, top, x + 1, top + 1, 202, 223, 245, 14);
        if (!blue && run >= 40) buttons++;
        run = blue ? run + 1 : 0;
      }
      if (n >= 20) rows.push_back({(x0 + x1) / 2, int(sy / n), x1 - x0 + 1, buttons});
    }
    top = -1;
  }
  return rows;
}

class QuestJourney : public NewUser {};

// The turns are coarse: a key held at a few frames a second turns by whole
// frames, and a short hold may not be seen at all. A double click reaches
// the program in one or two of its slow frames.
// Disabled: the walk up to the giver, steered by its mark alone, loses the
// mark in some runs (above the view when near, or among the sun's glow) and
// turns in circles until its time is up.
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
    int lost = 0;                         // steps in a row without the mark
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
        // view; a step back shows it again. Lost for a whole turn: too.
        const bool back = near || ++lost % 10 == 0;
        x->hold(back ? "s" : "e", back ? 300 : 200);
        continue;
      }
      lost = 0;
      near = m.size >= 8;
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
    // "Yes" found as drawn: the first of the two answer rows, its label
    // the shorter ink ("Yes" against "Not now").
    std::vector<Row> rows = AnswerRows(last);
    ASSERT_EQ(rows.size(), 2u) << "the answers \"Yes\" and \"Not now\"";
    ASSERT_LT(rows[0].ink, rows[1].ink) << "\"Yes\" first";
    ASSERT_TRUE(clickUntil(rows[0].cx, rows[0].cy, "an answer", [&] { return serverLog().find("quest 1 at NPC 1: answer") != std::string::npos; }, 120));
    EXPECT_NE(serverLog().find("quest 1 at NPC 1: answer 0"), std::string::npos) << "\"Yes\" clicked";
    ASSERT_TRUE(waitServerLog("quest 1 at NPC 1: completed", 120));
    // The feedback window: a window's title bar (its light blue band) in the
    // middle over one row of three buttons (Yes, No, Ok), the answers gone.
    EXPECT_TRUE(waitFor("the feedback window", [&] {
      last = x->shot();
      const std::vector<Row> shown = AnswerRows(last);
      return shown.size() == 1 && shown[0].buttons == 3 && last.count(150, 100, 650, 500, 207, 227, 248, 8) > 2000;
    }, 60));
    keep("quest_feedback");
  });
}

} // namespace
} // namespace Journey
