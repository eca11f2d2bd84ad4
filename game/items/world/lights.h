#pragma once
// The world's light sources: an animated lamp of seven kinds, a point light
// and a cone light. Each shines only at night by the zone manager's clock,
// or at any hour while the local player is underground; the evening edge
// differs (lamp after 19, the lights after 20, both strict; none from 7.0 on
// in the morning).
//
// Lamp kinds: 0 a swinging lamp (power-40 point light), 1 and 2 cones of
// range 20 and 10, 3 a flickering fire with a looping sound, 4 a blinking
// light (on 0.3-3 s, off 0.1-0.3 s, also by day), 5 a pulsing light, 6 a
// bobbing fire with particles drawn in the first palette pass. A light with
// "pulse" swings its range between 0.2 and 2.2 times a random amplitude; one
// with "flickr" n toggles off and back to its range with odds 1 in n a frame.
//
// Content: a lamp whose skeleton lacks the point "light" (or that has no
// skeleton) shines no light of the kinds placed there and sends its fire
// particles from its ball; the log says so once.
//
// Records after the base's (lamp: world/game/animatable.h, light:
// world/game/obj_light.h), from var version 0:
//   lamp   i32 type, Matrix template matrix, Vec raised position, Flt timer,
//          range, phase, bob phase, base height, Vec light colour, u8 on
//   light  u8 pulse, i32 flicker odds, Flt saved range, phase, amplitude
// The lamp's sound and particles are made again from its type.

#include "mesh/particles.h"
#include "platform/sound/brel.h"
#include "world/game/animatable.h"
#include "world/game/obj_light.h"

namespace object::world {

class lamp : public ZR::Game::Animatable {
 public:
  static const ZR::UID SwingAnimation, FireSound, FireParticles;

  ZR::Int type = -1;
  ZR::Matrix templateMatrix = ZR::MatrixIdentity;
  ZR::Vec lightColor = ZR::Vec(0);
  ZR::Flt timer = 0;  // type 5: the base range
  ZR::Flt range = 0;
  ZR::Bool on = false;
  ZR::Vec raisedPos = ZR::Vec(0);
  ZR::Flt pulseRange = 0, phase = 0;
  ZR::Particles particles;  // type 6: set up at the first draw
  ZR::Bool particlesReady = false;
  ZR::Flt bobPhase = 0, baseHeight = 0;
  Brel::SOUND::interfaceObject sound;

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void drawShadow() override;
  void drawPalette() override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;

  static ZR::Bool night();
  void addLight();  // the light of the type, at night

 private:
  void startSound();  // type 3's fire
};

class light : public ZR::Game::ObjLightPoint {
 public:
  ZR::Bool pulse = false;
  ZR::Int flickerOdds = 0;  // 0: no flicker
  ZR::Flt savedRange = 0, phase = 0, amplitude = 0;

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;

  static ZR::Bool night();
};

class lightCone : public ZR::Game::ObjLightCone {
 public:
  ZR::UInt drawPrepare() override;
};

} // namespace object::world
