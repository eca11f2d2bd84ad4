#include "journey.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "build_paths.h"

extern char** environ;

namespace Journey {
namespace fs = std::filesystem;

bool Child::start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& folder,
                  const fs::path& output, pid_t pgid, bool interrupt_ignored) {
  Launch l;
  l.args = args;
  l.env = &env;
  l.folder = folder.string();
  l.output = output.string();
  l.pgid = pgid;
  l.interruptIgnored = interrupt_ignored;
  pid = Start(l);
  code = -1;
  return pid != 0;
}

bool Child::wait(int ms) {
  if (!pid) return true;
  for (auto end = Clock::now() + std::chrono::milliseconds(ms);;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid = 0;
      return true;
    }
    if (Clock::now() >= end) return false;
    XSession::sleep(20);
  }
}

bool Child::running() { return pid && !wait(0); }

void Child::stop(int ms) {
  if (!pid) return;
  kill(pid, SIGTERM);
  if (!wait(ms)) {
    kill(pid, SIGKILL);
    wait(-1 + 60000);
  }
}

// The test environment with the program's own settings over it: SDL's x11
// driver on the journey's display (never the offscreen one), no sound
// device, OpenGL on the software rasteriser with the tests' shader cache,
// as the GL tests have it (the program's shaders are compiled on llvmpipe
// once, not in every journey; the user's own cache is left alone).
static std::vector<std::string> ProgramEnvironment(const std::string& display) {
  static const char* replaced[] = {"DISPLAY=",         "SDL_VIDEODRIVER=",           "SDL_AUDIODRIVER=",
                                   "LIBGL_ALWAYS_SOFTWARE=", "MESA_SHADER_CACHE_DISABLE=", "MESA_SHADER_CACHE_DIR=",
                                   "WAYLAND_DISPLAY="};
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    bool skip = false;
    for (const char* r : replaced) skip |= std::strncmp(*e, r, std::strlen(r)) == 0;
    if (!skip) env.push_back(*e);
  }
  for (const char* e : {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1",
                        "MESA_SHADER_CACHE_DISABLE=false"})
    env.push_back(e);
  env.push_back("MESA_SHADER_CACHE_DIR=" + ZR::MesaShaderCachePath());
  env.push_back("DISPLAY=" + display);
  return env;
}

static std::string ReadFile(const fs::path& path, bool drop_nuls = false) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  if (drop_nuls) std::erase(text, '\0');
  return text;
}

// ZR_JOURNEY_RUN names a run, so that runs side by side (a flake hunted
// over many) each keep their own scratch folders and shots.
static std::string RunSuffix() {
  const char* run = std::getenv("ZR_JOURNEY_RUN");
  return run && *run ? std::string("-") + run : std::string();
}

// A ping's line, one by one ("[2] ping answered") or counted ("[2] 12
// pings answered"): the words, not the line's form.
static bool PingLine(std::string_view line) {
  return line.find(" ping") != std::string_view::npos && line.find(" answered") != std::string_view::npos;
}

std::string Unpinged(const std::string& log) {
  std::string out;
  for (size_t at = 0; at < log.size();) {
    size_t end = std::min(log.find('\n', at), log.size());
    std::string_view line(log.data() + at, end - at);
    if (!PingLine(line)) out.append(line).push_back('\n');
    at = end + 1;
  }
  return out;
}

void Fixture::SetUp() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  folder = fs::path(ZR::BuildPath()) / "journeys" / (info->name() + RunSuffix());
  fs::remove_all(folder);
  clientFolder = folder / "client";
  serverFolder = folder / "server";
  fs::create_directories(clientFolder / "save");
  fs::create_directories(serverFolder);
  x = std::make_unique<XSession>(W, H);
  ASSERT_TRUE(x->ok()) << "Xvfb did not start, or has no XTEST";
}

