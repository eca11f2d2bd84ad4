#pragma once
// object::soundBall: the placed sound object. It plays its catalogue
// item's sound in 3D on the FX channel, looping from a random start, at the
// pitch and volume its owner sets (pitch 0.5 plays as recorded, 0 an octave
// lower, 1 an octave higher), swept by its two automation curves, and
// travels its route. Its sound runs through its own effect chain (the
// `dspProcessor` of its `dspBall` side), which the DSP objects in reach
// fill. Edits go to the world server and the linked peers as item messages;
// moves are sequenced, everything else is not, and a ball syncs its
// position once after it is released, only when it moved more than 0.03.
//
// Received values: a pitch or volume from a message (0..1 on the wire) is
// applied by the next update as a local change is; a route position comes
// as a fraction of the route's length; curves are read through
// `CurveValue`, which keeps any received points in 0..1.
//
// Destruction: the processor is detached from the sound first (which waits
// for a `process` running on the mix thread), then the sound is given
// back, then the links and their modules go, then the processor.

#include "core/uid.h"
#include "game/client/net_records.h"
#include "game/items/dsp_effects.h"
#include "game/items/item_messages.h"
#include "game/items/sound_route.h"
#include "mesh/material.h"
#include "platform/sound/brel.h"
#include "world/game/item.h"
#include "world/game/obj_map.h"

namespace object {

class soundBall final : public ZR::Game::Item, public netItem, public dspBall {
 public:
  ZR::Bool soundPending = false;  // created, waiting to start
  ZR::UID soundID;
  ZR::Bool wake = true;
  ZR::Matrix wobble;
  ZR::Bool selected = false;       // this client edits it
  ZR::Bool lockedByOther = false;  // another player holds its edit lock
  ZR::Material glowMaterial;
  Brel::SOUND::interfaceObject sound;
  soundRoute route;
  ZR::Flt glideStart = 0;
  ZR::Flt appliedPitch = 0.5f;   // given to the sound
  ZR::Flt appliedVolume = 0.5f;  // given to the sound
  ZR::Vec lastSentPos{0, 0, 0};
  ZR::Flt volumePhase = 0, pitchPhase = 0;
  ZR::Flt volumeSentAt = 0, pitchSentAt = 0;
  ZR::Bool volumeDirty = false, pitchDirty = false;  // set by the sound-ball window
  ZR::Bool routeSpeedDirty = false, routeModeDirty = false, routePointsDirty = false;
  ZR::Flt releasedAt = 0;
  ZR::Bool placed = false;
  ZR::Vec lastPos{0, 0, 0};

  soundBall() = default;
  ~soundBall();

  automationGraph& volumeCurve() { return automation0; }
  automationGraph& pitchCurve() { return automation1; }

  // Object slots.
  void create(ZR::Object& t) override;                       //  0
  ZR::Bool update() override { return updateAt(itemClock::Now()); }  // 13
  ZR::UInt drawPrepare() override;                           // 14
  void drawBlend() override;                                 // 17
  void drawSolid() override { drawRoute(); }                 // 20
  void enable() override;                                    // 25

  ZR::Bool updateAt(const itemClock& clock);
  void drawRoute();

  void createSound();
  void setPitch(ZR::Flt p);
  void setVolume(ZR::Flt v);
  void setRouteSpeed(ZR::Flt s);
  void setRouteMode(ZR::Int m);
  ZR::Int routeMode() const { return route.path.loopMode; }
  dspProcessor& getProcessor() { return processor; }
  void grab(ZR::Bool held, ZR::Flt real_time);

  // What the message handlers call.
  void moveFromNetwork(const ZR::Vec& pos);
  // A route part already read into the netItem reaches the route player:
  // the mode (kept to 0..2), the speed, the position along the route, or
  // the whole route rebuilt from its positions.
  void routeReceived(ZR::Int part);

  void syncPosition(ZR::Flt real_time);
  void sendRouteChanges();
  void sendAutomationChanges(ZR::Flt app_time);
  void updateDsp();

  static ZR::Flt PitchSpeed(ZR::Flt pitch);  // the playback speed of a pitch
};

} // namespace object

// The world's sound balls.
extern ZR::Game::ObjMapOf<object::soundBall> soundBalls;
// When the map holds it: deselected, its links removed, destroyed.
void removeSoundBall(object::soundBall* ball);
