#pragma once
// avatar::character: the visible body of every player in the world, the
// local player's (avatar_player.h) and each other player's. It is the
// engine's walking character (`Game::Chr`) with what makes an avatar of
// this world: a body material tinted with the player's colour, ten
// locomotion animations blended by its own weights (`animationBlend`), the
// template's crouch layers over them as the character weighs its crouch,
// eight emotes and five dances, footsteps whose sound depends on the ground
// under the feet, splashes on entering and leaving water and air bubbles
// under it, a light that circles the avatar at night, a tattoo drawn over
// the body, companion pets, and a fly mode.
//
// Slots: the character's 38 and two more: 38 `stopMoving`, 39
// `setDancing`. Overridden: 0 create, 13 update, 14 drawPrepare, 16
// drawOverlay (the tattoo), 17 drawBlend (the bubbles), 31 animStep (a
// footstep), 32 animate.
//
// The sounds. 48, made once by `build` on the sound engine's ambient
// channel (not looping, not streamed, Doppler off), in nine groups; each
// time a group plays, one of its sounds is picked at random and played at
// the avatar with a speed in [0.95, 1.05]:
//
//   group  sounds  volume  plays for
//     1      8      0.4    a footstep on every ground kind not listed below
//     2      7      0.4    kind 4
//     3      5      0.1    kinds 13 and 22
//     4      5      0.2    kinds 5 and 6
//     5      5      0.4    kind 11
//     6      4      0.4    kind 12, also an area mesh that names no kind
//     7      4      0.6    kind 14
//     8      6      0.6    entering water
//     9      4      0.6    leaving water
//
// Kind 1 is silent. The ground kind is the material user type of the
// heightmap under the feet, or of the area mesh they stand on (a mesh of
// one part: that part's material; of several: the last part named "step";
// none: 12).
//
// What the avatar asks of the world goes through `avatarWorld` (the game
// world's answers unless a test puts others there), and its pets through
// `avatarPets`, which the pets fill. An avatar's destruction removes its
// pets first: they hold a plain pointer to their owner.
//
// Main thread only, like every world object.

#include "core/uid.h"
#include "game/client/peer_motion.h"
#include "math/box.h"
#include "mesh/material.h"
#include "mesh/motion.h"
#include "mesh/particles.h"
#include "platform/sound/brel.h"
#include "world/game/chr.h"

namespace ZR {
class Image;
namespace Game {
class Area;
}
} // namespace ZR

namespace avatar {

class character;

/******************************************************************************/
// A weak reference to a world object: valid only while the object still
// carries the id it had when the reference was set, so a slot the world
// reused for another object is not mistaken for it.
class objectRef {
 public:
  void set(ZR::Game::Obj* obj);  // null clears
  void clear() { set(nullptr); }
  ZR::Bool valid() const { return _obj && _obj->id == _id; }
  ZR::Game::Obj* get() const { return valid() ? _obj : nullptr; }

 private:
  ZR::Game::Obj* _obj = nullptr;
  ZR::UID _id;
};

/******************************************************************************/
// The locomotion weights: each rises or falls at 2 per second toward what
// the avatar does and stays within 0..1. The local avatar reads its own
// inputs; a peer (`remote`) reads what its client sent (move, run, air),
// which `motion` smooths, and never strafes.
struct animationBlend {
  ZR::Flt walk = 0, run = 0, stand = 0, fidget = 0, swim = 0, air = 0;
  ZR::Flt groundTime = 0;  // on the ground without a break
  ZR::Flt fidgetTime = 0;  // into the running fidget
  ZR::Flt strafeLeft = 0, strafeRight = 0;
  ZR::Bool fidgeting = false;
  ZR::Flt swimSpeed = 1;    // the swim animation's pace; 0.3 once in water
  ZR::Int airVariant = 0;   // which of the three air animations, chosen at each jump
  ZR::Bool remote = false;  // a peer's
  peerMotion motion;        // a peer's received states

  static constexpr ZR::Flt Rate = 2;         // per second, every weight
  static constexpr ZR::Flt FidgetAfter = 3;  // seconds on the ground before a fidget may start
  static constexpr ZR::Flt FidgetLength = 3;
  static constexpr ZR::Int FidgetChance = 200;  // one frame in this many starts one

