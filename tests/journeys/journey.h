#pragma once
// One journey's world: a private X server, the local world server and the
// program, each program in a scratch folder of its own under the build
// folder's "journeys/<test>/" with fresh settings (a window of the X
// server's size, the local server as its custom server). The program is a
// hard link of the built one, so that it finds the build's content through
// links beside it and keeps its settings, log and screenshots in the
// scratch folder.
//
// Both programs share one process group, as a terminal's job does, so that
// a journey can send SIGINT to the group as Ctrl+C does.
//
// Waits are for conditions (pixels, log lines, frames drawn) with generous
// limits, never fixed sleeps that guess how fast a loaded machine draws:
// a key is held until the program shows what it did, and a target is walked
// to by where it shows after each step, so that a journey goes the same at
// two frames a second as at fifty. A journey ends
// with a shot under "screenshots/journeys/"; a failing one keeps its last
// shot there as "<journey>_failed" (and the test's as "<test>_failed").
//
// Every child (the X server, the world server, the program) gets SIGTERM
// when the test process ends, however it ends: see Launch.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "x_session.h"

namespace Journey {

// A child process with its own folder, environment and output file.
struct Child {
  pid_t pid = 0;
  int code = -1;  // the exit code once ended; -1 when killed by a signal

  // Started (see Launch) in folder; pgid 0 starts a new group. Every signal at
  // its default, or SIGINT ignored, as a job that a script starts in its
  // background inherits it (the shell then ignores it for the job).
  bool start(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::filesystem::path& folder, const std::filesystem::path& output, pid_t pgid,
             bool interrupt_ignored = false);
  // True once it ended (reaped, code set); waits up to ms.
  bool wait(int ms);
  bool running();
  // SIGTERM, up to ms, then SIGKILL.
  void stop(int ms = 20000);
};

// Where a target shows on the screen: its pixels (0: not in view), its
// centre and its height.
struct Sighting {
  int n = 0, x = 0, y = 0, size = 0;
};

// A walk to a target seen on the screen (see Fixture::steerTo).
struct Steering {
  std::string target;                              // what is walked to, for messages and kept shots
  std::function<Sighting(const Shot&)> find;       // where it shows on a shot
  std::function<bool(const Sighting&)> reached;    // near enough to act on it
  int seconds = 300;
  // Off to one side: a turn towards it (a drag with the right button held,
  // as a person looks round with the mouse) rather than a step sideways.
  // A walk that turns keeps to the straight line from where it set out,
  // clear of what stands beside the target.
  bool turns = false;
};

class Fixture : public testing::Test {
 protected:
  static constexpr int W = 800, H = 600;

  void SetUp() override;
  void TearDown() override;

  // The world server on port (0: a free one), with extra arguments. Its
  // log is server.log in its folder.
  void startServer(const std::vector<std::string>& extra = {}, int port = 0);
  void startClient();
  std::string serverLog() const;
  std::string clientLog() const;  // the program's log.txt
  std::string clientOutput() const;  // what the program wrote to stdout and stderr

  // Polls until the condition holds; false (and a test failure naming
  // what was awaited) after seconds.
  bool waitFor(const std::string& what, const std::function<bool()>& condition, int seconds = 120);
  // The same poll without the failure: for what may fail to come once.
  static bool within(int seconds, const std::function<bool()>& condition);
  bool waitServerLog(const std::string& text, int seconds = 120, size_t from = 0);
  bool waitClientLog(const std::string& text, int seconds = 120, size_t from = 0);
  // Until the program has drawn n more frames: what the last input asked
  // for has been taken once two came after it.
  bool waitFrames(int n, int seconds = 120);
  // Until two shots, two frames and half a second apart, differ by at most
  // pixels in the box: the program has drawn what the last input asked for.
  bool waitStill(int x0, int y0, int x1, int y1, int seconds = 60, int pixels = 30);
  // Until the box differs from the shot before by more than pixels.
  bool waitChange(const Shot& before, int x0, int y0, int x1, int y1, int pixels = 50, int seconds = 60);

