// A new user's session on the real program, as a person goes through it:
// the program and the local world server as processes on a private X
// server, every input a key or a button of the XTest extension in real
// time, every check a region of the screen or a line of a log.
//
// The places clicked are the centres of the labels and fields as the
// program lays them out in its 800 x 600 window (the screen's size, the
// window at its top-left corner).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "journey.h"

namespace Journey {
namespace {

namespace fs = std::filesystem;
using Seen::LoginScreen, Seen::MinimapMarker, Seen::PopupButton, Seen::TitleBar;

// The row of a popup's two buttons (Retry and Exit, at x 310 and 490), or
// -1: a popup opens at the screen's middle or the free place nearest it.
int PopupButtonsRow(const Shot& s) {
  int first = -1, last = -1;
  for (int y = 200; y <= 420; y += 2)
    if (PopupButton(s, 310, y) && PopupButton(s, 490, y)) {
      if (first < 0) first = y;
      last = y;
    }
  return first < 0 ? -1 : (first + last) / 2;
}
// The centre of a menu label's ink on its button's row (y its middle): the
// pixels that stand out from the row's commonest colour, left of the
// windows the menu opens (the tall Controls window's shadow reaches x 291).
bool LabelCentre(const Shot& s, int y, int* cx, int* cy) {
  std::vector<int> votes(4096);
  auto key = [&](int x, int yy) {
    const std::uint8_t* p = s.at(x, yy);
    return (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | p[2] >> 4;
  };
  for (int yy = y - 14; yy <= y + 14; yy++)
    for (int x = 30; x < 290; x++) votes[size_t(key(x, yy))]++;
  const int common = int(std::max_element(votes.begin(), votes.end()) - votes.begin());
  const int r = (common >> 8) * 16 + 8, g = (common >> 4 & 15) * 16 + 8, b = (common & 15) * 16 + 8;
  int x0 = 800, y0 = 600, x1 = -1, y1 = -1;
  for (int yy = y - 14; yy <= y + 14; yy++)
    for (int x = 30; x < 290; x++) {
      const std::uint8_t* p = s.at(x, yy);
      if (std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) > 120)
        x0 = std::min(x0, x), y0 = std::min(y0, yy), x1 = std::max(x1, x), y1 = std::max(y1, yy);
    }
  if (x1 < x0) return false;
  *cx = (x0 + x1) / 2, *cy = (y0 + y1) / 2;
  return true;
}
// The in-game menu's page as a person tells it: none (-1) without its
// backdrop; the main page (0) with a label in the Tutorials row;
// Configuration (1) with "Back" at the bottom and nothing in that row.
int MenuPage(const Shot& s);
// A menu label lit: the blue of the lit button's text in its row.
bool Lit(const Shot& s, int y) { return s.count(40, y - 14, 320, y + 14, 0, 113, 188, 70) > 40; }
// The top of a window's title bar (the light blue band over its top) on the
// right of the menu; -1 when none shows.
int TitleTop(const Shot& s) {
  for (int y = 0; y < s.h; y++)
    if (s.count(300, y, 800, y + 1, 207, 227, 248, 8) > 300) return y;
  return -1;
}
// The menu's own sign: its cream backdrop over the whole screen, plain in
// the top left (windows the menu opens stand on its right). A window of the
// world (a dome's info) over the HUD is no menu.
bool MenuBackdrop(const Shot& s) { return s.count(0, 0, 290, 140, 253, 252, 250, 6) > 290 * 140 * 19 / 20; }
int MenuPage(const Shot& s) {
  if (!MenuBackdrop(s)) return -1;
  int cx, cy;
  if (!LabelCentre(s, 495, &cx, &cy)) return -1;
  return LabelCentre(s, 225, &cx, &cy) ? 0 : 1;
}

// The dome manager as drawn: the centre of its "Create dome" button (shown
// only while the player has an unused dome), on the left of its bottom row;
// the manager shown (its "Close" on the right of that row: the pointer
// over "Create dome" lights that button in another blue).
bool CreateDomeButton(const Shot& s, int* cx, int* cy) { return Seen::WideButton(s, 190, 380, 400, 520, cx, cy); }
bool DomeManagerShown(const Shot& s) {
  int cx, cy;
  return Seen::WideButton(s, 420, 400, 600, 470, &cx, &cy);
}
// A warning popup over the middle of the screen: its "Ok", at the popup's
// right (433 to 551), sought within it. The dome's name window's Create
// button (343 to 461), which shows while the window fades in, is left of
// the box, and the sky beside the name's window (from 536) right of it.
bool WarningOk(const Shot& s, int* cx, int* cy) { return Seen::WideButton(s, 470, 290, 552, 400, cx, cy); }
// What a warning over the dome manager says, told by its height (the row
// of its Ok, the popup standing centred): "Incompatible zone" teaches the
// whole rule in eight lines, "Too close" (the device or a dome too near)
// says why in three or four.
const char* Refusal(int ok_y) { return ok_y > 380 ? "the zone" : "too close"; }
// A new achievement's notice at the bottom right: its sun, left of the
// title (its close button at 780, 402).
bool AchievementNotice(const Shot& s) { return s.count(540, 385, 600, 455, 255, 229, 110, 20) > 800; }
// The build menu along the bottom: its first sound's pink tile.
bool BuildMenuShown(const Shot& s) { return s.count(25, 530, 65, 575, 220, 156, 156, 20) > 600; }
// The player walked: the minimap's map moved under the player's marker (its
// arrow, which turns with the player, left out): more than 40 of its pixels
// changed. The map stands still while the player does, whatever the world
// around moves.
bool Walked(const Shot& before, const Shot& now) {
  const int whole = now.changed(before, 610, 15, 790, 195, 8), marker = now.changed(before, 680, 80, 720, 120, 8);
  return whole - marker > 40;
}
// A pixel's brightness, the sum of its channels: what the shift finders
// line up.
int Grey(const Shot& s, int x, int y) {
  const std::uint8_t* p = s.at(x, y);
  return p[0] + p[1] + p[2];
}
// How far the minimap's map moved between two shots, in its pixels (about
// a pixel and a half a world unit): the shift that best lines up the disc
// round the player's marker (the marker and its arrow left out). Unlike a
// count of changed pixels, it grows with the walk alone, whatever lies on
// the map there.
double MapShift(const Shot& before, const Shot& now) {
  constexpr int CX = 688, CY = 114, Inner = 16, Outer = 62, Widest = 24;
  auto on = [&](int x, int y) {
    const int d2 = (x - CX) * (x - CX) + (y - CY) * (y - CY);
    return d2 >= Inner * Inner && d2 <= (Outer + Widest) * (Outer + Widest);
  };
  int bx = 0, by = 0;
  double lowest = 1e30;
  for (int dy = -Widest; dy <= Widest; dy++)
    for (int dx = -Widest; dx <= Widest; dx++) {
      long sum = 0, n = 0;
      for (int y = CY - Outer; y <= CY + Outer; y += 3)
        for (int x = CX - Outer; x <= CX + Outer; x += 3)
          if (on(x, y) && on(x - dx, y - dy)) sum += std::abs(Grey(now, x, y) - Grey(before, x - dx, y - dy)), n++;
      if (n < 300) continue;
      const double cost = double(sum) / n;
      if (cost < lowest) lowest = cost, bx = dx, by = dy;
    }
  return std::hypot(bx, by);
}
// How far the world moved sideways between two shots, in pixels (+: to the
// right), as a turn of the view moves it: the shift that best lines up the
// rows from the horizon down, clear of the panels, the chat and the avatar
// (which the camera keeps in the middle). Falling snow and a passer-by
// change a few pixels of the band; a turn moves all of it.
int ViewShift(const Shot& before, const Shot& now) {
  constexpr int Y0 = 120, Y1 = 400, Widest = 250;
  auto clear = [](int x, int y) {
    return !((x >= 320 && x < 480) || (x >= 595 && y < 208) || (x >= 500 && y >= 208 && y < 270) || (x < 392 && y >= 410));
  };
  int best = 0;
  double lowest = 1e30;
  for (int shift = -Widest; shift <= Widest; shift++) {
    long sum = 0, n = 0;
    for (int y = Y0; y < Y1; y += 4)
      for (int x = std::max(0, shift); x < std::min(800, 800 + shift); x += 2)
        if (clear(x, y) && clear(x - shift, y)) sum += std::abs(Grey(now, x, y) - Grey(before, x - shift, y)), n++;
    if (n < 4000) continue;
    const double cost = double(sum) / n;
    if (cost < lowest) lowest = cost, best = shift;
  }
  return best;
}
// A field with the keyboard's focus in the box: its cyan ring (two rows of
// at least 100 pixels of it, 12 to 60 rows apart, over the same columns,
// joined by a column of it on the left) round a field's light inside, and
// the box the ring encloses. Other cyan in the box (a panel's edge, a
// focused button elsewhere, a cyan sound standing in the world behind the
// window) is no ring.
bool FocusRing(const Shot& s, int x0, int y0, int x1, int y1, int* fx0 = nullptr, int* fy0 = nullptr,
               int* fx1 = nullptr, int* fy1 = nullptr) {
  auto cyan = [&](int x, int y) { return s.count(x, y, x + 1, y + 1, 0, 206, 243, 30) > 0; };
  struct Edge {
    int y, left, right;
  };
  std::vector<Edge> edges;
  for (int y = y0; y < y1; y++) {
    int n = 0, left = x1, right = x0;
    for (int x = x0; x < x1; x++)
      if (cyan(x, y)) n++, left = std::min(left, x), right = std::max(right, x);
    if (n >= 100) edges.push_back({y, left, right});
  }
  for (const Edge& top : edges)
    for (const Edge& bottom : edges) {
      const int h = bottom.y - top.y;
      if (h < 12 || h > 60 || std::abs(top.left - bottom.left) > 2 || std::abs(top.right - bottom.right) > 2) continue;
      int side = 0;
      for (int y = top.y; y <= bottom.y; y++) side += cyan(top.left, y) || cyan(top.left + 1, y);
      if (2 * side < h) continue;
      // The field's inside mostly light, typed in or not.
      const int w = top.right - top.left - 6;
      if (w <= 0 || 2 * s.count(top.left + 3, top.y + 3, top.right - 3, bottom.y - 3, 245, 245, 245, 40) < w * (h - 6))
        continue;
      if (fx0) *fx0 = top.left + 3, *fy0 = top.y + 3, *fx1 = top.right - 3, *fy1 = bottom.y - 3;
      return true;
    }
  return false;
}
// What the screen shows, in words, for a failure's message: a journey on
// another machine leaves only its output to read.
std::string Described(const Shot& s) {
  int cx, cy;
  std::string d = "menu page " + std::to_string(MenuPage(s));
  if (DomeManagerShown(s)) d += ", the dome manager";
  if (WarningOk(s, &cx, &cy)) d += ", a warning";
  if (BuildMenuShown(s)) d += ", the build menu";
  if (AchievementNotice(s)) d += ", an achievement's notice";
  if (TitleTop(s) >= 0) d += ", a window's title at " + std::to_string(TitleTop(s));
  return d;
}

// The session's fixture: a new user's way in (the shared one), its server
// with two scripted players and open sign-up. The world's hour starts at ten
// in the morning, whatever the clock says: the journeys read the avatar's
// colour and the world's shapes off the screen, and the hours run on (about
// one and a half in a journey), so a run begun at the clock's evening would
// walk into the night.
class Journeys : public NewUser {
 protected:
  static inline const std::vector<std::string> ServerArgs = {"--bots", "2", "--open-signup", "--hour", "10"};
  void enterAsNewUser() { NewUser::enterAsNewUser(ServerArgs); }

