#pragma once
#include <string>
// The local world server: a stand-in for the world's real service, for tests
// and for running the client on one machine. It listens on the loopback
// addresses only (127.0.0.1 and ::1), speaks the enciphered link of the
// engine's Connection (its accepting end) and the game's messages, and
// serves what a client needs to log in and meet other players:
//
//   - the greeting (or, by choice, a refusing one, or none at all), the
//     version and the session with its key, taken back on UDP;
//   - log-in against accounts kept in memory, avatar creation, entry into
//     the world, the statistics record, the collection of catalogue items
//     (and the blueprint pick-ups that add to it), pings every few seconds;
//   - presence: every player in the world is an object of a net world;
//     players that come within range are introduced to each other with a
//     fresh link key, and told when they part; states, emotes and dances
//     are relayed to neighbours that have no direct link, appearance to all;
//   - chat: local lines to neighbours, global to everyone, whispers to one;
//   - chat groups (see `Group` below): unique names, a captain who invites
//     and kicks, members who answer invitations and leave, group lines to
//     the members only.
//
// Items and domes are kept and relayed (see `Item` and `addDome` below),
// and so are quests (see `QuestBook`). A client message acts only when it is sound (GameWire's
// check) and comes in its order (version, session, log-in, avatar or entry,
// world); otherwise the server answers as the protocol says where it says
// something (version 0, log-in results, name taken) and else closes the
// session and logs why. Every session event is one log line (ping answers
// are counted, not logged one by one); no password or key is ever logged.
//
// One thread drives the server by calling `step`; it serves its own scripted
// players (`bots`) in the same passes.

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/net_world.h"
#include "app/udp_socket.h"
#include "tools/content/content_world.h"
#include "tools/world_server/accounts.h"
#include "tools/world_server/quest_book.h"

namespace ZR {

class ScriptedPlayer;
namespace GameWire {
struct ChatLine;
}

class WorldServer {
 public:
  static constexpr Int DefaultPort = 9872;

  enum class Greeting : Byte {
    Send,      // greets every client
    Reject,    // greets with the reject flag set: no client gets in
    Withhold,  // never greets: clients wait until they give up
  };

  // A notification (33) of any kind: 1..12 a progress level reached, 13 a
  // group invitation (value: the group), 14 news of a dome (its netID), 15
  // an achievement.
  struct Notification {
    Str title, text;
    Byte icon = 0, kind = 0;
    UInt value = 0;
    UInt dome = 0;
    Int grid_x = 0, grid_y = 0;
  };

  // A dome of the world (see `addDome`).
  struct Dome {
    UInt gameID = 0;  // given by addDome
    Str name;
    Str owner;        // the owning account's name
    Vec pos{0, 0, 0};
    Byte zone = 0;
    UShort health = 672;            // a finished dome's
    UShort likesTotal = 0, likesMonth = 0;
    std::vector<Str> likers;        // the accounts that like it, each once
  };

