// The local world server's UDP side: the session datagram (u8 1, the
// public address the session was given, the 32 session key bytes), taken
// only with a keyed session's key. The input is one datagram; its last 32
// bytes are XORed with the key of the keyed session first, so that zeros
// there stand for the right key and the fuzzer reaches both answers.
#include "fuzz/fuzz.h"

#include <vector>

#include "core/file.h"
#include "tools/world_server/world_server.h"

using namespace ZR;
using namespace ZR::GameWire;

ZR_FUZZ_TARGET(data, size) {
  WorldServer server;
  server.load(WorldServer::Options());
  SockAddr remote;
  remote.setIPv4(0x0100007F, 40000);
  UInt s = server.attach(remote);
  File m;
  PutVersion(m);
  server.feed(s, m);
  SessionRequest r;
  r.udp_port = 7000;
  PutSessionRequest(m, r);
  server.feed(s, m);

  std::vector<Byte> d(data, data + size);
  if (const Byte* key = server.sessionKey(s); key && size >= KeySize)
    for (Int i = 0; i < KeySize; i++) d[size - KeySize + size_t(i)] ^= key[i];
  SockAddr from = remote;
  from.port(7000);
  server.datagram(from, d.data(), Int(d.size()));
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem();
  f.putByte(SessionDatagramId);
  SockAddr named;
  named.setIPv4(0x0100007F, 7000);  // the session's public address
  named.save(f);
  Byte zeros[KeySize] = {};
  f.put(zeros, KeySize);
  seeds.add("the session's own", f);
  f.writeMem();
  f.putByte(SessionDatagramId);
  named.port(7001);
  named.save(f);
  f.put(zeros, KeySize);
  seeds.add("another address", f);
}
