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
// in, stayed, was answered and heard every line, and the server ended with
// exit code 0 on SIGTERM (a server that dies at its stop fails the run).
//
// Two crowds that do not play, as a hostile peer would bring them:
//
//   --non-readers M  beside each crowd, M players that enter among the
//                    others and, from the measured seconds on, send their
//                    states 10 times a second and never read; the line adds
//                    how many the server closed and why, its memory at its
//                    peak and once they are gone (from /proc)
//   --silent N       N connections that swap greetings and then say
//                    nothing (with --version: send their version first;
//                    with --session: their version and session; with
//                    --answer-pings: answer the server's pings; with
//                    --reconnect: each connects again as it is closed),
//                    then one player (connecting again likewise, as the
//                    client does): the time it takes to enter and the
//                    server's share of a core meanwhile; with --fd-limit L
//                    the server runs with L descriptors, and the player
//                    comes only once the server has said it is at its
//                    limit (a run where it never gets there says so and
//                    fails: it would test nothing)
//
// and one hostile client beside the crowd:
//
//   --flood KIND     one more client floods the server for the measured
//                    seconds with one kind of message, as fast as its
//                    socket takes them: its states, local or global chat
//                    lines, group name checks, item-list requests, new
//                    items, sign-ups (a fresh connection each time the
//                    server closes one), junk datagrams to the UDP port, or
//                    moves (each flooder makes a sound ball, takes its
//                    edit lock and drags it).
//                    The line adds what it sent and whether the server
//                    closed it, the server's memory before, at its peak,
//                    at the flood's end and FloodAfterS seconds later, the
//                    log's growth in the flood and after it, and how long
//                    the server took to end on SIGTERM sent in a flood
//                    again. "all" runs every kind in turn.
//
// and guessers beside the crowd:
//
//   --guess KIND     G connections (--guessers G) try, for the measured
//                    seconds, to take one account whose name and e-mail
//                    address they know (or, with --guess-accounts A, A of
//                    them in turn): its password at the log-in, or a
//                    password-reset code (asking for a new one every half
//                    second); meanwhile its owner logs in every 5 s from a
//                    fresh connection. The line adds the tries answered,
//                    the wrong ones a second (in all and for one account at
//                    the most), a try's time to its answer, whether an
//                    account was taken, and how long each of the owner's
//                    log-ins took.
//
// Arguments after "--" go to the server as they are (its bounds). After
// the measured seconds the players go on (states only) until every line is
// heard and every request answered, or nothing more arrives for
// DrainQuietMs: a line that is late is not lost. The players run on a few
// threads of their own (each thread owns its players), so that the server
// is the bottleneck. Everything runs on loopback, and every loop is bounded
// in time.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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
#include "game/client/net_ids.h"
#include "game/quest/quest_stream.h"
#include "tools/content/content_world.h"
#include "tools/world_server/game_wire.h"
#include "tools/world_server/scripted_player.h"

using namespace ZR;
using namespace ZR::GameWire;

static const char Usage[] =
    "usage: zr_world_load --server PROGRAM [--players N[,N...]] [--seconds S] [--threads T]\n"
    "                     [--server-cpu C] [--non-readers M] [--flood KIND[,KIND...]|all]\n"
    "                     [--flooders F] [-- SERVER-ARGUMENTS...]\n"
    "       zr_world_load --server PROGRAM --guess password|code [--guessers G] [--guess-accounts A]\n"
    "                     [--players N] [--seconds S]\n"
    "                     [-- SERVER-ARGUMENTS...]\n"
    "       zr_world_load --server PROGRAM --silent N [--version|--session|--log-in] [--answer-pings]\n"
    "                     [--reconnect] [--fd-limit L]\n"
    "                     [-- SERVER-ARGUMENTS...]\n"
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
    "--version they send their version first, with --log-in they sign up and log in (and make\n"
    "no avatar), with --session they send their version and session, with --answer-pings they\n"
    "answer pings, with --reconnect they connect again as each is closed (and so does the\n"
    "player); with\n"
    "--fd-limit the server runs with at most L descriptors, and the player comes once the\n"
    "server is at its limit (the run fails when it never gets there).\n"
    "With --flood, one more client floods the server while the crowd (default 50) is\n"
    "measured: states, local, global (chat lines), checks (group name checks), item-lists,\n"
    "items (new items), signups, udp (junk datagrams), emotes, dances, appearances, groups\n"
    "(group creations), quests (saves of about 1 MB), log-lines (requests that each cost a\n"
    "line) or moves (each flooder makes an item, holds its lock and moves it); with --flooders F, F clients under accounts of their own (one among the crowd,\n"
    "the others apart); the server's memory and log growth in and after the flood, and its\n"
    "time to end on SIGTERM in a flood, are reported.\n"
    "With --guess, G connections (default 50; 0: none) guess the password of one account (of A\n"
    "accounts in turn with --guess-accounts), or a password-reset code for it (asking for a new\n"
    "code every 0.5 s), while the crowd (default 50) is measured, and the account's owner logs in\n"
    "every 5 s from a fresh connection: the tries answered and the wrong ones a second, a try's\n"
    "time to its answer, whether an account was taken, and how long each of the owner's log-ins\n"
    "took, are reported (for codes, the codes sent and spent and the tries judged against a live\n"
    "code, from the log).\n"
    "Arguments after -- go to the server.\n";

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

// Arguments after "--": the server's own (its bounds), given to each start.
std::vector<std::string> ServerArgs;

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
    std::vector<const char*> args = {program.c_str(), "--port", "0", "--port-file", port_file.c_str(), "--log",
                                     log.c_str(), "--open-signup", "--with-parent", "--outbox", "/dev/null"};
    for (const std::string& a : ServerArgs) args.push_back(a.c_str());
    args.push_back(nullptr);
    execv(program.c_str(), const_cast<char* const*>(args.data()));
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

// The kinds of flood, as --flood names them.
enum class Flood : Int {
  None, States, Local, Global, Checks, ItemLists, Items, Signups, Udp,
  Emotes, Dances, Appearances, Groups, Quests, LogLines,
  Moves,
};
constexpr struct {
  Flood kind;
  const char* name;
} Floods[] = {
    {Flood::States, "states"},     {Flood::Local, "local"},         {Flood::Global, "global"},
    {Flood::Checks, "checks"},     {Flood::ItemLists, "item-lists"}, {Flood::Items, "items"},
    {Flood::Signups, "signups"},   {Flood::Udp, "udp"},             {Flood::Emotes, "emotes"},
    {Flood::Dances, "dances"},     {Flood::Appearances, "appearances"}, {Flood::Groups, "groups"},
    {Flood::Quests, "quests"},     {Flood::LogLines, "log-lines"},
    {Flood::Moves, "moves"},
};
const char* FloodName(Flood kind) {
  for (const auto& f : Floods)
    if (f.kind == kind) return f.name;
  return "none";
}

