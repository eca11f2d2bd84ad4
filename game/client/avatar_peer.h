#pragma once
// avatar::peer: another player's avatar near the local player. The world
// server introduces it (msgPeerJoin, peer_wire.h); from then on its client
// sends its state a few times a second, by UDP once the link is up and
// relayed by the server before, and the avatar glides between the states
// it receives (peer_motion.h): the first places it at once, each later one
// is reached over the measured interval, and a late one lets the avatar
// run on a quarter of an interval before it waits.
//
// The peer is both the avatar character and the peer's link (peer_link.h):
// `avatarPeers` is the game's `peers`, keyed by the net address the server
// names the peer by, and the link sees it through `peerNet.peers`.
//
// Slots overridden from the character: 4 pos (the smoothed position), 13
// update, 14 drawPrepare, 15 drawShadow, 17 drawBlend. A peer is not made
// from a template: its introduction builds its body, at its own size.
//
// The body: when flying or swimming it turns by the three received angles
// (about z by a2, then x by a0, then y by a1); on the ground it turns by the
// yaw (a0) and the bone "bodyU" bends by the pitch (a1 within -0.7..0.5).
//
// Main thread only; `avatarPeers` is walked from its last element to its
// first, under its lock.

#include "core/map.h"
#include "mesh/mesh.h"
#include "game/client/avatar_character.h"
#include "game/client/peer_link.h"

namespace avatar {

class peer : public character, public peerLink {
 public:
  static constexpr ZR::Flt LabelLift = 0.9f;  // of the size: the name's anchor above the feet

  ZR::Flt lastRun = 0;        // the run value of the last state
  ZR::UInt lastPoseFrame = 0; // the frame the pose was last made in
  ZR::Particles appearParticles;  // emitted from `arrival` while arriving
  ZR::OrientPos arrival;          // the peer's position, pointing up
  ZR::Mesh beamInner, beamOuter;  // the arrival's two turning tubes, made at their first draw
  ZR::MaterialPtr beamMaterialInner, beamMaterialOuter;  // shared: their alpha follows the arrival

  peer();
  ~peer() = default;

  // The introduction (after the peer's net address in msgPeerJoin), the
  // link key unmasked with the session key; false when it ends early.
  ZR::Bool readIntroduction(ZR::File& f, const ZR::Byte session_key[peerIntroduction::KeySize],
                            peerNetwork& network);
  // The same from a record already read: the body, the look, the link.
  void introduce(const peerIntroduction& intro, peerNetwork& network);
  void readState(ZR::File& f);      // a msgPeerState payload
  void takeState(const peerState& s);

  using character::pos;
  ZR::Vec pos() override { return anim.motion.pos.value; }
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void drawShadow() override;
  void drawBlend() override;

  void updatePose();  // at most once a frame, from the smoothed angles
  // Tubes of radius 1 and 1.1, height 1, round the y axis; their buffers
  // and techniques are made at their first draw.
  void buildBeams();
  // While arriving: the beams fading with `appear`, the inner one turning
  // at 4 radians a second of game time, the outer at -2, both as tall as
  // the peer and 0.3 wide.
  void drawArrival();
  // The name above the peer in its colour, smaller with the distance d
  // from the camera (1 without a local player); none while arriving.
  void drawName(ZR::Flt d);

  // The name label's size at distance d from the camera: (2 - 0.1 d) x
  // 0.04; it is drawn only above 0.01, nearer than 17.5.
  static ZR::Flt LabelSize(ZR::Flt d) { return (2 - 0.1f * d) * 0.04f; }
  static ZR::Bool LabelShown(ZR::Flt d) { return LabelSize(d) > 0.01f; }

 private:
  ZR::Bool inView();  // the ball of its draw radius in the view
};

// The game's peers, by the net address the server names them by. Never
// destroyed: the peer link's view of it (`peerNet`, another file's global)
// may be destroyed after it at the program's end; the in-world shut
// empties it.
extern ZR::Map<ZR::SockAddr, peer>& avatarPeers;

// What the server's peer messages do. join makes the peer and reads its
// introduction; leave takes it and its pets away; appearance applies a
// peer's tattoo and pets (by the server's number of it).
peer* peerJoin(const ZR::SockAddr& net_address, ZR::File& introduction, const ZR::Byte session_key[32]);
void peerLeave(const ZR::SockAddr& net_address);
void peerAppearance(ZR::UInt peer_id, ZR::File& appearance);  // u8 tattoo, butterfly 1, 2, 3, bunny

// Joins the peers to the link: the peer link installed on the game's link,
// the server's peer messages (22 join, 23 leave, 47 appearance) handled,
// states, emotes and dances delivered to the peer avatars; and to the
// shell's seams (their update, their names, the clear).
void installPeers();
void uninstallPeers();  // the peers gone, the link's view and events empty
void updatePeers();  // the last first, under the lock; then the pets
// The peers' part of a render mode: 5 overlays, 9 blends, 10 shadows, 16
// the solid pass (then the pets); the last first, under the lock.
void drawPeers(ZR::Int mode);
void drawPeerNames();  // the last first, under the lock
void clearPeers();

} // namespace avatar
