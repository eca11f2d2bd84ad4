#pragma once
// The local world server as a child process, for every test that needs a
// server to talk to. It starts the built program (core's ProcessStart) on
// free ports with a data folder of its own, waits for the port file, and at
// the end stops it with SIGTERM and ProcessWait, failing the test unless it
// ended with exit code 0. Both waits allow a minute: under the sanitizers
// the program takes 2 to 6 s to write its port file at load 28, and about a
// second to end (its leak check). The server's log lines go to a file
// the test can read and wait on.
//
// Unless the test gives a content folder of its own, the server serves what
// the build wrote beside it: the generated world, players entering on its
// plaza (tools/content/content_world.h).
//
// A test executable that uses it calls zr_use_world_server(<target>) in
// CMake, which builds the program and the content first.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/sock_addr.h"
#include "build_paths.h"
#include "core/file.h"
#include "core/process.h"
#include "sign_wait.h"

#ifndef ZR_USES_WORLD_SERVER
#error "zr_use_world_server(<target>) in CMake has the build make the program first"
#endif

namespace ZR::Test {

// What the server is started with; each setter returns the options, so
// that a test writes WorldServerProcess server(ServerOptions().openSignup()).
struct ServerOptions {
  Int bot_count = 0;
  Bool open_signup = false;
  std::string greeting_mode;  // "" (send), "reject" or "withhold"
  std::string seeds;          // seed accounts as a text tree; "" for none
  std::string content;        // a content folder of the test's own; "" for the generated one
  std::vector<std::string> items;  // placed at start
  std::vector<std::string> domes;  // placed at start
  Int blueprint_kinds = -1;        // --blueprints; negative: not given
  Flt hour_of_day = -1;            // given to every entering player; negative: the clock's
  std::vector<std::string> notifications;  // each entering player gets them (zr_world_server --notify)
  Int level_up_to = 0;                     // entry raises a lower level to it; 0: never
  Int quest_seed = -1;                     // --quest-seed; negative: not given
  std::vector<std::string> npc_walks;      // "npc,point" (zr_world_server --npc-walk), in order
  std::vector<std::string> quest_args;     // --quest F and --demo-quest, in order
  std::string outbox_file;                 // --outbox; "" for one in the server's folder
  std::vector<std::string> limits;         // --queue-cap and the time-outs, as arguments

