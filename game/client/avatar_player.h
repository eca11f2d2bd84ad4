#pragma once
// avatar::player: the avatar the user steers. Exactly one exists while the
// game is in the world, element 0 of `players`, made by the world when the
// background loader spawns the local player's object. To the avatar
// character it adds the look of the account (colour, tattoo, pets), a
// ground speed chosen by the ground under the feet, the playable square
// (0..3820 on x and z), the state sent to the server and the other players
// ten times a second, emotes and dances announced to them, the grab of a
// world item being moved, the swimming and walking statistics, and an
// unattended demo walk.
//
// Slots overridden: 0 create, 13 update, 14 drawPrepare (nothing at all in
// fly mode), 39 setDancing (also tells the others).
//
// Messages (`playerLink.send`: the server, then every linked peer):
//   setDancing   u8 43                     not sequenced, whatever the value
//   emote        u8 25, u8 emote           not sequenced; above 7 sent, not played
//   sendState    u8 11, the 15-byte state  sequenced (peer_wire.h)
//
// The grabbed item is told of its release through the items' seam
// (`GameItems.releaseItem`). Main thread only.

#include "game/client/avatar_character.h"
#include "world/game/obj_map.h"
#include "world/physics/grab.h"

namespace ZR {
class File;
}
struct peerState;

namespace avatar {

// Where the local player's messages go; the game's peer link (the server,
// then every linked peer) unless a test records them. False: not sent.
struct playerLinkHook {
  ZR::Bool (*send)(ZR::File& message, ZR::Bool sequenced) = nullptr;
};
extern playerLinkHook playerLink;

class player : public character {
 public:
  enum : ZR::Int { GrabNone = 0, GrabBall = 1, GrabBlock = 2, GrabDsp = 3 };
  static constexpr ZR::Flt BoundMax = 3820;  // the playable square is 0..BoundMax on x and z
  static constexpr ZR::Flt WalkSpeed = 4.1f, FastSpeed = 7;  // the ground speeds
  static constexpr ZR::UInt ShadowBit = 0x400;

  ZR::Vec clampedPos{0, 0, 0};   // the position after this frame's bounds
  ZR::Grab grab;                 // holds the moved item; grabbing while it has a target
  ZR::Int grabKind = GrabNone;   // which of grabBall, grabBlock, grabDsp is held
  ZR::Flt grabHeight = 0;        // the item's height when it was grabbed
  ZR::MaterialPtr groundMaterial;  // the heightmap's under the player

  player() = default;
  ~player();  // the grab goes before the character

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void setDancing(ZR::Bool on) override;

  void emote(ZR::Int e);
  void sendState();
  void state(peerState& s);  // what sendState sends
  ZR::Bool grabbing() const { return grab.target != nullptr; }
  // Holds item (its actor, at local in the actor's space) as kind.
  void startGrab(ZR::Int kind, ZR::Game::Obj& item, ZR::Actor& actor, const ZR::Vec& local, ZR::Flt power);
  void releaseGrab();
  ZR::Bool moveTo(const ZR::Vec& target) { return actionMoveTo(target); }

 private:
  void keepInBounds();
  void updateSpeed();
};

// The world's container of players; element 0 is the local player. Never
// destroyed: the world (another file's global) reaches it through its
// class table until its own end.
extern ZR::Game::ObjMapOf<player>& players;
player* localPlayer();  // null while there is none

/******************************************************************************/
// The demo walk: after a minute without mouse input, while the setting
// "DemoMode" is on, the local player walks a route by itself, from the
// route point nearest to it, round and round, until Escape.
struct demoWalkerRecord {
  static constexpr ZR::Flt IdleTime = 60, Reach = 2, CheckPeriod = 5;

  const ZR::Memc<ZR::Vec>* route = nullptr;  // null or empty: no walk
  ZR::Bool active = false;
  ZR::Flt lastInputTime = 0;
  ZR::Vec2 lastMouse{0, 0};
  ZR::Int index = 0;  // the route point walked to
  ZR::Vec lastPos{0, 0, 0};
  ZR::Flt lastCheckTime = 0;

  // One frame at time now with this frame's mouse position, whether the
  // left or right button is held and whether Escape was pushed; true when
  // it took the Escape key.
  ZR::Bool update(player& p, ZR::Flt now, const ZR::Vec2& mouse, ZR::Bool buttons, ZR::Bool escape);
  // The same from the real input while the setting "DemoMode" is on, the
  // route read on first use; eats Escape when it took it.
  void update();
  void stop(player& p);
  // The route point nearest to pos (the earlier on a tie); -1 without one.
  ZR::Int nearest(const ZR::Vec& pos) const;
};
extern demoWalkerRecord demoWalker;

// The demo route: the points of the waypoint `assetIds::demoRoute` in the
// world's "Waypoint/" folder (none when it is missing).
void loadDemoRoute();

} // namespace avatar