constexpr Int FloodAfterS = 5;     // the memory and log are read again this long after a flood
constexpr Int FloodBatch = 256;    // messages or datagrams between two reads of the flooder's link
constexpr Int TermFloodMs = 2000;  // the flood's length before SIGTERM
constexpr Int TermDeadlineS = 30;  // a server not gone by then is killed, and the run fails

// The socket takes more bytes now.
Bool Writable(const Socket& s) {
  pollfd p{s.handle, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
}

// A quest save of about QuestSaveBytes, as the editor writes one: a start,
// a chain of talks of TalkChars characters each, an end (at most 1000
// objects, the server's bound, and texts within its length).
constexpr Int TalkChars = 500, QuestTalks = 990;
void PutBigQuest(File& m, Long i) {
  static questData q = [] {
    questData d;
    questObjectData& start = d.objects.New();
    start.type = questStart, start.inlets = 0, start.outlets = 1, start.id = 0;
    start.start.questGiver = 3;
    Str text;
    for (Int c = 0; c < TalkChars; c++) text += Char(u'a' + c % 26);
    for (Int t = 1; t <= QuestTalks; t++) {
      questObjectData& talk = d.objects.New();
      talk.type = questTalk, talk.inlets = 1, talk.outlets = 1, talk.id = t;
      talk.talk.text = text;
      d.links.New() = {t - 1, 0, t, 0};
    }
    questObjectData& end = d.objects.New();
    end.type = questEnd, end.inlets = 1, end.outlets = 0, end.id = QuestTalks + 1;
    d.links.New() = {QuestTalks, 0, QuestTalks + 1, 0};
    return d;
  }();
  q.name = Str("Q") + Int(i);
  m.writeMem();
  m.putByte(msgQuest);
  m.putByte(questSub::questSave);
  q.write(m, false);
}

// A sound ball (catalogue item 3) under the client's own key, on the
// plaza's edge, away from every dome.
void PutNewBall(File& m, UInt key, const Vec& at) {
  UInt zero = 0, catalogue = 3;
  m.writeMem();
  m.putByte(msgItem);
  m.putByte(12);
  m.put(&key, 4);
  m.put(&zero, 4);
  m.put(&catalogue, 4);
  m.putFixed24(at.x).putFixed24(at.y).putFixed24(at.z);
  m.putByte(128);
  m.putByte(255);
}

// An item's edit lock asked for (value 0) or given back (1).
void PutItemLock(File& m, UInt item, Byte value) {
  UInt zero = 0;
  m.writeMem();
  m.putByte(msgItem);
  m.putByte(itemSub::itemLock);
  m.put(&item, 4);
  m.put(&zero, 4);
  m.putByte(value);
}

// One message of the flood's kind; i makes each distinct where the server
// would otherwise take it as the same again. A move needs the mover's own
// item, its lock held.
void FloodOnce(ScriptedPlayer& p, Flood kind, Long i, UInt item = 0) {
  File m;
  switch (kind) {
    case Flood::Moves: {
      // A sound ball dragged along the plaza's edge, a step each.
      UInt zero = 0;
      m.writeMem();
      m.putByte(msgItem);
      m.putByte(itemSub::itemMove);
      m.putByte(8);
      m.put(&item, 4);
      m.put(&zero, 4);
      Vec at = ContentTool::WorldSpawn + Vec(Flt(i % 40) * 0.25f - 5, 0, 14);
      m.putFixed24(at.x).putFixed24(at.y).putFixed24(at.z);
    } break;
    case Flood::States: return p.sendState();
    case Flood::Emotes: return p.emote(Byte(1 + i % 3));
    case Flood::Dances: return p.dance();
    case Flood::Appearances: {
      Appearance look;
      look.tattoo = Byte(i % 12);
      return p.setAppearance(look);
    }
    case Flood::Groups: return p.createGroup(Str("g") + Int(i));
    case Flood::Quests: PutBigQuest(m, i); break;
    case Flood::LogLines: {
      // The edit lock of an item that is not there: a line each.
      UInt item = 0x7FFF0000u + UInt(i % 1000), zero = 0;
      m.writeMem();
      m.putByte(msgItem);
      m.putByte(itemSub::itemLock);
      m.put(&item, 4);
      m.put(&zero, 4);
      m.putByte(0);
    } break;
    case Flood::Local: return p.say(ChatLocal, Str("F") + Int(i) + " floods the plaza with words");
    case Flood::Global: return p.say(ChatGlobal, Str("F") + Int(i) + " floods the world with words");
    case Flood::Checks: PutGroupNameCheck(m, Str("f") + Int(i)); break;
    case Flood::ItemLists:
      m.writeMem();
      m.putByte(msgItem);
      m.putByte(23);
      break;
    case Flood::Items: PutNewBall(m, UInt(i), ContentTool::WorldSpawn + Vec(Flt(i % 40) * 0.5f - 10, 0, 14)); break;
    case Flood::Signups: {
      Str name = Str("Sign") + Int(i), email = name + "@load.test", password = u"Secret123";
      PutAccountRequest(m, AccountRegister, name, &email, &password);
    } break;
    default: return;
  }
  m.pos(0);
  p.send(m);
}

// What the flooder did, for the report.
struct FloodTally {
  std::atomic<Long> sent{0};      // messages or datagrams
  std::atomic<Int> links{0};      // connections it used (sign-ups: a new one each time one closes)
  std::atomic<Int> ready{0};      // flooders in the world (sign-ups: keyed)
  std::atomic<Long> accounts{0};  // sign-ups answered as made
  std::atomic<Bool> closed{false};  // the server closed one while flooding (sign-ups: the last one)
};

// A log-in refused (past the server's sign-up rate: the name is then
// unknown) is tried again; the refusal is taken from what the player saw.
void RetryRefusedLogin(ScriptedPlayer& p, const Str& name) {
  if (!name.is() || p.stage() != ScriptedPlayer::Stage::Login || p.seen.login_results.empty()) return;
  p.seen.login_results.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  p.login(name, u"pw");
}

// The flooders: each enters the world as a player (for sign-ups it only
// keys a session, as the log-in window does) under an account of its own
// and reads all the time; while flooding is set each sends FloodBatch
// messages whenever its socket takes them. The first stands among the
// crowd; the others (many accounts from one process) stand apart, out of
// each other's and the crowd's range. Sign-ups go on over a new connection
// when the server closes one.
void DriveFlooders(Flood kind, Int count, const SockAddr& address, const std::atomic<Bool>& stop,
                   const std::atomic<Bool>& flooding, FloodTally& tally) {
  auto make = [&](Int n) {
    auto p = std::make_unique<ScriptedPlayer>();
    p->links = false;
    p->state_ms = kind == Flood::Signups ? 0 : 100;
    if (kind != Flood::Signups) {
      Str name = n ? Str("Flood") + n : Str("Flood");
      p->login(name, u"pw");
      p->createAvatar(name, 1, Vec(0.5f, 0.5f, 0.5f));
      Vec apart(Flt(n % 25) * 70, 0, 200 + Flt(n / 25) * 70);
      p->moveTo(ContentTool::WorldSpawn + (n ? apart : Vec(0, 0, 1)));
    }
    p->connect(address);
    tally.links++;
    return p;
  };
  std::vector<std::unique_ptr<ScriptedPlayer>> flooders;
  for (Int n = 0; n < count; n++) flooders.push_back(make(n));
  using Stage = ScriptedPlayer::Stage;
  const Stage ready = kind == Flood::Signups ? Stage::Login : Stage::World;
  // Movers: each makes a sound ball of its own once in the world and takes
  // its edit lock as soon as the server names it; it is ready then.
  std::vector<UInt> items(flooders.size(), 0);
  std::vector<Bool> made(flooders.size(), false);
  int junk = -1;
  sockaddr_in udp{};
  Long i = 0;
  std::vector<Byte> noise(64);
  while (!stop.load()) {
    Memc<Socket> watch;
    for (auto& p : flooders) p->sockets(watch);
    Bool flood = flooding.load();
    if (!watch.elms()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    else if (!flood) WaitAnyRead(watch.data(), watch.elms(), 5);
    Int in = 0, sent_now = 0;
    for (size_t n = 0; n < flooders.size(); n++) {
      std::unique_ptr<ScriptedPlayer>& p = flooders[n];
      p->update();
      in += p->stage() == ready && (kind != Flood::Moves || items[n]);
      if (kind == Flood::Moves && p->stage() == Stage::World) {
        if (!made[n]) {
          made[n] = true;
          File m;
          PutNewBall(m, UInt(n), ContentTool::WorldSpawn + Vec(Flt(n % 40) * 0.25f - 5, 0, 14));
          m.pos(0);
          p->send(m);
        }
        for (auto [key, id] : p->seen.item_ids)
          if (key == UInt(n) && !items[n]) {
            items[n] = id;
            File m;
            PutItemLock(m, id, 0);
            m.pos(0);
            p->send(m);
          }
      }
      RetryRefusedLogin(*p, kind == Flood::Signups ? Str() : n ? Str("Flood") + Int(n) : Str("Flood"));
      for (Byte result : p->seen.account_results) tally.accounts += result == AccountReady;
      p->seen = ScriptedPlayer::Seen();  // nothing of what it hears is kept
      if (p->stage() == Stage::Failed) {
        if (flooding.load()) tally.closed = true;
        if (kind == Flood::Signups && flooding.load()) p = make(Int(n));
        continue;
      }
      if (!flood || p->stage() != ready || (kind == Flood::Moves && !items[n])) continue;
      if (kind == Flood::Udp) {
        if (junk < 0) {
          junk = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
          udp.sin_family = AF_INET;
          udp.sin_port = htons(UShort(p->session().udp_port));
          udp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        for (Int k = 0; k < FloodBatch; k++, i++, sent_now++) {
          for (size_t b = 0; b < noise.size(); b++) noise[b] = Byte(i * 131 + Long(b) * 7);
          if (sendto(junk, noise.data(), noise.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&udp), sizeof(udp)) < 0)
            break;
          tally.sent++;
        }
        continue;
      }
      Memc<Socket> own;
      p->sockets(own);
      for (Int k = 0; k < FloodBatch && own.elms() && Writable(own[0]); k++, i++, sent_now++) {
        FloodOnce(*p, kind, i, items[n]);
        tally.sent++;
      }
    }
    tally.ready = in;
    if (flood && !sent_now && watch.elms()) {
      std::vector<pollfd> w;
      for (Int k = 0; k < watch.elms(); k++) w.push_back({watch[k].handle, POLLOUT | POLLIN, 0});
      poll(w.data(), nfds_t(w.size()), 5);
    }
  }
  if (junk >= 0) ::close(junk);
  for (auto& p : flooders) p->disconnect();
}

// Guessers (--guess): many connections at once try to take accounts whose
// names and e-mail addresses they know: "Owner" (and with --guess-accounts
// A, "Owner1" up to "Owner<A-1>" besides, tried in turn): their passwords
// at the log-in, or a password-reset code of "Owner". For codes, one of
// them asks for a new code (it goes to the server's outbox, unseen)
// whenever GuessCodeEveryMs have passed, and all of them try codes in
// turn, 10000 up. Each connection has one try out at a time and sends the
// next once it is answered; one the server closes is replaced by a new
// one. The owners register first (with their addresses); the guessers
// connect once the guessing begins. Meanwhile Owner logs in every
// OwnerEveryMs from a fresh connection, as a person would, each try given
// up to OwnerLimitMs.
enum class Guess : Int { None, Password, Code };
Guess Guessing = Guess::None;
Int Guessers = 50;
Int GuessAccounts = 1;
constexpr Int GuessCodeEveryMs = 500;
constexpr Int OwnerEveryMs = 5000, OwnerLimitMs = 300000;
const Str GuessOwnerPassword = u"Owner1234";
Str GuessOwner(Int k) { return k ? Str("Owner") + k : Str(u"Owner"); }
Str GuessOwnerEmail(Int k) { return k ? Str("owner") + k + "@load.test" : Str(u"owner@load.test"); }

struct GuessTally {
  std::atomic<Bool> ready{false};   // the owners' accounts are made
  std::atomic<Long> answered{0};    // tries answered
  std::atomic<Long> wrong{0};       // tries answered as wrong (passwords) or as a wrong code
  std::atomic<Long> taken{0};       // tries answered as right: an account taken
  std::atomic<Long> codes{0};       // codes sent (answered 11)
  std::atomic<Int> links{0};        // connections used
  std::atomic<Int> closed{0};       // connections the server closed
  std::atomic<Int> owner_pending{0};  // the owner's tries under way
  std::vector<Int> answer_ms;       // each try's time to its answer (the thread's own until it ends)
  std::vector<Long> wrong_by_account;  // wrong answers for each account (likewise)
  std::vector<Int> owner_ms;        // each of the owner's tries: ms to its log-in; -1: closed; -2: not in by OwnerLimitMs
  Dbl seconds = 0;                  // the guessing lasted (likewise)
};

// The owners' accounts, by registration on a few connections at once (each
// takes 19 of the server's 20 account requests a connection); a sign-up
// past the server's rate is tried again. False when they are not all made
// within a minute.
Bool RegisterOwners(const SockAddr& address, Int count) {
  using Stage = ScriptedPlayer::Stage;
  constexpr Int Links = 8, PerLink = 19;
  std::vector<Int> todo;
  for (Int k = count - 1; k >= 0; k--) todo.push_back(k);
  struct Link {
    std::unique_ptr<ScriptedPlayer> p;
    Int asking = -1, asked = 0;
  };
  std::vector<Link> links(static_cast<size_t>(Links));
  for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
    Memc<Socket> watch;
    Bool busy = false;
    for (Link& l : links) {
      if (!l.p && !todo.empty()) {
        l.p = std::make_unique<ScriptedPlayer>();
        l.p->links = false;
        l.p->state_ms = 0;
        l.p->connect(address);
        l.asked = 0;
      }
      if (l.p) l.p->sockets(watch);
      busy |= l.asking >= 0;
    }
    if (todo.empty() && !busy) return true;
    WaitAnyRead(watch.data(), watch.elms(), 5);
    for (Link& l : links) {
      if (!l.p) continue;
      ScriptedPlayer& p = *l.p;
      p.update();
      if (l.asking >= 0 && !p.seen.account_results.empty()) {
        Byte result = p.seen.account_results.back();
        p.seen.account_results.clear();
        if (result != AccountReady && result != AccountLoginTaken) {
          todo.insert(todo.begin(), l.asking);  // past the sign-up rate: again, later
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        l.asking = -1;
      }
      if (p.stage() == Stage::Failed || (l.asking < 0 && l.asked >= PerLink)) {
        if (l.asking >= 0) todo.push_back(l.asking);
        l.asking = -1;
        p.disconnect();
        l.p.reset();
        continue;
      }
      if (l.asking >= 0 || todo.empty() || p.stage() != Stage::Login) continue;
      l.asking = todo.back();
      todo.pop_back();
      Str name = GuessOwner(l.asking), email = GuessOwnerEmail(l.asking);
      File m;
      PutAccountRequest(m, AccountRegister, name, &email, &GuessOwnerPassword);
      m.pos(0);
      p.send(m);
      l.asked++;
    }
  }
  return false;
}

void DriveGuessers(Guess kind, Int count, const SockAddr& address, const std::atomic<Bool>& stop,
                   const std::atomic<Bool>& guessing, const std::atomic<Bool>& owner_trying, GuessTally& tally) {
  using Stage = ScriptedPlayer::Stage;
  const Int accounts = kind == Guess::Password ? GuessAccounts : 1;
  tally.wrong_by_account.assign(static_cast<size_t>(accounts), 0);
  tally.ready = RegisterOwners(address, accounts);
  auto make = [&] {
    auto p = std::make_unique<ScriptedPlayer>();
    p->links = false;
    p->state_ms = 0;
    p->connect(address);
    tally.links++;
    return p;
  };
  struct Guesser {
    std::unique_ptr<ScriptedPlayer> p;
    Bool waiting = false, asked_code = false;
    Int account = 0;
    Clock::time_point asked;
  };
  struct OwnerTry {
    std::unique_ptr<ScriptedPlayer> p;
    Clock::time_point began;
  };
  std::vector<Guesser> guessers;
  std::vector<OwnerTry> owners;
  Long next_try = 0;
  auto next_code = Clock::now(), next_owner = Clock::now(), began = Clock::now();
  Bool begun = false;
  while (!stop.load()) {
    if (guessing.load() && !begun) {
      // The guessers connect when the guessing begins.
      begun = true;
      began = next_owner = Clock::now();
      guessers.resize(static_cast<size_t>(count));
      for (Guesser& g : guessers) g.p = make();
    }
    if (begun && owner_trying.load() && Clock::now() >= next_owner) {
      next_owner += std::chrono::milliseconds(OwnerEveryMs);
      OwnerTry& o = owners.emplace_back();
      o.p = std::make_unique<ScriptedPlayer>();
      o.p->links = false;
      o.p->state_ms = 0;
      o.p->login(GuessOwner(0), GuessOwnerPassword);
      o.p->connect(address);
      o.began = Clock::now();
      tally.owner_pending++;
    }
    Memc<Socket> watch;
    for (Guesser& g : guessers) g.p->sockets(watch);
    for (OwnerTry& o : owners)
      if (o.p) o.p->sockets(watch);
    WaitAnyRead(watch.data(), watch.elms(), 5);
    for (OwnerTry& o : owners) {
      if (!o.p) continue;
      o.p->update();
      Int ms = Int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - o.began).count());
      // In once the log-in is accepted, whatever follows in the same read
      // (the next of the owner's tries, let in, closes this one).
      const std::vector<Byte>& results = o.p->seen.login_results;
      Bool in = std::find_if(results.begin(), results.end(),
                             [](Byte r) { return r == LoginAccepted || r == LoginNoAvatar; }) != results.end();
      Stage st = o.p->stage();
      if (!in && st != Stage::Failed && ms < OwnerLimitMs) continue;
      tally.owner_ms.push_back(in ? ms : st == Stage::Failed ? -1 : -2);
      o.p->disconnect();
      o.p.reset();
      tally.owner_pending--;
    }
    for (Guesser& g : guessers) {
      ScriptedPlayer& p = *g.p;
      p.update();
      std::vector<Byte>& results = kind == Guess::Password ? p.seen.login_results : p.seen.account_results;
      if (g.waiting && !results.empty()) {
        Byte result = results.back();
        g.waiting = false;
        if (g.asked_code) {
          tally.codes += result == AccountCodeSent;
        } else {
          Bool wrong = kind == Guess::Password ? result == LoginWrongPassword : result == AccountWrongCode;
          tally.answered++;
          tally.wrong += wrong;
          tally.wrong_by_account[size_t(g.account)] += wrong;
          tally.answer_ms.push_back(Int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g.asked).count()));
          tally.taken += kind == Guess::Password ? result != LoginWrongPassword : result == AccountPasswordReset;
        }
      }
      p.seen = ScriptedPlayer::Seen();
      if (p.stage() == Stage::Failed) {
        if (guessing.load()) tally.closed++;
        g.p = make();
        g.waiting = g.asked_code = false;
        continue;
      }
      if (g.waiting || !guessing.load() || p.stage() != Stage::Login) continue;
      File m;
      g.asked_code = kind == Guess::Code && Clock::now() >= next_code;
      g.account = Int(next_try % accounts);
      if (g.asked_code) {
        next_code = Clock::now() + std::chrono::milliseconds(GuessCodeEveryMs);
        Str email = GuessOwnerEmail(0);
        PutAccountRequest(m, AccountRequestCode, email);
      } else if (kind == Guess::Code) {
        Str code = Str() + Int(10000 + next_try++ % 90000), password = u"Taken1234";
        Str name = GuessOwner(0);
        PutAccountRequest(m, AccountResetPassword, name, &code, &password);
      } else {
        PutLogin(m, GuessOwner(g.account), Str("Guess") + Int(next_try++));
      }
      m.pos(0);
      p.send(m);
      g.waiting = true;
      g.asked = Clock::now();
    }
    if (begun && guessing.load()) tally.seconds = std::chrono::duration<Dbl>(Clock::now() - began).count();
  }
  for (Guesser& g : guessers) g.p->disconnect();
  for (OwnerTry& o : owners)
    if (o.p) o.p->disconnect();
}