void Fixture::TearDown() {
  if (HasFailure() && x && x->ok()) {
    last = x->shot();
    keep(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_failed");
  }
  client.stop();
  server.stop();
  x.reset();
  if (HasFailure()) {
    const std::string told = Unpinged(serverLog());
    std::printf("program output:\n%s\nprogram log:\n%s\nserver log (end, without pings):\n%s\n",
                clientOutput().c_str(), clientLog().c_str(),
                told.substr(told.size() > 4000 ? told.size() - 4000 : 0).c_str());
  }
}

void Fixture::startServer(const std::vector<std::string>& extra, int at) {
  fs::remove(serverFolder / "port");
  std::vector<std::string> args = {ZR::WorldServerProgram(), "--port", std::to_string(at), "--port-file",
                                   (serverFolder / "port").string(), "--log", (serverFolder / "server.log").string(),
                                   "--outbox", (serverFolder / "outbox").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_t group = client.pid ? getpgid(client.pid) : 0;
  ASSERT_TRUE(server.start(args, ProgramEnvironment(x->name()), serverFolder, serverFolder / "output.txt", group,
                           interruptIgnored));
  ASSERT_TRUE(waitFor("the server's port file", [&] {
    std::ifstream f(serverFolder / "port");
    return bool(f >> port);
  }, 60));
}

void Fixture::startClient() {
  // The program's folder: the program itself (a hard link, so that it
  // takes this folder for its own) and links to the content the build wrote.
  fs::path program = clientFolder / "sorvk";
  if (!fs::exists(program)) {
    std::error_code ec;
    fs::create_hard_link(ZR::ClientProgram(), program, ec);
    if (ec) fs::copy_file(ZR::ClientProgram(), program);
    for (const char* d : {"Bin", "Gui", "Shader"})
      fs::create_directory_symlink(fs::path(ZR::BuildPath()) / d, clientFolder / d);
    std::ofstream settings(clientFolder / "save" / "configfile", std::ios::binary);
    settings << "\xEF\xBB\xBF" << "Fullscreen=0\r\nResolutionX=" << W << "\r\nResolutionY=" << H
             << "\r\ncustomServer=`127.0.0.1:" << port << "`\r\ndefaultServer=0\r\n";
  }
  pid_t group = server.pid ? getpgid(server.pid) : 0;
  ASSERT_TRUE(client.start({program.string()}, ProgramEnvironment(x->name()), clientFolder, clientFolder / "output.txt",
                           group, interruptIgnored));
}

std::string Fixture::serverLog() const { return ReadFile(serverFolder / "server.log"); }
std::string Fixture::clientLog() const { return ReadFile(clientFolder / "log.txt", true); }
std::string Fixture::clientOutput() const { return ReadFile(clientFolder / "output.txt"); }

bool Fixture::within(int seconds, const std::function<bool()>& condition) {
  for (auto end = Clock::now() + std::chrono::seconds(seconds);;) {
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    XSession::sleep(250);
  }
}

bool Fixture::waitFor(const std::string& what, const std::function<bool()>& condition, int seconds) {
  if (within(seconds, condition)) return true;
  ADD_FAILURE() << "waited " << seconds << " s for " << what;
  return false;
}

bool Fixture::waitServerLog(const std::string& text, int seconds, size_t from) {
  return waitFor("the server's log line \"" + text + "\"", [&] { return serverLog().find(text, from) != std::string::npos; },
                 seconds);
}

bool Fixture::waitClientLog(const std::string& text, int seconds, size_t from) {
  return waitFor("the program's log line \"" + text + "\"", [&] { return clientLog().find(text, from) != std::string::npos; },
                 seconds);
}

bool Fixture::waitFrames(int n, int seconds) {
  const long target = x->frames() + n;
  return waitFor("the program to draw " + std::to_string(n) + " frames", [&] { return x->frames() >= target; },
                 seconds);
}

bool Fixture::waitStill(int x0, int y0, int x1, int y1, int seconds, int pixels) {
  Shot before = x->shot();
  return waitFor("the screen to settle", [&] {
    const auto apart = Clock::now() + std::chrono::milliseconds(500);
    x->waitFrames(2);
    std::this_thread::sleep_until(apart);
    last = x->shot();
    bool still = last.changed(before, x0, y0, x1, y1) <= pixels;
    before = last;
    return still;
  }, seconds);
}

bool Fixture::waitChange(const Shot& before, int x0, int y0, int x1, int y1, int pixels, int seconds) {
  return waitFor("the screen to change", [&] {
    last = x->shot();
    return last.changed(before, x0, y0, x1, y1) > pixels;
  }, seconds);
}

bool Fixture::holdUntil(const char* key, const std::function<bool(const Shot&)>& shown, int frames, int seconds,
                        const char* with) {
  if (with) x->keyDown(with);
  x->keyDown(key);
  const long start = x->frames();
  long seen = start + 1;  // the frame under way at the press may not have taken it
  bool held = false;
  for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
    const long now = x->frames();
    if (now <= seen) {
      XSession::sleep(10);
      continue;
    }
    seen = now;
    last = x->shot();
    if ((held = shown(last)) || now - start > frames) break;
  }
  x->keyUp(key);
  if (with) x->keyUp(with);
  x->waitFrames(2);
  return held;
}

Sighting Fixture::steerTo(const Steering& s) {
  // A turn is exact enough to bring the target nearer the middle than a
  // step sideways, so that a walk straight on meets it.
  const int mid = W / 2, aside = s.turns ? W / 16 : W / 8, edge = W / 8;
  const char* slowly = "Control_L";
  Sighting seen;  // where it was last seen
  int lost = 0;
  // Where a sideways step sends what is ahead (a step left: to the right),
  // and so where the target went when that step lost it: a slow frame
  // carries a step far, and a target may go out of view, or behind a
  // window, on the other side from where it was last seen.
  int pushed = 0, went = 0;
  // A step forward that lost it walked under or past it: back.
  bool forward = false, passed = false;
  double gain = 0;  // a turn's screen pixels a dragged pixel, once measured
  int turned = 0;   // the last turn's drag
  // A step forward lost it and the step back found it again: off the middle
  // by less than a turn's threshold, it slid out of view (or behind the
  // chat) as the walk neared it, so it is turned to first.
  bool slid = false;
  const auto start = Clock::now();
  const long first = x->frames();
  auto print = [&](int step, const Sighting& t, const char* doing) {
    std::printf("%s %d (%.0f s, %ld frames): %d px at %d,%d, %d high; %s\n", s.target.c_str(), step,
                std::chrono::duration<double>(Clock::now() - start).count(), x->frames() - first, t.n, t.x, t.y,
                t.size, doing);
    std::fflush(stdout);
  };
  auto found = [&](const Shot& shot) { return s.find(shot).n > 0; };
  const auto end = Clock::now() + std::chrono::seconds(s.seconds);
  for (int step = 0; Clock::now() < end; step++) {
    x->waitFrames(2);
    last = x->shot();
    keep(s.target + "_" + std::to_string(step));
    const Sighting t = s.find(last);
    if (!t.n) {
      // Lost: out at the edge it was last seen at, or behind a window on
      // the side it went, or walked past when it was near; or something
      // passes in front of it (an animal), or a slow frame has not drawn the
      // last step yet: now and then a step back for a wider view.
      if (lost++ == 0) went = pushed, passed = forward;
      if ((seen.n && s.reached(seen)) || passed || (lost % 4 == 0)) {
        print(step, t, "lost: a step back");
        if (passed) slid = true;
        holdUntil("s", found, 10, 120, slowly);
        pushed = 0, forward = false;
      } else if (went && s.turns) {
        // Half of the turn back, then half of that again the same way,
        // and so on: the whole turn undone at most.
        int back = -turned / 2;
        if (std::abs(back) < 4) back = turned > 0 ? -4 : 4;
        print(step, t, "lost by the turn: back half of it");
        x->look(mid, H / 2, back, 0, 6);
        x->waitFrames(2);
        turned = -back;
      } else if (went) {
        print(step, t, went > 0 ? "lost to the right by the step: a step right" : "lost to the left by the step: a step left");
        holdUntil(went > 0 ? "d" : "a", found, 10, 120, slowly);
        pushed = -went, forward = false;
      } else if (seen.n && (seen.x < edge || seen.x > W - edge)) {
        print(step, t, seen.x < edge ? "lost at the left edge: turning left" : "lost at the right edge: turning right");
        holdUntil(seen.x < edge ? "q" : "e", found, 8);
      } else if (seen.n && std::abs(seen.x - mid) > aside / 2) {
        print(step, t, seen.x < mid ? "lost on the left: a step left" : "lost on the right: a step right");
        holdUntil(seen.x < mid ? "a" : "d", found, 10, 120, slowly);
      } else {
        print(step, t, "lost: waiting for a frame");
        x->waitFrames(2);
      }
      continue;
    }
    lost = 0;
    went = 0, passed = false;
    seen = t;
    if (s.reached(t)) {
      print(step, t, "reached");
      return t;
    }
    const int off = t.x - mid;
    if (std::abs(off) > (slid ? aside / 4 : aside) && s.turns) {
      slid = false;
      // Screen pixels the target moves a dragged pixel, measured by each
      // turn: the first drag a small one.
      const int drag = std::clamp(gain > 0 ? int(off / gain * 0.8) : off / 4, -200, 200);
      print(step, t, off < 0 ? "a turn left" : "a turn right");
      pushed = drag < 0 ? 1 : -1, forward = false;
      x->look(mid, H / 2, drag, 0, 6);
      // The turn measured once the view has come to rest: the target where
      // it was two frames before, or gone.
      Sighting now = t;
      for (int looks = 0; looks < 10; looks++) {
        x->waitFrames(2);
        const Sighting before = now;
        now = s.find(last = x->shot());
        if (!now.n || std::abs(now.x - before.x) <= 3) break;
      }
      const int moved = t.x - now.x;
      if (now.n && (moved > 0) == (drag > 0) && std::abs(moved) >= 4) gain = double(moved) / drag;
      turned = drag;
    } else if (std::abs(off) > aside) {
      print(step, t, off < 0 ? "a step left" : "a step right");
      pushed = off < 0 ? 1 : -1, forward = false;
      holdUntil(off < 0 ? "a" : "d", [&](const Shot& shot) {
        const Sighting now = s.find(shot);
        return !now.n || std::abs(now.x - mid) <= std::abs(off) / 2;
      }, 10, 120, slowly);
    } else {
      print(step, t, "a step forward");
      pushed = 0, forward = true;
      holdUntil("w", [&](const Shot& shot) {
        const Sighting now = s.find(shot);
        return !now.n || s.reached(now) || now.size * 10 >= t.size * 12 || std::abs(now.x - mid) > aside;
      }, 20, 120, slowly);
    }
  }
  ADD_FAILURE() << "never reached " << s.target << " within " << s.seconds << " s; last seen " << seen.n << " px at "
                << seen.x << "," << seen.y << ", " << seen.size << " high (" << s.target << "_*.png)";
  return {};
}

std::string Fixture::doubleClickMet(int cx, int cy) {
  const std::string line = "Double click on the world";
  const size_t from = clientLog().size();
  x->doubleClick(cx, cy);
  std::string told;
  if (!within(60, [&] { return (told = clientLog()).find(line, from) != std::string::npos; }))
    return "the program logged no click";
  const size_t at = told.find(line, from);
  return told.substr(at, told.find('\n', at) - at);
}

double Fixture::MetAt(const std::string& met, const std::string& what) {
  const size_t at = met.find(what);
  return at == std::string::npos ? -1 : std::atof(met.c_str() + at + what.size());
}

void Fixture::keep(const std::string& name) {
  fs::path dir = fs::path(ZR::BuildPath()) / "screenshots" / ("journeys" + RunSuffix());
  fs::create_directories(dir);
  if (last.empty() && x) last = x->shot();
  last.savePng((dir / (name + ".png")).string());
}


/******************************************************************************/
// What a person recognises, and a new user's way in.

namespace Seen {

bool OverHud(int x, int y) {
  return (x < 335 && y < 62) || (x >= 595 && y < 208) || (x >= 500 && y >= 208 && y < 270) || (x < 392 && y >= 410);
}

Sighting LargestPatch(const Shot& s, const std::function<bool(const std::uint8_t* rgb)>& colour) {
  constexpr int X1 = 800, Y1 = 560;
  auto of = [&](int x, int y) { return !OverHud(x, y) && colour(s.at(x, y)); };
  std::vector<std::uint8_t> seen(size_t(X1 * Y1));
  std::vector<std::pair<int, int>> stack;
  Sighting best;
  for (int y = 0; y < Y1; y++)
    for (int x = 0; x < X1; x++) {
      if (seen[size_t(y * X1 + x)] || !of(x, y)) continue;
      int n = 0, x0 = x, x1 = x, y0 = y, y1 = y;
      long sx = 0, sy = 0;
      stack.assign(1, {x, y});
      seen[size_t(y * X1 + x)] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        n++, sx += px, sy += py;
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int qx = px + dx, qy = py + dy;
          if (qx < 0 || qx >= X1 || qy < 0 || qy >= Y1 || seen[size_t(qy * X1 + qx)] || !of(qx, qy)) continue;
          seen[size_t(qy * X1 + qx)] = 1;
          stack.push_back({qx, qy});
        }
      }
      const int w = x1 - x0 + 1, h = y1 - y0 + 1;
      const bool compact = 3 * n >= w * h && 2 * w >= h && 2 * h >= w;
      if (compact && n > best.n) best = {n, int(sx / n), int(sy / n), h};
    }
  return best;
}

