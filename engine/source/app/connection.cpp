#include "app/connection.h"

#include <cstring>
#include <vector>

#include "core/time.h"

namespace ZR {

static constexpr Byte Magic[4] = {'Z', 'R', 'N', 'C'};
static constexpr UInt GreetingLength = 37;  // magic, reject flag, half key
static constexpr Int KeySize = 32;
static constexpr Int ReadAhead = 16384;  // what one read of the socket takes at most
static constexpr Int WritePiece = 65 * 1024;
static constexpr Int FlushWaitMs = 15000;  // a blocking flush waits this long for room, per pass
// The message Files keep their first block when emptied; one that holds a
// whole message of the usual sizes spares an allocation per block for every
// message received.
static constexpr Int FileBlock = 65536;

static_assert(sizeof(Cipher1) - sizeof(void*) == KeySize, "the half key is the cipher's key block");

static Int CipherOffset(UInt position) { return Int(position & 15); }

Connection::Connection() {}

Connection::~Connection() { disconnect(); }

void Connection::close() {
  _state = ConnectionState::None;
  _length_bytes = 0;
  _connect_time = 0;
  _pending = 0;
  _ahead_at = _ahead_end = 0;
  _socket.del();
  _receive.del();
  _send.del();
}

Bool Connection::fail() {
  close();
  return false;
}

void Connection::disconnect() {
  if (_state == ConnectionState::Connected) flush(0);
  close();
}

Int Connection::connectingTime() const {
  return _state == ConnectionState::None ? 0 : Int(Time.curTimeMs() - _connect_time);
}

Int Connection::frameAge() const {
  return _length_bytes && _state != ConnectionState::None ? Int(Time.curTimeMs() - _frame_time) : 0;
}

/******************************************************************************/
// Connecting and the greeting.

void Connection::connect(const SockAddr& addr) {
  disconnect();
  _send_pos = _receive_pos = 0;
  _writes = 0;
  _refused_length = 0;
  if (!_socket.createTcp(addr)) return;
  _socket.block(false);
  _address = addr;
  _connect_time = Time.curTimeMs();
  switch (_socket.connect(addr, 0)) {
    case 1: greet(); break;
    case 2: _state = ConnectionState::Connecting; break;
    default: close(); break;
  }
}

Bool Connection::accept(Socket& listener, Byte reject) {
  disconnect();
  _send_pos = _receive_pos = 0;
  _writes = 0;
  _refused_length = 0;
  if (!listener.accept(_socket, _address)) return false;
  _connect_time = Time.curTimeMs();
  if (!greet(reject)) return false;
  if (reject) _state = ConnectionState::Rejected;
  return true;
}

Bool Connection::greet(Byte reject) {
  _receive.writeMem(FileBlock);
  _send.writeMem(FileBlock);
  _cipher.randomize();
  _send.putByte(Byte(GreetingLength));
  _send.put(Magic, 4);
  _send.putByte(reject);
  _send.put(_cipher.key(), KeySize);
  _send.pos(0);
  // Not Connected yet, so the greeting leaves plain and the positions stay 0.
  _state = ConnectionState::Greeting;
  if (flush(-1)) return true;
  close();
  return false;
}

Bool Connection::readGreeting() {
  Byte magic[4];
  _receive.get(magic, 4);
  if (std::memcmp(magic, Magic, 4)) return fail();
  if (_receive.getByte()) {
    close();
    _state = ConnectionState::Rejected;
    return false;
  }
  if (_receive.left() != KeySize) return fail();
  Byte key[KeySize];
  _receive.get(key, KeySize);
  for (Int i = 0; i < KeySize; i++) _cipher.key()[i] ^= key[i];
  _state = ConnectionState::Connected;
  _receive.reset();
  return true;
}

/******************************************************************************/
// Receiving.

Bool Connection::receive(Int timeout_ms) {
  // Every wait of the call shares one deadline; the first may take all of it.
  // A call that only looks reads no clock for it: the client looks once per
  // message, several thousand times a frame when a burst came in.
  const UInt start = timeout_ms > 0 ? Time.curTimeMs() : 0;
  Bool first_wait = true;
  auto wait_ms = [&]() -> Int {
    if (timeout_ms <= 0) return 0;
    if (first_wait) {
      first_wait = false;
      return timeout_ms;
    }
    UInt spent = Time.curTimeMs() - start;
    return spent >= UInt(timeout_ms) ? 0 : Int(UInt(timeout_ms) - spent);
  };
  // Bytes in the read-ahead: what is left there, else one read of the
  // non-blocking socket into it, waiting only when nothing is there yet. 1
  // when bytes wait there, the socket's result when it failed or ended, or
  // Nothing when nothing came in time (what was read so far stays for the
  // next call). The clock is read once per read of the socket, however
  // many messages it brings.
  constexpr Int Nothing = -2;
  auto fill = [&]() -> Int {
    if (_ahead_at < _ahead_end) return 1;
    if (!_ahead) _ahead.reset(new Byte[ReadAhead]);
    Int got = _socket.receive(_ahead.get(), ReadAhead);
    if (got < 0 && SysNet::LastError() == SysNet::Error::WouldBlock) {
      Int ms = wait_ms();
      if (ms <= 0 || !_socket.waitRead(ms)) return Nothing;
      got = _socket.receive(_ahead.get(), ReadAhead);
    }
    if (got <= 0) return got;
    _ahead_at = 0;
    _ahead_end = got;
    _ahead_time = Time.curTimeMs();
    return 1;
  };

  switch (_state) {
    case ConnectionState::None:
    case ConnectionState::Rejected:
      return false;
    case ConnectionState::Connecting:
      // A failed connect makes the socket ready as well; its pending error tells.
      if (!_socket.wait(wait_ms())) return _socket.hasError() ? fail() : false;
      if (_socket.hasError()) return fail();
      if (!greet()) return false;
      break;
    default:
      break;
  }

  for (;;) {
    // The length prefix, one byte per call of the socket.
    while (_length_bytes != LengthComplete) {
      Int got = fill();
      if (got == Nothing) return false;
      if (got != 1) return fail();
      Byte b = _ahead[_ahead_at++];
      if (!_length_bytes) _frame_time = _ahead_time;  // when the read that brought its first byte was made
      if (_state == ConnectionState::Connected) _cipher.decrypt(&b, &b, 1, CipherOffset(_receive_pos++));
      // The fifth byte may carry only the top 4 bits of 32, and no sixth may follow.
      if (_length_bytes == 4 && (b & 0xF0)) return fail();
      _pending |= UInt(b & 0x7F) << (7 * _length_bytes);
      _length_bytes++;
      if (b & 0x80) continue;

      _receive.reset();
      if (_state == ConnectionState::Greeting && _pending != GreetingLength) return fail();
      if (!_pending) {
        _length_bytes = 0;  // an empty message: read the next prefix
        continue;
      }
      if (_pending > max_message_size) {
        _refused_length = _pending;
        return fail();
      }
      _length_bytes = LengthComplete;
    }

    // The payload: deciphered where the read-ahead holds it, then copied
    // once into the message.
    while (_pending) {
      Int got = fill();
      if (got == Nothing) return false;
      if (got != 1) return fail();
      Int take = Int(Min(_pending, UInt(_ahead_end - _ahead_at)));
      Byte* bytes = _ahead.get() + _ahead_at;
      _ahead_at += take;
      if (_state == ConnectionState::Connected) {
        _cipher.decrypt(bytes, bytes, take, CipherOffset(_receive_pos));
        _receive_pos += UInt(take);
      }
      _receive.put(bytes, take);
      _pending -= UInt(take);
    }

    _length_bytes = 0;
    _receive.pos(0);
    if (_state == ConnectionState::Connected) return true;
    if (!readGreeting()) return false;  // then read the first message within the same deadline
  }
}

/******************************************************************************/
// Sending.

// Where a message's payload comes from: the rest of a File, or memory.
struct Connection::Source {
  File* file;
  const Byte* data;

