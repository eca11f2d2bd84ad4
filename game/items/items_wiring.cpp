#include "game/items/items_wiring.h"

#include "core/time.h"
#include "game/client/catalogue.h"
#include "game/client/dome_spawns.h"
#include "game/client/game_hooks.h"
#include "game/client/net_senders.h"
#include "game/client/player_statistics.h"
#include "game/client/underground.h"
#include "game/client/zone_manager.h"
#include "game/items/achievements.h"
#include "game/items/blueprint_object.h"
#include "game/items/dome_object.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_create.h"
#include "game/items/new_item_list.h"
#include "game/items/npc_tables.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/items/sound_items.h"
#include "game/items/world/ambient_effects.h"
#include "game/items/world/world_classes.h"
#include "game/items/world/world_context.h"
#include "game/items/world_surface.h"
#include "renderer/water.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

namespace {

/******************************************************************************/
// The content tables, and the achievement table the statistics read

Bool Listed(Int index) { return index >= 0 && index < achievementList.elms(); }

void FillTables() {
  GameItems.buildTables = [] {
    catalogue::build();
    catalogue::buildCategories();
    buildAchievements();
  };
  // The item-number-to-asset table is the catalogue's own (`assetID`):
  // only the non-player characters' tables are left to build.
  GameItems.buildReferences = [] {
    npcWaypoints::build();
    npcTable::build();
  };
  GameItems.markFastMaterials = setFastGroundMaterials;
  GameItems.setWater = [](const UID&) {  // the one water material the surface references name
    setWorldWater(Water);
    Water.draw = true;
  };
  playerStatisticsHooks& h = playerStatistics.hooks;
  h.achievementTitle = [](Int index) { return Listed(index) ? achievementList[index].title : Str(); };
  h.achievementDate = [](Int index, const DateTime& date) {
    if (Listed(index)) achievementList[index].achieved = date;
  };
}

/******************************************************************************/
// The world's own objects and the ambient effects

Bool CurrentZone(const zoneInfo*& zone) {
  zone = InRange(zoneManager.current, zoneManager.zones.elms()) ? &zoneManager.zones[zoneManager.current] : nullptr;
  return zone != nullptr;
}

void FillWorldObjects() {
  worldContextHooks& w = worldContext;
  w.hour = [] { return zoneManager.clock; };
  w.underground = [] { return undergroundState.underground; };
  w.progressLevel = [] { return playerStatistics.level; };
  w.localPlayer = [](Vec& pos) { return GameAvatars.localPlayer && GameAvatars.localPlayer(pos); };
  w.hourEventA = [] { return zoneManager.hourEventA; };
  w.conversationActive = [] { return ConversationActive(); };
  w.hourEventB = [] { return zoneManager.hourEventB; };
  w.zone = [] { return zoneManager.current; };
  w.zoneSnow = [](Int which) {
    const zoneInfo* z;
    if (!CurrentZone(z)) return false;
    return which == 0 ? z->snow1 : which == 1 ? z->snow2 : which == 2 ? z->snow3 : false;
  };
  // The sound items' classes with the world's own, in the in-world init.
  // The offer book is not emptied here: the server's offers at entry may
  // have come already (the client was still in avatar creation), and would
  // be lost until it offers again. It goes with the stay instead.
  GameItems.registerClasses = [](Bool first) {
    if (!first) return;
    registerWorldClasses();
    registerSoundItemClasses(World);
    registerBuildClasses(World);
  };
  GameItems.endStay = [] { npcOffers().clear(); };
  GameItems.npcMessage = [](Int npc, File& m) { npcMessage(npc, m); };
  GameItems.npcAddQuest = [](UInt npc, UInt quest, const Str& name, Int state) { npcQuestAdd(Int(npc), quest, name, state); };
  GameItems.npcRemoveQuest = [](Int npc, UInt quest) { return npcQuestRemove(quest, npc); };
  GameItems.createAmbientEffects = [] { ambientEffects.create(); };
  GameItems.update = [] { ambientEffects.update(); };
  GameItems.draw = [](Int mode) {
    if (mode == 9) ambientEffects.draw();
  };
}

/******************************************************************************/
// The world that creates the objects the server places

// The server names what to create; a base template that does not load
// makes the creation fail (told once, and the server is told), where
// requiring it would end the program.
void FillCreation() {
  GameItems.createObject = [](Object& t, const UID& base, const Matrix& matrix) {
    return SetItemBase(t, base) && World.objCreate(t, matrix) != nullptr;
  };
}

/******************************************************************************/
// The sound balls, DSP objects and sound blocks
//
// The handlers name an item by its network side; each is found back as its
// class by address among the living items, so a record that is no item of
// ours changes nothing.

template <typename T> T* Owner(Game::ObjMapOf<T>& map, netItem& item) {
  for (Int i = 0; i < map.elms(); i++) {
    T& o = static_cast<T&>(map[i]);
    if (static_cast<netItem*>(&o) == &item) return &o;
  }
  return nullptr;
}
template <typename T> T* Owner(Game::ObjMapOf<T>& map, Game::Obj& obj) {
  return Holds(map, &obj) ? static_cast<T*>(&obj) : nullptr;
}

netItem* FindNetItem(Int kind, const netID& id) {
  switch (kind) {
    case netItem::Dsp: return findDspWorldObject(id.gameID);
    case netItem::SoundBall: return findSoundBall(id.gameID);
    case netItem::SoundBlock: return findSoundBlock(id.gameID);
  }
  return nullptr;
}

void MoveItem(netItem& item, const Vec& pos, const Vec* angles) {
  if (auto* ball = Owner(soundBalls, item)) ball->moveFromNetwork(pos);
  else if (auto* dsp = Owner(dspWorldObjects, item)) dsp->moveFromNetwork(pos);
  else if (auto* block = Owner(soundBlocks, item)) block->moveFromNetwork(pos, angles ? *angles : block->angles);
}

void RemoveItem(Int kind, const netID& id) {
  switch (kind) {
    case netItem::Dsp: removeDspWorldObject(findDspWorldObject(id.gameID)); break;
    case netItem::SoundBall: removeSoundBall(findSoundBall(id.gameID)); break;
    case netItem::SoundBlock: removeSoundBlock(findSoundBlock(id.gameID)); break;
    case netItem::Dome: removeDome(findDome(id.gameID)); break;
    case netItem::Blueprint: removeBlueprint(findBlueprint(id.gameID)); break;
  }
}

// Another player holds (or gave up) the edit lock: this client edits it no more.
void MarkLocked(netItem& item, Bool locked) {
  auto mark = [locked](auto* o) {
    o->lockedByOther = locked;
    o->selected = false;
  };
  if (auto* ball = Owner(soundBalls, item)) mark(ball);
  else if (auto* dsp = Owner(dspWorldObjects, item)) mark(dsp);
  else if (auto* block = Owner(soundBlocks, item)) mark(block);
}

// The selected item, first a ball, then a block, then a DSP object (the
// building tool's order); null when none is.
template <typename T> T* Selected(Game::ObjMapOf<T>& map) {
  for (Int i = 0; i < map.elms(); i++)
    if (static_cast<T&>(map[i]).selected) return &static_cast<T&>(map[i]);
  return nullptr;
}

// The building tool's delete: deselected, the server told, removed.
template <typename T> Bool DeleteSelected(Game::ObjMapOf<T>& map, void (*remove)(T*)) {
  T* item = Selected(map);
  if (!item) return false;
  if (ItemEditors.deselect) ItemEditors.deselect(item);
  item->selected = false;
  sendItemRemove(item->netItem::id);
  remove(item);
  return true;
}

void FillSoundItems() {
  GameItems.clearNetworked = clearSoundItems;
  GameItems.findNetItem = FindNetItem;
  GameItems.moveItem = MoveItem;
  GameItems.setEffectRange = [](netItem& item, Flt range) {
    if (auto* dsp = Owner(dspWorldObjects, item)) {
      dsp->range = range;
      dsp->rangeReceived();
    }
  };
  GameItems.effectParamsChanged = [](netItem& item) {
    if (auto* dsp = Owner(dspWorldObjects, item)) dsp->paramsReceived();
  };
  GameItems.routeChanged = [](netItem& item, Int part) {
    if (auto* ball = Owner(soundBalls, item)) ball->routeReceived(part);
  };
  // A material id beyond Int is no catalogue id either: the block logs it.
  GameItems.paintSoundBlock = [](netItem& item, UInt material) {
    if (auto* block = Owner(soundBlocks, item)) block->paint(material <= UInt(INT32_MAX) ? Int(material) : -1, true);
  };
  GameItems.markLocked = MarkLocked;
  GameItems.removeItem = RemoveItem;
  GameItems.setServerID = [](UInt key, const netID& id) { return NewItemList.setServerID(key, id); };
  GameItems.soundUpdate = [] { updateSoundItems(Time.d()); };
  GameItems.sendPending = [] { sendSelectedBallChanges(Time.realTime()); };
  GameItems.releaseItem = [](Int kind, Game::Obj& obj) {
    Flt now = Time.realTime();
    if (auto* ball = kind == 1 ? Owner(soundBalls, obj) : nullptr) ball->grab(false, now);
    else if (auto* block = kind == 2 ? Owner(soundBlocks, obj) : nullptr) block->grab(false, now);
    else if (auto* dsp = kind == 3 ? Owner(dspWorldObjects, obj) : nullptr) dsp->grab(false, now);
  };
  GameItems.editorSelection = [] {
    return Selected(soundBalls) || Selected(soundBlocks) || Selected(dspWorldObjects);
  };
  GameItems.deleteSelected = [] {
    DeleteSelected(soundBalls, removeSoundBall) || DeleteSelected(soundBlocks, removeSoundBlock) ||
        DeleteSelected(dspWorldObjects, removeDspWorldObject);
  };
}

} // namespace

void WireGameItems() {
  FillTables();
  FillWorldObjects();
  FillCreation();
  FillSoundItems();
  WireItemEditorsIntoGame();
  WireBuildItems();
}

void UnwireGameItems() {
  GameItems = GameItemsHook();
  DomeObjectStands = nullptr;
  UnwireItemEditorsFromGame();
  worldContext = worldContextHooks();
  playerStatisticsHooks& h = playerStatistics.hooks;
  h.achievementTitle = nullptr;
  h.achievementDate = nullptr;
}
