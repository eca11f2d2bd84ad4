// The local world server's side of a connection from its first byte: a
// plain client connects to the listening server and sends the input, and
// the server reads the greeting and the messages after it until the
// client's stream ends.
//
// The first byte chooses: bit 0 set, the client first swaps proper
// greetings and enciphers the rest with the shared key, so that the server
// reads the rest as messages; without it, the rest is the client's
// greeting and whatever follows.
#include "fuzz/fuzz.h"

#include <sys/socket.h>

#include "app/net_peer.h"
#include "tools/world_server/world_server.h"

using namespace ZR;
using namespace ZR::Test;

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  static WorldServer* server = [] {
    auto* s = new WorldServer;
    WorldServer::Options options;
    options.port = 0;
    Str error;
    if (!s->start(options, error)) __builtin_trap();
    return s;
  }();
  Byte mode = data[0];
  Bytes stream(data + 1, data + Min<size_t>(size, 1 << 16));  // within the loopback socket buffers

  Caller c;
  if (!c.connect(false, server->port())) return;
  for (Int i = 0; i < 100 && !server->sessions(); i++) server->step(10);
  if (mode & 1) {
    if (c.greet().size() != 38) return;
    stream = c.encipher(stream);
  } else if (c.read(38).size() != 38) {
    return;
  }
  c.write(stream);
  shutdown(c.fd(), SHUT_WR);  // the stream ends here: the server reads to its end
  for (Int i = 0; i < 1000 && server->sessions(); i++) server->step(10);
  c.closeClient(true);
  server->step(0);
}

ZR_FUZZ_SEEDS(seeds) {
  Bytes messages{1};  // greetings swapped: messages only
  for (Bytes m : {Bytes{0, 1, 0, 0, 0}, Bytes{}, Bytes{99}}) messages = Cat(Cat(messages, Prefix(UInt(m.size()))), m);
  seeds.add("version, an empty frame, an unknown id", messages);

  Caller writer;  // only its greeting's form
  seeds.add("greeting", Cat(Cat(Bytes{0}, writer.greeting()), Cat(Prefix(5), Bytes{0, 1, 0, 0, 0})));
  seeds.add("a refusing client", Cat(Bytes{0}, writer.greeting(1)));
  seeds.add("33 key bytes", Cat(Bytes{0}, writer.greeting(0, 33)));
}