  bool windowGone() { return x->windowsShown() == 0 || !client.running(); }
  // The program's end after how it was asked to end (at asked): its window
  // gone within 30 s (it goes first, before the program saves and lets go
  // of what it holds, so a person sees it go at once), then the process
  // ended with code 0 within 600 s (the sanitizers' leak check on a loaded
  // machine takes most of a minute), its main having returned with no
  // thread of its own left running. Both times are printed.
  void awaitEnd(const std::string& how, Clock::time_point asked) {
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - asked).count(); };
    EXPECT_TRUE(within(30, [&] { return windowGone(); })) << "the window gone within 30 s of " << how;
    const double gone = since();
    EXPECT_TRUE(client.wait(600000)) << "the program did not end after " << how;
    std::printf("after %s: the window gone in %.1f s, the program ended in %.1f s\n", how.c_str(), gone, since());
    std::fflush(stdout);
    EXPECT_EQ(client.code, 0);
    EXPECT_EQ(clientOutput().find("Threads still run at the end"), std::string::npos) << "a thread outlived main";
  }
};

// The player's avatar (its colour, sampled in the middle of the screen at
// entry) and its marker on the minimap.
struct InView {
  std::uint8_t colour[3];
  int seen;
  explicit InView(const Shot& entry) {
    double c[3];
    entry.mean(388, 380, 412, 440, c);  // the avatar's middle, clear of the chat window
    for (int i = 0; i < 3; i++) colour[i] = std::uint8_t(c[i]);
    seen = avatar(entry);
  }
  int avatar(const Shot& s) const { return s.count(330, 120, 470, 500, colour[0], colour[1], colour[2], 40); }
  bool operator()(const Shot& s) const { return MinimapMarker(s) > 20 && avatar(s) > seen / 3; }
};