  // One frame of dt seconds for the character c.
  void update(const ZR::Game::Chr& c, ZR::Bool in_water, ZR::Flt dt);
};

/******************************************************************************/
// What an avatar asks of the world. Filled with the game world's answers;
// tests put their own ground, materials and areas here.
struct avatarWorldHook {
  ZR::Flt (*height)(const ZR::Vec2& xz) = nullptr;                        // the heightmap, smoothed
  ZR::MaterialPtr (*material)(const ZR::Vec2& xz) = nullptr;  // the heightmap's, empty: none
  ZR::Bool (*water)(const ZR::Vec& pos) = nullptr;                        // pos lies in water
  ZR::Game::Area* (*area)(const ZR::Vec2& xz) = nullptr;                  // the loaded area there, null: none
};
extern avatarWorldHook avatarWorld;

// The pets of an avatar (filled by the pets). Kinds: 0 bunny, 1 butterfly.
struct avatarPetsHook {
  void (*add)(character& owner, ZR::Int kind) = nullptr;
  // Bunnies: every one of the owner's; butterflies: the first of the
  // owner's found from the end of the pool.
  void (*remove)(character& owner, ZR::Int kind) = nullptr;
  void (*removeAll)(character& owner) = nullptr;  // every pet of the owner
  void (*update)() = nullptr;  // every pet's frame, after the peers'
  void (*draw)() = nullptr;    // every pet, in the solid pass after the peers
};
extern avatarPetsHook avatarPets;

/******************************************************************************/
class character : public ZR::Game::Chr {
 public:
  enum : ZR::Int { PetBunny = 0, PetButterfly = 1 };
  enum : ZR::Int { GroupEnterWater = 8, GroupLeaveWater = 9, Groups = 9 };
  struct soundGroup {
    ZR::Int first, count;
    ZR::Flt volume;
  };
  static const soundGroup SoundGroups[Groups + 1];  // by group number; entry 0 unused
  static constexpr ZR::Int Sounds = 48;
  static constexpr ZR::Int MeshKindDefault = 12;  // an area mesh that names no kind
  static constexpr ZR::UInt BlendBit = 0x200, OverlayBit = 0x20;
  static constexpr ZR::Flt RunPace = 0.9f, WalkPace = 1.2f;  // of the run and walk cycles, on the game's clock

  ZR::Flt size = 1;                 // a peer's body scale (its introduction)
  ZR::Vec4 colour{1, 1, 1, 1};      // the player's colour; alpha always 1
  ZR::Material material;            // the own copy of the body material, tinted with colour
  animationBlend anim;
  ZR::Bool autoWalk = false;        // the local player walks by itself (demo walk)
  ZR::Bool inWater = false;
  ZR::Motion emoteMotion, danceMotion;
  ZR::Bool dancing = false;
  ZR::Particles bubbles;            // from the head while under water
  ZR::UID tattooImage;              // zero: none
  ZR::Int tattoo = 0;               // 0 none, 1..11
  ZR::Bool butterfly1 = false, butterfly2 = false, butterfly3 = false, bunny = false;
  Brel::SOUND::interfaceObject sounds[Sounds];  // by group, in the table's order
  ZR::Int stepKind = 0;             // the ground kind last found on an area mesh,
  ZR::Box stepBox{ZR::Vec(0), ZR::Vec(0)};  // and that mesh's world box
  objectRef grabBall, grabBlock, grabDsp;  // what the local player's editors work on
  ZR::Flt appear = 2;               // a peer's arrival effect time
  ZR::Bool flyMode = false;         // the chat command "fly"
  ZR::Vec previousPos{0, 0, 0};     // the controller's position before this frame's update

  character();
  ~character();  // its pets go first
  character(const character&) = delete;
  character& operator=(const character&) = delete;

  // Slots.
  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void drawOverlay() override;
  void drawBlend() override;
  void animStep() override;
  void animate() override;
  virtual void stopMoving();              // 38
  virtual void setDancing(ZR::Bool on);   // 39

  void build();  // the bubbles from the head, the 48 sounds
  void setColour(ZR::Vec4& colour);  // the body material copied and tinted; the caller's alpha becomes 1
  void setTattoo(ZR::Int tattoo);    // 0 clears the image; 1..11 their images; others keep the image
  void playEmote(ZR::Int emote);     // 0..7; 3 (a bow) also ends dancing
  void setBunny(ZR::Bool on);
  void setButterfly1(ZR::Bool on) { setButterfly(butterfly1, on); }
  void setButterfly2(ZR::Bool on) { setButterfly(butterfly2, on); }
  void setButterfly3(ZR::Bool on) { setButterfly(butterfly3, on); }
  void toggleFly() { flyMode = !flyMode; }

  // The ground kind under the feet now (-1: over water, silent), and the
  // group that plays for a kind (0: none).
  ZR::Int groundKind();
  static ZR::Int StepGroup(ZR::Int kind);
  // A random sound of the group at pos; the sound's index, -1 for none.
  ZR::Int playGroup(ZR::Int group, const ZR::Vec& pos);

  // The further render passes it asks for now: blend while water is under
  // it (the bubbles), overlay while it has a tattoo image.
  ZR::UInt drawPasses();

  // The emote animation behind an emote number (4 and 5, 6 and 7 share).
  static ZR::Int EmoteAnimation(ZR::Int emote);

 protected:
  // A copy of the particles an object template describes, at the identity
  // matrix; empty when the template is missing.
  static void ParticlesFrom(const ZR::UID& templ, ZR::Particles& out);
  void drawBody();  // the body tinted with the colour, in the solid pass
  void updateDance();
  void updateWater();  // bubbles, splashes, inWater

 private:
  ZR::SkelAnim* _locomotion[10] = {};  // bound at build
  ZR::Int _tattooLoaded = 0;           // the tattoo whose image _tattooPicture holds
  ZR::ImagePtr _tattooPicture;

  void setButterfly(ZR::Bool& flag, ZR::Bool on);
  void stepEvent(const ZR::SkelAnim* anim, ZR::Flt weight, ZR::Flt time, ZR::Flt step);
};

} // namespace avatar
