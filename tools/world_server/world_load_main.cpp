// zr_world_load: a crowd on one plaza against the local world server. It
// starts the server program as a child on a free port, brings N scripted
// players into its world standing close together (so that each is every
// other's neighbour), and then, for the measured seconds, has each of them
// send its state 10 times a second, a local chat line every 2 seconds and
// a request the server answers (a group name check) every second, all of it
// through the server (no direct links). It reports
//
//   answers p50/p99  ms from a request to its answer
//   relayed/cpu-s    messages the players received, per second of the
//                    server's CPU time (user + system, from /proc), and
//                    the server's CPU time per message received
//   a write          messages per socket write of the server (its own
//                    count, logged on SIGUSR1)
//   lost lines       chat lines of the measured seconds that some neighbour
//                    never received, summed over the neighbours
//
// one line per crowd size; the exit code is 0 only when every player came
// in, stayed, was answered and heard every line.
//
// Two crowds that do not play, as a hostile peer would bring them:
//
//   --non-readers M  beside each crowd, M players that enter among the
//                    others and, from the measured seconds on, send their
//                    states 10 times a second and never read; the line adds
//                    how many the server closed and why, its memory at its
//                    peak and once they are gone (from /proc)
//   --silent N       N connections that swap greetings and then say
//                    nothing, then one player: the time it takes to enter
//                    and the server's share of a core meanwhile; with
//                    --fd-limit L the server runs with L descriptors After the measured seconds
// the players go on (states only) until every line is heard and every
// request answered, or nothing more arrives for DrainQuietMs: a line that
// is late is not lost. The players run on a few
// threads of their own (each thread owns its players), so that the server
// is the bottleneck.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/connection.h"
#include "app/socket.h"
#include "core/file.h"
#include "core/log.h"
#include "core/time.h"
#include "tools/content/content_world.h"
#include "tools/world_server/game_wire.h"
#include "tools/world_server/scripted_player.h"

using namespace ZR;
using namespace ZR::GameWire;

static const char Usage[] =
    "usage: zr_world_load --server PROGRAM [--players N[,N...]] [--seconds S] [--threads T]\n"
    "                     [--server-cpu C] [--non-readers M]\n"
    "       zr_world_load --server PROGRAM --silent N [--fd-limit L]\n"
    "\n"
    "Starts the local world server PROGRAM (zr_world_server) for each crowd size N\n"
    "(default 50,100,200), brings N scripted players onto its plaza and measures S\n"
    "seconds (default 20) of states 10 times a second, a chat line every 2 s and an\n"
    "answered request every second per player. T threads (default 4) drive the players.\n"
    "With --server-cpu the server runs on core C alone and the players on the other cores.\n"
    "With --non-readers, M players more stand among them and, while the others are\n"
    "measured, send their states and never read; the server's memory is reported at its\n"
    "peak and after they are gone.\n"
    "With --silent, N connections greet the server and say nothing more, then one player\n"
    "enters: the time it took and the server's CPU share meanwhile are reported; with\n"
    "--fd-limit the server runs with at most L descriptors.\n";