  struct Options {
    Int port = DefaultPort;  // TCP; 0 takes a free port
    Int udp_port = 0;        // 0 takes a free port
    Str data;                // the content folder ("Bin/Engine.pak", "Bin/Project.pak", the world); empty: the current one
    Str world = ContentTool::WorldName();  // the net world's folder, in the archives or the data folder
    Vec spawn = ContentTool::WorldSpawn;
    Int bots = 0;              // scripted players walking round the spawn
    Bool open_signup = false;  // an unknown name becomes an account at its first log-in
    // Accounts in all: once the world holds this many, a sign-up (open or by
    // registration) is refused and logged; seed and bot accounts count too.
    // 0 makes none (unlike the other bounds, where 0 is no bound: a world
    // with no room for a new account).
    Int account_cap = 10000;
    // Sign-ups of every connection together, a second, with a burst of
    // signup_burst: past it a sign-up is refused as at the cap. A crowd
    // that arrives at once (the load tool gathers a thousand) signs up
    // within the burst. 0 rate: no bound.
    Flt signup_rate = 20;
    Int signup_burst = 1000;
    std::string outbox = "outbox";  // password-reset codes are appended here ("address code" lines), never mailed
    Greeting greeting = Greeting::Send;
    Int ping_ms = 5000;
    // What one peer may cost the server: a session whose queued outgoing
    // bytes pass queue_cap (a client that does not read) is closed, and so
    // is a connection that has not sent its version (greeted or not) within
    // greeting_timeout_ms, one whose message stays unfinished
    // frame_timeout_ms after its first byte, and a session that sends
    // nothing, not even a ping's answer, for silence_timeout_ms. Incoming
    // messages are bounded by the session's stage (see `FrameLimit` in
    // world_server_sessions.cpp).
    //
    // What many peers may cost it together: while all queues hold more than
    // queue_total, the session with the largest queue among those whose
    // socket is full is closed; while all unfinished messages hold more
    // than frames_total, the oldest is.
    Long queue_cap = 1 << 20;
    Long queue_total = 32 << 20;
    Long frames_total = 16 << 20;
    // After a pass that wrote to more than PaceWrites sessions, the next
    // one begins pass_ms after it at the soonest. In a crowd messages arrive
    // all the time, and every pass costs a write to each session it has
    // anything for (one state is a write to every neighbour): spaced out,
    // the passes carry more messages in fewer writes, for at most pass_ms
    // more on the way. A few sessions are never held back. 0: no wait.
    static constexpr Int PaceWrites = 16;
    Int pass_ms = 10;
    Int greeting_timeout_ms = 10000;
    Int frame_timeout_ms = 30000;
    Int silence_timeout_ms = 300000;  // generous: a client busy drawing on a slow machine answers late
    // From acceptance to the entry into the world (a log-in alone does not
    // stop the clock), whatever the connection sends meanwhile; pings go
    // only to sessions in the world. A session logged in with no avatar yet
    // (a person choosing a look and a name in the avatar window) has
    // avatar_timeout_ms from its log-in instead: past the log-in deadline
    // the client would lose what was chosen, where before the log-in it
    // connects again by itself. While unlogged_cap sessions wait for their
    // entry, no more connections are taken (they wait in the listener's
    // queue, ListenQueue long), so sessions that never enter can not take
    // the descriptors a player needs; and while one waits there, the
    // session in the avatar window that has held its place longest, at
    // least login_timeout_ms since its log-in, gives it up (`makeRoom`);
    // before any of them, a session that has said nothing since its
    // greeting or its session message (the log-in window's: a client there
    // connects again by itself) for login_idle_ms.
    Int login_timeout_ms = 60000;
    Int login_idle_ms = 5000;
    // Five minutes: far more than a look and a name take, and what the
    // silence deadline gives a session that sends nothing (a client in the
    // avatar window is sent no pings and says nothing).
    Int avatar_timeout_ms = 300000;
    Int unlogged_cap = 128;
    static constexpr Int ListenQueue = 1024;

    // Turns: each pass takes at most turn_messages messages (or, first,
    // turn_bytes of them) from one session, then goes on to the next; a
    // session with more waiting is served again the next pass, which then
    // does not wait. The UDP sockets likewise take at most turn_datagrams a
    // pass. A stop asked for (`stopWhen`) ends a pass between two messages.
    Int turn_messages = 64;
    Int turn_bytes = 256 << 10;
    Int turn_datagrams = 256;

