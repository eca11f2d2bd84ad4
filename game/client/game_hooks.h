#pragma once
// Where the game's start-up and states reach the parts of the game that are
// built elsewhere: one hook record per owner, each filled by its owner when
// it is linked in. A null hook is an absent part: the call does nothing and
// a question answers as the part's absence means (no connection, no local
// player, no window took the frame). Tests put recording doubles here.
//
//   GameNet      the world-server link and the own avatar's network object
//   GameWindows  every game window and popup, the quest editor and runtime
//   GameItems    content tables, world items, editors, ambient effects
//   GameAvatars  the local player, the peers, the pets
//   GameInput    the player's input
//   GameCamera   the game camera
//   GameZones    zones and the hour of day
//   GameAmbience the ambient sounds
//   GameStats    statistics and achievements

#include "core/str.h"
#include "core/uid.h"
#include "math/vec.h"

namespace ZR {
class Image;
class TextLine;
namespace Game {
class Chr;
class Obj;
}
}

// What a world object that the player's pointer hits is to the player's
// clicks (`GameItems.pickKind`).
enum GamePick : ZR::Int { PickNone, PickBlueprint, PickNpc, PickPortal };

struct GameNetHook {
  void (*start)() = nullptr;             // binds the UDP socket, enters the connect state
  void (*update)() = nullptr;            // once a frame: connect, receive, dispatch
  ZR::Bool (*isConnected)() = nullptr;   // null: not connected
  void (*flush)() = nullptr;             // sends what is queued on the TCP link
  void (*sendItemListRequest)() = nullptr;
  // The own avatar's network object: the game world id of its net world
  // (false while it has none), its position and size, and its reset when
  // the connection is lost.
  ZR::Bool (*worldId)(ZR::UID& id) = nullptr;
  ZR::Vec (*position)() = nullptr;
  ZR::Flt (*size)() = nullptr;
  void (*setPosition)(const ZR::Vec& pos) = nullptr;
  void (*reset)() = nullptr;
};
extern GameNetHook GameNet;

// The own avatar's network position; the origin while there is no link.
inline ZR::Vec OwnPosition() { return GameNet.position ? GameNet.position() : ZR::Vec(0, 0, 0); }

struct GameWindowsHook {
  void (*createAll)() = nullptr;  // every window of start-up, each by its own create, in their order
  void (*deleteAll)() = nullptr;  // at the game's end, while the GUI and the sound engine still exist
  void (*updateCursor)() = nullptr;
  // Login screen.
  void (*loginLayout)() = nullptr;
  void (*loginDraw)() = nullptr;
  void (*loginHide)() = nullptr;
  void (*loginEnter)() = nullptr;
  // Avatar creation.
  void (*avatarCreationCreate)() = nullptr;
  void (*avatarCreationReopen)() = nullptr;
  void (*avatarCreationHideNow)() = nullptr;
  void (*avatarCreationUpdate)() = nullptr;
  void (*warning)(const ZR::Str& text, const ZR::Str& header) = nullptr;  // the warning popup
  void (*error)(const ZR::Str& text) = nullptr;  // the error popup, whose button ends the program
  // The loading window.
  void (*loadingShow)() = nullptr;  // centred
  void (*loadingProgress)(ZR::Int percent) = nullptr;
  void (*loadingHideNow)() = nullptr;
  void (*loadingImage)(ZR::Image* image) = nullptr;
  // The in-world frame.
  ZR::Bool (*worldMapTakesFrame)() = nullptr;  // the world map is open and handles this frame
  ZR::Bool (*worldMapDraws)() = nullptr;       // it drew over the whole screen
  void (*enterWorld)(ZR::Bool show_minimap, ZR::Bool show_chat) = nullptr;  // HUD, world menu, minimap, chat shown
  void (*leaveWorld)() = nullptr;  // chat, world menu hidden; menu back; options closed (saving); minimap, build menu closed
  void (*update)() = nullptr;      // HUD, notifications; after the player: sound-ball, dome-info, item-info windows
  void (*lateUpdate)() = nullptr;  // the notice and the quest editor
  void (*questUpdate)() = nullptr;  // the quest runtime
  void (*buildMenuUpdate)() = nullptr;
  void (*draw)() = nullptr;  // HUD, the quest editor's dialogs, the quest editor, the quest runtime
  void (*screenResized)() = nullptr;  // the login menu and the HUD laid out again
  // The player's input. Escape closes the top popup, else steps an open
  // in-game menu back, else closes the top game window, else opens the
  // menu: each close answers false when it had nothing to close.
  void (*notice)(const ZR::Str& text) = nullptr;  // the fading notice
  ZR::Bool (*questDialogue)() = nullptr;           // a quest dialogue runs: the player's input waits
  ZR::Bool (*menuShown)() = nullptr;               // the in-game menu
  void (*menuOpen)() = nullptr;
  void (*menuBack)() = nullptr;
  ZR::Bool (*closeTopPopup)() = nullptr;
  ZR::Bool (*closeTopWindow)() = nullptr;
  ZR::TextLine* (*chatLine)() = nullptr;  // the chat window's input line; null: no chat window
  void (*chatSend)() = nullptr;           // the chat window sends what its line holds
  ZR::Bool (*groupNameTyping)() = nullptr;    // the group-name window's input shows
  ZR::Bool (*questEditorShown)() = nullptr;
  ZR::Bool (*domeCreationShown)() = nullptr;
  void (*domeCreationEnter)() = nullptr;      // Enter confirms the dome creation
  void (*buildToolKeys)() = nullptr;          // the building tool window's own keys
  void (*buildInterface)(ZR::Bool shown) = nullptr;  // F1 hides it, F2 shows it
  void (*hudReset)() = nullptr;               // the heads-up display's panels back in place
  void (*worldMapOpen)() = nullptr;
  void (*worldMapToggle)() = nullptr;
  void (*npcQuests)(ZR::Game::Obj& npc) = nullptr;  // its quest window, when it offers quests
};
extern GameWindowsHook GameWindows;