// The line of the log that says why the server closed the session whose
// log-in (or first account request) names the text; "" when none does.
std::string ClosedBecause(const std::filesystem::path& log, const std::string& session_mark) {
  std::ifstream f(log);
  std::string number, why;
  for (std::string line; std::getline(f, line);) {
    size_t open = line.find('['), close = line.find("] ");
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::string n = line.substr(open, close - open + 1);
    if (number.empty() && line.find(session_mark) != std::string::npos) number = n;
    if (!number.empty() && n == number && why.empty() && line.find("closed: ") != std::string::npos)
      why = line.substr(line.find("closed: ") + 8);
  }
  return why;
}

Long FileBytes(const std::filesystem::path& file) {
  std::error_code ec;
  auto n = std::filesystem::file_size(file, ec);
  return ec ? 0 : Long(n);
}

// How the server ended on SIGTERM, from its wait status: empty when it
// exited with code 0, else what ended it. A server that dies at its stop
// (of a heap it broke, say) fails the run, however fast it went.
std::string UncleanEnd(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status) ? "it exited with code " + std::to_string(WEXITSTATUS(status)) : "";
  if (WIFSIGNALED(status))
    return "it died of signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "it ended with wait status " + std::to_string(status);
}

// The line that tells a server's unclean end, when there was one.
void TellUncleanEnd(const std::string& how) {
  if (!how.empty()) std::printf("  the server did not end cleanly on SIGTERM: %s\n", how.c_str());
}