    // Rates per session, a second, each held by a bucket of burst_s seconds'
    // worth: past one, the message is dropped and counted (one log line at
    // the first, the counts when the session closes). 0: no bound.
    Flt chat_rate = 5;          // chat lines of every kind
    Flt state_rate = 15;        // states: the client sends one every 0.1 s at most
    Flt check_rate = 10;        // group and quest name checks
    Flt item_list_rate = 1;  // item list requests (a client asks once each time its world is loaded)
    Flt emote_rate = 5;      // emotes and dances together: each goes to every neighbour
    Flt appearance_rate = 5; // appearances: each goes to every neighbour
    Flt group_rate = 2;      // group requests: creations, invitations and their answers, leaves, kicks
    // An item's edits, moves, paints, locks and removals and new items: a
    // client sends a move each frame while it drags an item.
    Flt item_rate = 120;
    // Quest requests but name checks (saves, lists, loads, deletions,
    // deployments, a conversation's steps), dome requests and blueprint
    // pick-ups: each is a click of the player's.
    Flt request_rate = 10;
    static constexpr Flt BurstSeconds = 3;
    // Account requests (sign-up, password change, recovery) one connection
    // may make: past it the connection is closed. 0: no bound.
    Int account_requests = 20;
    // Guessing. Every try of a password (at the log-in or a password
    // change) or of a security code for an account waits its account's
    // turn, in the order the tries came, from whatever connections; while
    // it waits nothing more is read from its connection. A wrong try makes
    // the account cool: guess_delay_ms after the first wrong try in a row,
    // twice as long after each further one, up to guess_delay_cap_ms; the
    // tries that wait meanwhile share the cooling, one judged each cooling
    // divided by their number, and never more than guess_rate a second. So
    // a guesser has one try a connection a cooling, an account at most
    // guess_rate wrong ones a second however many connections try it, and
    // the owner, who knows the password, waits for the tries ahead of its
    // own: at most the places guessers hold (unlogged_cap) divided by
    // guess_rate. All accounts together have guess_total_rate wrong tries
    // a second. The waits are timers of the pass, never a sleep. A right
    // try changes nothing of the row: only GuessQuietCaps caps with no
    // wrong try end it (the owner's log-ins would else shorten the guessers'
    // coolings). A connection is closed with its guesses_per_connection-th
    // wrong password or code (0: never). A security code is spent by
    // code_tries wrong tries, from whatever connections, and expires
    // code_lifetime_ms after it was sent. 0 for a delay or rate: no bound.
    Int guess_delay_ms = 500;
    Int guess_delay_cap_ms = 8000;
    static constexpr Int GuessQuietCaps = 4;
    Flt guess_rate = 2;
    Flt guess_total_rate = 20;
    Int guesses_per_connection = 10;
    Int code_tries = 3;
    Int code_lifetime_ms = 600000;
    // Sizes, in characters: a longer chat line closes its sender (the chat
    // window cuts what it sends to this); a quest saved under a longer name
    // is refused.
    Int chat_length = 1024;
    Int quest_name_length = 64;
    // Every other text of a quest (a talk, a question, a reply, a start's
    // completed text): a save with a longer one is refused. The editor's
    // fields set no length; a talk written by hand is a few lines.
    Int quest_text_length = 2000;
    // Counts: the items one account's players made that stand in the world,
    // the items that stand in one dome, the quests one account keeps. Past
    // one, a new item is dropped (the client hears nothing, as for an item
    // refused in another's dome) and a new quest refused. 0: no bound.
    Int items_per_account = 2000;
    Int items_per_dome = 500;
    Int quests_per_account = 50;
    // Totals, whatever the number of accounts: the items that stand in the
    // world, and the bytes of the quests kept (as saved), one account's
    // and all together. Past one a new item is dropped, a save refused
    // before it is read. 0: no bound.
    Int items_total = 20000;
    // New items of all players together, a second, with a burst of ten
    // seconds' worth: each goes to everyone in the world, so many accounts
    // that build at once fill every queue. Past it a new item is dropped.
    // 0: no bound.
    Flt new_item_rate = 100;
    // Copies of item edits (moves, paints, pitches, parameters, routes)
    // relayed to other sessions, of all players together, a second, with a
    // burst of BurstSeconds' worth: an edit goes to everyone in the world
    // who knows the item, so it counts once for each. Past it an edit is
    // kept but not relayed; the item's kept state (its place, and its
    // pitch, range or paint) goes to the others once nobody holds its lock
    // and there is room again. A drag, a move each frame, reaches 80
    // players whole; in a larger crowd the others see it in steps and its
    // last place once it is let go. 0: no bound.
    Flt edit_relay_rate = 5000;
    Long quest_bytes_per_account = 2 << 20;
    Long quest_bytes_total = 32 << 20;
    // Chat groups: the groups one account is captain of, and all groups.
    // Past one a creation is refused. 0: no bound.
    Int groups_per_account = 10;
    Int groups_total = 10000;
    // The log: lines that one session's messages (or the UDP sockets'
    // datagrams) cause pass at log_rate a second (a burst of ten seconds'
    // worth); past it they are counted, and the count is written before the
    // next line that passes and when the session closes. Every line, from
    // whatever source, also passes log_total_rate a second (the same burst):
    // past it it is counted in all, and that count is written with the
    // next line that passes it. A count is a line too: it passes the
    // buckets of the line it comes before, as one more line. 0: no bound.
    Flt log_rate = 50;
    Flt log_total_rate = 500;
    // The world's hour of day at the first entry, 0..24; negative: the
    // clock's (UTC). From there it runs at the game's pace, as every
    // client's clock does, and each later entry is given where it stands.
    Flt hour = -1;
    std::vector<Notification> notifications;  // sent to every player entering the world, in order
    Byte level_up = 0;  // entry raises a lower progress level to this one (0: never), one notification a level
    std::vector<Dome> domes;  // placed at start, each in the zone the zone map gives its place
    // The blueprint kinds shown, told to every client on entry (44): bits
    // 1 sound, 2 shape, 4 material, 8 filter; negative: not told (a client
    // then shows none).
    Int blueprint_kinds = -1;
    UInt quest_seed = 1;  // the random objects' choices in quests (see QuestBook)
    Int dome_allowance = 3;  // the domes one account may own at once
    // NPC moves (msgNpc command 0: the NPC's id, the index of a point of its
    // route) sent in order to each client once its world is loaded (with
    // its item list, see onItemListRequest), when the NPCs stand in it.
    struct NpcWalk {
      Byte npc = 0, point = 0;
    };
    std::vector<NpcWalk> npc_walks;
  };

