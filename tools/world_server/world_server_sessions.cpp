// The local world server's sessions and their limits.
//
//   Sessions          log lines, the queues and their caps, closing
//   The pass          waiting, accepting, serving, pings, time-outs, datagrams
//   Seams             sessions without a socket, for tests and fuzz targets

#include "tools/world_server/world_server.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/file.h"
#include "core/memory.h"
#include "core/text_number.h"
#include "core/time.h"
#include "tools/world_server/scripted_player.h"
#include "tools/world_server/world_server_session.h"

namespace ZR {

using namespace GameWire;

/******************************************************************************/
// Sessions.

// The largest message a session takes in its stage, checked from the length
// prefix before any of it is held: before the version no more than a
// greeting, until entry the texts of a log-in, an account request or an
// avatar, in the world a quest save, the largest client message.
static constexpr UInt GreetingBytes = 38;
static constexpr UInt LoginBytes = 4096;

static UInt FrameLimit(Stage s) {
  switch (s) {
    case Stage::Version: return GreetingBytes;
    case Stage::World: return UInt(QuestBook::MaxSaveBytes) + 2;  // id and sub-id
    default: return LoginBytes;
  }
}

// What a log line holds of a client's text at most: the rest is told by its
// length, so that a client can not grow the log by what it says.
static constexpr Int QuotedChars = 200;

// The characters a viewer may break a line at or reorder it by: the
// controls (C0, DEL, C1: U+0085 is a line break to some), the line and
// paragraph separators, and every format character (the direction marks,
// embeddings, overrides and isolates among them, which turn round what
// follows to the line's end). A client's text shows each as '?', and so
// a half of a surrogate pair alone, which stands for no character: no
// client can make a log line read as two, or as another.
struct CodeRange {
  UInt first, last;
};
static constexpr CodeRange LineBreakers[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

static Bool BreaksALine(UInt c) {
  for (const CodeRange& r : LineBreakers)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

Str Quoted(const Str& text) {
  Str q("\"");
  Int n = Min(text.length(), QuotedChars);
  for (Int i = 0; i < n; i++) {
    UInt c = text[i];
    Int units = 1;
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c > 0xDBFF || i + 1 >= n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        q += Char('?');
        continue;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (UInt(text[i + 1]) - 0xDC00);
      units = 2;
    }
    if (BreaksALine(c)) q += Char('?');
    else
      for (Int u = 0; u < units; u++) q += text[i + u];
    i += units - 1;
  }
  q += '"';
  if (n < text.length()) q += Str("... (") + text.length() + " characters)";
  return q;
}

Bool WorldServer::Rate::take(UInt now_ms, Flt cost) {
  if (per_s <= 0) return true;
  cost = cost < burst ? cost : burst;
  if (!begun) {
    begun = true;
    tokens = burst;
  } else {
    Flt gained = per_s * Flt(now_ms - last) / 1000;
    tokens = tokens + gained < burst ? tokens + gained : burst;
  }
  last = now_ms;
  if (tokens >= cost) {
    tokens -= cost;
    return true;
  }
  refused++;
  return false;
}

static Str Number(Long n) { return Str(std::to_string(n).c_str()); }

// The count of the lines a quota left out is a line of the log as any
// other: it passes the total with the line it comes before.
void WorldServer::tellHeld(LogQuota& q) {
  if (!q.held || !_log) return;
  Str count = q.who + Number(q.held) + " log lines left out (past the log's " + (&q == &_all_log ? "total " : "") + "rate)";
  q.held = 0;
  _log(count, _log_user);
}

// A source's count that has no line to come before (its session closes,
// the server stops) passes the total alone; refused, the lines it counted
// join the total's count, so that each line left out is counted once.
void WorldServer::tellHeldWithinTotal(LogQuota& q) {
  if (!q.held || !_log) return;
  if (!_all_log.rate.take(Time.curTimeMs(), _all_log.held ? 2 : 1)) {
    _all_log.held += q.held;
    q.held = 0;
    return;
  }
  tellHeld(q);
  tellHeld(_all_log);
}

// A line passes its source's bucket, then the one of all lines: many
// sources at their own rates together still grow the log by a bounded
// amount. The counts a line brings along (its source's, the total's) cost
// what a line does in each bucket they pass, so that a source past its
// rate writes a count and a line for two lines' worth, never one.
void WorldServer::log(const Str& line) {
  if (!_log) return;
  UInt now = Time.curTimeMs();
  LogQuota* q = _source;
  if (q && !q->rate.take(now, q->held ? 2 : 1)) {
    q->held++;
    return;
  }
  Flt cost = 1 + Flt(q && q->held) + Flt(_all_log.held > 0);
  if (!_all_log.rate.take(now, cost)) {
    _all_log.held++;
    return;
  }
  if (q) tellHeld(*q);
  tellHeld(_all_log);
  _log(line, _log_user);
}

void WorldServer::log(const Session& s, const Str& line) { log(Str("[") + s.number + "] " + line); }

WorldServer::WorldServer() : _datagram(new Byte[UdpSocket::MaxDatagram]) {}

WorldServer::~WorldServer() { stop(); }

WorldServer::Session* WorldServer::find(UInt number) const {
  for (auto& s : _sessions)
    if (s->number == number) return s.get();
  return nullptr;
}

Int WorldServer::sessions() const {
  Int n = 0;
  for (auto& s : _sessions) n += !s->closed;
  return n;
}

Int WorldServer::sendToWorld(File& m) {
  Int n = 0;
  for (auto& s : _sessions)
    if (!s->closed && s->stage == Stage::World) {
      send(*s, m);
      n++;
    }
  return n;
}

// Sends leave early only once a write's worth is queued.
static constexpr Long WriteBatch = 64 * 1024;

void WorldServer::send(Session& s, File& m) {
  const std::vector<Byte>& bytes = bytesOf(m);
  send(s, bytes.data(), Int(bytes.size()));
}

// A session whose socket is full (a client that does not read, or not as
// fast as it is sent to) only has its queue appended to: a write would
// encipher a piece of the queue for nothing, and it is tried once a pass,
// when its socket can take more (`flushAll`).
//
// A queue past its cap is judged on what it holds then, after one more try
// to write (its socket may have taken more since the last): a session that
// loses a message can not go on, so it is closed at the pass's end with
// what its queue held when it was judged.
void WorldServer::send(Session& s, const Byte* data, Int size) {
  if (s.closed || s.overflowed) return;
  s.link.send(data, size, false);
  s.messages_sent++;
  if (!s.blocked && s.link.queued() >= WriteBatch) s.blocked = !s.link.flush(0) && s.link.queued();
  if (s.link.queued() > _options.queue_cap && s.blocked && s.link.socket().waitWrite(0))
    s.blocked = !s.link.flush(0) && s.link.queued();
  if (s.link.queued() > _options.queue_cap) {
    s.overflowed = true;
    s.overflow_bytes = s.link.queued();
  }
}

// One buffer, kept, so that a message relayed to many costs no allocation.
const std::vector<Byte>& WorldServer::bytesOf(File& m) {
  _relay.resize(size_t(Max<Long>(m.size(), 0)));
  m.pos(0);
  if (!_relay.empty()) m.get(_relay.data(), Int(_relay.size()));
  return _relay;
}

// Asked for by the operator (SIGUSR1): written whole, past every rate.
void WorldServer::logStatistics() {
  if (!_log) return;
  Long queued = 0, unfinished = 0;
  for (auto& p : _sessions) {
    Session& s = *p;
    if (s.closed) continue;
    queued += s.link.queued();
    unfinished += s.link.frameAge() ? s.link.message().size() : 0;
    std::string messages = std::to_string(s.messages_sent), writes = std::to_string(s.link.writes());
    Str pings = s.pings ? Str(", ") + std::to_string(s.pings).c_str() + " pings answered" : Str();
    if (s.holding) pings += ", a try waiting its turn";
    _log(Str("[") + s.number + "] sent " + messages.c_str() + " messages in " + writes.c_str() + " writes" + pings, _log_user);
  }
  std::string passes = std::to_string(_passes), q = std::to_string(queued), u = std::to_string(unfinished);
  _log(Str("passes ") + passes.c_str() + ", " + q.c_str() + " bytes queued, " + u.c_str() + " bytes of unfinished messages",
       _log_user);
}

// Each session's queue goes out as far as its socket takes it; one that
// passed its own cap is closed, and so are the sessions that read least
// (the largest queues of the blocked ones) while all queues together hold
// more than their cap.
void WorldServer::flushAll() {
  _last_pass_writes = 0;
  Long total = 0;
  for (auto& p : _sessions) {
    Session& s = *p;
    if (s.closed) continue;
    if (Long before = s.link.queued(); before && (!s.blocked || s.link.socket().waitWrite(0))) {
      s.blocked = !s.link.flush(0) && s.link.queued();
      _last_pass_writes++;
      // An emptied queue gives its blocks back: what much of it held goes
      // back to the system with the closed sessions' memory.
      if (!s.link.queued() && before > WriteBatch) _freed += before;
    }
    // A write that failed (the client reset its link) gives the socket up:
    // a session resting past a rate, not read meanwhile, learns it here.
    if (!s.attached && !s.held.is() && !s.link.socket().is()) close(s, "the link ended");
    else if (s.overflowed)
      close(s, Str("it does not read: ") + Number(s.overflow_bytes) + " bytes queued, above the cap of " +
                   Number(_options.queue_cap));
    else total += s.link.queued();
  }
  while (total > _options.queue_total) {
    Session* worst = nullptr;
    for (auto& p : _sessions)
      if (!p->closed && p->blocked && (!worst || p->link.queued() > worst->link.queued())) worst = p.get();
    if (!worst) break;  // only readers hold it: it goes out with their next writes
    Long queued = worst->link.queued();
    close(*worst, Str("it does not read: ") + Number(queued) + " bytes queued while all queues together held " +
                      Number(total) + ", above their cap of " + Number(_options.queue_total));
    total -= queued;
  }
}

// All unfinished messages together are bounded: past their cap the oldest
// goes first (a message a client is still sending is young; one held back
// on purpose ages).
void WorldServer::boundFrames() {
  Long total = 0;
  for (auto& p : _sessions)
    if (!p->closed && p->link.frameAge()) total += p->link.message().size();
  while (total > _options.frames_total) {
    Session* oldest = nullptr;
    for (auto& p : _sessions)
      if (!p->closed && p->link.frameAge() && p->link.message().size() &&
          (!oldest || p->link.frameAge() > oldest->link.frameAge()))
        oldest = p.get();
    if (!oldest) break;
    Long held = oldest->link.message().size();
    close(*oldest, Str("a message unfinished ") + oldest->link.frameAge() + " ms after its first byte, " + Number(held) +
                       " bytes of it held while unfinished messages together held " + Number(total) +
                       ", above their cap of " + Number(_options.frames_total));
    total -= held;
  }
}

// What a session's rates refused, told when it closes.
static void AddRefused(Str& text, Long n, CChar8* what) {
  if (!n) return;
  text += text.is() ? ", " : "";
  text += Number(n) + " " + what;
}

void WorldServer::close(Session& s, const Str& why) {
  if (s.closed) return;
  s.closed = true;  // first: the partings below send nothing more to it
  // Why a session ends is always written, and so is what it did before:
  // its own lines left out are counted first.
  LogQuota* source = _source;
  _source = nullptr;
  tellHeldWithinTotal(s.log_quota);
  releaseLocks(s);
  leaveWorld(s);
  if (s.pings) log(s, Number(s.pings) + " pings answered");
  Str refused;
  for (Int i = 0; i < Session::Rates; i++) AddRefused(refused, s.rates[i].refused, Session::RateNames[i]);
  if (refused.is()) log(s, Str("dropped past its rates: ") + refused);
  if (s.edits_unrelayed)
    log(s, Number(s.edits_unrelayed) + " item edits kept and not relayed, past the relays of all players together");
  log(s, Str("closed: ") + why);
  _source = source == &s.log_quota ? nullptr : source;  // the shared ones go on
  _freed += 1 + s.link.queued() + (s.link.frameAge() ? s.link.message().size() : 0);  // its buffers besides
  s.link.disconnect();
  s.held.del();
}

// A closed session gives back its descriptor, so the listeners are served
// again, and what its queue and unfinished message held: the allocator keeps
// freed memory for later, which after a crowd of non-readers would keep the
// server at its peak for good, so what they held goes back to the system:
// at once when it is much, else within ReleaseMs.
void WorldServer::dropClosed() {
  for (size_t i = _sessions.size(); i-- > 0;)
    if (_sessions[i]->closed) {
      _sessions.erase(_sessions.begin() + Long(i));
      _accept_paused = false;
    }
  UInt now = Time.curTimeMs();
  if (_freed >= ReleaseBytes || (_freed && now - _last_release >= UInt(ReleaseMs))) {
    malloc_trim(0);
    _freed = 0;
    _last_release = now;
  }
}

/******************************************************************************/
// The pass.

// At the descriptor limit a listener stays readable while every accept
// fails: it is left out of the wait, and not accepted from, until a session
// closes or AcceptRetryMs pass, so the server does not spin on it.
//
// Sessions not yet in the world hold descriptors: while unlogged_cap of
// them wait, new connections wait in the listener's queue. A log-in alone
// does not count as entry: a link that logs in and then only answers pings
// would hold its descriptor for good.
Int WorldServer::unlogged() const {
  Int n = 0;
  for (auto& s : _sessions) n += !s->closed && s->stage < Stage::World;
  return n;
}

// A person choosing a look in the avatar window has the avatar deadline,
// longer than the log-in's; a crowd that logs in and stops there would then
// hold the cap that long. So while a connection waits to be taken, a place
// held in the avatar window for the log-in deadline's length since the
// log-in goes to it, the longest held first, one a pass (a pass that
// accepts watches the listener, which does not let it wait while more
// connections are queued, so the next follows at once): behind
// such a crowd a newcomer waits about one log-in deadline for each cap's
// worth ahead of it, and on a quiet server nobody is closed before the
// avatar deadline.
//
// A session that has said nothing since its greeting or its session
// message loses less: the client sends its version and session as soon as
// it is greeted and then waits in the log-in window, which connects again
// by itself. Such a session gives its place up first, once silent for
// login_idle_ms, and while one is there (silent for less) nobody in the
// avatar window gives way: a crowd that keys its sessions and stops, and
// connects again as each is closed, turns over every few seconds, and a
// player choosing a look keeps its place for its own deadline.
//
// A connection whose every password or code so far was wrong gives its
// place next, at once, the one whose last wrong try is oldest first: a
// guesser that went on would keep it to the log-in deadline while a
// waiting connection, the account's owner among them, stays out. (A
// person who mistyped loses the link and connects again.)
void WorldServer::makeRoom(UInt now) {
  Bool capped = _options.unlogged_cap > 0 && unlogged() >= _options.unlogged_cap;
  if (!capped && !_at_limit) return;
  Session *silent = nullptr, *guesser = nullptr, *longest = nullptr;
  Bool any_silent = false;
  for (auto& p : _sessions) {
    Session& s = *p;
    if (s.closed || !s.link.socket().is()) continue;
    if (s.stage <= Stage::Login && !s.tried) {
      any_silent = true;
      if (now - s.last_said >= UInt(_options.login_idle_ms) && (!silent || s.last_said < silent->last_said))
        silent = &s;
    }
    if (s.stage == Stage::Login && s.wrong_tries && (!guesser || Int(s.last_wrong - guesser->last_wrong) < 0))
      guesser = &s;
    if (s.stage == Stage::Avatar && now - s.logged_in >= UInt(_options.login_timeout_ms) &&
        (!longest || now - s.logged_in > now - longest->logged_in))
      longest = &s;
  }
  Session* gives = silent ? silent : guesser ? guesser : any_silent ? nullptr : longest;
  if (!gives) return;
  Bool waits = false;
  for (Socket& l : _listeners) waits |= l.is() && l.waitRead(0);
  if (!waits) return;
  Str full = capped ? Str("the ") + _options.unlogged_cap + " sessions not in the world the cap allows"
                    : Str("no descriptor left");
  if (gives == silent)
    close(*gives, Str("held a place ") + Int(now - gives->last_said) + " ms without a word since its " +
                      (gives->stage == Stage::Login ? "session" : "greeting") + " while a connection waited (" + full + ")");
  else if (gives == guesser)
    close(*gives, Str("held a place with ") + gives->wrong_tries + (gives->wrong_tries == 1 ? " wrong try" : " wrong tries") +
                      " and no right one while a connection waited (" + full + ")");
  else
    close(*gives, Str("held a place in the avatar window ") + Int(now - gives->logged_in) +
                      " ms after its log-in while a connection waited (" + full + ")");
  _accept_paused = false;  // its descriptor is free for the waiting one
}

void WorldServer::step(Int wait_ms) {
  _passes++;
  makeRoom(Time.curTimeMs());
  Bool accepting = (!_accept_paused || Time.curTimeMs() - _accept_paused_at >= UInt(AcceptRetryMs)) &&
                   (_options.unlogged_cap <= 0 || unlogged() < _options.unlogged_cap);
  if (_more) wait_ms = 0;  // a session's turn ended with more waiting
  wait_ms = heldWait(Time.curTimeMs(), wait_ms);  // a held try's turn comes then
  // A save read off the loop says nothing when it is done: the pass looks
  // each millisecond meanwhile.
  Bool reading = _save_reader && _save_reader->busy();
  if (reading) wait_ms = Min(wait_ms, 1);
  if (wait_ms > 0) {
    Memc<Socket> watch;
    if (accepting)
      for (Socket& l : _listeners) watch.New() = l;
    for (Socket& u : _udp) watch.New() = u;
    // A session holding a try is not read until it is due: its socket, still
    // readable, would end every wait at once. A session resting past a rate
    // is not watched, nor does its rest's end wake the pass: it is served in
    // the first pass after it, whenever that comes (at the latest wait_ms
    // later). A session whose save is read off the loop waits for it.
    for (auto& s : _sessions)
      if (!s->holding && !s->saving && !s->resting) watch.New() = s->held.is() ? s->held : s->link.socket();
    for (auto& b : _bots) b->sockets(watch);
    WaitAnyRead(watch.data(), watch.elms(), wait_ms);
    UInt since = Time.curTimeMs() - _last_pass;
    if (_last_pass_writes > Options::PaceWrites && since < UInt(_options.pass_ms))
      std::this_thread::sleep_for(std::chrono::milliseconds(_options.pass_ms - Int(since)));
  }
  _last_pass = Time.curTimeMs();

  if (accepting) {
    _accept_paused = false;
    for (Socket& l : _listeners) acceptAll(l);
  }
  _more = false;
  if (!_unrelayed.empty()) relayKeptEdits();
  if (reading) takeSaves();
  for (size_t i = 0; i < _sessions.size() && !stopping(); i++) serve(*_sessions[i]);
  releaseHeld(Time.curTimeMs());

  // The datagrams' log lines have a source of their own.
  _source = &_datagram_log;
  for (Socket& u : _udp) {
    SockAddr from;
    Int taken = 0;
    for (Int n; !stopping() && (n = u.receiveFrom(from, _datagram.get(), UdpSocket::MaxDatagram)) >= 0;) {
      datagram(from, _datagram.get(), n);
      if (++taken >= _options.turn_datagrams) {
        _more = true;
        break;
      }
    }
  }
  _source = nullptr;

  UInt now = Time.curTimeMs();
  for (auto& p : _sessions) {
    Session& s = *p;
    checkTimes(s, now);
    if (s.closed) continue;
    if (s.listing) sendItemsDue(s);
    // Pings only to a session in the world: one that is not is on its way
    // to the entry's deadline, answers or not.
    if (s.stage != Stage::World) continue;
    if (now - s.last_ping >= UInt(_options.ping_ms)) {
      s.last_ping = now;
      File m;
      PutPing(m);
      send(s, m);
    }
  }
  boundFrames();
  flushAll();

  // A bot plays for the others: what it saw is nobody's to read, and kept
  // it would grow with every line and player for as long as the server runs.
  for (auto& b : _bots) {
    b->update();
    b->seen = ScriptedPlayer::Seen();
  }
  dropClosed();
}

void WorldServer::checkTimes(Session& s, UInt now) {
  if (s.closed || !(s.link.socket().is() || s.held.is())) return;  // a test's session has no clock
  // A connection that greets and then says nothing costs a descriptor
  // like one that never greets: both have the greeting's time for it, and
  // so has one that stops after its version (a client sends its session
  // as soon as the version is answered; only the log-in waits for a person).
  if (!s.greeted || s.stage <= Stage::Session) {
    CChar8* what = !s.greeted ? "no greeting" : s.stage == Stage::Version ? "no version" : "no session";
    if (now - s.opened > UInt(_options.greeting_timeout_ms))
      close(s, Str(what) + " within " + _options.greeting_timeout_ms + " ms");
    return;
  }
  // The avatar window's deadline counts from the log-in: a person there
  // chooses a look and a name, and closed, loses them.
  Bool choosing = s.stage == Stage::Avatar;
  if (choosing && now - s.logged_in > UInt(_options.avatar_timeout_ms))
    close(s, Str("no avatar made within ") + _options.avatar_timeout_ms + " ms of its log-in");
  // A session whose try waits its account's turn waits for the server, not
  // for its client: its deadline comes once the try is judged.
  else if (!choosing && s.stage < Stage::World && !s.holding && now - s.opened > UInt(_options.login_timeout_ms))
    close(s, Str("not in the world within ") + _options.login_timeout_ms + " ms");
  else if (Int age = s.link.frameAge(); age > _options.frame_timeout_ms)
    close(s, Str("a message unfinished ") + age + " ms after its first byte");
  else if (now - s.last_heard > UInt(_options.silence_timeout_ms))
    close(s, Str("silent for ") + Int(now - s.last_heard) + " ms");
}

void WorldServer::acceptAll(Socket& listener) {
  Int waiting = _options.unlogged_cap > 0 ? unlogged() : 0;
  while (listener.is() && (_options.unlogged_cap <= 0 || waiting < _options.unlogged_cap)) {
    auto s = std::make_unique<Session>(*this, _next_session);
    Str how;
    Bool taken = false;
    switch (_options.greeting) {
      case Greeting::Send:
        taken = s->link.accept(listener);
        s->remote = s->link.address();
        break;
      case Greeting::Reject:
        taken = s->link.accept(listener, 1);
        s->remote = s->link.address();
        s->stage = Stage::Refused;
        how = " (refused in the greeting)";
        break;
      case Greeting::Withhold:
        taken = listener.accept(s->held, s->remote);
        s->stage = Stage::Refused;
        how = " (no greeting)";
        break;
    }
    if (!taken) {
      // Nothing waits, or no descriptor is left for what does.
      if (SysNet::LastError() != SysNet::Error::WouldBlock) {
        _accept_paused = true;
        _accept_paused_at = Time.curTimeMs();
        if (!_at_limit)
          log(Str("a connection can not be taken (") + Int(_sessions.size()) +
              " sessions open): waiting until one closes");
        _at_limit = true;
      }
      return;
    }
    _at_limit = false;
    _next_session++;
    // A pass's messages to one session leave in one write already: no
    // waiting for more to fill a segment.
    s->link.socket().tcpNoDelay(true);
    s->opened = s->last_heard = s->last_said = Time.curTimeMs();
    _source = &_unlogged_log;
    log(*s, Str("connected from ") + s->remote.asText() + how);
    _source = nullptr;
    startRates(*s);
    waiting++;
    _sessions.push_back(std::move(s));
  }
}

void WorldServer::serve(Session& s) {
  if (s.closed || s.holding || s.saving) return;
  if (s.resting) {
    if (Int(Time.curTimeMs() - s.rest_until) < 0) return;
    s.resting = false;
  }
  if (s.stage == Stage::Refused) {
    // Reads whatever comes until the client goes, a turn's worth a pass.
    Socket& socket = s.held.is() ? s.held : s.link.socket();
    for (Int reads = 0;; reads++) {
      if (reads >= _options.turn_messages) {
        _more = true;
        return;
      }
      Byte scrap[4096];
      Int n = socket.receive(scrap, sizeof(scrap));
      if (n > 0) continue;
      if (n == 0 || SysNet::LastError() != SysNet::Error::WouldBlock) close(s, "the client left");
      return;
    }
  }
  if (!s.link.socket().is()) return;  // attached for a test: nothing to read
  // Its turn: up to turn_messages messages or turn_bytes of them; what is
  // left waits for the next pass, after every other session's turn.
  Long bytes = 0;
  s.past_rate = false;
  for (Int taken = 0;; taken++) {
    if (taken >= _options.turn_messages || bytes >= _options.turn_bytes) {
      _more = true;
      break;
    }
    s.link.max_message_size = FrameLimit(s.stage);  // the stage may change with each message
    if (s.closed || stopping() || !s.link.receive(0)) break;
    s.greeted = true;
    s.last_heard = Time.curTimeMs();
    Long size = s.link.message().size();
    bytes += size;
    _source = &quotaOf(s);
    handle(s, s.link.message());
    _source = nullptr;
    // What a large message held (and what reading it took) goes back to
    // the system, not only to the allocator, within ReleaseMs: a client
    // that sends large saves that are refused leaves nothing behind, and
    // one that sends many does not have the heap walked for each.
    if (size > WriteBatch) {
      s.link.message().reset(0);
      _freed += 1;
    }
    // What follows waits for the save, or for the held try's answer: a
    // client's messages are answered in their order, and one connection's
    // tries are judged one at a time however the bytes arrive.
    if (s.saving || s.holding) break;
    if (s.past_rate) {
      s.resting = true;
      s.rest_until = Time.curTimeMs() + UInt(Max(_options.pass_ms, 1));
      break;
    }
  }
  if (s.closed) return;
  switch (s.link.state()) {
    case ConnectionState::Connected: s.greeted = true; break;
    case ConnectionState::None:
      if (UInt n = s.link.refusedLength())
        close(s, Str("a message of ") + n + " bytes announced, above the " + s.link.max_message_size + " its stage takes");
      else close(s, s.greeted ? "the link ended" : "the greeting failed");
      break;
    case ConnectionState::Rejected: close(s, "the client refused the link"); break;
    default: break;
  }
}

void WorldServer::startRates(Session& s) {
  constexpr Flt B = Options::BurstSeconds;
  const Flt per_s[Session::Rates] = {_options.chat_rate,      _options.state_rate, _options.check_rate,
                                     _options.item_list_rate, _options.emote_rate, _options.appearance_rate,
                                     _options.group_rate,     _options.item_rate,  _options.request_rate};
  for (Int i = 0; i < Session::Rates; i++) s.rates[i].set(per_s[i], B);
  s.log_quota.rate.set(_options.log_rate, 10);
  s.log_quota.who = Str("[") + s.number + "] ";
}

WorldServer::LogQuota& WorldServer::quotaOf(Session& s) {
  return s.stage < Stage::World ? _unlogged_log : s.log_quota;
}

// A message past its rate is dropped; the first of each kind is told.
Bool WorldServer::withinRate(Session& s, Int kind, Flt cost) {
  Rate& r = s.rates[kind];
  if (r.take(Time.curTimeMs(), cost)) return true;
  s.past_rate = true;
  Int bit = 1 << kind;
  if (!(s.told & bit)) {
    s.told |= bit;
    log(s, Str(Session::RateNames[kind]) + " past the rate of " + TextReal(r.per_s, -3) +
               " a second are dropped; the count is told when the session closes");
  }
  return false;
}

void WorldServer::datagram(const SockAddr& from, const Byte* data, Int size) {
  // The session datagram: u8 1, the public address, the 32 key bytes.
  File f(data, size);
  SockAddr named;
  Bool sound = size >= 1 && f.getByte() == SessionDatagramId && f.left() >= 1 && data[1] <= 2 && named.load(f) &&
               f.left() == KeySize;
  if (!sound) {
    log(Str("a datagram from ") + from.asText() + " ignored: not a session datagram");
    return;
  }
  Byte key[KeySize];
  f.get(key, KeySize);
  for (auto& p : _sessions) {
    Session& s = *p;
    if (s.closed || !s.keyed || !EqualMem(s.key, key, KeySize)) continue;
    if (!SameEndpoint(named, s.public_address)) {
      log(s, Str("session datagram from ") + from.asText() + " ignored: it names another address");
      return;
    }
    s.udp_taken = true;
    log(s, Str("session datagram from ") + from.asText());
    return;
  }
  log(Str("a datagram from ") + from.asText() + " ignored: no session has its key");
}

/******************************************************************************/
// Seams.

UInt WorldServer::attach(const SockAddr& remote) {
  auto s = std::make_unique<Session>(*this, _next_session++);
  s->remote = remote;
  s->greeted = true;
  s->attached = true;
  startRates(*s);
  UInt number = s->number;
  _sessions.push_back(std::move(s));
  return number;
}

Bool WorldServer::feed(UInt session, File& message) {
  Session* s = find(session);
  if (!s || s->closed) return false;
  if (s->holding) return true;  // not taken: a socket's message would wait unread
  _source = &quotaOf(*s);
  handle(*s, message);
  _source = nullptr;
  return !s->closed;
}

const Byte* WorldServer::sessionKey(UInt session) const {
  Session* s = find(session);
  return (s && s->keyed) ? s->key : nullptr;
}

} // namespace ZR
