// The world-server link.
//
//   Start and settings
//   The frame's step    lost link, connect, greeting
//   Receiving           TCP messages, then datagrams
//   The link's answers  version, session, log-in, entry, accounts

#include "game/client/net_client.h"
#include "core/global_order.h"

#include <cstring>

#include "core/date_time.h"
#include "core/log.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/net_messages.h"
#include "game/client/player_statistics.h"

using namespace ZR;

netClientClass netClient ZR_GLOBAL(NetClient);
ZR_GLOBAL_MARK(NetClient);

netClientClass::~netClientClass() {
  _download.stop();
  _download.del();
}

/******************************************************************************/
// Start and settings

void netClientClass::setServer(Bool default_server, const Str& custom_server) {
  // Only stored: connectStep reads both at the next connect, so a link already open keeps its
  // server.
  _default_server = default_server;
  _custom_server = custom_server;
}

// A hook replaces the log file here; a line never goes to both.
void netClientClass::log(const Str& line) {
  if (hooks.log) hooks.log(line);
  else LogLine(line);
}

// Only sets the state and binds the UDP socket; the TCP connect is made by connectStep from
// update.
void netClientClass::restart() {
  if (hooks.lastAddress) hooks.lastAddress(DeveloperAddress);
  _state = Connect;
  udp.bind(-1);
}

void netClientClass::start() { restart(); }

// Text for the messages shown to the player. connectStep builds its own address from the same
// settings, so the two must choose the server in the same way.
Str netClientClass::serverAddress() const {
  return _default_server ? Str(DefaultHost) + ':' + DefaultPort : _custom_server;
}

// Keeps the credentials until update finds the state AwaitLogin, so a login asked for while still
// connecting waits for the session reply. A second call before then replaces the first.
void netClientClass::login(const Str& name, const Str& password) {
  pendingName = name;
  pendingPassword = password;
  loginPending = true;
}

void netClientClass::createCharacter(const Str& name, Flt size, const Vec& colour) {
  File f;
  f.writeMem();
  netCodec::writeCreateCharacter(f, name, size, colour);
  send(f);
}

Bool netClientClass::send(File& f) {
  // The writers leave the position at the end of what they wrote; sending starts from the first
  // byte.
  f.pos(0);
  return connection.send(f, -1, true);
}

/******************************************************************************/
// The frame's step

void netClientClass::update() {
  // Connecting deals with its own failures and Idle has to stay idle, so neither is tested here.
  // As restart sets Connect before the switch, the new connect begins in this same call.
  if ((_state == Online || _state == AwaitLogin) && !isConnected()) restart();
  switch (_state) {
    case Connect: connectStep(); break;
    case Connecting: updateConnecting(); break;
    case Online: receive(); break;
    case AwaitLogin:
      receive();
      // The state is tested again because a message handled in receive may have changed it, for
      // example by closing the link.
      if (_state == AwaitLogin && loginPending) {
        // Cleared before sending, so a refused login is not repeated by itself: the reply returns
        // the state to AwaitLogin, which then waits for a new login call.
        loginPending = false;
        File f;
        f.writeMem();
        netCodec::writeLogin(f, pendingName, pendingPassword);
        send(f);
        _state = Online;
      }
      break;
    case Idle: break;
  }
}

void netClientClass::connectStep() {
  SockAddr address;
  if (_default_server) {
    address.setIPv4Text(DefaultHost, DefaultPort);
  } else if (!address.fromText(Str8(_custom_server))) {
    if (hooks.warning) hooks.warning(u"Invalid Server Address", u"Error");
    // Idle makes the warning appear once instead of every frame. From there, start is the way back
    // to Connect.
    _state = Idle;
    return;
  }
  connection.connect(address);
  connection.socket().tcpNoDelay(true);
  _state = Connecting;
}

// Idle also ends the loop in receive, so nothing more is read after a handler has closed the link.
void netClientClass::closeLink() {
  connection.disconnect();
  _state = Idle;
}

void netClientClass::updateConnecting() {
  connection.receive(0);
  switch (connection.state()) {
    case ConnectionState::None:
      // The plain error is the fallback for when no unreachable hook is set, so the player gets
      // one popup, not two.
      if (hooks.unreachable) hooks.unreachable(serverAddress());
      else if (hooks.error) hooks.error(Str(u"Sorv-K can't connect to the world server at ") + serverAddress() + '.');
      closeLink();
      break;
    case ConnectionState::Connecting: break;
    case ConnectionState::Greeting:
      // Covers a server that accepts the connection but never completes the greeting.
      if (connection.connectingTime() > GreetingTimeoutMs) {
        if (hooks.warning) hooks.warning(u"Server connection timeout.", u"Error");
        closeLink();
      }
      break;
    case ConnectionState::Rejected:
      if (hooks.error) hooks.error(u"Version conflict. Please update your client.");
      closeLink();
      break;
    case ConnectionState::Connected:
      // Opens the exchange that leads to the login: the version reply triggers sendSession, and
      // the session reply sets AwaitLogin. Online is needed meanwhile so that update reads those
      // replies.
      sendVersion();
      _state = Online;
      break;
  }
}