  // Receives every log line (without its line feed).
  using LogFunc = void (*)(const Str& line, Ptr user);

  WorldServer();
  ~WorldServer();  // closes every session
  WorldServer(const WorldServer&) = delete;
  WorldServer& operator=(const WorldServer&) = delete;

  void logTo(LogFunc func, Ptr user) {
    _log = func;
    _log_user = user;
  }
  Accounts& accounts() { return _accounts; }

  // Loads the net world from the data folder and checks the options
  // (`prepare`: false, with the reason, when a dome's owner has no account),
  // then listens on TCP and UDP on both loopback addresses and starts the
  // bots (`open`: false, with the reason, when a port can not be had).
  // Nothing listens before the options are found sound.
  Bool start(const Options& options, Str& error) { return prepare(options, error) && open(error); }
  Bool prepare(const Options& options, Str& error);
  Bool open(Str& error);
  // One pass: waits up to wait_ms for something to arrive (not at all while
  // a session has more waiting than its turn took), then takes new
  // connections, each session's messages up to its turn, datagrams, sends
  // what is due and moves the bots.
  void step(Int wait_ms);
  // A flag a signal handler sets: once set, a pass ends between two
  // messages, and the caller stops the server.
  void stopWhen(const volatile std::sig_atomic_t* flag) { _stop_flag = flag; }
  // Closes every session and stops listening; last, the counts of the lines
  // the log's rates left out (those of the closes among them) are written.
  void stop();

  Int port() const { return _port; }
  Int udpPort() const { return _udp_port; }
  const Net::World& world() const { return _world; }
  Int sessions() const;  // open ones
  // One log line per open session: the messages queued for it, the socket
  // writes that carried them, the pings it answered and whether a try of
  // its waits its turn ("[3] sent 40 messages in 12 writes, 2 pings
  // answered"); then one for the server: its
  // passes and the bytes all queues and all unfinished messages hold.
  // Asked for, they pass no rate of the log.
  void logStatistics();
  // A server message to every session in the world (a test's script: an
  // NPC's move, a quest offered); the number of sessions it went to.
  Int sendToWorld(File& message);
  // A notification to every session in the world; the number it went to.
  Int notify(const Notification& n);
  // "kind|icon|title|text[|value]" (kind 13: the group id; kind 14:
  // "id,x,y", the dome's netID) as zr_world_server --notify takes it; false
  // when it does not read.
  static Bool ParseNotification(const Str8& text, Notification& n);

  // The items of the world (sound balls, sound blocks, DSP objects) as the
  // server keeps them: each is sent (18/12) to every client that enters the
  // world, and to those in it when it is added. A client's edits of an item
  // (18/7, 13, 14, 16, 18, 19, 32) change what is kept and go on to the
  // other clients in the world; an edit of an item the world does not hold
  // is logged and dropped.
  struct Item {
    UInt gameID = 0;     // given by addItem
    Int catalogue = 0;   // catalogue id
    Byte kind = 8;       // 7 DSP object, 8 sound ball, 9 sound block
    Vec pos{0, 0, 0};
    Vec angles{0, 0, 0};             // sound block
    Flt pitch = 0.5f, volume = 0.5f;  // sound ball
    UInt material = 0;                // sound block: its paint's catalogue id
    Flt range = 0.1f;                 // DSP object
    Flt parms[3] = {0.5f, 0.5f, 0.5f};
    Byte type = 0;
    Flt freq = 0;
    UInt lockedBy = 0;    // the session that holds the edit lock; 0: none
    UInt lastHolder = 0;  // the session that held it last
    Bool unrelayed = false;  // an edit past Options::edit_relay_rate was kept and not relayed
    const Account* maker = nullptr;  // the account whose player made it; null: the world's own
  };
  // The edit lock: the first session that asks (18/20 {netID, 0}) is
  // granted it ({netID, kind, 1, 1}), the others in the world are told it is
  // locked ({kind, 1, 0}), a later asker is refused the same way; the holder
  // gives it back (18/20 {netID, 1}; the others hear {kind, 0}), and so does
  // its leaving. An edit, move or removal (18/15) of an item comes from the
  // holder, or, while nobody holds it, from its last holder: a client lets
  // go of the lock before its last changes leave (a DSP object's committed
  // range and parameters, a released block's position) and before it
  // deletes the item. Any other session that edits, moves or removes it is
  // closed, as on any protocol fault. A removal takes the item out of the
  // world for everyone.
  UInt addItem(const Item& item);  // the item's game id
  const std::vector<Item>& items() const { return _items; }

