#pragma once
// netClient: the client's one connection to the world server. It owns the
// enciphered TCP link that carries the game's messages, the UDP endpoint the
// client shares with the server and the other players' clients, the session
// key, the client's own addresses, the pending log-in and the own avatar's
// record. The login, avatar-creation and in-world states call `update` once
// a frame; it drives a small state machine:
//
//   0 idle        nothing (final until the program starts again)
//   2 connect     reads the server setting, starts the TCP connect        -> 3
//   3 connecting  waits for the greeting: failed, refused or 5,000 ms gone -> 0,
//                 connected: sends the version                            -> 5
//   5 online      reads and dispatches every message that has arrived
//   6 awaitLogin  the same, then sends the pending log-in                 -> 5
//
// A lost link in 5 or 6 goes back to 2 (the UDP endpoint bound anew). The
// link answers the handshake, the log-in and account replies, entry into the
// world and pings itself; every other server message goes by its id to the
// handler table, every UDP datagram to the peer link. A message is acted on
// only when it fits its layout exactly; one that does not is dropped and
// logged, and the link stays.
//
// The link is not encryption. The password travels under the link's cipher,
// whose key halves cross the wire in the clear, and the session key goes in
// clear over UDP, because the server must read both: anyone on the path can
// read them. Neither is ever logged.
//
// What the link calls out to (popups, windows, game states, the hour of the
// zones) goes through `netClientHooks`; null hooks do nothing, so tests drive
// the link with doubles and the game shell joins them to its windows.

#include "app/connection.h"
#include "app/download.h"
#include "app/udp_socket.h"
#include "core/cipher.h"
#include "game/client/net_char.h"

// What the player is told when the server refuses a log-in.
inline constexpr ZR::CChar UnknownNameText[] =
    u"Invalid User Name: no account has this name. \"Account Options\", then \"Register\", makes one.";
inline constexpr ZR::CChar WrongPasswordText[] =
    u"Invalid Password: it is not this account's password (capitals count).";

// The calls out of the link. Each may be null: nothing is done.
struct netClientHooks {
  // The two popups: a warning with its header, an error under "Error".
  void (*warning)(const ZR::Str& message, const ZR::Str& header) = nullptr;
  void (*error)(const ZR::Str& message) = nullptr;
  // The server did not answer at that address ("host:port"): the user is
  // offered a retry (`start`). Null: the error popup names the address.
  void (*unreachable)(const ZR::Str& address) = nullptr;
  // The login window again (filled from the saved credentials when they are kept).
  void (*loginWindow)() = nullptr;
  // The avatar-creation window again, after its name was taken.
  void (*avatarCreationWindow)() = nullptr;
  // An account reply passed on to the window that asked.
  enum AccountWindow : ZR::Int { Register, ChangePassword, Recover };
  void (*accountWindow)(AccountWindow window, ZR::Byte result) = nullptr;
  // Game states, requested with a fade of that many seconds.
  void (*avatarCreationState)(ZR::Flt fade) = nullptr;
  void (*inWorldState)(ZR::Flt fade) = nullptr;
  // The zones: the hour of day the server gives on entry.
  void (*hourOfDay)(ZR::Flt hour) = nullptr;
  // The settings' "lastAddress", written when the link (re)starts.
  void (*lastAddress)(const ZR::Str& text) = nullptr;
  // A line of the link's own log; null: the engine's log.
  void (*log)(const ZR::Str& line) = nullptr;
};

// The peer link (the peers fill it): UDP datagrams other than the server's.
// Each call gets `user` back.
struct netPeerLink {
  ZR::Ptr user = nullptr;
  // An empty datagram: a link probe from that address.
  void (*probe)(ZR::Ptr user, const ZR::SockAddr& from) = nullptr;
  // The cipher of the linked peer at that address; null when none is linked
  // there, and its datagrams are dropped.
  ZR::Cipher* (*cipherOf)(ZR::Ptr user, const ZR::SockAddr& from) = nullptr;
  // A linked peer's datagram, deciphered and fitting its layout, at position 0.
  void (*datagram)(ZR::Ptr user, const ZR::SockAddr& from, ZR::File& message) = nullptr;
};

