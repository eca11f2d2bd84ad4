// The local player: creation from the account, the frame's update (bounds,
// ground speed, statistics), drawing, the messages it sends, the grab, and
// the demo route.
//
// Sections: player | messages | grab | demo route

#include "game/client/avatar_player.h"

#include "core/file.h"
#include "core/global_kept.h"
#include "core/global_order.h"
#include "core/thread.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/demo_walk.h"
#include "game/client/game_camera.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "game/client/peer_link.h"
#include "game/client/player_statistics.h"
#include "game/items/world_surface.h"
#include "renderer/draw_queue.h"
#include "world/game/world.h"
#include "world/physics/physics.h"
#include "world/waypoint.h"

using namespace ZR;

namespace avatar {

namespace {

Bool SendThroughPeers(File& message, Bool sequenced) { return peerNet.sendToServerAndPeers(message, sequenced); }

Bool Send(File& message, Bool sequenced) {
  message.pos(0);
  return playerLink.send && playerLink.send(message, sequenced);
}

Flt DistXZ(const Vec& a, const Vec& b) { return Dist(Vec2(a.x, a.z), Vec2(b.x, b.z)); }

} // namespace

playerLinkHook playerLink{SendThroughPeers};
static GlobalKept<Game::ObjMapOf<player>> Players ZR_GLOBAL(Avatars);
Game::ObjMapOf<player>& players = Players.object;

player* localPlayer() { return players.map.elms() ? &players.map[0] : nullptr; }

/******************************************************************************/
// Player

player::~player() { grab.del(); }

void player::create(Object& t) {
  character::create(t);
  previousPos = pos();
  flySpeed = 7.0f;
  controller.actor.ccd(true).group(0);
  speed = 1.0f;  // rises to the ground's speed
  const netChar& own = netClient.character;
  Vec4 c(own.colour.x, own.colour.y, own.colour.z, 1);
  setColour(c);
  setTattoo(own.tattoo);
  loadDemoRoute();
  if (avatarPets.add) {
    for (Bool b : {own.butterfly1, own.butterfly2, own.butterfly3})
      if (b) avatarPets.add(*this, PetButterfly);
    if (own.bunny) avatarPets.add(*this, PetBunny);
  }
}

// Each correction is written back at once, so a player outside on both
// axes is brought back on both in one frame.
void player::keepInBounds() {
  Vec p = pos();
  if (p.x < 0) pos(p = Vec(0, p.y, p.z));
  if (p.z < 0) pos(p = Vec(p.x, p.y, 0));
  if (p.x > BoundMax) pos(p = Vec(BoundMax, p.y, p.z));
  if (p.z > BoundMax) pos(p = Vec(p.x, p.y, BoundMax));
  clampedPos = p;
}

// Fast ground speeds the walk up at 1 unit per second each second of real
// time; elsewhere it slows at twice that. A long frame's step stops at the
// target: past it, slow frames would swing the speed round it for ever.
void player::updateSpeed() {
  Flt target = WalkSpeed;
  if (!autoWalk) {
    const Vec p = pos();
    MaterialPtr ground = avatarWorld.material ? avatarWorld.material(Vec2(p.x, p.z)) : MaterialPtr();
    if (ground() != groundMaterial()) groundMaterial = ground;
    if (groundMaterial && groundMaterial->user_type == fastGroundType) target = FastSpeed;
  }
  const Flt dt = Time.realD();
  if (speed < target) speed = Min(speed + dt, target);
  else if (speed > target) speed = Max(speed - 2 * dt, target);
  if (std::abs(speed - target) < 0.1f) speed = target;
  animState.cycleSpeed = speed * 0.165854f;
}

Bool player::update() {
  keepInBounds();
  updateSpeed();
  if (autoWalk && path.elms() && DistXZ(path.last(), pos()) < 2) path.removeLast();
  const Vec before = pos();
  if (!character::update()) return false;
  anim.update(*this, inWater, Time.d());
  const Flt moved = Dist(pos(), before);
  if (inWater) {
    playerStatistics.addUnderwaterDistance(moved);
    playerStatistics.addUnderwaterTime(Time.d());
  } else {
    playerStatistics.addDistance(moved);
    playerStatistics.resetUnderwaterTime();
  }
  return true;
}

// In fly mode the own body is hidden while the camera flies in its head.
// The orbit camera stays behind it, and there a hidden body left nothing
// of the player on screen: a flight of a few seconds drifts on some 20 m
// above the plaza, where the view held only the sky and the fog, and the
// keys and the wheel changed nothing a player could see.
UInt player::drawPrepare() {
  if (flyMode && gameCamera.mode == 0) return 0;
  UInt mask = character::drawPrepare() | ShadowBit;
  SetDrawMask(~0u);
  return mask;
}

/******************************************************************************/
// Messages

void player::setDancing(Bool on) {
  character::setDancing(on);
  File f;
  f.writeMem();
  f.putByte(msgDance);
  Send(f, false);
}

void player::emote(Int e) {
  playEmote(e);
  File f;
  f.writeMem();
  f.putByte(msgEmote);
  f.putByte(Byte(e));
  Send(f, false);
}

// Out of water the view's angles; swimming, the body's own turn.
void player::state(peerState& s) {
  Matrix m = matrix();
  Vec angles = m.orn().angles();
  s.pos = m.pos;
  s.a0 = inWater ? angles.x : yaw;
  s.a1 = inWater ? angles.y : pitch;
  s.a2 = angles.z;
  s.move = animState.move;
  s.run = animState.run;
  s.air = anim.air;
}

void player::sendState() {
  peerState s;
  state(s);
  File f;
  f.writeMem();
  f.putByte(msgPeerState);
  s.write(f);
  Send(f, true);
}

/******************************************************************************/
// Grab

void player::startGrab(Int kind, Game::Obj& item, Actor& actor, const Vec& local, Flt power) {
  releaseGrab();
  objectRef* ref = kind == GrabBall ? &grabBall : kind == GrabBlock ? &grabBlock : kind == GrabDsp ? &grabDsp : nullptr;
  if (!ref) return;
  ref->set(&item);
  grabKind = kind;
  grabHeight = item.pos().y;
  WriteLockGuard guard(Physics.lock);  // the ball, its joint and the held actor change together
  grab.create(actor, local, power);
}

void player::releaseGrab() {
  if (!grabbing()) return;
  const objectRef* ref = grabKind == GrabBall    ? &grabBall
                         : grabKind == GrabBlock ? &grabBlock
                         : grabKind == GrabDsp   ? &grabDsp
                                                 : nullptr;
  if (ref && ref->valid() && GameItems.releaseItem) GameItems.releaseItem(grabKind, *ref->get());
  grab.del();
  grabKind = GrabNone;
}

/******************************************************************************/
// Demo route

namespace {
Memc<Vec> DemoRoutePoints ZR_GLOBAL(Avatars);
ZR_GLOBAL_MARK(Avatars);
}

void loadDemoRoute() {
  DemoRoutePoints.clear();
  Str name = World.path + u"Waypoint/" + assetIds::demoRoute.asFileName();
  if (Waypoint* w = Waypoints.get(name(), nullptr, false))
    for (const Waypoint::Point& p : w->points) DemoRoutePoints.New() = p.pos;
  demoWalker.route = &DemoRoutePoints;
}

const Memc<Vec>& demoRoute() { return DemoRoutePoints; }

} // namespace avatar
