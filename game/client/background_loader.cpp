/*
 * Streams the world around one point on a worker thread while the main thread shows progress, then
 * brings the local player in over several calls. start launches the pass and sets phase to 1;
 * finish steps the phases without looking at the thread, so it belongs after progress has returned
 * false. keepPlayer acts only when no load is running, and starts a new one if a player it has
 * seen is gone.
 */
#include "game/client/background_loader.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/log.h"
#include "game/client/asset_ids.h"
#include "game/client/game_hooks.h"
#include "game/client/zone_manager.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "math/matrix.h"
#include "renderer/camera.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

// Rounds to the nearest percent, so 0.996 already gives 100.
Int LoadingPercent(Flt progress) { return Int(std::lround(progress * 100)); }

static Vec2 CentreOf(const Vec& pos) { return Vec2(pos.x, pos.z); }

// One full area pass around the centre taken at the start, then the thread
// ends. The thread never reads the camera itself: the main thread moves it
// on (the game camera's start on entry) while the pass runs.
static Bool StreamOnce(Thread& t) {
  World.update(static_cast<const backgroundLoaderRecord*>(t.user)->centre);
  return false;
}

void backgroundLoaderRecord::start() {
  // Until keepPlayer sees the new player, an absent one does not count as lost; otherwise a failed
  // spawn would restart the load again and again.
  playerSeen = false;
  GameCall(GameWindows.loadingShow);
  // Set before the thread is created, because StreamOnce reads it.
  centre = CentreOf(ActiveCamera.matrix.pos);
  thread.create(StreamOnce, this, 0, false);
  phase = 1;
}

void backgroundLoaderRecord::restart(const Vec& pos) {
  Vec player;
  if (GameAvatars.localPlayer && GameAvatars.localPlayer(player)) GameCall(GameAvatars.removePets);
  GameCall(GameNet.setPosition, pos);
  Vec own = OwnPosition();
  // start takes its centre from the camera, so the camera has to move first.
  ActiveCamera.setFromAt(own, own, 0).set();
  GameCall(GameItems.deselectEditors);
  GameCall(GameAvatars.clearPlayers);
  GameCall(GameItems.clearItems);  // the editors let go before the items go
  GameCall(GameItems.clearNetworked);
  start();
}

Bool backgroundLoaderRecord::progress() {
  if (!thread.created()) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(41));
  GameCall(GameWindows.loadingProgress, LoadingPercent(World.loadProgress.load()));
  if (!thread.active()) {
    LogLine(u"BackgroundLoader is done");
    GameCall(GameWindows.loadingHideNow);
    thread.del();
  }
  GUI.update();
  GameCall(GameWindows.updateCursor);
  return true;
}

Bool backgroundLoaderRecord::finish() {
  Vec own = OwnPosition();
  // After start, four calls return true (1 to 2, 2 to 3, 3 to 4 with the spawn, 4 to 0) and the
  // fifth returns false.
  switch (phase) {
    case 1:
      phase = 2;
      return true;
    case 2:
    case 3:
      World.update(CentreOf(own));
      ActiveCamera.setFromAt(own, own, 0).set();
      if (phase == 3) spawnPlayer();
      phase++;
      return true;
    case 4:
      World.update(CentreOf(own));
      phase = 0;
      GameCall(GameWindows.loadingHideNow);
      return true;
    default: return false;
  }
}

void backgroundLoaderRecord::stop() {
  World.stopAreas = true;
  thread.del();
  GameCall(GameWindows.loadingHideNow);
}

Bool backgroundLoaderRecord::draw() {
  if (!thread.created()) return false;
  Display.clear(Color(255, 255, 255, 255));
  GUI.draw();
  return true;
}

void backgroundLoaderRecord::spawnPlayer() {
  Matrix m;
  m.setScalePos(GameNet.size ? GameNet.size() : 1.0f, OwnPosition());
  if (Object* t = Objects.get(assetIds::playerTemplate)) World.objCreate(*t, m);
}

static Bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Bool backgroundLoaderRecord::keepPlayer() {
  if (thread.created() || phase) return false;
  Vec at;
  // A position that is not finite counts as lost and never reaches lastPlace.
  if (GameAvatars.localPlayer && GameAvatars.localPlayer(at) && Finite(at)) {
    lastPlace = at;
    playerSeen = true;
    return false;
  }
  if (!playerSeen) return false;  // never in the world since the load: nothing to bring back
  Vec spot = lastPlace;
  zoneManager.nearestSafeSpot(lastPlace, SafeSpotRange, spot);
  LogLine(u"The local player was lost; brought back to a safe spot");
  restart(spot);
  if (GameWindows.notice) GameWindows.notice(u"Your avatar was lost, so you were brought back to a safe spot.");
  return true;
}
