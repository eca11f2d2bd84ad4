#pragma once
// A raw client of the local world server for tests: plain sockets, the core
// cipher and the message bytes as the protocol lays them out, with nothing
// of the server's own codec, so that a layout fault in the server shows.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/net_peer.h"
#include "client/wire_bytes.h"  // U32, F32
#include "core/file.h"

namespace ZR::Test {

// A Str field: the File form both ends share.
inline Bytes StrField(const char16_t* text) {
  File f;
  f.writeMem();
  f.putStr(text);
  f.pos(0);
  Bytes b(size_t(f.size()));
  f.get(b.data(), Int(b.size()));
  return b;
}

// An item's network id: the game's id and four zero bytes.
inline Bytes NetId(UInt game_id) { return Cat(U32(game_id), Bytes{0, 0, 0, 0}); }

// Three Fixed24 values, as the messages carry a position.
inline Bytes At(Flt x, Flt y, Flt z) {
  File f;
  f.writeMem();
  f.putFixed24(x).putFixed24(y).putFixed24(z);
  f.pos(0);
  Bytes b(size_t(f.size()));
  f.get(b.data(), Int(b.size()));
  return b;
}

// A loopback UDP socket: the port a raw client claims in its session.
struct RawUdp {
  int fd = -1;
  Int port = 0;
  RawUdp() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~RawUdp() { close(fd); }
  void sendTo(Int to_port, const Bytes& b) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(to_port));
    sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
};

class RawClient : public Caller {
 public:
  RawUdp udp;
  Bytes key;            // the session key
  Bytes public_address;  // as the server named us: 7 bytes
  Int server_udp_port = 0;
  Bytes unusedDomes;  // the count enter() read (17/3 {u32})

  // Connects and swaps greetings; the server's greeting as it came.
  Bytes open(Int port, Bool v6 = false) {
    if (!connect(v6, port)) return {};
    return greet();
  }
  // The next message that is not a ping (first those enter() read past);
  // empty when none came in time.
  Bytes next(int timeout_ms = TimeoutMs) {
    if (!_early.empty()) {
      Bytes m = std::move(_early.front());
      _early.pop_front();
      return m;
    }
    return nextRead(timeout_ms);
  }
  // Several messages in one write, as a client that pipelines them sends
  // them: the server takes them in one read.
  Bool sendTogether(const std::vector<Bytes>& messages) {
    Bytes framed;
    for (const Bytes& m : messages) framed = Cat(Cat(framed, Prefix(UInt(m.size()))), m);
    return write(encipher(framed));
  }
  Bytes ask(const Bytes& message) {
    sendMessage(message);
    return next();
  }
  // The next message that starts with head (what else comes passes by, the
  // players' comings and goings); empty when none of the next `tries` does.
  Bytes nextStarting(const Bytes& head, Int tries = 50) {
    for (Int i = 0; i < tries; i++) {
      Bytes m = next();
      if (m.size() >= head.size() && std::equal(head.begin(), head.end(), m.begin())) return m;
    }
    return {};
  }

  // Every message up to the server's answer to a question asked now, a
  // group name's check (which changes nothing). The server takes a
  // session's messages in order and sends to a session in order, so this
  // holds all that the client's earlier messages brought, and all that the
  // server sent it before it took the question, with no silence to wait out.
  std::vector<Bytes> upToAnAnswer() {
    const Bytes question = Cat(Bytes{35}, StrField(u"Barrier"));
    sendMessage(question);
    std::vector<Bytes> got;
    for (Bytes m = next(); !m.empty(); m = next()) {
      if (m.size() == question.size() + 1 && std::equal(question.begin(), question.end(), m.begin())) return got;
      got.push_back(std::move(m));
    }
    ADD_FAILURE() << "no answer to the group name's check";
    return got;
  }

  // The steps of the protocol, each checked by its answer.
  Bool version() { return ask(Cat(Bytes{0}, U32(1))) == Bytes{0, 1}; }
  Bool session() {
    Bytes date = {1, 2, 3, 4, 5, 0, 0, 0};
    date = Cat(date, U32(2026));
    Bytes reply = ask(Cat(Cat(Cat(Bytes{1}, F32(1.5f)), date), U32(UInt(udp.port))));
    if (reply.size() != 44 || reply[0] != 1) return false;
    public_address.assign(reply.begin() + 1, reply.begin() + 8);
    server_udp_port = Int(reply[8] | reply[9] << 8);
    key.assign(reply.begin() + 12, reply.end());
    return true;
  }
  Bytes login(const char16_t* name, const char16_t* password) {
    return ask(Cat(Cat(Bytes{3}, StrField(name)), StrField(password)));
  }
  // msgCreateCharacter: the name, size 1, colour (0.5, 0.25, 1).
  Bytes createCharacter(const char16_t* name) {
    return ask(Cat(Cat(Cat(Bytes{5}, StrField(name)), F32(1)), Cat(Cat(F32(0.5f), F32(0.25f)), F32(1))));
  }
  // From a fresh connection into the world with a new open-signup account;
  // the collection that follows the entry is taken too.
  Bool enter(Int port, const char16_t* name) {
    _early.clear();
    if (open(port).size() != 38 || !version() || !session()) return false;
    if (login(name, u"pw") != Bytes{3, 6}) return false;
    next();  // the statistics record
    Bytes world = createCharacter(name);
    Bytes collection = next();
    // Every account is told its unused domes at entry, after what the world
    // holds: read up to it, so that what a test sends next meets nothing
    // still on the way. What came before it (items, introductions, domes)
    // is kept for next(), in order.
    unusedDomes.clear();
    for (Bytes m = nextRead(TimeoutMs); !m.empty(); m = nextRead(TimeoutMs)) {
      if (m.size() >= 2 && m[0] == 17 && m[1] == 3) {
        unusedDomes = m;
        break;
      }
      _early.push_back(std::move(m));
    }
    return !world.empty() && world[0] == 6 && !collection.empty() && collection[0] == 21 && unusedDomes.size() == 6;
  }

 private:
  std::deque<Bytes> _early;  // read by enter() before the unused-dome count

  Bytes nextRead(int timeout_ms) {
    for (;;) {
      Bytes m = readMessage(timeout_ms);
      if (m != Bytes{10}) return m;
    }
  }
};

} // namespace ZR::Test
