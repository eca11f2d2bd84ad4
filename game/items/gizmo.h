#pragma once
// object::gizmo: the marker mesh laid over the sound block the player
// edits, so that the block stays recognisable while it is moved and turned,
// even behind other geometry (its hidden parts are drawn in a second colour
// by the behind pass). There is one, the global `gizmo`. It is no world
// object: the game creates it once from its template on the first in-world
// frame, updates it every frame and draws it from its render callback; the
// sound-block editor enables it on select and disables it on deselect
// (after which it keeps its last matrix, unseen).

#include "world/game/kinematic.h"

namespace object {

class gizmo final : public ZR::Game::Kinematic {
 public:
  ZR::Bool enabled = false;  // shown, following the selected block

  // The base create, then the template's mesh; a template without one ends
  // the program ("gizmo mesh not loaded!").
  void create(ZR::Object& t) override;  //  0
  ZR::Bool update() override;           // 13 on the selected block's matrix; always true
  ZR::UInt drawPrepare() override;      // 14 render mode 16
  void drawBehind() override;           // 23 render mode 7
  void disable() override { enabled = false; }  // 24
  void enable() override { enabled = true; }    // 25
};

} // namespace object

extern object::gizmo gizmo;

// The game's calls: created from the object asset templ (required), the
// frame's update, and its two render modes (7 behind, 16 solid).
void createGizmo(const ZR::UID& templ);
void drawGizmo(ZR::Int mode);
