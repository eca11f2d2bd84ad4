#include "game/client/game_camera.h"
#include "core/global_order.h"

#include "app/mouse.h"
#include "core/time.h"
#include "game/client/config.h"
#include "gui/gui.h"
#include "math/scalar.h"
#include "world/physics/physics.h"

using namespace ZR;

gameCameraClass gameCamera ZR_GLOBAL(GameCamera);
ZR_GLOBAL_MARK(GameCamera);

namespace {

// The wheel zooms only while the mouse is over no widget, or over the
// plain desktop.
Bool MouseOverWorld() { return !GUI.ms || GUI.ms == GUI.desktop; }

constexpr UInt Group(Int g) { return 1u << g; }

} // namespace

void gameCameraClass::start() {
  ActiveCamera.setSpherical(Vec(16, 0, 16), -PI / 4, -4, 0, 5).set();
  collisionGroups = ~(Group(5) | Group(7) | Group(11) | Group(12));
}

void gameCameraClass::update() { update(Time.d()); }

void gameCameraClass::update(Flt dt) {
  if (hooks.questDialogue && hooks.questDialogue()) return;
  gameCameraPlayer p;
  if (!hooks.player || !hooks.player(p)) {
    ActiveCamera.transformByMouse(0.1f, 100, 1 | (Mouse.on(1) ? 4 : 2));
    return;
  }

  if (mode == 0) {
    if (hooks.headset && hooks.headset()) return;
    p.pitch = Mid(p.pitch, MinPitch, MaxPitch);
    if (hooks.setPitch) hooks.setPitch(p.pitch);
    if (config.headBob)
      target.setPosDir(p.head.pos, p.head.z, p.head.y);
    else
      target.setAngle(p.head.pos, p.yaw, p.pitch, 0);
  } else {
    if (MouseOverWorld()) target.dist = Max(target.dist * ScaleFactor(Mouse.wheel.y * -0.1f), MinDistance);
    target.dist = Mid(target.dist, 0.001f, MaxDistance);
    target.setSpherical(p.previousPosition + Vec(0, 1, 0), p.yaw - lookYaw, p.pitch - lookPitch, 0, target.dist);
  }

  // Out of the walls: the camera stops where the swept ball first hits.
  const Vec from = target.at + Vec(0, p.size / 2, 0);
  Ball ball(SweepRadius, from);
  Physics.move(ball, target.matrix.pos - from, collisionGroups);
  // A wall close behind the avatar stops the ball within the avatar's own
  // body, whose colour then fills the screen: the ball rises over the head
  // instead, as far as the head room lets it, and backs off towards the
  // target from there, keeping the height it rose by.
  const Bool body = mode == 1 && p.body.r > 0;
  if (body && Intersect(ball, p.body)) {
    ball.pos = from;
    Flt rise = p.body.pos.y + p.body.h / 2 + SweepRadius + HeadClearance - from.y;
    if (rise > 0) Physics.move(ball, Vec(0, rise, 0), collisionGroups);
    Physics.move(ball, target.matrix.pos + Vec(0, ball.pos.y - from.y, 0) - ball.pos, collisionGroups);
  }

  if (snapFrames > 0 || dt > 1 || mode == 0) {
    ActiveCamera.setPosDir(ball.pos, target.matrix.z, target.matrix.y);
    snapFrames--;
  } else {
    // At most the whole way: a longer step (a frame of a fifth of a second
    // or more) would carry the camera past the target and, from two fifths
    // on, ever farther each frame, until the world streamed around it far
    // from the avatar and let the avatar's area go. A step that would end
    // in the body (the target swung round it) goes the whole way.
    Flt t = Min(FollowRate * dt, 1.0f);
    const Matrix& m = ActiveCamera.matrix;
    Vec pos = m.pos - (m.pos - ball.pos) * t;
    if (body && Intersect(Ball(SweepRadius, pos), p.body)) t = 1, pos = ball.pos;
    Vec dir = m.z - (m.z - target.matrix.z) * t, up = m.y - (m.y - target.matrix.y) * t;
    ActiveCamera.setPosDir(pos, dir, up);
  }
  ActiveCamera.updateVelocities(2).set();
}
