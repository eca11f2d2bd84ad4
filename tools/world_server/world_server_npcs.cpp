// The local world server's non-player characters: the moves a test chose
// (--npc-walk), sent to a client once its world is loaded. Before that the
// client has no NPC to move, and drops the message.

#include "core/file.h"
#include "tools/world_server/game_wire.h"
#include "tools/world_server/world_server.h"

namespace ZR {

void WorldServer::sendNpcWalks(Session& s) {
  for (const Options::NpcWalk& w : _options.npc_walks) {
    File out;
    GameWire::PutNpcMove(out, w.npc, w.point);
    send(s, out);
    log(s, Str("NPC ") + Int(w.npc) + " sent to point " + Int(w.point));
  }
}

} // namespace ZR
