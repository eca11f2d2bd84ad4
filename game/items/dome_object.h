#pragma once
// object::dome: a player's building site, a large transparent shell the
// world server places for every dome near the player (`domeSpawn`, which
// creates it from the dome template with the parameters "netID",
// "netPosX" and "netPosY"). Every building rule measures distances to the
// domes' positions, and a dome knows whether it is the local player's own:
// from its record when it is created, later from `setOwn` when a record
// arrives. An own dome's actor is in collision group 11, any other in 12.
//
// The shell is drawn only in the blended pass, from the dome's own copy of
// the dome material: an own dome tinted green 1 and blue 0.6, another
// player's green 0.6 and blue 1, with the alpha `glow`, which rises to 0.4
// over one second of create mode and falls back over one second outside
// it (so in explore mode the shell is submitted fully transparent).
//
// Slots overridden: 0 create, 13 update, 14 drawPrepare, 17 drawBlend.

#include "game/client/net_records.h"
#include "mesh/material.h"
#include "world/game/obj_map.h"
#include "world/game/static.h"

namespace ZR::Game {
class World;
}

namespace object {

class dome final : public ZR::Game::Static {
 public:
  static constexpr ZR::Byte OwnGroup = 11, OtherGroup = 12;
  static constexpr ZR::Flt GlowMax = 0.4f, GlowRate = 0.4f;  // alpha, alpha per second

  netID id;                 // gameID "netID", grid "netPosX", "netPosY"
  ZR::Bool own = false;     // the local player's dome
  ZR::Material material;    // this dome's copy of the dome material, tinted when drawn
  ZR::Flt glow = 0;         // the shell's alpha, 0..0.4

  void create(ZR::Object& t) override;   //  0
  ZR::Bool update() override;            // 13
  ZR::UInt drawPrepare() override { return 0x200; }  // 14: the blend pass only
  void drawBlend() override;             // 17

  // One frame of the glow: up in create mode, down outside it.
  void fade(ZR::Flt scaled_frame_time, ZR::Bool create_mode);
  void setOwn(ZR::Bool own);
  ZR::Vec4 colour() const;  // what the shell is drawn with
};

} // namespace object

extern ZR::Game::ObjMapOf<object::dome> domes;

// Taken out of the world when `domes` holds it (its material copy goes
// with it).
void removeDome(object::dome* d);
object::dome* findDome(ZR::UInt game_id);  // the first with that game id; null when none
void clearDomes();
// The class under its object type ("OBJ_DOME"); left out when the
// object-type enumeration lacks it.
void registerDomeClass(ZR::Game::World& world);
// Every dome object of that game id marked as the player's own.
void setDomesOwned(const netID& id);
// The first dome, examined from the last to the first, whose position is
// less than `NearDome` from pos; null when none.
constexpr ZR::Flt NearDome = 13;
object::dome* domeNear(const ZR::Vec& pos);