bool LoginScreen(const Shot& s) {
  double m[3];
  s.mean(0, 545, 800, 600, m);
  return m[0] > 200 && m[1] > 200 && m[2] > 200;
}
bool TitleBar(const Shot& s, int x0, int y0, int x1, int y1) { return s.count(x0, y0, x1, y1, 227, 232, 240, 5) > 1500; }
bool PopupButton(const Shot& s, int x, int y) { return s.count(x - 55, y - 11, x + 55, y + 12, 202, 223, 245, 12) > 800; }
// A button's dark outline right above and below its light face, across
// it (two of three columns round its middle): a band of sky of the same
// light blue between clouds and a hill has none above it.
static bool Outlined(const Shot& s, int cx, int top, int bottom) {
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return false;
    const std::uint8_t* p = s.at(x, y);
    return p[0] + p[1] + p[2] < 480;
  };
  int columns = 0;
  for (int x : {cx - 20, cx, cx + 20}) {
    bool above = false, below = false;
    for (int d = 1; d <= 3; d++) above |= dark(x, top - d), below |= dark(x, bottom + d);
    columns += above && below;
  }
  return columns >= 2;
}

// A title bar's light gradient above is no button: the lowest band wins.
// Windows that open with a slide may stop where the frame rate leaves them.
bool WideButton(const Shot& s, int x0, int y0, int x1, int y1, int* cx, int* cy) {
  bool found = false;
  int top = -1;
  long sx = 0, n = 0;
  // A button that the box's bottom cuts is followed down to its end.
  for (int y = y0; y < s.h && (y < y1 || top >= 0); y++) {
    int row = 0;
    long rx = 0;
    for (int x = x0; x < x1; x++) {
      const std::uint8_t* p = s.at(x, y);
      if (std::abs(p[0] - 202) <= 12 && std::abs(p[1] - 223) <= 12 && std::abs(p[2] - 245) <= 12) row++, rx += x;
    }
    if (row >= 60) {
      if (top < 0) top = y, sx = n = 0;
      sx += rx, n += row;
      continue;
    }
    if (top >= 0 && y - top >= 10 && y - top <= 60 && Outlined(s, int(sx / n), top, y - 1))
      *cx = int(sx / n), *cy = (top + y - 1) / 2, found = true;
    top = -1;
  }
  return found;
}
int MinimapMarker(const Shot& s) { return s.count(640, 40, 760, 170, 235, 95, 75, 45); }

} // namespace Seen

