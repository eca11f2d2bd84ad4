/*
 * Drags the held item with the mouse. dragLocalGrab gathers the frame's inputs, and mouseMove adds
 * the movement to a running target, then places the item there after the dome check, the snap and
 * the lift to the terrain.
 */
#include "game/items/item_grab.h"

#include <cmath>

#include "app/mouse.h"
#include "core/thread.h"
#include "core/time.h"
#include "game/client/avatar_player.h"
#include "game/client/game_hooks.h"
#include "game/items/dome_object.h"
#include "game/items/item_messages.h"
#include "world/game/world.h"
#include "world/physics/grab.h"
#include "world/physics/physics.h"

using namespace ZR;

constinit itemGrab ItemGrab;

Vec snapToGrid(const Vec& v) {
  // 0.4 becomes 0.5 (1.6 rounds to 2), and -0.375 becomes -0.5 (-1.5 rounds to -2).
  auto snap = [](Flt x) { return std::round(x / itemGrab::Snap) * itemGrab::Snap; };
  return Vec(snap(v.x), snap(v.y), snap(v.z));
}

void itemGrab::start(const Actor& actor) {
  held = &actor;
  target = actor.pos();
  offset = Vec(0, 0, 0);
  startMatrix = actor.matrix();
}

void itemGrab::grab(Grab& g, Actor& actor, const Vec& at, Flt strength) {
  {
    WriteLockGuard guard(Physics.lock);
    g.create(actor, at, strength);
  }
  start(actor);
}

itemGrab::Step itemGrab::mouseMove(Grab& g, Int kind, const itemDrag& in) {
  if (!g.target) return Still;
  // Catches a grab of another actor made without start, so movement gathered for the previous
  // actor does not carry over.
  if (held != g.target) start(*g.target);
  Vec move(0, 0, 0);
  if (in.tool == 1) {
    Flt c = std::cos(in.heading), s = std::sin(in.heading);
    move = Vec(Speed * (c * in.mouse.x - s * in.mouse.y), 0, Speed * (s * in.mouse.x + c * in.mouse.y));
  } else if (in.tool == 2) {
    move = Vec(0, Speed * in.mouse.y, 0);
  }
  if (move == Vec(0, 0, 0)) return Still;

  target += move * in.frameTime;
  if (const object::dome* d = domeNear(target); d && !d->own) {
    if (GameWindows.notice) GameWindows.notice(u"this dome is not yours");
    return Refused;
  }
  // The snap works on a copy, so small movements still add up in target: in steps of 0.05 from 0,
  // the block stays at 0 for 0.05 and 0.1, then jumps to 0.25 at 0.15.
  Vec to = in.snap && kind == SoundBlock ? snapToGrid(target) : target;
  Flt ground = World.hmHeight(Vec2(to.x, to.z), true);
  if (ground > to.y) to.y = ground;
  g.target->pos(to);
  g.actor.pos(g.local * g.target->matrix());  // the ball goes along, so its joint holds the item there
  return Moved;
}

void dragLocalGrab() {
  avatar::player* p = avatar::localPlayer();
  if (!p || !p->grabbing()) return;
  itemDrag in;
  in.mouse = ItemEditors.mouseDelta ? ItemEditors.mouseDelta() : Mouse.delta;
  in.heading = p->yaw;
  in.tool = ItemEditors.tool;
  in.snap = ItemEditors.snap;
  in.frameTime = Time.frameTime();
  ItemGrab.mouseMove(p->grab, p->grabKind, in);
}
