// The world-server link's receiving against a plain reader of the same bytes
// (bench/pair.h, wall clock: both sides make system calls): 10,000 small
// messages wait in the socket when the frame begins, and one frame reads
// them all.
//
//   ours  netClient::receive: the connection's framed, deciphered reads, each
//         message's layout check and its dispatch by id into the handler table
//   peer  a raw socket pair read as the connection reads its socket: one
//         recv of up to 16 KB whenever what was read is used up, each
//         length prefix and message taken from those bytes, the core cipher
//         over both, and a switch on the first byte
//
// Both sides make the same system calls (a read per 16 KB), so the pair
// weighs the framing, the layout check and the dispatch against a plain
// loop, not two ways of using the kernel.
//
// The message is the smallest of the server's with a fixed layout that the
// handler table takes: blueprint visibility, 44 and four flag bytes.

#include <benchmark/benchmark.h>

#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/net_peer.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "pair.h"

namespace {

using namespace ZR;
using namespace ZR::Test;

constexpr Int Messages = 10000;
Long Flags = 0;  // what the handlers saw, so that nothing is optimised away

void BigBuffers(int fd) {
  int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
}

// Until done() or 10 s have passed (a busy machine may take its time to
// connect or to move the bytes): true when done.
template <typename Done> bool Within10s(Done done) {
  const auto end = Bench::Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Bench::Clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// Waits (untimed) until the socket holds size bytes: the frame begins with
// everything there, on both sides.
void AllThere(int fd, size_t size) {
  Within10s([&] {
    int ready = 0;
    return ioctl(fd, FIONREAD, &ready) == 0 && size_t(ready) >= size;
  });
}

Long Handled = 0;  // messages our side's handler saw
void OnVisibility(File& m) {
  Byte b[4];
  m.get(b, 4);
  Flags += b[0] + b[1] + b[2] + b[3];
  Handled++;
}

void BM_NetClientReceive(benchmark::State& state) {
  Flags = 0;
  Handled = 0;
  Peer server{false}, raw_server{false};
  netClientClass link;
  link.handlers[msgBlueprintVisibility] = OnVisibility;
  link.setServer(false, Str("127.0.0.1:") + server.port());
  link.start();
  link.update();
  server.accept();
  // The link greets once its connect is through; then the server's greeting
  // takes it online, and it sends its version.
  const bool online = Within10s([&] {
    link.update();
    return link.connection.state() == ConnectionState::Greeting;
  }) && server.greet().size() == 38 && Within10s([&] {
    link.update();
    return link.state() == netClientClass::Online;
  });
  if (!online) {
    state.SkipWithError("the link did not come online");
    return;
  }
  server.readMessage();  // the version
  BigBuffers(link.connection.socket().handle);
  BigBuffers(server.fd());

  int raw = socket(AF_INET, SOCK_STREAM, 0);
  BigBuffers(raw);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(UShort(raw_server.port()));
  connect(raw, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  raw_server.accept();
  BigBuffers(raw_server.fd());
  if (!link.isConnected() || raw_server.fd() < 0) {
    state.SkipWithError("no loopback link");
    close(raw);
    return;
  }

  Bytes frame;
  for (Int i = 0; i < Messages; i++) {
    Bytes m = {1, msgBlueprintVisibility, Byte(i & 1), 0, 1, 0};
    m[0] = Byte(m.size() - 1);
    frame.insert(frame.end(), m.begin(), m.end());
  }
  // The plain reader's cipher: the same key, its own stream positions.
  Cipher1 raw_key = server.cipher;
  UInt raw_send = 0, raw_receive = 0;
  Long peer_flags = 0, peer_handled = 0;
  std::vector<Byte> ahead(16384);  // the connection's read-ahead
  Int ahead_at = 0, ahead_end = 0;

  Bench::Pair(
      state, Messages,
      [&] {
        server.write(server.encipher(frame));
        AllThere(link.connection.socket().handle, frame.size());
        Bench::Stopwatch watch;
        link.receive();
        return watch.seconds();
      },
      [&] {
        Bytes b = frame;
        raw_key.encrypt(b.data(), b.data(), Int(b.size()), Int(raw_send & 15));
        raw_send += UInt(b.size());
        raw_server.write(b);
        AllThere(raw, frame.size());
        Bench::Stopwatch watch;
        // Up to n bytes into to, from what was read ahead or one more recv.
        auto take = [&](Byte* to, Int n) {
          Int got = 0;
          while (got < n) {
            if (ahead_at == ahead_end) {
              ssize_t r = recv(raw, ahead.data(), ahead.size(), 0);
              if (r <= 0) return got;
              ahead_at = 0;
              ahead_end = Int(r);
            }
            Int piece = Min(n - got, ahead_end - ahead_at);
            std::memcpy(to + got, ahead.data() + ahead_at, size_t(piece));
            ahead_at += piece;
            got += piece;
          }
          return got;
        };
        Byte message[256];
        for (Int i = 0; i < Messages; i++) {
          Byte n;
          if (take(&n, 1) != 1) break;
          raw_key.decrypt(&n, &n, 1, Int(raw_receive++ & 15));
          if (take(message, n) != n) break;
          raw_key.decrypt(message, message, n, Int(raw_receive & 15));
          raw_receive += n;
          switch (message[0]) {
            case msgBlueprintVisibility:
              peer_flags += message[1] + message[2] + message[3] + message[4];
              peer_handled++;
              break;
            default: break;
          }
        }
        return watch.seconds();
      });
  if (Flags != peer_flags) {
    const std::string why = "the two sides read different messages: ours handled " + std::to_string(Handled) +
                            " against the peer's " + std::to_string(peer_handled) + ", its link " +
                            (link.isConnected() ? "up" : "closed");
    state.SkipWithError(why.c_str());
  }
  close(raw);
}
ZR_PAIR(BM_NetClientReceive);

} // namespace