  // A chat group. Its name is unique without regard to case and passes the
  // client's rule (4 to 16 characters; no space, ".", ";", "@", slash,
  // backslash, character a file name refuses or control character); groups
  // are found by an index of their folded names (as accounts are) and by
  // their ids. Only its captain invites and kicks, and the captain can not
  // leave while the group has other members; a captain who leaves alone
  // empties the group, which then goes. An invited player joins by
  // accepting (37 to it), a member who leaves or is kicked is told (40).
  // Members are accounts: a member who enters the world again is told of
  // its groups (37). A group line (chat type 2) from a member goes to the
  // other members in the world, its sender being "(" + group name + ") " +
  // the avatar's name; anything else a session may not do to a group is
  // logged and dropped. An account is captain of at most
  // Options::groups_per_account groups, the world holds at most
  // Options::groups_total.
  struct Group {
    UInt id = 0;
    Str name;
    std::vector<const Account*> members;  // the captain first
    std::vector<const Account*> invited;  // not yet answered
  };
  const std::map<UInt, Group>& groups() const { return _groups; }  // by id
  static Bool GroupNameAllowed(const Str& name);

  // Domes: every client that enters the world is told of each (17/10, its
  // netID and position) and is sent a dome's record when it asks for it
  // (17/8): name, creator and owner (the owning account's avatar; player id
  // 0 while it has none), position, zone, health and likes. A request
  // for a dome the world does not hold is logged and dropped.
  //
  // On entry into a world with domes a client is told the ones its account
  // owns and likes (17/9) and how many more it may make (17/3:
  // `dome_allowance` less the owned).
  // A new dome (17/0 {Str name, Fixed24 x, y, z, u8 zone}) is made when its
  // name has 5 to 16 characters, its zone is none of 1, 3, 4 and 6, no dome
  // stands within 26 units and the account has an unused dome; the maker
  // gets its record and the count, everyone in the world its spawn.
  // Otherwise the maker is told 17/2 (rejected). A like (17/5 {netID}) of
  // another account's dome counts once per account and is answered with the
  // counters (17/5 {netID, u16 month, u16 total, u16 health}); only the
  // owner removes a dome (17/7 {netID}, told to everyone in the world).
  UInt addDome(const Dome& dome);  // the dome's game id
  const std::vector<Dome>& domes() const { return _domes; }
  // A client's own item (18/12 from it, its game id the client's local
  // key): kept as the server's items are, given the next game id, which
  // goes back to it (18/22 {u32 key, netID}), and sent to the others in
  // the world as the server's own (18/12).


  // Seams for tests and fuzz targets: a session without a socket, past its
  // greeting (what is sent to it goes nowhere), fed messages and datagrams
  // directly. load gives the options without listening. A message fed
  // while the session's try waits its turn is not taken, as a socket's
  // would wait unread (`step` judges the try when its turn comes).
  void load(const Options& options);
  UInt attach(const SockAddr& remote);  // the session's number
  Bool feed(UInt session, File& message);  // false once the session is closed
  void datagram(const SockAddr& from, const Byte* data, Int size);
  const Byte* sessionKey(UInt session) const;  // null before the session is keyed

 private:
  struct Session;
  struct Presence;

