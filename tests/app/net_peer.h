#pragma once
// The far end of the engine's links in tests, benchmarks and fuzz targets:
// a listening TCP socket on loopback (127.0.0.1 or ::1, a port the system
// picks) that accepts one client at a time (`Peer`), or a client that
// connects to an engine socket that listens (`Caller`), both speaking the
// link's wire format with plain POSIX calls, so that the engine's side is
// checked against an independent implementation. Every blocking call has a
// time limit, so a broken far end fails the test instead of hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sock_addr.h"
#include "sign_wait.h"
#include "core/cipher.h"

namespace ZR::Test {

using Bytes = std::vector<Byte>;

// The length prefix of the wire: 7 bits per byte, low group first.
inline Bytes Prefix(UInt n) {
  Bytes b;
  while (n >= 0x80) {
    b.push_back(Byte(n | 0x80));
    n >>= 7;
  }
  b.push_back(Byte(n));
  return b;
}

inline Bytes Pattern(Int n, Int seed = 1) {
  Bytes b = Bytes(size_t(n));
  for (Int i = 0; i < n; i++) b[size_t(i)] = Byte(i * 31 + seed * 7 + (i >> 8));
  return b;
}

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A socket that nobody listens on: bound, so that no one else takes its
// port while the test runs, and a connect to it is refused.
struct ClosedPort {
  int fd = -1;
  Int port = 0;
  explicit ClosedPort(Bool v6) {
    fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    sockaddr_storage s{};
    socklen_t len = Loopback(v6, s);
    bind(fd, reinterpret_cast<sockaddr*>(&s), len);
    getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len);
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(s).sin6_port : reinterpret_cast<sockaddr_in&>(s).sin_port);
  }
  ~ClosedPort() { close(fd); }

  static socklen_t Loopback(Bool v6, sockaddr_storage& s) {
    std::memset(&s, 0, sizeof(s));
    if (v6) {
      auto& a = reinterpret_cast<sockaddr_in6&>(s);
      a.sin6_family = AF_INET6;
      a.sin6_addr = in6addr_loopback;
      return sizeof(a);
    }
    auto& a = reinterpret_cast<sockaddr_in&>(s);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof(a);
  }
};

// The wire format over one connected socket: plain and enciphered writes,
// reads with a time limit, the greeting and the shared key.
class Wire {
 public:
  static constexpr int TimeoutMs = SignWaitMs;

  Cipher1 cipher;     // own half key, then the shared key
  UInt send_pos = 0;  // stream positions after the greeting
  UInt recv_pos = 0;