struct GameItemsHook {
  void (*buildTables)() = nullptr;      // the catalogue, its categories, the achievements
  void (*buildReferences)() = nullptr;  // item number to asset id, the non-player characters
  // The world's item classes under their object types; first=true for the
  // ones of the in-world init, false for the two of the first full update.
  void (*registerClasses)(ZR::Bool first) = nullptr;
  void (*clearNetworked)() = nullptr;  // sound balls, sound blocks, domes, DSP objects destroyed
  void (*deselectEditors)() = nullptr;
  void (*markFastMaterials)() = nullptr;
  void (*createAmbientEffects)() = nullptr;
  void (*setWater)(const ZR::UID& material) = nullptr;  // the renderer's water from that material, switched on
  void (*createGizmo)(const ZR::UID& templ) = nullptr;
  void (*update)() = nullptr;       // the ambient effects, after the player input
  void (*lateUpdate)() = nullptr;   // the gizmo
  void (*soundUpdate)() = nullptr;  // DSP links, the editors, then each sound ball's sound
  void (*sendPending)() = nullptr;  // the selected sound ball's two pending changes
  void (*draw)(ZR::Int mode) = nullptr;  // the gizmo and the ambient effects in their render modes
  // The player's pointer on the world's items.
  ZR::Int (*pickKind)(ZR::Game::Obj& obj) = nullptr;  // a GamePick; null: PickNone
  void (*collectBlueprint)(ZR::Game::Obj& blueprint) = nullptr;
  void (*highlight)(ZR::Game::Obj* obj) = nullptr;  // the one object outlined this frame; null: none
  ZR::Bool (*editorSelection)() = nullptr;  // a sound ball, sound block or DSP object is selected
  void (*deleteSelected)() = nullptr;       // the selected one deselected and deleted
  // A left push on the world, along the pick ray: the quest editor's pick
  // of a character; in build mode route placement, the editors' pick-up
  // and lock request; outside it every editor's selection cleared.
  void (*buildClick)(const ZR::Vec& from, const ZR::Vec& move, ZR::Bool build_mode) = nullptr;
  void (*dragGrab)() = nullptr;  // the grabbed item follows the cursor
  // The local player let go of an item it moved: kind 1 sound ball, 2 sound
  // block, 3 DSP object; the item takes its own collision group again.
  void (*releaseItem)(ZR::Int kind, ZR::Game::Obj& item) = nullptr;
};
extern GameItemsHook GameItems;

struct GameAvatarsHook {
  void (*registerClass)() = nullptr;  // the players' class under OBJ_PLAYER
  ZR::Bool (*localPlayer)(ZR::Vec& pos) = nullptr;  // false while there is none
  // The listener's place: the local player's "shootpoint" (false: none).
  ZR::Bool (*listener)(ZR::Vec& pos, ZR::Vec& dir, ZR::Vec& perp) = nullptr;
  void (*sendState)() = nullptr;
  void (*clearPlayers)() = nullptr;
  void (*removePets)() = nullptr;
  void (*update)() = nullptr;            // the peers (last to first, under their lock), bunnies, butterflies
  void (*draw)(ZR::Int mode) = nullptr;  // the peers' and pets' parts of a render mode
  void (*drawNames)() = nullptr;
  void (*clearPeers)() = nullptr;
  // What the player's input steers: the local player's character (null:
  // none), its grab of an item, and its walking by itself (the demo walk).
  ZR::Game::Chr* (*localCharacter)() = nullptr;
  ZR::Bool (*grabbing)() = nullptr;
  void (*releaseGrab)() = nullptr;
  void (*autoWalk)(ZR::Bool on) = nullptr;
};
extern GameAvatarsHook GameAvatars;

struct GameInputHook {
  void (*update)() = nullptr;
  ZR::Bool (*hideInterface)() = nullptr;
};
extern GameInputHook GameInput;

struct GameCameraHook {
  void (*start)() = nullptr;
  void (*update)() = nullptr;
};
extern GameCameraHook GameCamera;

struct GameZonesHook {
  void (*create)() = nullptr;
  void (*update)() = nullptr;
};
extern GameZonesHook GameZones;

struct GameAmbienceHook {
  void (*create)() = nullptr;
  void (*update)() = nullptr;
};
extern GameAmbienceHook GameAmbience;

struct GameStatsHook {
  ZR::Bool (*hasLevel)(ZR::Int level) = nullptr;
  void (*addZoneTime)(ZR::Flt seconds) = nullptr;
};
extern GameStatsHook GameStats;

// Calls a hook that may be null.
template <typename... P, typename... A> inline void GameCall(void (*f)(P...), A... args) {
  if (f) f(args...);
}
