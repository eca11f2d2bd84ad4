// The editors' and the gizmo's side of the game shell's items seam: the
// server's grant selects an item in its kind's editor, the player's clicks
// and Escape reach the editors, the frame's sound step runs the editors
// between the effect links and the balls' chains, the gizmo follows the
// edited block and is drawn behind geometry, and the item containers are
// emptied only through the editors and the items' remove operations.

#include "core/time.h"
#include "game/client/game_hooks.h"
#include "game/items/dsp_effects.h"
#include "game/items/dsp_world_object.h"
#include "game/items/gizmo.h"
#include "game/items/item_editors.h"
#include "game/items/items_wiring.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"

using namespace ZR;

namespace {

// The grant of the edit lock, for the item the handler found by kind and
// game id; one that is no living item of ours selects nothing.
template <typename T> T* Living(Game::ObjMapOf<T>& map, netItem& item) {
  for (Int i = 0; i < map.elms(); i++) {
    T& o = static_cast<T&>(map[i]);
    if (static_cast<netItem*>(&o) == &item) return &o;
  }
  return nullptr;
}

void SelectInEditor(netItem& item) {
  if (auto* ball = Living(soundBalls, item)) soundBallEditor.select(ball);
  else if (auto* block = Living(soundBlocks, item)) soundBlockEditor.select(block);
  else if (auto* dsp = Living(dspWorldObjects, item)) dspEditor.select(dsp);
}

} // namespace

void WireItemEditorsIntoGame() {
  wireItemEditors();
  GameItems.selectInEditor = SelectInEditor;
  GameItems.deselectEditors = deselectEditors;
  GameItems.editorSelection = editorSelection;
  GameItems.buildClick = editorsBuildClick;
  GameItems.clearItems = clearItems;
  GameItems.createGizmo = createGizmo;
  GameItems.lateUpdate = [] { gizmo.update(); };
  // The effect links, then the editors, then each ball's chain.
  GameItems.soundUpdate = [] {
    updateDspEffects(Time.d());
    updateEditors();
    for (Int i = 0; i < soundBalls.elms(); i++) static_cast<object::soundBall&>(soundBalls[i]).updateDsp();
  };
  // The gizmo's render modes beside what the items drew there before.
  static void (*items_draw)(Int mode) = nullptr;
  items_draw = GameItems.draw;
  GameItems.draw = [](Int mode) {
    drawGizmo(mode);
    if (items_draw) items_draw(mode);
  };
}

void UnwireItemEditorsFromGame() { unwireItemEditors(); }
