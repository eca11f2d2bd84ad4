/*
 * Joins the three item maps to the world and gives the game its per-frame and per-message access
 * to them. The classes are registered with the world, whose objects then live in these maps; the
 * other functions walk the maps directly.
 */
#include "game/items/sound_items.h"

#include <typeinfo>

#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/items/dsp_world_object.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

void registerSoundItemClasses(Game::World& world) {
  world.setObjType(soundBalls, ObjType.find(assetIds::objItemType), typeid(object::soundBall));
  world.setObjType(dspWorldObjects, ObjType.find(assetIds::objDspType), typeid(dspWorldObject));
  world.setObjType(soundBlocks, ObjType.find(assetIds::objSoundBlockerType), typeid(object::soundBlock));
}

void updateSoundItems(Flt frame_time) {
  // The links are brought up to date before the balls process their chains, so each chain works on
  // this frame's links.
  updateDspEffects(frame_time);
  for (Int i = 0; i < soundBalls.elms(); i++) static_cast<object::soundBall&>(soundBalls[i]).updateDsp();
}

void sendSelectedBallChanges(Flt real_time) {
  static Flt last = -1;
  // The first call passes because last starts at -1. After a send at 5.00 a call at 5.06 returns
  // and one at 5.12 sends. A clock that ran backwards also passes, rather than blocking until it
  // catches up.
  if (last >= 0 && real_time - last < 0.1f && real_time >= last) return;
  last = real_time;
  Flt app_time = Time.appTime();
  for (Int i = 0; i < soundBalls.elms(); i++) {
    object::soundBall& ball = static_cast<object::soundBall&>(soundBalls[i]);
    if (!ball.selected) continue;
    ball.sendRouteChanges();
    ball.sendAutomationChanges(app_time);
  }
}

void clearSoundItems() {
  soundBalls.clear();
  dspWorldObjects.clear();
  soundBlocks.clear();
}

namespace {
// A linear search; 0 is matched like any other id, and blocks whose template gives no game id
// carry 0.
template <typename T> T* FindByGameId(Game::ObjMapOf<T>& map, UInt game_id) {
  for (Int i = 0; i < map.elms(); i++) {
    T& item = static_cast<T&>(map[i]);
    if (item.netItem::id.gameID == game_id) return &item;
  }
  return nullptr;
}
}

object::soundBall* findSoundBall(UInt game_id) { return FindByGameId(soundBalls, game_id); }
dspWorldObject* findDspWorldObject(UInt game_id) { return FindByGameId(dspWorldObjects, game_id); }
object::soundBlock* findSoundBlock(UInt game_id) { return FindByGameId(soundBlocks, game_id); }
