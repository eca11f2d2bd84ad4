#pragma once
// The world's own objects that move by themselves along paths they make up
// at random: an animal that wanders a closed loop of four points near where
// the world placed it (drawn only within 7 of the local player, moving
// always), and a kinematic mesh that is, by its template's "type", a
// "flake" drifting 0.03 a frame along a wide loop or a "boulder" rising and
// sinking with two glowing balls orbiting it and a looping sound. The flake
// and the boulder step per frame, the animal per second of frame time.
//
// Records after the static one (world/game/static.h), from var version 0,
// with a path as u8 loop mode, u8 count n (at most 16), n x Vec:
//   animal     u8 path built, Flt speed, timer, distance, the path
//   kinematic  Str type, Flt distance, the path; a boulder then
//              Flt step, turn rate, orbit radius and, for each glow,
//              Flt radius, shade b0, shade b1, speed, phase, Vec position
// The animal's pose, the boulder's sound and glow meshes are made again.

#include "mesh/material.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "platform/sound/brel.h"
#include "world/game/kinematic.h"
#include "world/waypoint.h"

namespace object::world {

class animal : public ZR::Game::Static {
 public:
  static const ZR::UID Animation;

  ZR::Bool pathBuilt = false;
  ZR::Flt speed = 0;  // metres per second along the path
  ZR::Flt timer = 0;  // until the speed is drawn again
  ZR::Waypoint path;
  ZR::Flt distance = 0;
  ZR::SkelPose pose;

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;
  void setUnsavedParams() override;  // the static's, then the pose for the mesh's skeleton

  ZR::Flt meanScale() const { return (scale.x + scale.y + scale.z) / 3; }
};

class kinematic : public ZR::Game::Kinematic {
 public:
  static const ZR::UID BoulderSound;

  ZR::Str type;
  ZR::Bool isFlake = false, isBoulder = false;
  ZR::Waypoint path;
  ZR::Flt distance = 0;
  ZR::Flt step = 0;      // boulder: distance a frame
  ZR::Flt turnRate = 0;  // boulder: radians a second, signed
  ZR::Material glowMaterials[2];
  ZR::Mesh glowMeshes[2];
  ZR::Vec glowPositions[2] = {ZR::Vec(0), ZR::Vec(0)};
  ZR::Flt glowPhases[2] = {0, 0};
  ZR::Color glowColors[2];
  ZR::Flt glowSpeeds[2] = {0, 0};
  ZR::Flt glowRadius[2] = {0, 0};
  ZR::Vec2 glowShades[2] = {ZR::Vec2(0), ZR::Vec2(0)};  // b0, b1 of the colour
  ZR::Flt orbitRadius = 0;
  ZR::Bool hasSound = false, soundStarted = false;
  ZR::Bool glowBuffers = false;  // the glow meshes' buffers exist
  Brel::SOUND::interfaceObject sound;

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;

  // The boulder's glows shine while hour < 7 or hour > 21; it does not
  // look at the ground above.
  static ZR::Bool glowsLit(ZR::Flt hour) { return hour < 7 || hour > 21; }
  void addGlowLights();

 private:
  void createFlake();
  void createBoulder();
  void startSound();  // the boulder's
  void buildGlows();  // materials and balls from the glows' shades and radii
};

} // namespace object::world
