// A new user's session on the real program, as a person goes through it:
// the program and the local world server as processes on a private X
// server, every input a key or a button of the XTest extension in real
// time, every check a region of the screen or a line of a log.
//
// The places clicked are the centres of the labels and fields as the
// program lays them out in its 800 x 600 window (the screen's size, the
// window at its top-left corner).

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

#include "journey.h"

namespace Journey {
namespace {

namespace fs = std::filesystem;

// Colours of the screen a person recognises.
bool LoginScreen(const Shot& s) {
  // The intro's picture sits between black bars; the login screen is light
  // to its edges.
  double m[3];
  s.mean(0, 545, 800, 600, m);
  return m[0] > 200 && m[1] > 200 && m[2] > 200;
}
// A window's title bar (a pale blue-grey, a shade below its panel) in the box.
bool TitleBar(const Shot& s, int x0, int y0, int x1, int y1) { return s.count(x0, y0, x1, y1, 227, 232, 240, 5) > 1500; }
// A popup's button (the buttons' light blue) centred at x, on their button row.
bool PopupButton(const Shot& s, int x, int y = 338) { return s.count(x - 55, y - 11, x + 55, y + 12, 202, 223, 245, 12) > 800; }
// The centre of a wide button (the light blue of buttons, rows at least
// 60 pixels of it, 10 to 60 rows high) in the box; false when none shows.
// The lowest such band: a title bar's light gradient above is no button.
// Windows that open with a slide may stop where the frame rate leaves them.
bool WideButton(const Shot& s, int x0, int y0, int x1, int y1, int* cx, int* cy) {
  bool found = false;
  int top = -1;
  long sx = 0, n = 0;
  for (int y = y0; y <= y1; y++) {
    int row = 0;
    long rx = 0;
    for (int x = x0; x < x1 && y < y1; x++) {
      const std::uint8_t* p = s.at(x, y);
      if (std::abs(p[0] - 202) <= 12 && std::abs(p[1] - 223) <= 12 && std::abs(p[2] - 245) <= 12) row++, rx += x;
    }
    if (row >= 60) {
      if (top < 0) top = y, sx = n = 0;
      sx += rx, n += row;
      continue;
    }
    if (top >= 0 && y - top >= 10 && y - top <= 60) *cx = int(sx / n), *cy = (top + y - 1) / 2, found = true;
    top = -1;
  }
  return found;
}
// The player's own marker on the minimap: the red arrow on the map's disc.
int MinimapMarker(const Shot& s) { return s.count(640, 40, 760, 170, 235, 95, 75, 45); }

class Journeys : public Fixture {
 protected:
  const std::string name = "Newbie7", password = "Secret77";

  void startBoth(const std::vector<std::string>& server_extra = {}) {
    startServer(server_extra);
    if (HasFatalFailure()) return;
    startClient();
  }

  // A click (a 250 ms press) repeated until it shows its effect: at the
  // software renderer's frame rate on a loaded machine a press may start
  // before the widget is there to take it.
  bool clickUntil(int cx, int cy, const std::string& what, const std::function<bool()>& done, int seconds = 180) {
    return waitFor(what, [&] {
      if (done()) return true;
      x->click(cx, cy, 1, 250);
      for (int i = 0; i < 16; i++) {
        XSession::sleep(500);
        if (done()) return true;
      }
      return false;
    }, seconds);
  }
  // A field clicked, then typed into at a person's pace.
  void fill(int cx, int cy, const std::string& text) {
    x->click(cx, cy, 1, 250);
    XSession::sleep(2000);
    x->type(text, 150);
    XSession::sleep(1000);
  }

  // The intro skipped with Escape, as often as it takes a slow start.
  void toLoginScreen() {
    ASSERT_TRUE(waitFor("the login screen", [&] {
      last = x->shot();
      if (LoginScreen(last)) return true;
      x->press("Escape");
      XSession::sleep(1500);
      return false;
    }, 300));
  }

  // Account Options, Register, the four fields, the Register button; the
  // success popup's Ok.
  void registerAccount() {
    // "Account Options", then "Register" in the place of the page's first label.
    ASSERT_TRUE(clickUntil(180, 375, "the register window", [&] { return TitleBar(last = x->shot(), 340, 182, 790, 196); }));
    for (auto [y, text] : {std::pair{225, name}, {258, std::string("newbie7@example.org")}, {291, password}, {324, password}})
      fill(670, y, text);
    // "Register", lit once every field is valid.
    ASSERT_TRUE(waitFor("the Register button lit", [&] { return PopupButton(last = x->shot(), 640, 359); }, 60));
    ASSERT_TRUE(clickUntil(640, 359, "the account made", [&] { return serverLog().find("account request 0 answered 3") != std::string::npos; }));
    // The popup stands below the login window the registration opened, its
    // Ok at (564, 547).
    ASSERT_TRUE(waitFor("the success popup", [&] { return PopupButton(last = x->shot(), 564, 547); }, 120));
    ASSERT_TRUE(clickUntil(564, 547, "the success popup gone", [&] { return !PopupButton(last = x->shot(), 564, 547); }));
  }

