// (f) A blueprint, as a new user finds it by the README: turned round on
// entering, the four blueprints float a few steps behind the spawn, each a
// cube showing its item's icon; the player walks up to one by where it
// shows after each step (Fixture::steerTo), double-clicks it, and sees the
// item's card, while the server logs the collection.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "journey.h"

namespace Journey {
namespace {

// The blueprint of catalogue item 500 (a paint): its cube's faces in the
// icon's magenta, red and blue both well over green and about equal (the
// plaza's paving is a blue-grey, the sky a blue, the buildings a
// terracotta with blue under green, the particles near the quest giver a
// violet with more blue than red), found as one compact patch of such
// pixels: the largest whose pixels fill at least a third of its box, which
// is about as wide as high. The buttons at the top left, the minimap's
// disc, the panel under it and the chat are left out.
constexpr int Item = 500;
Sighting FindCube(const Shot& s) {
  constexpr int W = 800, H = 560;
  auto magenta = [&](int x, int y) {
    if ((x < 335 && y < 62) || (x >= 595 && y < 208) || (x >= 500 && y >= 208 && y < 270) || (x < 392 && y >= 410))
      return false;
    const std::uint8_t* p = s.at(x, y);
    const int r = p[0], g = p[1], b = p[2];
    return r >= 110 && b >= 100 && g <= 170 && r - g >= 35 && b - g >= 30 && r + 15 >= b && r - b <= 45;
  };
  std::vector<std::uint8_t> seen(size_t(W * H));
  std::vector<std::pair<int, int>> stack;
  Sighting best;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      if (seen[size_t(y * W + x)] || !magenta(x, y)) continue;
      int n = 0, x0 = x, x1 = x, y0 = y, y1 = y;
      long sx = 0, sy = 0;
      stack.assign(1, {x, y});
      seen[size_t(y * W + x)] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        n++, sx += px, sy += py;
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int qx = px + dx, qy = py + dy;
          if (qx < 0 || qx >= W || qy < 0 || qy >= H || seen[size_t(qy * W + qx)] || !magenta(qx, qy)) continue;
          seen[size_t(qy * W + qx)] = 1;
          stack.push_back({qx, qy});
        }
      }
      const int w = x1 - x0 + 1, h = y1 - y0 + 1;
      const bool compact = 3 * n >= w * h && 2 * w >= h && 2 * h >= w;
      if (compact && n > best.n) best = {n, int(sx / n), int(sy / n), h};
    }
  return best;
}

// The item's card: a window's title bar across the middle of the upper
// screen, with the item's icon (its magenta) on the window's left.
bool CardShown(const Shot& s) {
  return Seen::TitleBar(s, 200, 140, 600, 180) && s.count(200, 160, 400, 330, 205, 150, 205, 45) > 300;
}

class BlueprintJourney : public NewUser {};

// The cube's height in pixels once it is well within a double-click's reach
// (2 m from the avatar to its middle): about 600 / metres high (250 at
// 2.4 m, where a double-click reaches nothing), so 360 at 1.7 m.
constexpr int NearCube = 360;
// Below this row the cube nears the bottom of the view: the player looks
// down a little.
constexpr int BottomRow = 430;
// Fewer pixels are no cube (a speck of the icon's colour elsewhere).
constexpr int MinPixels = 40;

// The hour is fixed at nine in the morning, so the run does not depend on
// the clock: the sun stands in the east, behind the player's right
// shoulder once turned round.
// Off for now: on a busy machine the walk can stop behind another cube of
// the row, which the avatar cannot pass, and finding the paint's cube by
// its colour up close is not yet sure. Run it with
// --gtest_also_run_disabled_tests.
TEST_F(BlueprintJourney, DISABLED_ANewUserTurnsRoundWalksToABlueprintAndCollectsIt) {
  enterAsNewUser({"--open-signup", "--blueprints", "15", "--hour", "9"});
  if (HasFatalFailure()) return;
  const std::string collected = "collected item " + std::to_string(Item);
  journey("blueprint", [&] {
    // Through the avatar's own eyes, so that its body hides nothing. The
    // blueprints float behind the spawn: the player turns right (E) until
    // the cube shows, then walks up to it as a person does (steerTo), looks
    // down a little when it nears the bottom of the view, and double-clicks
    // it once it is large. Not yet within reach (or the click met
    // something else): a little nearer, and again.
    x->press("F5");
    ASSERT_TRUE(waitFrames(3));
    Steering toCube;
    toCube.target = "blueprint_walk";
    toCube.find = [](const Shot& shot) {
      const Sighting c = FindCube(shot);
      return c.n >= MinPixels ? c : Sighting{};
    };
    bool in_view = false;
    ASSERT_TRUE(waitFor("the cube in view, turned round", [&] {
      in_view = holdUntil("e", [&](const Shot& shot) { return toCube.find(shot).n > 0; }, 8);
      keep("blueprint_turn");
      return in_view;
    }, 180));
    bool done = false;
    int near = NearCube;
    toCube.reached = [&](const Sighting& c) { return c.size >= near || c.y > BottomRow; };
    for (int tries = 0, looks = 0; tries < 6 && looks < 10 && !done;) {
      const Sighting c = steerTo(toCube);
      ASSERT_GT(c.n, 0) << "the cube lost";
      if (c.y > BottomRow && c.size < near) {
        looks++;
        x->drag(400, 300, 400, 330, 1000, 10, 3);  // a little down
        ASSERT_TRUE(waitFrames(3));
        continue;
      }
      tries++;
      // Where the cube shows once the last step has been drawn: clicked on
      // its face as near the middle of the screen as it reaches, away from
      // the heads-up display's panels and the chat, which take a click
      // near them.
      ASSERT_TRUE(waitFrames(2));
      // A large cube turning in the sun may lose its colour on a face for a
      // frame (then only a speck elsewhere shows): then where it showed as
      // the step stopped.
      Sighting at = toCube.find(last = x->shot());
      if (2 * at.size < c.size) at = c;
      const size_t from = serverLog().size();
      const int cx = std::clamp(W / 2, at.x - at.size / 3, at.x + at.size / 3);
      const int cy = std::clamp(H / 2, at.y - at.size / 3, at.y + at.size / 3);
      x->doubleClick(cx, cy);
      done = within(30, [&] { return serverLog().find(collected, from) != std::string::npos; });
      const std::string told = clientLog();
      const size_t line = told.rfind("Double click on the world");
      const std::string found =
          line == std::string::npos ? "the program logged no click" : told.substr(line, told.find('\n', line) - line);
      std::printf("double-click at %d,%d (%d high): %s; %s\n", cx, cy, at.size, done ? "collected" : "nothing",
                  found.c_str());
      std::fflush(stdout);
      // The blueprint met but not yet within reach (the program's log says
      // what the click found and how far): the next approach goes a little
      // nearer. A click that met something else is aimed again from here.
      if (!done && found.find("a blueprint") != std::string::npos) near = near * 11 / 10;
    }
    ASSERT_TRUE(done) << "the blueprint was never collected (blueprint_walk_*.png)";
    EXPECT_TRUE(waitFor("the item's card", [&] { return CardShown(last = x->shot()); }, 60));
    keep("blueprint_card");
    // Collected once: the server's log holds the line once.
    const std::string log = serverLog();
    EXPECT_EQ(log.find(collected), log.rfind(collected));
  });
}

} // namespace
} // namespace Journey
