#pragma once
// What the world's own objects need of the game client around them: the
// hour of day, whether the local player is underground, the progress level,
// the local player's position, the zone's snow and the two hour events, and
// whether a quest conversation holds the camera. The client fills these
// when it wires the game; unset, it is noon above ground at level 0, with no
// local player, no snow and no conversation.
//
// The night rules of the lights read the hour here, so each class states
// its own window in one line.

#include "math/vec.h"

struct worldContextHooks {
  ZR::Flt (*hour)() = nullptr;          // the zone manager's clock, 0..24
  ZR::Bool (*underground)() = nullptr;  // the terrain above the local player
  ZR::Int (*progressLevel)() = nullptr;
  ZR::Bool (*localPlayer)(ZR::Vec& pos) = nullptr;  // false while there is none
  ZR::Bool (*conversationActive)() = nullptr;
  ZR::Bool (*hourEventA)() = nullptr;
  ZR::Bool (*hourEventB)() = nullptr;
  ZR::Int (*zone)() = nullptr;                   // the current zone's index
  ZR::Bool (*zoneSnow)(ZR::Int which) = nullptr;  // "snow1".."snow3" of the current zone, which 0..2
};
extern worldContextHooks worldContext;

namespace worldNow {
inline ZR::Flt hour() { return worldContext.hour ? worldContext.hour() : 12.0f; }
inline ZR::Bool underground() { return worldContext.underground && worldContext.underground(); }
inline ZR::Int level() { return worldContext.progressLevel ? worldContext.progressLevel() : 0; }
inline ZR::Bool hasLevel(ZR::Int n) { return level() >= n; }
inline ZR::Bool player(ZR::Vec& pos) { return worldContext.localPlayer && worldContext.localPlayer(pos); }
inline ZR::Bool conversation() { return worldContext.conversationActive && worldContext.conversationActive(); }
inline ZR::Bool eventA() { return worldContext.hourEventA && worldContext.hourEventA(); }
inline ZR::Bool eventB() { return worldContext.hourEventB && worldContext.hourEventB(); }
inline ZR::Int zone() { return worldContext.zone ? worldContext.zone() : 0; }
inline ZR::Bool snow(ZR::Int which) { return worldContext.zoneSnow && worldContext.zoneSnow(which); }

// Night by a window that ends in the morning at 7 and starts at evening
// (both strict), or underground at any hour.
inline ZR::Bool night(ZR::Flt evening) {
  ZR::Flt h = hour();
  return h < 7 || h > evening || underground();
}
} // namespace worldNow
