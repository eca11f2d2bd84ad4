#pragma once
// The local world server's own record of a session, shared by the files
// that serve one concern each (sessions and their limits, accounts, items,
// domes, groups, quests): the stage a session is in, its link and what the
// server keeps for it, and its object in the net world.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/connection.h"
#include "app/net_world.h"
#include "core/mem_c.h"
#include "tools/world_server/world_server.h"

namespace ZR {

enum class Stage : Byte {
  Version,  // greeted; awaits msgVersion
  Session,  // version taken; awaits msgSession
  Login,    // keyed; awaits msgLogin (or account requests)
  Avatar,   // logged in without an avatar; awaits msgCreateCharacter
  Entry,    // logged in; awaits msgEnterWorld with the LAN address
  World,    // in the world
  Refused,  // refused or never greeted: waits for the client to go
};

// Dome rights. A client builds (drops a new item, paints a block) within
// BuildReach of its own domes and never within it of another player's (the
// client's own rule for a drop); the edit lock, and with it every edit, the
// removal and where a move may take the item, is had within LockReach of
// one's own dome or farther than it from every dome (the client's own rule
// for a click).
inline constexpr Flt BuildReach = 17.8f;
inline constexpr Flt LockReach = 13;

struct WorldServer::Presence : Net::Obj {
  WorldServer& server;
  Session& session;

  Presence(WorldServer& server, Session& session) : server(server), session(session) {}
  void neighbourAdded(Net::Obj& other) override { server.introduce(session, static_cast<Presence&>(other).session); }
  void neighbourRemoved(Net::Obj& other) override { server.part(session, static_cast<Presence&>(other).session); }
};

struct WorldServer::Session {
  // A neighbour as this session sees it: the pair's link key, and whether
  // this session has reported a direct UDP link to the other (then nothing
  // of the other's that travels peer to peer is relayed to it).
  struct PeerLink {
    Session* other;
    Byte key[GameWire::KeySize];
    Bool linked;     // this session reported a direct link to the other
    Bool linked_in;  // the other reported one to this session: what this one says peer to peer, it hears directly
  };

  UInt number;
  Connection link;
  Socket held;  // a client that is never greeted
  SockAddr remote;  // its TCP address
  Stage stage = Stage::Version;
  Bool greeted = false;  // the greetings were exchanged
  Bool closed = false;
  Bool attached = false;  // a test's session without a socket (WorldServer::attach)
  Bool keyed = false;
  Byte key[GameWire::KeySize] = {};
  SockAddr public_address;  // its TCP address with its UDP port: its name towards the others
  SockAddr lan_address;
  Bool udp_taken = false;  // its session datagram arrived
  Account* account = nullptr;
  GameWire::PeerState state;
  Presence presence;
  Memc<PeerLink> links;
  UInt last_ping = 0;
  UInt opened = 0;      // engine clock, ms: accepted
  UInt logged_in = 0;   // engine clock, ms: its log-in (the avatar window's deadline counts from it)
  UInt last_heard = 0;  // engine clock, ms: its last whole message (or its acceptance)
  UInt last_said = 0;   // the same, but a ping's answer: a session is sent none before it is in the world
  Bool tried = false;   // it said something in the log-in stage (a log-in refused, an account request)
  Bool overflowed = false;  // its queue passed the cap: nothing more is queued, the pass's end closes it
  Bool blocked = false;     // its socket took less than was queued: written again once it takes more
  Long pings = 0;           // ping answers, counted (logged at the first and at the close)
  Int unplaced = 0;         // items the client could not place since its last item list
  Long messages_sent = 0;   // queued for it, counted for the statistics line
  Long overflow_bytes = 0;  // what its queue held when it passed the cap
  // Its rates (Options), each kind named as the log counts it, and the
  // kinds of refusal already told in the log (a bit each).
  enum RateKind { Chat, States, Checks, ItemLists, Emotes, Appearances, GroupRequests, ItemMessages, Requests, Rates };
  static constexpr CChar8* RateNames[Rates] = {"chat lines",  "states",         "name checks",   "item list requests",
                                               "emotes and dances", "appearances", "group requests", "item messages",
                                               "requests"};
  Rate rates[Rates];
  Int told = 0;
  Long edits_unrelayed = 0;  // its item edits kept but not relayed, past Options::edit_relay_rate
  Int account_requests = 0;  // made on this connection
  Int wrong_tries = 0;       // wrong passwords and codes on this connection
  UInt last_wrong = 0;       // engine clock, ms: its last one
  // A try of a password or code held until its account's turn (see
  // Options::guess_delay_ms): the message, the account, its place in the
  // order of the held tries. Nothing more is read from the connection
  // meanwhile: the client waits for the answer, and what it sent after
  // the try is taken after it.
  Bool holding = false;
  std::vector<Byte> held_try;
  Account* held_for = nullptr;
  ULong held_order = 0;
  LogQuota log_quota;
  // The item list being sent (at entry, or asked for): items up to
  // item_cursor (a game id) are sent; the rest go as the client reads.
  // `list_tail`: the answer to a request (domes, NPC moves, quest offers)
  // follows the last item.
  Bool listing = false, list_tail = false;
  UInt item_cursor = 0;
  Bool knows(UInt item) const { return !listing || item <= item_cursor; }
  // A quest save of its is being read off the loop: its next messages wait
  // in its socket until the save is done, so it is answered in its order.
  Bool saving = false;
  // A message of its was dropped past a rate: its turn ends there, and it
  // is served again no sooner than rest_until (Options::pass_ms later; the
  // first pass after it, which its rest's end does not bring on), so
  // that a flood past its rates costs the passes a message or two, not a
  // turn's worth, and waits in the flooder's own socket.
  Bool past_rate = false, resting = false;
  UInt rest_until = 0;  // engine clock, ms

  Session(WorldServer& server, UInt number) : number(number), presence(server, *this) {}

  PeerLink* linkTo(const Session& other) {
    for (PeerLink& l : links)
      if (l.other == &other) return &l;
    return nullptr;
  }
};

// Quest saves read off the loop (see onQuestSave): a thread of its own
// reads and checks each save as QuestBook::ReadSave does, and measures its
// longest text; the loop takes the results at a pass's start. A large save
// then costs the pass a copy of its bytes, not its reading.
struct WorldServer::SaveReader {
  struct Job {
    UInt session = 0;
    std::vector<Byte> data;  // the save, from its quest id to the message's end
    questData quest;         // read by the thread
    Str fault;               // why it is malformed; empty when sound
    Int longest = 0;         // its longest text (but its name), in characters
  };
  SaveReader();
  ~SaveReader();  // waits for the save being read; the others are dropped
  void put(std::unique_ptr<Job> job);
  std::vector<std::unique_ptr<Job>> take();  // the jobs done since the last call, in their order
  Bool busy();                               // a job is waiting or being read

 private:
  std::mutex _lock;
  std::condition_variable _wake;
  std::deque<std::unique_ptr<Job>> _waiting;
  std::vector<std::unique_ptr<Job>> _done;
  Int _reading = 0;
  Bool _stop = false;
  std::thread _thread;
  void run();
};

// Client texts in log lines: quoted, without line breaks or other control
// characters that would forge further lines; a long one by its beginning
// and its length.
Str Quoted(const Str& text);

// netID: the game id, then a grid cell the server leaves at 0.
void PutNetID(File& f, UInt game_id);

} // namespace ZR
