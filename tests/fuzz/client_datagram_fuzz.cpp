// The client's UDP path: an empty datagram is a link probe, one from an
// address without a linked peer is dropped, one from a linked peer is
// deciphered with that peer's key and checked against the layout of the
// peers' messages before the peer link sees it; the item messages then
// reach the game's handler of the peers' item edits. The first byte picks
// the sender (even: the linked peer); the rest is one datagram in plain
// text, enciphered here with the peer's key, so that the fuzzer reaches
// every layout.
#include "fuzz/fuzz.h"

#include <vector>

#include "core/file.h"
#include "fuzz/net_handler_doubles.h"
#include "game/client/net_client.h"
#include "game/client/net_handlers.h"
#include "game/client/net_ids.h"

using namespace ZR;

namespace {

Cipher1 PeerKey;
const SockAddr Linked = SockAddr().setIPv4(0x0100007F, 40000);

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  netClientClass link;
  link.hooks.log = [](const Str&) {};
  link.peerLink.cipherOf = [](Ptr, const SockAddr& from) -> Cipher* { return Compare(from, Linked) ? nullptr : &PeerKey; };
  link.peerLink.datagram = [](Ptr, const SockAddr&, File& m) {
    if (m.getByte() == msgItem) {
      Byte sub = m.getByte();
      itemByPeer(sub, m);
    }
    while (m.left() > 0) m.getByte();
  };
  Fuzz::InstallHandlerDoubles();
  for (Int i = 0; i < 32; i++) PeerKey.key()[i] = Byte(i * 7 + 1);
  std::vector<Byte> d(data + 1, data + size);
  PeerKey.encrypt(d.data(), d.data(), Int(d.size()), 0);
  SockAddr from = Linked;
  if (data[0] & 1) from.port(40001);
  link.datagram(from, d.data(), Int(d.size()));
  Fuzz::ResetHandlerState();
}

ZR_FUZZ_SEEDS(seeds) {
  using Bytes = std::vector<Byte>;
  auto item = [](Byte sub, Bytes rest) {
    Bytes b = {18, sub, 7, 0, 0, 0, 0xFF, 0xFF, 2, 0};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  std::vector<std::pair<const char*, Bytes>> all = {
      {"state", Bytes(1 + 15 + 1, 1)},
      {"emote", {25, 3}},
      {"dance", {43}},
      {"move", [&] { Bytes b = item(13, {1, 0, 0x80, 2, 0, 0x80, 3, 0, 0x80, 5}); b.insert(b.begin() + 2, 8); return b; }()},
      {"route", item(16, {3, 0x40, 1, 0, 0x80, 2, 0, 0x80, 3, 0, 0x80, 255, 1})},
      {"automation", item(18, {1, 128, 0x41, 10, 20, 30, 40})},
      {"lock", item(20, {8, 1, 0})},
      {"range", item(32, {9})},
      {"pitch and volume", item(14, {30, 200})},
      {"paint", item(19, {89, 2, 0, 0})},
      {"parameters", item(7, Bytes(7 * 4 + 1 + 2, 0x3F))},
  };
  all[0].second[0] = 11;
  for (auto& [name, b] : all) {
    Bytes seed = {0};
    seed.insert(seed.end(), b.begin(), b.end());
    seeds.add(name, seed);
  }
  seeds.add("stray", Bytes{1, 25, 3});
  seeds.add("probe", Bytes{0});
}
