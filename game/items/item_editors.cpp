/*
 * Runs the editing of one placed item at a time, from lock request to release. A click in build
 * mode casts rays at the three item containers and either picks up an item already selected or
 * asks the server for its lock; the selection itself comes later, through an editor's select. A
 * deselect hands the lock back and lets go of what the player holds. The per-frame step sends the
 * ball's pending pitch and volume at two separate rates, then drops a selection that is out of
 * range.
 */
#include "game/items/item_editors.h"

#include <vector>

#include "core/file.h"
#include "app/mouse.h"
#include "core/time.h"
#include "game/client/avatar_player.h"
#include "game/client/catalogue.h"
#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_senders.h"
#include "game/client/peer_link.h"
#include "game/items/dsp_world_object.h"
#include "game/items/gizmo.h"
#include "game/items/item_messages.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "world/physics/physics.h"

using namespace ZR;

constinit dspEditorClass dspEditor;
constinit soundBallEditorClass soundBallEditor;
constinit soundBlockEditorClass soundBlockEditor;
constinit ItemEditorSeamsHook ItemEditorSeams;

namespace {

constexpr Flt EditRange = 40;      // beyond it the selection drops
constexpr Flt DomeRadius = 13;     // an item this near a dome belongs to its owner's building
constexpr Flt PeersInterval = 0.1f, ServerInterval = 2;

Flt Now() { return ItemEditorSeams.now ? ItemEditorSeams.now() : Time.realTime(); }

// A select passes false for the editors it clears, so the tool is not closed only to be opened
// again for the new item.
void CloseBuildTool(Bool refresh_tool) {
  if (refresh_tool) GameCall(ItemEditorSeams.closeBuildTool);
}

Bool LocalPlayer(Vec& pos) { return GameAvatars.localPlayer && GameAvatars.localPlayer(pos); }

// Whatever the local player holds is let go with the selection.
void ReleaseGrab() {
  Vec pos;
  if (LocalPlayer(pos)) GameCall(GameAvatars.releaseGrab);
}

// The range rule: a local player farther than 40 units drops the selection.
template <typename E> void CheckRange(E& editor) {
  Vec pos;
  if (!editor.active || !editor.item || !LocalPlayer(pos)) return;
  if (Dist(pos, editor.item->pos()) > EditRange) editor.deselect(true);
}

} // namespace

/******************************************************************************/
// DSP objects

void dspEditorClass::select(dspWorldObject* o) {
  dspEditor.deselect(false);
  soundBlockEditor.deselect(false);
  soundBallEditor.deselect(false);
  if (!o) return;
  item = o;
  o->selected = true;
  o->lockedByOther = false;
  active = true;
  changed = false;
  GameCall(ItemEditorSeams.openBuildTool, Int(netItem::Dsp));
}

void dspEditorClass::deselect(Bool refresh_tool) {
  if (!active) return;
  dspWorldObject* o = item;
  GameCall(ItemEditorSeams.hideEffectWindow, o->effectType);
  o->selected = false;
  // The range is flagged for commit at every deselect, the parameters only when a setter ran since
  // the selection.
  o->commitRange = true;
  if (changed) {
    o->commitParams = true;
    changed = false;
  }
  active = false;
  sendItemLock(o->netItem::id, 1);
  item = nullptr;
  ReleaseGrab();
  CloseBuildTool(refresh_tool);
}

void dspEditorClass::setParm(Int index, Flt value) {
  // An index outside 0 to 6 is dropped, so setParm7, which passes 6, reaches the last one that can
  // be written.
  if (!selected() || index < 0 || index >= 7) return;
  item->parameters[index] = value;
  changed = true;
}

void dspEditorClass::setType(Int type) {
  if (!selected()) return;
  item->type = type;
  changed = true;
}

void dspEditorClass::setFreq(Flt freq) {
  if (!selected()) return;
  item->frequency = freq;
  changed = true;
}

void dspEditorClass::checkRange() { CheckRange(*this); }

/******************************************************************************/
// Sound balls

void soundBallEditorClass::select(object::soundBall* b) {
  soundBallEditor.deselect(false);
  soundBlockEditor.deselect(false);
  dspEditor.deselect(false);
  if (!b) return;
  item = b;
  b->selected = true;
  b->lockedByOther = false;
  active = true;
  GameCall(ItemEditorSeams.soundBallWindowLoad);
  // Both flags start false, so the ball's values go out once even if nothing is changed: to the
  // peers after more than 0.1 s and to the server after more than 2 s, counted from the selection.
  peersSent = serverSent = false;
  peersSendTime = serverSendTime = Now();
  GameCall(ItemEditorSeams.openBuildTool, Int(netItem::SoundBall));
}

