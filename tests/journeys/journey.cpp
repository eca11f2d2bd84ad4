#include "journey.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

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
// device, OpenGL on the software rasteriser.
static std::vector<std::string> ProgramEnvironment(const std::string& display) {
  static const char* replaced[] = {"DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "LIBGL_ALWAYS_SOFTWARE=",
                                   "MESA_SHADER_CACHE_DISABLE=", "WAYLAND_DISPLAY="};
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    bool skip = false;
    for (const char* r : replaced) skip |= std::strncmp(*e, r, std::strlen(r)) == 0;
    if (!skip) env.push_back(*e);
  }
  for (const char* e : {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1",
                        "MESA_SHADER_CACHE_DISABLE=true"})
    env.push_back(e);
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

void Fixture::SetUp() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  folder = fs::path(ZR_BUILD_DIR) / "journeys" / (info->name() + RunSuffix());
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
    std::printf("program output:\n%s\nprogram log:\n%s\nserver log (end):\n%s\n",
                ReadFile(clientFolder / "output.txt").c_str(), clientLog().c_str(),
                serverLog().substr(serverLog().size() > 4000 ? serverLog().size() - 4000 : 0).c_str());
  }
}

void Fixture::startServer(const std::vector<std::string>& extra, int at) {
  fs::remove(serverFolder / "port");
  std::vector<std::string> args = {ZR_WORLD_SERVER_PROGRAM, "--port", std::to_string(at), "--port-file",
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
    fs::create_hard_link(ZR_SORVK_PROGRAM, program, ec);
    if (ec) fs::copy_file(ZR_SORVK_PROGRAM, program);
    for (const char* d : {"Bin", "Gui", "Shader"})
      fs::create_directory_symlink(fs::path(ZR_BUILD_DIR) / d, clientFolder / d);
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

bool Fixture::waitFor(const std::string& what, const std::function<bool()>& condition, int seconds) {
  for (auto end = Clock::now() + std::chrono::seconds(seconds);;) {
    if (condition()) return true;
    if (Clock::now() >= end) break;
    XSession::sleep(250);
  }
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

bool Fixture::waitStill(int x0, int y0, int x1, int y1, int seconds, int pixels) {
  Shot before = x->shot();
  return waitFor("the screen to settle", [&] {
    XSession::sleep(1000);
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

void Fixture::keep(const std::string& name) {
  fs::path dir = fs::path(ZR_BUILD_DIR) / "screenshots" / ("journeys" + RunSuffix());
  fs::create_directories(dir);
  if (last.empty() && x) last = x->shot();
  last.savePng((dir / (name + ".png")).string());
}

} // namespace Journey
