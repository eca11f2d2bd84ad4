#pragma once
// The world objects' surroundings as the client would give them: an hour,
// the underground flag, a progress level, a local player, hour events and
// snow, all set by the test through the objects' context seam and put back
// afterwards.

#include "game/items/world/world_context.h"
#include "math/random.h"

namespace ZR::ItemsTest {

struct WorldNow {
  Flt hour = 12;
  Bool underground = false;
  Int level = 0;
  Bool hasPlayer = false;
  Vec player = Vec(0);
  Bool conversation = false, eventA = false, eventB = false;
  Int zone = 0;
  Bool snow[3] = {false, false, false};

  static WorldNow& get() {
    static WorldNow now;
    return now;
  }
};

// Installs the seam over `WorldNow::get()` for its lifetime.
class ContextScope {
 public:
  ContextScope() {
    saved_ = worldContext;
    saved_random_ = Random;
    WorldNow::get() = WorldNow();
    worldContextHooks& w = worldContext;
    w.hour = [] { return WorldNow::get().hour; };
    w.underground = [] { return WorldNow::get().underground; };
    w.progressLevel = [] { return WorldNow::get().level; };
    w.localPlayer = [](Vec& pos) {
      pos = WorldNow::get().player;
      return WorldNow::get().hasPlayer;
    };
    w.conversationActive = [] { return WorldNow::get().conversation; };
    w.hourEventA = [] { return WorldNow::get().eventA; };
    w.hourEventB = [] { return WorldNow::get().eventB; };
    w.zone = [] { return WorldNow::get().zone; };
    w.zoneSnow = [](Int i) { return i >= 0 && i < 3 && WorldNow::get().snow[i]; };
  }
  ~ContextScope() {
    worldContext = saved_;
    Random = saved_random_;
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

  WorldNow& operator*() { return WorldNow::get(); }
  WorldNow* operator->() { return &WorldNow::get(); }

 private:
  worldContextHooks saved_;
  Randomizer saved_random_ = Random;
};

} // namespace ZR::ItemsTest
