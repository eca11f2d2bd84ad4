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
// icon's magenta, red and blue both well over green and within 15 of each
// other (the plaza's paving is a blue-grey, the sky a blue, the buildings
// a terracotta with blue under green, the particles near the quest giver
// a violet with more blue than red, the giver's trousers a plum, about
// (138, 75, 110), whose red leads its blue by 28: taken for the cube, they
// once ended the turn with the giver in view), found as one compact patch
// of such pixels (Seen::LargestPatch).
constexpr int Item = 500;
Sighting FindCube(const Shot& s) {
  return Seen::LargestPatch(s, [](const std::uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    return r >= 110 && b >= 100 && g <= 170 && r - g >= 35 && b - g >= 45 && r + 15 >= b && r - b <= 15;
  });
}

// The item's card: a window's title bar across the middle of the upper
// screen, with the item's icon (its magenta) on the window's left.
bool CardShown(const Shot& s) {
  return Seen::TitleBar(s, 200, 140, 600, 180) && s.count(200, 160, 400, 330, 205, 150, 205, 45) > 300;
}

class BlueprintJourney : public NewUser {};

// The cube's height in pixels about 3 m away (about 600 / metres high),
// where the walk up to it ends and its distance is asked: nearer, the
// face the player sees is lit too brightly to keep the icon's colour.
constexpr int NearCube = 200;
// A double-click reaches a blueprint nearer than 2 m (from the avatar to
// its middle); the last steps end about here, short of the cube's body,
// which would stop them anyway. A slow frame can only let the walk's key
// go late, carrying the avatar further, and the cube, near, may then leave
// the bottom of the view (seen on a loaded machine): the walk aims short.
constexpr double Reach = 1.7;
// The avatar's slow walk (Ctrl): 0.33 of its 4.1 m a second.
constexpr double SlowWalk = 1.35;
// Below this row the cube nears the bottom of the view: the player looks
// down a little.
constexpr int BottomRow = 430;
// Nor is it walked into the chat's box (its top 410, its right edge 392),
// which hides what lies behind it: a cube on the ground some metres ahead
// shows at the box's top, and each step nearer would lose it there.
bool Low(const Sighting& c) { return c.y > BottomRow || (c.y + c.size / 2 >= 410 && c.x - c.size / 2 < 392); }
// Fewer pixels are no cube (a speck of the icon's colour elsewhere).
constexpr int MinPixels = 40;

// The hour is fixed at nine in the morning, so the run does not depend on
// the clock: the sun stands in the east, behind the player's right
// shoulder once turned round.
TEST_F(BlueprintJourney, ANewUserTurnsRoundWalksToABlueprintAndCollectsIt) {
  enterAsNewUser({"--open-signup", "--blueprints", "15", "--hour", "9"});
  if (HasFatalFailure()) return;
  const std::string collected = "collected item " + std::to_string(Item);
  journey("blueprint", [&] {
    // Through the avatar's own eyes, so that its body hides nothing. The
    // blueprints float behind the spawn: the player turns right (E) until
    // the cube shows, then walks up to it as a person does (steerTo),
    // turning towards it with the mouse rather than stepping sideways: the
    // straight line from the spawn to the paint's cube passes clear of the
    // row's other cubes, which the avatar cannot walk through. It looks
    // down a little when the cube nears the bottom of the view, and
    // double-clicks it once it is large. Not yet within reach (or the click
    // met something else): a little nearer, and again.
    x->press("F5");
    ASSERT_TRUE(waitFrames(3));
    Steering toCube;
    toCube.target = "blueprint_walk";
    toCube.turns = true;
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
    toCube.reached = [&](const Sighting& c) { return c.size >= NearCube || Low(c); };
    for (int tries = 0, looks = 0; tries < 6 && looks < 10 && !done;) {
      const Sighting c = steerTo(toCube);
      ASSERT_GT(c.n, 0) << "the cube lost";
      if (Low(c) && c.size < NearCube) {
        looks++;
        x->look(400, 300, 0, 20, 4);  // a little down
        ASSERT_TRUE(waitFrames(3));
        continue;
      }
      tries++;
      // The cube straight ahead, about 3 m away. A double-click on it, and
      // the program's log says how far it is; then straight on, slowly, for
      // that far less a step, and again: a click within reach collects it.
      // A walk held too long ends against the cube's body, within reach all
      // the same; one cut short by a slow frame is measured and walked on.
      Sighting at = c;
      for (int clicks = 0; clicks < 4 && !done; clicks++) {
        ASSERT_TRUE(waitFrames(2));
        // Where the cube shows once the last step has been drawn, clicked on
        // its face, within a sixth of its height of its middle (its edge,
        // aimed at from a slow frame's sighting, may miss it), as near the
        // middle of the screen as that reaches (away
        // from the heads-up display's panels and the chat, which take a
        // click near them); up close its face may have lost its colour:
        // then where it showed last, which the walk straight on kept ahead.
        const Sighting now = toCube.find(last = x->shot());
        if (2 * now.size >= at.size) at = now;
        const int cx = std::clamp(W / 2, at.x - at.size / 6, at.x + at.size / 6);
        const int cy = std::clamp(H / 2, at.y - at.size / 6, at.y + at.size / 6);
        const size_t from = serverLog().size();
        const std::string met = doubleClickMet(cx, cy);
        const double away = MetAt(met, "a blueprint ");
        done = within(away >= 0 && away < 2 ? 60 : 5,
                      [&] { return serverLog().find(collected, from) != std::string::npos; });
        std::printf("double-click at %d,%d (%d high): %s; %s\n", cx, cy, at.size, done ? "collected" : "nothing",
                    met.c_str());
        std::fflush(stdout);
        // A click that met something else is aimed again after the walk
        // has found the cube again.
        if (done || away < 0) break;
        const auto until = Clock::now() + std::chrono::milliseconds(int(1000 * std::max(away - Reach, 0.3) / SlowWalk));
        holdUntil("w", [&](const Shot&) { return Clock::now() >= until; }, 1000, 120, "Control_L");
        keep("blueprint_near_" + std::to_string(tries) + "_" + std::to_string(clicks));
      }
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
