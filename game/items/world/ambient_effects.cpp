/*
 * Moves a set of particle emitters along with the local player and switches them by zone and
 * events. Each update sets an emitter's source and rebirth flag, resets stray particles and then
 * advances the rest. System 3 lives inside the sound effect, which adds a fading sound and ground
 * marks to the same steps. create has to run before update and draw, and del gives the resources
 * back.
 */
#include "game/items/world/ambient_effects.h"

#include "core/global_order.h"
#include "core/time.h"
#include "game/items/particles_from_object.h"
#include "game/client/sound_start.h"
#include "game/items/world/world_context.h"
#include "math/random.h"
#include "renderer/camera.h"
#include "world/content_lookup.h"
#include "world/game/world.h"

using namespace ZR;

ambientEffectsClass ambientEffects ZR_GLOBAL(AmbientEffects);
ZR_GLOBAL_MARK(AmbientEffects);

const UID ambientEffectsClass::Templates[Systems] = {
    UID(0x78CDE096, 0x4547F2A8, 0x4D70779A, 0xB913861F), UID(0x9ABF8C26, 0x4A2B1FC4, 0xFDC303BB, 0xDE9510D2),
    UID(0xF82E62C2, 0x4665A0C7, 0xA68E2FB3, 0x3004C0DC), UID(0x3F204B23, 0x4807F749, 0xFB802E8D, 0x2B5509F9),
    UID(0xF9774549, 0x40790BB5, 0xFCC06696, 0x365C1B42), UID(0xE0945F13, 0x41E0764E, 0xC9C65BA9, 0x2D364000),
    UID(0x856CB43F, 0x4D65E83E, 0x43977BA6, 0xDD0E6DB4), UID(0xEC4C3BD, 0x44ACB343, 0xA57A0CA8, 0xD8A34B8F),
};
const UID ambientSoundEffect::Sound(0x1B141A9B, 0x4660394B, 0x689BABA1, 0x1C60DDDA);
const UID ambientSoundEffect::MarkMaterial(0xBC42731E, 0x4D3DA47F, 0xB5E92E91, 0x8CC75A0D);

/******************************************************************************/
// One system

// A particle is respawned when it left the ball or sank under the terrain,
// and then again by the water test (so a particle may be passed twice):
// in water for the systems above it, out of water for the one below.
void ambientSystem::respawnStrays(const Ball& source, Bool under_water_only) {
  Particles& p = particles;
  // An emitter with a limited life that has run out is left alone, so its last particles are not
  // brought back.
  if (p.emitter_life > 0 && p.emitter_life <= p.emitter_time) return;
  for (Int i = 0; i < p.particles.elms(); i++) {
    const Vec at = p.particles[i].pos;
    if (!Intersect(at, source) || at.y < ZR::World.hmHeight(Vec2(at.x, at.z), true)) p.resetParticle(i);
    // The position is read again because the reset may have moved the particle, and the water test
    // has to judge the new place.
    const Vec now = p.particles[i].pos;
    Bool wet = ZR::World.waterUnder(now) != nullptr;
    if (under_water_only ? !wet : (!keepUnderWater && wet)) p.resetParticle(i);
  }
}

void ambientSystem::update(const Ball& source, Bool active) {
  // The source and the rebirth flag are set before the strays are handled, so that a reset works
  // with this frame's ball.
  particles.source(Shape(source));
  particles.reborn = active;
  respawnStrays(source, false);
  particles.update(Time.d());
}

void ambientSystem::updateUnderWater(const Ball& source, Bool active) {
  particles.source(Shape(source));
  particles.reborn = active;
  respawnStrays(source, true);
  particles.update(Time.d());
}

/******************************************************************************/
// The sound effect

void ambientSoundEffect::create() {
  MaterialPtr m;
  FindAsset(m, MarkMaterial, "ambient effects");
  for (groundMark& g : marks) g.decal.material(m);
  fadingOut = false;
  // Silent until its event: the first fade in starts from nothing, as every
  // later one does after a fade out (made at full volume, its first would
  // jump in at 1 and sink to 0.8).
  sound.create(soundName(Sound)(), &Brel::ChannelAmbient(), true, 0, false);
  sound.set2D(true);
}