// The pending pitch and volume and automation go out at once; the route
// stops showing.
void soundBallEditorClass::deselect(Bool refresh_tool) {
  if (!active) return;
  object::soundBall* b = item;
  // Both sends read item and return when it is null, so they have to run before it is cleared
  // below.
  if (!serverSent) sendPitchVolume();
  if (!peersSent) sendPitchVolumeToPeers();
  GameCall(ItemEditorSeams.soundBallWindowClose);
  b->volumeSentAt = b->pitchSentAt = 0;
  b->sendAutomationChanges(Time.appTime());
  b->route.visible = false;
  b->selected = false;
  b->sendRouteChanges();
  active = false;
  sendItemLock(b->netItem::id, 1);
  item = nullptr;
  ReleaseGrab();
  CloseBuildTool(refresh_tool);
}

void soundBallEditorClass::update() {
  if (!active) return;
  Flt now = Now();
  // A change clears the flags and a send sets its own, and the values are read only when the
  // message is written. Changes 0.02 s and 0.08 s after a peer send therefore leave as one message
  // with the latest values, once more than 0.1 s has passed.
  if (!peersSent && now - peersSendTime > PeersInterval) sendPitchVolumeToPeers();
  if (!serverSent && now - serverSendTime > ServerInterval) sendPitchVolume();
}

void soundBallEditorClass::checkRange() { CheckRange(*this); }

Str& soundBallEditorClass::soundName(Str& out) const {
  if (object::soundBall* b = selected()) return catalogue::name(out, b->itemID);
  out.clear();
  return out;
}

// To every linked peer, the last first, at the address it is reached on,
// enciphered with its key; a message no datagram holds goes nowhere and
// leaves the send pending.
void soundBallEditorClass::sendPitchVolumeToPeers() {
  if (!item) return;
  File f;
  f.writeMem(65536);
  item->writePitchVolume(f);
  if (f.size() > 65535) return;
  std::vector<Byte> bytes(size_t(f.size()));
  f.pos(0);
  f.get(bytes.data(), Int(bytes.size()));
  peerList& peers = peerNet.peers;
  for (Int i = peers.elms() - 1; i >= 0; i--) {
    peerLink& p = peers[i];
    if (p.linked) peerNet.link().udp.send(p.address(), bytes.data(), Int(bytes.size()), &p.cipher);
  }
  peersSendTime = Now();
  peersSent = true;
}

void soundBallEditorClass::sendPitchVolume() {
  if (!item) return;
  File f;
  f.writeMem();
  item->writePitchVolume(f);
  netSendMessage(f);
  GameCall(GameNet.flush);
  serverSendTime = Now();
  serverSent = true;
}

/******************************************************************************/
// Sound blocks

void soundBlockEditorClass::select(object::soundBlock* b) {
  soundBlockEditor.deselect(false);
  soundBallEditor.deselect(false);
  dspEditor.deselect(false);
  if (!b) return;
  item = b;
  b->selected = true;
  b->lockedByOther = false;
  gizmo.enable();
  GameCall(ItemEditorSeams.openBuildTool, Int(netItem::SoundBlock));
  active = true;
}

void soundBlockEditorClass::deselect(Bool refresh_tool) {
  if (!active) return;
  object::soundBlock* b = item;
  b->selected = false;
  active = false;
  sendItemLock(b->netItem::id, 1);
  gizmo.disable();
  item = nullptr;
  ReleaseGrab();
  CloseBuildTool(refresh_tool);
}

void soundBlockEditorClass::checkRange() { CheckRange(*this); }

/******************************************************************************/
// The game's calls

void deselectEditors() {
  // At most one of the three is active; the others return at once, so the tool is closed no more
  // than once.
  soundBallEditor.deselect(true);
  soundBlockEditor.deselect(true);
  dspEditor.deselect(true);
}

Bool editorSelection() { return soundBallEditor.selected() || soundBlockEditor.selected() || dspEditor.selected(); }

void updateEditors() {
  soundBallEditor.update();
  soundBallEditor.checkRange();
  soundBlockEditor.checkRange();
  dspEditor.checkRange();
}

Bool domeAllows(const Vec& pos) {
  // The last listed dome in range decides alone: with an own dome at index 4 and another player's
  // at index 2, both within 13 units, the result is true and no notice is shown.
  for (Int i = domeRecords.elms() - 1; i >= 0; i--) {
    const domeRecord& d = domeRecords[i];
    if (!(Dist(d.position, pos) < DomeRadius)) continue;
    if (d.own) return true;
    GameCall(GameWindows.notice, Str("This dome is not yours"));
    return false;
  }
  return true;
}

