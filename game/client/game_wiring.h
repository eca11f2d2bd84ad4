#pragma once
// Joins the game shell's seams (game_hooks.h) to the parts of the game that
// the client library holds or sits on: the world-server link and the own
// avatar's network object (`GameNet`), the link's calls out to the game
// states, the popups and the settings, statistics (`GameStats`),
// the message handlers on the link's table, the local player and the peer
// avatars (`GameAvatars`, what the game camera asks of the player, the peer
// link's view of the peers).
// The windows fill `GameWindows` themselves (game/windows/windows_wiring.h)
// and the world items `GameItems` (game/items/items_wiring.h); the link's
// popups and handlers reach them through those, whenever they are filled.
//
// The pets join with the avatars (`installPets`). The zones, the ambience,
// the camera and the input are joined by the start-up's `Init`
// (`joinSurroundings`, `joinPlayerInput`). `InstallGame` runs this; tests that drive the real parts run it too
// and put the seams back with `UnwireGame`.

void WireGame();
void UnwireGame();  // every seam this fills back to null, the link's and the statistics' too
