// The building items' side of the items seam: the drag of a held item, the
// domes and the blueprints, and what the player's pointer finds of them.

#include "game/client/dome_spawns.h"
#include "game/client/game_hooks.h"
#include "game/client/net_records.h"
#include "game/items/blueprint_object.h"
#include "game/items/dome_object.h"
#include "game/items/item_grab.h"
#include "game/items/items_wiring.h"
#include "game/items/world/npc.h"
#include "game/items/world/static_objects.h"
#include "game/items/world/world_classes.h"
#include "world/game/world.h"

using namespace ZR;

namespace {

// What this adds to a seam member that another part fills too: that part's
// function, called first. Plain pointers, set before any call.
using ClearFn = void (*)();
using ReleaseFn = void (*)(Int, Game::Obj&);
constinit ClearFn ClearedBefore = nullptr;
constinit ClearFn ItemsClearedBefore = nullptr;
constinit ReleaseFn ReleasedBefore = nullptr;

void Released(Int kind, Game::Obj& obj) {
  if (ReleasedBefore) ReleasedBefore(kind, obj);
  ItemGrab.held = nullptr;  // the next grab starts its drag afresh, even of the same item
}
void Cleared() {
  if (ClearedBefore) ClearedBefore();
  clearDomes();
}
// Emptying the item containers (a teleport, the loader's restart) takes the
// domes too: the server sends the ones of the new place.
void ItemsCleared() {
  if (ItemsClearedBefore) ItemsClearedBefore();
  clearDomes();
}

template <typename T> T* Held(Game::ObjMapOf<T>& map, Game::Obj& obj) {
  return Holds(map, &obj) ? static_cast<T*>(&obj) : nullptr;
}

} // namespace

void registerBuildClasses(Game::World& world) {
  registerDomeClass(world);
  registerBlueprintClass(world);
}

void clearBuildItems() {
  clearDomes();
  clearBlueprints();
}

void WireBuildItems() {
  GameItems.dragGrab = dragLocalGrab;
  if (GameItems.releaseItem != Released) ReleasedBefore = GameItems.releaseItem;
  GameItems.releaseItem = Released;
  if (GameItems.clearNetworked != Cleared) ClearedBefore = GameItems.clearNetworked;
  GameItems.clearNetworked = Cleared;
  if (GameItems.clearItems != ItemsCleared) ItemsClearedBefore = GameItems.clearItems;
  GameItems.clearItems = ItemsCleared;
  GameItems.setDomeOwned = setDomesOwned;
  DomeObjectStands = [](const netID& id) { return findDome(id.gameID) != nullptr; };
  GameItems.setBlueprintState = [](const netID& id, Byte state) {
    object::blueprint* b = findBlueprint(id.gameID);
    if (b) b->setVisible(state != 0);
    return b != nullptr;
  };
  GameItems.collectBlueprint = [](Game::Obj& obj) {
    if (auto* b = Held(blueprints, obj)) b->pickUp();
  };
  GameItems.pickKind = [](Game::Obj& obj) -> Int {
    if (Holds(blueprints, &obj)) return static_cast<object::blueprint&>(obj).visible ? PickBlueprint : PickNone;
    if (Holds(npcs, &obj)) return PickNpc;
    if (Holds(portals, &obj)) return PickPortal;
    return PickNone;
  };
  GameItems.highlight = [](Game::Obj* obj) {
    if (!obj) return;
    if (auto* b = Held(blueprints, *obj)) b->highlight = b->visible;
    else if (auto* n = Held(npcs, *obj)) n->highlighted = true;
  };
}
