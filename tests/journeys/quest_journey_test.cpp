// (d) A quest, as a new user meets it: the world server offers its demo
// quest at the character who stands a few steps ahead of the spawn; the
// player walks up to it by held keys, steering by its mark, double-clicks
// it, listens, answers, and sees the feedback window once the quest is
// completed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "journey.h"

namespace Journey {
namespace {

// The quest giver's mark: the yellow dot over the head of a character that
// offers a quest (softened by the depth of field: a pale yellow), as one
// compact patch of such pixels (Seen::LargestPatch). The player looks
// through its own eyes (F5), so no avatar (in a colour that may be a
// yellow) is in the way, and the sun stands out of the view (the hour).
Sighting FindMark(const Shot& s) {
  return Seen::LargestPatch(s, [](const std::uint8_t* p) { return p[0] >= 170 && std::min(p[0], p[1]) - p[2] >= 80; });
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

// The mark's height in pixels once the giver is within a talk's reach (3 m):
// 9 at 5 m, 17 at 2.6 m.
constexpr int NearMark = 14;
// Above this row the mark nears the top of the view: the player looks up a
// little.
constexpr int TopRow = 160;

// The world's hour is fixed at nine in the morning: the sun stands in the
// east, out of the view towards the giver (north-north-west), and the run
// does not depend on the clock.
TEST_F(QuestJourney, ANewUserPlaysTheDemoQuestToItsFeedback) {
  enterAsNewUser({"--open-signup", "--demo-quest", "--hour", "9"});
  if (HasFatalFailure()) return;
  // The giver's number from the offer, for the quest's lines about it.
  const std::string offered = "quest 1 \"Sounds of the plaza\" offered at NPC ";
  ASSERT_TRUE(waitServerLog(offered));
  const std::string log = serverLog();
  const size_t at = log.find(offered) + offered.size();
  const std::string quest = "quest 1 at NPC " + log.substr(at, log.find('\n', at) - at) + ": ";
  journey("quest", [&] {
    // The giver stands a few steps ahead, a little to the left: in sight at
    // entry. The player looks through the avatar's own eyes (the way it
    // looks is the way it walks) and walks up to the giver's mark as a
    // person does (Fixture::steerTo: sideways until it is ahead, forward
    // until it shows larger, a turn back where it was lost), looking up a
    // little whenever the mark nears the top of the view, until the mark is
    // large (within a talk's reach, 3 m); then double-clicks the figure
    // under its mark. Not yet within reach (the program logs how far the
    // character is), or the click met something else: a little nearer, or
    // aimed again.
    x->press("F5");
    ASSERT_TRUE(waitFrames(3));
    Steering toGiver;
    toGiver.target = "quest_walk";
    toGiver.find = [](const Shot& shot) {
      const Sighting m = FindMark(shot);
      return m.n >= 3 ? m : Sighting{};
    };
    bool talking = false;
    int near = NearMark;
    // Near the giver its mark rises to the top of the view before it is
    // that large: the player looks up a little and walks on.
    toGiver.reached = [&](const Sighting& m) { return m.size >= near || m.y < TopRow; };
    for (int tries = 0, looks = 0; tries < 8 && looks < 16 && !talking;) {
      const Sighting m = steerTo(toGiver);
      ASSERT_GT(m.n, 0) << "the giver's mark lost";
      if (m.y < TopRow && m.size < near) {
        looks++;
        x->look(400, 300, 0, -20, 4);  // a little up
        ASSERT_TRUE(waitFrames(3));
        continue;
      }
      // The figure under the mark once the last step has been drawn: its
      // body below the head (the head's middle about four marks' heights
      // under the mark), or the head itself every other try.
      ASSERT_TRUE(waitFrames(2));
      Sighting at = toGiver.find(last = x->shot());
      if (at.n == 0) at = m;
      // Not under the chat at the bottom left, which would take the click.
      const int cx = at.x, cy = std::min(at.y + (tries % 2 ? 4 : 7) * at.size, at.x < 392 ? 400 : 540);
      // Nor behind the time and zone panel or the minimap (the mark seen
      // off the middle on a slow frame): a slow step to that side, until the
      // mark has come nearer the middle, and the giver is sought again.
      if (Seen::OverHud(cx, cy)) {
        looks++;
        std::printf("the figure at %d,%d is behind a panel: a step %s\n", cx, cy, cx > W / 2 ? "right" : "left");
        std::fflush(stdout);
        holdUntil(cx > W / 2 ? "d" : "a", [&](const Shot& shot) {
          const Sighting now = toGiver.find(shot);
          return !now.n || std::abs(now.x - W / 2) < 80;
        }, 10, 120, "Control_L");
        continue;
      }
      tries++;
      const size_t from = serverLog().size();
      // What the click met, and how far away, as the program logs it: a
      // character within a talk's reach (3 m) starts the talk; one too far
      // is walked nearer; a click that met nothing is aimed again.
      const std::string met = doubleClickMet(cx, cy);
      const double away = MetAt(met, "a character ");
      talking = within(away >= 0 && away < 3 ? 120 : 5,
                       [&] { return serverLog().find(quest + "a talk", from) != std::string::npos; });
      std::printf("double-click at %d,%d (%d high): %s; %s\n", cx, cy, at.size, talking ? "talking" : "nothing", met.c_str());
      std::fflush(stdout);
      if (!talking && away >= 0) near += 2;
    }
    ASSERT_TRUE(talking) << "the giver never spoke (quest_walk_*.png)";
    EXPECT_TRUE(waitFrames(5));
    last = x->shot();
    keep("quest_offer");
    // The question, then its answers: "Yes" on the answer window's first
    // row. Either answer completes the quest.
    ASSERT_TRUE(waitServerLog(quest + "a question", 120));
    // "Yes" found as drawn, once the answer window is at rest (its rows
    // where they were a second before): the first of the two answer rows,
    // its label the shorter ink ("Yes" against "Not now").
    std::vector<Row> rows;
    ASSERT_TRUE(waitFor("the answers \"Yes\" and \"Not now\" at rest", [&] {
      const std::vector<Row> before = AnswerRows(x->shot());
      const auto apart = Clock::now() + std::chrono::milliseconds(500);
      x->waitFrames(2);
      std::this_thread::sleep_until(apart);
      rows = AnswerRows(last = x->shot());
      std::printf("rows %zu/%zu:", before.size(), rows.size());
      for (const Row& r : rows) std::printf(" %d,%d ink %d buttons %d;", r.cx, r.cy, r.ink, r.buttons);
      std::printf("\n");
      std::fflush(stdout);
      return rows.size() == 2 && before.size() == 2 && rows[0].cy == before[0].cy && rows[1].cy == before[1].cy;
    }, 120));
    keep("quest_question");
    ASSERT_LT(rows[0].ink, rows[1].ink) << "\"Yes\" first";
    ASSERT_TRUE(clickUntil(rows[0].cx, rows[0].cy, "an answer", [&] { return serverLog().find(quest + "answer") != std::string::npos; }, 120));
    EXPECT_NE(serverLog().find(quest + "answer 0"), std::string::npos) << "\"Yes\" clicked";
    ASSERT_TRUE(waitServerLog(quest + "completed", 120));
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