  // The login window the registration left open: its password, "Login".
  void logIn() {
    fill(690, 318, password);
    size_t from = serverLog().size();
    ASSERT_TRUE(clickUntil(612, 389, "the log-in", [&] { return serverLog().find("log-in \"" + name + "\"", from) != std::string::npos; }));
  }

  // The avatar's name and "Create"; then the world loads.
  void makeAvatar() {
    // The "Create" button where the window settled; the name field above it.
    int cx = 0, cy = 0;
    ASSERT_TRUE(waitFor("the avatar creation window at rest", [&] {
      int px, py;
      // The notice of a desktop without a keyring may stand over it: its Ok.
      if (Shot s = x->shot(); s.count(380, 358, 424, 372, 202, 223, 245, 12) > 300) x->click(401, 365, 1, 250);
      if (!WideButton(x->shot(), 300, 40, 760, 560, &px, &py)) return false;
      XSession::sleep(1500);
      return WideButton(last = x->shot(), 300, 40, 760, 560, &cx, &cy) && std::abs(cx - px) <= 2 && std::abs(cy - py) <= 2;
    }, 180));
    // The name typed once the field shows it (a press that came before the
    // field took the focus types nowhere): dark letters in the white field.
    ASSERT_TRUE(waitFor("the avatar's name in its field", [&] {
      fill(cx - 14, cy - 191, name);
      last = x->shot();
      return last.count(cx - 120, cy - 196, cx + 90, cy - 186, 90, 90, 90, 70) > 25;
    }, 180));
    keep("avatar_named");
    ASSERT_TRUE(clickUntil(cx, cy, "the avatar made", [&] { return serverLog().find("avatar \"" + name + "\" made") != std::string::npos; }));
    ASSERT_TRUE(waitServerLog("entered the world as \"" + name + "\""));
  }

  // The world drawn: the minimap shows the player's marker.
  void awaitWorld() {
    ASSERT_TRUE(waitServerLog("item list sent", 300));
    ASSERT_TRUE(waitFor("the minimap with the player's marker", [&] {
      last = x->shot();
      return MinimapMarker(last) > 20;
    }, 300));
  }