// A new user's session on one program run: registers, makes an avatar and
// enters; then, each a journey of its own, in the order they run:
//  (a) walking: holds each movement key until the program shows the
//      avatar walking (the minimap's map moving), each arrow key for twenty
//      frames, and turns the camera with the mouse; after each the avatar
//      still stands in the middle of the screen in its colour, and the
//      minimap still shows the player's marker;
//  (e) the menus: a click on the centre of each label of the in-game menu
//      and of its Configuration page opens what the label says; the last,
//      "Go to safe spot", brings the player to the teleportation device
//      nearest the camera (the plaza's, or a neighbouring zone's, wherever
//      the walk ended), facing north;
//  (c) building: create mode (F2) tells the new user, who has no dome of
//      their own yet, where building is allowed and how a dome is made, on
//      a dark backing readable over the sky; a sound dragged from the build
//      menu onto the ground over many frames stands there, and the server
//      logs it; F1 goes back to exploring;
//  (c) a dome of the user's own: the build menu's Dome Manager tells of
//      unused domes and offers "Create dome"; at the safe spot a warning
//      says why no dome may be made there (the plaza's zone, or the device
//      too near), and the server hears of none; a few steps north at a
//      time (and aside, where the same warning comes three times running)
//      until no warning comes, the dome's name is typed and Enter
//      makes it, which the server logs; a sound dragged from the build menu
//      stands in it, and the server logs it in the user's own dome;
//  (b) chat after walking: each line reaches the server exactly as typed
//      (no letter of the walk), from the player's own name; a long line
//      and one of several scripts too (the shot shows them in the chat
//      window under the player's name);
//  "Exit Game" ends the program with exit code 0.
TEST_F(Journeys, ANewUsersSession) {
  enterAsNewUser();
  if (HasFatalFailure()) return;
  // The avatar's colour read once the view has settled: on a loaded
  // machine the first frames after entry may still show the camera coming
  // round or the loading screen going, each of which changes thousands of
  // the box's pixels; falling snow, drifting clouds and a scripted player
  // passing behind change a few hundred.
  ASSERT_TRUE(waitStill(330, 120, 470, 500, 60, 1000));
  const InView inView(last);
  const bool walked = journey("walking", [&] {
    ASSERT_GT(inView.seen, 1500) << "the avatar in the middle of the screen at entry";
    auto stays = [&] { return inView(last = x->shot()); };
    // Each key held until the program shows the walk, however long its
    // frames take; each key's walk is undone by the next one's, so that the
    // avatar stays by the plaza. The arrow keys walk nothing in the world:
    // each is held for twenty frames, and the avatar stays where it stood.
    for (const char* key : {"w", "s", "a", "d", "Up", "Down", "Left", "Right"}) {
      const Shot before = x->shot();
      const bool walks = std::string(key).size() == 1;
      const bool walked = holdUntil(key, [&](const Shot& s) { return walks && Walked(before, s); }, walks ? 60 : 20);
      if (walks) {
        EXPECT_TRUE(walked) << "the avatar walking while " << key << " is held";
      }
      EXPECT_TRUE(waitFor(std::string("the avatar and its marker after holding ") + key, stays, 120));
    }
    // The right button held, the mouse moved as a mouse moves (by, not
    // to): each step turns the view, the world moving sideways, all the
    // same way; let go, the pointer is where it was pressed. Each step is
    // measured once the view is at rest (the program smooths the motion
    // over a few frames): the world where it was two frames before. On a
    // loaded machine the step may reach the program a few frames late, so
    // the view is first awaited moving from where it rested (20 frames at
    // most), or it would be taken for at rest before the step's turn.
    std::vector<int> turns;
    Shot rest = x->shot(), start;
    auto atRest = [&](const Shot* from = nullptr) {
      Shot now = x->shot();
      for (int frames = 0; from && frames < 20 && std::abs(ViewShift(*from, now)) <= 2; frames++) {
        x->waitFrames(1);
        now = x->shot();
      }
      for (int looks = 0; looks < 20; looks++) {
        x->waitFrames(2);
        const Shot before = now;
        now = x->shot();
        if (std::abs(ViewShift(before, now)) <= 2) break;
      }
      return now;
    };
    x->look(400, 300, 6 * 30, 0, 6, 3, [&](int step) {
      last = atRest(step > 0 ? &rest : nullptr);
      keep("right_button_turn_" + std::to_string(step));
      if (step > 0) turns.push_back(ViewShift(rest, last));
      if (step == 0) start = last;
      rest = last;
    });
    std::string told;
    for (int t : turns) told += " " + std::to_string(t);
    std::printf("the right button's turn, the world's shift at each 30 px step:%s\n", told.c_str());
    ASSERT_EQ(turns.size(), 6u);
    for (int t : turns) {
      EXPECT_GE(std::abs(t), 10) << "a step of the mouse turned the view:" << told;
      EXPECT_EQ(t > 0, turns[0] > 0) << "every step turned the view the same way:" << told;
    }
    int px = 0, py = 0;
    EXPECT_TRUE(within(60, [&] { return x->pointer(&px, &py) && px == 400 && py == 300; }))
        << "the pointer back where the right button was pressed, not at " << px << "," << py;
    // And back the other way, so that the avatar faces as it did at entry:
    // "Go to safe spot" keeps the way it faces, and the dome's search later
    // walks north from there. Each step comes to rest as the turn's did:
    // the program spreads a step's motion over its next frames, and what of
    // it is still to come when the button is let go turns nothing.
    x->look(400, 300, -6 * 30, 0, 6, 3, [&](int step) {
      last = atRest(step > 0 ? &rest : nullptr);
      rest = last;
    });
    const int back = ViewShift(start, last);
    std::printf("turned back, the world %d pixels from where it stood before the turn\n", back);
    EXPECT_LE(std::abs(back), 30) << "the turn back undid the turn";
    x->drag(600, 320, 300, 280, 3000, 60, 1);
    EXPECT_TRUE(waitFor("the avatar and its marker after turning the camera", stays, 120));
    keep("walking");
  });
  if (!walked) return;
  const bool menus = journey("menus", [&] {
    x->press("F1");
    ASSERT_TRUE(waitFrames(3));
    x->press("Escape");
    ASSERT_TRUE(waitFor("the in-game menu", [&] { return MenuPage(last = x->shot()) == 0; }, 120));
    keep("menu_main");
    // Each label clicked at its centre, found on the screen as it is; then
    // what it opens: a window's title bar at its height on the right, the
    // label lit; or the page it leads to.
    struct Entry {
      const char* label;
      int y;      // the centre of its button's row
      int title;  // the top of the title bar of the window it opens (each its own); 0 none, -1 it closes
      int page;   // the menu's page after it: 0 main, 1 configuration, -1 closed
    };
    const Entry entries[] = {
        {"Credits", 450, 274, 0},     {"Credits", 450, -1, 0},      {"Tutorials", 225, 169, 0}, {"Tutorials", 225, -1, 0},
        {"Achievements", 195, 49, 0}, {"Achievements", 195, -1, 0}, {"Tattoos", 165, 124, 0},   {"Tattoos", 165, -1, 0},
        {"Configuration", 420, 0, 1}, {"Audio", 420, 154, 1},      {"Audio", 420, -1, 1},      {"Video", 390, 94, 1},
        {"Video", 390, -1, 1},        {"Keyboard", 450, 31, 1},      {"Back", 495, 0, 0},       {"Return to Game", 495, 0, -1},
        {"Escape", 0, 0, 0},          {"Go to safe spot", 390, 0, -1}};
    int n = 0;
    for (const Entry& e : entries) {
      SCOPED_TRACE(e.label);
      Shot before = x->shot();
      if (e.y == 0) {
        x->press("Escape");
      } else {
        int cx, cy;
        ASSERT_TRUE(LabelCentre(before, e.y, &cx, &cy));
        x->click(cx, cy, 1, 120);
      }
      const std::string what = std::string("what \"") + e.label + "\" opens";
      EXPECT_TRUE(waitFor(what, [&] {
        last = x->shot();
        if (MenuPage(last) != e.page) return false;
        if (e.page < 0) return true;
        int top = TitleTop(last);
        if (e.title == 0) return top < 0;
        if (e.title < 0) return top < 0 && !Lit(last, e.y);
        return top >= 0 && Lit(last, e.y) && std::abs(top - e.title) <= 12;
      }, 120));
      std::printf("after %s: title at %d\n", e.label, TitleTop(last));
      keep("menu_" + std::to_string(n++) + "_" + e.label);
    }
  });
  if (!menus) return;
  const bool built = journey("building", [&] {
    Shot before = x->shot();
    x->press("F2");
    EXPECT_TRUE(waitFor("the notice of where building is allowed", [&] {
      last = x->shot();
      return last.changed(before, 0, 240, 800, 380) > 500;
    }, 120));
    keep("building_notice");
    // The build menu's first sound, dragged over three seconds onto the
    // ground beside the avatar, as a hand does, once the menu has come up
    // and stands still: the press and the release each come after frames
    // of their own, however slowly the program draws.
    EXPECT_TRUE(waitFor("the build menu", [&] { return BuildMenuShown(last = x->shot()); }, 120)) << Described(last);
    EXPECT_TRUE(waitStill(0, 520, 800, 600));
    keep("building_menu");
    size_t from = serverLog().size();
    x->drag(45, 545, 560, 400, 3000, 60);
    EXPECT_TRUE(waitServerLog("(catalogue item ", 180, from));
    EXPECT_TRUE(waitFrames(10));  // the new ball drawn where it stands
    last = x->shot();
    keep("building");
    x->press("F1");
    EXPECT_TRUE(waitFor("the build menu gone", [&] { return !BuildMenuShown(last = x->shot()); }, 120)) << Described(last);
  });
  if (!built) return;
  const bool domed = journey("dome", [&] {
    x->press("F2");
    // The Dome Manager: a click on its amber button at the bottom left;
    // again only when a slow frame let the first go by (a second click
    // closes it).
    int cx = 0, cy = 0;
    // A menu that an Escape too many opened is closed first, as a person
    // would close it, before a walk or a click.
    auto noMenu = [&] {
      if (MenuPage(last = x->shot()) < 0) return true;
      std::printf("dome: the in-game menu stood in the way; Escape\n");
      x->press("Escape");
      return waitFor("the in-game menu closed", [&] { return MenuPage(last = x->shot()) < 0; }, 60);
    };
    auto openManager = [&] {
      if (!noMenu()) return false;
      for (int tries = 0; tries < 4; tries++) {
        x->click(37, 457, 1, 250);
        if (waitFor("the dome manager with its Create dome button", [&] {
              return CreateDomeButton(last = x->shot(), &cx, &cy);
            }, 30))
          return true;
      }
      return false;
    };
    ASSERT_TRUE(waitFor("the build menu", [&] { return BuildMenuShown(last = x->shot()); }, 120)) << Described(last);
    // "Create dome" where the player stands, as often as a warning says why
    // not here (the plaza's zone, or a teleportation device too near), a
    // stretch further north each time (the way a player faces after a safe
    // spot). The first try, at the device the safe spot brought the player
    // to, is refused, and the server hears of no dome. Which device that is
    // depends on where the walk ended, and the way north from it may pass
    // another zone's device or the sound just built: a refusal said three
    // times running may be the player walking against one of them, so they
    // first step aside, as a person walks round what stops them (to the
    // right, then further to the left).
    // A stretch: the key held until the minimap's map has moved on by so
    // many pixels under the player's marker (about five units), as far at
    // two frames a second as at fifty; or 200 frames. The build menu hides
    // the minimap, so the player walks exploring (F1), as a person who
    // watches the map does, and takes the build menu up again (F2).
    // F1 and F2 set their mode however often pressed; a press that a window
    // still closing kept from the world (its field had the keys) is
    // pressed again after thirty frames, as a person would.
    auto toMode = [&](const char* key, bool menu) {
      long pressed = -1000;
      return waitFor(menu ? "the build menu" : "the build menu gone", [&] {
        if (BuildMenuShown(last = x->shot()) == menu) return true;
        if (x->frames() - pressed >= 30) x->press(key), pressed = x->frames();
        return false;
      }, 120);
    };
    auto walkAStretch = [&](const char* key, int stretches) -> bool {
      if (!toMode("F1", false)) return false;
      EXPECT_TRUE(waitFrames(2));
      const Shot before = x->shot();
      const double far = 7.0 * stretches;
      double moved = 0;
      const long from = x->frames();
      const bool walked = holdUntil(key, [&](const Shot& s) { return (moved = MapShift(before, s)) >= far; }, 200);
      std::printf("dome: %s held %ld frames, the map moved %.0f of %.0f pixels%s\n", key, x->frames() - from, moved, far,
                  walked ? "" : " (given up)");
      return toMode("F2", true);
    };
    // Ten frames and a third of a second: a window's fade in or out is over.
    auto settle = [&] {
      const auto apart = Clock::now() + std::chrono::milliseconds(330);
      x->waitFrames(10);
      std::this_thread::sleep_until(apart);
    };
    const size_t from = serverLog().size();
    int refused = 0, running = 0;
    std::string said;  // the refusal before
    bool named = false;
    for (int tries = 0; tries < 16 && !named; tries++) {
      ASSERT_TRUE(noMenu());
      if (running >= 3 && running % 3 == 0) {
        const bool right = running / 3 % 2 == 1;
        std::printf("dome: the same refusal %d times running; a step to the %s\n", running, right ? "right" : "left");
        ASSERT_TRUE(walkAStretch(right ? "d" : "a", running == 3 ? 1 : 2)) << Described(last);
      }
      if (tries) {
        ASSERT_TRUE(walkAStretch("w", 1)) << Described(last);
      }
      ASSERT_TRUE(openManager());
      if (!tries) {
        EXPECT_TRUE(waitStill(190, 200, 610, 520));
        keep("dome_manager");
      }
      x->click(cx, cy, 1, 250);
      // The manager gives way to the name's window, or a warning stands over
      // it. Either is judged once the screen stands still after it first
      // shows a change: a window fading in can leave a band of sky beside
      // it that reads as a warning's Ok for a frame, and a warning fading in
      // shades the manager's buttons before its own Ok shows, for many
      // frames on a loaded machine. (The name's field blinks its caret, a
      // few pixels, which a still screen allows.)
      int ox, oy;
      bool warned = false;
      ASSERT_TRUE(waitFor("the dome's name window or a warning", [&] {
        last = x->shot();
        if (!WarningOk(last, &ox, &oy) && DomeManagerShown(last)) return false;
        settle();
        waitStill(270, 250, 530, 395);  // inside either window, clear of the world behind
        last = x->shot();
        warned = WarningOk(last, &ox, &oy);
        return warned || !DomeManagerShown(last);
      }, 60));
      if (!warned) {
        named = true;
        break;
      }
      EXPECT_TRUE(waitStill(200, 200, 600, 420));  // the warning at rest, its title readable
      keep(refused++ ? "dome_refused_" + std::to_string(tries) : std::string("dome_refused_at_the_safe_spot"));
      WarningOk(last, &ox, &oy);
      running = said == Refusal(oy) ? running + 1 : 1;
      said = Refusal(oy);
      std::printf("dome refused at try %d: %s (its Ok at y %d)\n", tries, said.c_str(), oy);
      // Escape closes the warning, then the manager, if it still stands: on
      // a loaded machine one press can reach the program twice (the X
      // server's key repeat), and a second press then opens the menu.
      x->press("Escape");
      ASSERT_TRUE(waitFor("the warning closed", [&] { return !WarningOk(last = x->shot(), &ox, &oy); }, 60));
      settle();  // the warning fading out still shades the manager's buttons
      if (DomeManagerShown(last = x->shot())) x->press("Escape");
      ASSERT_TRUE(waitFor("the manager closed", [&] { return !DomeManagerShown(last = x->shot()); }, 60));
    }
    EXPECT_GT(refused, 0) << "a dome could be made at the safe spot";
    EXPECT_EQ(serverLog().find("dome ", from), std::string::npos) << "the server heard of a refused dome";
    ASSERT_TRUE(named) << "every place walked to was refused";
    // The field takes the typing once its window shows it has the focus (a
    // window with no ring is typed into after thirty frames).
    // The name is in once the field shows its letters, and they stand (the
    // caret blinks on).
    const long asked = x->frames();
    int fx0 = 150, fy0 = 150, fx1 = 650, fy1 = 450;
    within(120, [&] { return FocusRing(last = x->shot(), 150, 150, 650, 450, &fx0, &fy0, &fx1, &fy1) || x->frames() - asked >= 30; });
    const Shot unnamed = last;
    std::printf("dome: the name typed into %d,%d-%d,%d\n", fx0, fy0, fx1, fy1);
    x->type("BlipHill", 150);
    EXPECT_TRUE(waitChange(unnamed, fx0, fy0, fx1, fy1, 20, 120)) << "the dome's name in its field";
    EXPECT_TRUE(waitStill(fx0, fy0, fx1, fy1, 60, 40));
    keep("dome_named");
    x->press("Return", 150);
    ASSERT_TRUE(waitServerLog("(\"BlipHill\" of \"" + name + "\") placed", 120, from));
    // The manager again, with the new dome on its page; Escape closes it
    // once it shows (pressed blind, it would open the in-game menu).
    ASSERT_TRUE(waitFor("the manager shown again", [&] { return DomeManagerShown(last = x->shot()); }, 60))
        << Described(last);
    keep("dome_made");
    // Escape closes the newest window first: the new dome's achievement
    // notice, when it came after the manager showed again. Pressed again
    // only while the manager still stands.
    for (int presses = 0; presses < 3; presses++) {
      x->press("Escape");
      if (within(30, [&] { return !DomeManagerShown(last = x->shot()); })) break;
      std::printf("dome: the manager still open after Escape %d\n", presses);
    }
    ASSERT_FALSE(DomeManagerShown(last)) << "the manager still open after three presses of Escape";
    ASSERT_TRUE(waitFor("the build menu", [&] { return BuildMenuShown(last = x->shot()); }, 60)) << Described(last);
    EXPECT_TRUE(waitStill(0, 520, 800, 600));
    // A sound dragged from the build menu into the new dome, on the
    // avatar's left: the new dome's achievement notice stands on its right
    // until closed, and a drop on a window builds nothing. A drag that
    // builds nothing is told, with what the screen showed and what the
    // server logged, and made once more on the avatar's other side, as a
    // person would, the notice closed first; a second one lost fails.
    const size_t placed = serverLog().size();
    bool made_one = false;
    for (int drags = 0; drags < 2 && !made_one; drags++) {
      if (drags && AchievementNotice(last)) {
        x->click(780, 402, 1, 250);
        EXPECT_TRUE(waitFor("the achievement notice closed", [&] { return !AchievementNotice(last = x->shot()); }, 60));
      }
      x->drag(45, 545, drags ? 560 : 250, drags ? 400 : 430, 3000, 60);
      made_one = within(60, [&] { return serverLog().find(") made under key ", placed) != std::string::npos; });
      if (!made_one) {
        last = x->shot();
        keep("dome_drag_" + std::to_string(drags) + "_lost");
        std::printf("drag %d built nothing: %s; the server since the dome:\n%s\n", drags, Described(last).c_str(),
                    Unpinged(serverLog().substr(placed)).c_str());
        if (drags) ADD_FAILURE() << "two drags into the dome built nothing";
      }
    }
    if (made_one) {
      const std::string log = serverLog();
      const size_t made = log.find(") made under key ", placed);
      EXPECT_NE(log.substr(made, log.find('\n', made) - made).find(" in its own dome "), std::string::npos)
          << "the sound stands outside the user's dome";
    }
    EXPECT_TRUE(waitFrames(10));  // the new ball drawn where it stands
    last = x->shot();
    keep("dome_sound");
    x->press("F1");
    EXPECT_TRUE(waitFor("the build menu gone", [&] { return !BuildMenuShown(last = x->shot()); }, 120)) << Described(last);
  });
  if (!domed) return;
  const bool chatted = journey("chat", [&] {
    for (const char* key : {"w", "s"}) {
      const Shot before = x->shot();
      EXPECT_TRUE(holdUntil(key, [&](const Shot& s) { return Walked(before, s); }, 60)) << "walking with " << key;
    }
    std::string lng;
    while (lng.size() < 300) lng += "a long line of chat ";
    for (const std::string& text : {std::string("Hello from the plaza"), lng,
                                    std::string("Odd: h\u00e9llo \U0001F600 \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u00a9")}) {
      size_t from = serverLog().size();
      // Enter gives the chat line the typing: typed only once it shows so
      // (its hint gone), as a person waits for the caret at a frame a second.
      Shot idle = x->shot();
      x->press("Return");
      ASSERT_TRUE(waitChange(idle, 94, 572, 385, 593, 20, 60)) << "the chat line taking the typing";
      const Shot focused = last;
      x->type(text, 30);
      // Enter once the line shows what was typed, as a person checks it.
      ASSERT_TRUE(waitChange(focused, 94, 572, 385, 593, 30, 60)) << "the typed line in the chat line";
      // The line at rest over three shots (a frame can take seconds here).
      ASSERT_TRUE(waitStill(94, 572, 385, 593, 60, 0));
      ASSERT_TRUE(waitStill(94, 572, 385, 593, 60, 0));
      const Shot typed = last;
      x->press("Return", 150);
      // The server's log may quote a long line only as far as its first 200
      // characters: those, then, and the whole of a shorter one.
      const std::string logged = text.size() > 200 ? text.substr(0, 200) : text + "\"\n";
      EXPECT_TRUE(waitServerLog("chat 0 from \"" + name + "\": \"" + logged, 180, from)) << text;
      // The line sent, the chat line gives the typing back (its hint again),
      // and the record above it shows the line: its text where the record
      // stood before (the lines before it move up). What stands behind
      // the window may move on: nothing promises the whole window rest.
      ASSERT_TRUE(waitFor("the chat line given up", [&] { return (last = x->shot()).changed(idle, 94, 572, 385, 593) <= 20; }, 60));
      EXPECT_TRUE(waitFor("the sent line in the chat's record", [&] {
        return (last = x->shot()).changed(typed, 0, 410, 392, 568) > 100;
      }, 60)) << text;
    }
    keep("chat");
  });
  if (!chatted) return;
  journey("exit_game", [&] {
    // Escape closes the window on top first, if one is open, as it should:
    // pressed again until the menu shows, with what it closed told.
    int cx = 0, cy = 0;
    // The menu is the left column (the world behind it may move on).
    for (int escapes = 0; escapes < 4; escapes++) {
      Shot world = x->shot();
      const long pressed = x->frames();
      x->press("Escape");
      ASSERT_TRUE(waitChange(world, 0, 0, 800, 600, 500, 60));
      // The menu fades in over a fraction of a second: thirty frames after
      // the press it shows, or this press closed something else.
      bool menu = false;
      within(60, [&] {
        menu = MenuPage(last = x->shot()) == 0 && LabelCentre(last, 345, &cx, &cy);
        return menu || x->frames() - pressed >= 30;
      });
      if (menu && waitStill(0, 60, 330, 540)) break;
      std::printf("Escape %d showed no in-game menu: %s\n", escapes, Described(last).c_str());
      keep("exit_escape_" + std::to_string(escapes));
    }
    ASSERT_TRUE(MenuPage(last) == 0 && LabelCentre(last, 345, &cx, &cy)) << "Exit Game, not in: " << Described(last);
    // The menu fades in, and takes no click before it stands: clicked again
    // while the window stays after twenty frames. A click the program read
    // elsewhere may have closed the menu: then Escape opens it again, and
    // the click waits until it stands. The time counts from the click that
    // was taken.
    Clock::time_point clicked;
    ASSERT_TRUE(waitFor("the click on Exit Game taken", [&] {
      if (!(MenuPage(last = x->shot()) == 0 && LabelCentre(last, 345, &cx, &cy))) {
        std::printf("no in-game menu before a click on Exit Game (%s): Escape\n", Described(last).c_str());
        x->press("Escape");
        const bool menu = within(60, [&] { return MenuPage(last = x->shot()) == 0 && LabelCentre(last, 345, &cx, &cy); });
        if (!menu || !waitStill(0, 60, 330, 540)) return false;
      }
      x->click(cx, cy, 1, 120);
      clicked = Clock::now();
      const long at = x->frames();
      return within(60, [&] { return windowGone() || x->frames() - at >= 20; }) && windowGone();
    }, 300));
    awaitEnd("Exit Game", clicked);
  });
}

