/*
 * Runs a ball that plays a sound in the world: its creation from a template, its frame step, its
 * network traffic and its drawing. Setters and network handlers store values, and updateAt carries
 * them to the sound once that has loaded. Pitch and volume each have an applied twin, and a
 * difference between the two makes the frame step call the sound. Local route edits raise dirty
 * flags that the send methods clear, while received ones bypass those flags.
 */
#include "game/items/sound_ball.h"

#include <cmath>

#include "core/global_order.h"
#include "core/time.h"
#include "game/client/catalogue.h"
#include "game/items/new_item_list.h"
#include "game/client/sound_start.h"
#include "math/frustum.h"
#include "math/random.h"
#include "mesh/mesh.h"
#include "world/object.h"

using namespace ZR;

ZR::Game::ObjMapOf<object::soundBall> soundBalls ZR_GLOBAL(SoundItems);
ZR_GLOBAL_MARK(SoundItems);

namespace object {

namespace {
Flt Clamp01(Flt v) { return v >= 0 ? Min(v, 1.0f) : 0.0f; }  // NaN to 0
}

// Spans one octave either way around note 69 (440 Hz): pitch 0 gives note 57 and speed 0.5, pitch
// 0.5 gives speed 1, pitch 1 gives note 81 and speed 2.
Flt soundBall::PitchSpeed(Flt pitch) { return Brel::DSP::MidiToFreq(pitch * 24 - 12 + 69) / 440; }

soundBall::~soundBall() {
  sound.setDSP(nullptr);  // waits for a process running on the mix thread
  sound.release();
  removeDspEffectsOfBall(*this);
  // Takes this id off the waiting list, so a late server answer is not written into a destroyed
  // ball.
  NewItemList.forget(netItem::id);
}

void soundBall::create(Object& t) {
  Item::create(t);
  // Defaults come first because the template readers leave a value alone when the parameter is
  // absent.
  itemID = -1;
  netItem::id.gameID = 0;
  appliedPitch = 0.5f;
  pitch = 0.5f;
  volume = 0.5f;
  kind = SoundBall;
  Int game_id = 0;
  TemplateInt(t, "gameID", game_id);
  netItem::id.gameID = UInt(game_id);
  TemplateInt(t, "itemID", itemID);
  TemplateFlt(t, "pitch", pitch);
  TemplateFlt(t, "volume", volume);
  TemplateInt(t, "gridPosX", netItem::id.gridPosX);
  TemplateInt(t, "gridPosY", netItem::id.gridPosY);
  pitch = Clamp01(pitch);
  volume = appliedVolume = Clamp01(volume);

  catalogue::soundID(soundID, itemID);
  // A copy, so the glow, technique and alpha set while drawing do not change the mesh's own
  // material.
  if (mesh && mesh->parts.elms() && mesh->parts[0].own.material) glowMaterial = *mesh->parts[0].own.material;
  createSound();

  actor.group(3).kinematic(true).gravity(false);
  placed = true;
  position = pos();
  lastSentPos = position;
  volumePhase = pitchPhase = 0;
  // The cast picks the network record's route, which this class's own route member hides; both
  // then work on the same data.
  route.setData(&static_cast<netItem&>(*this).route);
  lastPos = dspPos = position;
}

void soundBall::createSound() {
  if (!soundID.valid()) return;
  sound.create(soundName(soundID)(), &Brel::ChannelFX(), true, 1.0f, false);
  Brel::Vec v;
  sound.setPosition(toBrelVec(v, pos())).setOcclusion(true);
  // Playing is left to updateAt, which starts the sound in the first frame that finds it ready.
  soundPending = true;
}

void soundBall::enable() {
  Item::enable();
  actor.kinematic(true);
}

void soundBall::setPitch(Flt p) {
  p = Clamp01(p);
  // Keeps the old value as the applied one, so if the sound cannot take the new pitch yet, the
  // difference remains for updateAt.
  appliedPitch = pitch;
  pitch = p;
  if (sound.isReady() && !soundPending) {
    sound.setSpeed(PitchSpeed(p));
    appliedPitch = p;
  }
  if (ItemEditors.pitchVolumeChanged) ItemEditors.pitchVolumeChanged(this);
}

void soundBall::setVolume(Flt v) {
  v = Clamp01(v);
  volume = v;
  if (sound.isReady() && !soundPending) {
    sound.setVolume(v, 0);
    appliedVolume = v;
  }
  if (ItemEditors.pitchVolumeChanged) ItemEditors.pitchVolumeChanged(this);
}

void soundBall::setRouteSpeed(Flt s) {
  route.setSpeed(s);
  routeSpeedDirty = true;
}

void soundBall::setRouteMode(Int m) {
  routeModeDirty = true;
  route.setMode(m);
}

// Group 1 marks a held ball, which the drawing code tests, and group 3 a released one. Setting
// placed leaves the freeze and the position message to the next updateAt.
void soundBall::grab(Bool held, Flt real_time) {
  if (held) {
    actor.group(1);
    placed = false;
  } else {
    actor.group(3);
    releasedAt = real_time;
    placed = true;
  }
}

/******************************************************************************/
// Received.

void soundBall::moveFromNetwork(const Vec& p) {
  pos(p);
  // Moving lastSentPos along keeps syncPosition from seeing a distance and sending the received
  // move back.
  position = lastSentPos = p;
  dspPos = p;
}

// Clamps what arrived in the network record and applies it to the route. It avoids setRouteSpeed
// and setRouteMode, whose dirty flags would make sendRouteChanges send the change out again.
void soundBall::routeReceived(Int part) {
  switch (part) {
    case soundBallRoute::PartMode: route.path.loopMode = Mid(Int(netItem::route.mode), 0, 2); break;
    case soundBallRoute::PartSpeed: netItem::route.speed = Clamp01(netItem::route.speed); break;
    case soundBallRoute::PartValue: route.setWirePosition(netItem::route.value); break;
    case soundBallRoute::PartPositions:
      netItem::route.speed = Clamp01(netItem::route.speed);
      route.rebuild();
      route.path.loopMode = Mid(route.path.loopMode, 0, 2);
      break;
    default: break;
  }
}

/******************************************************************************/
// Frame.

// Until its sound is ready only the sound's own steps wait: a ball whose
// sound never loads still moves, travels its route and syncs its position.
Bool soundBall::updateAt(const itemClock& clock) {
  Bool keep = Item::update();
  Bool ready = sound.isReady();

  if (ready && soundPending) {
    sound.setDSP(&processor);
    UInt length = sound.getLength();
    // Starts at a random point of the sound, or at 0 when no length is reported.
    sound.setTime(length ? Random.flt(0, Flt(length)) : 0.0f);
    sound.play();
    sound.setSpeed(PitchSpeed(pitch));
    sound.setVolume(volume, 0);
    appliedPitch = pitch;
    appliedVolume = volume;
    soundPending = false;
  }
  if (wake) {
    actor.kinematic(false);
    wake = false;
  }
  if (placed) {
    // Must precede syncPosition, which sends a move only for a kinematic actor. It also overrides
    // a wake from the same frame.
    actor.kinematic(true);
    placed = false;
    position = pos();
    syncPosition(clock.realTime);
  }

  // Pitch and volume: a curve sweeps them; without one, a changed value
  // (set here or received) reaches the sound at once.
  Bool playing = ready && !soundPending;
  if (!pitchCurve().points.elms()) {
    if (pitch != appliedPitch && playing) {
      sound.setSpeed(PitchSpeed(pitch));
      appliedPitch = pitch;
    }
  } else {
    pitchPhase += pitchCurve().base * clock.smoothDelta;
    // One step back handles normal rates: 0.9 + 0.3 gives 1.2, then 0.2. A step of 5 would leave
    // 4.9, which the next line resets to 0, as it does negative and NaN phases.
    if (pitchPhase > 1) pitchPhase -= 1;
    if (!(pitchPhase >= 0 && pitchPhase <= 1)) pitchPhase = 0;  // a received rate of any size
    if (playing) sound.setSpeed(PitchSpeed(CurveValue(pitchCurve(), pitchPhase)));
  }
  if (!volumeCurve().points.elms()) {
    if (volume != appliedVolume && playing) {
      sound.setVolume(volume, 0);
      appliedVolume = volume;
    }
  } else {
    volumePhase += volumeCurve().base * clock.smoothDelta;
    if (volumePhase > 1) volumePhase -= 1;
    if (!(volumePhase >= 0 && volumePhase <= 1)) volumePhase = 0;
    if (playing) sound.setVolume(CurveValue(volumeCurve(), volumePhase), 0);
  }

  if (route.speed() > 0 && route.path.points.elms()) {
    route.advance(clock.realDelta);
    pos(route.currentPos());
  }
  Vec p = pos();
  Brel::Vec bv;
  sound.setPosition(toBrelVec(bv, p));

  Flt d = Dist(lastPos, p);
  // Turns the ball by angles proportional to the distance moved since the last frame, so a resting
  // ball does not turn. A NaN or infinite distance is skipped before it can spoil the matrix.
  if (d != 0 && std::isfinite(d)) {
    Matrix m = matrix();
    m.pos = Vec(0);
    Flt t = clock.appTime;
    Matrix3 r;
    m.orn() *= r.setRotateX(std::sin(t * 0.1f) * d);
    m.orn() *= r.setRotateY(std::cos(t * 0.2f) * d);
    m.orn() *= r.setRotateZ(std::sin(t * 0.15f) * d);
    m.pos = p;
    wobble = m;
    matrix(m);
  }
  lastPos = dspPos = p;
  return keep;
}

void soundBall::syncPosition(Flt real_time) {
  // A selected ball travelling its route sends its place on the route, at most once in 5 seconds.
  // A ball with route speed 0 sends a move once it is over 0.03 from the last one sent. An
  // unselected travelling ball sends nothing.
  if (route.speed() > 0 && selected) {
    if (real_time - route.lastSync > 5) {
      netItem::route.value = route.wirePosition();
      File f;
      f.writeMem();
      netItem::route.write(netItem::id, f, soundBallRoute::PartValue);
      sendItemMessage(f, false);
      route.lastSync = real_time;
    }
  } else if (actor.kinematic() && route.speed() == 0 && Dist(pos(), lastSentPos) > 0.03f) {
    position = pos();
    File f;
    f.writeMem();
    writeMove(f);
    sendItemMessage(f, true);
    lastSentPos = position;
  }
}

void soundBall::sendRouteChanges() {
  auto send = [&](Int part) {
    File f;
    f.writeMem();
    netItem::route.write(netItem::id, f, part);
    sendItemMessage(f, false);
  };
  if (routePointsDirty) {
    // Copies the route into the record first, because the message is written from the record.
    route.fillRecord();
    send(soundBallRoute::PartPositions);
    // Clears all three flags, so no separate speed or mode message follows the positions.
    routePointsDirty = routeSpeedDirty = routeModeDirty = false;
  }
  if (routeSpeedDirty) {
    send(soundBallRoute::PartSpeed);
    routeSpeedDirty = false;
  }
  if (routeModeDirty) {
    send(soundBallRoute::PartMode);
    routeModeDirty = false;
  }
}

void soundBall::sendAutomationChanges(Flt app_time) {
  struct Curve {
    Int graph;
    Bool& dirty;
    Flt& sentAt;
  } curves[] = {{0, volumeDirty, volumeSentAt}, {1, pitchDirty, pitchSentAt}};
  for (Curve& c : curves) {
    // Each curve waits on its own: sent at 100 and edited at 103, it stays dirty until the time
    // passes 110, and edits made meanwhile go out in one message.
    if (!c.dirty || !(app_time - c.sentAt > 10)) continue;
    File f;
    f.writeMem();
    writeAutomation(c.graph, f);
    sendItemMessage(f, false);
    c.dirty = false;
    c.sentAt = app_time;
  }
}

void soundBall::updateDsp() {
  if (!sound.isReady() || soundPending) return;
  processor.sortByDistance();
  // Skips the processing while no effect is active.
  processor.bypass.store(!processor.hasActive());
}

/******************************************************************************/
// Drawing.

UInt soundBall::drawPrepare() {
  // Pulses between 0.11 and 0.31 while selected.
  glowMaterial.glow = selected ? SelectionGlow(Time.scaledTime(), 0.01f) : 0;
  Bool held = actor.group() == 1;
  // Held or locked balls are left to drawBlend, which draws them at half alpha; the opposite tests
  // keep a ball from being drawn in both passes.
  if (!held && !lockedByOther && mesh && Frustum.test(Ball(mesh->box.size().y, pos()))) {
    glowMaterial.technique = 2;
    glowMaterial.color.w = 1;
    glowMaterial.validate();
    const ZR::Material* was = MaterialOverride;
    MaterialOverride = &glowMaterial;
    mesh->draw(matrixScaled(), velocity, angularVelocity);
    // Puts back whatever override was in force, so later meshes do not inherit this ball's
    // material.
    MaterialOverride = was;
  }
  return 516;
}

void soundBall::drawBlend() {
  Bool held = actor.group() == 1;
  if ((held || lockedByOther) && mesh && Frustum.test(Ball(mesh->box.size().y, pos()))) {
    glowMaterial.technique = 5;
    glowMaterial.color.w = 0.5f;
    glowMaterial.validate();
    const ZR::Material* was = MaterialOverride;
    MaterialOverride = &glowMaterial;
    mesh->drawBlend(matrixScaled());
    MaterialOverride = was;
  }
  processor.drawCables();
}

void soundBall::drawRoute() {
  Bool held = actor.group() == 1;
  if (!held && !lockedByOther && route.visible) route.draw();
  processor.drawCables();
}

} // namespace object

void removeSoundBall(object::soundBall* ball) {
  // Holds compares addresses without reading the ball, so a pointer to no living ball ends here.
  if (!ball || !Holds(soundBalls, ball)) return;
  // The editor lets go while the ball still exists; removal from the map comes last.
  if (ball->selected && ItemEditors.deselect) ItemEditors.deselect(ball);
  removeDspEffectsOfBall(*ball);
  soundBalls.remove(*ball);
}