  Options _options;
  Accounts _accounts;
  Net::World _world;
  Socket _listeners[2];  // 127.0.0.1 and ::1
  Socket _udp[2];        // the same, for the session datagrams
  std::unique_ptr<Byte[]> _datagram;
  Int _port = 0, _udp_port = 0;
  UInt _next_session = 1;
  UInt _last_pass = 0;  // engine clock, ms
  Int _last_pass_writes = 0;  // sessions the last pass wrote to
  Long _passes = 0;
  // The world's clock: the hour at the first entry and when that was.
  Bool _clock_begun = false;
  Flt _clock_hour = 0;
  UInt _clock_ms = 0;
  // At the descriptor limit: the listeners wait until a session closes, or
  // AcceptRetryMs after the failed accept.
  static constexpr Int AcceptRetryMs = 250;
  Bool _accept_paused = false;
  Bool _at_limit = false;  // said once until a connection is taken again
  UInt _accept_paused_at = 0;
  // What closed sessions held since the allocator last gave memory back;
  // past ReleaseBytes it does at once, else ReleaseMs after the last time.
  static constexpr Long ReleaseBytes = 4 << 20;
  static constexpr Int ReleaseMs = 1000;
  Long _freed = 0;
  UInt _last_release = 0;
  Bool _told_unplaced = false;  // why an item is sent again is logged once
  std::vector<std::unique_ptr<Session>> _sessions;
  std::vector<std::unique_ptr<ScriptedPlayer>> _bots;
  std::vector<Item> _items;
  std::unordered_map<const Account*, Int> _made;  // items standing in the world that each account's players made
  UInt _next_item = 0x1000;
  std::map<UInt, Group> _groups;
  std::unordered_map<std::u16string, UInt> _group_names;  // folded name: id
  std::unordered_map<const Account*, Int> _captained;    // groups each account is captain of
  // The client's chat channel is 0 (local), 1 (global) or a group's id:
  // group ids start past both.
  UInt _next_group = 2;
  LogFunc _log = nullptr;
  Ptr _log_user = nullptr;
  const volatile std::sig_atomic_t* _stop_flag = nullptr;
  Bool stopping() const { return _stop_flag && *_stop_flag; }
  Bool _more = false;  // a session's turn ended with messages still waiting

 public:
  // A token bucket: `per_s` a second, at most `burst` held; 0 per_s: no
  // bound. take spends `cost` (at most the burst), or counts a refusal.
  struct Rate {
    Flt per_s = 0, burst = 1, tokens = 0;
    UInt last = 0;
    Bool begun = false;
    Long refused = 0;
    void set(Flt rate, Flt burst_s) {
      per_s = rate;
      burst = rate > 0 ? (rate * burst_s > 1 ? rate * burst_s : 1) : 1;
    }
    Bool take(UInt now_ms, Flt cost = 1);
  };

 private:
  // Lines caused by one source (the session whose message is handled, or
  // the datagrams) pass its log bucket; `_source` is that bucket meanwhile.
  // Every line passes `_all_log` besides.
  struct LogQuota {
    Rate rate;
    Long held = 0;  // lines left out since the last one written
    Str who;        // what the count's line begins with
  };
  LogQuota* _source = nullptr;
  // The datagrams' lines, and those of all sessions not yet in the world
  // together (a peer that connects again and again is one source); and
  // every line, whatever its source (Options::log_total_rate).
  LogQuota _datagram_log, _unlogged_log, _all_log;
  Rate _signups;    // of all connections together (Options::signup_rate)
  Rate _new_items;  // of all sessions together (Options::new_item_rate)
  Rate _edit_relays;  // of all sessions together (Options::edit_relay_rate)
  LogQuota& quotaOf(Session& s);
  void tellHeld(LogQuota& q);   // the count of those left out, if any, past every bucket
  void tellHeldWithinTotal(LogQuota& q);  // the same within the total, else counted in it
  void startRates(Session& s);  // its buckets, from the options
  Bool withinRate(Session& s, Int kind, Flt cost = 1);  // kind: a Session::RateKind; false: dropped, counted
  Int unlogged() const;         // open sessions not yet in the world
  // While no connection can be taken (the cap of sessions not in the
  // world full, or no descriptor left) and one waits in a listener's
  // queue, a session that has said nothing since its session message for
  // login_idle_ms is closed for it, the one silent longest first; else one
  // whose every password or code was wrong; while none is silent before its
  // log-in, the session in the avatar window held longest since its log-in,
  // if that is login_timeout_ms or more.
  void makeRoom(UInt now);
  // Sends what is due of s's item list, as far as its queue has room.
  void sendItemsDue(Session& s);
  void endItemList(Session& s);  // a request's answer after its last item
  void log(const Str& line);
  void log(const Session& s, const Str& line);
  void makeBots();  // their accounts and players, connected by open
  void acceptAll(Socket& listener);
  void serve(Session& s);
  void handle(Session& s, File& m);
  void close(Session& s, const Str& why);
  // Queues m for s; what a pass queues for one session leaves in one write
  // at the pass's end (`flushAll`), in the order it was queued.
  void send(Session& s, File& m);
  void send(Session& s, const Byte* data, Int size);  // one message's bytes
  const std::vector<Byte>& bytesOf(File& m);  // m's bytes, valid until the next call
  std::vector<Byte> _relay;
  void flushAll();
  void boundFrames();
  void checkTimes(Session& s, UInt now);  // the time-outs of Options
  Session* find(UInt number) const;
  void dropClosed();

