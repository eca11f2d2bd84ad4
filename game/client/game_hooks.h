#pragma once
// Where the game's start-up and states reach the parts of the game that are
// built elsewhere: one hook record per owner, each filled by its owner when
// it is linked in. A null hook is an absent part: the call does nothing and
// a question answers as the part's absence means (no connection, no local
// player, no window took the frame). Tests put recording doubles here.
//
//   GameNet      the world-server link and the own avatar's network object
//   GameWindows  every game window and popup, the quest editor and runtime
//   GameItems    content tables, world items, editors, ambient effects,
//                what the item messages do
//   GameAvatars  the local player, the peers, the pets
//   GameInput    the player's input
//   GameCamera   the game camera
//   GameZones    zones and the hour of day
//   GameAmbience the ambient sounds
//   GameStats    statistics and achievements

#include "core/str.h"
#include "core/uid.h"
#include "math/color.h"
#include "math/vec.h"

namespace ZR {
class File;
class Image;
struct Matrix;
struct Object;
struct SockAddr;
class TextLine;
namespace Game {
class Chr;
class Obj;
}
} // namespace ZR
struct chatMessage;
struct domeRecord;
struct netID;
struct netItem;
struct notificationRecord;
struct questName;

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
  // At start-up: what play looks up later, found and held; the error that
  // names what the content lacks of it, empty when nothing.
  ZR::Str (*findStartAssets)() = nullptr;
  void (*updateCursor)() = nullptr;
  // Login screen.
  void (*loginLayout)() = nullptr;
  void (*loginDraw)() = nullptr;
  // The login menu's main page, each time the login screen opens (leaving
  // it hides the menu: a lost connection brings the screen back).
  void (*loginShow)() = nullptr;
  void (*loginHide)() = nullptr;
  void (*loginEnter)() = nullptr;
  // Escape: the message box or popup in front, else the window the menu opened.
  void (*loginEscape)() = nullptr;
  // Avatar creation.
  void (*avatarCreationCreate)() = nullptr;
  void (*avatarCreationReopen)() = nullptr;
  void (*avatarCreationHideNow)() = nullptr;
  void (*avatarCreationUpdate)() = nullptr;
  void (*warning)(const ZR::Str& text, const ZR::Str& header) = nullptr;  // the warning popup
  void (*error)(const ZR::Str& text) = nullptr;  // the error popup, whose button ends the program
  // The error popup for a server that did not answer at that address, with
  // a retry of the connection beside the button that ends the program.
  void (*unreachable)(const ZR::Str& address) = nullptr;
  // What the world server's messages show. The notice drops a text while
  // another one shows.
  void (*notice)(const ZR::Str& text) = nullptr;
  void (*announce)(const ZR::Str& text) = nullptr;  // on the notice, giving way to the next notice (a new zone)
  void (*notification)(const notificationRecord& n) = nullptr;  // queued by the notifications
  void (*buildMenuRefreshItems)() = nullptr;  // the icon grid rebuilt from the collected flags
  // Chat: a line shown, the channel menu rebuilt, the current group (0: none)
  // and a switch of channel with its input line's prefix ("local:"), the
  // group-name window's answer.
  void (*chatLine)(const chatMessage& line) = nullptr;
  void (*rebuildChannelMenu)() = nullptr;
  ZR::UInt (*chatGroup)() = nullptr;  // null: 0
  void (*setChatChannel)(ZR::UInt group, const ZR::Str& prefix) = nullptr;
  void (*groupNameChecked)(const ZR::Str& name, ZR::Bool free) = nullptr;
  void (*groupNameShow)() = nullptr;  // the group-name window opened (the channel menu's "create group...")
  // The dome manager (its unused-domes text, whether it shows a record, a
  // refresh of the shown one, its own and liked lists rebuilt) and the dome
  // info window (updated for a dome; the record when there is one).
  void (*domeManagerUnused)(const ZR::Str& text) = nullptr;
  ZR::Bool (*domeManagerShows)(const domeRecord& record) = nullptr;  // null: false
  void (*domeManagerRefresh)() = nullptr;
  void (*domeManagerRebuild)() = nullptr;
  void (*domeInfoUpdate)(const netID& id, const domeRecord* record) = nullptr;
  // Quests: the quest list window's rows, replaced and shown; the quest
  // editor loading a quest and its name check; the dialogue runtime reading
  // a step (16/11, after the sub-id) and closing the dialogue; the quest log
  // reading an entry (16/12, after the sub-id) and removing one.
  void (*questList)(const questName* rows, ZR::Int count) = nullptr;
  void (*questEditorLoad)(ZR::File& quest) = nullptr;
  void (*questNameChecked)(const ZR::Str& name, ZR::Bool free) = nullptr;
  void (*questDialogue)(ZR::File& message) = nullptr;
  void (*questRuntimeClose)(ZR::Bool completed) = nullptr;
  void (*questLogEntry)(ZR::File& message) = nullptr;
  void (*questLogRemove)(ZR::UInt quest) = nullptr;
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
  // The stay ended (the world left, the login screen opened): what the
  // windows hold of it goes. A conversation still running ends, its
  // windows hidden and the camera, the avatar and the display let go; the
  // chat forgets the stay's groups and goes back to the local channel, and
  // an unanswered group invitation is dropped.
  void (*endStay)() = nullptr;
  void (*buildMenuUpdate)() = nullptr;
  void (*draw)() = nullptr;  // HUD, the quest editor's dialogs, the quest editor, the quest runtime
  void (*screenResized)() = nullptr;  // the login menu and the HUD laid out again
  // The player's input. Escape closes the top popup, else steps an open
  // in-game menu back, else closes the top game window, else opens the
  // menu: each close answers false when it had nothing to close.
  ZR::Bool (*questDialogueRuns)() = nullptr;           // a quest dialogue runs: the player's input waits
  ZR::Bool (*menuShown)() = nullptr;               // the in-game menu
  void (*menuOpen)() = nullptr;
  void (*menuBack)() = nullptr;
  ZR::Bool (*closeTopPopup)() = nullptr;
  ZR::Bool (*closeTopWindow)() = nullptr;
  ZR::TextLine* (*chatInputLine)() = nullptr;  // the chat window's input line; null: no chat window
  void (*chatSend)() = nullptr;           // the chat window sends what its line holds
  ZR::Bool (*groupNameTyping)() = nullptr;    // the group-name window's input shows
  // Enter in the group-name window: the group is made when the server found
  // its name free; false when the window does not hold the keyboard.
  ZR::Bool (*groupNameEnter)() = nullptr;
  ZR::Bool (*questEditorShown)() = nullptr;
  ZR::Bool (*domeCreationShown)() = nullptr;
  void (*domeCreationEnter)() = nullptr;      // Enter confirms the dome creation
  void (*buildToolKeys)() = nullptr;          // the building tool window's own keys
  void (*buildInterface)(ZR::Bool shown) = nullptr;  // F1 hides it, F2 shows it
  void (*hudReset)() = nullptr;               // the heads-up display's panels back in place
  void (*worldMapOpen)() = nullptr;
  void (*worldMapToggle)() = nullptr;
  void (*npcQuests)(ZR::Game::Obj& npc) = nullptr;  // its quest window, when it offers quests
  void (*itemInfoShow)(ZR::Int item) = nullptr;  // the item info window shows a catalogue item
  // The quest editor waits for a clicked NPC (a giver or a speaker): a
  // double click on any NPC in sight reaches `npcQuests`, however far.
  ZR::Bool (*questNpcPicking)() = nullptr;
};
extern GameWindowsHook GameWindows;

