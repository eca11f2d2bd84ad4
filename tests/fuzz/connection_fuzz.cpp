// The connection's receive path over a byte stream: a loopback peer sends
// the input to a client Connection, which reads greetings, length prefixes
// and messages from it until the stream ends.
//
// The first byte chooses: bit 0 set, the peer first completes the greeting
// and then enciphers the rest with the shared key, so that the client reads
// the rest as plain messages; bit 1 set, the client accepts messages of at
// most 64 KB. Without bit 0 the rest is the peer's greeting and what follows.
#include "fuzz/fuzz.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/connection.h"

using namespace ZR;

namespace {

constexpr size_t MaxInput = 1 << 16;  // within the loopback socket buffers

int Listener(SockAddr& addr) {
  static int fd = -1;
  static SockAddr at;
  if (fd < 0) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(s);
    bind(fd, reinterpret_cast<sockaddr*>(&s), len);
    listen(fd, 8);
    getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len);
    at.fromText(("127.0.0.1:" + std::to_string(ntohs(s.sin_port))).c_str());
  }
  addr = at;
  return fd;
}

Bool ReadAll(int fd, Byte* data, size_t size) {
  while (size) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    ssize_t n = recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

void WriteAll(int fd, const Byte* data, size_t size) {
  while (size) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    data += n;
    size -= size_t(n);
  }
}

std::vector<Byte> Prefix(UInt n) {
  std::vector<Byte> b;
  for (; n >= 0x80; n >>= 7) b.push_back(Byte(n | 0x80));
  b.push_back(Byte(n));
  return b;
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  Byte mode = data[0];
  std::vector<Byte> stream(data + 1, data + Min(size, MaxInput));

  SockAddr addr;
  int listener = Listener(addr);
  Connection c;
  if (mode & 2) c.max_message_size = 1 << 16;
  c.connect(addr);
  int peer = accept(listener, nullptr, nullptr);
  for (Int i = 0; i < 100 && c.state() == ConnectionState::Connecting; i++) c.receive(50);
  Byte greeting[38];
  if (peer < 0 || c.state() != ConnectionState::Greeting || !ReadAll(peer, greeting, 38)) {
    if (peer >= 0) close(peer);
    return;
  }
  if (mode & 1) {
    // A zero half key: the shared key is the client's half.
    Byte reply[38] = {37, 'Z', 'R', 'N', 'C', 0};
    WriteAll(peer, reply, 38);
    Cipher1 key;
    for (Int i = 0; i < 32; i++) key.key()[i] = greeting[6 + i];
    key.encrypt(stream.data(), stream.data(), Int(stream.size()), 0);
  }
  WriteAll(peer, stream.data(), stream.size());
  shutdown(peer, SHUT_WR);  // the stream ends here: every read finishes

  while (c.state() == ConnectionState::Greeting || c.state() == ConnectionState::Connected) {
    if (c.receive(1000)) {
      File& m = c.message();
      Byte b;
      while (m.getUpTo(&b, 1) == 1) {}
    }
  }
  linger reset{1, 0};  // closed with a reset: no connection lingers in the kernel across millions of runs
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
  close(peer);
}

ZR_FUZZ_SEEDS(seeds) {
  std::vector<Byte> plain{1};  // greeting done by the peer: messages only
  for (UInt n : {3u, 0u, 200u, 1u}) {
    std::vector<Byte> p = Prefix(n);
    plain.insert(plain.end(), p.begin(), p.end());
    for (UInt i = 0; i < n; i++) plain.push_back(Byte(i * 7));
  }
  seeds.add("messages", plain);

  std::vector<Byte> limited{3, 0xFF, 0xFF, 0x04};  // above 64 KB
  seeds.add("over_limit", limited);

  std::vector<Byte> raw{0, 37, 'Z', 'R', 'N', 'C', 0};  // the peer's own greeting, then a message
  raw.resize(raw.size() + 32, 0x5A);
  raw.push_back(2);
  raw.push_back('h');
  raw.push_back('i');
  seeds.add("greeting", raw);

  std::vector<Byte> rejected{0, 37, 'Z', 'R', 'N', 'C', 1};
  rejected.resize(rejected.size() + 32, 0);
  seeds.add("rejected", rejected);
}