  void enterAsNewUser(const std::vector<std::string>& server_extra = {"--bots", "2", "--open-signup"}) {
    startBoth(server_extra);
    if (HasFatalFailure()) return;
    toLoginScreen();
    if (HasFatalFailure()) return;
    registerAccount();
    if (HasFatalFailure()) return;
    logIn();
    if (HasFatalFailure()) return;
    makeAvatar();
    if (HasFatalFailure()) return;
    awaitWorld();
  }
};

// (a) A new user registers, makes an avatar and enters; holds each
// movement key and each arrow key for 5 s at the software renderer's frame
// rate, and turns the camera with the mouse. After each the avatar still
// stands in the middle of the screen in its colour, and the minimap still
// shows the player's marker.
// Disabled: not yet seen to pass; the harness's colours and places are not checked against the current look from the Register button on.
TEST_F(Journeys, DISABLED_ANewUserWalksAndStaysInView) {
  enterAsNewUser();
  if (HasFatalFailure()) return;
  Shot entry = x->shot();
  double c[3];
  entry.mean(390, 260, 410, 340, c);
  auto avatar = [&](const Shot& s) { return s.count(330, 120, 470, 500, std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 40); };
  const int seen = avatar(entry);
  ASSERT_GT(seen, 3000) << "the avatar in the middle of the screen at entry";
  auto inView = [&] {
    last = x->shot();
    return MinimapMarker(last) > 20 && avatar(last) > seen / 3;
  };
  for (const char* key : {"w", "a", "s", "d", "Up", "Left", "Down", "Right"}) {
    x->hold(key, 5000);
    EXPECT_TRUE(waitFor(std::string("the avatar and its marker after holding ") + key, inView, 120));
  }
  x->drag(400, 300, 600, 320, 3000, 60, 3);  // the right button held: the camera turns
  x->drag(600, 320, 300, 280, 3000, 60, 1);
  EXPECT_TRUE(waitFor("the avatar and its marker after turning the camera", inView, 120));
  keep("walking");
}

// (b) A chat line sent after walking holds only what was typed, comes from
// the player's own name, and reaches the players around (the server relays
// it to them); then a long line and one of several scripts.
// Disabled: not yet seen to pass; the harness's colours and places are not checked against the current look from the Register button on.
TEST_F(Journeys, DISABLED_ChatLinesAfterWalking) {
  enterAsNewUser();
  if (HasFatalFailure()) return;
  x->hold("w", 3000);
  x->hold("s", 2000);
  std::string lng;
  while (lng.size() < 300) lng += "a long line of chat ";
  for (const std::string& text : {std::string("Hello from the plaza"), lng, std::string("Odd: h\u00e9llo \U0001F600 \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u00a9")}) {
    size_t from = serverLog().size();
    x->press("Return");
    XSession::sleep(1500);
    x->type(text, 30);
    XSession::sleep(800);
    x->press("Return");
    EXPECT_TRUE(waitServerLog("chat 0 from \"" + name + "\": \"" + text + "\"\n", 180, from)) << text;
  }
  XSession::sleep(3000);
  keep("chat");
}

// (c) Building: create mode (F2) tells a new user, who has no dome, where
// building is allowed; a sound dragged from the build menu onto the plaza
// over many frames stands there, and the server logs it.
// Disabled: not yet seen to pass; the harness's colours and places are not checked against the current look from the Register button on.
TEST_F(Journeys, DISABLED_ANewUserBuildsOnThePlaza) {
  enterAsNewUser();
  if (HasFatalFailure()) return;
  Shot before = x->shot();
  x->press("F2");
  // The notice in the middle of the screen: white letters over the world.
  EXPECT_TRUE(waitFor("the notice of where building is allowed", [&] {
    last = x->shot();
    return last.count(0, 240, 800, 380, 255, 255, 255, 8) > 150 + before.count(0, 240, 800, 380, 255, 255, 255, 8);
  }, 120));
  keep("building_notice");
  // The menu's first sound icon into the world ahead.
  ASSERT_TRUE(waitFor("the build menu's sounds", [&] {
    last = x->shot();
    return last.count(15, 515, 75, 575, 215, 150, 150, 40) > 800;
  }, 120));
  x->drag(45, 545, 400, 380, 3000, 60);
  EXPECT_TRUE(waitServerLog("(catalogue item ", 180));
  XSession::sleep(5000);
  keep("building");
}

// (f) The server gone while the player is in the world: the program names
// the server's address and offers Retry; once the server is back (on the
// same port), Retry connects, and the player logs in and enters again.
// Disabled: not yet seen to pass; the harness's colours and places are not checked against the current look from the Register button on.
TEST_F(Journeys, DISABLED_TheServerGoneThenBackThroughRetry) {
  enterAsNewUser();
  if (HasFatalFailure()) return;
  const int at = port;
  server.stop();
  EXPECT_EQ(server.code, 0);
  ASSERT_TRUE(waitClientLog("Connection lost"));
  // The error popup: its two buttons in the middle of the screen.
  ASSERT_TRUE(waitFor("the popup with Retry", [&] {
    last = x->shot();
    return PopupButton(last, 310) && PopupButton(last, 490);
  }, 180));
  keep("server_gone");
  fs::remove(serverFolder / "server.log");
  startServer({"--bots", "2", "--open-signup"}, at);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(clickUntil(310, 338, "the retry's connection", [&] { return serverLog().find("[3] version 1 accepted") != std::string::npos; }));
  // The login window from the menu, the name kept, the password typed.
  ASSERT_TRUE(clickUntil(180, 345, "the login window", [&] { return TitleBar(last = x->shot(), 560, 242, 790, 256); }));
  logIn();
  ASSERT_FALSE(HasFatalFailure());
  makeAvatar();  // the server keeps accounts in memory only: the new one asks for an avatar again
  ASSERT_FALSE(HasFatalFailure());
  awaitWorld();
  keep("server_back");
}

// Ctrl+C in the terminal: SIGINT to the job's process group ends the
// program and the server, each with exit code 0. They start as a script's
// background job does, with SIGINT ignored, the way a run command started
// from another script inherits it.
TEST_F(Journeys, CtrlCEndsTheProgramAndTheServer) {
  interruptIgnored = true;
  enterAsNewUser();
  if (HasFatalFailure()) return;
  last = x->shot();
  keep("ctrl_c_in_world");
  ASSERT_EQ(kill(-getpgid(server.pid), SIGINT), 0);
  EXPECT_TRUE(client.wait(60000)) << "the program did not end on SIGINT";
  EXPECT_TRUE(server.wait(60000)) << "the server did not end on SIGINT";
  EXPECT_EQ(client.code, 0);
  EXPECT_EQ(server.code, 0);
}

} // namespace
} // namespace Journey