  // Steps of the protocol.
  void onVersion(Session& s, File& m);
  void onSession(Session& s, File& m);
  void onLogin(Session& s, File& m);
  void onCreateCharacter(Session& s, File& m);
  void onEnterWorld(Session& s, File& m);
  void onAccount(Session& s, File& m);
  // Guessing (Options::guess_delay_ms). A try for an account waits, held
  // whole by its session, while any other try waits or the account's or
  // the server's turn has not come (true: held); the pass judges the held
  // ones in their order as their turns come (`_judging_held` meanwhile).
  Bool _judging_held = false;
  ULong _next_hold = 0;          // the order of the tries held
  Bool _any_wrong = false;       // a wrong try was judged: the server's pace runs from the last one
  UInt _last_wrong_anywhere = 0; // engine clock, ms
  void forgetQuietRow(Account& a, UInt now);  // a quiet spell ends the row
  // Whether a try for a may be judged now, `waiting` tries for it waiting
  // (itself among them); when not, the time it may (engine clock, ms).
  Bool turnCame(Account& a, Int waiting, UInt now, UInt& at);
  Bool waitForTurn(Session& s, Account& a, File& m);
  // A wrong try counts for the connection (true: the last it may make)
  // and, with its account, makes the account cool. The connection's last
  // wrong try closes it once answered.
  Bool countWrong(Session& s, Account* cools);
  void answerWrong(Session& s, File& answer, Bool last);
  Str wrongTryText(const Account& a) const;  // the row and the cooling it began, for the log
  void releaseHeld(UInt now);  // the held tries whose turn came
  std::vector<Session*> heldInOrder(std::unordered_map<const Account*, Int>& waiting) const;  // and how many wait for each account
  Int heldWait(UInt now, Int wait_ms);  // wait_ms, or less, to the first held try's turn
  // Why a sign-up is refused now (Options::account_cap reached, or the
  // sign-up rate of all connections); empty: it may be made. Takes one
  // from the sign-up rate when it answers empty.
  Str signupRefused();
  void enterWorld(Session& s);
  Flt worldHour();  // the hour an entering player is given
  void leaveWorld(Session& s);
  void sendStatistics(Session& s);
  void levelUp(Session& s);  // at entry, to Options::level_up

  // The world.
  void onPeerState(Session& s, File& m);
  void onPeerLinked(Session& s, File& m);
  void onChat(Session& s, File& m);
  void onEmoteOrDance(Session& s, Byte id, File& m);
  void onStatistic(Session& s, File& m);
  void onAchievement(Session& s, File& m);
  void onBlueprintCollect(Session& s, File& m);
  void onAppearance(Session& s, File& m);
  void onItemEdit(Session& s, Byte sub, File& m);  // m after the sub-id
  void onItemLock(Session& s, File& m);
  void onItemRemove(Session& s, File& m);
  void releaseLocks(Session& s);
  // What items kept of edits that were not relayed goes to the others (at
  // a pass's start).
  std::vector<UInt> _unrelayed;  // their game ids
  void relayKeptEdits();
  // To every other session in the world; with an item, only to those that
  // were sent that item already (the others get it, as it is then, with
  // their item list).
  void toOthersInWorld(Session& s, File& m, UInt item = 0);
  void sendItems(Session& s);
  // Sends m to every neighbour of s; with unlinked_only, only to those that
  // have not reported a direct link to s.
  void toNeighbours(Session& s, File& m, Bool unlinked_only);
  void introduce(Session& to, Session& other);
  void part(Session& to, Session& other);
  Session* inWorldByAvatar(const Str& name) const;