// A server message's handler: it reads the message after its id byte (a
// sub-id first, where the message has one). The message fits its layout.
using netHandler = void (*)(ZR::File& message);

class netClientClass {
 public:
  enum State : ZR::Int { Idle = 0, Connect = 2, Connecting = 3, Online = 5, AwaitLogin = 6 };

  static constexpr ZR::Int DefaultPort = 9872;
  static constexpr ZR::Int GreetingTimeoutMs = 5000;  // longer (strictly) times out
  static constexpr ZR::CChar8* DefaultHost = "127.0.0.1";  // the world's host is not ours: nothing leaves loopback
  static constexpr ZR::CChar* DeveloperAddress = u"127.0.0.1:9872";  // written as "lastAddress"

  netClientHooks hooks;
  netPeerLink peerLink;
  // By message id; the ids the link answers itself never reach it. The
  // statistics record (34) goes to `playerStatistics` unless a handler is set.
  netHandler handlers[256] = {};

  ZR::UdpSocket udp;
  ZR::Cipher1 sessionCipher;  // keyed with the server's session key
  ZR::SockAddr lanAddress;     // own address in the local network, with the public port
  ZR::SockAddr publicAddress;  // own address as the server sees it
  ZR::Str pendingName, pendingPassword;
  ZR::Bool loginPending = false;
  netChar character;  // the own avatar
  ZR::Connection connection;

  netClientClass() = default;
  ~netClientClass();
  netClientClass(const netClientClass&) = delete;
  netClientClass& operator=(const netClientClass&) = delete;

  // The server settings ("defaultServer", "customServer": host, colon, port),
  // read at each connect.
  void setServer(ZR::Bool default_server, const ZR::Str& custom_server);

  void start();   // from the game's start-up and a retry: state 2, the UDP endpoint bound
  // The server the next connect goes to, as "host:port".
  ZR::Str serverAddress() const;
  void update();  // once a frame
  void login(const ZR::Str& name, const ZR::Str& password);  // sent in state 6
  void createCharacter(const ZR::Str& name, ZR::Flt size, const ZR::Vec& colour);
  ZR::Bool isConnected() const { return connection.state() == ZR::ConnectionState::Connected; }
  State state() const { return _state; }
  // Sends one message at once (f from its start); dropped while the link is down.
  ZR::Bool send(ZR::File& f);
  ZR::Bool flush(ZR::Int wait_ms) { return connection.flush(wait_ms); }

  // Everything that has arrived: every TCP message, then every datagram.
  void receive();
  // One server message (its layout checked, then dispatched), and one
  // datagram (deciphered in place when a linked peer sent it): what receive
  // does with each, open for fuzz targets and benchmarks.
  void handle(ZR::File& message);
  void datagram(const ZR::SockAddr& from, ZR::Byte* data, ZR::Int size);
  // A line of the link's log (through hooks.log when set).
  void log(const ZR::Str& line);

 private:
  State _state = Idle;
  ZR::Bool _default_server = true;
  ZR::Str _custom_server;
  ZR::Download _download;  // made and deleted; the link downloads nothing

  void restart();  // state 2, "lastAddress", the UDP endpoint bound anew
  void connectStep();
  void updateConnecting();
  void sendVersion();
  void sendSession();
  void dispatch(ZR::Byte id, ZR::File& m);
  void onVersion(ZR::File& m);
  void onSession(ZR::File& m);
  void onLoginReply(ZR::File& m);
  void onEnterWorld(ZR::File& m);
  void onAccountReply(ZR::File& m);
  void closeLink();  // the connection deleted, state 0
  void receiveDatagrams();
};

// The game's one link.
extern netClientClass netClient;
