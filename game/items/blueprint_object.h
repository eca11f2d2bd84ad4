#pragma once
// object::blueprint: a collectable copy of a catalogue item lying in the
// world (object type "OBJ_BLUEPRINT"). Its template names the item by the
// parameter "ID", the kind of the item follows from that id (below), and
// the network id its messages find it by is the parameter "gameID".
//
// It shows while its item is not collected and the server lets its kind
// show (`blueprintKindVisible`); hidden, it is neither drawn nor outlined,
// and a collected one stays in the world that way. Shown, it spins one
// radian per second about its own x axis while its physics body stays
// where it was placed, and a blueprint with "fixedPos" false is dropped
// once onto the terrain (0.5 above it) at its first shown update. The
// player's pointer outlines it in its kind's colour, pulsing once a
// second; a double-click within reach collects it (`pickUp`).
//
//   id          kind          outline      minimap icon
//   0 .. 204    8 sound       255, 0, 0    assetIds::blueprintIcon(0)
//   205 .. 396  9 shape       0, 0, 255    (1)
//   397 .. 650  10 material   0, 255, 0    (2)
//   651 ..      7 filter      0, 255, 0    (3)
//
// Slots overridden: 0 create, 13 update, 14 drawPrepare, 15 drawShadow,
// 22 drawOutline.

#include "game/items/item_messages.h"
#include "image/image.h"
#include "math/color.h"
#include "world/game/obj_map.h"
#include "world/game/static.h"

namespace ZR::Game {
class World;
}

namespace object {

class blueprint final : public ZR::Game::Static {
 public:
  static constexpr ZR::UInt OutlineBit = 0x40;

  ZR::Bool visible = true;       // shown this frame
  ZR::Bool fixedPos = false;     // "fixedPos"
  ZR::Bool dropPending = false;  // still to be dropped onto the ground
  ZR::Int gameID = 0;            // "gameID": what the blueprint messages find it by
  ZR::Int id = 0;                // the catalogue item, "ID"
  ZR::Bool highlight = false;    // outline this frame (the pointer's hover)
  ZR::ImagePtr minimapIcon;      // the kind's icon, drawn by the minimap
  ZR::Matrix actorMatrix;        // the physics body's pose, which does not spin
  ZR::Int kind = 0;              // itemKind from id

  void create(ZR::Object& t) override;                               //  0
  ZR::Bool update() override { return updateAt(itemClock::Now()); }  // 13
  ZR::UInt drawPrepare() override;                                   // 14
  void drawShadow() override;                                        // 15
  void drawOutline() override;                                       // 22

  ZR::Bool updateAt(const itemClock& clock);
  ZR::Color outlineColour(ZR::Flt scaled_time) const;  // the kind's colour, pulsing
  // The double-click within reach: shown in the item info window, the
  // server told, collected, the build menu refreshed, a notification
  // queued. Nothing when the item is collected already.
  void pickUp();
  void setVisible(ZR::Bool on) { visible = on; }  // the next update decides again
};

} // namespace object

// The table above.
ZR::Int blueprintKind(ZR::Int id);
ZR::Int blueprintIconIndex(ZR::Int kind);  // the kind's `blueprintKindVisible` flag and icon: 0..3
ZR::Color blueprintColour(ZR::Int kind);

extern ZR::Game::ObjMapOf<object::blueprint> blueprints;

void registerBlueprintClass(ZR::Game::World& world);
object::blueprint* findBlueprint(ZR::UInt game_id);  // the first with that gameID; null when none
void removeBlueprint(object::blueprint* b);
void clearBlueprints();