// A quest conversation runs: the quest runtime holds the camera and the
// local avatar, and the world's characters hide their quest icons. The
// runtime answers through its seam; unfilled, there is no conversation.
inline ZR::Bool ConversationActive() { return GameWindows.questDialogueRuns && GameWindows.questDialogueRuns(); }

struct GameItemsHook {
  void (*buildTables)() = nullptr;      // the catalogue, its categories, the achievements
  void (*buildReferences)() = nullptr;  // item number to asset id, the non-player characters
  // The world's item classes under their object types; first=true for the
  // ones of the in-world init, false for the two of the first full update.
  void (*registerClasses)(ZR::Bool first) = nullptr;
  void (*clearNetworked)() = nullptr;  // sound balls, sound blocks, domes, DSP objects destroyed
  // A stay in the world ends: what the server told for it alone (the quest
  // offers of each character) is forgotten. Called as the world is left and
  // as the login screen opens (before any log-in, and where a lost link
  // leads), never at the in-world init: the server's first offers come with
  // its entry reply, while the login screen or avatar creation still runs.
  void (*endStay)() = nullptr;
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

  // What the world server's and the peers' item messages do. An item is
  // named by its kind (itemKind: 6 blueprint, 7 DSP object, 8 sound ball,
  // 9 sound block, 11 dome) and its game id, and the first match acts; with
  // none, nothing changes (and a question answers null or false).
  //
  // The world creates an object from a template whose parameters are set
  // and sorted; base is the asset id of its base template in `Objects`
  // (zero: none). False when it could not.
  ZR::Bool (*createObject)(ZR::Object& templ, const ZR::UID& base, const ZR::Matrix& matrix) = nullptr;
  // Taken out of the world (an edited item deselected first, its effect
  // links dropped).
  void (*removeItem)(ZR::Int kind, const netID& id) = nullptr;
  // The network side of a DSP object (7), sound ball (8) or sound block (9).
  netItem* (*findNetItem)(ZR::Int kind, const netID& id) = nullptr;
  // On such an item: moved (a sound block also turned, angles non-null);
  // the DSP object's working effect range; the sound ball's route player
  // after a route part (0 its mode, 3 rebuilt from the positions); a sound
  // block painted with a catalogue material; selected in its kind's editor
  // (this player holds the edit lock); its locked-by-another flag set to
  // locked, its selected flag cleared.
  void (*moveItem)(netItem& item, const ZR::Vec& pos, const ZR::Vec* angles) = nullptr;
  void (*setEffectRange)(netItem& item, ZR::Flt range) = nullptr;
  // A DSP object's received parameters (read into the netItem) kept within
  // what the effect windows send before the effect chain reads them.
  void (*effectParamsChanged)(netItem& item) = nullptr;
  // Every part read reaches it: 1 the speed, 2 the position along the route too.
  void (*routeChanged)(netItem& item, ZR::Int part) = nullptr;
  void (*paintSoundBlock)(netItem& item, ZR::UInt material) = nullptr;
  void (*selectInEditor)(netItem& item) = nullptr;
  void (*markLocked)(netItem& item, ZR::Bool locked) = nullptr;
  // A blueprint's state (1 respawned, 0 removed); false: no such blueprint.
  ZR::Bool (*setBlueprintState)(const netID& id, ZR::Byte state) = nullptr;
  // The pending locally created item whose provisional game id is key takes
  // the server's netID and leaves the list; false: none has that key.
  ZR::Bool (*setServerID)(ZR::UInt key, const netID& id) = nullptr;
  void (*setDomeOwned)(const netID& id) = nullptr;  // every dome object with that id
  // Non-player characters: the first with that id reads its command (15,
  // after the id byte); every one with that id adds a quest it does not
  // hold yet; one drops a quest (npc -1: each in turn until one does),
  // answering whether it did.
  void (*npcMessage)(ZR::Int npc, ZR::File& message) = nullptr;
  void (*npcAddQuest)(ZR::UInt npc, ZR::UInt quest, const ZR::Str& name, ZR::Int state) = nullptr;
  ZR::Bool (*npcRemoveQuest)(ZR::Int npc, ZR::UInt quest) = nullptr;
  // The local player let go of an item it moved: kind 1 sound ball, 2 sound
  // block, 3 DSP object; the item takes its own collision group again.
  void (*releaseItem)(ZR::Int kind, ZR::Game::Obj& item) = nullptr;
  // Every sound ball, DSP object and sound block taken out of the world the
  // safe way: the three editors deselected first (their locks given back),
  // then each item through its remove operation, so that neither an editor
  // nor the effect links keep a pointer to a destroyed item.
  void (*clearItems)() = nullptr;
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
  // The server's word on the peers (after the id byte and the net address
  // it names a peer by): a peer joins (got or made, it reads its
  // introduction from the message), one leaves (its pets first), a player's
  // look (u8 tattoo, butterflies 1 to 3, bunny) under the peers' lock.
  void (*peerJoin)(const ZR::SockAddr& address, ZR::File& message) = nullptr;
  void (*peerLeave)(const ZR::SockAddr& address) = nullptr;
  void (*appearance)(ZR::UInt player, const ZR::Byte look[5]) = nullptr;
  // What the chat asks of the local player; each answers false, doing
  // nothing, while there is none: its name and colour, an emote by number
  // (the animation and the word to the server and peers), flying toggled,
  // dancing started (told to the server and peers).
  ZR::Bool (*chatIdentity)(ZR::Str& name, ZR::Color& colour) = nullptr;
  ZR::Bool (*emote)(ZR::Int number) = nullptr;
  ZR::Bool (*toggleFlying)() = nullptr;
  ZR::Bool (*startDancing)() = nullptr;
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