Int Percentile(std::vector<Int>& v, Dbl p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[Min(v.size() - 1, size_t(p * Dbl(v.size())))];
}

Bool Run(const std::string& program, Int crowd, Int seconds, Int threads, Int server_cpu, Int non_readers,
         Flood flood = Flood::None, Int flooders = 1) {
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
  // The flooder stands among the players, but for sign-ups, which need no
  // player.
  const Int flooder_in_world = flood != Flood::None && flood != Flood::Signups;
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
    workers.emplace_back(Drive, std::ref(groups[size_t(t)]), crowd, crowd + non_readers + flooder_in_world - 1, std::cref(phase),
                         std::ref(tallies[size_t(t)]), std::ref(progress));
  std::atomic<Bool> mutes_leave{false};
  std::atomic<Long> mutes_in{0};
  std::thread mute_thread;
  if (non_readers) mute_thread = std::thread(DriveNonReaders, std::ref(mutes), std::cref(phase), std::cref(mutes_leave), std::ref(mutes_in));
  std::atomic<Bool> flooding{false}, flood_stop{false};
  FloodTally flooded;
  std::thread flood_thread;
  if (flood != Flood::None)
    flood_thread = std::thread(DriveFlooders, flood, flooders, std::cref(address), std::cref(flood_stop), std::cref(flooding),
                               std::ref(flooded));
  // Guessers beside the crowd (--guess), from the measured seconds on.
  std::atomic<Bool> guessing{false}, guess_stop{false}, owner_trying{false};
  GuessTally guessed;
  std::thread guess_thread;
  if (Guessing != Guess::None)
    guess_thread = std::thread(DriveGuessers, Guessing, Guessers, std::cref(address), std::cref(guess_stop),
                               std::cref(guessing), std::cref(owner_trying), std::ref(guessed));
  auto until = Clock::now() + std::chrono::seconds(60 + non_readers / 5);
  auto in = [&] {
    return progress.gathered.load() >= crowd && mutes_in.load() >= non_readers && (!flooder_in_world || flooded.ready.load() >= flooders);
  };
  while (!in() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The owners' accounts are made within a minute of their first request.
  for (auto made = Clock::now() + std::chrono::seconds(90); Guessing != Guess::None && !guessed.ready.load() && Clock::now() < made;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Bool all_in = in();
  Dbl memory_before = MemoryMB(server.pid, "VmRSS");
  Long log_before = FileBytes(folder / "log"), lines_before = CountIn(folder / "log", "");
  std::pair<Long, Long> sent0 =
      flood == Flood::None ? SentAndWrites(server.pid, folder / "log", crowd + non_readers) : std::pair<Long, Long>{-1, -1};
  Dbl cpu0 = CpuSeconds(server.pid);
  auto began = Clock::now();
  phase = Measuring;
  // The flood lasts the measured seconds; the server's memory is read every
  // 100 ms meanwhile.
  flooding = flood != Flood::None;
  guessing = owner_trying = Guessing != Guess::None;
  Dbl flood_peak = memory_before;
  for (auto end = began + std::chrono::seconds(seconds); Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(flood != Flood::None ? 100 : 20));
    if (flood != Flood::None) flood_peak = Max(flood_peak, MemoryMB(server.pid, "VmRSS"));
  }
  // The owner's tries under way end (in, closed, or given up) while the
  // guessers go on; then they stop.
  owner_trying = false;
  while (guessed.owner_pending.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  guessing = false;
  guess_stop = true;
  if (guess_thread.joinable()) guess_thread.join();
  const Int codes_judged = CountIn(folder / "log", "(a wrong code"), codes_spent = CountIn(folder / "log", "its code spent after");
  const Int wrong_logged = CountIn(folder / "log", ": result 1 (wrong");
  flooding = false;
  auto flood_end = Clock::now();
  Dbl memory_flood_end = MemoryMB(server.pid, "VmRSS");
  Long log_flood_end = FileBytes(folder / "log"), lines_flood = CountIn(folder / "log", "") - lines_before;
  Dbl flood_s = std::chrono::duration<Dbl>(flood_end - began).count();
  Long flood_sent = flooded.sent.load();
  Bool flooder_closed = flooded.closed.load();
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
  std::pair<Long, Long> sent1 =
      flood == Flood::None ? SentAndWrites(server.pid, folder / "log", crowd) : std::pair<Long, Long>{-1, -1};
  Dbl per_write = !non_readers && sent0.second >= 0 && sent1.second > sent0.second
                      ? Dbl(sent1.first - sent0.first) / Dbl(sent1.second - sent0.second)
                      : 0.0;
  phase = Done;
  for (auto& w : workers) w.join();
  groups.clear();
  // Then the flooder alone: the memory and log a while after the flood, and
  // a flood again, in which the server is told to end.
  Dbl memory_after_flood = 0, after_s = 0;
  Long log_after_flood = 0;
  Dbl term_ms = -1;  // SIGTERM in a flood: the time the server took to end; negative: it did not
  std::string unclean;  // how the server ended on SIGTERM, when not with code 0
  if (flood != Flood::None) {
    std::this_thread::sleep_until(flood_end + std::chrono::seconds(FloodAfterS));
    memory_after_flood = MemoryMB(server.pid, "VmRSS");
    log_after_flood = FileBytes(folder / "log");
    after_s = std::chrono::duration<Dbl>(Clock::now() - flood_end).count();
    flooding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(TermFloodMs));
    auto asked = Clock::now();
    kill(server.pid, SIGTERM);
    for (auto until_gone = asked + std::chrono::seconds(TermDeadlineS); Clock::now() < until_gone;
         std::this_thread::sleep_for(std::chrono::milliseconds(1)))
      if (int status = 0; waitpid(server.pid, &status, WNOHANG) == server.pid) {
        term_ms = std::chrono::duration<Dbl, std::milli>(Clock::now() - asked).count();
        unclean = UncleanEnd(status);
        break;
      }
    flooding = false;
  }
  flood_stop = true;
  if (flood_thread.joinable()) flood_thread.join();
  std::string flooder_why =
      flooder_closed ? ClosedBecause(folder / "log", flood == Flood::Signups ? "account request 0" : "log-in \"Flood\"")
                           : std::string();
  // The answers the flooder read (the log's lines of them pass its rates):
  // a session the server closes may not have been sent its last answers.
  Long accounts_made = flooded.accounts.load();
  if (term_ms < 0) {
    // A crowd's server is told to end here; a flood's, not gone by its
    // deadline, is killed (its run has failed already).
    kill(server.pid, flood != Flood::None ? SIGKILL : SIGTERM);
    int status = 0;
    waitpid(server.pid, &status, 0);
    if (flood == Flood::None) unclean = UncleanEnd(status);
  }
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
  if (flood != Flood::None) {
    std::printf("  flood %s%s: %lld sent%s%s%s, server memory %.0f MB before, %.0f MB at its peak in the flood,"
                " %.0f MB at its end, %.0f MB %.0f s later; log +%.2f MB in the flood (%lld lines, %.0f a second),"
                " +%.2f MB after; SIGTERM in a flood: %s\n",
                FloodName(flood), flooders > 1 ? (" by " + std::to_string(flooders) + " accounts").c_str() : "",
                static_cast<long long>(flood_sent),
                flood == Flood::Signups ? (" over " + std::to_string(flooded.links.load()) + " connections, " +
                                           std::to_string(accounts_made) + " accounts made").c_str()
                                        : "",
                flooder_closed ? ", closed by the server (" : ", never closed",
                flooder_closed ? (flooder_why.empty() ? "no reason logged)" : (flooder_why + ")").c_str()) : "",
                memory_before, flood_peak,
                memory_flood_end, memory_after_flood, after_s, Dbl(log_flood_end - log_before) / 1e6,
                static_cast<long long>(lines_flood), Dbl(lines_flood) / Max(flood_s, 0.001),
                Dbl(log_after_flood - log_flood_end) / 1e6,
                term_ms >= 0 ? (std::to_string(Int(term_ms + 0.5)) + " ms to end").c_str() : "NOT ended, killed");
  }
  std::vector<Int>& owner_ms = guessed.owner_ms;
  const Bool owner_in = std::all_of(owner_ms.begin(), owner_ms.end(), [](Int ms) { return ms >= 0; });
  const Bool guess_held = Guessing == Guess::None || (guessed.ready.load() && !guessed.taken.load() && owner_in);
  if (Guessing != Guess::None) {
    std::vector<Int>& ms = guessed.answer_ms;
    const Dbl s = Max(guessed.seconds, 0.001);
    Long most = 0;
    for (Long n : guessed.wrong_by_account) most = Max(most, n);
    std::printf("  guess %s by %d connections at once%s: %lld tries answered in %.1f s, %lld wrong (%.2f a second, %.2f for"
                " one account at the most; the log: %d), a try's answer after p50 %d ms, p99 %d ms; %s; %d connections"
                " used, %d closed by the server",
                Guessing == Guess::Password ? "password" : "code", Guessers,
                GuessAccounts > 1 && Guessing == Guess::Password ? (" of " + std::to_string(GuessAccounts) + " accounts").c_str() : "",
                static_cast<long long>(guessed.answered.load()), s, static_cast<long long>(guessed.wrong.load()),
                Dbl(guessed.wrong.load()) / s, Dbl(most) / s, wrong_logged,
                ms.empty() ? 0 : Percentile(ms, 0.5), ms.empty() ? 0 : Percentile(ms, 0.99),
                guessed.taken.load() ? "an account TAKEN" : "no account taken", guessed.links.load(), guessed.closed.load());
    if (Guessing == Guess::Code)
      std::printf("; %lld codes sent, %d spent, %d tries judged against a live code (%.1f a spent code; the log's"
                  " lines, all of them only with -- --log-rate 0 --log-total-rate 0)",
                  static_cast<long long>(guessed.codes.load()), codes_spent, codes_judged,
                  codes_spent ? Dbl(codes_judged) / codes_spent : 0.0);
    // The owner's tries: in, each after how long; closed; not in by the limit.
    std::vector<Int> in_ms;
    Int closed = 0, late = 0;
    for (Int t : owner_ms) {
      if (t >= 0) in_ms.push_back(t);
      closed += t == -1;
      late += t == -2;
    }
    const Int within = Int(std::count_if(in_ms.begin(), in_ms.end(), [](Int t) { return t <= 90000; }));
    std::printf("; the owner, every %d s from a fresh connection: %d tries, %d in (%d within 90 s) after min %d / p50 %d /"
                " max %d ms, %d closed, %d not in after %d s%s\n",
                OwnerEveryMs / 1000, Int(owner_ms.size()), Int(in_ms.size()), within,
                in_ms.empty() ? -1 : *std::min_element(in_ms.begin(), in_ms.end()), Percentile(in_ms, 0.5),
                in_ms.empty() ? -1 : *std::max_element(in_ms.begin(), in_ms.end()), closed, late, OwnerLimitMs / 1000,
                owner_in ? "" : " (the owner NOT always in)");
  }
  TellUncleanEnd(unclean);
  std::fflush(stdout);
  return guess_held && all_in && !all.failed && !lost && !all.unanswered && (flood == Flood::None || term_ms >= 0) && unclean.empty();
}

// The greeted-then-silent crowd: n connections swap greetings and say
// nothing more (or only their version, or only the answers to pings); then
// one player comes, as a person would, and its time to enter the world is
// measured, with the server's CPU share meanwhile. With a descriptor limit
// the player comes once the server has said it is at the limit; a run where
// it does not get there within LimitWaitS says so and fails.
constexpr Int LimitWaitS = 30;
constexpr Int PlayerWaitS = 240;  // past it the player has not come in, and the run fails

Bool Silent(const std::string& program, Int n, Int fd_limit, Bool send_version, Bool answer_pings, Bool log_in,
            Bool send_session, Bool reconnect) {
  namespace fs = std::filesystem;
  // This side holds every link (a player that logs in holds a UDP socket
  // besides), and the server's descriptors besides.
  const rlim_t need = rlim_t((log_in ? 2 : 1) * n + 64);
  rlimit own{};
  if (getrlimit(RLIMIT_NOFILE, &own) == 0 && own.rlim_cur < need) {
    own.rlim_cur = Min(own.rlim_max, need);
    setrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_cur < need) {
      std::fprintf(stderr, "zr_world_load: %d links need %llu descriptors here, the limit is %llu\n", n,
                   static_cast<unsigned long long>(need), static_cast<unsigned long long>(own.rlim_cur));
      return false;
    }
  }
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
  std::vector<Bool> versioned(size_t(n), false);
  // With --log-in the links are players that sign up and log in, make no
  // avatar and then only answer pings (a scripted player answers them).
  std::vector<std::unique_ptr<ScriptedPlayer>> logging;
  for (Int i = 0; i < n; i++) {
    if (!log_in) {
      silent.emplace_back(std::make_unique<Connection>())->connect(address);
      continue;
    }
    auto& p = logging.emplace_back(std::make_unique<ScriptedPlayer>());
    p->links = false;
    p->state_ms = 0;
    p->login(Str("Stop") + i, u"pw");
    p->connect(address);
  }
  Long pings = 0, reconnects = 0;
  // Their greetings out (those the server has taken are answered), their
  // versions once greeted, and the answers to pings.
  auto pump = [&](Int wait_ms) {
    Memc<Socket> watch;
    for (auto& c : silent)
      if (c->socket().is()) watch.New() = c->socket();
    for (auto& p : logging) p->sockets(watch);
    if (watch.elms()) WaitAnyRead(watch.data(), watch.elms(), wait_ms);
    for (size_t i = 0; i < logging.size(); i++) {
      logging[i]->update();
      RetryRefusedLogin(*logging[i], Str("Stop") + Int(i));
      pings += logging[i]->seen.pings;
      logging[i]->seen = ScriptedPlayer::Seen();
    }
    for (size_t i = 0; i < silent.size(); i++) {
      Connection& c = *silent[i];
      for (Int k = 0; k < 16 && c.receive(0); k++) {
        File& m = c.message();
        m.pos(0);
        if (answer_pings && m.size() >= 1 && m.getByte() == msgPing) {
          File answer;
          PutEnterWorld(answer, nullptr);
          c.send(answer);
          pings++;
        }
      }
      if ((send_version || send_session) && !versioned[i] && c.state() == ConnectionState::Connected) {
        File version;
        PutVersion(version);
        c.send(version);
        versioned[i] = true;
        // The session right behind it, as the client sends it once the
        // version is answered; then nothing more.
        if (send_session) {
          SessionRequest r;
          r.udp_port = 40000 + UInt(i);
          File session;
          PutSessionRequest(session, r);
          c.send(session);
        }
      }
      // A crowd that connects again as each link is closed (or fails).
      if (reconnect && c.state() == ConnectionState::None) {
        silent[i] = std::make_unique<Connection>();
        silent[i]->connect(address);
        versioned[i] = false;
        reconnects++;
      }
    }
  };
  auto greeted = [&] {
    Int g = 0;
    for (auto& c : silent) g += c->state() == ConnectionState::Connected;
    for (auto& p : logging) g += p->stage() == ScriptedPlayer::Stage::Avatar;
    return g;
  };
  const char* LimitLine = "a connection can not be taken";
  Bool at_limit = false;
  auto settle = Clock::now() + (fd_limit > 0 ? std::chrono::seconds(LimitWaitS) : std::chrono::seconds(0)) +
                std::chrono::milliseconds(500);
  for (auto next_look = Clock::now(); Clock::now() < settle;) {
    pump(10);
    if (fd_limit > 0 && Clock::now() >= next_look) {
      next_look = Clock::now() + std::chrono::milliseconds(100);
      if ((at_limit = CountIn(folder / "log", LimitLine) > 0)) break;
    }
  }
  Int greeted_before = greeted();
  Dbl cpu0 = CpuSeconds(server.pid);
  auto began = Clock::now();
  // The player; behind a crowd that connects again, it does as the client
  // does when its link fails or is closed before its entry: it connects
  // again.
  Int attempts = 0;
  auto come = [&] {
    auto p = std::make_unique<ScriptedPlayer>();
    p->login(u"Late", u"pw");
    p->createAvatar(u"Late", 1, Vec(0.5f, 0.5f, 0.5f));
    p->connect(address);
    attempts++;
    return p;
  };
  std::unique_ptr<ScriptedPlayer> player = come();
  while (player->stage() != ScriptedPlayer::Stage::World && Clock::now() - began < std::chrono::seconds(PlayerWaitS)) {
    if (player->stage() == ScriptedPlayer::Stage::Failed) {
      if (!reconnect) break;
      player = come();
    }
    Memc<Socket> watch;
    player->sockets(watch);
    WaitAnyRead(watch.data(), watch.elms(), 5);
    player->update();
    pump(0);
  }
  Dbl entered = std::chrono::duration<Dbl>(Clock::now() - began).count();
  Dbl cpu = CpuSeconds(server.pid) - cpu0;
  Bool in = player->stage() == ScriptedPlayer::Stage::World;
  player->disconnect();
  silent.clear();
  logging.clear();
  Int timed_out = CountIn(folder / "log", "closed: no version within") + CountIn(folder / "log", "closed: no session within");
  Int deadline = CountIn(folder / "log", "closed: not in the world within") +
                 CountIn(folder / "log", "closed: no avatar made within");
  Int made_room = CountIn(folder / "log", "closed: held a place");
  Int closed = CountIn(folder / "log", "closed: ");
  kill(server.pid, SIGTERM);
  int status = 0;
  waitpid(server.pid, &status, 0);
  std::string unclean = UncleanEnd(status);
  fs::remove_all(folder);
  std::printf("silent %d%s%s%s  descriptors %s  player entered %s after %.1f s  server cpu %.1f%% meanwhile"
              "  at the limit %s  greeted before it came %d  closed without a version or session %d, at the entry's"
              " deadline %d, to make room for a waiting one %d, closed in all %d  pings answered %lld\n",
              n, send_session ? " (their session sent)" : send_version ? " (their version sent)" : log_in ? " (logged in)" : "",
              answer_pings ? " (answering pings)" : "", reconnect ? " (connecting again)" : "",
              fd_limit > 0 ? std::to_string(fd_limit).c_str() : "unlimited", in ? "yes" : "NO", entered,
              100 * cpu / Max(entered, 0.001), fd_limit <= 0 ? "not asked" : at_limit ? "yes" : "NO", greeted_before,
              timed_out, deadline, made_room, closed, static_cast<long long>(pings));
  if (reconnect)
    std::printf("  the crowd connected again %lld times; the player connected %d times\n",
                static_cast<long long>(reconnects), attempts);
  if (fd_limit > 0 && !at_limit)
    std::printf("  the server did not reach its descriptor limit in %d s: nothing was tested at the limit (a server"
                " that holds back connections not yet logged in never gets there; -- --unlogged-cap 0 lifts that)\n",
                LimitWaitS);
  TellUncleanEnd(unclean);
  std::fflush(stdout);
  return in && (fd_limit <= 0 || at_limit) && unclean.empty();
}

} // namespace

