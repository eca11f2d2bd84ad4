// The enciphered, framed connection against plain send and recv of the same
// bytes over loopback TCP, in pairs (bench/pair.h, wall clock: both sides
// wait for the kernel): each iteration moves one message through the
// engine's side and the same bytes through a raw socket pair, read or
// written by the same raw code.
//
//   Send     Connection::send (flush) into a raw reader  vs  raw send into the raw reader
//   Receive  a raw writer into Connection::receive       vs  the raw writer into raw recv

#include <benchmark/benchmark.h>

#include <netinet/tcp.h>

#include <vector>

#include "app/connection.h"
#include "app/net_peer.h"
#include "pair.h"

namespace {

using namespace ZR;
using namespace ZR::Test;

void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// A blocking read of exactly size bytes.
void ReadAll(int fd, Byte* data, size_t size) {
  while (size) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return;
    data += n;
    size -= size_t(n);
  }
}

// One engine connection and one raw socket pair over 127.0.0.1; the far
// ends are raw sockets of test peers.
struct Links {
  Peer engine_peer{false}, raw_peer{false};
  Connection engine;
  int raw = -1;  // near end of the raw pair
  Bool ok = false;

  Links() {
    engine.connect(engine_peer.address());
    engine_peer.accept();
    for (Int i = 0; i < 100 && engine.state() == ConnectionState::Connecting; i++) engine.receive(50);
    engine_peer.greet();
    while (engine.state() == ConnectionState::Greeting && engine.socket().waitRead(2000)) engine.receive(0);
    engine.socket().tcpNoDelay(true);
    NoDelay(engine_peer.fd());

    raw = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(UShort(raw_peer.port()));
    connect(raw, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    raw_peer.accept();
    NoDelay(raw);
    NoDelay(raw_peer.fd());
    ok = engine.state() == ConnectionState::Connected && raw_peer.fd() >= 0;
  }
  ~Links() { close(raw); }
};

void BM_ConnectionSend(benchmark::State& state) {
  Int n = Int(state.range(0));
  Links links;
  if (!links.ok) {
    state.SkipWithError("no loopback link");
    return;
  }
  Bytes payload = Pattern(n), framed = Cat(Prefix(UInt(n)), payload), sink(framed.size());
  Bench::Pair(
      state, 1,
      [&] {
        links.engine.send(payload.data(), n);
        ReadAll(links.engine_peer.fd(), sink.data(), sink.size());
      },
      [&] {
        links.raw_peer.write(framed);  // the same bytes, in the raw pair's other direction
        ReadAll(links.raw, sink.data(), sink.size());
      });
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
ZR_PAIR(BM_ConnectionSend)->Arg(100)->Arg(65536);

void BM_ConnectionReceive(benchmark::State& state) {
  Int n = Int(state.range(0));
  Links links;
  if (!links.ok) {
    state.SkipWithError("no loopback link");
    return;
  }
  Bytes framed = Cat(Prefix(UInt(n)), Pattern(n)), sink(framed.size());
  // The far end enciphers at its stream position; the message looks the same
  // at equal positions mod 16, so each form is made once.
  std::vector<Bytes> enciphered;
  for (Int k = 0; k < 16; k++) {
    links.engine_peer.send_pos = UInt(k);
    enciphered.push_back(links.engine_peer.encipher(framed));
  }
  UInt position = 0;
  const Bytes* wire = &enciphered[0];
  Bench::Pair(
      state, 1,
      [&] {
        wire = &enciphered[position & 15];
        links.engine_peer.write(*wire);
        position += UInt(wire->size());
        while (!links.engine.receive(2000) && links.engine.state() == ConnectionState::Connected) {}
      },
      [&] {
        links.raw_peer.write(*wire);
        ReadAll(links.raw, sink.data(), sink.size());
      });
  if (links.engine.message().size() != n) state.SkipWithError("message lost");
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
ZR_PAIR(BM_ConnectionReceive)->Arg(100)->Arg(65536);

} // namespace