namespace {

// The item of a map that the ray hits in the map's collision group; null
// when the ray hits nothing of it.
template <typename T> T* HitIn(Game::ObjMapOf<T>& map, Int group, const Vec& from, const Vec& move) {
  PhysHit hit;
  // Group 3 gives the mask 8. Things in other groups do not stop the ray, so an item behind them
  // is still hit.
  if (!Physics.ray(from, move, &hit, 1u << group) || !hit.obj) return nullptr;
  Game::Obj* obj = static_cast<Game::Obj*>(hit.obj);
  // Something else may share the group, so the cast to T is made only once the map is known to
  // hold the object.
  return Holds(map, obj) ? static_cast<T*>(obj) : nullptr;
}

struct Hits {
  object::soundBall* ball = nullptr;
  object::soundBlock* block = nullptr;
  dspWorldObject* dsp = nullptr;
};

// Starts moving a selected item: held by the player's grab at its centre.
template <typename T> void PickUp(avatar::player& p, Int kind, T& item) {
  item.grab(true, Now());
  p.startGrab(kind, item, item.actor, Vec(0, 0, 0), 1);
}

} // namespace

void editorsBuildClick(const Vec& from, const Vec& move, Bool build_mode) {
  if (!build_mode) {
    deselectEditors();
    return;
  }
  // While the route shows, this branch always returns, so the click neither picks up nor requests
  // an item, and a ray that hits nothing keeps the selection.
  if (object::soundBall* b = soundBallEditor.selected(); b && b->route.visible && ItemEditorSeams.routeClick) {
    PhysHit hit;
    if (!Physics.ray(from, move, &hit, ~0u)) return;
    Vec at = hit.plane.pos + Vec(0, 0.5f, 0);
    if (domeAllows(at)) ItemEditorSeams.routeClick(at);
    return;
  }
  Hits h;
  h.ball = HitIn(soundBalls, 3, from, move);
  h.block = HitIn(soundBlocks, 2, from, move);
  h.dsp = HitIn(dspWorldObjects, 8, from, move);

  // Pick-up: each kind hit in turn; a selected one starts moving.
  avatar::player* p = avatar::localPlayer();
  if (p && !p->grabbing()) {
    if (h.ball) {
      // The dome rule is applied to a hit item whether it is selected or not: a ball near another
      // player's dome ends the click even if the block hit by the same ray is the selected one.
      if (!domeAllows(h.ball->pos())) return;
      if (h.ball->selected) return PickUp(*p, avatar::player::GrabBall, *h.ball);
    }
    if (h.block) {
      if (!domeAllows(h.block->pos())) return;
      if (h.block->selected) return PickUp(*p, avatar::player::GrabBlock, *h.block);
    }
    if (h.dsp) {
      if (!domeAllows(h.dsp->pos())) return;
      if (h.dsp->selected) return PickUp(*p, avatar::player::GrabDsp, *h.dsp);
    }
  }
  // Lock request for the first kind hit; nothing selects until the server grants it.
  netItem* asked = h.ball ? static_cast<netItem*>(h.ball) : h.block ? static_cast<netItem*>(h.block) : h.dsp;
  // The choice is made a second time because the id is read through netItem and the position
  // through Game::Obj, two different bases of the item.
  Game::Obj* obj = h.ball ? static_cast<Game::Obj*>(h.ball) : h.block ? static_cast<Game::Obj*>(h.block) : h.dsp;
  if (!asked) {
    deselectEditors();
    return;
  }
  if (!domeAllows(obj->pos())) return;
  sendItemLock(asked->id, 0);
}

void clearItems() {
  deselectEditors();
  while (soundBalls.elms()) removeSoundBall(&static_cast<object::soundBall&>(soundBalls[soundBalls.elms() - 1]));
  // Each pass takes the last element, and the loop ends only because the remove call shortens the
  // container.
  while (dspWorldObjects.elms())
    removeDspWorldObject(&static_cast<dspWorldObject&>(dspWorldObjects[dspWorldObjects.elms() - 1]));
  while (soundBlocks.elms()) removeSoundBlock(&static_cast<object::soundBlock&>(soundBlocks[soundBlocks.elms() - 1]));
}

/******************************************************************************/
// The items' hook

void wireItemEditors() {
  // Addresses are compared untyped, so the caller must pass the item as its own class; a pointer
  // to one of its bases can differ and would match no editor.
  ItemEditors.deselect = [](Ptr item) {
    if (item == soundBallEditor.selected()) soundBallEditor.deselect(true);
    else if (item == soundBlockEditor.selected()) soundBlockEditor.deselect(true);
    else if (item == dspEditor.selected()) dspEditor.deselect(true);
  };
  ItemEditors.pitchVolumeChanged = [](Ptr ball) {
    if (ball != soundBallEditor.selected()) return;
    // Only the flags change here; the sends wait for an update that finds their interval passed,
    // or for the deselect.
    soundBallEditor.peersSent = false;
    soundBallEditor.serverSent = false;
  };
  // A held block turns by the mouse's filtered movement, the same that
  // drags a held item.
  ItemEditors.mouseDelta = [] { return Mouse.delta; };
}

void unwireItemEditors() {
  // With this hook null, dragLocalGrab reads Mouse.delta itself.
  ItemEditors.deselect = nullptr;
  ItemEditors.pitchVolumeChanged = nullptr;
  ItemEditors.mouseDelta = nullptr;
}
