// The character's animation: the smoothed state values, the footstep, the
// layers, and the body's pose: the spine and head bent by the pitch, the
// body leaning into turns and floating while flying, the feet set on the
// capsule's bottom, and the hit reaction blended in.

#include <cmath>

#include "core/time.h"
#include "mesh/animation.h"
#include "world/game/chr.h"

namespace ZR::Game {

namespace {

// Multiplies a bone's animated orientation by m. A bone no animation moved
// holds a zero orientation (it rests): it is turned from its rest.
void TurnBone(SkelPose& pose, Int bone, const Matrix3& m) {
  if (!InRange(bone, pose.bones.elms()) || !pose.skeleton || !InRange(bone, pose.skeleton->bones.elms())) return;
  Orient& o = pose.bones[bone].orn;
  if (!o.dir.length2()) {
    const Mems<SkelBone>& skel = pose.skeleton->bones;
    const SkelBone& b = skel[bone];
    o.relative(b.orn, b.parent < skel.elms() ? &skel[b.parent].orn : nullptr);
  }
  o.mul(m);
}

Matrix3 Rotation(const Vec& axis, Flt angle) {
  Matrix3 m;
  m.setRotate(axis, angle);
  return m;
}

Int Sign(Flt x) { return (x > 0) - (x < 0); }

} // namespace

// While the camera is far the feet and hands take no animation; the head
// none once the character has faded.
void Chr::updateAnimState() {
  ChrAnimState& s = animState;
  const Flt dt = Time.d();
  const Bool fly = controller.flying(), was_moving = s.move != 0;

  Bool far = !near(), faded = nearFade() <= 0;
  for (Int b : {anims.footL, anims.footR}) pose.disable(b, far);
  for (Int b : {anims.handL, anims.handR}) pose.disable(b, far).disableChildren(b, far);
  pose.disable(anims.head, faded).disableChildren(anims.head, faded);

  AdjustBool(s.turnLeft, inputTurn >= 1 && !fly, 15 * dt, 4 * dt);
  AdjustBool(s.turnRight, inputTurn < 0 && !fly, 15 * dt, 4 * dt);
  s.turnLeftTime = s.turnLeft ? s.turnLeftTime + std::abs(turnValue) * dt : 0;
  s.turnRightTime = s.turnRight ? s.turnRightTime + std::abs(turnValue) * dt : 0;

  const Bool at_once = s.move == 0;
  if (inputStrafe || inputForward || (fly && inputUp))
    AdjustBool(s.run, !inputWalk && !inputCrouch && !controller.crouched, at_once, 6 * dt);
  if (inputForward) AdjustBool(s.backward, inputForward < 0, at_once, 4 * dt);
  AdjustDir(s.lean, fly ? 0 : Mid(inputForward * inputStrafe, -1, 1), 6 * dt);
  if (inputStrafe) AdjustBool(s.side, inputStrafe == 1, at_once, 6 * dt);
  if (inputStrafe || inputForward) AdjustBool(s.strafe, !inputForward && inputStrafe, at_once, 6 * dt);
  AdjustBool(s.crouch, inputCrouch || controller.crouched, 2 * dt, 1.5f * dt);
  AdjustBool(s.move, (inputStrafe || inputForward) && !fly, 6 * dt);

  AdjustTime(s.turnLean, fly ? 0 : (0.085f * s.run + 0.035f) * Mid(turnValue, -1.0f, 1.0f) * s.move, 1e-6f, dt);
  AdjustTime(s.floating, fly ? 1.0f : 0.0f, 0.001f, dt);
  if (s.floating > 0.0002f) {
    Flt a = 0, b, c = 0, d = 0, e = 0;
    if (inputForward == 1 && s.run > 0.5f) {  // flying forward: the body lies into the flight
      b = 1.3707963f - Max(moveUp, -0.5f) * PI / 4;
      c = moveStrafe * PI / 4;
      d = inputTurn * PI / 6;
      e = 1;
    } else {
      a = -0.3f * moveStrafe;
      b = 0.3f * moveForward;
    }
    AdjustTime(s.floatA, a, 0.02f, dt);
    AdjustTime(s.floatB, b, 0.02f, dt);
    AdjustTime(s.floatC, c, 0.02f, dt);
    AdjustTime(s.floatD, d, 0.05f, dt);
    AdjustTime(s.floatE, e, 0.02f, dt);
  } else {
    s.floatA = s.floatB = s.floatC = s.floatD = s.floatE = 0;
  }
  s.cycleTime = was_moving ? s.cycleTime + s.cycleSpeed * dt : 0;
}

Flt Chr::feetWeight() {
  const ChrAnimState& s = animState;
  if (s.floating >= 0.9998f) return 0;
  Flt c = s.crouch, m = s.move, sm = s.strafe * m;
  return ((1 - (1 - c) * m) * Sat(10 * c) * (1 - sm) + sm) * (1 - s.floating);
}

// weights: the moving layers in the order crouch forward, walk, run, crouch
// left, crouch right, walk left, walk right, run left, run right. The
// strongest (a later one only when strictly larger) names the animation
// whose "step" events this frame's part of the cycle crossed.
void Chr::footstep(Flt weights[9]) {
  const ChrAnimState& s = animState;
  if (!controller.on_ground || s.move <= 0.25f) return;
  static constexpr ChrAnims::Anim order[9] = {ChrAnims::CrouchForward, ChrAnims::Walk,      ChrAnims::Run,
                                              ChrAnims::CrouchLeft,    ChrAnims::CrouchRight, ChrAnims::WalkLeft,
                                              ChrAnims::WalkRight,     ChrAnims::RunLeft,   ChrAnims::RunRight};
  Int best = 0;
  for (Int i = 1; i < 9; ++i)
    if (weights[i] > weights[best]) best = i;
  const SkelAnim* a = anims.anim[order[best]];
  Flt step = s.cycleSpeed * Time.d();
  if (weights[best] > 0.25f && a && a->animation && a->animation->eventCrossed("step", s.cycleTime - step, step))
    animStep();
}

void Chr::animate() {
  const ChrAnimState& s = animState;
  const Flt c = s.crouch, m = s.move, r = s.run, b = s.backward, st = s.strafe, e = s.side, F = s.floating,
            T = s.cycleTime, V = s.phase * 10 + Time.appTime();
  const Flt g = (1 - c) * m, W = (1 - st) * (1 - r) * g, R = (1 - st) * r * g, C = (1 - st) * c * m;
  Flt weights[9] = {C, W, R, st * c * m * (1 - e), st * c * m * e, st * (1 - r) * g * (1 - e), st * (1 - r) * g * e,
                    st * r * g * (1 - e), st * r * g * e};
  footstep(weights);

  SkelAnim* const* a = anims.anim;
  pose.clear();
  pose.animate(a[ChrAnims::FistRight], V, 1).animate(a[ChrAnims::FistLeft], V, 1);
  pose.animate(a[ChrAnims::Stand], V, (1 - c) * (1 - m)).animate(a[ChrAnims::Crouch], V, c * (1 - m));
  pose.animate(a[ChrAnims::TurnLeft], s.turnLeftTime, SmoothPow(s.turnLeft * (1 - c) * (1 - m), 2.5f), true);
  pose.animate(a[ChrAnims::TurnRight], s.turnRightTime, SmoothPow(s.turnRight * (1 - c) * (1 - m), 2.5f), true);
  // Walking backwards plays the cycle backwards.
  const struct {
    ChrAnims::Anim anim;
    Flt weight;
  } forward[3] = {{ChrAnims::Walk, W}, {ChrAnims::Run, R}, {ChrAnims::CrouchForward, C}};
  for (const auto& f : forward) pose.animate(a[f.anim], T, (1 - b) * f.weight).animate(a[f.anim], -T, b * f.weight);
  const ChrAnims::Anim sideways[6] = {ChrAnims::CrouchLeft, ChrAnims::CrouchRight, ChrAnims::WalkLeft,
                                      ChrAnims::WalkRight,  ChrAnims::RunLeft,     ChrAnims::RunRight};
  for (Int i = 0; i < 6; ++i) pose.animate(a[sideways[i]], T, weights[3 + i]);
  pose.animate(a[ChrAnims::Float], V, F, true);
  if (dodge) {
    Flt w = std::sin(dodgeTime * PI);
    pose.animate(a[dodge < 0 ? ChrAnims::DodgeLeft : ChrAnims::DodgeRight], 1 - dodgeTime, w > 0 ? std::sqrt(w) : 0,
                 true);
  }
}

void Chr::updateSkeleton(const Matrix& body) { pose.updateMatrix(body); }

// Where the left foot stands with the crouch laid over the stand, against
// the stand alone, across the ground: the body moves by it so that the feet
// stay while crouching.
Vec Chr::crouchFoot() {
  const ChrAnimState& s = animState;
  Flt V = s.phase * 10 + Time.appTime();
  pose.clear().animate(anims.anim[ChrAnims::Stand], V, 1).updateMatrixParents(MatrixIdentity, anims.footL);
  Vec stand = pose.bones[anims.footL].matrix.pos;
  pose.animate(anims.anim[ChrAnims::Crouch], V, s.crouch, true).updateMatrixParents(MatrixIdentity, anims.footL);
  Vec d = stand - pose.bones[anims.footL].matrix.pos;
  return Vec(d.x, 0, d.z);
}

// The spine, neck and head bent by the pitch, and the body's matrix: turned
// by the heading, leaning into turns, strafes and flight, its capsule
// offset turned with it.
Matrix Chr::bodyMatrix(const Vec& crouch_foot) {
  const ChrAnimState& s = animState;
  const Flt F = s.floating;
  Flt sgn = 1;  // which way the skeleton's spine bends forward
  if (anims.spine >= 0 && pose.skeleton) {
    Flt z = pose.skeleton->bones[anims.spine].orn.perp.z;
    sgn = Flt(Sign(z));
  }
  Flt P = (1 - F * s.floatE) * sgn * pitch, p1 = P / (F + 4), roll = s.lean * (-PI / 16),
      p_head = F * s.floatB * sgn / 2 + p1;

  Vec axis = pose.root.orn.cross();
  if (!axis.normalize()) axis = Vec(1, 0, 0);
  axis.z = -axis.z;
  TurnBone(pose, anims.spine, Rotation(axis, -sgn * p1).rotateY(roll));
  if (anims.head >= 0) {
    Vec axis2 = pose.bones[anims.head].orn.cross();
    if (!axis2.normalize()) axis2 = Vec(1, 0, 0);
    TurnBone(pose, anims.spineMid, Rotation(axis2, p1).rotateZ(roll));
    TurnBone(pose, anims.neck, Rotation(axis2, p_head).rotateZ(roll));
    TurnBone(pose, anims.head, Rotation(axis2, p_head).rotateZ(roll));
    pose.bones[anims.head].pos.z -= s.floatC * F;
  }

  Matrix3 o;
  o.setRotateY(s.floatD * F + s.lean * PI / 4)
      .rotateZ((s.floatA - s.floatC) * F + (1 - s.strafe) * s.turnLean)
      .rotateX((2 * s.side - 1) * s.strafe * s.turnLean + (s.floatB - s.floatE * pitch) * F - (P - 4 * p1) * sgn)
      .rotateY(-yaw);
  const Vec& offset = controller.offset;
  return Matrix(o, controller.actor.pos() + offset - offset * o + crouch_foot * o);
}

// While floating the legs trail the flight: turned away from the velocity
// (its fall taken as 6 down), more the further it points from straight down.
void Chr::floatLegs(const Matrix3& body) {
  const ChrAnimState& s = animState;
  Vec v = controller.actor.vel();
  v.y = -6;
  const Vec down(0, -1, 0);
  Flt len = v.length();
  Flt a = len > 0 ? Acos(Mid(Dot(v, down) / len, -1.0f, 1.0f)) : 0;
  Flt k = (1 - s.floatE) * s.floating * Flt(std::log(1 + 0.2f * a));
  if (k <= 0.0002f) return;
  k = Min(k, 0.4f);
  Vec axis = Cross(v, down);
  if (!axis.normalize()) return;
  Matrix3 inv;
  body.inverse(inv, true);
  axis *= inv;  // in the body's frame
  Matrix3 turn = Rotation(axis, k);
  TurnBone(pose, anims.legL, turn);
  TurnBone(pose, anims.legR, turn);
  Flt x = axis.x * k;
  if (x > 0.0002f) {
    Matrix3 knee;
    knee.setRotateX(x);
    TurnBone(pose, anims.lowerLegL, knee);
    TurnBone(pose, anims.lowerLegR, knee);
  }
}

// The lower foot onto the capsule's bottom (a little above), by the weight.
void Chr::feetOnGround() {
  Flt w = feetWeight();
  if (w <= 0.0002f || anims.footL < 0 || anims.footR < 0) return;
  Flt bottom = controller.actor.pos().y + controller.offset.y - controller.height() / 2;
  Flt low = Min(pose.bones[anims.footL].matrix.pos.y, pose.bones[anims.footR].matrix.pos.y);
  pose.move(Vec(0, (bottom + 0.03f - low) * w, 0));
}

void Chr::updateAnimation() {
  const ChrAnimState& s = animState;
  const Flt dt = Time.d();
  updateAnimState();
  Vec crouch_foot(0);
  if (s.floating < 0.9998f && anims.footL >= 0 && s.crouch > 0.0002f) crouch_foot = crouchFoot();
  animate();
  Matrix body = bodyMatrix(crouch_foot);
  if (s.floating > 0.0002f) floatLegs(body.orn());
  updateSkeleton(body);
  feetOnGround();
  if (ragdollMode == RagdollHit) {  // the hit's bodies pull the pose, most at first, gone at 0.34 s
    ragdollTime += dt;
    if (ragdollTime >= 0.34f) {
      ragdollRelease();
    } else {
      Flt x = ragdollTime / 0.34f, q = (x < 0.1f) ? (1 - x * x) * 10 * x : 1 - x * x;
      ragdoll.toSkelBlend(pose, 0.45f * q);
    }
  }
}

} // namespace ZR::Game