void NewUser::startBoth(const std::vector<std::string>& server_extra) {
  startServer(server_extra);
  if (HasFatalFailure()) return;
  startClient();
}

bool NewUser::clickUntil(int cx, int cy, const std::string& what, const std::function<bool()>& done, int seconds) {
  return waitFor(what, [&] {
    if (done()) return true;
    x->click(cx, cy, 1, 250);
    const long clicked = x->frames();
    return within(60, [&] { return done() || x->frames() - clicked >= 20; }) && done();
  }, seconds);
}

// The typing starts once the field shows it has the focus (the keyboard's
// cyan ring round it): a key pressed before that types nowhere, and at the
// software renderer's rate the click can take seconds to land. A field
// that shows no ring after thirty frames is typed into all the same. The
// text is in once the field shows it (its letters, or a password's stars).
bool NewUser::fill(int cx, int cy, const std::string& text) {
  const Shot empty = x->shot();
  x->click(cx, cy, 1, 250);
  const long clicked = x->frames();
  within(120, [&] {
    return (last = x->shot()).count(cx - 100, cy - 14, cx + 100, cy + 14, 0, 206, 243, 30) > 150 ||
           x->frames() - clicked >= 30;
  });
  const Shot focused = last;
  x->type(text, 150);
  // The letters, not the ring: the middle of the field, clear of its edge.
  const bool shown = within(120, [&] {
    last = x->shot();
    return last.changed(focused, cx - 90, cy - 7, cx + 90, cy + 7) > 20 ||
           last.changed(empty, cx - 90, cy - 7, cx + 90, cy + 7) > 20;
  });
  return shown && waitStill(cx - 100, cy - 14, cx + 100, cy + 14, 60, 40);  // the caret may blink
}

