#include "game/items/world/lights.h"

#include <cmath>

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
  type = p ? p->asEnum() : -1;
  raisedPos = pos() + Vec(0, 0.5f, 0);
  switch (type) {
    case 5:
      timer = Random.flt(1, 2);
      phase = Random.flt(1, 10);
      break;
    case 6:  // the particles' image is taken at the first draw, on the drawing thread
      bobPhase = Random.flt(30);
      baseHeight = pos().y;
      break;
    case 3: sound.create(soundName(FireSound)(), &Brel::ChannelAmbient(), true, 0.5f, false); break;
  }
}

Bool lamp::update() {
  Animatable::update();
  Flt rd = Time.smoothD();
  if (type == 3 && sound.isReady() && !sound.isPlaying()) {
    Brel::Vec at;
    sound.play().setPosition(toBrelVec(at, pos()));
  }
  if (type == 0) {
    pose.clear();
    pose.animate(SwingAnimation, 0.1f * Time.gameTime(), 1, false);
    pose.updateMatrix(templateMatrix);
  }
  if (type == 3 || type == 6) {
    timer -= rd;
    if (timer < 0) {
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
      timer = on ? Random.flt(0.3f, 3) : Random.flt(0.1f, 0.3f);
    }
  }
  if (type == 5) pulseRange = 2 * std::sin(phase + Time.appTime()) + timer;
  if (type == 6) {
    particles.update(Time.d());
    Vec at = pos();
    at.y = (std::sin(0.3f * (bobPhase + Time.gameTime())) + 1) * 0.5f + baseHeight;
    pos(at);
  }
  return true;
}

void lamp::addLight() {
  const Vec white(1, 1, 1);
  auto point = [&] { return pose.getPoint("light"); };  // fatal when missing
  switch (type) {
    case 0: {
      LightPoint{40, 0, 0.5f, point()->pos, white}.add(1, nullptr);
      if (mesh) mesh->draw(pose);
    } break;
    case 1: {
      const OrientPos* p = point();
      LightCone(20, p->pos, p->dir, white, 0, 0.5f).add(1, nullptr, nullptr, 1.0f, Color(0, 0, 0, 0), 0);
    } break;
    case 2: {
      const OrientPos* p = point();
      LightCone(10, p->pos, p->dir, white, 0, 0.5f).add(1, nullptr, nullptr, 1.0f, Color(0, 0, 0, 0), 0);
    } break;
    case 3: LightSqr{range, 0, 0.5f, point()->pos, lightColor}.add(1, nullptr); break;
    case 4:
      if (on) LightPoint{20, 0, 0.5f, pos(), white}.add(1, nullptr);
      break;
    case 5: LightSqr{pulseRange, 0, 0.5f, raisedPos, white}.add(1, nullptr); break;
    case 6: LightSqr{0.5f * range, 0, 0.5f, point()->pos, lightColor}.add(1, nullptr); break;
    default: break;
  }
}

UInt lamp::drawPrepare() {
  if (type == 6 && !particlesReady) {
    particlesReady = true;
    createParticles(FireParticles, Matrix().setPosScale(pos(), 1), particles);
    particles.source(pose.getPoint("light"));
  }
  Animatable::drawPrepare();
  if (!night()) return 0;
  addLight();
  return type == 6 ? 0x4000u : 0u;
}

void lamp::drawShadow() {
  if (type == 4 || type == 5) return;
  if (type == 0) {
    if (mesh) mesh->drawShadow(pose);
    return;
  }
  Animatable::drawShadow();
}

void lamp::drawPalette() {
  const OrientPos* p = pose.getPoint("light");
  Vec player;
  if (worldNow::player(player) && Dist(p->pos, player) < 20 && Frustum.test(p->pos)) particles.draw(1.0f);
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
    savedRange = range;
  }
}

// By day the range keeps its last value: a flickering light that was off
// when the day began stays off until the night's first flicker.
Bool light::update() {
  if (!night()) return true;
  if (pulse) range = (std::sin(0.3f * Time.gameTime() + phase) + 1.2f) * amplitude;
  if (flickerOdds != 0 && Random(UInt(flickerOdds)) == 0) range = range == 0 ? savedRange : 0;
  return true;
}

UInt light::drawPrepare() {
  if (night()) ObjLightPoint::drawPrepare();
  return 0;
}

UInt lightCone::drawPrepare() {
  if (light::night()) ObjLightCone::drawPrepare();
  return 0;
}

} // namespace object::world
