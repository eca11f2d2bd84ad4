// zr_world_server: the local world server, a stand-in for the world's real
// service on this machine (see world_server.h). SIGTERM or SIGINT end it
// with exit code 0.

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/application.h"
#include "app/socket.h"
#include "core/date_time.h"
#include "core/log.h"
#include "core/time.h"
#include "core/util.h"
#include "core/file.h"
#include "tools/world_server/demo_quest.h"
#include "tools/world_server/world_server.h"

using namespace ZR;

// The text is fixed: the defaults it quotes are not read from WorldServer::Options, and the ranges
// it names are enforced by the option chain in main. A new or changed option therefore has to be
// kept in step here, in main and in the options. It goes to standard output for --help and to
// standard error after a bad argument.
static const char Usage[] =
    "usage: zr_world_server [--port N] [--udp-port N] [--port-file F] [--data folder] [--bots N]\n"
    "                       [--open-signup] [--greeting send|reject|withhold] [--accounts F] [--log F]\n"
    "                       [--item kind,catalogue,x,y,z[,...]]... [--outbox F] [--hour H]\n"
    "                       [--with-parent]\n"
    "                       [--notify kind|icon|title|text[|value]]... [--level-up N]\n"
    "                       [--dome owner,x,y,z[,name]]... [--blueprints N]\n"
    "                       [--quest F]... [--demo-quest] [--quest-seed N]\n"
    "                       [--npc-walk npc,point]...\n"
    "                       [--queue-cap BYTES] [--queue-total BYTES] [--frames-total BYTES]\n"
    "                       [--greeting-timeout MS] [--frame-timeout MS] [--silence-timeout MS]\n"
    "                       [--login-timeout MS] [--unlogged-cap N] [--turn-messages N]\n"
    "                       [--turn-bytes B] [--turn-datagrams N] [--chat-rate R] [--state-rate R]\n"
    "                       [--check-rate R] [--item-list-rate R] [--account-requests N]\n"
    "                       [--chat-length N] [--quest-name-length N] [--items-per-account N]\n"
    "                       [--items-per-dome N] [--quests-per-account N] [--log-rate R]\n"
    "                       [--pass-ms MS] [--account-cap N] [--signup-rate R] [--emote-rate R]\n"
    "                       [--appearance-rate R] [--group-rate R] [--item-rate R]\n"
    "                       [--request-rate R] [--quest-text-length N] [--items-total N]\n"
    "                       [--quest-bytes-per-account B] [--quest-bytes-total B]\n"
    "                       [--groups-per-account N] [--groups-total N] [--log-total-rate R]\n"
    "                       [--new-item-rate R] [--avatar-timeout MS]\n"
    "                       [--guess-delay MS] [--guess-delay-cap MS] [--guesses-per-connection N]\n"
    "                       [--guess-rate R] [--guess-total-rate R] [--code-tries N] [--code-lifetime MS]\n"
    "                       [--edit-relay-rate R] [--login-idle MS] [--signup-burst N]\n"
    "\n"
    "A local stand-in for the world server, for tests and for running the client on\n"
    "this machine. It listens on 127.0.0.1 and ::1 only, keeps accounts in memory\n"
    "only, and serves log-in, account sign-up and recovery, avatars, presence, chat and\n"
    "the world's items, chat groups, domes and players' quests.\n"
    "\n"
    "  --port N        TCP port (default 9872; 0: a free one, printed and written to F)\n"
    "  --udp-port N    UDP port of the session datagrams (default 0: a free one)\n"
    "  --port-file F   once listening, the TCP port is written to F\n"
    "  --data folder   the content: \"Bin/Engine.pak\", \"Bin/Project.pak\" (default: the program's\n"
    "                  folder, where the build writes them)\n"
    "  --bots N        N scripted players walk round the spawn\n"
    "  --open-signup   an unknown name becomes an account at its first log-in\n"
    "  --greeting M    send (default), reject (the greeting refuses every client) or\n"
    "                  withhold (clients are never greeted)\n"
    "  --accounts F    seed accounts for tests, a text tree of nodes\n"
    "                  account={name=N password=P avatar=A kick=HOURS banned=1 level=L}\n"
    "  --log F         the log lines are appended to F as well\n"
    "  --item ...      an item of the world, placed at start (repeatable): kind 8 (sound ball)\n"
    "                  adds pitch, volume; 7 (DSP object) range, parm1..3, type, freq; 9 (sound\n"
    "                  block) its angles x, y, z and its paint\n"
    "  --outbox F      password-reset codes are appended to F as \"address code\" lines\n"
    "                  (default: \"outbox\" in the current folder); nothing is mailed\n"
    "  --hour H        the world's hour of day at the first entry, 0 to 24 (default: the\n"
    "                  clock's, in UTC); it runs on at the game's pace, an hour in 100 s\n"
    "  --with-parent   it ends, as on SIGTERM, once the process that started it is gone\n"
    "  --notify ...    a notification every entering player gets (repeatable): kind 0..15,\n"
    "                  icon, title, text; kind 13 adds the group id, kind 14 the dome \"id,x,y\"\n"
    "  --level-up N    entry raises a lower progress level to N, with a notification a level\n"
    "  --dome ...      a dome of the world, placed at start (repeatable): the owning account's\n"
    "                  name, the position and, optionally, the dome's name (default \"Dome\")\n"
    "  --blueprints N  the blueprint kinds every entering player is shown, bits 1 sound, 2 shape,\n"
    "                  4 material, 8 filter (default: none told, none shown)\n"
    "  --quest F       a quest the world offers from the start (repeatable): the file holds it\n"
    "                  as the quest editor saves it; it must be walkable, its giver an NPC id\n"
    "  --demo-quest    the world's own small quest, given a few steps ahead of the spawn\n"
    "  --quest-seed N  the seed of the random objects' choices in quests (default 1)\n"
    "  --npc-walk ...  an NPC move every client is sent once its world is loaded (repeatable,\n"
    "                  in order): the NPC's id and the index of a point of its route, 0 to 255\n"
    "  --queue-cap B   a session with more than B bytes waiting to go out (a client that does\n"
    "                  not read) is closed (default 1048576)\n"
    "  --queue-total B while all sessions' queues together hold more than B bytes, the\n"
    "                  session with the largest among those whose socket is full is closed\n"
    "                  (default 33554432)\n"
    "  --frames-total B  while all unfinished incoming messages together hold more than B\n"
    "                  bytes, the session whose message began first is closed (default 16777216)\n"
    "  --greeting-timeout MS  a connection that has not greeted and sent its version within MS\n"
    "                  is closed (default 10000)\n"
    "  --frame-timeout MS     a message still unfinished MS after its first byte closes its\n"
    "                  session (default 30000)\n"
    "  --silence-timeout MS   a session that sends nothing for MS, not even the answer to a\n"
    "                  ping (one every 5 s), is closed (default 300000)\n"
    "  --pass-ms MS    after a pass that wrote to more than 16 sessions, the next waits until\n"
    "                  MS after it, so that a crowd's messages leave in fewer writes (default 10;\n"
    "                  0: never waits)\n"
    "  --account-cap N once the world holds N accounts (seeds and bots included), a sign-up is\n"
    "                  refused (default 10000; 0 refuses every sign-up)\n"
    "  --signup-rate R sign-ups a second of all connections together, with a burst of\n"
    "                  --signup-burst; past it a sign-up is refused as at the cap (default 20;\n"
    "                  0: no bound)\n"
    "  --signup-burst N       sign-ups that pass at once, so a crowd arriving together signs up\n"
    "                  (default 1000)\n"
    "  --login-timeout MS     a connection not in the world MS after it was taken is closed,\n"
    "                  whatever it sent meanwhile, logged in or not, unless it is in the avatar\n"
    "                  window (default 60000)\n"
    "  --avatar-timeout MS    a session logged in with no avatar that has made none MS after its\n"
    "                  log-in is closed (default 300000)\n"
    "  --unlogged-cap N       while N sessions wait for their entry, new connections wait in\n"
    "                  the listener's queue; while one waits there, a session silent since its\n"
    "                  session message for the log-in idle time, or else one whose every password\n"
    "                  or code was wrong, or else the session held longest in the avatar window,\n"
    "                  if held the log-in timeout since its log-in, is closed for it (default 128;\n"
    "                  0: no cap)\n"
    "  --login-idle MS the time a session silent since its greeting or session message keeps\n"
    "                  its place while a connection waits (default 5000)\n"
    "  --turn-messages N      a pass takes at most N messages from one session, then serves the\n"
    "                  next (default 64)\n"
    "  --turn-bytes B  ... or B bytes of messages, whichever comes first (default 262144)\n"
    "  --turn-datagrams N     a pass takes at most N datagrams from each UDP socket (default 256)\n"
    "  --chat-rate R   chat lines a second one session may send; past it (a burst of 3 s'\n"
    "                  worth) they are dropped and counted (default 5; 0: no bound)\n"
    "  --state-rate R  states a second, likewise (default 15)\n"
    "  --check-rate R  group and quest name checks a second, likewise (default 10)\n"
    "  --item-list-rate R     item list requests a second, likewise (default 1)\n"
    "  --emote-rate R  emotes and dances a second, likewise (default 5)\n"
    "  --appearance-rate R    appearances a second, likewise (default 5)\n"
    "  --group-rate R  group requests a second (creations, invitations, answers, leaves,\n"
    "                  kicks), likewise (default 2)\n"
    "  --item-rate R   item messages a second (edits, moves, paints, locks, removals, new\n"
    "                  items), likewise (default 120)\n"
    "  --request-rate R       quest requests (but name checks), dome requests and blueprint\n"
    "                  pick-ups a second, likewise (default 10); a quest save costs one for\n"
    "                  each 64 KB it holds\n"
    "  --account-requests N   account requests one connection may make; past N it is closed\n"
    "                  (default 20; 0: no bound)\n"
    "  --guess-delay MS       every password (log-in, password change) or security code tried for\n"
    "                  an account waits its turn, in the order the tries came, and nothing more\n"
    "                  is read from its connection meanwhile; a wrong one makes the account cool\n"
    "                  MS, doubled with each further wrong one in a row (default 500; 0: no\n"
    "                  wait); the tries that wait share the cooling\n"
    "  --guess-delay-cap MS   ... up to MS at the most (default 8000); 4 times MS without a wrong\n"
    "                  one ends the row\n"
    "  --guess-rate R  at most R wrong tries judged a second for one account, however many\n"
    "                  connections try it (default 2; 0: no bound)\n"
    "  --guess-total-rate R   ... and R for all accounts together (default 20; 0: no bound)\n"
    "  --guesses-per-connection N  a connection is closed with its N-th wrong password or code\n"
    "                  (default 10; 0: never)\n"
    "  --code-tries N  N wrong tries, from any connections, spend a security code (default 3)\n"
    "  --code-lifetime MS     a security code expires MS after it was sent (default 600000)\n"
    "  --chat-length N a chat line of more than N characters closes its sender (default 1024)\n"
    "  --quest-name-length N  a quest saved under a name of more than N characters is refused\n"
    "                  (default 64)\n"
    "  --items-per-account N  a new item is dropped while the account's players made N that\n"
    "                  stand in the world (default 2000; 0: no bound)\n"
    "  --items-per-dome N     ... or while its dome holds N items (default 500; 0: no bound)\n"
    "  --quests-per-account N a new quest is refused while its account keeps N (default 50)\n"
    "  --quest-text-length N  a quest saved with a text (talk, question, reply) of more than N\n"
    "                  characters is refused (default 2000; 0: no bound)\n"
    "  --quest-bytes-per-account B  a quest save is refused, before it is read, when the\n"
    "                  account's quests would hold more than B bytes (default 2097152; 0: no bound)\n"
    "  --quest-bytes-total B  ... or all players' quests together (default 33554432; 0: no bound)\n"
    "  --items-total N a new item is dropped while the world holds N items (default 20000;\n"
    "                  0: no bound)\n"
    "  --new-item-rate R      new items a second of all players together, with a burst of 10 s'\n"
    "                  worth; past it a new item is dropped (default 100; 0: no bound)\n"
    "  --edit-relay-rate R    copies of item edits relayed a second, of all players together\n"
    "                  (an edit counts once for each session it goes to), with a burst of 3 s'\n"
    "                  worth; past it an edit is kept, not relayed, and the item's kept state\n"
    "                  goes out once its lock is free (default 5000; 0: no bound)\n"
    "  --groups-per-account N a new group is refused while its account is captain of N\n"
    "                  (default 10; 0: no bound)\n"
    "  --groups-total N       ... or while the world holds N groups (default 10000; 0: no bound)\n"
    "  --log-rate R    log lines a second that one session's messages (or the datagrams) may\n"
    "                  cause, with a burst of 10 s' worth; past it they are counted, the count\n"
    "                  written with the next line that passes (default 50; 0: no bound)\n"
    "  --log-total-rate R     log lines a second of every source together, likewise (default\n"
    "                  500; 0: no bound)\n"
    "\n"
    "A dome's owner must be an account (--accounts, or a bot's); no one signs up under the\n"
    "name of a dome's owner. SIGUSR1 logs, for each open session, the messages sent to it\n"
    "and the socket writes that carried them, and the log lines that could not be written.\n";

