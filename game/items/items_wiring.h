#pragma once
// The world items' side of the game shell's seam (`GameItems`,
// game/client/game_hooks.h), filled by the items themselves the way the
// windows fill theirs: the content tables, the world's item and own
// object classes, the ambient effects, the surface references, what the
// world server's and the peers' item messages do to the sound balls, DSP
// objects and sound blocks, the per-frame sound step, and the world that
// creates what the server places. It also gives the world's own objects
// what they read of the client (`worldContext`) and the statistics their
// achievement table.
//
// The item editors and the gizmo (`WireItemEditorsIntoGame`) and the
// building items (`WireBuildItems`) fill their members last. The program
// and the tests that drive the real parts call this beside `WireGame` and
// `WireGameWindows`.

void WireGameItems();
void UnwireGameItems();  // every seam this fills back to null

// The editors' and the gizmo's members of the seam, and the items' hook to
// the editors; called by the two above.
void WireItemEditorsIntoGame();
void UnwireItemEditorsFromGame();
// The building items: the drag of a held item, the domes and the
// blueprints (build_wiring.cpp); called by `WireGameItems` last.
namespace ZR::Game {
class World;
}
void WireBuildItems();
void registerBuildClasses(ZR::Game::World& world);  // the dome and blueprint classes
void clearBuildItems();                              // every dome and blueprint destroyed