// A session that ends as faults end it, on one program run:
//  (f) the server gone while the player is in the world: the program names
//      the server's address and offers Retry; once the server is back (on
//      the same port), Retry connects, and the player logs in and enters
//      again;
//  Ctrl+C in the terminal: SIGINT to the job's process group ends the
//      program and the server, each with exit code 0. They start as a
//      script's background job does, with SIGINT ignored, the way a run
//      command started from another script inherits it.
TEST_F(Journeys, TheServerGoneThenBackThenCtrlC) {
  interruptIgnored = true;
  enterAsNewUser();
  if (HasFatalFailure()) return;
  last = x->shot();
  keep("ctrl_c_in_world");
  const bool back = journey("server_gone", [&] {
    const int at = port;
    server.stop();
    EXPECT_EQ(server.code, 0);
    ASSERT_TRUE(waitClientLog("Connection lost"));
    // The error popup: its two buttons in the middle of the screen.
    int retry_y = -1;
    ASSERT_TRUE(waitFor("the popup with Retry", [&] {
      last = x->shot();
      return (retry_y = PopupButtonsRow(last)) >= 0;
    }, 180));
    keep("server_gone");
    fs::remove(serverFolder / "server.log");
    startServer(ServerArgs, at);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(clickUntil(310, retry_y, "the retry's connection", [&] { return serverLog().find("[3] version 1 accepted") != std::string::npos; }));
    // The login window from the menu, the name and the password kept from
    // the first log-in (the password's stars in its field): "Login".
    ASSERT_TRUE(clickUntil(180, 345, "the login window", [&] { return (last = x->shot()).count(400, 242, 800, 256, 207, 227, 248, 8) > 2000; }));
    keep("login_again");
    logIn(false);
    ASSERT_FALSE(HasFatalFailure());
    makeAvatar();  // the server keeps accounts in memory only: the new one asks for an avatar again
    ASSERT_FALSE(HasFatalFailure());
    awaitWorld();
    keep("server_back");
  });
  if (!back) return;
  journey("ctrl_c", [&] {
    ASSERT_EQ(kill(-getpgid(server.pid), SIGINT), 0);
    awaitEnd("SIGINT", Clock::now());
    EXPECT_TRUE(server.wait(600000)) << "the server did not end on SIGINT";
    EXPECT_EQ(server.code, 0);
  });
}