  Wire() = default;
  ~Wire() { closeClient(); }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  // reset: closed with a reset, so that no closed connection lingers in
  // the kernel (a fuzzer opens millions).
  void closeClient(Bool reset = false) {
    if (_fd < 0) return;
    if (reset) {
      linger now{1, 0};
      setsockopt(_fd, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
    }
    close(_fd);
    _fd = -1;
  }
  int fd() const { return _fd; }

  Bool write(const Bytes& b) {
    size_t done = 0;
    while (done < b.size()) {
      ssize_t n = ::send(_fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // Exactly n bytes, or what came before the time limit or the close.
  Bytes read(size_t n, int timeout_ms = TimeoutMs) {
    Bytes b(n);
    size_t done = 0;
    while (done < n) {
      pollfd p{_fd, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) != 1) break;
      ssize_t got = ::recv(_fd, b.data() + done, n - done, 0);
      if (got <= 0) break;
      done += size_t(got);
    }
    b.resize(done);
    return b;
  }
  // Up to n bytes that are there now.
  Bytes readSome(size_t n) {
    Bytes b(n);
    ssize_t got = ::recv(_fd, b.data(), n, MSG_DONTWAIT);
    b.resize(got > 0 ? size_t(got) : 0);
    return b;
  }
  // True when the far end closed (nothing more will come); a close with
  // unread bytes on its side arrives as a reset.
  Bool closedByClient(int timeout_ms = TimeoutMs) {
    pollfd p{_fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return false;
    Byte b;
    return ::recv(_fd, &b, 1, MSG_PEEK) <= 0;
  }

  // The greeting as this end sends it; the defaults make a proper one.
  Bytes greeting(Byte reject = 0, Int key_bytes = 32, const char* magic = "ZRNC") const {
    Bytes b = Prefix(UInt(5 + key_bytes));
    size_t at = b.size();
    b.resize(at + 5 + size_t(key_bytes));
    std::memcpy(&b[at], magic, 4);
    b[at + 4] = reject;
    for (Int i = 0; i < key_bytes; i++) b[at + 5 + size_t(i)] = i < 32 ? cipher.key()[i] : Byte(i);
    return b;
  }
  // Reads the far end's greeting, sends a proper one and combines the keys.
  // Returns the far end's greeting as read.
  Bytes greet() {
    Bytes other = read(38);
    if (other.size() != 38) return other;
    write(greeting());
    combine(other);
    return other;
  }
  void combine(const Bytes& other_greeting) {
    for (Int i = 0; i < 32; i++) cipher.key()[i] ^= other_greeting[size_t(6 + i)];
  }

  Bytes encipher(Bytes b) {
    cipher.encrypt(b.data(), b.data(), Int(b.size()), Int(send_pos & 15));
    send_pos += UInt(b.size());
    return b;
  }
  Bytes decipher(Bytes b) {
    cipher.decrypt(b.data(), b.data(), Int(b.size()), Int(recv_pos & 15));
    recv_pos += UInt(b.size());
    return b;
  }
  // One framed, enciphered message.
  Bool sendMessage(const Bytes& payload) { return write(encipher(Cat(Prefix(UInt(payload.size())), payload))); }
  // The next framed message, deciphered; empty when none came in time.
  // Zero-length frames are skipped.
  Bytes readMessage(int timeout_ms = TimeoutMs) {
    for (;;) {
      UInt n = 0;
      for (Int shift = 0;; shift += 7) {
        Bytes b = read(1, timeout_ms);
        if (b.empty()) return {};
        Byte v = decipher(b)[0];
        n |= UInt(v & 0x7F) << shift;
        if (!(v & 0x80)) break;
      }
      if (!n) continue;
      Bytes payload = read(n, timeout_ms);
      if (payload.size() != n) return {};
      return decipher(payload);
    }
  }

 protected:
  int _fd = -1;

  void fresh() {
    closeClient();
    cipher.randomize();
    send_pos = recv_pos = 0;
  }
};

// The listening end: accepts one client at a time.
class Peer : public Wire {
 public:
  // receive_buffer > 0 makes the accepted socket's receive buffer that small.
  explicit Peer(Bool v6, int receive_buffer = 0) : _v6(v6) {
    _listen = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) setsockopt(_listen, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
    sockaddr_storage s;
    socklen_t len = ClosedPort::Loopback(v6, s);
    bind(_listen, reinterpret_cast<sockaddr*>(&s), len);
    listen(_listen, 4);
    getsockname(_listen, reinterpret_cast<sockaddr*>(&s), &len);
    _port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(s).sin6_port : reinterpret_cast<sockaddr_in&>(s).sin_port);
  }
  ~Peer() { close(_listen); }

  // The address a client connects to: mapped 127.0.0.1 or ::1.
  SockAddr address() const {
    SockAddr a;
    a.fromText(((_v6 ? "[::1]:" : "127.0.0.1:") + std::to_string(_port)).c_str());
    return a;
  }

  // The next client, with a new half key and the positions from 0.
  Bool accept() {
    fresh();
    pollfd p{_listen, POLLIN, 0};
    if (poll(&p, 1, TimeoutMs) != 1) return false;
    _fd = ::accept(_listen, nullptr, nullptr);
    return _fd >= 0;
  }
  Int port() const { return _port; }

 private:
  Bool _v6;
  int _listen = -1;
  Int _port = 0;
};

// The connecting end: a plain client of a listening engine socket.
class Caller : public Wire {
 public:
  // Connects to 127.0.0.1 or ::1 at port, with a new half key and the
  // positions from 0; false when nobody takes the connection in time.
  Bool connect(Bool v6, Int port) {
    fresh();
    _fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    sockaddr_storage s;
    socklen_t len = ClosedPort::Loopback(v6, s);
    if (v6) reinterpret_cast<sockaddr_in6&>(s).sin6_port = htons(uint16_t(port));
    else reinterpret_cast<sockaddr_in&>(s).sin_port = htons(uint16_t(port));
    return ::connect(_fd, reinterpret_cast<sockaddr*>(&s), len) == 0;
  }
  // The local port of the connection.
  Int localPort() const {
    sockaddr_storage s;
    socklen_t len = sizeof(s);
    getsockname(_fd, reinterpret_cast<sockaddr*>(&s), &len);
    return ntohs(s.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(s).sin6_port
                                         : reinterpret_cast<sockaddr_in&>(s).sin_port);
  }
};

} // namespace ZR::Test
