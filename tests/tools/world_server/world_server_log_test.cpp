// The log as a reader meets it: a client's text can not make a line read as
// two or as another (every character a viewer breaks a line at or turns
// it by shows as '?'); every line the log writes, the counts of those left
// out included, passes the log's total rate; and a log that can not be
// written is said once on the standard error and counted.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/file.h"
#include "core/process.h"
#include "raw_client.h"
#include "tools/world_server/world_server.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char16_t Forged[] = u"01:00:00 [1] closed: forged by a player";

// A server without sockets, its log lines kept as they were given.
struct Server {
  std::vector<Str> lines;  // before the server: its end logs too
  WorldServer server;

  Server() {
    server.logTo([](const Str& line, Ptr user) { static_cast<Server*>(user)->lines.push_back(line); }, this);
    WorldServer::Options options;
    options.outbox = "/dev/null";
    server.load(options);
  }
  // A log-in under an unknown name on a session of its own: the log says
  // the name, quoted.
  void login(const Str& name) {
    SockAddr remote;
    remote.setIPv4(0x0100007F, 40000);
    UInt s = server.attach(remote);
    File version, request, login;
    GameWire::PutVersion(version);
    GameWire::SessionRequest r;
    r.udp_port = 5000;
    GameWire::PutSessionRequest(request, r);
    GameWire::PutLogin(login, name, u"pw");
    EXPECT_TRUE(server.feed(s, version) && server.feed(s, request) && server.feed(s, login));
  }
};

