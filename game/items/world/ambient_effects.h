#pragma once
// Particle effects that follow the local player: eight emitters whose
// source is a ball of radius 8 around the player, switched on (reborn) by
// the current zone and the zone manager's two hour events, and one of them
// also fading a looping 2D ambient sound in and out. Particles that leave
// the ball, sink under the terrain or fall into water are respawned inside
// it while their effect is on; once it is off they die out over their
// lives. One system lives only under water and is drawn only while the
// camera is under water.
//
//   #  on while                     source
//   0  hour event A and "snow1"     the ball
//   1  hour event A and "snow2"     the ball
//   2  hour event A and "snow3"     the ball
//   3  hour event B (with sound)    the ball
//   4  never                        the ball
//   5  zone 9                       the ball
//   6  always, under water only     the ball
//   7  never                        the ball at radius 16
//
// The sound effect also keeps 40 ground marks that it places and fades
// while on; nothing draws them (kept as the world's effects have it).
//
// One global object, set up at each entry into the world, updated by the
// in-world update and drawn in the blend pass.

#include "math/shapes.h"
#include "mesh/particles.h"
#include "platform/sound/brel.h"
#include "renderer/decal.h"

struct ambientSystem {
  ZR::Particles particles;
  ZR::Bool keepUnderWater = false;  // false: particles in water are respawned

  void update(const ZR::Ball& source, ZR::Bool active);
  void updateUnderWater(const ZR::Ball& source, ZR::Bool active);

 private:
  void respawnStrays(const ZR::Ball& source, ZR::Bool under_water_only);
};

struct groundMark {
  ZR::Decal decal;
  ZR::Flt life = 0;
  ZR::Bool onWater = false;
  ZR::Vec position = ZR::Vec(0);
  ZR::Flt alpha = 0;
  ZR::Flt timer = 0;  // the second timer
};

struct ambientSoundEffect : ambientSystem {
  static constexpr ZR::Int Marks = 40;
  static const ZR::UID Sound, MarkMaterial;

  groundMark marks[Marks];
  Brel::SOUND::interfaceObject sound;
  // The fade out was asked for: asked again each frame, the sound engine
  // would start the 4-second fade afresh from where it stood, and the sound
  // would never reach silence and stop.
  ZR::Bool fadingOut = false;

  void create();  // after the emitter: the marks' material and the sound
  void update(const ZR::Ball& source, ZR::Bool active);
  void updateMarks(ZR::Bool active);
};

class ambientEffectsClass {
 public:
  static constexpr ZR::Int Systems = 8;
  static const ZR::UID Templates[Systems];

  ZR::Ball area{8, ZR::Vec(0, 0, 0)};
  ambientSystem systems[Systems];  // [3] is not used: the sound effect holds system 3
  ambientSoundEffect soundEffect;

  ambientSystem& system(ZR::Int i) { return i == 3 ? soundEffect : systems[i]; }

  void create();
  void update();
  // The systems in order, 6 only while the camera is under water; the mask
  // of the systems drawn (bit i for system i).
  ZR::UInt draw();
  void del();  // emitters and the sound given back
};

extern ambientEffectsClass ambientEffects;
