#pragma once
// Connection: one end of a message link over TCP. The client's end connects
// without blocking, the local world server's end accepts; both swap a
// greeting with the peer in which each side gives half of a shared key, and then carries messages framed by a variable-length
// byte count, every byte after the greeting enciphered at its position in the
// stream of its direction. The owner polls `receive` (each true leaves one
// whole message in `message()`, at position 0) and writes with `send`.
//
// Wire format, the same in both directions:
//
//   greeting, plain, 38 bytes:
//     0      37, the length prefix of what follows
//     1-4    "ZRNC"
//     5      reject flag: 0 accepted; the client always sends 0, a server
//            refusing the client sends 1
//     6-37   the sender's half key: 16 add-table bytes, then 16 XOR-table bytes
//   shared key K = own half XOR peer half, used for both directions
//   then messages: a length prefix (7 bits per byte, low group first, bit 7
//     set on all but the last, at most 5 bytes and 32 bits), then that many
//     payload bytes; a length of 0 carries nothing and is skipped
//   every byte after the greeting: Cipher1 with K at the count of bytes of
//     that direction since the greeting (the first is at 0)
//
// The cipher is an obfuscation of the stream, not encryption: its key
// halves cross the link in the clear, so nothing secret may rely on it.
//
// A peer can not make the client hold more than `max_message_size` bytes: a
// larger length prefix, one longer than 5 bytes or above 32 bits, or a
// greeting of another length ends the link, checked from the length prefix
// before any of the body is read (`refusedLength` keeps what was announced).
// Every failure ends the link silently in state None (Rejected for a
// refused greeting); the owner reads the state. An accepting end that
// serves many peers reads `frameAge` (a peer that stalls mid-frame) and
// `queued` (a peer that does not read) to bound what each may cost it.
// One thread owns a Connection and makes every call.

#include <memory>

#include "app/socket.h"
#include "core/cipher.h"
#include "core/file.h"

namespace ZR {

enum class ConnectionState : Byte {
  None,        // no socket
  Connecting,  // TCP connect under way
  Greeting,    // own greeting sent, the peer's not yet accepted
  Rejected,    // the peer refused this client; socket closed
  Connected,   // keys combined; messages flow, enciphered
};

class Connection {
 public:
  static constexpr UInt DefaultMaxMessageSize = 64u << 20;

  UInt max_message_size = DefaultMaxMessageSize;  // a larger incoming message ends the link

  Connection();
  ~Connection();  // disconnects
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Starts a new connection and returns at once, in state Connecting,
  // Greeting (connected at once, own greeting sent) or None.
  void connect(const SockAddr& addr);
  // The accepting end: takes the next connection waiting on listener (a
  // listening socket) and greets it at once, as the connecting end does, in
  // state Greeting. A non-zero reject refuses the peer in the greeting
  // instead: the link then carries nothing (state Rejected) but keeps its
  // socket until disconnect, so that the peer reads the refusal before it
  // sees the link close. False, in state None, when no connection waits or
  // the greeting could not be sent.
  Bool accept(Socket& listener, Byte reject = 0);
  // One non-waiting attempt to push out what is queued when Connected, then
  // the socket is closed and the state is None.
  void disconnect();
  // Drives the link and reads at most one message: true exactly when a
  // whole message now lies in message(). Waits up to timeout_ms in all
  // (0 or less only looks); what was read of an unfinished message stays
  // for the next call. One read of the socket may bring several messages:
  // call again until false before waiting on the socket, as the ones after
  // a true wait in the link, not in the socket.
  Bool receive(Int timeout_ms);
  // Queues one message of size bytes (negative: the rest of f) and, with
  // flush, sends it out waiting as needed. 0 bytes: true, nothing sent.
  // False when not Connected, or when f holds fewer than size bytes.
  Bool send(File& f, Int size = -1, Bool flush = true);
  Bool send(CPtr data, Int size, Bool flush = true);
  // Sends what is queued: wait_ms < 0 waits up to 15 s whenever the socket
  // is full, 0 only tries, > 0 waits once. False when bytes stay queued
  // (the link stays up) or the link failed.
  Bool flush(Int wait_ms);
  // Milliseconds since the connect began; 0 in state None.
  Int connectingTime() const;

  ConnectionState state() const { return _state; }
  File& message() { return _receive; }  // the message received last
  Socket& socket() { return _socket; }  // for socket options (TCP_NODELAY)
  const SockAddr& address() const { return _address; }  // the peer's
  // Milliseconds since the first byte of a message that is not yet whole
  // came in; 0 between messages.
  Int frameAge() const;
  Long queued() const { return _send.left(); }  // bytes waiting to go out
  Long writes() const { return _writes; }        // socket writes of messages since the connect or accept (not the greeting)
  // The length prefix above max_message_size that ended the link; 0 when
  // none did.
  UInt refusedLength() const { return _refused_length; }
  UInt receivePosition() const { return _receive_pos; }  // stream position of the next byte in
  UInt sendPosition() const { return _send_pos; }        // stream position of the next byte out

 private:
  static constexpr Byte LengthComplete = 255;  // in _length_bytes: the payload is pending

  File _receive;
  ConnectionState _state = ConnectionState::None;
  Byte _length_bytes = 0;  // bytes of the current length prefix read so far
  // Stream positions wrap after 4 GB; the cipher uses only their low 4 bits.
  UInt _receive_pos = 0;
  UInt _send_pos = 0;
  UInt _pending = 0;       // payload bytes still to read (while reading a prefix: its value so far)
  UInt _connect_time = 0;  // engine clock, ms
  UInt _frame_time = 0;    // engine clock, ms: the first byte of the message under way came in
  UInt _ahead_time = 0;    // engine clock, ms: the last read of the socket into _ahead
  UInt _refused_length = 0;
  Long _writes = 0;
  File _send;              // queued bytes, plain; enciphered on their way to the socket
  // Bytes read from the socket ahead of the framing, as they came (the
  // cipher is undone as they are taken): one read serves many small
  // messages. Empty whenever receive returns false on a live link, so that
  // waiting on the socket stays right.
  std::unique_ptr<Byte[]> _ahead;
  Int _ahead_at = 0, _ahead_end = 0;
  Socket _socket;
  SockAddr _address;
  Cipher1 _cipher;         // own half key, then the shared key

  struct Source;

  Bool post(Source src, Int size, Bool flush);  // one message, sent at once when nothing is queued
  void queue(Source& src, Int n, Byte* buffer);
  void compact();  // drops the bytes sent from the front of the queue
  Bool greet(Byte reject = 0);  // TCP is up: send the greeting
  void close();   // state None, socket closed, Files released; positions kept
  Bool fail();    // a failed link: close, false
  Bool readGreeting();  // the peer's greeting lies in _receive
};

} // namespace ZR