// The code units of one code point.
Str Units(UInt c) {
  Str s;
  if (c < 0x10000) {
    s += Char(c);
  } else {
    s += Char(0xD800 + ((c - 0x10000) >> 10));
    s += Char(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
  return s;
}

std::u16string Wide(const Str& s) { return std::u16string(s(), size_t(s.length())); }

std::string FileText(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

} // namespace

// Each character that breaks a line or turns what follows it (the
// controls, the line and paragraph separators, the direction marks,
// embeddings, overrides and isolates, the other format characters), and a
// half of a surrogate pair alone, shows as '?' before a forged server line;
// letters of every plane, and spaces, show as they are.
TEST(WorldServerLog, ClientTextThatCouldBreakOrTurnALineShowsEscaped) {
  struct Case {
    UInt c;
    const char* name;
    Bool escaped;
  } cases[] = {
      {0x000A, "line feed", true},
      {0x000D, "carriage return", true},
      {0x001B, "escape", true},
      {0x007F, "delete", true},
      {0x0080, "C1 padding character", true},
      {0x0085, "next line", true},
      {0x009B, "control sequence introducer", true},
      {0x00AD, "soft hyphen", true},
      {0x061C, "Arabic letter mark", true},
      {0x0600, "Arabic number sign", true},
      {0x180E, "Mongolian vowel separator", true},
      {0x200B, "zero-width space", true},
      {0x200D, "zero-width joiner", true},
      {0x200E, "left-to-right mark", true},
      {0x200F, "right-to-left mark", true},
      {0x2028, "line separator", true},
      {0x2029, "paragraph separator", true},
      {0x202A, "left-to-right embedding", true},
      {0x202B, "right-to-left embedding", true},
      {0x202C, "pop directional formatting", true},
      {0x202D, "left-to-right override", true},
      {0x202E, "right-to-left override", true},
      {0x2060, "word joiner", true},
      {0x2066, "left-to-right isolate", true},
      {0x2067, "right-to-left isolate", true},
      {0x2068, "first strong isolate", true},
      {0x2069, "pop directional isolate", true},
      {0x206F, "nominal digit shapes", true},
      {0xFEFF, "byte order mark", true},
      {0xFFF9, "interlinear annotation anchor", true},
      {0x110BD, "Kaithi number sign", true},
      {0x1D173, "musical symbol begin beam", true},
      {0xE0001, "language tag", true},
      {0xE007F, "cancel tag", true},
      {0xD800, "a high surrogate alone", true},
      {0xDC00, "a low surrogate alone", true},
      {0x0020, "space", false},
      {0x00A0, "no-break space", false},
      {0x00E9, "e with acute", false},
      {0x4E2D, "a CJK ideograph", false},
      {0x1F600, "a face (a surrogate pair)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server s;
    s.login(Str(u"x") + Units(c.c) + Forged);
    const std::u16string expected =
        Wide(Str(u"log-in \"x") + (c.escaped ? Str(u"?") : Units(c.c)) + Forged + u"\": result 0");
    Bool found = false;
    for (const Str& l : s.lines) {
      const std::u16string line = Wide(l);
      found |= line.size() >= expected.size() && line.compare(line.size() - expected.size(), expected.size(), expected) == 0;
      EXPECT_NE(line.rfind(u"01:00:00", 0), 0u) << "a forged line";
    }
    EXPECT_TRUE(found) << "no line ends with " << ToUtf8(Str(expected.c_str()))();
  }
}

// Through the program: chat lines with a next line, a line separator or a
// right-to-left override before a forged server line. No line of the log
// file, broken wherever a viewer may break it, begins with the forged
// one, and none of those characters reaches the file.
TEST(WorldServerLog, AChatLineCanNotForgeALogLine) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient c;
  ASSERT_TRUE(c.enter(server.port(), u"Mallory"));
  for (char16_t ch : {u'\u0085', u'\u2028', u'\u202E'}) {
    std::u16string text = std::u16string(u"hi") + ch + Forged;
    c.sendMessage(Cat(Cat(Bytes{14, 0, 0, 0, 0}, StrField(u"")), StrField(text.c_str())));
  }
  ASSERT_TRUE(server.waitLogWhere([](const std::string& log) { return Count(log, "closed: forged by a player\"") == 3; }))
      << server.log();
  std::string log = server.log();
  for (const char* raw : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE"})
    EXPECT_EQ(log.find(raw), std::string::npos) << "raw bytes of a line breaker reached the log";
  EXPECT_EQ(Count(log, "\"hi?01:00:00 [1] closed: forged by a player\""), 3u) << log;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    EXPECT_NE(log.compare(start, 8, "01:00:00"), 0) << log.substr(start, end - start);
    start = end + 1;
  }
}

// Sessions each past their own rate write the count of what they left out
// with their next line: the counts pass the total as lines do. Every line
// of the log but the stop's last count (and the program's own "stopped")
// has passed the total rate, so the lines written are bounded by its burst
// and its rate over the run, however many sessions repeat themselves.
TEST(WorldServerLog, TheCountsOfLinesLeftOutPassTheTotalRate) {
  constexpr Int Sessions = 20;
  auto began = Clock::now();
  WorldServerProcess server(ServerOptions().openSignup().limit("--log-rate", 1).limit("--log-total-rate", 2)
                                .limit("--request-rate", 0).limit("--check-rate", 0));
  std::vector<std::unique_ptr<RawClient>> clients;
  for (Int i = 0; i < Sessions; i++) {
    clients.push_back(std::make_unique<RawClient>());
    ASSERT_TRUE(clients.back()->enter(server.port(), (u"Noisy" + std::u16string(1, char16_t(u'A' + i))).c_str()));
  }
  // Four seconds of lines from every session: a blueprint of no item
  // each, a line each, past the session's rate after its burst of 10.
  for (auto end = Clock::now() + std::chrono::seconds(4); Clock::now() < end;) {
    for (auto& c : clients)
      for (Int k = 0; k < 5; k++) c->sendMessage(Cat(Bytes{18, 26}, U32(5000)));
    for (auto& c : clients) c->upToAnAnswer();
  }
  clients.clear();
  server.stop();
  const Dbl seconds = std::chrono::duration<Dbl>(Clock::now() - began).count();
  std::string log = server.log();
  size_t lines = Count(log, "\n");
  // The burst (10 s' worth: 20 lines), 2 a second over the run, the stop's
  // last count and "stopped".
  EXPECT_LE(Dbl(lines), 20 + 2 * seconds + 2) << "in " << seconds << " s:\n" << log;
  EXPECT_GE(Count(log, " log lines left out (past the log's rate)"), 1u) << log;
  EXPECT_NE(log.find("all sources: "), std::string::npos) << log;
}

// A log file that can not be written (a full device) is said once on the
// standard error, and its lost lines are counted where the operator asks
// for the counters (SIGUSR1), and again at the stop; the server goes on.
TEST(WorldServerLog, ALogThatCanNotBeWrittenIsSaidOnceAndCounted) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("zr_log_full_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string command = "exec '" + WorldServerProgram() +
                              "' --with-parent --port 0 --udp-port 0 --port-file port --outbox outbox --log /dev/full"
                              " --open-signup > stdout 2> stderr";
  const std::string cd_and_run = "cd '" + folder.string() + "' || exit 1; " + command;
  CChar8* argv[] = {"/bin/sh", "-c", cd_and_run.c_str(), nullptr};
  UInt id = ProcessStart(argv[0], argv);
  ASSERT_NE(id, 0u);
  Int port = 0;
  for (auto end = Clock::now() + std::chrono::seconds(60); !port && Clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    std::ifstream(folder / "port") >> port;
  ASSERT_GT(port, 0) << FileText(folder / "stderr");
  {
    RawClient c;  // lines of its own: each is lost to the file
    ASSERT_TRUE(c.enter(port, u"Ann"));
  }
  kill(pid_t(id), SIGUSR1);
  auto said = [&](const std::string& text) {
    for (auto end = Clock::now() + std::chrono::milliseconds(SignWaitMs); Clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(5)))
      if (FileText(folder / "stdout").find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(said("log lines not written: ")) << FileText(folder / "stdout");
  EXPECT_NE(FileText(folder / "stdout").find(" to the log file /dev/full"), std::string::npos) << FileText(folder / "stdout");
  kill(pid_t(id), SIGTERM);
  Int code = -1;
  ASSERT_TRUE(ProcessWait(id, 60000, &code));
  EXPECT_EQ(code, 0);
  const std::string err = FileText(folder / "stderr");
  EXPECT_EQ(Count(err, "the log file /dev/full can not be written (No space left on device)"), 1u) << err;
  EXPECT_EQ(Count(err, "zr_world_server: "), 1u) << "said once:\n" << err;
  // The standard output had every line, the count among them.
  const std::string out = FileText(folder / "stdout");
  EXPECT_NE(out.find("entered the world as \"Ann\""), std::string::npos) << out;
  EXPECT_NE(out.find("stopped"), std::string::npos) << out;
  fs::remove_all(folder);
}