  // Chat groups.
  void onGroupNameCheck(Session& s, File& m);
  void onGroupCreate(Session& s, File& m);
  void onGroupInvite(Session& s, File& m);
  void onGroupInviteAnswer(Session& s, File& m);
  void onGroupLeave(Session& s, File& m);
  void onGroupKick(Session& s, File& m);
  void toGroup(Session& s, GameWire::ChatLine& line);
  Group* groupById(UInt id);
  Group* groupByName(const Str& name);
  void removeGroup(Group& g);
  Session* inWorldByAccount(const Account* a) const;
  void sendGroupsOf(Session& s);  // on entry: 37 for each group it belongs to

  // Building: the client's own items, domes, blueprints.
  std::vector<Dome> _domes;
  UInt _next_dome = 0x2000;
  void onItemCreate(Session& s, File& m);  // m after the sub-id
  void onDomeRecordRequest(Session& s, File& m);
  void sendBuilding(Session& s);  // on entry: the blueprint kinds, the domes

 public:
  // Quests: each player's own are saved, listed, loaded, deleted and
  // deployed (msgQuest 0 to 5); a deployed quest is offered at its giver
  // (16/8) to everyone in the world and to each entrant that has not
  // completed it, and the giver walks a player through it (10, 16 from the
  // player; 11, 12, 15, 18 to it). A malformed save closes the session as
  // any protocol fault does; a refused request is logged and dropped.
  const QuestBook& quests() const { return _quests; }
  // A quest the world offers from its start, at its giver (QuestBook::seed):
  // from a quest file, which holds a quest as the editor's save sends it
  // (QuestBook::ReadSave), or given whole. False, with the reason, when it
  // does not read, can not be walked or takes another quest's name.
  Bool seedQuest(File& f, Str& error);
  Bool seedQuest(questData& q, Str& error);

 private:
  QuestBook _quests;
  void onQuest(Session& s, Account& a, Byte sub, File& m);  // m after the sub-id
  // A save is refused unread when it would pass the quest bytes (and
  // checked again once read: other saves may have been kept meanwhile);
  // a sound one from a session with a socket is read off the loop
  // (SaveReader), a test's session's at once.
  void onQuestSave(Session& s, Account& a, File& m);
  Str questBytesRefused(const Account& a, Int over_id, Long bytes);  // empty: within both
  void saveRead(Session& s, Account& a, questData& q, Long bytes, Int longest);
  struct SaveReader;
  std::unique_ptr<SaveReader> _save_reader;  // made at the first save read off the loop
  void takeSaves();                          // the saves read since the last pass, finished
  void sendQuestOffers(Session& s, const Account& a);       // on entry
  void sendQuestStep(Session& s, UInt npc, UInt quest, const QuestBook::Step& step);
  // A client's item is made in its own dome or away from every dome (its
  // catalogue item and form are checked with its layout).
  const Dome* domeNear(const Vec& pos, Flt distance) const;  // the first within it; null when none
  Bool ownsDome(const Session& s, const Dome& d);
  // The first dome within distance of pos that s does not own; null when none.
  const Dome* foreignDome(const Session& s, const Vec& pos, Flt distance);
  // Whether a dome belongs to the account of that name: such a name is
  // never given to a new account.
  Bool ownsADome(const Str& account) const;
  Int unusedDomes(const Session& s);
  void onDomeCreate(Session& s, File& m);
  void onDomeLike(Session& s, File& m);
  void onDomeRemove(Session& s, File& m);
  void sendDomeLists(Session& s);  // on entry: 17/9 and 17/3
  // A block's paint (18/19) needs no edit lock; it is refused in another
  // player's dome, as a new item is.
  Bool mayPaint(const Session& s, const Item& block);
  void sendUnusedDomes(Session& s);
  // The client's item list request (18/23), sent once its world is loaded:
  // every item with its lock and every dome again, since what came at entry
  // may have come before the client could place it (it answers those with
  // 18/24, logged here, and keeps no second copy of what it has); the quest
  // offers again, for the same reason.
  void onItemListRequest(Session& s);
  void onItemCreateFailed(Session& s, File& m);  // m after the sub-id
  void sendDomes(Session& s);
  void sendNpcWalks(Session& s);  // with the item list: the chosen NPC moves
};

} // namespace ZR
