/*
 * Defines the hook tables, empty until filled, and sends a teleport to its hook or the background
 * loader.
 */
#include "game/windows/world_screen_seams.h"

#include "game/client/background_loader.h"

namespace gui {

questEditorSeam QuestEditorSeam;
worldScreenHooks WorldScreenHooks;

void Teleport(const ZR::Vec& pos) {
  if (WorldScreenHooks.teleport)
    WorldScreenHooks.teleport(pos);
  else
    backgroundLoader.restart(pos);
}

} // namespace gui