int main(int argc, char** argv) {
  std::string program;
  std::vector<Int> crowds = {50, 100, 200};
  Bool crowds_given = false, send_version = false, answer_pings = false;
  std::vector<Flood> floods;
  Int seconds = 20, threads = 4, cpu = -1, non_readers = 0, silent = 0, fd_limit = 0, flooders = 1;
  Bool log_in = false, send_session = false, reconnect = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--") {
      ServerArgs.assign(argv + i + 1, argv + argc);
      break;
    }
    if (a == "--version" || a == "--answer-pings" || a == "--log-in") {
      (a == "--version" ? send_version : a == "--log-in" ? log_in : answer_pings) = true;
      continue;
    }
    if (a == "--session" || a == "--reconnect") {
      (a == "--session" ? send_session : reconnect) = true;
      continue;
    }
    const char* value = i + 1 < argc ? argv[++i] : nullptr;
    if (!value) a = "--help";
    if (a == "--server") program = value;
    else if (a == "--seconds") seconds = Max(1, std::atoi(value));
    else if (a == "--threads") threads = Max(1, std::atoi(value));
    else if (a == "--non-readers") non_readers = Max(0, std::atoi(value));
    else if (a == "--silent") silent = Max(0, std::atoi(value));
    else if (a == "--fd-limit") fd_limit = Max(0, std::atoi(value));
    else if (a == "--flooders") flooders = Max(1, std::atoi(value));
    else if (a == "--guessers") Guessers = Max(0, std::atoi(value));
    else if (a == "--guess-accounts") GuessAccounts = Max(1, std::atoi(value));
    else if (a == "--guess") {
      std::string kind = value;
      Guessing = kind == "password" ? Guess::Password : kind == "code" ? Guess::Code : Guess::None;
      if (Guessing == Guess::None) a = "--help";
    }
    else if (a == "--server-cpu") {
      cpu = std::atoi(value);
      if (cpu < 0 || cpu >= CPU_SETSIZE) a = "--help";
    }
    else if (a == "--players") {
      crowds.clear();
      crowds_given = true;
      for (const char* at = value; *at;) {
        char* end;
        crowds.push_back(Int(std::strtol(at, &end, 10)));
        if (crowds.back() < 2 || (*end && *end != ',')) a = "--help";
        at = *end ? end + 1 : end;
      }
    }
    else if (a == "--flood") {
      for (const char* at = value; *at;) {
        const char* end = std::strchr(at, ',');
        std::string name(at, end ? end : at + std::strlen(at));
        size_t before = floods.size();
        for (const auto& f : Floods)
          if (name == f.name || name == "all") floods.push_back(f.kind);
        if (floods.size() == before) a = "--help";
        at = end ? end + 1 : at + name.size();
      }
    }
    if (a == "--help" ||
        (a != "--server" && a != "--seconds" && a != "--threads" && a != "--players" && a != "--server-cpu" &&
         a != "--non-readers" && a != "--silent" && a != "--fd-limit" && a != "--flood" && a != "--flooders" &&
         a != "--guess" && a != "--guessers" && a != "--guess-accounts")) {
      std::fputs(Usage, a == "--help" ? stdout : stderr);
      return a == "--help" ? 0 : 2;
    }
  }
  // Beside a flood, one crowd of 50 unless another is chosen.
  if (!floods.empty() && !crowds_given) crowds = {50};
  if (Guessing != Guess::None && !crowds_given) crowds = {50};  // and beside guessers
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
  if (silent) ok = Silent(program, silent, fd_limit, send_version, answer_pings, log_in, send_session, reconnect);
  else if (!floods.empty())
    for (Flood f : floods)
      for (Int n : crowds) ok &= Run(program, n, seconds, threads, cpu, non_readers, f, flooders);
  else
    for (Int n : crowds) ok &= Run(program, n, seconds, threads, cpu, non_readers);
  ShutSocket();
  return ok ? 0 : 1;
}
