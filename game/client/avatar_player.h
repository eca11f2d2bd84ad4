#pragma once
// avatar::player: the avatar the user steers. Exactly one exists while the
// game is in the world, element 0 of `players`, made by the world when the
// background loader spawns the local player's object. To the avatar
// character it adds the look of the account (colour, tattoo, pets), a
// ground speed chosen by the ground under the feet, the playable square
// (0..3820 on x and z), the state sent to the server and the other players
// ten times a second, emotes and dances announced to them, the grab of a
// world item being moved, the swimming and walking statistics, and the
// route of the unattended demo walk.
//
// Slots overridden: 0 create, 13 update, 14 drawPrepare (nothing at all in
// fly mode with the camera in the head; the orbit camera still shows the
// body), 39 setDancing (also tells the others).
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

// The demo walk's route (demo_walk.h): the points of the waypoint
// `assetIds::demoRoute` in the world's "Waypoint/" folder, read again at
// each spawn of the local player; none when it is missing.
void loadDemoRoute();
const ZR::Memc<ZR::Vec>& demoRoute();

} // namespace avatar