namespace {

using Clock = std::chrono::steady_clock;

enum Phase : Int { Gathering, Measuring, Draining, Done };

constexpr Int DrainQuietMs = 5000;

// What the threads report to the main one while the measured lines and
// requests are under way.
struct Progress {
  std::atomic<Long> gathered{0};    // players in the world with all their neighbours (while gathering)
  std::atomic<Long> lines_due{0};   // measured lines said, times the neighbours that should hear each
  std::atomic<Long> lines_heard{0};
  std::atomic<Long> asks_open{0};   // requests not yet answered
  std::atomic<Int> stopped{0};      // threads that have seen the window close: they say and ask no more
};

// What one thread saw of its players.
struct Tally {
  std::vector<Int> answer_ms;
  Long unanswered = 0;
  Long received = 0;      // every message its players received in the measured window and the drain
  Long lines_sent = 0;    // measured chat lines its players said
  Long lines_heard = 0;   // measured chat lines its players heard
  Long failed = 0;
};

struct Server {
  pid_t pid = 0;
  Int port = 0;
};

Server StartServer(const std::string& program, const std::filesystem::path& folder, Int cpu, Int fd_limit = 0) {
  Server s;
  std::string port_file = (folder / "port").string();
  std::filesystem::remove(port_file);
  s.pid = fork();
  if (s.pid == 0) {
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (sched_setaffinity(0, sizeof(one), &one)) _exit(126);
    }
    rlimit files{rlim_t(fd_limit), rlim_t(fd_limit)};
    if (fd_limit > 0 && setrlimit(RLIMIT_NOFILE, &files)) _exit(125);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::string log = (folder / "log").string();
    execl(program.c_str(), program.c_str(), "--port", "0", "--port-file", port_file.c_str(), "--log", log.c_str(),
          "--open-signup", "--with-parent",
          "--outbox", "/dev/null", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (Int i = 0; i < 200 && !s.port; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(port_file) >> s.port;
  }
  return s;
}

// The process's CPU time so far, user and system, in seconds.
Dbl CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  for (size_t at = close + 2; at < line.size();) {
    size_t space = line.find(' ', at);
    fields.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  if (fields.size() < 13) return 0;  // utime and stime are the 14th and 15th fields, 11th and 12th after the state
  return Dbl(std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str())) / Dbl(sysconf(_SC_CLK_TCK));
}

// The messages the server has queued for its sessions and the writes that
// carried them, summed over the statistics lines SIGUSR1 has it log (one per
// session); {-1, -1} when the lines do not come within 10 s.
std::pair<Long, Long> SentAndWrites(pid_t server, const std::filesystem::path& log, Int sessions) {
  auto lines = [&] {
    std::vector<std::pair<Long, Long>> found;
    std::ifstream f(log);
    for (std::string line; std::getline(f, line);) {
      size_t at = line.find("] sent ");
      long long messages, writes;
      if (at != std::string::npos && std::sscanf(line.c_str() + at, "] sent %lld messages in %lld writes", &messages, &writes) == 2)
        found.emplace_back(messages, writes);
    }
    return found;
  };
  size_t before = lines().size();
  kill(server, SIGUSR1);
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    auto found = lines();
    if (found.size() < before + size_t(sessions)) continue;
    std::pair<Long, Long> sum{0, 0};
    for (size_t i = before; i < found.size(); i++) sum.first += found[i].first, sum.second += found[i].second;
    return sum;
  }
  return {-1, -1};
}

// A figure of the process's memory from /proc ("VmRSS", "VmHWM"), in MB.
Dbl MemoryMB(pid_t pid, const char* field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind(field, 0) == 0) return Dbl(std::atoll(line.c_str() + std::strlen(field) + 1)) / 1024;
  return -1;
}

// The server's sessions still open, counted from the statistics lines
// SIGUSR1 has it log (its own line closes them); -1 when none come in 10 s.
Int OpenSessions(pid_t server, const std::filesystem::path& log) {
  auto read = [&] {
    std::ifstream f(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  };
  size_t before = read().size();
  kill(server, SIGUSR1);
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    std::vector<std::string> lines = read();
    Int open = 0;
    for (size_t i = before; i < lines.size(); i++) {
      if (lines[i].find("] sent ") != std::string::npos) open++;
      if (lines[i].find(" passes ") != std::string::npos) return open;
    }
  }
  return -1;
}

// Lines of the log that hold text.
Int CountIn(const std::filesystem::path& log, const char* text) {
  std::ifstream f(log);
  Int n = 0;
  for (std::string line; std::getline(f, line);) n += line.find(text) != std::string::npos;
  return n;
}

Long ReceivedBy(const ScriptedPlayer& p) {
  Long n = 0;
  for (const ScriptedPlayer::Peer& peer : p.peers()) n += peer.states_relayed;
  return n;
}