void ambientSoundEffect::update(const Ball& source, Bool active) {
  ambientSystem::update(source, active);
  updateMarks(active);
  if (active) {
    fadingOut = false;
    // Tried again each frame until the sound is ready. When the event returns during a fade out,
    // the sound is still playing, so it first runs out and is then started anew.
    if (!sound.isPlaying() && sound.isReady()) sound.setVolume(0.8f, 2000).play();
  } else if (sound.isPlaying() && !fadingOut) {
    sound.fadeAndStop(4000);
    fadingOut = true;
  }
}

void ambientSoundEffect::updateMarks(Bool active) {
  Flt dt = Time.d();
  Vec player;
  Bool has_player = worldNow::player(player);
  for (groundMark& g : marks) {
    // Lives start at 0, so the first active update with a player places all the marks at once.
    // While inactive, marks only age and none is placed.
    if (active && has_player && g.life <= 0) {
      g.life = Random.flt(0.6f, 3);
      Flt x = player.x + Random.flt(-5, 5);
      Flt z = player.z + Random.flt(-5, 5);
      Vec at(x, ZR::World.hmHeight(Vec2(x, z), true), z);
      Flt depth = 0;
      g.onWater = ZR::World.waterUnder(at, &depth) != nullptr;
      if (g.onWater) at.y -= depth;
      g.decal.matrix.setPosDir(at, Vec(0, 1, 0));
      g.decal.matrix.orn().scale(Vec(Random.flt(0.1f, 0.4f)));
      g.timer = Random.flt(0.4f, 0.8f);
      g.position = at + Vec(0, 0.1f, 0);
      g.alpha = Random.flt(0.1f, 0.15f);
    }
    g.life -= dt;
    g.timer -= dt;
    // Fading and growth compound per frame: at 0.02 s a frame, one second leaves about 0.36 of the
    // alpha and makes the mark about 2.7 times as large.
    g.alpha *= 1 - dt;
    g.decal.matrix.orn().scale(Vec(1 + dt));
  }
}

/******************************************************************************/
// All of them

void ambientEffectsClass::create() {
  area = Ball(8, Vec(0, 0, 0));
  for (Int i = 0; i < Systems; i++) {
    ambientSystem& s = system(i);
    createParticles(Templates[i], Matrix().setScale(1), s.particles);
    s.keepUnderWater = false;
    // system(3) is the emitter part of soundEffect, so its particles exist by the time the marks
    // and the sound are set up.
    if (i == 3) soundEffect.create();
  }
}

void ambientEffectsClass::update() {
  Vec player;
  // Without a player nothing is updated: emitters, marks and sound stay as the last update left
  // them.
  if (!worldNow::player(player)) return;
  area.pos = player;
  Bool a = worldNow::eventA();
  for (Int i = 0; i < 3; i++) system(i).update(area, a && worldNow::snow(i));
  // Called on soundEffect itself, because update is not virtual: through system(3) only the
  // particles would run, without sound or marks.
  soundEffect.update(area, worldNow::eventB());
  system(4).update(area, false);
  system(5).update(area, worldNow::zone() == 9);
  // A temporary ball doubles the radius for this system alone; area keeps its own.
  system(7).update(Ball(area.r * 2, area.pos), false);
  system(6).updateUnderWater(area, true);
}

UInt ambientEffectsClass::draw() {
  UInt drawn = 0;
  for (Int i = 0; i < Systems; i++) {
    // With the camera out of the water bit 6 stays clear and the mask is 0xBF, otherwise 0xFF.
    if (i == 6 && !ZR::World.waterUnder(ActiveCamera.matrix.pos)) continue;
    system(i).particles.draw(1.0f);
    drawn |= 1u << i;
  }
  return drawn;
}

void ambientEffectsClass::del() {
  // system() also reaches the emitter held by soundEffect, so system 3 needs no separate call.
  for (Int i = 0; i < Systems; i++) system(i).particles.del();
  soundEffect.sound.release();
  for (groundMark& g : soundEffect.marks) g.decal.del();
}
