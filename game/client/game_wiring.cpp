#include "game/client/game_wiring.h"

#include "game/client/asset_ids.h"
#include "game/client/avatar_peer.h"
#include "game/client/avatar_pets.h"
#include "game/client/avatar_player.h"
#include "game/client/demo_walk.h"
#include "game/client/game_camera.h"
#include "game/client/game_globals.h"
#include "game/client/net_client.h"
#include "game/client/net_handlers.h"
#include "game/client/net_messages.h"
#include "game/client/player_statistics.h"
#include "game/client/underground.h"
#include "game/client/zone_manager.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

namespace {

/******************************************************************************/
// The link and the own avatar

void NetStart() {
  netClient.setServer(config.defaultServer, config.customServer);
  netClient.start();
}

// The server settings are read at each connect, so a server chosen in the
// options since the last one is the one the reconnect reaches.
void NetUpdate() {
  if (netClient.state() == netClientClass::Connect) netClient.setServer(config.defaultServer, config.customServer);
  netClient.update();
}

void SendItemListRequest() {
  File f;
  f.writeMem();
  netCodec::writeItemListRequest(f);
  netClient.send(f);
}

Bool OwnWorldId(UID& id) {
  const Net::World* world = netClient.character.world();
  if (!world || !world->id.valid()) return false;
  id = world->id;
  return true;
}

void FillNet() {
  GameNet.start = NetStart;
  GameNet.update = NetUpdate;
  GameNet.isConnected = [] { return netClient.isConnected(); };
  GameNet.flush = [] { netClient.flush(-1); };
  GameNet.sendItemListRequest = SendItemListRequest;
  GameNet.worldId = OwnWorldId;
  GameNet.position = [] { return netClient.character.pos(); };
  GameNet.size = [] { return netClient.character.size; };
  GameNet.setPosition = [](const Vec& pos) { netClient.character.pos(pos); };
  GameNet.reset = [] { netClient.character.reset(); };

  // The link's calls out. The popups go through the windows' seam at the
  // moment of the call, so the order in which the seams are filled does not
  // matter.
  netClientHooks& h = netClient.hooks;
  h.warning = [](const Str& message, const Str& header) { GameCall(GameWindows.warning, message, header); };
  h.error = [](const Str& message) { GameCall(GameWindows.error, message); };
  h.unreachable = [](const Str& address) { GameCall(GameWindows.unreachable, address); };
  h.avatarCreationWindow = [] { GameCall(GameWindows.avatarCreationReopen); };
  h.avatarCreationState = [](Flt fade) { avatarCreationState.set(fade); };
  h.inWorldState = [](Flt fade) { gameState.set(fade); };
  h.lastAddress = [](const Str& text) { config.lastAddress = text; };
}

/******************************************************************************/
// Statistics

void FillStats() {
  GameStats.hasLevel = [](Int level) { return playerStatistics.hasLevel(level); };
  GameStats.addZoneTime = [](Flt seconds) { playerStatistics.addZoneTime(seconds); };
}

/******************************************************************************/
// The message handlers on the link's table.
void FillHandlers() { installNetHandlers(netClient); }

/******************************************************************************/
// The local player

// The world's players under OBJ_PLAYER. The world may change between two
// entries: the demo route is dropped until the next spawn reads it.
void RegisterPlayers() {
  World.setObjType(avatar::players, ObjType.find(assetIds::objPlayerType), typeid(avatar::player));
  demoWalker.route = nullptr;
}

Bool LocalPlayerAt(Vec& pos) {
  avatar::player* p = avatar::localPlayer();
  if (!p) return false;
  pos = p->pos();
  return true;
}

// Sounds are heard from the player's "shootpoint".
Bool Listener(Vec& pos, Vec& dir, Vec& perp) {
  avatar::player* p = avatar::localPlayer();
  const OrientPos* point = p ? p->pose.findPoint("shootpoint") : nullptr;
  if (!point) return false;
  pos = point->pos;
  dir = point->dir;
  perp = point->perp;
  return true;
}

Bool CameraPlayer(gameCameraPlayer& c) {
  avatar::player* p = avatar::localPlayer();
  if (!p) return false;
  c.previousPosition = p->previousPos;
  c.yaw = p->yaw;
  c.pitch = p->pitch;
  c.size = GameNet.size ? GameNet.size() : 1.0f;
  const Controller& ctrl = p->controller;  // its bottom stays while it crouches
  c.body = Capsule(ctrl.radius, ctrl.height_cur,
                   p->previousPos + ctrl.offset + Vec(0, (ctrl.height_cur - ctrl.height()) / 2, 0), Vec(0, 1, 0));
  if (const OrientPos* head = p->pose.findPoint("head")) {
    c.head.pos = head->pos;
    c.head.y = head->perp;
    c.head.z = head->dir;
    c.head.x = Cross(head->perp, head->dir);
  } else {
    c.head = Matrix(MatrixIdentity.orn(), p->pos());
  }
  return true;
}

void FillAvatars() {
  GameAvatars.registerClass = RegisterPlayers;
  GameAvatars.localPlayer = LocalPlayerAt;
  GameAvatars.listener = Listener;
  GameAvatars.sendState = [] {
    if (avatar::player* p = avatar::localPlayer()) p->sendState();
  };
  GameAvatars.clearPlayers = [] { avatar::players.clear(); };
  GameAvatars.localCharacter = []() -> Game::Chr* { return avatar::localPlayer(); };
  GameAvatars.grabbing = [] {
    avatar::player* p = avatar::localPlayer();
    return p && p->grabbing();
  };
  GameAvatars.releaseGrab = [] {
    if (avatar::player* p = avatar::localPlayer()) p->releaseGrab();
  };
  GameAvatars.autoWalk = [](Bool on) {
    if (avatar::player* p = avatar::localPlayer()) p->autoWalk = on;
  };
  GameAvatars.removePets = [] {
    avatar::player* p = avatar::localPlayer();
    if (p && avatar::avatarPets.removeAll) avatar::avatarPets.removeAll(*p);
  };
  // What the chat asks of the local player. The name is the account's
  // avatar's, so an own line names its sender even while the body is being
  // brought back to a safe spot.
  GameAvatars.chatIdentity = [](Str& name, Color& colour) {
    name = netClient.character.name;
    avatar::player* p = avatar::localPlayer();
    if (!p) return false;
    colour = Color(p->colour);
    return true;
  };
  GameAvatars.emote = [](Int number) {
    avatar::player* p = avatar::localPlayer();
    if (p) p->emote(number);
    return p != nullptr;
  };
  GameAvatars.toggleFlying = [] {
    avatar::player* p = avatar::localPlayer();
    if (p) p->toggleFly();
    return p != nullptr;
  };
  GameAvatars.startDancing = [] {
    avatar::player* p = avatar::localPlayer();
    if (p) p->setDancing(true);
    return p != nullptr;
  };
  gameCamera.hooks.player = CameraPlayer;
  gameCamera.hooks.questDialogue = [] { return ConversationActive(); };
  gameCamera.hooks.setPitch = [](Flt pitch) {
    if (avatar::player* p = avatar::localPlayer()) p->pitch = pitch;
  };
  avatar::installPeers();
  avatar::installPets();
}

} // namespace

void WireGame() {
  FillNet();
  FillStats();
  FillHandlers();
  FillAvatars();
}

void UnwireGame() {
  GameNet = GameNetHook();
  GameStats = GameStatsHook();
  uninstallNetHandlers(netClient);
  avatar::uninstallPeers();
  avatar::uninstallPets();  // after the peers: their ends remove their pets
  GameAvatars = GameAvatarsHook();
  gameCamera.hooks.player = nullptr;
  gameCamera.hooks.setPitch = nullptr;
  gameCamera.hooks.questDialogue = nullptr;
  netClient.hooks = netClientHooks();
}