// The two flags are all that the signal handlers touch. volatile sig_atomic_t is the type the
// language lets a handler write while the main flow reads it; the work itself, stopping or
// reporting, is done by main's loop between two steps, where allocating and writing are allowed.
static volatile std::sig_atomic_t Stop = 0, Statistics = 0;
static void OnSignal(int) { Stop = 1; }
// Several SIGUSR1 that arrive before the loop looks at the flag merge into one report, as the flag
// holds only 0 or 1.
static void OnStatistics(int) { Statistics = 1; }

// Where the log lines go: the standard output, and the log file when one is
// given. A line that can not be written whole (a full disk, a closed
// output) is counted as lost, and the first loss of each is said on the
// standard error: a log that ends mid-way reads otherwise as a server that
// had nothing more to say. A line written in part to a file is cut off
// again, so that the next line that is written begins a line of its own.
struct LogOutput {
  // Not owned. It is read for the messages about lost lines, so the text behind it has to live as
  // long as lines may be written to this output.
  const char* name;
  // -1 means there is no such output: WriteLine then returns at once and counts nothing as lost.
  int fd = -1;
  Long lost = 0;  // lines not written
};
// Standard output has its descriptor from the start. The log file keeps -1 until main opens one,
// so PrintLine can write to both without asking whether --log was given.
static LogOutput StandardOutput{"the standard output", STDOUT_FILENO}, LogFile{nullptr, -1};