void netClientClass::sendVersion() {
  File f;
  f.writeMem();
  netCodec::writeVersion(f);
  send(f);
}

void netClientClass::sendSession() {
  DateTime now;
  now.getUTC();
  File f;
  f.writeMem();
  // The local port is known by now because restart bound the UDP socket before the connect.
  netCodec::writeSession(f, Time.curTime(), now, UInt(udp.socket().localPort()));
  send(f);
}

/******************************************************************************/
// Receiving

void netClientClass::receive() {
  while (_state != Idle && connection.receive(0)) handle(connection.message());
  // A message above may have set Idle; the datagrams are then left unread.
  if (_state != Idle) receiveDatagrams();
}

// The layout is checked before dispatch, which is why the handlers read their fields without
// testing for a short message. The check has to leave the position at the id byte, which is read
// next.
void netClientClass::handle(File& m) {
  Str fault = netCodec::serverMessageFault(m);
  if (fault.is()) return log(Str("World server: dropped a message that does not fit its layout (") + fault + ")");
  dispatch(m.getByte(), m);
}

void netClientClass::dispatch(Byte id, File& m) {
  switch (id) {
    case msgVersion: onVersion(m); break;
    case msgSession: onSession(m); break;
    case msgLogin: onLoginReply(m); break;
    case msgEnterWorld: onEnterWorld(m); break;
    case msgNameTaken:
      if (hooks.avatarCreationWindow) hooks.avatarCreationWindow();
      if (hooks.warning) hooks.warning(u"Aww... your name is already taken.", u"Try again!");
      break;
    case msgPing: {
      File f;
      f.writeMem();
      // The reply uses the same writer as the answer to an accepted login, but with no LAN
      // address.
      netCodec::writeEnterWorld(f, nullptr);
      send(f);
    } break;
    case msgReserved24: break;
    case msgStatistics:
      // An installed handler takes over completely; statisticsByServer runs only without one.
      if (handlers[id]) handlers[id](m);
      else statisticsByServer(m);
      break;
    case msgAccount: onAccountReply(m); break;
    default:
      // An id with no handler installed is dropped silently.
      if (handlers[id]) handlers[id](m);
      break;
  }
}

// Every datagram waiting is handled in this frame. One from an address with
// no linked peer is dropped and the reading goes on: stopping there would
// leave every later datagram, the peers' included, to the next frame, and a
// stray sender could starve the peers frame after frame.
void netClientClass::receiveDatagrams() {
  // One buffer serves each datagram in turn and is decrypted in place, so its contents last only
  // until the next receive.
  static thread_local Byte buffer[UdpSocket::MaxDatagram];
  for (;;) {
    SockAddr from;
    Int size = udp.receive(from, buffer);
    // Only a negative size means nothing is waiting. Zero is a real, empty datagram and goes on to
    // be handled as a probe.
    if (size < 0) break;
    datagram(from, buffer, size);
  }
}

void netClientClass::datagram(const SockAddr& from, Byte* data, Int size) {
  // Probes come before the cipher look-up, so they also get through from addresses that have no
  // linked peer yet.
  if (size == 0) {
    if (peerLink.probe) peerLink.probe(peerLink.user, from);
    return;
  }
  Cipher* cipher = peerLink.cipherOf ? peerLink.cipherOf(peerLink.user, from) : nullptr;
  if (!cipher) return;
  // Must precede the layout check, which reads the plain bytes.
  cipher->decrypt(data, data, size, 0);
  File m(data, size);
  Str fault = netCodec::peerMessageFault(m);
  if (fault.is()) return log(Str("Peer ") + from.asText() + ": dropped a datagram that does not fit its layout (" + fault + ")");
  if (peerLink.datagram) peerLink.datagram(peerLink.user, from, m);
}

/******************************************************************************/
// The link's answers

void netClientClass::onVersion(File& m) {
  // Any value but zero means the server accepts this client's version.
  if (m.getByte()) {
    sendSession();
  } else {
    if (hooks.error) hooks.error(u"Version conflict. Please update your client.");
    closeLink();
  }
}

