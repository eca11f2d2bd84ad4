#pragma once
// The game's side of its sound engine: starting it with file callbacks that
// open assets of the pak set by their id, the name under which an asset is
// handed to it, its vector, and the occlusion test it asks on its mix
// thread. Every sound the engine loads is an asset named by the "UID(...)"
// text of its id; no other name opens.

#include "core/file.h"
#include "core/uid.h"
#include "math/vec.h"
#include "platform/sound/brel.h"

// Starts the sound engine (its result is not examined) and sends every file
// access of it through the callbacks below.
void startSoundEngine();

// The callbacks. A handle is a `File` of its own, created by the open
// callback and freed by the close callback, so several threads may read
// different handles without a lock.
ZR::Bool soundFileOpen(ZR::CChar8* name, ZR::Long* size, ZR::Ptr* handle);  // by id: pak set, else disk
ZR::Int soundFileRead(ZR::Ptr buffer, ZR::Int count, ZR::Ptr handle);       // count, or what is left
ZR::Bool soundFileAtEnd(ZR::Ptr handle);
ZR::Bool soundFileSeek(ZR::Long position, ZR::Ptr handle);  // false for a negative position
ZR::Long soundFilePosition(ZR::Ptr handle);
ZR::Bool soundFileExists(ZR::CChar8* name);  // a well-formed non-zero id; nothing is looked up
void soundFileClose(ZR::Ptr handle);        // null does nothing

ZR::Str8 soundName(const ZR::UID& id);  // "UID(w0, w1, w2, w3)"
Brel::Vec& toBrelVec(Brel::Vec& out, const ZR::Vec& in);

// The occlusion callback: 1 when a ray between the two points, both raised
// by 0.5, hits the sound blocks, portals or group 31 (collision groups 2, 29
// and 31), else 0.
ZR::Flt soundOcclusion(const Brel::Vec& a, const Brel::Vec& b);
constexpr ZR::UInt SoundOcclusionGroups = 0xA0000004;

// The physics scene's ray as the occlusion test needs it: whether a ray
// from pos along move hits any shape of the groups in the mask. It starts as
// the ray of `Physics` (which takes the physics lock itself and hits nothing
// while no scene exists); tests may put a double in its place. Unset,
// nothing is occluded.
struct SoundRayHook {
  ZR::Bool (*ray)(const ZR::Vec& pos, const ZR::Vec& move, ZR::UInt groups) = nullptr;
};
extern SoundRayHook SoundRaySeam;
