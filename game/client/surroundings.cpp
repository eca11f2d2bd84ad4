#include "game/client/surroundings.h"

#include "game/client/ambience.h"
#include "game/client/game_camera.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/zone_manager.h"

void joinSurroundings() {
  GameZones.create = [] { zoneManager.create(); };
  GameZones.update = [] { zoneManager.update(); };
  GameAmbience.create = [] { ambience.create(); };
  GameAmbience.update = [] { ambience.update(); };
  GameCamera.start = [] { gameCamera.start(); };
  GameCamera.update = [] { gameCamera.update(); };
  // The windows lie above the client: the notice is reached through their
  // seam at the moment of the change, as an announcement that the answer
  // to the player's next action replaces.
  zoneManager.hooks.notice = [](const ZR::Str& text) { GameCall(GameWindows.announce, text); };
  netClient.hooks.hourOfDay = [](ZR::Flt hour) { zoneManager.clock = hour; };  // kept as the server sent it
}