  void take(Byte* to, Int n) {
    if (file) {
      file->get(to, n);
    } else {
      std::memcpy(to, data, size_t(n));
      data += n;
    }
  }
};

Bool Connection::send(File& f, Int size, Bool flush) {
  if (size < 0) size = (f.left() <= 0x7FFFFFFF) ? Int(Max<Long>(f.left(), 0)) : -1;
  if (size == 0) return true;
  // A message shorter than its length prefix would break the framing of
  // every message after it.
  if (_state != ConnectionState::Connected || size < 0 || f.left() < size) return false;
  return post(Source{&f, nullptr}, size, flush);
}

Bool Connection::send(CPtr data, Int size, Bool flush) {
  if (size == 0) return true;
  if (_state != ConnectionState::Connected || size < 0) return false;
  return post(Source{nullptr, static_cast<const Byte*>(data)}, size, flush);
}

// Appends n payload bytes of src to the queue: memory at once, a File in
// pieces through the buffer.
void Connection::queue(Source& src, Int n, Byte* buffer) {
  if (!src.file) {
    _send.put(src.data, n);
    src.data += n;
    return;
  }
  for (Int left = n; left > 0;) {
    Int piece = Min(left, WritePiece);
    src.take(buffer, piece);
    _send.put(buffer, piece);
    left -= piece;
  }
}

// A queue that never empties (a peer that reads about as fast as it is
// written to) would keep every byte it ever sent: once the sent part
// outgrows what waits, what waits moves to the front.
void Connection::compact() {
  Long left = _send.left();
  if (_send.pos() < FileBlock || _send.pos() < left) return;
  std::vector<Byte> rest(size_t(left), 0);
  _send.get(rest.data(), Int(left));
  _send.reset();
  _send.put(rest.data(), Int(left));
  _send.pos(0);
}

Bool Connection::post(Source src, Int size, Bool flush) {
  Byte buffer[WritePiece];
  if (!flush || _send.pos() < _send.size()) {  // behind what is queued
    if (_send.pos() >= _send.size()) _send.reset(0);
    else compact();
    Long at = _send.pos();
    _send.pos(_send.size());
    _send.putVarUInt(UInt(size));
    queue(src, size, buffer);
    _send.pos(at);
    return flush ? this->flush(-1) : true;
  }

  // Nothing is queued: the message goes from its source straight into the
  // write buffer and is enciphered there; only what the socket does not
  // take waits in the queue, plain, for flush.
  Byte prefix[5];
  Int prefix_size = 0;
  for (UInt v = UInt(size);; v >>= 7) {
    prefix[prefix_size++] = Byte(v >= 0x80 ? (v | 0x80) : v);
    if (v < 0x80) break;
  }
  Long total = prefix_size + Long(size), taken = 0;
  while (taken < total) {
    Int n = Int(Min<Long>(total - taken, WritePiece)), k = 0;
    for (; taken + k < prefix_size; k++) buffer[k] = prefix[taken + k];
    src.take(buffer + k, n - k);
    taken += n;
    _cipher.encrypt(buffer, buffer, n, CipherOffset(_send_pos));
    Int sent = _socket.send(buffer, n);
    _writes++;
    if (sent < 0 || sent > n) sent = 0;
    _send_pos += UInt(sent);
    if (sent == n) continue;
    if (sent == 0 && SysNet::LastError() != SysNet::Error::WouldBlock) return fail();
    _cipher.decrypt(buffer + sent, buffer + sent, n - sent, CipherOffset(_send_pos));
    _send.reset();
    _send.put(buffer + sent, n - sent);
    queue(src, Int(total - taken), buffer);
    _send.pos(0);
    return this->flush(-1);
  }
  return true;
}

Bool Connection::flush(Int wait_ms) {
  for (;;) {
    // An emptied queue keeps one block: a burst to a slow reader does not
    // pin its peak for the life of the link.
    if (_send.pos() >= _send.size()) {
      _send.reset(0);
      return true;
    }
    // A flush that only tries goes straight to the write: a full socket
    // answers it as a wait would, without a system call more per flush.
    if (wait_ms && !_socket.waitWrite(wait_ms < 0 ? FlushWaitMs : wait_ms)) return false;
    if (wait_ms > 0) wait_ms = 0;  // only the first pass waits; a blocking flush waits at every pass

    Byte buffer[WritePiece];
    Int n = Int(Min<Long>(_send.left(), WritePiece));
    if (!_send.get(buffer, n)) return fail();
    Bool enciphered = _state == ConnectionState::Connected;
    if (enciphered) _cipher.encrypt(buffer, buffer, n, CipherOffset(_send_pos));
    Int sent = _socket.send(buffer, n);
    if (enciphered) _writes++;
    if (sent < 0 || sent > n) sent = 0;
    if (enciphered) _send_pos += UInt(sent);
    if (sent == n) continue;
    // The unsent bytes are taken again from the plain queue and enciphered
    // anew at the position they will then have.
    _send.pos(_send.pos() - (n - sent));
    if (sent > 0) continue;
    if (SysNet::LastError() == SysNet::Error::WouldBlock) {
      if (wait_ms < 0) continue;
      return false;
    }
    return fail();
  }
}

} // namespace ZR
