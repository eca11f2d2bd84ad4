#pragma once
// dspWorldObject: the placed effect object (a Filter item). Its effect type
// (0..9) filters every sound ball within its reach, five times its range,
// through the links of the DSP effect chain. Its owner edits the
// parameters and the range; the editor marks them for sending
// (`commitParams`, `commitRange`) and the next update sends them to the
// server and the peers. While selected it shows its reach as a translucent
// sphere. It syncs its position once after it is released, when it moved
// more than 0.03.
//
// Received parameters are kept within what the DSP windows send (parm1..7
// and the LFO rate 0..1, the LFO shape 0..6): the modules and the cables
// read them every frame, and a NaN or a huge value would reach the mix.

#include "game/client/net_records.h"
#include "game/items/dsp_effects.h"
#include "game/items/item_messages.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "world/game/item.h"
#include "world/game/obj_map.h"

class dspWorldObject final : public ZR::Game::Item, public netItem, public dspSource {
 public:
  ZR::Flt lastRange = 0.1f;  // at creation, or last received
  // The parameters at creation, last sent or last received: a commit sends
  // only a change.
  struct Params {
    ZR::Flt parm[7] = {};
    ZR::Int type = 0;
    ZR::Flt freq = 0;
    ZR::Bool operator==(const Params&) const = default;
  } lastParams;
  ZR::Bool commitRange = false, commitParams = false;  // set by the DSP editor
  ZR::Mesh rangeMesh;  // a ball of radius 1, made at the first draw that shows it
  ZR::Material rangeMaterial;
  ZR::Matrix rangeMatrix;
  ZR::Bool selected = false, lockedByOther = false;
  ZR::Material glowMaterial;
  ZR::Vec lastSentPos{0, 0, 0};
  ZR::Bool placed = true;
  ZR::Flt releasedAt = 0;

  dspWorldObject() { params = this; }
  ~dspWorldObject();  // leaves the new-item list when it still waits there

  void create(ZR::Object& t) override;                               //  0
  ZR::Bool update() override { return updateAt(itemClock::Now()); }  // 13
  ZR::UInt drawPrepare() override;                                   // 14
  void drawBlend() override;                                         // 17
  void enable() override;                                            // 25

  ZR::Bool updateAt(const itemClock& clock);
  void grab(ZR::Bool held, ZR::Flt real_time);

  // What the message handlers call.
  void moveFromNetwork(const ZR::Vec& pos);
  // Parameters or a range the handlers read into the netItem: kept within
  // what the DSP windows send, and taken as the last known ones.
  void paramsReceived();
  void rangeReceived();

  void syncPosition();
  void sendParams();
  void sendRange();

  ZR::Flt reachRadius() const { return range * 5; }
  Params currentParams() const;
};

extern ZR::Game::ObjMapOf<dspWorldObject> dspWorldObjects;
// When the map holds it: deselected, its links removed, destroyed.
void removeDspWorldObject(dspWorldObject* dsp);