// The intro skipped with Escape, as often as it takes a slow start (the
// program may not draw yet, or not take keys yet): again after five frames
// that show no login screen.
void NewUser::toLoginScreen() {
  ASSERT_TRUE(waitFor("the login screen", [&] {
    last = x->shot();
    if (Seen::LoginScreen(last)) return true;
    x->press("Escape");
    const long pressed = x->frames();
    within(30, [&] { return Seen::LoginScreen(last = x->shot()) || x->frames() - pressed >= 5; });
    return Seen::LoginScreen(last);
  }, 300));
}

// Account Options, Register, the four fields, the Register button; the
// success popup's Ok.
void NewUser::registerAccount() {
  // Account Options shows its page: "Register" where it was, no "Login"
  // above it (the labels' brown). Then Register opens its window.
  auto label = [&](int y) { return last.count(20, y - 12, 300, y + 12, 154, 109, 105, 30); };
  auto registerWindow = [&] { return Seen::TitleBar(last, 340, 182, 790, 196); };
  ASSERT_TRUE(clickUntil(180, 375, "the account options", [&] {
    last = x->shot();
    return (label(375) > 300 && label(346) < 20) || registerWindow();
  }));
  ASSERT_TRUE(clickUntil(180, 375, "the register window", [&] {
    last = x->shot();
    return registerWindow();
  }));
  for (auto [y, text] : {std::pair{225, name}, {258, std::string("newbie7@example.org")}, {291, password}, {324, password}})
    EXPECT_TRUE(fill(670, y, text)) << "\"" << text << "\" shown in the field at 670," << y;
  ASSERT_TRUE(waitFor("the Register button lit", [&] { return Seen::PopupButton(last = x->shot(), 640, 359); }, 60));
  ASSERT_TRUE(clickUntil(640, 359, "the account made", [&] { return serverLog().find("account request 0 answered 3") != std::string::npos; }));
  // The popup stands below the login window the registration opened.
  ASSERT_TRUE(waitFor("the success popup", [&] { return Seen::PopupButton(last = x->shot(), 564, 547); }, 120));
  ASSERT_TRUE(clickUntil(564, 547, "the success popup gone", [&] { return !Seen::PopupButton(last = x->shot(), 564, 547); }));
}

