#pragma once
// object::soundBlock: the structure block players build domes with (a
// shape item), painted with a paint item. Blocks sit in collision group 2,
// which the sound occlusion ray tests, so a block between a sound and the
// listener muffles it. The owner turns a held block with the mouse in steps
// of 1 or 45 degrees; on release the block syncs its position and angles
// once, and it follows the others' move and paint messages.
//
// Paint: only a paint item (a valid catalogue id of kind 10) paints. Any
// other id, from a peer's message or a template's "material", is logged and
// ignored: taken as a material it would name an object template or lie
// outside the catalogue.

#include "game/client/net_records.h"
#include "game/items/item_messages.h"
#include "mesh/material.h"
#include "world/game/item.h"
#include "world/game/obj_map.h"
#include "world/object.h"

namespace object {

class soundBlock final : public ZR::Game::Item, public netItem {
 public:
  ZR::Matrix editMatrix;
  ZR::Vec editAngles{0, 0, 0};  // about x, y, z while turned (radians, unsnapped)
  ZR::Material glowMaterial;     // the paint
  ZR::Object templ;              // the template the block was made from
  ZR::Vec lastSentPos{0, 0, 0};
  ZR::Flt releasedAt = 0;
  ZR::Int grabState = 0;  // 0 resting, 1 held, 2 released and not yet synced
  ZR::Bool selected = false, lockedByOther = false;
  ZR::Flt health = 20;
  ZR::Bool forceSync = false;  // the angles changed while held

  soundBlock() = default;
  ~soundBlock();  // leaves the new-item list when it still waits there

  void create(ZR::Object& t) override;                               //  0
  ZR::Bool update() override { return updateAt(itemClock::Now()); }  // 13
  ZR::UInt drawPrepare() override;                                   // 14
  void drawBlend() override;                                         // 17
  void enable() override;                                            // 25

  ZR::Bool updateAt(const itemClock& clock);
  // Paints with a catalogue item; unless quiet, the paint message goes out.
  // False (nothing changed or sent) for an id that is no paint.
  ZR::Bool paint(ZR::Int item, ZR::Bool quiet);
  void grab(ZR::Bool held, ZR::Flt real_time);
  void moveFromNetwork(const ZR::Vec& pos, const ZR::Vec& angles);
  void syncPosition();

 private:
  ZR::Bool takePaint(ZR::Int item);
  void setEditMatrix(const ZR::Vec& angles);
};

} // namespace object

// An angle (radians) rounded to the nearest multiple of step (degrees),
// halves away from zero.
ZR::Flt snapAngle(ZR::Flt angle, ZR::Flt step);

extern ZR::Game::ObjMapOf<object::soundBlock> soundBlocks;
// When the map holds it: deselected, destroyed.
void removeSoundBlock(object::soundBlock* block);