// A journey's process killed from outside (a CTest time-out, a person's
// kill) takes its X server and the programs it started with it: none of
// them outlives the process that started it.
TEST(JourneyChildren, EndWithTheProcessThatStartedThem) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t journey = fork();
  ASSERT_GE(journey, 0);
  if (journey == 0) {
    // The journey's side: an X server and a program, their ids told, then
    // waiting to be killed.
    close(fds[0]);
    XSession x(64, 64);
    Launch l;
    l.args = {"sleep", "600"};
    pid_t ids[2] = {x.ok() ? x.pid() : 0, Start(l)};
    if (write(fds[1], ids, sizeof ids) != sizeof ids) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  pid_t ids[2] = {0, 0};
  ASSERT_EQ(read(fds[0], ids, sizeof ids), ssize_t(sizeof ids));
  close(fds[0]);
  ASSERT_GT(ids[0], 0) << "Xvfb did not start";
  ASSERT_GT(ids[1], 0);
  kill(journey, SIGKILL);
  ASSERT_EQ(waitpid(journey, nullptr, 0), journey);
  // Ended: gone, or a zombie left for whoever reaps orphans here.
  auto ended = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
  };
  for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end && !(ended(ids[0]) && ended(ids[1]));)
    XSession::sleep(50);
  EXPECT_TRUE(ended(ids[0])) << "the X server outlived the journey";
  EXPECT_TRUE(ended(ids[1])) << "the program outlived the journey";
}

} // namespace
} // namespace Journey
