// The enciphered, framed connection against plain send and recv of the same
// bytes over loopback TCP, in one run: each iteration moves one message
// through the engine's side and the same bytes through a raw socket pair,
// read or written by the same raw code. The iteration time is the engine's;
// "ratio" is engine time over raw time.
//
//   Send     Connection::send (flush) into a raw reader  vs  raw send into the raw reader
//   Receive  a raw writer into Connection::receive       vs  the raw writer into raw recv

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/connection.h"

namespace {

using namespace ZR;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<Byte>;

void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

void WriteAll(int fd, const Byte* data, size_t size) {
  while (size) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    data += n;
    size -= size_t(n);
  }
}

void ReadAll(int fd, Byte* data, size_t size) {
  while (size) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return;
    data += n;
    size -= size_t(n);
  }
}

Bytes Framed(Int n) {
  Bytes b;
  for (UInt v = UInt(n); ; v >>= 7) {
    b.push_back(Byte(v >= 0x80 ? (v | 0x80) : v));
    if (v < 0x80) break;
  }
  for (Int i = 0; i < n; i++) b.push_back(Byte(i * 13));
  return b;
}

// A listener on 127.0.0.1 with one engine connection and one raw pair
// through it; the far ends are blocking raw sockets.
struct Links {
  int listener = -1;
  Connection engine;
  int engine_peer = -1;  // far end of the engine's connection
  int raw_near = -1, raw_far = -1;
  Cipher1 peer;  // the shared key, as the far end holds it
  UInt peer_send = 0, peer_recv = 0;
  Bool ok = false;

  Links() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    bind(listener, reinterpret_cast<sockaddr*>(&a), len);
    listen(listener, 2);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    SockAddr to;
    to.fromText(("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str());
    engine.connect(to);
    engine_peer = accept(listener, nullptr, nullptr);
    for (Int i = 0; i < 100 && engine.state() == ConnectionState::Connecting; i++) engine.receive(50);
    Byte greeting[38];
    ReadAll(engine_peer, greeting, 38);
    Byte reply[38] = {37, 'Z', 'R', 'N', 'C', 0};  // a zero half key: the client's half is the key
    WriteAll(engine_peer, reply, 38);
    for (Int i = 0; i < 32; i++) peer.key()[i] = greeting[6 + i];
    while (engine.state() == ConnectionState::Greeting && engine.socket().waitRead(2000)) engine.receive(0);
    engine.socket().tcpNoDelay(true);
    NoDelay(engine_peer);

    raw_near = socket(AF_INET, SOCK_STREAM, 0);
    connect(raw_near, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    raw_far = accept(listener, nullptr, nullptr);
    NoDelay(raw_near);
    NoDelay(raw_far);
    ok = engine.state() == ConnectionState::Connected && raw_far >= 0;
  }
  ~Links() {
    engine.disconnect();
    for (int fd : {engine_peer, raw_near, raw_far, listener}) close(fd);
  }
};

Dbl Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<Dbl>(b - a).count(); }

void Report(benchmark::State& state, Dbl engine, Dbl raw, Int bytes) {
  state.counters["ratio"] = raw > 0 ? engine / raw : 0;
  state.counters["raw_us"] = benchmark::Counter(raw * 1e6 / Dbl(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_ConnectionSend(benchmark::State& state) {
  Int n = Int(state.range(0));
  Links links;
  if (!links.ok) {
    state.SkipWithError("no loopback link");
    return;
  }
  Bytes framed = Framed(n), payload(framed.end() - n, framed.end()), sink(framed.size());
  Dbl engine = 0, raw = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    links.engine.send(payload.data(), n);
    ReadAll(links.engine_peer, sink.data(), sink.size());
    Clock::time_point t1 = Clock::now();
    WriteAll(links.raw_near, framed.data(), framed.size());
    ReadAll(links.raw_far, sink.data(), sink.size());
    Clock::time_point t2 = Clock::now();
    engine += Seconds(t0, t1);
    raw += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  Report(state, engine, raw, n);
}
BENCHMARK(BM_ConnectionSend)->Arg(100)->Arg(65536)->UseManualTime();

void BM_ConnectionReceive(benchmark::State& state) {
  Int n = Int(state.range(0));
  Links links;
  if (!links.ok) {
    state.SkipWithError("no loopback link");
    return;
  }
  Bytes framed = Framed(n), sink(framed.size());
  // The far end enciphers at its stream position; the message looks the same
  // at equal positions mod 16, so each form is made once.
  std::vector<Bytes> enciphered(16, framed);
  for (Int k = 0; k < 16; k++) links.peer.encrypt(enciphered[size_t(k)].data(), framed.data(), Int(framed.size()), k);
  Dbl engine = 0, raw = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    const Bytes& wire = enciphered[links.peer_send & 15];
    WriteAll(links.engine_peer, wire.data(), wire.size());
    links.peer_send += UInt(wire.size());
    while (!links.engine.receive(2000) && links.engine.state() == ConnectionState::Connected) {}
    Clock::time_point t1 = Clock::now();
    WriteAll(links.raw_far, wire.data(), wire.size());
    ReadAll(links.raw_near, sink.data(), sink.size());
    Clock::time_point t2 = Clock::now();
    engine += Seconds(t0, t1);
    raw += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  if (links.engine.message().size() != n) state.SkipWithError("message lost");
  Report(state, engine, raw, n);
}
BENCHMARK(BM_ConnectionReceive)->Arg(100)->Arg(65536)->UseManualTime();

} // namespace
