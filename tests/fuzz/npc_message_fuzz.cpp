// The NPC message after its id byte: any bytes reach an NPC with a route of
// three points and one without; whatever they say, the NPC moves at most to
// a point of its own route, and reads no further than the message.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "game/items/world/npc.h"
#include "tools/world_server/game_wire.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  static Waypoint route;
  if (!route.points.elms()) route.add(Vec(0, 0, 0)).add(Vec(4, 0, 0)).add(Vec(4, 0, 4));
  for (Bool routed : {true, false}) {
    File f(data, Int(size));
    object::world::npc n;
    n.route = routed ? &route : nullptr;
    n.onMessage(f);
    if (n.sentTo >= (routed ? route.points.elms() : 0)) __builtin_trap();
    if (f.pos() > Long(size)) __builtin_trap();
    n.route = nullptr;
  }
}

// The server's own messages, without the message id and the NPC id.
ZR_FUZZ_SEEDS(seeds) {
  auto rest = [&](const char* name, void (*write)(File&)) {
    File f;
    write(f);
    File out;
    out.writeMem();
    f.pos(2);  // after msgNpc and the NPC id
    for (Byte b; f.getByte(b);) out.putByte(b);
    out.pos(0);
    seeds.add(name, out);
  };
  rest("move_to_point_1", [](File& f) { GameWire::PutNpcMove(f, 5, 1); });
  rest("move_beyond", [](File& f) { GameWire::PutNpcMove(f, 5, 200); });
  rest("command_1", [](File& f) { GameWire::PutNpcCommand(f, 5, 1); });
}
