#pragma once
// Companion pets: a bunny that hops after its owner and up to three
// butterflies fluttering round the owner's head. Any avatar, the local
// player or a peer, may have them, by the pet flags of its look. Pets are
// plain engine characters (`Game::Chr`) with a skin of their own and a
// small follow-and-wander rule; the world does not hold them: they live in
// two pools, updated after the peers in the in-world update and drawn in
// the solid pass after the peers.
//
// A pet holds a plain pointer to its owner, so the owner's end removes its
// pets first (the character's destructor, through `avatarPets`, which
// `installPets` fills). Pools keep their order: removing walks them from
// the last element to the first, so "one butterfly fewer" takes the one
// nearest the pool's end.
//
// Bunny, each frame: it keeps its speed at half the distance to its owner
// within [2, 4]; startled when the owner comes nearer than 1; follows when
// the owner is farther than 6, once its timer runs out (a track near the
// owner that wanders a little; with no way there it is put there); put
// near the owner at once beyond 50; and wanders near the owner when its
// timer runs out while idle.
//
// Butterfly, each frame: a new flapping speed now and then; put near the
// owner at once beyond 30; a new point near the owner's head whenever the
// owner is farther than 3, or the butterfly reached its point.
//
// Randomness comes from the shared `Random`. Main thread only.

#include "core/mem_x.h"
#include "mesh/material.h"
#include "world/game/chr.h"

namespace avatar {

class character;

class bunny : public ZR::Game::Chr {
 public:
  static constexpr ZR::Int Skins = 10;
  static constexpr ZR::Int Group = 7;  // the pets' collision group

  ZR::Flt timer = 0;          // to the next follow or wander decision
  ZR::Flt animTime = 0;       // of the hop
  ZR::Flt idleBlend = 0;      // 0..1, the idle's weight against the hop
  character* owner = nullptr;
  ZR::MaterialPtr skin;       // one of the ten skins

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void animate() override;

 private:
  const ZR::SkelAnim* _hop = nullptr;
  const ZR::SkelAnim* _idle = nullptr;

  void follow();
};

class butterfly : public ZR::Game::Chr {
 public:
  static constexpr ZR::Int Skins = 3;

  // Both positive: the retarget period is random in [3, 10] / divisor, the
  // flapping speed random in [0.1, 0.5] x base.
  ZR::Flt retargetDivisor = 1;
  ZR::Flt flapBase = 1;
  ZR::Flt retargetTimer = 0;  // to the next flapping-speed change
  ZR::MaterialPtr skin;       // one of the three skins
  character* owner = nullptr;
  ZR::Flt animTime = 0;       // of the flapping

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void animate() override;

  void flyNearOwner();  // a new point by the owner's head

 private:
  const ZR::SkelAnim* _flap = nullptr;
};

// The pools (blocks of 32). Never destroyed: `uninstallPets` empties them.
extern ZR::Memx<bunny>& bunnies;
extern ZR::Memx<butterfly>& butterflies;

// Null when the pet's template is missing.
bunny* addBunny(character& owner);
butterfly* addButterfly(character& owner);
void removeBunnies(character& owner);                 // every one of the owner's
void removeButterflies(character& owner, ZR::Bool all);  // all, or the first from the end
void removePets(character& owner);                    // every pet of the owner

void updateBunnies();     // update, then animate again, first to last
void updateButterflies();
void drawBunnies();       // drawPrepare of each, first to last
void drawButterflies();

// Fills `avatarPets`; uninstalling removes every pet and empties it.
void installPets();
void uninstallPets();

} // namespace avatar
