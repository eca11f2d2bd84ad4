// The connection's receive path over a byte stream: a loopback peer sends
// the input to a client Connection, which reads greetings, length prefixes
// and messages from it until the stream ends.
//
// The first byte chooses: bit 0 set, the peer first completes the greeting
// and then enciphers the rest with the shared key, so that the client reads
// the rest as plain messages; bit 1 set, the client accepts messages of at
// most 64 KB. Without bit 0 the rest is the peer's greeting and what follows.
#include "fuzz/fuzz.h"

#include <sys/socket.h>

#include "app/connection.h"
#include "app/net_peer.h"

using namespace ZR;
using namespace ZR::Test;

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  static Peer peer(false);
  Byte mode = data[0];
  Bytes stream(data + 1, data + Min<size_t>(size, 1 << 16));  // within the loopback socket buffers

  Connection c;
  if (mode & 2) c.max_message_size = 1 << 16;
  c.connect(peer.address());
  if (!peer.accept()) return;
  for (Int i = 0; i < 100 && c.state() == ConnectionState::Connecting; i++) c.receive(50);
  if (mode & 1) {
    if (peer.greet().size() != 38) return;
    stream = peer.encipher(stream);
  } else if (peer.read(38).size() != 38) {
    return;
  }
  peer.write(stream);
  shutdown(peer.fd(), SHUT_WR);  // the stream ends here: every read finishes

  while (c.state() == ConnectionState::Greeting || c.state() == ConnectionState::Connected) {
    if (c.receive(1000)) {
      File& m = c.message();
      Byte b;
      while (m.getUpTo(&b, 1) == 1) {}
    }
  }
  peer.closeClient(true);
}

ZR_FUZZ_SEEDS(seeds) {
  Bytes plain{1};  // greeting done by the peer: messages only
  for (UInt n : {3u, 0u, 200u, 1u}) plain = Cat(Cat(plain, Prefix(n)), Pattern(Int(n)));
  seeds.add("messages", plain);
  seeds.add("over_limit", Bytes{3, 0xFF, 0xFF, 0x04});  // above 64 KB

  Peer writer(false);  // only its greeting's form
  seeds.add("greeting", Cat(Cat(Bytes{0}, writer.greeting()), Cat(Prefix(2), Bytes{'h', 'i'})));
  seeds.add("rejected", Cat(Bytes{0}, writer.greeting(1)));
}
