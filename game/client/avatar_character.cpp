// The avatar character: creation and its sounds, the frame's update (water,
// dance, bubbles, splashes), the locomotion weights, the animation with its
// footsteps, the ground kind under the feet, and drawing.
//
// Sections: seams | references and weights | creation | update | animation
// and footsteps | drawing

#include "game/client/avatar_character.h"

#include <cmath>

#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/zone_manager.h"
#include "game/client/sound_start.h"
#include "image/image.h"
#include "math/frustum.h"
#include "math/random.h"
#include "mesh/animation.h"
#include "mesh/mesh.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "world/content_lookup.h"
#include "world/game/area.h"
#include "world/game/obj_mesh_draw.h"
#include "world/game/obj_particles.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

namespace avatar {

/******************************************************************************/
// Seams

namespace {

Flt WorldHeight(const Vec2& xz) { return World.hmHeight(xz, true); }
MaterialPtr WorldMaterial(const Vec2& xz) { return World.hmMaterial(xz); }
Bool WorldWater(const Vec& pos) { return World.waterUnder(pos) != nullptr; }
Game::Area* WorldArea(const Vec2& xz) { return World.areaLoaded(xz); }

Flt GroundHeight(const Vec2& xz) { return avatarWorld.height ? avatarWorld.height(xz) : 0; }
Bool InWater(const Vec& pos) { return avatarWorld.water && avatarWorld.water(pos); }

Vec2 XZ(const Vec& v) { return Vec2(v.x, v.z); }

// Toward 1 while on, toward 0 while off, at rate per second.
void Toward(Flt& weight, Bool on, Flt step) { weight = Sat(weight + (on ? step : -step)); }

} // namespace

avatarWorldHook avatarWorld{WorldHeight, WorldMaterial, WorldWater, WorldArea};
avatarPetsHook avatarPets;

/******************************************************************************/
// References and weights

void objectRef::set(Game::Obj* obj) {
  _obj = obj;
  _id = obj ? obj->id : UID();
}

void animationBlend::update(const Game::Chr& c, Bool in_water, Flt dt) {
  const Flt step = Rate * dt;
  const Bool grounded = c.controller.on_ground;
  Flt move = 0, run_in = 0, air_in = 0;
  if (remote) {
    move = motion.move.value;
    run_in = motion.run.value;
    air_in = motion.air.value;
  }

  if (remote) {
    if (in_water) {
      Toward(walk, false, step);
      Toward(run, false, step);
    } else {
      walk = Sat((1 - run_in) * move);
      run = Sat(run_in * move);
    }
    strafeLeft = strafeRight = 0;
  } else {
    const Bool ok = !in_water && grounded;
    Toward(walk, c.inputWalk && (c.inputForward || c.inputStrafe || c.inputUp) && ok, step);
    Toward(run, !c.inputWalk && c.inputForward && ok, step);
    Toward(strafeRight, c.inputStrafe > 0 && ok, step);
    Toward(strafeLeft, c.inputStrafe < 0 && ok, step);
  }

  // Standing still long enough, the avatar now and then fidgets.
  const Bool off_ground = remote ? (!grounded && (move >= 1 || in_water)) : !grounded;
  if (off_ground) {
    groundTime = fidgetTime = 0;
    fidgeting = false;
    Toward(stand, false, step);
    Toward(fidget, false, step);
  } else {
    groundTime += dt;
    if (!fidgeting && groundTime > FidgetAfter && Random(UInt(FidgetChance)) == 0) {
      fidgeting = true;
      fidgetTime = 0;
    }
    if (fidgeting) {
      Toward(stand, false, step);
      Toward(fidget, true, step);
      fidgetTime += dt;
      if (fidgetTime > FidgetLength) fidgeting = false;
    } else {
      Toward(stand, true, step);
      Toward(fidget, false, step);
    }
  }

  Toward(swim, in_water, step);
  if (in_water) swimSpeed = 0.3f;

  if (remote ? (air_in > 0 && air == 0) : c.inputJump > 0) airVariant = Int(Random(3u));
  if (remote) air = Sat(air_in);
  else Toward(air, !grounded && !in_water, step);
}

/******************************************************************************/
// Creation

const character::soundGroup character::SoundGroups[Groups + 1] = {
    {0, 0, 0},     {0, 8, 0.4f},  {8, 7, 0.4f},  {15, 5, 0.1f}, {20, 5, 0.2f},
    {25, 5, 0.4f}, {30, 4, 0.4f}, {34, 4, 0.6f}, {38, 6, 0.6f}, {44, 4, 0.6f},
};

character::character() = default;

character::~character() {
  if (avatarPets.removeAll) avatarPets.removeAll(*this);
}

void character::create(Object& t) {
  Chr::create(t);
  turnSpeed = 2.0f;
  flySpeed = 4.0f;
  build();
}

void character::ParticlesFrom(const UID& templ, Particles& out) {
  if (Object* t = Objects.get(templ, nullptr, false)) {
    Game::ObjParticles from;
    from.create(*t);
    out = from.particles;
    out.matrix = MatrixIdentity;
  }
}

void character::build() {
  ParticlesFrom(assetIds::avatarBubbles, bubbles);
  bubbles.source(pose.findPoint("head"));
  bubbles.reborn = false;  // only under water
  for (Int g = 1; g <= Groups; g++) {
    const soundGroup& group = SoundGroups[g];
    for (Int i = group.first; i < group.first + group.count; i++)
      sounds[i]
          .create(soundName(assetIds::avatarSound(i))(), &Brel::ChannelAmbient(), false, group.volume, false)
          .setDoppler(false);
  }
  for (Int a = 0; a < assetIds::avatarLocomotionAnims; a++)
    _locomotion[a] = pose.findSkelAnim(assetIds::avatarLocomotion(a));
}

void character::setColour(Vec4& c) {
  if (Material* body = Materials.get(assetIds::avatarMaterial, nullptr, false)) material = *body;
  c.w = 1;
  colour = c;
  material.color = c;
  material.validate();
}

void character::setTattoo(Int t) {
  tattoo = t;
  if (t == 0) tattooImage = UID();
  else if (t >= 1 && t <= assetIds::avatarTattoos) tattooImage = assetIds::avatarTattoo(t);
}

Int character::EmoteAnimation(Int emote) {
  static constexpr Int Distinct[8] = {0, 1, 2, 3, 4, 4, 5, 5};
  return emote >= 0 && emote <= 7 ? Distinct[emote] : -1;
}

void character::playEmote(Int emote) {
  Int a = EmoteAnimation(emote);
  if (a < 0) return;
  emoteMotion.set(pose, assetIds::avatarEmote(a));
  if (emote == 3) dancing = false;
}

void character::setBunny(Bool on) {
  if (on && !bunny && avatarPets.add) avatarPets.add(*this, PetBunny);
  if (!on && bunny && avatarPets.remove) avatarPets.remove(*this, PetBunny);
  bunny = on;
}

void character::setButterfly(Bool& flag, Bool on) {
  if (on && !flag && avatarPets.add) avatarPets.add(*this, PetButterfly);
  if (!on && flag && avatarPets.remove) avatarPets.remove(*this, PetButterfly);
  flag = on;
}

void character::stopMoving() { actionBreak(); }
void character::setDancing(Bool on) { dancing = on; }

/******************************************************************************/
// Update

Bool character::update() {
  previousPos = controller.actor.pos();
  Chr::update();

  Actor& actor = controller.actor;
  if (InWater(pos())) {  // swimming
    controller.flying(true);
    actor.dampingLinear(0.25f).dampingAngular(0.25f);
    speed = 1.0f;
    flySpeed = 0.5f;
  } else if (flyMode) {
    controller.flying(true);
    actor.gravity(false).dampingLinear(0.4f).dampingAngular(0.5f);
  } else {
    controller.flying(false);
  }

  updateDance();
  updateWater();
  return true;
}

// A dance plays to its end and fades out; another follows while dancing lasts.
void character::updateDance() {
  if (dancing && !danceMotion.skel_anim)
    danceMotion.set(pose, assetIds::avatarDance(Int(Random(UInt(assetIds::avatarDances)))));
  if (danceMotion.skel_anim && !danceMotion.updateAuto(1, 1, 0.8f)) danceMotion.clear();
}

// Bubbles rise from the head while the avatar is under water; one that
// reached the surface or drifted away starts again at the head. Entering
// and leaving the water splash once each.
void character::updateWater() {
  const Vec at = controller.actor.pos();
  const Bool water = InWater(at);
  bubbles.reborn = water;
  if (water) {
    for (Int i = 0; i < bubbles.particles.elms(); i++) {
      const Particle& p = bubbles.particles[i];
      if (!InWater(p.pos + Vec(0, 0.1f, 0)) || Dist(p.pos, at) > 5) bubbles.resetParticle(i);
    }
  }
  bubbles.update(Time.d());
  if (inWater && !water) {
    inWater = false;
    playGroup(GroupLeaveWater, pos());
  } else if (!inWater && water) {
    inWater = true;
    playGroup(GroupEnterWater, pos());
  }
}

/******************************************************************************/
// Animation and footsteps

// Crouched on the ground (not swimming or flying), the template's crouch
// layers take the standing ones' share: held still, walked forward (played
// backwards going back) and sideways, weighed by the character's crouch,
// move and strafe state and timed by its cycle clock.
void character::animate() {
  using namespace assetIds;
  using Game::ChrAnims;
  const Flt t = Time.gameTime(), dt = Time.d();
  const Game::ChrAnimState& s = animState;
  const Flt crouch = s.crouch * (1 - s.floating), up = 1 - crouch, moving = crouch * s.move, T = s.cycleTime;
  const Flt ahead = (1 - s.strafe) * moving, left = s.strafe * moving * (1 - s.side),
            right = s.strafe * moving * s.side;
  SkelAnim* const* a = anims.anim;
  pose.clear();
  pose.animate(_locomotion[animRun], t * RunPace, anim.run * up)
      .animate(_locomotion[animStrafeLeft], t, anim.strafeLeft * up)
      .animate(_locomotion[animStrafeRight], t, anim.strafeRight * up)
      .animate(_locomotion[animStand], t, anim.stand * up)
      .animate(_locomotion[animFidget], t, anim.fidget * up)
      .animate(_locomotion[animWalk], t * WalkPace, anim.walk * up)
      .animate(_locomotion[animSwim], t * anim.swimSpeed, anim.swim)
      .animate(_locomotion[animAir0 + Mid(anim.airVariant, 0, 2)], t, anim.air)
      .animate(a[ChrAnims::Crouch], t, crouch - moving)
      .animate(a[ChrAnims::CrouchForward], T, (1 - s.backward) * ahead)
      .animate(a[ChrAnims::CrouchForward], -T, s.backward * ahead)
      .animate(a[ChrAnims::CrouchLeft], T, left)
      .animate(a[ChrAnims::CrouchRight], T, right);
  if (emoteMotion.skel_anim && !emoteMotion.updateAuto(1, 1, 1)) emoteMotion.clear();
  if (emoteMotion.skel_anim) pose.animate(emoteMotion, true);
  if (danceMotion.skel_anim) pose.animate(danceMotion, true);
  // The steps on the clock the cycle plays at: on the game's own clock they
  // drifted off the feet, a whole cycle every five or six seconds.
  stepEvent(_locomotion[animRun], anim.run * up, t * RunPace, dt * RunPace);
  stepEvent(_locomotion[animWalk], anim.walk * up, t * WalkPace, dt * WalkPace);
  if (controller.on_ground) {  // the strongest crouched cycle's steps
    const Int i = ahead >= Max(left, right) ? ChrAnims::CrouchForward
                  : left >= right           ? ChrAnims::CrouchLeft
                                            : ChrAnims::CrouchRight;
    stepEvent(a[i], Max(ahead, Max(left, right)), T, s.cycleSpeed * dt);
  }
}

// A footstep when the animation carries weight and one of its "step"
// events lies in this frame's stretch of its time.
void character::stepEvent(const SkelAnim* s, Flt weight, Flt time, Flt step) {
  if (weight > 0.3f && s && s->animation && s->animation->eventCrossed("step", time - step, step)) animStep();
}

Int character::StepGroup(Int kind) {
  switch (kind) {
    case 1: return 0;
    case 4: return 2;
    case 13:
    case 22: return 3;
    case 5:
    case 6: return 4;
    case 11: return 5;
    case 12: return 6;
    case 14: return 7;
    default: return 1;
  }
}

namespace {

Int UserType(const Material* m) { return m ? m->user_type : 0; }

// A mesh of one part names its kind by that part's material; of several,
// by the last part named "step"; otherwise it names none.
Int MeshKind(const Mesh& mesh) {
  if (mesh.parts.elms() == 1) return UserType(mesh.parts[0].own.material());
  for (Int i = mesh.parts.elms() - 1; i >= 0; i--)
    if (!Compare(mesh.parts[i].name, "step")) return UserType(mesh.parts[i].own.material());
  return character::MeshKindDefault;
}

} // namespace

Int character::groundKind() {
  Vec lifted = pos();
  lifted.y = GroundHeight(XZ(lifted));
  if (InWater(lifted)) return -1;
  const Vec at = controller.actor.pos();
  const Flt foot = at.y - (controller.radius + 0.01f);
  if (GroundHeight(XZ(at)) > foot)  // on the heightmap
    return UserType(avatarWorld.material ? avatarWorld.material(XZ(at))() : nullptr);
  if (Intersect(at, stepBox)) return stepKind;
  Int kind = MeshKindDefault;
  Game::Area* area = avatarWorld.area ? avatarWorld.area(XZ(at)) : nullptr;
  if (area && area->data) {
    const Memc<Game::AreaSingle>& singles = area->data->singles;
    for (Int i = singles.elms() - 1; i >= 0; i--) {
      const Object* base = singles[i].base();
      const Mesh* mesh = base ? base->mesh() : nullptr;
      if (!mesh) continue;
      stepBox = mesh->box * singles[i].matrix;
      if (Intersect(at, stepBox)) {
        kind = stepKind = MeshKind(*mesh);
        break;
      }
    }
  }
  return kind;
}

void character::animStep() {
  Int kind = groundKind();
  if (kind >= 0) playGroup(StepGroup(kind), pos());
}

Int character::playGroup(Int group, const Vec& at) {
  if (group < 1 || group > Groups) return -1;
  const soundGroup& g = SoundGroups[group];
  Int i = g.first + Int(Random(UInt(g.count)));
  Brel::Vec p;
  sounds[i].stop().setPosition(toBrelVec(p, at)).setSpeed(Random.flt(0.95f, 1.05f)).play();
  return i;
}

/******************************************************************************/
// Drawing

void character::drawBody() {
  if (!mesh) return;
  material.color = colour;
  material.validate();
  MaterialOverride = &material;
  Color c(colour);
  SetHighlight(c);
  Game::DrawObjMesh(*mesh, variation, pose);
  SetHighlight(Color(0, 0, 0, 0));
  MaterialOverride = nullptr;
}

UInt character::drawPasses() {
  UInt mask = 0;
  if (InWater(controller.actor.pos())) mask |= BlendBit;
  if (tattooImage.valid()) mask |= OverlayBit;
  return mask;
}

// A light circles the avatar at night, once every 2 pi / 0.1 seconds.
UInt character::drawPrepare() {
  drawBody();
  const Flt hour = zoneManager.clock;
  if (hour > 19 || hour < 8) {
    const Flt t = Time.realTime();
    const Vec at = controller.actor.pos();
    LightSqr light{4, 0, 0.5f, at + Vec(2 * std::sin(0.1f * t), 2, 2 * std::cos(0.1f * t)), Vec(0.5f, 0.5f, 0.5f)};
    light.add(1, nullptr);
  }
  return drawPasses();
}

void character::drawOverlay() {
  if (!tattoo || !mesh || !tattooImage.valid()) return;
  if (_tattooLoaded != tattoo) {
    FindAsset(_tattooPicture, tattooImage, "avatar");
    _tattooLoaded = tattoo;
  }
  if (!_tattooPicture) return;  // the archives lack it: no tattoo drawn
  pose.setMatrix();
  const MeshLevel& level = mesh->getDrawLod(pose.root.matrix);
  SetDrawMask(1);
  Color c(colour);
  for (Int i = level.parts.elms() - 1; i >= 0; i--) level.parts[i].drawTattoo(_tattooPicture(), c);
  SetDrawMask(~0u);
}

void character::drawBlend() { bubbles.draw(1); }

} // namespace avatar