  // A key held until the program shows what it did: down, then each frame
  // drawn after the first (which may have been under way at the press)
  // shot and asked; up once shown says so or after frames frames, and two
  // frames more so that the release has been taken. True when shown said
  // so. The last shot is `last`.
  // With: a modifier held with it ("Control_L": the avatar walks slowly).
  bool holdUntil(const char* key, const std::function<bool(const Shot&)>& shown, int frames = 30,
                 int seconds = 120, const char* with = nullptr);
  // Walks the player to a target seen on the screen, as a person does, at
  // any frame rate: after each step, where the target shows now decides the
  // next. Off to one side, a step sideways until it has come half way back
  // to the middle; ahead, a step forward until it shows larger or drifts
  // aside; lost, a step back the way it went (the other way when a step
  // sideways lost it, even past the middle, as one slow frame may carry a
  // step; a step back when a step forward lost it, or it was near, or now
  // and then; else sideways, or a turn when it went out at the edge), until
  // it shows again. With turns, off to one side is a turn by the mouse:
  // a drag the size of what is left to turn, by how far the last drag
  // moved the target on the screen, which holds at any frame rate (a key
  // held to turn overshoots when a frame takes long). The avatar walks
  // slowly (Ctrl), and each key is
  // held only until the program shows the step, so that a step is a frame
  // or a few however long a frame takes. Each step is printed and its shot
  // kept ("<target>_<step>"). Returns where the target shows once reached;
  // n 0 (and a failure naming where it was last seen) after the deadline.
  Sighting steerTo(const Steering& steering);
  // A double-click on the world, and what the program logged it met
  // ("Double click on the world: a blueprint 1.725 m away"), or "the
  // program logged no click" (a window took it) after a minute.
  std::string doubleClickMet(int x, int y);
  // How far away the program logged a double-click met what (" a
  // blueprint ", " a character "); -1 when it met something else.
  static double MetAt(const std::string& met, const std::string& what);

  // The shot kept for a reviewer: screenshots/journeys/<name>.png.
  void keep(const std::string& name);

  std::unique_ptr<XSession> x;
  std::filesystem::path folder, clientFolder, serverFolder;
  Child server, client;
  int port = 0;
  bool interruptIgnored = false;  // the programs start as a script's background job
  Shot last;  // the latest shot taken by a wait
};

// A server log without its pings (the scripted players' and the program's,
// every few seconds, logged one by one or counted): what it said besides.
std::string Unpinged(const std::string& log);

// What a person recognises on the screen, as the program lays out its
// 800 x 600 window; shared by the journeys in files of their own.
namespace Seen {
// The largest compact patch of pixels of a colour over the world, as one
// thing in the world shows (a mark, a cube's face): pixels joined side by
// side, which fill at least a third of their box, about as wide as high (a
// thin line or a ragged glow is no such thing). The buttons at the top
// left, the minimap's disc, the time and zone panel under it and the chat
// are left out, and the bottom rows under the chat's line.
Sighting LargestPatch(const Shot& s, const std::function<bool(const std::uint8_t* rgb)>& colour);
// The login screen: light to its edges (the intro's picture sits between
// black bars).
bool LoginScreen(const Shot& s);
// A window's title bar (a pale blue-grey, a shade below its panel) in the box.
bool TitleBar(const Shot& s, int x0, int y0, int x1, int y1);
// Whether a point of the screen lies on the heads-up display (the buttons
// at the top left, the minimap's disc, the time and zone panel under it) or
// the chat, which take a click meant for the world.
bool OverHud(int x, int y);
// A popup's button (the buttons' light blue) centred at x, on their button row.
bool PopupButton(const Shot& s, int x, int y = 338);
// The centre of the lowest wide button (the buttons' light blue, rows of at
// least 60 pixels of it, 10 to 60 rows high, its dark outline above and
// below) in the box; false when none.
bool WideButton(const Shot& s, int x0, int y0, int x1, int y1, int* cx, int* cy);
// The player's own marker on the minimap: the red arrow on the map's disc.
int MinimapMarker(const Shot& s);
} // namespace Seen

// A new user's way into the world on a fresh program run, as a person goes:
// the intro skipped, an account registered, logged in, an avatar made, the
// world drawn. Journeys in files of their own start from it.
class NewUser : public Fixture {
 protected:
  const std::string name = "Newbie7", password = "Secret77";

  void startBoth(const std::vector<std::string>& server_extra = {});
  // A click (a 250 ms press) repeated until it shows its effect, given
  // twenty frames each time: at the software renderer's frame rate a press
  // may start before the widget is there to take it.
  bool clickUntil(int cx, int cy, const std::string& what, const std::function<bool()>& done, int seconds = 180);
  // A field clicked, then typed into at a person's pace; true once it shows
  // the text and is at rest.
  bool fill(int cx, int cy, const std::string& text);
  void toLoginScreen();
  void registerAccount();
  void logIn(bool typed = true);
  void makeAvatar();
  void awaitWorld();
  void enterAsNewUser(const std::vector<std::string>& server_extra);
  // One journey of a session: its name, checks and time (printed and
  // recorded); a failure keeps its last shot as "<name>_failed". False when
  // it ended on a fatal failure.
  bool journey(const std::string& named, const std::function<void()>& body);
};

} // namespace Journey