// One thread's players, driven until the phase is Done.
void Drive(std::vector<std::unique_ptr<ScriptedPlayer>>& players, Int crowd, Int neighbours, const std::atomic<Int>& phase,
           Tally& out, Progress& progress) {
  std::vector<UInt> next_line(players.size()), next_ask(players.size());
  std::vector<Long> base(players.size(), 0);  // states received before the measured window
  std::vector<Long> asked(players.size(), 0), answered(players.size(), 0);
  Int seen_phase = Gathering;
  Long ready_reported = 0;
  for (;;) {
    Int now_phase = phase.load();
    if (now_phase == Done) break;
    if (now_phase != seen_phase) {
      // Lines and requests spread over their periods from the window's
      // start: none is owed from the gathering.
      if (now_phase == Measuring) {
        UInt start = Time.curTimeMs();
        for (size_t i = 0; i < players.size(); i++) {
          base[i] = ReceivedBy(*players[i]);
          next_line[i] = start + UInt(i * 37 % 2000);
          next_ask[i] = start + UInt(i * 53 % 1000);
        }
      }
      seen_phase = now_phase;
      if (now_phase == Draining) progress.stopped++;
    }
    Memc<Socket> watch;
    for (auto& p : players) p->sockets(watch);
    WaitAnyRead(watch.data(), watch.elms(), 2);
    UInt now = Time.curTimeMs();
    Long ready = 0;
    for (size_t i = 0; i < players.size(); i++) {
      ScriptedPlayer& p = *players[i];
      p.update();
      if (p.stage() == ScriptedPlayer::Stage::Failed) continue;
      ready += p.stage() == ScriptedPlayer::Stage::World && Int(p.peers().size()) == neighbours;
      // Only the measured seconds ask and speak, so whatever answers and
      // lines come are theirs, even to a thread that has not yet seen the
      // window open (counting those by this thread's phase lost a few).
      for (auto& [name, free] : p.seen.group_names) {
        (void)free;
        Str8 text(name);
        out.answer_ms.push_back(Int(now - UInt(std::atoll(text() + 1))));
        answered[i]++;
        progress.asks_open--;
      }
      p.seen.group_names.clear();
      for (const ChatLine& l : p.seen.chat)
        if (l.text.length() && l.text[0] == 'M') {
          out.lines_heard++;
          progress.lines_heard++;
        }
      p.seen.chat.clear();
      if (seen_phase != Measuring) continue;
      if (Int(now - next_line[i]) >= 0) {
        next_line[i] += 2000;
        p.say(ChatLocal, Str("M") + Int(i));
        out.lines_sent++;
        progress.lines_due += crowd - 1;
      }
      if (Int(now - next_ask[i]) >= 0) {
        next_ask[i] += 1000;
        File m;
        PutGroupNameCheck(m, Str("q") + now);
        p.send(m);
        asked[i]++;
        progress.asks_open++;
      }
    }
    if (seen_phase == Gathering && ready != ready_reported) {
      progress.gathered += ready - ready_reported;
      ready_reported = ready;
    }
  }
  for (size_t i = 0; i < players.size(); i++) {
    out.received += ReceivedBy(*players[i]) - base[i];
    out.unanswered += asked[i] - answered[i];
    out.failed += players[i]->stage() == ScriptedPlayer::Stage::Failed;
  }
}

// The non-readers: while gathering they play as the others do; from the
// measured seconds on they never read again, and send a state every 100 ms
// until the phase is Done or they are told to go.
void DriveNonReaders(std::vector<std::unique_ptr<ScriptedPlayer>>& players, const std::atomic<Int>& phase,
                     const std::atomic<Bool>& leave, std::atomic<Long>& in_world) {
  Bool reading = true;
  while (phase.load() != Done && !leave.load()) {
    if (reading && phase.load() != Gathering) reading = false;
    if (reading) {
      Memc<Socket> watch;
      for (auto& p : players) p->sockets(watch);
      WaitAnyRead(watch.data(), watch.elms(), 2);
      Long n = 0;
      for (auto& p : players) {
        p->update();
        n += p->stage() == ScriptedPlayer::Stage::World;
      }
      in_world = n;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto& p : players)
      if (p->stage() == ScriptedPlayer::Stage::World) p->sendState();
  }
  for (auto& p : players) p->disconnect();
}

Int Percentile(std::vector<Int>& v, Dbl p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[Min(v.size() - 1, size_t(p * Dbl(v.size())))];
}

