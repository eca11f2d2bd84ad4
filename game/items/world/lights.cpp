/*
 * Animates lamps and lights and adds their light to the scene at night. A lamp's type number, read
 * once in create, selects its branch in every later step: update changes timers, colours, ranges
 * and poses, and drawPrepare turns them into light. The point light and cone build on the engine's
 * light objects and only gate or vary them. Saved fields are read back in the order they were
 * written, while sounds and particles are made anew.
 */
#include "game/items/world/lights.h"

#include <cmath>

#include "core/file.h"
#include "core/time.h"
#include "game/items/particles_from_object.h"
#include "game/client/sound_start.h"
#include "game/items/world/world_context.h"
#include "math/frustum.h"
#include "math/random.h"
#include "mesh/mesh.h"
#include "renderer/light.h"
#include "world/object.h"

using namespace ZR;

namespace object::world {

/******************************************************************************/
// Lamp

const UID lamp::SwingAnimation(0x03211AC6, 0x4A8BABCE, 0x5B91DBAC, 0xAE5E2631);
const UID lamp::FireSound(0x311600E9, 0x4A5868FF, 0xE0F2D19A, 0x7703F740);
const UID lamp::FireParticles(0xDB70FA0C, 0x4D4F376C, 0x72E5EB9A, 0x32D15234);

Bool lamp::night() { return worldNow::night(19); }

void lamp::create(Object& t) {
  Animatable::create(t);
  templateMatrix = t.matrixFinal();
  const Param* p = t.findParam(u"type");
  // A template without the parameter gives -1, which matches no branch, so such a lamp has neither
  // light nor sound.
  type = p ? p->asEnum() : -1;
  raisedPos = pos() + Vec(0, 0.5f, 0);
  switch (type) {
    case 5:
      // For type 5 this is no countdown but the middle value of the pulse that update computes.
      // The random values keep neighbouring lamps out of step.
      timer = Random.flt(1, 2);
      phase = Random.flt(1, 10);
      break;
    case 6:  // the particles' image is taken at the first draw, on the drawing thread
      bobPhase = Random.flt(30);
      baseHeight = pos().y;
      break;
    case 3: startSound(); break;
  }
}

void lamp::startSound() { sound.create(soundName(FireSound)(), &Brel::ChannelAmbient(), true, 0.5f, false); }

Bool lamp::save(File& f) {
  if (!Animatable::save(f)) return false;
  // Leads the lamp's own fields; load refuses any other value here. A change to the field list has
  // to be made in both functions in the same order.
  f.putVarUInt(0);
  f.put<Int>(type);
  f.put(templateMatrix);
  f.put(raisedPos);
  f.put(timer);
  f.put(range);
  f.put(phase);
  f.put(bobPhase);
  f.put(baseHeight);
  f.put(lightColor);
  f.putByte(on ? 1 : 0);
  return f.ok();
}

Bool lamp::load(File& f) {
  if (!Animatable::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  type = f.getT<Int>();
  f.get(templateMatrix);
  f.get(raisedPos);
  f.get(timer);
  f.get(range);
  f.get(phase);
  f.get(bobPhase);
  f.get(baseHeight);
  f.get(lightColor);
  on = f.getByte() != 0;
  // Checked before the sound is made, so a file that ends early starts nothing.
  if (!f.ok()) return false;
  // Particles are not saved; clearing the flag makes the next drawPrepare create them.
  particlesReady = false;
  if (type == 3) startSound();
  return true;
}

Bool lamp::update() {
  Animatable::update();
  Flt rd = Time.smoothD();
  // The sound may not be ready right after create, so the start is tried each update. The position
  // is set once, at the start.
  if (type == 3 && sound.isReady() && !sound.isPlaying()) {
    Brel::Vec at;
    sound.play().setPosition(toBrelVec(at, pos()));
  }
  if (type == 0) {
    pose.clear();
    // The animation time comes straight from the game time, at a tenth of its pace: game time 50
    // shows second 5. No state has to be kept or saved for the swing.
    pose.animate(SwingAnimation, 0.1f * Time.gameTime(), 1, false, "lamp");
    pose.updateMatrix(templateMatrix);
  }
  if (type == 3 || type == 6) {
    timer -= rd;
    if (timer < 0) {
      // Each flicker lasts 0.05 to 0.3 s and draws a new reddish colour and range, which addLight
      // reads for types 3 and 6.
      timer = Random.flt(0.05f, 0.3f);
      Flt red = Random.flt(0.5f, 0.7f);
      Flt green = Random.flt(0.1f, 0.3f);
      lightColor.set(red, green, 0.1f);
      range = Random.flt(3, 5);
    }
  }
  if (type == 4) {
    timer -= rd;
    if (timer < 0) {
      on = !on;
      // Lit spells last 0.3 to 3 s and dark ones 0.1 to 0.3 s, so the lamp is lit for most of the
      // time.
      timer = on ? Random.flt(0.3f, 3) : Random.flt(0.1f, 0.3f);
    }
  }
  // With a sine of 0.5 and timer 1.5 the range is 2.5.
  if (type == 5) pulseRange = 2 * std::sin(phase + Time.appTime()) + timer;
  if (type == 6) {
    particles.update(Time.d());
    Vec at = pos();
    // The sine is mapped to 0..1, so the lamp floats between baseHeight and one unit above it; a
    // sine of 0 puts it at 0.5.
    at.y = (std::sin(0.3f * (bobPhase + Time.gameTime())) + 1) * 0.5f + baseHeight;
    pos(at);
  }
  return true;
}

// The kinds placed at the skeleton's point "light" shine nothing without it.
void lamp::addLight() {
  const Vec white(1, 1, 1);
  // Types 4 and 5 shine from pos() and raisedPos, so they skip the lookup and need no skeleton
  // point.
  const OrientPos* p = (type == 4 || type == 5) ? nullptr : pose.findPoint("light", "lamp");
  switch (type) {
    case 0: {
      if (p) LightPoint{40, 0, 0.5f, p->pos, white}.add(1, nullptr);
      if (mesh) mesh->draw(pose);
    } break;
    case 1:
      if (p) LightCone(20, p->pos, p->dir, white, 0, 0.5f).add(1, nullptr, nullptr, 1.0f, Color(0, 0, 0, 0), 0);
      break;
    case 2:
      if (p) LightCone(10, p->pos, p->dir, white, 0, 0.5f).add(1, nullptr, nullptr, 1.0f, Color(0, 0, 0, 0), 0);
      break;
    case 3:
      if (p) LightSqr{range, 0, 0.5f, p->pos, lightColor}.add(1, nullptr);
      break;
    case 4:
      if (on) LightPoint{20, 0, 0.5f, pos(), white}.add(1, nullptr);
      break;
    case 5: LightSqr{pulseRange, 0, 0.5f, raisedPos, white}.add(1, nullptr); break;
    case 6:
      // Half the flicker range, so 3 to 5 becomes 1.5 to 2.5.
      if (p) LightSqr{0.5f * range, 0, 0.5f, p->pos, lightColor}.add(1, nullptr);
      break;
    default: break;
  }
}

UInt lamp::drawPrepare() {
  if (type == 6 && !particlesReady) {
    particlesReady = true;
    createParticles(FireParticles, Matrix().setPosScale(pos(), 1), particles);
    if (const OrientPos* p = pose.findPoint("light", "lamp")) particles.source(p);
  }
  Animatable::drawPrepare();
  // The base call above runs by day too; only the light and the 0x4000 result depend on the night.
  if (!night()) return 0;
  addLight();
  return type == 6 ? 0x4000u : 0u;
}

void lamp::drawShadow() {
  if (type == 4 || type == 5) return;
  if (type == 0) {
    // Uses the swinging pose, so that the shadow moves with the lamp.
    if (mesh) mesh->drawShadow(pose);
    return;
  }
  Animatable::drawShadow();
}

void lamp::drawPalette() {
  Vec at = pos();
  if (const OrientPos* p = pose.findPoint("light", "lamp")) at = p->pos;
  Vec player;
  // Particles are drawn only for a lamp in view and within 20 units of the player; with no player
  // known, none are drawn.
  if (worldNow::player(player) && Dist(at, player) < 20 && Frustum.test(at)) particles.draw(1.0f);
}

/******************************************************************************/
// Point light and cone light

Bool light::night() { return worldNow::night(20); }

void light::create(Object& t) {
  ObjLightPoint::create(t);
  pulse = false;
  flickerOdds = 0;
  if (const Param* p = t.findParam(u"pulse")) {
    pulse = p->asBool();
    phase = Random.flt(7);
    amplitude = Random.flt(5, 20);
  }
  if (const Param* p = t.findParam(u"flickr")) {
    flickerOdds = p->asInt();
    // Taken after the base create has set range. Flickering switches range to 0, so the value to
    // return to has to be kept apart.
    savedRange = range;
  }
}

Bool light::save(File& f) {
  if (!ObjLightPoint::save(f)) return false;
  f.putVarUInt(0);
  f.putByte(pulse ? 1 : 0);
  f.put<Int>(flickerOdds);
  // Saved beside the base's range, since a light saved in a dark spell could not come back without
  // it.
  f.put(savedRange);
  f.put(phase);
  f.put(amplitude);
  return f.ok();
}

Bool light::load(File& f) {
  if (!ObjLightPoint::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  pulse = f.getByte() != 0;
  flickerOdds = f.getT<Int>();
  f.get(savedRange);
  f.get(phase);
  f.get(amplitude);
  return f.ok();
}

// By day the range keeps its last value: a flickering light that was off
// when the day began stays off until the night's first flicker.
Bool light::update() {
  if (!night()) return true;
  // The 1.2 keeps the range above zero: amplitude 10 swings between 2 and 22.
  if (pulse) range = (std::sin(0.3f * Time.gameTime() + phase) + 1.2f) * amplitude;
  // One chance in flickerOdds per update, so 60 toggles about once in 60 updates and the pace
  // follows the frame rate. With pulse also set, the line above writes range anew, so a dark spell
  // lasts one update.
  if (flickerOdds != 0 && Random(UInt(flickerOdds)) == 0) range = range == 0 ? savedRange : 0;
  return true;
}

UInt light::drawPrepare() {
  if (night()) ObjLightPoint::drawPrepare();
  return 0;
}

UInt lightCone::drawPrepare() {
  // Shares the point light's night test, so both kinds switch at the same time.
  if (light::night()) ObjLightCone::drawPrepare();
  return 0;
}

} // namespace object::world
