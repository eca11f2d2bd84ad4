/*
 * Walks the local character round a route in place of the player's input. Each update checks the
 * setting and the character, then either waits for the mouse to stay still long enough or advances
 * the running walk. The character does the moving itself: it gets one order when the walk starts
 * and one at each point reached. Escape and a vanished route both end the walk through stop.
 */
#include "game/client/demo_walk.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "core/time.h"
#include "game/client/config.h"
#include "game/client/game_hooks.h"
#include "world/game/chr.h"

using namespace ZR;

demoWalkerClass demoWalker;

namespace {

Flt DistXZ(const Vec& a, const Vec& b) { return Dist(Vec2(a.x, a.z), Vec2(b.x, b.z)); }

void AutoWalk(Bool on) { GameCall(GameAvatars.autoWalk, on); }

} // namespace

void demoWalkerClass::stop() {
  active = false;
  AutoWalk(false);
  if (Game::Chr* c = GameAvatars.localCharacter ? GameAvatars.localCharacter() : nullptr) c->actionBreak();
}

Bool demoWalkerClass::update() {
  Game::Chr* c = GameAvatars.localCharacter ? GameAvatars.localCharacter() : nullptr;
  if (!config.DemoMode || !c) return false;
  Flt now = Time.appTime();
  Vec pos = c->pos();

  if (!active) {
    // A move of 0.1 or less counts as still, so jitter does not restart the wait.
    if (Dist(Mouse.position, lastMouse) > 0.1f || Mouse.on(0) || Mouse.on(1)) lastInputTime = now;
    lastMouse = Mouse.position;
    if (now - lastInputTime <= IdleSeconds || !route || !route->elms()) return false;
    active = true;
    lastPos = pos;
    lastCheckTime = now;
    index = 0;
    for (Int i = 1; i < route->elms(); i++)
      if (Dist((*route)[i], pos) < Dist((*route)[index], pos)) index = i;  // a tie keeps the earlier point
    AutoWalk(true);
    c->actionMoveTo((*route)[index]);
  }

  if (Keyboard.pushed(KB_ESC)) {
    Keyboard.eat(KB_ESC);
    lastInputTime = now;  // a minute again before the next walk
    stop();
    return false;
  }
  if (!route || !route->elms()) {  // the route went away under the walk
    stop();
    return false;
  }
  // The caller's list may have shrunk since the last frame, leaving index past its end.
  if (index >= route->elms()) index = 0;
  if (DistXZ(pos, (*route)[index]) < ReachedDistance) {
    // On a four-point route, index 3 goes on to (3 + 1) % 4 = 0.
    index = (index + 1) % route->elms();
    c->actionMoveTo((*route)[index]);
  }
  if (now - lastCheckTime >= CheckSeconds) {
    lastCheckTime = now;
    if (Dist(pos, lastPos) >= StuckDistance) lastPos = pos;
  }
  return true;
}