Bool Run(const std::string& program, Int crowd, Int seconds, Int threads, Int server_cpu, Int non_readers) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("zr_world_load_" + std::to_string(getpid()));
  fs::create_directories(folder);
  Server server = StartServer(program, folder, server_cpu);
  if (!server.port) {
    std::fprintf(stderr, "zr_world_load: the server did not start\n");
    return false;
  }
  SockAddr address;
  address.setIPv4(0x0100007F, server.port);
  threads = Max(1, Min(threads, crowd));
  std::vector<std::vector<std::unique_ptr<ScriptedPlayer>>> groups(static_cast<size_t>(threads));
  for (Int i = 0; i < crowd; i++) {
    auto p = std::make_unique<ScriptedPlayer>();
    Str name = Str("Load") + i;
    p->links = false;  // everything through the server
    p->state_ms = 100;
    p->login(name, u"pw");
    p->createAvatar(name, 1, Vec(0.5f, 0.5f, 0.5f));
    Flt angle = Flt(i) * 2.39996f, radius = 1 + 10 * std::sqrt(Flt(i) / Flt(crowd));  // a disc 22 across
    p->moveTo(ContentTool::WorldSpawn + Vec(radius * std::cos(angle), 0, radius * std::sin(angle)));
    groups[size_t(i % threads)].push_back(std::move(p));
  }
  std::vector<std::unique_ptr<ScriptedPlayer>> mutes;
  for (Int i = 0; i < non_readers; i++) {
    auto p = std::make_unique<ScriptedPlayer>();
    Str name = Str("Mute") + i;
    p->links = false;
    p->state_ms = 100;
    p->login(name, u"pw");
    p->createAvatar(name, 1, Vec(0.5f, 0.5f, 0.5f));
    Flt angle = Flt(i) * 2.39996f + 1, radius = 1 + 10 * std::sqrt(Flt(i) / Flt(non_readers));
    p->moveTo(ContentTool::WorldSpawn + Vec(radius * std::cos(angle), 0, radius * std::sin(angle)));
    mutes.push_back(std::move(p));
  }
  std::atomic<Int> phase{Gathering};
  Progress progress;
  std::vector<Tally> tallies(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  // Connections in steps, as a crowd arrives, so the listener's queue keeps up.
  for (auto& g : groups)
    for (auto& p : g) {
      if (!p->connect(address)) {
        std::fprintf(stderr, "zr_world_load: no connection\n");
        return false;
      }
    }
  // A small receive buffer from the start, before the system grows it: what
  // a non-reader is sent then waits in the server, not in the kernel.
  for (auto& p : mutes) {
    p->connect(address);
    Memc<Socket> s;
    p->sockets(s);
    int small = 4096;
    setsockopt(s[0].handle, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  }
  for (Int t = 0; t < threads; t++)
    workers.emplace_back(Drive, std::ref(groups[size_t(t)]), crowd, crowd + non_readers - 1, std::cref(phase),
                         std::ref(tallies[size_t(t)]), std::ref(progress));
  std::atomic<Bool> mutes_leave{false};
  std::atomic<Long> mutes_in{0};
  std::thread mute_thread;
  if (non_readers) mute_thread = std::thread(DriveNonReaders, std::ref(mutes), std::cref(phase), std::cref(mutes_leave), std::ref(mutes_in));
  auto until = Clock::now() + std::chrono::seconds(60 + non_readers / 5);
  while ((progress.gathered.load() < crowd || mutes_in.load() < non_readers) && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Bool all_in = progress.gathered.load() >= crowd && mutes_in.load() >= non_readers;
  Dbl memory_before = MemoryMB(server.pid, "VmRSS");
  std::pair<Long, Long> sent0 = SentAndWrites(server.pid, folder / "log", crowd + non_readers);
  Dbl cpu0 = CpuSeconds(server.pid);
  auto began = Clock::now();
  phase = Measuring;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  phase = Draining;
  while (progress.stopped.load() < threads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Long last_heard = -1;
  for (auto quiet_since = Clock::now();
       progress.lines_heard.load() < progress.lines_due.load() || progress.asks_open.load() > 0;
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    if (Long heard = progress.lines_heard.load(); heard != last_heard) {
      last_heard = heard;
      quiet_since = Clock::now();
    } else if (Clock::now() - quiet_since > std::chrono::milliseconds(DrainQuietMs)) {
      break;
    }
  }
  Dbl cpu = CpuSeconds(server.pid) - cpu0;
  Dbl elapsed = std::chrono::duration<Dbl>(Clock::now() - began).count();
  // The non-readers the server has not closed yet go; their memory should
  // go with them. (The message counts below are then the readers' alone.)
  Int mutes_closed = CountIn(folder / "log", "closed: it does not read");
  Int mutes_by_total = CountIn(folder / "log", "while all queues together held");
  Dbl memory_peak = MemoryMB(server.pid, "VmHWM"), memory_after = 0;
  if (non_readers) {
    mutes_leave = true;
    mute_thread.join();
    for (auto gone = Clock::now() + std::chrono::seconds(30); Clock::now() < gone;) {
      Int open = OpenSessions(server.pid, folder / "log");
      if (open >= 0 && open <= crowd) break;
    }
    memory_after = MemoryMB(server.pid, "VmRSS");
  }
  std::pair<Long, Long> sent1 = SentAndWrites(server.pid, folder / "log", crowd);
  Dbl per_write = !non_readers && sent0.second >= 0 && sent1.second > sent0.second
                      ? Dbl(sent1.first - sent0.first) / Dbl(sent1.second - sent0.second)
                      : 0.0;
  phase = Done;
  for (auto& w : workers) w.join();
  groups.clear();
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
  fs::remove_all(folder);

  Tally all;
  for (Tally& t : tallies) {
    all.answer_ms.insert(all.answer_ms.end(), t.answer_ms.begin(), t.answer_ms.end());
    all.unanswered += t.unanswered;
    all.received += t.received + t.lines_heard + Long(t.answer_ms.size());
    all.lines_sent += t.lines_sent;
    all.lines_heard += t.lines_heard;
    all.failed += t.failed;
  }
  Long lost = all.lines_sent * (crowd - 1) - all.lines_heard;
  Int answers = Int(all.answer_ms.size());
  Int p50 = Percentile(all.answer_ms, 0.5), p99 = Percentile(all.answer_ms, 0.99);
  std::printf("players %4d  gathered %s  answers %6d (unanswered %lld)  p50 %5d ms  p99 %5d ms  relayed/cpu-s %9.0f"
              " (%.2f us each)  %.1f a write  server cpu %5.1f%%  lost lines %lld  failed %lld\n",
              crowd, all_in ? "yes" : "NO ", answers, static_cast<long long>(all.unanswered), p50, p99,
              cpu > 0 ? Dbl(all.received) / cpu : 0.0, all.received ? 1e6 * cpu / Dbl(all.received) : 0.0,
              per_write, 100 * cpu / elapsed, static_cast<long long>(lost),
              static_cast<long long>(all.failed));
  if (non_readers)
    std::printf("  non-readers %d: closed %d while measured (%d as all queues together passed their cap), server"
                " memory %.0f MB before, %.0f MB at its peak, %.0f MB once they were gone\n",
                non_readers, mutes_closed, mutes_by_total, memory_before, memory_peak, memory_after);
  std::fflush(stdout);
  return all_in && !all.failed && !lost && !all.unanswered;
}

// The greeted-then-silent crowd: n connections swap greetings and say
// nothing more; then one player comes, as a person would, and its time to
// enter the world is measured, with the server's CPU share meanwhile.
Bool Silent(const std::string& program, Int n, Int fd_limit) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("zr_world_load_" + std::to_string(getpid()));
  fs::create_directories(folder);
  Server server = StartServer(program, folder, -1, fd_limit);
  if (!server.port) {
    std::fprintf(stderr, "zr_world_load: the server did not start\n");
    return false;
  }
  SockAddr address;
  address.setIPv4(0x0100007F, server.port);
  std::vector<std::unique_ptr<Connection>> silent;
  for (Int i = 0; i < n; i++) silent.emplace_back(std::make_unique<Connection>())->connect(address);
  // Their greetings out (those the server has taken are answered).
  auto pump = [&](Int wait_ms) {
    Memc<Socket> watch;
    for (auto& c : silent)
      if (c->socket().is()) watch.New() = c->socket();
    if (watch.elms()) WaitAnyRead(watch.data(), watch.elms(), wait_ms);
    for (auto& c : silent) c->receive(0);
  };
  for (auto settle = Clock::now() + std::chrono::milliseconds(500); Clock::now() < settle;) pump(10);
  Dbl cpu0 = CpuSeconds(server.pid);
  auto began = Clock::now();
  ScriptedPlayer player;
  player.login(u"Late", u"pw");
  player.createAvatar(u"Late", 1, Vec(0.5f, 0.5f, 0.5f));
  player.connect(address);
  while (player.stage() != ScriptedPlayer::Stage::World && player.stage() != ScriptedPlayer::Stage::Failed &&
         Clock::now() - began < std::chrono::seconds(120)) {
    Memc<Socket> watch;
    player.sockets(watch);
    WaitAnyRead(watch.data(), watch.elms(), 5);
    player.update();
    pump(0);
  }
  Dbl entered = std::chrono::duration<Dbl>(Clock::now() - began).count();
  Dbl cpu = CpuSeconds(server.pid) - cpu0;
  Bool in = player.stage() == ScriptedPlayer::Stage::World;
  player.disconnect();
  silent.clear();
  Int limit_lines = CountIn(folder / "log", "a connection can not be taken");
  Int timed_out = CountIn(folder / "log", "closed: no version within");
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
  fs::remove_all(folder);
  std::printf("silent %d  descriptors %s  player entered %s after %.1f s  server cpu %.1f%% meanwhile"
              "  at the limit %s  closed without a version %d\n",
              n, fd_limit > 0 ? std::to_string(fd_limit).c_str() : "unlimited", in ? "yes" : "NO", entered,
              100 * cpu / Max(entered, 0.001), limit_lines ? "yes" : "no", timed_out);
  std::fflush(stdout);
  return in;
}

} // namespace

int main(int argc, char** argv) {
  std::string program;
  std::vector<Int> crowds = {50, 100, 200};
  Int seconds = 20, threads = 4, cpu = -1, non_readers = 0, silent = 0, fd_limit = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[++i] : nullptr;
    if (!value) a = "--help";
    if (a == "--server") program = value;
    else if (a == "--seconds") seconds = Max(1, std::atoi(value));
    else if (a == "--threads") threads = Max(1, std::atoi(value));
    else if (a == "--non-readers") non_readers = Max(0, std::atoi(value));
    else if (a == "--silent") silent = Max(0, std::atoi(value));
    else if (a == "--fd-limit") fd_limit = Max(0, std::atoi(value));
    else if (a == "--server-cpu") {
      cpu = std::atoi(value);
      if (cpu < 0 || cpu >= CPU_SETSIZE) a = "--help";
    }
    else if (a == "--players") {
      crowds.clear();
      for (const char* at = value; *at;) {
        char* end;
        crowds.push_back(Int(std::strtol(at, &end, 10)));
        if (crowds.back() < 2 || (*end && *end != ',')) a = "--help";
        at = *end ? end + 1 : end;
      }
    }
    if (a == "--help" ||
        (a != "--server" && a != "--seconds" && a != "--threads" && a != "--players" && a != "--server-cpu" &&
         a != "--non-readers" && a != "--silent" && a != "--fd-limit")) {
      std::fputs(Usage, a == "--help" ? stdout : stderr);
      return a == "--help" ? 0 : 2;
    }
  }
  if (program.empty()) {
    std::fputs(Usage, stderr);
    return 2;
  }
  LogFileName[0] = 0;
  signal(SIGPIPE, SIG_IGN);
  InitSocket();
  Time.create();
  // The players' threads keep off the server's core.
  if (cpu >= 0) {
    cpu_set_t others;
    if (sched_getaffinity(0, sizeof(others), &others) == 0) {
      CPU_CLR(cpu, &others);
      if (CPU_COUNT(&others) && sched_setaffinity(0, sizeof(others), &others)) std::perror("zr_world_load: affinity");
    }
  }
  Bool ok = true;
  if (silent) ok = Silent(program, silent, fd_limit);
  else
    for (Int n : crowds) ok &= Run(program, n, seconds, threads, cpu, non_readers);
  ShutSocket();
  return ok ? 0 : 1;
}
