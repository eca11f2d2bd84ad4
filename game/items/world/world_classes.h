#pragma once
// The world's own object classes, each owned by one container and
// registered with the world under its object type, in one table that the
// in-world init registers at once. Unregistering empties the containers.
//
//   type  class          container
//    0    animal         animals
//    3    board          boards
//    8    portal         portals
//   12    kinematic      worldKinematics
//   13    lamp           lamps
//   14    lightCone      lightCones
//   15    light          lights
//   17    musicPlayer    musicPlayers
//   18    npc            npcs
//   20    ObjParticles   particleObjects  (the engine's particle emitter)
//   25    spiralForm     spiralForms
//   26    staticObject   staticObjects
//   28    worldSound     worldSounds

#include "game/items/world/lights.h"
#include "game/items/world/moving_objects.h"
#include "game/items/world/music_player.h"
#include "game/items/world/npc.h"
#include "game/items/world/static_objects.h"
#include "world/game/obj_map.h"
#include "world/game/obj_particles.h"

extern ZR::Game::ObjMapOf<object::world::animal> animals;
extern ZR::Game::ObjMapOf<object::world::board> boards;
extern ZR::Game::ObjMapOf<object::world::portal> portals;
extern ZR::Game::ObjMapOf<object::world::kinematic> worldKinematics;
extern ZR::Game::ObjMapOf<object::world::lamp> lamps;
extern ZR::Game::ObjMapOf<object::world::lightCone> lightCones;
extern ZR::Game::ObjMapOf<object::world::light> lights;
extern ZR::Game::ObjMapOf<object::world::musicPlayer> musicPlayers;
extern ZR::Game::ObjMapOf<object::world::npc> npcs;
extern ZR::Game::ObjMapOf<object::world::spiralForm> spiralForms;
extern ZR::Game::ObjMapOf<object::world::staticObject> staticObjects;
extern ZR::Game::ObjMapOf<object::world::worldSound> worldSounds;
extern ZR::Game::ObjMapOf<ZR::Game::ObjParticles> particleObjects;

struct worldClass {
  ZR::Int type;
  ZR::Game::ObjMap* container;
};
constexpr ZR::Int WorldClassCount = 13;
extern const worldClass WorldClasses[WorldClassCount];

void registerWorldClasses();  // every row of the table with the world
void clearWorldClasses();     // every object of the containers deleted

// What the quest and NPC messages do to the NPCs, for their handlers:
//   npcMessage        the NPC message after its id byte, on the first NPC of
//                     that id; false when no NPC has it
//   npcQuestAdd       the quest held by every NPC of the id, offered
//                     (status 0) unless told otherwise
//   npcQuestRemove    dropped by the first NPC that holds it (of the id;
//                     npc -1: of any id)
//   npcQuestProgress  expected back (status 2) by the target NPCs, dropped
//                     by the giver
// Each also goes to the offer book (npc.h), which NPCs coming into the
// world later read; npcQuestRemove is true when the book or an NPC held it.
ZR::Bool npcMessage(ZR::Int id, ZR::File& rest);
void npcQuestAdd(ZR::Int npc, ZR::UInt quest, const ZR::Str& name, ZR::Int status = 0);
ZR::Bool npcQuestRemove(ZR::UInt quest, ZR::Int npc = -1);
void npcQuestProgress(ZR::UInt quest, ZR::Int giver, ZR::Int target, const ZR::Str& text);