// Writes the line with plain write calls, with no buffer between, so that a failure shows with the
// line that met it. There are three outcomes: the whole line is out, the line is lost and counted,
// or the output does not exist and nothing happens.
static void WriteLine(LogOutput& out, const std::string& line) {
  if (out.fd < 0) return;
  // The size is taken before the first byte goes out, as it is the length the file is cut back to
  // if the line fails midway. Only a regular file can be cut; what a pipe or a terminal has taken
  // stays there.
  struct stat before;
  Bool file = fstat(out.fd, &before) == 0 && S_ISREG(before.st_mode);
  size_t done = 0;
  int error = 0;
  // One write may take only part of the line, so the loop goes on from the first byte not yet
  // written. With a line of 40 bytes and a first write of 15, the second call offers the remaining
  // 25.
  while (done < line.size()) {
    ssize_t n = ::write(out.fd, line.data() + done, line.size() - done);
    // A signal can interrupt a write before it has moved any byte (EINTR). That is no failure of
    // the output, so the same bytes are offered again.
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno == EINTR) continue;
    else {
      // errno is saved here because the ftruncate and fprintf below may change it. A write that
      // returns 0 sets no errno, so it is reported as a full disk.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  if (done == line.size()) return;
  // Needed only if some bytes went out. If the file held 500 bytes and 15 of a 40-byte line were
  // written, it goes back to 500, and the 15 bytes do not run into the next line.
  if (done && file && ftruncate(out.fd, before.st_size) != 0) {
    // Nothing more to try: the line is counted as lost all the same.
  }
  // The count is tested before it is raised, so only the first loss, when it is still 0, prints
  // the message. Later ones only add to the count, which PrintLost reports.
  if (!out.lost++)
    std::fprintf(stderr, "zr_world_server: %s can not be written (%s): its lost lines are counted (SIGUSR1 tells)\n",
                 out.name, std::strerror(error));
}

// This has the shape of the server's log callback, and main hands it to logTo; the second
// parameter is not used. PrintLost and main call it too, so all these lines get the same stamp and
// go to both outputs.
static void PrintLine(const Str& line, Ptr) {
  DateTime now;
  now.getLocal();
  // The stamp, such as "09:05:07 ", takes 9 characters and the closing zero; snprintf keeps to the
  // 16 bytes whatever the numbers are.
  char stamp[16];
  std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d ", now.hour, now.minute, now.second);
  std::string text = std::string(stamp) + ToUtf8(line)() + "\n";
  // The two outputs fail apart from each other: a line lost on standard output can still reach the
  // log file, and each keeps its own count.
  WriteLine(StandardOutput, text);
  WriteLine(LogFile, text);
}

// The lines the log lost, with the counters the operator asks for; nothing
// while none was.
static void PrintLost() {
  // The text is built in full before any of it is printed, since PrintLine writes through the same
  // two outputs and may raise their counts. With 3 and 2 lines lost it reads "log lines not
  // written: 3 to the standard output, 2 to the log file F".
  std::string lost;
  for (const LogOutput* out : {&StandardOutput, &LogFile})
    if (out->lost) lost += (lost.empty() ? "" : ", ") + std::to_string(out->lost) + " to " + out->name;
  // The counts are not reset, so each report gives the totals since the start, not those since the
  // report before.
  if (!lost.empty()) PrintLine(Str("log lines not written: ") + lost.c_str(), nullptr);
}

// Reads a whole decimal number from lo to hi, both included. out is written only on success, so an
// option that fails keeps its former value.
static Bool Number(const char* text, Int lo, Int hi, Int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // An empty text, or anything left after the digits, is refused: "12x" stops at the x and fails.
  // strtol answers a number too large for long with the largest long, which the range test refuses
  // wherever long is wider than hi.
  if (!*text || *end || v < lo || v > hi) return false;
  out = Int(v);
  return true;
}

// A decimal number from lo to hi: an hour of day (0 to 24), a rate a
// second (0, no bound, to a million).
static Bool Decimal(const char* text, double lo, double hi, Flt& out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // The range is written as a negated "inside" test because strtod also accepts "nan", for which
  // every comparison is false; asking for v < lo or v > hi would let it through. An infinity fails
  // against hi.
  if (!*text || *end || !(v >= lo && v <= hi)) return false;
  out = Flt(v);
  return true;
}
static Bool Hour(const char* text, Flt& out) { return Decimal(text, 0, 24, out); }
static Bool PerSecond(const char* text, Flt& out) { return Decimal(text, 0, 1e6, out); }

// Written whole under another name, then renamed, so that a reader never
// sees half of it.
static Bool WritePortFile(const std::string& name, Int port) {
  // The temporary name lies in the same folder as the final one, so the rename stays within one
  // file system, where it replaces the old file in a single step.
  std::string part = name + ".part";
  FILE* f = std::fopen(part.c_str(), "w");
  if (!f) return false;
  // The number ends with a newline, and a failed print keeps the file from getting its final name.
  Bool ok = std::fprintf(f, "%d\n", port) > 0;
  // The file is closed even when the print failed. The result of fclose counts as well, because
  // buffered text may reach the disk only there, and a full disk would show up only at that point.
  ok &= std::fclose(f) == 0;
  std::error_code ec;
  // The error_code form reports a failure through ec instead of throwing, so this function can
  // answer false and main can print its message.
  if (ok) std::filesystem::rename(part, name, ec);
  return ok && !ec;
}

// "kind,catalogue,x,y,z" and the kind's values, all of them numbers.
Bool ParseItem(const char* text, WorldServer::Item& item) {
  std::vector<double> v;
  const char* at = text;
  while (*at) {
    char* end;
    double d = std::strtod(at, &end);
    // If strtod did not move, there was no number at this place, as in "8,,1". The finite test
    // refuses "inf", "nan" and a number too large for a double, such as 1e999.
    if (end == at || !std::isfinite(d)) return false;
    v.push_back(d);
    // The step goes past a comma but stays on the closing zero, which ends the loop. Any other
    // character after a number makes the next line refuse the whole text.
    at = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return false;
  }
  if (v.size() < 5) return false;
  item.kind = Byte(v[0]);
  item.catalogue = Int(v[1]);
  item.pos = Vec(Flt(v[2]), Flt(v[3]), Flt(v[4]));
  // Values left out at the end take a default. For "8,12,1,2,3,0.7" there are six numbers: index 5
  // gives the pitch 0.7, and index 6 is absent, so the volume is 0.5.
  auto at_or = [&](size_t i, double d) { return Flt(i < v.size() ? v[i] : d); };
  switch (item.kind) {
    case 7:
      item.range = at_or(5, 0.1);
      for (Int i = 0; i < 3; i++) item.parms[i] = at_or(size_t(6 + i), 0.5);
      item.type = Byte(at_or(9, 0));
      item.freq = at_or(10, 0);
      // Kind 7 has at most 11 numbers: the five common ones, the range, three parms, the type and
      // the frequency. The limits of the other kinds are reached in the same way, and a number too
      // many is refused rather than ignored.
      return v.size() <= 11;
    case 8:
      item.pitch = at_or(5, 0.5);
      item.volume = at_or(6, 0.5);
      return v.size() <= 7;
    case 9:
      item.angles = Vec(at_or(5, 0), at_or(6, 0), at_or(7, 0));
      item.material = UInt(at_or(8, 0));
      return v.size() <= 9;
    // A kind with no case here is refused, so a new kind needs its own case with its defaults and
    // its largest count.
    default: return false;
  }
}

// "npc,point": two whole numbers, 0 to 255.
static Bool ParseNpcWalk(const char* text, WorldServer::Options::NpcWalk& walk) {
  const char* comma = std::strchr(text, ',');
  if (!comma) return false;
  Int npc = 0, point = 0;
  // The part before the comma is copied, as Number needs a text that ends where the number does;
  // the copy lives until the whole condition has been evaluated. "12,3" gives 12 and 3, while
  // "12,3,4" fails because Number finds ",4" left over.
  if (!Number(std::string(text, comma).c_str(), 0, 255, npc) || !Number(comma + 1, 0, 255, point)) return false;
  // Number fills an Int, and the range of 0 to 255 it has just checked makes the narrowing to a
  // Byte lossless.
  walk.npc = Byte(npc);
  walk.point = Byte(point);
  return true;
}

// "owner,x,y,z[,name]": the owner and the name are texts, the rest numbers.
Bool ParseDome(const char* text, WorldServer::Dome& dome) {
  const char* comma = std::strchr(text, ',');
  // There must be a comma and at least one character before it, so an empty owner is refused. The
  // owner's name can not hold a comma itself, since the first one ends it.
  if (!comma || comma == text) return false;
  dome.owner = FromUtf8(std::string(text, comma).c_str());
  const char* at = comma + 1;
  Flt v[3];
  for (Flt& f : v) {
    char* end;
    double d = std::strtod(at, &end);
    // A missing coordinate fails here too: in "ann,1,2" the third round starts at the closing zero
    // and strtod finds nothing to read.
    if (end == at || !std::isfinite(d) || (*end && *end != ',')) return false;
    f = Flt(d);
    at = *end ? end + 1 : end;
  }
  dome.pos = Vec(v[0], v[1], v[2]);
  // All that follows the third number's comma is the name, further commas included:
  // "ann,1,2,3,My,Dome" names it "My,Dome". With nothing there, or only the comma, the name is
  // "Dome".
  dome.name = *at ? FromUtf8(at) : Str("Dome");
  return true;
}

int main(int argc, char** argv) {
  WorldServer::Options options;
  // An empty text means the option was not given. The files behind these names are opened only
  // after the whole command line has been accepted.
  std::string port_file, accounts, log_file;
  // Items and quest files wait here because they are given to the server one by one after prepare,
  // while domes, notifications and NPC walks travel inside options.
  std::vector<WorldServer::Item> items;
  std::vector<std::string> quest_files;
  Bool demo_quest = false;
  pid_t parent = 0;  // with --with-parent, the process whose end ends the server
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // Null for the last argument. The switches below take no value and are matched before this is
    // tested, so they may stand last; any other option there is a bad argument. An option takes
    // the next argument as its value even if that begins with dashes.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    Bool ok = true;
    if (a == "--open-signup") {
      options.open_signup = true;
      continue;
    }
    if (a == "--demo-quest") {
      demo_quest = true;
      continue;
    }
    if (a == "--with-parent") {
      // The parent's id is remembered now, to be compared with later ones. Once the parent is gone
      // the system gives this process another one, which need not be process 1, so a changed id is
      // the sign to look for.
      parent = getppid();
      continue;
    }
    if (a == "--help") {
      // The help ends the program as soon as it is met, before the later arguments are looked at
      // and before anything is opened.
      std::fputs(Usage, stdout);
      return 0;
    }
    if (!value) ok = false;
    else if (a == "--port") ok = Number(value, 0, 65535, options.port);
    else if (a == "--udp-port") ok = Number(value, 0, 65535, options.udp_port);
    else if (a == "--bots") ok = Number(value, 0, 1000, options.bots);
    else if (a == "--port-file") port_file = value;
    else if (a == "--data") options.data = FromUtf8(value);
    else if (a == "--accounts") accounts = value;
    else if (a == "--log") log_file = value;
    else if (a == "--item") ok = ParseItem(value, items.emplace_back());
    else if (a == "--dome") ok = ParseDome(value, options.domes.emplace_back());
    else if (a == "--blueprints") ok = Number(value, 0, 15, options.blueprint_kinds);
    else if (a == "--outbox") options.outbox = value;
    else if (a == "--quest") quest_files.push_back(value);
    else if (a == "--quest-seed") {
      // Number can fill only an Int, so a value of another type goes through a local. If it is
      // refused, the 0 assigned afterwards does no harm, as main returns below.
      Int seed = 0;
      ok = Number(value, 0, 0x7FFFFFFF, seed);
      options.quest_seed = UInt(seed);
    }
    else if (a == "--hour") ok = Hour(value, options.hour);
    else if (a == "--queue-cap") {
      // Here the least value is 1024, so 0 is a bad argument and does not mean "no bound" as it
      // does for the rates.
      Int cap = 0;
      ok = Number(value, 1024, 0x7FFFFFFF, cap);
      options.queue_cap = cap;
    }
    else if (a == "--queue-total" || a == "--frames-total") {
      // The two options share their range, and the conditional picks the field that is assigned. A
      // third name added to this branch would fall to frames_total unless the choice is extended
      // too.
      Int cap = 0;
      ok = Number(value, 1024, 0x7FFFFFFF, cap);
      (a == "--queue-total" ? options.queue_total : options.frames_total) = cap;
    }
    else if (a == "--greeting-timeout") ok = Number(value, 1, 0x7FFFFFFF, options.greeting_timeout_ms);
    else if (a == "--frame-timeout") ok = Number(value, 1, 0x7FFFFFFF, options.frame_timeout_ms);
    else if (a == "--silence-timeout") ok = Number(value, 1, 0x7FFFFFFF, options.silence_timeout_ms);
    else if (a == "--pass-ms") ok = Number(value, 0, 1000, options.pass_ms);
    else if (a == "--login-timeout") ok = Number(value, 1, 0x7FFFFFFF, options.login_timeout_ms);
    else if (a == "--avatar-timeout") ok = Number(value, 1, 0x7FFFFFFF, options.avatar_timeout_ms);
    else if (a == "--login-idle") ok = Number(value, 0, 0x7FFFFFFF, options.login_idle_ms);
    else if (a == "--signup-burst") ok = Number(value, 1, 0x7FFFFFFF, options.signup_burst);
    else if (a == "--edit-relay-rate") ok = PerSecond(value, options.edit_relay_rate);
    else if (a == "--unlogged-cap") ok = Number(value, 0, 0x7FFFFFFF, options.unlogged_cap);
    else if (a == "--turn-messages") ok = Number(value, 1, 0x7FFFFFFF, options.turn_messages);
    else if (a == "--turn-bytes") ok = Number(value, 1, 0x7FFFFFFF, options.turn_bytes);
    else if (a == "--turn-datagrams") ok = Number(value, 1, 0x7FFFFFFF, options.turn_datagrams);
    else if (a == "--chat-rate") ok = PerSecond(value, options.chat_rate);
    else if (a == "--state-rate") ok = PerSecond(value, options.state_rate);
    else if (a == "--check-rate") ok = PerSecond(value, options.check_rate);
    else if (a == "--item-list-rate") ok = PerSecond(value, options.item_list_rate);
    else if (a == "--log-rate") ok = PerSecond(value, options.log_rate);
    else if (a == "--log-total-rate") ok = PerSecond(value, options.log_total_rate);
    else if (a == "--signup-rate") ok = PerSecond(value, options.signup_rate);
    else if (a == "--new-item-rate") ok = PerSecond(value, options.new_item_rate);
    else if (a == "--emote-rate") ok = PerSecond(value, options.emote_rate);
    else if (a == "--appearance-rate") ok = PerSecond(value, options.appearance_rate);
    else if (a == "--group-rate") ok = PerSecond(value, options.group_rate);
    else if (a == "--item-rate") ok = PerSecond(value, options.item_rate);
    else if (a == "--request-rate") ok = PerSecond(value, options.request_rate);
    else if (a == "--quest-bytes-per-account" || a == "--quest-bytes-total") {
      // Unlike the queue limits above, these two accept 0, which the usage text defines as no
      // bound.
      Int cap = 0;
      ok = Number(value, 0, 0x7FFFFFFF, cap);
      (a == "--quest-bytes-total" ? options.quest_bytes_total : options.quest_bytes_per_account) = cap;
    }
    else if (a == "--account-requests") ok = Number(value, 0, 0x7FFFFFFF, options.account_requests);
    else if (a == "--guess-delay") ok = Number(value, 0, 3600000, options.guess_delay_ms);
    else if (a == "--guess-delay-cap") ok = Number(value, 0, 3600000, options.guess_delay_cap_ms);
    else if (a == "--guesses-per-connection") ok = Number(value, 0, 0x7FFFFFFF, options.guesses_per_connection);
    else if (a == "--guess-rate") ok = PerSecond(value, options.guess_rate);
    else if (a == "--guess-total-rate") ok = PerSecond(value, options.guess_total_rate);
    else if (a == "--code-tries") ok = Number(value, 1, 0x7FFFFFFF, options.code_tries);
    else if (a == "--code-lifetime") ok = Number(value, 1, 0x7FFFFFFF, options.code_lifetime_ms);
    else if (a == "--chat-length") ok = Number(value, 0, 0x7FFFFFFF, options.chat_length);
    else if (a == "--quest-name-length") ok = Number(value, 0, 0x7FFFFFFF, options.quest_name_length);
    else if (a == "--items-per-account") ok = Number(value, 0, 0x7FFFFFFF, options.items_per_account);
    else if (a == "--items-per-dome") ok = Number(value, 0, 0x7FFFFFFF, options.items_per_dome);
    else if (a == "--quests-per-account") ok = Number(value, 0, 0x7FFFFFFF, options.quests_per_account);
    else if (a == "--quest-text-length") ok = Number(value, 0, 0x7FFFFFFF, options.quest_text_length);
    else if (a == "--items-total") ok = Number(value, 0, 0x7FFFFFFF, options.items_total);
    else if (a == "--groups-per-account") ok = Number(value, 0, 0x7FFFFFFF, options.groups_per_account);
    else if (a == "--groups-total") ok = Number(value, 0, 0x7FFFFFFF, options.groups_total);
    else if (a == "--account-cap") ok = Number(value, 0, 0x7FFFFFFF, options.account_cap);
    else if (a == "--npc-walk") ok = ParseNpcWalk(value, options.npc_walks.emplace_back());
    else if (a == "--notify") ok = WorldServer::ParseNotification(Str8(value), options.notifications.emplace_back());
    else if (a == "--level-up") {
      // The level is checked as an Int from 1 to 12 before it is narrowed to a Byte. 0 can not be
      // given; leaving the option out is the way to raise no one.
      Int level = 0;
      ok = Number(value, 1, 12, level);
      options.level_up = Byte(level);
    }
    else if (a == "--greeting") {
      // The words have to match exactly, case included. A word that is none of the three is a bad
      // argument and does not fall back to the default.
      std::string g = value;
      if (g == "send") options.greeting = WorldServer::Greeting::Send;
      else if (g == "reject") options.greeting = WorldServer::Greeting::Reject;
      else if (g == "withhold") options.greeting = WorldServer::Greeting::Withhold;
      else ok = false;
    } else ok = false;
    // Every refusal of the chain above ends here, unknown names included. i still stands on the
    // option, so the message names the option and not its value. The exit code is 2 for a bad
    // command line, while a start that fails later returns 1.
    if (!ok) {
      std::fprintf(stderr, "zr_world_server: bad argument %s\n\n%s", argv[i], Usage);
      return 2;
    }
    // Steps over the value just used. The switches skip this with continue, as they used only one
    // argument.
    i++;
  }

  // The build writes the content beside the program: run from anywhere, it
  // serves the generated world.
  if (!options.data.is()) options.data = GetPath(GetExePath());

  // LogFile.name points into this string. It is declared before the closer and the server, so it
  // is destroyed after both, and a line logged while the server goes down can still name its
  // output.
  std::string log_file_name = "the log file " + log_file;
  if (!log_file.empty()) {
    LogFile.name = log_file_name.c_str();
    // O_APPEND puts each write at the current end of the file, so earlier runs' lines are kept,
    // and after a line has been cut off the next one starts at the new end. O_CLOEXEC keeps the
    // descriptor out of any program this process might start.
    LogFile.fd = ::open(log_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (LogFile.fd < 0) {
      std::fprintf(stderr, "zr_world_server: can not write the log file %s\n", log_file.c_str());
      return 1;
    }
  }
  LogFileName[0] = 0;  // the engine's own log stays on standard error, no "log.txt"
  // Comes before the server exists; ShutSocket at the end of main is its counterpart.
  InitSocket();
  Time.create();

  // The empty braces leave sa_flags at 0, without SA_RESTART, so a signal can break off a blocked
  // write with EINTR, which WriteLine answers by trying again. The one structure serves all the
  // calls below, with only its handler changed in between.
  struct sigaction on{};
  on.sa_handler = OnSignal;
  sigemptyset(&on.sa_mask);
  sigaction(SIGTERM, &on, nullptr);
  sigaction(SIGINT, &on, nullptr);
  on.sa_handler = OnStatistics;
  sigaction(SIGUSR1, &on, nullptr);
  // A file size limit fails the write that passes it (the outbox answers
  // "could not send") instead of ending the server.
  on.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &on, nullptr);

  // The server logs for as long as it lives (its destructor stops it
  // again): the log file closes after it is gone, never under it.
  struct LogFileCloser {
    ~LogFileCloser() {
      if (LogFile.fd >= 0) ::close(LogFile.fd);
      // With -1 back in place, a later WriteLine does nothing, instead of writing to whatever file
      // may have been given the same number since.
      LogFile.fd = -1;
    }
  } log_file_closer;
  WorldServer server;
  // Set before the seeds, the content and the quests are loaded, so that what the server logs
  // about them already reaches both outputs.
  server.logTo(PrintLine, nullptr);
  server.stopWhen(&Stop);  // a pass under any flood ends soon after a stop is asked for
  Str error;
  // The seeds come in before prepare because options carries the domes, whose owners have to be
  // accounts. Without --accounts the load is skipped and the server starts with no seeds.
  if (!accounts.empty() && !server.accounts().loadSeeds(FromUtf8(accounts.c_str()), error)) {
    std::fprintf(stderr, "zr_world_server: %s\n", ToUtf8(error)());
    return 1;
  }
  if (!server.prepare(options, error)) {
    std::fprintf(stderr, "zr_world_server: %s\n", ToUtf8(error)());
    return 1;
  }
  // Placed after prepare and before open, so the items already stand when the first client can
  // connect.
  for (const WorldServer::Item& item : items) server.addItem(item);
  // The quests before the port is opened: no one enters a world without
  // them, and a server that refuses one has listened on nothing.
  if (demo_quest) {
    questData q = DemoQuest();
    // A refused quest ends the start instead of being left out, so a running server has every
    // quest it was asked to offer.
    if (!server.seedQuest(q, error)) {
      std::fprintf(stderr, "zr_world_server: the demo quest: %s\n", ToUtf8(error)());
      return 1;
    }
  }
  for (const std::string& name : quest_files) {
    // Each name gets a File of its own, so nothing carries over from the quest read before.
    File f;
    // Both branches report through error: an unreadable file sets it here, and the server fills it
    // for a quest it refuses. The one test below therefore covers both, which relies on error
    // being empty on the way in.
    if (!f.readStdTry(FromUtf8(name.c_str())())) error = "it can not be read";
    else server.seedQuest(f, error);
    if (error.is()) {
      std::fprintf(stderr, "zr_world_server: the quest file %s: %s\n", name.c_str(), ToUtf8(error)());
      return 1;
    }
  }
  // From here on clients can connect, so whatever has to be in the world for the first of them
  // belongs above this line.
  if (!server.open(error)) {
    std::fprintf(stderr, "zr_world_server: %s\n", ToUtf8(error)());
    return 1;
  }
  // This has to follow open: with --port 0 the number is not known before, and server.port() gives
  // the one in use. Whoever waits for the file may connect as soon as it appears.
  if (!port_file.empty() && !WritePortFile(port_file, server.port())) {
    std::fprintf(stderr, "zr_world_server: can not write the port file %s\n", port_file.c_str());
    return 1;
  }

  // A test that dies while its server runs leaves the server holding the
  // test runner's output: it must not outlive its parent.
  while (!Stop && !(parent && getppid() != parent)) {
    server.step(50);
    if (Statistics) {
      // Cleared before the report is written, so that a SIGUSR1 arriving during the report sets it
      // again and gets one of its own; cleared afterwards, that request would be lost.
      Statistics = 0;
      server.logStatistics();
      PrintLost();
    }
  }
  // Called here although the destructor stops the server too, because the destructor runs only
  // after main's last statement, when ShutSocket has already been called.
  server.stop();
  // Comes after the stop, so that lines lost while the server was closing are in the count.
  PrintLost();
  PrintLine("stopped", nullptr);
  ShutSocket();
  return 0;
}