  ServerOptions& bots(Int n) { bot_count = n; return *this; }
  ServerOptions& openSignup() { open_signup = true; return *this; }
  ServerOptions& greeting(const std::string& mode) { greeting_mode = mode; return *this; }
  ServerOptions& accounts(const std::string& tree) { seeds = tree; return *this; }
  ServerOptions& data(const std::string& folder) { content = folder; return *this; }
  // An item placed at start: "kind,catalogue,x,y,z[,...]" (zr_world_server --item).
  ServerOptions& item(const std::string& fields) { items.push_back(fields); return *this; }
  ServerOptions& hour(Flt h) { hour_of_day = h; return *this; }
  // "kind|icon|title|text[|value]" (zr_world_server --notify).
  ServerOptions& notify(const std::string& fields) { notifications.push_back(fields); return *this; }
  ServerOptions& levelUp(Int level) { level_up_to = level; return *this; }
  // A dome placed at start: "owner,x,y,z[,name]" (zr_world_server --dome).
  ServerOptions& dome(const std::string& fields) { domes.push_back(fields); return *this; }
  ServerOptions& blueprints(Int kinds) { blueprint_kinds = kinds; return *this; }
  ServerOptions& questSeed(Int seed) { quest_seed = seed; return *this; }
  // An NPC move sent to each client once its world is loaded.
  ServerOptions& npcWalk(Int npc, Int point) { npc_walks.push_back(std::to_string(npc) + "," + std::to_string(point)); return *this; }
  ServerOptions& outbox(const std::string& file) { outbox_file = file; return *this; }
  // A quest the world offers from its start: from a quest file, or the demo quest.
  ServerOptions& quest(const std::string& file) { quest_args.insert(quest_args.end(), {"--quest", file}); return *this; }
  ServerOptions& demoQuest() { quest_args.push_back("--demo-quest"); return *this; }
  // "--queue-cap", "--queue-total", "--frames-total", "--greeting-timeout", "--frame-timeout" or
  // "--silence-timeout" and its value.
  ServerOptions& limit(const std::string& option, Long value) { limits.insert(limits.end(), {option, std::to_string(value)}); return *this; }
  ServerOptions& limit(const std::string& option, const std::string& value) { limits.insert(limits.end(), {option, value}); return *this; }
  // For a client whose test clock runs far ahead of the wall's (a frame of
  // game time passing in a few real milliseconds): it sends its ten states
  // a game second many times a real second, past the state rate, and a
  // session past a rate has its turns cut short, which leaves what it sends
  // after the states (chat, pings, requests) unread for seconds. The rate
  // is raised to what such a clock sends; a limit the test sets holds.
  ServerOptions& clockAhead() {
    limits.insert(limits.begin(), {"--state-rate", "2000"});
    return *this;
  }
};

class WorldServerProcess {
 public:
  explicit WorldServerProcess(const ServerOptions& options = ServerOptions()) {
    static std::atomic<Int> counter{0};
    namespace fs = std::filesystem;
    _folder = fs::temp_directory_path() /
              ("zr_world_server_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(_folder);
    fs::create_directories(_folder);

    std::vector<std::string> args = {WorldServerProgram(), "--port", "0", "--udp-port", "0",
                                      "--port-file", (_folder / "port").string(),
                                      "--log", (_folder / "server.log").string(),
                                      "--outbox", options.outbox_file.empty() ? (_folder / "outbox").string() : options.outbox_file,
                                      "--with-parent"};
    args.insert(args.end(), options.limits.begin(), options.limits.end());
    if (!options.content.empty()) args.insert(args.end(), {"--data", options.content});
    for (const std::string& item : options.items) args.insert(args.end(), {"--item", item});
    for (const std::string& n : options.notifications) args.insert(args.end(), {"--notify", n});
    if (options.level_up_to) args.insert(args.end(), {"--level-up", std::to_string(options.level_up_to)});
    for (const std::string& dome : options.domes) args.insert(args.end(), {"--dome", dome});
    if (options.blueprint_kinds >= 0) args.insert(args.end(), {"--blueprints", std::to_string(options.blueprint_kinds)});
    if (options.quest_seed >= 0) args.insert(args.end(), {"--quest-seed", std::to_string(options.quest_seed)});
    for (const std::string& walk : options.npc_walks) args.insert(args.end(), {"--npc-walk", walk});
    args.insert(args.end(), options.quest_args.begin(), options.quest_args.end());
    if (options.bot_count) args.insert(args.end(), {"--bots", std::to_string(options.bot_count)});
    if (options.open_signup) args.push_back("--open-signup");
    if (options.hour_of_day >= 0) args.insert(args.end(), {"--hour", std::to_string(options.hour_of_day)});
    if (!options.greeting_mode.empty()) args.insert(args.end(), {"--greeting", options.greeting_mode});
    // A dome's owner must be an account: one the test does not seed gets
    // the password every test client logs in with, and no avatar yet.
    std::string seeds = options.seeds;
    for (const std::string& dome : options.domes) {
      std::string owner = dome.substr(0, dome.find(','));
      if (seeds.find("name=" + owner + " ") == std::string::npos && seeds.find("name=" + owner + "}") == std::string::npos)
        seeds += "account={name=" + owner + " password=pw}\n";
    }
    if (!seeds.empty()) {
      std::ofstream((_folder / "accounts.txt").string()) << seeds;
      args.insert(args.end(), {"--accounts", (_folder / "accounts.txt").string()});
    }
    std::vector<CChar8*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    _id = ProcessStart(argv[0], argv.data());
    if (!_id) {
      ADD_FAILURE() << "the world server did not start: " << WorldServerProgram();
      return;
    }
    for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
      std::ifstream f((_folder / "port").string());
      if (f >> _port) return;
      Int code = 0;
      if (ProcessWait(_id, 0, &code)) {
        ADD_FAILURE() << "the world server ended at its start with code " << code;
        _id = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the world server wrote no port file in 60 s";
  }

  ~WorldServerProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(_folder, ec);
  }

  WorldServerProcess(const WorldServerProcess&) = delete;
  WorldServerProcess& operator=(const WorldServerProcess&) = delete;

  Int port() const { return _port; }
  Int processId() const { return Int(_id); }  // for limits a test sets on it (prlimit)
  // 127.0.0.1 (in its mapped form) or ::1, at the server's port.
  SockAddr address(Bool v6 = false) const {
    SockAddr a;
    a.fromText(((v6 ? "[::1]:" : "127.0.0.1:") + std::to_string(_port)).c_str());
    return a;
  }
  const std::filesystem::path& folder() const { return _folder; }

  // The password-reset codes the server has "mailed": "address code" lines.
  std::string outbox() const {
    std::ifstream f((_folder / "outbox").string());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string log() const {
    std::ifstream f((_folder / "server.log").string());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Waits until the log holds text; false after ms.
  Bool waitLog(const std::string& text, Int ms = SignWaitMs) const {
    return waitLogWhere([&](const std::string& log) { return log.find(text) != std::string::npos; }, ms);
  }
  // Until the log satisfies the predicate; false after ms.
  template <typename Pred> Bool waitLogWhere(Pred&& holds, Int ms = SignWaitMs) const {
    for (auto end = Clock::now() + std::chrono::milliseconds(ms);; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
      if (holds(log())) return true;
      if (Clock::now() >= end) return false;
    }
  }

  // A signal that does not end it: SIGSTOP and SIGCONT hold a pass back,
  // SIGUSR1 asks for the statistics lines. SIGSTOP returns once the server
  // has stopped (the signal alone does not wait for it).
  void signal(int sig) const {
    if (!_id) return;
    kill(pid_t(_id), sig);
    if (sig != SIGSTOP) return;
    for (auto end = Clock::now() + std::chrono::milliseconds(SignWaitMs); Clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
      std::ifstream f("/proc/" + std::to_string(_id) + "/stat");
      std::string line;
      std::getline(f, line);
      size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') return;
    }
    ADD_FAILURE() << "the world server did not stop within " << SignWaitMs / 1000 << " s of SIGSTOP";
  }

  // SIGTERM (or another signal), then up to a minute for the end. The exit
  // code (-1 when it had to be killed); anything but 0 fails the test.
  // Once only.
  Int stop(int signal = SIGTERM) {
    if (!_id) return _code;
    kill(pid_t(_id), signal);
    if (!ProcessWait(_id, 60000, &_code)) {
      kill(pid_t(_id), SIGKILL);
      ProcessWait(_id, -1);
      ADD_FAILURE() << "the world server did not end within 60 s of SIGTERM";
      _code = -1;
    }
    EXPECT_EQ(_code, 0) << "the world server's exit code";
    _id = 0;
    return _code;
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::filesystem::path _folder;
  UInt _id = 0;
  Int _port = 0;
  Int _code = 0;
};

} // namespace ZR::Test
