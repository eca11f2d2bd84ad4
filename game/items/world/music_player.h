#pragma once
// A jukebox in the world: a body with a floating sphere and a screen that
// turns to face the local player, carrying the track's cover, a play/pause
// button and a stop button. Pointing at a button highlights it, a click
// plays, pauses or stops the object's one track (pause keeps the place,
// stop rewinds, walking farther than 11 away stops it).
//
// While the local player stands within 11, the effects channel is turned
// down so the music can be heard: silent within 5, full from 8 on. The
// player that turned it down sets it back to 1 once, when the local player
// leaves that range (however fast, a teleport included) or the player
// object goes.
//
// `worldSound` only carries a sound number from its template; nothing in
// the client plays or reads it.
//
// Records after the static one (world/game/static.h), from var version 0:
// the player's i32 id, the world sound's i32 sound number. What the player
// plays does not outlive its area: a player that comes back is stopped.
// A cover, picture, screen or material that does not load is drawn
// without; the log says so once.

#include "image/image.h"
#include "math/box.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "platform/sound/brel.h"
#include "world/game/static.h"

namespace object::world {

class musicPlayer : public ZR::Game::Static {
 public:
  struct Track {
    ZR::UID sound, cover;
  };
  static constexpr ZR::Int Tracks = 30;
  static const Track TrackTable[Tracks];  // by id 1..30
  static const ZR::UID ScreenTemplate, PlayImage, PauseImage, ButtonMaterial, StopMaterial;

  ZR::Matrix baseMatrix = ZR::MatrixIdentity, sphereMatrix = ZR::MatrixIdentity, screenMatrix = ZR::MatrixIdentity;
  ZR::MeshPtr screenMesh;
  ZR::ImagePtr coverImage, playImage, pauseImage, currentImage;
  ZR::Material infoMaterial, buttonMaterial, stopMaterial;
  ZR::OrientedBox buttonBox, stopBox, infoBox;
  ZR::Box partBoxes[3];  // screen parts 0..2 scaled, before placing
  ZR::Edge mouseRay;
  ZR::Bool hoverStop = false, hoverButton = false, hoverInfo = false;
  ZR::Int id = 0;
  ZR::Vec scaleKept = ZR::Vec(1);
  Brel::SOUND::interfaceObject sound;
  ZR::Bool turnedDown = false;  // this player wrote the effects volume below 1
  ZR::Bool assetsReady = false; // pictures, screen and materials, taken at the first draw

  musicPlayer() = default;
  ~musicPlayer();

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;

  // The frame's step with the local player's position and the cursor's ray
  // (from the view ray's start to 5 along it) and whether the first button
  // was pushed this frame; update passes the real ones.
  void step(const ZR::Vec& player, const ZR::Edge& ray, ZR::Bool pushed);
  void play();
  void toggle();
  void stop();

  const Track* track() const { return id >= 1 && id <= Tracks ? &TrackTable[id - 1] : nullptr; }
  // The effects channel's volume at distance d (already less 1) from the player.
  static ZR::Flt effectsVolume(ZR::Flt d);

 private:
  void restoreEffects();
  void prepareAssets();
  void placeBase();  // baseMatrix from the matrix and the scale
};

class worldSound : public ZR::Game::Static {
 public:
  ZR::Int soundIndex = 0;

  void create(ZR::Object& t) override;
  ZR::UInt drawPrepare() override { return 0; }
  void drawShadow() override {}
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;
};

} // namespace object::world
