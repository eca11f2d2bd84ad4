#pragma once
// What the game shell's items hook and the message handlers reach of the
// sound balls, DSP objects and sound blocks: their classes under the world's
// object types, the per-frame sound step, the selected ball's pending
// changes, and the items by the game id a message names.

#include "core/types.h"

namespace ZR::Game {
class World;
}
namespace object {
class soundBall;
class soundBlock;
}
class dspWorldObject;

// The three classes under their object types ("OBJ_ITEM", "OBJ_DSP",
// "OBJ_SOUNDBLOCKER", found in the object-type enumeration by id); a type
// the enumeration lacks is left out.
void registerSoundItemClasses(ZR::Game::World& world);

// After the world's update: the DSP links, then each ball's chain sorted and
// bypassed when nothing in it is active.
void updateSoundItems(ZR::Flt frame_time);
// The selected ball's route and automation changes, at most every 0.1 s of
// real time.
void sendSelectedBallChanges(ZR::Flt real_time);
// Every sound ball, DSP object and sound block destroyed.
void clearSoundItems();

// The first item of that game id; null when none.
object::soundBall* findSoundBall(ZR::UInt game_id);
dspWorldObject* findDspWorldObject(ZR::UInt game_id);
object::soundBlock* findSoundBlock(ZR::UInt game_id);
