// The character: creation and placement, the frame's update (actions, then
// animation, then movement), the ragdoll modes and the record. The
// animation state, layers and body pose are in chr_animate.cpp.
//
// Sections: creation | actions | movement | ragdoll | record

#include "world/game/chr.h"

#include <cmath>

#include "core/file.h"
#include "core/log.h"
#include "core/time.h"
#include "math/random.h"
#include "renderer/camera.h"
#include "world/game/obj_mesh_draw.h"
#include "world/game/world.h"
#include "world/content_lookup.h"

namespace ZR::Game {

/******************************************************************************/
// Creation

const CChar* const ChrAnims::Names[Count] = {
    u"anim fist left",  u"anim fist right",  u"anim stand",      u"anim crouch",         u"anim turn left",
    u"anim turn right", u"anim walk",        u"anim run",        u"anim crouch forward", u"anim crouch left",
    u"anim crouch right", u"anim walk left", u"anim walk right", u"anim run left",       u"anim run right",
    u"anim dodge left", u"anim dodge right", u"anim float"};

void ChrAnims::set(const Object* t, const SkelPose& pose) {
  for (Int i = 0; i < Count; ++i) {
    const Param* p = t ? t->findParam(Names[i]) : nullptr;
    anim[i] = p ? pose.findSkelAnim(p->asID()) : nullptr;
  }
  auto bone = [&](Int type, Int index, Int sub) { return pose.findBoneIndex(type, index, sub); };
  head = bone(BONE_HEAD, 0, 0);
  neck = bone(BONE_NECK, 0, 0);
  spine = bone(BONE_SPINE, 0, 0);
  spineMid = -1;
  if (pose.skeleton) {  // the middle of the spine chain
    Int last = -1;
    for (const SkelBone& b : pose.skeleton->bones)
      if (b.type == BONE_SPINE) last = Max(last, Int(b.type_sub));
    spineMid = bone(BONE_SPINE, 0, (last + 1) / 2);
  }
  upperArmR = bone(BONE_UPPER_ARM, 0, 0);
  upperArmL = bone(BONE_UPPER_ARM, -1, 0);
  armR = bone(BONE_LOWER_ARM, 0, 0);
  armL = bone(BONE_LOWER_ARM, -1, 0);
  legL = bone(BONE_UPPER_LEG, -1, 0);
  legR = bone(BONE_UPPER_LEG, 0, 0);
  lowerLegL = bone(BONE_LOWER_LEG, -1, 0);
  lowerLegR = bone(BONE_LOWER_LEG, 0, 0);
  handL = bone(BONE_HAND, -1, 0);
  handR = bone(BONE_HAND, 0, 0);
  footL = bone(BONE_TOE, -1, 0);
  footR = bone(BONE_TOE, 0, 0);
}

Chr::Chr() { animState.phase = Random.flt(); }

// The capsule: from the mesh's box, or from the template's body when it has
// one, which must be a single capsule. Content that lacks the mesh, or
// whose body is not one capsule, is told once and stood round: without a
// mesh the character is not drawn and stands as the smallest capsule of the
// box's radius (0.4, 0.81 high) at the template's place; another body gives
// way to the mesh's box.
void Chr::create(Object& t) {
  Matrix m = t.matrixFinal();
  Flt s = t.scale();
  source = t.firstStored();
  mesh = t.mesh;
  CChar* name = source ? Objects.name(source()) : nullptr;
  if (!mesh) LogOnce(Str("Character: the template \"") + (name ? name : u"") + "\" has no Mesh. Not drawn.");
  variation = t.meshVariationIndex();
  Box box = mesh ? mesh->box : Box(Vec(0), Vec(0));
  Flt h = (box.max.y - box.min.y) * s, r = Max(0.4f, h * 0.25f);
  if (!mesh) h = 2 * r + 0.01f;
  Vec centre = (mesh ? box.center() : Vec(0, h / (2 * Max(s, EPS)), 0)) * m;
  if (t.phys && t.phys->parts.elms()) {
    const PhysPart& part = t.phys->parts[0];
    if (t.phys->parts.elms() == 1 && part.type == PHYS_SHAPE && part.shape.kind == SHAPE_CAPSULE) {
      const Capsule& c = part.shape.capsule;
      r = c.r * s;
      h = c.h * s;
      centre = c.pos * m;
    } else {
      LogOnce(Str("Character: the template \"") + (name ? name : u"") +
              "\" has a PhysBody that is not one Capsule. Its box stands instead.");
    }
  }
  controller.create(r, h, centre, &m.pos);
  controller.actor.obj(this);
  Matrix unit = m;
  unit.orn().normalize();
  pose.create(mesh ? mesh->skeleton() : nullptr, s, unit);
  anims.set(&t, pose);
  yaw = Angle(Vec2(m.z.x, m.z.z)) - PI_2;
}

// A move, not a motion: the pose gets no velocity from it.
void Chr::pos(const Vec& p) {
  Vec delta = p - pos();
  pose.offset(delta);
  controller.actor.pos(controller.actor.pos() + delta);
  if (ragdoll.bones.elms()) ragdoll.pos(ragdoll.pos() + delta);
}

void Chr::memoryAddressChanged() {
  controller.actor.obj(this);
  ragdoll.obj(this);
}

Bool Chr::update() {
  if (ragdollMode == RagdollFull) {
    ragdoll.toSkel(pose);
  } else {
    updateAction();
    updateAnimation();
    updateMovement();
  }
  pose.updateVelocities();
  return true;
}

UInt Chr::drawPrepare() {
  if (mesh) DrawObjMesh(*mesh, variation, pose);
  return 0;
}

void Chr::drawShadow() {
  if (mesh) DrawObjMeshShadow(*mesh, variation, pose);
}

// An inactive area's characters stand still; the full ragdoll keeps the
// capsule kinematic when it comes back.
void Chr::disable() {
  Obj::disable();
  controller.actor.kinematic(true);
  if (ragdollMode != RagdollNone) ragdoll.kinematic(true);
}

void Chr::enable() {
  Obj::enable();
  controller.actor.kinematic(ragdollMode == RagdollFull);
  if (ragdollMode != RagdollNone) ragdoll.kinematic(false);
}

Flt Chr::nearFade() { return Sat((16 - Dist2(pos(), ActiveCamera.matrix.pos)) / 7); }
Bool Chr::near() { return Dist2(pos(), ActiveCamera.matrix.pos) <= 196; }

/******************************************************************************/
// Actions

void Chr::actionBreak() {
  action = ActionNone;
  path.clear();
  inputStrafe = inputUp = inputForward = inputTurn = inputLook = 0;
}

Bool Chr::searchPath() {
  if (!ZR::World.pathWorld.find(pos(), target, path, -1, 1, true, Vec(1, 16, 1))) return false;
  path.reverseOrder();  // the next point last
  return true;
}

Bool Chr::actionMoveTo(const Vec& p) {
  actionBreak();
  target = p;
  if (!searchPath()) return false;
  action = ActionMoveTo;
  return true;
}

Bool Chr::turnToward(Flt a, Flt b, Flt c, Flt v) {
  Flt e = AngleWrap(b - a);
  if (std::abs(e) < 0.001f) {
    inputTurn = 0;
    turnValue = 0;
  } else {
    Flt dt = Time.d();
    if (dt * c > 0.000035f) {
      Flt k = Sat((std::abs(e) - 0.08726646f) * 1.4323945f);  // 0 within 5 degrees, 1 from 45
      Flt step = 22 * dt, limit = 2.9f * k + 0.1f;
      turnValue += Mid(e / (dt * c) - turnValue, -step, step);
      turnValue = Mid(turnValue, -limit, limit);
      inputTurn = (turnValue > 0) - (turnValue < 0);
    }
  }
  // Faster characters, and faster turners, must face more closely to walk on.
  Flt l = PI_2;
  if (v > 0.0002f) l /= Max(1.0f, v / 4.1f);
  if (c > 0.0002f) l /= Max(1.0f, c / 3.5f);
  return std::abs(e) < l;
}

void Chr::smoothMove() {
  Flt dt = Time.d();
  AdjustDir(moveStrafe, inputStrafe, 10 * dt, 4 * dt);
  AdjustDir(moveUp, inputUp, 10 * dt, 4 * dt);
  AdjustDir(moveForward, inputForward, 10 * dt, 4 * dt);
}

void Chr::walkToward(const Vec2& dir) {
  inputStrafe = inputUp = 0;
  inputForward = turnToward(yaw + PI_2, Angle(dir), turnSpeed, walkSpeed()) ? 1 : 0;
  smoothMove();
}

// Toward the last way point not yet reached; when the points run out the
// path is searched once more, and an empty result ends the action.
void Chr::followPath() {
  Vec at = controller.actor.pos();
  for (Bool searched = false;; searched = true) {
    while (path.elms()) {
      Vec2 d(path.last().x - at.x, path.last().z - at.z);
      if (d.length2() <= Sqr(controller.radius)) {
        path.removeLast();
        continue;
      }
      walkToward(d);
      return;
    }
    if (searched) break;
    searchPath();
  }
  actionBreak();
  smoothMove();
}

void Chr::updateAction() {
  Flt dt = Time.d();
  if (action == ActionMoveTo || action == ActionMoveDir) {
    inputWalk = actionWalk;
    inputCrouch = false;
    inputJump = 0;
    inputDodge = 0;
    if (action == ActionMoveTo) followPath();
    else walkToward(moveDir);
  } else {
    if (inputMoveOn) smoothMove();
    if (inputTurnOn) {
      AdjustDir(turnValue, inputTurn, 10 * dt);
      AdjustDir(lookValue, inputLook, 10 * dt);
    }
  }
  yaw += turnValue * turnSpeed * dt;
  pitch = Mid(pitch + lookValue * turnSpeed * dt, -PI_2, PI_2);
  dodgeDelay -= dt;
  if (inputDodge && !controller.flying() && controller.on_ground && dodgeDelay <= 0) {
    dodge = inputDodge;
    dodgeTime = 1;
    dodgeDelay = 0.5f;
  }
}

/******************************************************************************/
// Movement

Flt Chr::walkSpeed() const {
  return (0.67f * animState.run + 0.33f) * (controller.flying() ? flySpeed : speed);
}

void Chr::updateMovement() {
  Flt dt = Time.d();
  Bool fly = controller.flying();
  Vec vel;
  if (dodge) {
    Flt len = Pow(Max(dodgeTime, 0.0f), 0.25f) * speed * 2.5f;
    vel = Vec(Cos(yaw), 0, Sin(yaw)) * (dodge < 0 ? -len : len);
    dodgeTime -= 3.33f * dt;
    if (dodgeTime <= 0) {
      dodgeTime = 0;
      dodge = 0;
    }
  } else {
    Flt f = moveForward, l = moveStrafe, u = fly ? moveUp : 0, p = fly ? pitch : 0, h = yaw + PI_2;
    vel = Vec(f * Cos(h) * Cos(p) + l * Sin(h), f * Sin(p) + u, f * Sin(h) * Cos(p) - l * Cos(h));
    Flt limit = 1;
    if (f < 0) {  // backwards slower the more it runs
      Flt o = 1 - 0.25f * animState.run;
      limit = (1 - o) * (f + 1) + o;
    }
    Flt len = vel.length();
    if (len > limit) vel *= limit / len;
    vel *= walkSpeed();
  }
  // The crouch pose is held while the capsule is crouched, so the capsule
  // must be let go with the key: asked to crouch by the pose alone, it would
  // hold the pose that holds it, for ever.
  controller.update(vel, fly ? inputCrouch : inputCrouch && animState.crouch >= 1, inputJump);
}

/******************************************************************************/
// Ragdoll

void Chr::ragdollCreate() {
  if (ragdoll.bones.elms()) return;
  if (!ragdoll.createTry(pose, 1, false)) {
    ragdoll.del();  // bodies made before the failure
    return;
  }
  ragdoll.obj(this);
  ragdoll.ignore(controller.actor, true);
}

// The capsule steps aside while the ragdoll is the body: no contacts, no
// queries, held still.
void Chr::controllerActive(Bool on) {
  Actor& a = controller.actor;
  a.collision(on).ray(on).kinematic(!on).sleep(!on);
  if (!on) a.vel(Vec(0)).angVel(Vec(0));
}

void Chr::ragdollRelease() {
  ragdoll.del();
  ragdollMode = RagdollNone;
}

void Chr::ragdollOn() {
  if (ragdollMode == RagdollFull) return;
  ragdollCreate();
  if (!ragdoll.bones.elms()) return;  // no ragdoll: the animated pose stays
  controllerActive(false);
  ragdoll.active(true).gravity(true).fromSkel(pose, controller.actor.vel(), false);
  ragdollMode = RagdollFull;
}

void Chr::ragdollOff() {
  if (ragdollMode != RagdollFull) return;
  ragdollRelease();
  controllerActive(true);
}

Bool Chr::ragdollHit() {
  if (ragdollMode == RagdollFull) return false;
  ragdollCreate();
  if (!ragdoll.bones.elms()) return false;
  ragdoll.active(true).gravity(false).fromSkel(pose, controller.actor.vel(), false);
  ragdollTime = 0;
  ragdollMode = RagdollHit;
  return true;
}

/******************************************************************************/
// Record

Bool Chr::save(File& f) {
  if (!Obj::save(f)) return false;
  f.putVarUInt(0);
  f.putByte(actionWalk);
  f.put(speed);
  f.put(turnSpeed);
  f.put(flySpeed);
  f.put(yaw);
  f.put(pitch);
  if (!controller.save(f) || !pose.save(f)) return false;
  f.putUID(Objects.id(source()));
  f.putUID(Meshes.id(mesh()));
  f.put<UInt>(mesh ? UInt(mesh->variationID(variation)) : 0);
  f.putByte(Byte(ragdollMode));
  if (ragdollMode != RagdollNone) {
    f.put(ragdollTime);
    if (!ragdoll.save(f, true)) return false;
  }
  f.put(dodge);
  if (dodge) f.put(dodgeTime);
  f.put(moveDir);
  f.put(animState);
  f.putByte(Byte(action));
  if (action == ActionMoveTo) f.put(target);
  return f.ok();
}

Bool Chr::load(File& f) {
  if (!Obj::load(f)) return false;
  if (f.getVarUInt() != 0 || !f.ok()) return false;
  actionWalk = f.getByte();
  f.get(speed);
  f.get(turnSpeed);
  f.get(flySpeed);
  f.get(yaw);
  f.get(pitch);
  if (!controller.load(f) || !pose.load(f)) return false;
  controller.actor.obj(this);
  // What the archives lack since the state was saved is told once and the
  // character goes on without it.
  FindAsset(source, f.getAssetID(), "character");
  FindAsset(mesh, f.getAssetID(), "character");
  UInt variation_id = f.getT<UInt>();
  variation = mesh ? mesh->variationFind(Int(variation_id)) : 0;
  anims.set(source(), pose);
  ragdollRelease();
  Byte mode = f.getByte();
  if (mode > RagdollFull || !f.ok()) return false;
  if (mode != RagdollNone) {
    f.get(ragdollTime);
    ragdollCreate();
    if (!ragdoll.load(f)) return false;  // without bodies the record is read and dropped
    if (ragdoll.bones.elms()) {
      ragdoll.obj(this);
      ragdollMode = mode;
    } else {
      controllerActive(true);  // no ragdoll here: the character stands animated
    }
  }
  dodge = f.getT<Int>();
  dodgeTime = dodge ? f.getT<Flt>() : 0;
  f.get(moveDir);
  f.get(animState);
  Byte a = f.getByte();
  if (a > ActionMoveDir || !f.ok()) return false;
  path.clear();
  action = a;
  if (action == ActionMoveTo) {
    f.get(target);
    if (!f.ok()) return false;
    actionMoveTo(target);  // the path is searched again
  }
  return true;
}

} // namespace ZR::Game