void NewUser::logIn(bool typed) {
  if (typed) {
    EXPECT_TRUE(fill(690, 318, password)) << "the password's stars in its field";
  }
  size_t from = serverLog().size();
  ASSERT_TRUE(clickUntil(612, 389, "the log-in", [&] { return serverLog().find("log-in \"" + name + "\"", from) != std::string::npos; }));
}

// The avatar's name and "Create"; then the world loads.
void NewUser::makeAvatar() {
  // The "Create" button where the window settled; the name field above it.
  int cx = 0, cy = 0;
  // The notice of a desktop without a keyring may stand over it, at any
  // time of a slow start: its Ok, as a person closes it first; true when
  // it stood there.
  // Its Ok is a small button in the middle (8 to 16 rows of the buttons'
  // light blue, 28 to 44 pixels wide, nothing of it further left), at the
  // height the notice's text leaves it.
  auto noKeyringNotice = [&] {
    const Shot s = x->shot();
    int top = -1, rows = 0;
    for (int y = 300; y < 430 && rows < 8; y++) {
      const int n = s.count(380, y, 424, y + 1, 202, 223, 245, 12);
      const bool ok = n >= 28 && s.count(355, y, 372, y + 1, 202, 223, 245, 12) == 0;
      if (ok && top < 0) top = y, rows = 0;
      if (ok) rows++;
      else top = -1, rows = 0;
    }
    if (rows < 8) return false;
    // The button's run may go on below the eighth row: its middle a few rows on.
    x->click(401, top + 5, 1, 250);
    return true;
  };
  // The window is told by its title bar, a light blue band nearly as wide
  // as the screen near its top, with its Create button 265 rows below: on a
  // slow machine the log-in window, going, may still show its own wide
  // button for more than half a second, and a name typed above that one
  // types nowhere.
  // Its title bar is the focused light blue, or the paler grey of a window
  // under a popup.
  auto creation = [](const Shot& s, int cy) {
    for (int y = 70; y < 130; y++)
      if (s.count(40, y, 760, y + 1, 207, 227, 248, 8) > 600 || s.count(40, y, 760, y + 1, 227, 232, 240, 6) > 600)
        return std::abs(cy - y - 265) <= 12;
    return false;
  };
  // A popup that still stands over it (the account's "Success", its Ok
  // below the window's bottom edge) is closed first, as a person would.
  auto noPopup = [&] {
    if (!Seen::PopupButton(x->shot(), 564, 547)) return true;
    x->click(564, 547, 1, 250);
    return false;
  };
  ASSERT_TRUE(waitFor("the avatar creation window at rest", [&] {
    int px, py;
    if (noKeyringNotice() || !noPopup()) return false;
    const Shot first = x->shot();
    if (!Seen::WideButton(first, 300, 40, 760, 560, &px, &py) || !creation(first, py)) return false;
    const auto apart = Clock::now() + std::chrono::milliseconds(500);
    x->waitFrames(3);
    std::this_thread::sleep_until(apart);
    return Seen::WideButton(last = x->shot(), 300, 40, 760, 560, &cx, &cy) && creation(last, cy) &&
           std::abs(cx - px) <= 2 && std::abs(cy - py) <= 2;
  }, 180));
  // The name typed once the field shows it (a press that came before the
  // field took the focus types nowhere): dark letters in the white field.
  // A window opened again keeps the name typed before.
  auto named = [&] { return (last = x->shot()).count(cx - 120, cy - 196, cx + 90, cy - 186, 90, 90, 90, 70) > 25; };
  if (noKeyringNotice() || !named()) {
    ASSERT_TRUE(waitFor("the avatar's name in its field", [&] {
      if (noKeyringNotice()) return false;
      fill(cx - 14, cy - 191, name);
      return named();
    }, 180));
  }
  keep("avatar_named");
  ASSERT_TRUE(clickUntil(cx, cy, "the avatar made", [&] {
    noKeyringNotice();
    return serverLog().find("avatar \"" + name + "\" made") != std::string::npos;
  }));
  ASSERT_TRUE(waitServerLog("entered the world as \"" + name + "\""));
}

void NewUser::awaitWorld() {
  ASSERT_TRUE(waitServerLog("item list sent", 300));
  ASSERT_TRUE(waitFor("the minimap with the player's marker", [&] {
    last = x->shot();
    return Seen::MinimapMarker(last) > 20;
  }, 300));
}

void NewUser::enterAsNewUser(const std::vector<std::string>& server_extra) {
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

bool NewUser::journey(const std::string& named, const std::function<void()>& body) {
  SCOPED_TRACE("journey " + named);
  auto failures = [] {
    const testing::TestResult* r = testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); i++) n += r->GetTestPartResult(i).failed();
    return n;
  };
  const int before = failures();
  const auto start = Clock::now();
  body();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  RecordProperty(named + "_seconds", int(seconds + 0.5));
  const bool failed = failures() > before;
  // The machine's load beside the time: a journey's time says little without it.
  std::string load = ReadFile("/proc/loadavg");
  load = load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
  std::printf("journey %s: %s in %.0f s (load average %s)\n", named.c_str(), failed ? "FAILED" : "passed", seconds,
              load.c_str());
  std::fflush(stdout);
  if (failed) {
    last = x->shot();
    keep(named + "_failed");
  }
  return !HasFatalFailure();
}

} // namespace Journey
