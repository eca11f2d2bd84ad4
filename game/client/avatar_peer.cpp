// The other players' avatars: the introduction that builds one, the states
// it glides between, its frame, its pose and its drawing, and the map of
// peers with what the server's peer messages do to it.
//
// Sections: peer | drawing | the peers

#include "game/client/avatar_peer.h"

#include <cmath>

#include "core/global_kept.h"
#include "core/global_order.h"
#include "core/log.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/avatar_player.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "math/frustum.h"
#include "math/random.h"
#include "mesh/mesh.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/text_style.h"
#include "world/content_lookup.h"
#include "world/game/obj_mesh_draw.h"
#include "world/object.h"

using namespace ZR;

namespace avatar {

/******************************************************************************/
// Peer

peer::peer() { anim.remote = true; }

// On false the peer is left unbuilt, with no body, capsule or link, so the caller must discard it,
// as peerJoin() does.
Bool peer::readIntroduction(File& f, const Byte session_key[peerIntroduction::KeySize], peerNetwork& network) {
  peerIntroduction intro;
  if (!intro.read(f, session_key)) return false;
  introduce(intro, network);
  return true;
}

// The body stands on the received position: its capsule (radius and height
// by the size) rises from the feet, kinematic, moved by the states.
void peer::introduce(const peerIntroduction& intro, peerNetwork& network) {
  // The size scales the skeleton, the capsule and the beams, so zero or a negative value falls
  // back to 1.
  size = intro.size > 0 ? intro.size : 1;
  colour = Vec4(intro.colour.x, intro.colour.y, intro.colour.z, 1);
  if (Object* t = Objects.get(assetIds::playerTemplate, nullptr, false)) {
    mesh = t->mesh;
    source = t->firstStored();
  }
  if (Material* body = Materials.get(assetIds::avatarMaterial, nullptr, false)) material = *body;
  material.color = colour;
  material.validate();
  pose.create(mesh ? mesh->skeleton() : nullptr, size, MatrixIdentity);
  const Vec feet(0, 0, 0);
  // For size 2 the capsule gets radius 1 and height 2, and its centre starts 1 above the feet.
  controller.create(size * 0.5f, size, feet + Vec(0, size * 0.5f, 0), &feet);
  controller.actor.kinematic(true).ccd(false).group(0);
  controller.actor.obj(this);
  // Needs the pose created above: build() looks up the "head" point and the locomotion animations
  // in it.
  build();
  peerLink::introduce(network, intro);  // logs the meeting and links
  FindAsset(beamMaterialInner, assetIds::beamMaterialInner, "peer");
  FindAsset(beamMaterialOuter, assetIds::beamMaterialOuter, "peer");
  ParticlesFrom(assetIds::arrivalParticles, appearParticles);
  // The source is passed by address; update() rewrites arrival each frame from the current
  // position.
  appearParticles.source(&arrival);
  setTattoo(intro.tattoo);
  // The pet setters act only when a flag changes, so on a fresh peer just the pets named in the
  // introduction are added.
  setButterfly1(intro.butterfly[0]);
  setButterfly2(intro.butterfly[1]);
  setButterfly3(intro.butterfly[2]);
  setBunny(intro.bunny);
}

void peer::readState(File& f) {
  peerState s;
  s.read(f);
  takeState(s);
}

// Moves nothing by itself: the state becomes the input of anim.motion, and update() places the
// body from the smoothed values. lastRun keeps the run value as received, unsmoothed.
void peer::takeState(const peerState& s) {
  anim.motion.take(s);
  lastRun = s.run;
}

// Replaces the base update rather than extending it, since the received motion drives the body,
// not inputs. The order matters: the position is set before updateWater() tests it, inWater is
// known before the flying flag and the weights use it, and the weights are ready before animate()
// blends with them.
Bool peer::update() {
  anim.motion.update();
  controller.actor.pos(anim.motion.pos.value);
  previousPos = controller.actor.pos();
  updateWater();
  controller.flying(inWater);
  anim.update(*this, inWater, Time.d());
  updateDance();
  animate();
  // Counts down from 2 and keeps falling below zero, which the drawing reads as arrived. From then
  // on particles are no longer reborn, but those still alive go on being updated.
  appear -= Time.d();
  appearParticles.reborn = appear > 0;
  appearParticles.update(Time.d());
  arrival = OrientPos(pos(), Vec(0, 1, 0));
  return true;
}

/******************************************************************************/
// Drawing

void peer::updatePose() {
  // Runs once per frame number, however often the peer is drawn. Frame 0 is never taken as done,
  // because 0 cannot be told from a stored frame number of 0.
  if (lastPoseFrame == UInt(Time.frame()) && lastPoseFrame) return;
  lastPoseFrame = UInt(Time.frame());
  const peerMotion& m = anim.motion;
  Matrix3 body;
  if (controller.flying()) {
    // The received angles serve two uses. While flying, which for a peer means in water, all three
    // turn the whole body; otherwise a0 turns it about Y and a1 only bends the upper body.
    body.setRotateZ(m.a2.value).rotateX(m.a0.value).rotateY(m.a1.value);
  } else {
    body.setRotateY(-m.a0.value);
    Flt p = m.a1.value;
    while (p > PI) p -= 2 * PI;
    // The loop above brings an angle past PI down to its negative equal, so a slight tilt sent as
    // 6.0 becomes about -0.28 and survives this clamp; unwrapped, it would end at 0.5.
    p = Mid(p, -0.7f, 0.5f);
    Int bend = pose.skeleton ? pose.skeleton->findBoneIndex("bodyU") : -1;
    // The index is -1 without a skeleton or without that bone, and the bend is then skipped. It
    // has to be set after animate(), which clears the pose, and before updateMatrix() below, which
    // carries it into the matrices.
    if (InRange(bend, pose.bones.elms())) pose.bones[bend].rot = Vec(-p, 0, 0);
  }
  pose.updateMatrix(Matrix(body, pos())).updateVelocities();
}

// A generous ball: at size 1 its radius is 1.5, centred 0.5 above the position, leaving room for
// limbs beyond the capsule.
Bool peer::inView() { return Frustum.test(Ball(size * 1.5f, pos() + Vec(0, size * 0.5f, 0))); }

// The pose is updated during the arrival too, because drawBlend() shows the body with it before
// the solid body is drawn. The returned mask is constant, unlike that of drawPasses(): it contains
// BlendBit but not OverlayBit.
UInt peer::drawPrepare() {
  if (mesh && inView()) {
    updatePose();
    if (appear < 0) drawBody();
  }
  if (appear > 0) drawArrival();
  return 0x600;
}

// The tubes are made at unit scale along Y, the outer a tenth wider; drawArrival() scales them to
// the peer.
void peer::buildBeams() {
  for (Int i = 0; i < 2; i++) {
    Mesh& m = i ? beamOuter : beamInner;
    m.create(1);
    m.parts[0].base.createTube(Tube(i ? 1.1f : 1.0f, 1, Vec(0, 0, 0), Vec(0, 1, 0)),
                               MeshComponent(COMP_NORMAL | COMP_TANGENT | COMP_TEXCOORD0));
    m.setBox();
  }
}

void peer::drawArrival() {
  // Built at the first arrival drawn; a mesh without parts means not built yet.
  if (!beamInner.parts.elms()) {
    buildBeams();
    beamInner.setRender();
    beamOuter.setRender();
  }
  const Flt t = Time.gameTime();
  const struct {
    Mesh* mesh;
    Material* material;
    Flt turn;
  } beams[2] = {{&beamInner, beamMaterialInner(), 4}, {&beamOuter, beamMaterialOuter(), -2}};
  for (const auto& b : beams) {
    if (!b.material) continue;
    // Fades the beams out: opaque at appear 2, half at 1, gone at 0.
    b.material->color.w = appear * 0.5f;
    Matrix m;
    m.Matrix3::setRotateY(b.turn * t);
    // Scaling the axes after the rotation stretches the tube along its own axes: radius 0.3 inside
    // and 0.33 outside, height by the peer's size.
    m.x *= 0.3f;
    m.y *= size;
    m.z *= 0.3f;
    m.pos = pos() + Vec(0, 0.5f, 0);
    MaterialOverride = b.material;
    b.mesh->draw(m);
    MaterialOverride = nullptr;
  }
}

void peer::drawShadow() {
  if (appear < 0 && mesh && inView()) Game::DrawObjMeshShadow(*mesh, variation, pose);
}

// While arriving the body now and then shows through, more the later.
void peer::drawBlend() {
  // The chance is one in Int(appear * 10): one frame in 20 at appear 2, one in 5 at 0.5.
  if (appear > 0 && mesh && Random(UInt(Max(0, Int(appear * 10)))) == 0) {
    // Opacity runs opposite to the beams', from 0 at appear 2 toward 1 at the end.
    material.color = Vec4(colour.x, colour.y, colour.z, 1 - appear * 0.5f);
    material.technique = 5;
    material.validate();
    MaterialOverride = &material;
    mesh->drawBlend(pose);
    MaterialOverride = nullptr;
    // drawBody() uses this same material and resets its colour but not its technique, so the
    // technique must be put back here.
    material.technique = 0;
  }
  appearParticles.draw(1);
  character::drawBlend();
}

// d is the distance that sets the label's size. No name is drawn until the arrival is over, nor
// when the point has no place on the screen or the label would be tiny.
void peer::drawName(Flt d) {
  Vec2 at;
  if (appear >= 0 || !PosToScreen(pos() + Vec(0, size * LabelLift, 0), at)) return;
  const Flt k = LabelSize(d);
  const TextStyle* named = TextStyles.get(assetIds::avatarNameStyle, nullptr, false);
  if (!named || k <= 0.01f) return;
  // Works on a copy, so this peer's colour and size do not leak into the shared style.
  TextStyle style = *named;
  style.color = Color(Vec4(colour.x, colour.y, colour.z, 1));
  style.size = Vec2(k, k);
  style.drawText(at.x, at.y, name());
}

/******************************************************************************/
// The peers

static GlobalKept<Map<SockAddr, peer>> AvatarPeers ZR_GLOBAL(Avatars)(Map<SockAddr, peer>::Compare(Compare));
Map<SockAddr, peer>& avatarPeers = AvatarPeers.object;

// A second introduction of the same address starts the peer afresh.
peer* peerJoin(const SockAddr& net_address, File& introduction, const Byte session_key[32]) {
  if (peer* old = avatarPeers.find(net_address)) avatarPeers.removeData(old);
  peer* p = avatarPeers.get(net_address);
  if (!p) return nullptr;
  // get() has already put the peer in the map, so a failed introduction must take it out again.
  if (!p->readIntroduction(introduction, session_key, peerNet)) {
    avatarPeers.removeData(p);
    return nullptr;
  }
  return p;
}

// Its pets go with it (the character's end takes them).
void peerLeave(const SockAddr& net_address) {
  if (peer* p = avatarPeers.find(net_address)) avatarPeers.removeData(p);
}

void peerAppearance(UInt peer_id, File& f) {
  Byte tattoo = f.getByte();
  Bool b1 = f.getByte() != 0, b2 = f.getByte() != 0, b3 = f.getByte() != 0, bunny = f.getByte() != 0;
  // All five bytes are read before any peer is touched, so a message cut short changes nothing.
  if (!f.ok()) return;
  avatarPeers.lock();
  for (Int i = avatarPeers.elms() - 1; i >= 0; i--) {
    peer& p = avatarPeers[i];
    if (p.peerId != peer_id) continue;
    p.setTattoo(tattoo);
    p.setButterfly1(b1);
    p.setButterfly2(b2);
    p.setButterfly3(b3);
    p.setBunny(bunny);
    break;
  }
  avatarPeers.unlock();
}

void updatePeers() {
  avatarPeers.lock();
  for (Int i = avatarPeers.elms() - 1; i >= 0; i--) avatarPeers[i].update();
  avatarPeers.unlock();
  if (avatarPets.update) avatarPets.update();
}

// Modes 5, 9, 10 and 16 select overlay, blend, shadow and solid drawing; others return before the
// lock is taken. The default case below therefore means 16 alone.
void drawPeers(Int mode) {
  if (mode != 5 && mode != 9 && mode != 10 && mode != 16) return;
  avatarPeers.lock();
  for (Int i = avatarPeers.elms() - 1; i >= 0; i--) {
    peer& p = avatarPeers[i];
    switch (mode) {
      case 5: p.drawOverlay(); break;
      case 9: p.drawBlend(); break;
      case 10: p.drawShadow(); break;
      default: p.drawPrepare(); break;
    }
  }
  avatarPeers.unlock();
  if (mode == 16 && avatarPets.draw) avatarPets.draw();
}

void drawPeerNames() {
  const Vec camera = ActiveCamera.matrix.pos;
  const Bool player = localPlayer() != nullptr;
  avatarPeers.lock();
  for (Int i = avatarPeers.elms() - 1; i >= 0; i--) {
    peer& p = avatarPeers[i];
    // Without a local player every name is sized as if seen from a distance of 1.
    p.drawName(player ? Dist(camera, p.pos()) : 1);
  }
  avatarPeers.unlock();
}

void clearPeers() { avatarPeers.clear(); }

void installPeers() {
  // The server's join, leave and look messages reach the peers through the
  // message handlers, which read the address or id they name a peer by.
  peerNet.install();
  // The key is fetched when a join arrives, not at installation, so it is the session's current
  // one.
  GameAvatars.peerJoin = [](const SockAddr& address, File& m) { peerJoin(address, m, netClient.sessionCipher.key()); };
  GameAvatars.peerLeave = [](const SockAddr& address) { peerLeave(address); };
  GameAvatars.appearance = [](UInt player, const Byte look[5]) {
    File f;
    // The five bytes are wrapped as a file so that peerAppearance() can parse them in order:
    // tattoo, three butterflies, bunny.
    f.readMem(look, 5);
    peerAppearance(player, f);
  };
  peerNet.peers.attach(avatarPeers);
  peerEvents& e = peerNet.events;
  // The casts in these callbacks require every link handed over to be a peer, which holds for the
  // elements of avatarPeers attached above.
  e.state = [](peerLink& from, const peerState& s) { static_cast<peer&>(from).takeState(s); };
  e.emote = [](peerLink& from, Byte emote) { static_cast<peer&>(from).playEmote(emote); };
  e.dance = [](peerLink& from) { static_cast<peer&>(from).setDancing(true); };
  GameAvatars.update = updatePeers;
  GameAvatars.draw = drawPeers;
  GameAvatars.drawNames = drawPeerNames;
  GameAvatars.clearPeers = clearPeers;
}

void uninstallPeers() {
  // The peers are destroyed first, while peerNet is still attached to their map.
  clearPeers();
  peerNet.peers.detach();
  peerNet.events = peerEvents();
  netClient.peerLink = netPeerLink();
  for (Byte id : {msgPeerState, msgEmote, msgDance}) netClient.handlers[id] = nullptr;
  GameAvatars.peerJoin = nullptr;
  GameAvatars.peerLeave = nullptr;
  GameAvatars.appearance = nullptr;
}

} // namespace avatar