void netClientClass::onSession(File& m) {
  netCodec::sessionReply reply;
  reply.read(m);
  publicAddress = reply.publicAddress;
  std::memcpy(sessionCipher.key(), reply.key, netCodec::KeySize);
  // The server takes the session back on UDP from this endpoint; the key goes
  // unenciphered, for the server must read it.
  SockAddr server = connection.address();
  // Same host as the TCP link, but with the UDP port the server named in its reply.
  server.port(Int(reply.udpPort));
  File f;
  f.writeMem();
  netCodec::writeSessionDatagram(f, publicAddress, reply.key);
  f.pos(0);
  udp.send(server, f);
  // Filled in before the login can be sent, as the answer to an accepted login carries this
  // address.
  lanAddress.setLocal(publicAddress.port());
  // A login already pending goes out in the next update, since the current one is still in its
  // Online branch.
  _state = AwaitLogin;
}

void netClientClass::onLoginReply(File& m) {
  netCodec::loginReply reply;
  reply.read(m);
  switch (reply.result) {
    case netCodec::loginReply::UnknownName:
    case netCodec::loginReply::WrongPassword:
      // What was refused and what to do about it, not the bare verdict.
      if (hooks.warning)
        hooks.warning(reply.result == netCodec::loginReply::UnknownName ? UnknownNameText : WrongPasswordText, u"Error");
      if (hooks.loginWindow) hooks.loginWindow();
      _state = AwaitLogin;
      break;
    case netCodec::loginReply::Accepted: {
      File f;
      f.writeMem();
      // Acceptance only leads to this request; the world is entered when msgEnterWorld arrives and
      // onEnterWorld runs.
      netCodec::writeEnterWorld(f, &lanAddress);
      send(f);
      _state = Online;
    } break;
    case netCodec::loginReply::Kicked:
      if (hooks.error)
        hooks.error(Str("You have been kicked from the server. We welcome you back in ") + reply.hours + "hour(s)");
      // Since update does nothing in Idle, no reconnect follows even if the server then drops the
      // link.
      _state = Idle;  // the link stays open, unread
      break;
    case netCodec::loginReply::Banned:
      if (hooks.error) hooks.error(u"You are banned for life. Go away.");
      _state = Idle;
      break;
    case netCodec::loginReply::NoAvatar:
      if (hooks.avatarCreationState) hooks.avatarCreationState(0.5f);
      // The link must go on being read during avatar creation, or the name-taken and world-entry
      // messages would not arrive.
      _state = Online;
      break;
  }
}

void netClientClass::onEnterWorld(File& m) {
  // Has to consume exactly the avatar's record, because the hour follows directly after it.
  character.read(m);
  Flt hour;
  m.get(hour);
  if (hooks.hourOfDay) hooks.hourOfDay(hour);
  // The player enters the game's own world, whatever the record named. A
  // network world loads from any folder (one without settings has the
  // default area size), so the look-up always finds it.
  Net::World* world = Worlds.get(assetIds::world.asFileName()(), nullptr, false);
  // Replaces only the world; the position read from the record is passed back in. This comes
  // before the state change, so the in-world state starts with the world set.
  character.setWorld(world, character.pos());
  if (hooks.inWorldState) hooks.inWorldState(0.5f);
}

void netClientClass::onAccountReply(File& m) {
  using Window = netClientHooks::AccountWindow;
  struct Reply {
    Byte result;
    CChar* header;
    CChar* message;
    Window window;
  };
  static const Reply replies[] = {
      {1, u"Error", u"This login ID is already in use.", netClientHooks::Register},
      {2, u"Error", u"This email is already in use.", netClientHooks::Register},
      {3, u"Success", u"Your account is ready.", netClientHooks::Register},
      {4, u"Error", u"An unknown error occured. Please try again.", netClientHooks::Register},
      {6, u"Error", u"This login ID does not exist.", netClientHooks::ChangePassword},
      {7, u"Error", u"Your current password is not correct", netClientHooks::ChangePassword},
      {8, u"Error", u"An unknown error occured. Please try again.", netClientHooks::ChangePassword},
      {9, u"Success", u"Your password is changed.", netClientHooks::ChangePassword},
      {11, u"Email Sent", u"Do not close this application while retrieving your security code.", netClientHooks::Recover},
      {12, u"Error", u"No account was found with this email address.", netClientHooks::Recover},
      {14, u"Error", u"This login ID is not linked to the the email address used above.", netClientHooks::Recover},
      {15, u"Error", u"The Security code is not correct.", netClientHooks::Recover},
      {16, u"Error", u"An unknown error occured. Please try again.", netClientHooks::Recover},
      {17, u"Success", u"Your password is changed.", netClientHooks::Recover},
  };
  Byte result = m.getByte();
  // A code without a row, such as 5, shows nothing and opens no window.
  for (const Reply& r : replies)
    if (r.result == result) {
      if (hooks.warning) hooks.warning(r.message, r.header);
      // The window gets the raw code as well, so it can tell outcomes apart: 7 and 9 both go to
      // ChangePassword, the first as a refusal, the second as a success.
      if (hooks.accountWindow) hooks.accountWindow(r.window, result);
    }
}
