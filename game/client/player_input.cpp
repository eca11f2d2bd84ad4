#include "game/client/player_input.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "core/log.h"
#include "core/time.h"
#include "game/client/config.h"
#include "game/client/demo_walk.h"
#include "game/client/game_camera.h"
#include "game/client/game_hooks.h"
#include "game/client/game_states.h"
#include "game/client/zone_manager.h"
#include "graphics/display.h"
#include "graphics/vr.h"
#include "gui/gui.h"
#include "gui/text_line.h"
#include "math/scalar.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "world/game/chr.h"
#include "world/physics/physics.h"

using namespace ZR;

Int editMode = 0;
playerInputClass playerInput;

namespace {

// Key numbers the game reads beyond the engine's named ones.
constexpr Byte KeyF2 = KB_F1 + 1, KeyF5 = KB_F1 + 4, KeyF6 = KB_F1 + 5, KeyF8 = KB_F1 + 7, KeyF9 = KB_F1 + 8,
               KeyF11 = KB_F1 + 10;
constexpr Byte KeySlash = 0xBF;  // the "/?" key of US layouts

constexpr Int Left = 0, Right = 1;  // mouse buttons

// A question to a seam: an absent part answers no.
Bool Ask(Bool (*f)()) { return f && f(); }

Game::Chr* LocalCharacter() { return GameAvatars.localCharacter ? GameAvatars.localCharacter() : nullptr; }

// The mouse is over no widget, or over the plain desktop: it acts on the world.
Bool OverWorld() { return !GUI.ms || GUI.ms == GUI.desktop; }

// A text field of any window (the chat's, the quest editor's, a dialog's)
// holds the keyboard: the letters are typed there, not walked or pressed.
Bool TextFieldFocused() {
  GuiObj* kb = GUI.kb;
  if (kb && kb->type == GO_BUTTON) kb = kb->parent;  // a text line's reset button
  return kb && (kb->type == GO_TEXTLINE || kb->type == GO_TEXTBOX);
}

Int KeyOn(Byte k) { return Keyboard.on(k) ? 1 : 0; }
Int KeyDouble(Byte k) { return Keyboard.doublePushed(k) ? 1 : 0; }

void EatButtons() {
  Mouse.eat(Left);
  Mouse.eat(Right);
}

// The ray under the cursor, the view range long.
void PickRay(Vec& from, Vec& move) {
  Vec dir;
  ScreenToPosDir(Mouse.position, from, dir);
  move = dir * Display.viewMain.range;
}

// What the ray hits first and what that is to the player; the object's
// distance from the player and the ray's collision group. PickNone with no
// object (or no answer).
struct Pick {
  Bool hit = false;
  Game::Obj* obj = nullptr;
  Int kind = PickNone;
  Int group = 0;
  Flt dist = 0;
};

// The nearest hit along the ray that is not the player's own avatar. In
// the orbit view the ray from the camera passes through the avatar (its
// capsule, its ragdoll) on its way to whatever stands beside or before it:
// stopping there, a click on a character at the avatar's side found the
// avatar, "nothing to use" 0 m away.
class PastOwnAvatar final : public PhysHitCallback {
 public:
  explicit PastOwnAvatar(const Game::Chr& own) : own_(own) {}
  Bool hit(const PhysHit& h) override {
    if (h.obj == static_cast<const Game::Obj*>(&own_)) return true;
    if (!found || h.dist < nearest.dist) nearest = h, found = true;
    return true;
  }
  Bool found = false;
  PhysHit nearest;

 private:
  const Game::Chr& own_;
};

Pick PickAt(Game::Chr& player, const Vec& from, const Vec& move) {
  Pick p;
  PastOwnAvatar ray(player);
  Physics.ray(from, move, ray, ~0u);
  p.hit = ray.found;
  p.group = ray.nearest.group;
  if (!p.hit || !ray.nearest.obj) return p;
  p.obj = static_cast<Game::Obj*>(ray.nearest.obj);
  p.kind = GameItems.pickKind ? GameItems.pickKind(*p.obj) : PickNone;
  p.dist = Dist(p.obj->pos(), player.pos());
  return p;
}

void StopTyping(TextLine& line) {
  line.clear();
  line.deactivate();
}

} // namespace

/******************************************************************************/
// The dispatcher

void playerInputClass::update() {
  Flt dt = Time.frameTime();  // unscaled: the game's speed slows neither the look nor the hour key
  if (Ask(GameWindows.questDialogueRuns)) return standStill(LocalCharacter());
  if (Ask(GameWindows.menuShown)) {
    standStill(LocalCharacter());
    if (Mouse.released(Right)) Mouse.visible(true);
    if (Keyboard.pushed(KB_ESC) && !Ask(GameWindows.closeTopPopup)) GameCall(GameWindows.menuBack);
    return;
  }

  if (!demoWalker.update()) {
    Game::Chr* player = LocalCharacter();
    chatKeys();
    if (!escapeKeys()) screenKeys();
    GameCall(GameWindows.buildToolKeys);
    displayKeys(player, dt);
    if (!Ask(GameWindows.domeCreationShown) && player) {
      if (!Ask(GameAvatars.grabbing)) movement(*player, dt);
      else standStill(player);
      clickInteraction(*player);
      buildClick();
      itemDragging();
      hoverHighlight(*player);
    } else {
      standStill(player);
    }
    if (!typing && !TextFieldFocused() && !Ask(GameWindows.menuShown)) {
      functionKeys();
      worldKeys();
    } else if (Ask(GameWindows.questEditorShown)) {
      functionKeys();
    }
  }

  if (Keyboard.on(KeyF8)) {
    zoneManager.clock += 2 * dt;
    if (zoneManager.clock > 24) zoneManager.clock -= 24;
  }
}

/******************************************************************************/
// Chat keys

void playerInputClass::chatKeys() {
  if (Ask(GameWindows.questEditorShown)) return;
  TextLine* line = GameWindows.chatInputLine ? GameWindows.chatInputLine() : nullptr;
  Bool dome = Ask(GameWindows.domeCreationShown);
  if (!line) {
    // Domes are made in create mode, which hides the chat: Enter confirms
    // the name all the same.
    if (dome && Keyboard.pushed(KB_ENTER)) GameCall(GameWindows.domeCreationEnter);
    return;
  }

  // Typing follows the line's focus: whatever took the focus from it (a
  // window opened over it, the menu) ends the typing, or the next Enter
  // would send what no longer shows instead of opening the line.
  if (!line->focused()) typing = false;
  if (Ask(GameWindows.groupNameTyping)) typing = true;
  if (Mouse.pushed(Left)) {
    if (GUI.ms == line) {
      typing = true;
    } else {
      typing = false;
      StopTyping(*line);
    }
  }

  // The new group's name is typed in its window: Enter is that window's.
  if (Keyboard.pushed(KB_ENTER) && Ask(GameWindows.groupNameEnter)) Keyboard.eat(KB_ENTER);
  if (Keyboard.pushed(KB_ENTER)) {
    if (!dome) {
      Keyboard.eat(KB_ENTER);
      if (!typing) {
        line->activate();
        typing = true;
      } else {
        GameCall(GameWindows.chatSend);
        line->deactivate();
        typing = false;
      }
    } else if (line->focused()) {
      GameCall(GameWindows.chatSend);
      line->deactivate();
    } else {
      GameCall(GameWindows.domeCreationEnter);
    }
  }

  if (Keyboard.pushed(KB_ESC) && line->focused()) {
    Keyboard.eat(KB_ESC);
    StopTyping(*line);
    typing = false;
  }

  if (Keyboard.pushed(KeySlash) && !dome && !typing) {
    typing = true;
    line->set(u"/");
    line->activate();
    line->cursor(1);
    Keyboard.eat(KeySlash);
  }
}

/******************************************************************************/
// Escape, screenshot and interface keys

// Escape undoes the nearest thing first: an editor's selection, a popup, a
// menu level, a game window; with nothing left it opens the menu.
Bool playerInputClass::escapeKeys() {
  if (!Keyboard.pushed(KB_ESC)) return false;
  if (Ask(GameItems.editorSelection))
    GameCall(GameItems.deselectEditors);
  else if (Ask(GameWindows.closeTopPopup))
    ;
  else if (Ask(GameWindows.menuShown))
    GameCall(GameWindows.menuBack);
  else if (!Ask(GameWindows.closeTopWindow))
    GameCall(GameWindows.menuOpen);
  return true;
}

void playerInputClass::screenKeys() {
  if (Keyboard.pushed(KeyF9)) Renderer.screenShot(ScreenshotName());  // the folder is made when missing
  if (Keyboard.pushed(KB_F12)) hideInterface = !hideInterface;
}

/******************************************************************************/
// Display and drag look

void playerInputClass::displayKeys(Game::Chr* player, Flt dt) {
  if (Keyboard.pushed(KeyF5)) {
    // No headset runtime exists on this platform, so the switch to the
    // headset's display never happens; the camera still goes to first person.
    if (!vrMode && VR.active()) vrMode = true;
    gameCamera.mode = 0;
  }
  if (Keyboard.pushed(KeyF6)) {
    vrMode = false;
    gameCamera.mode = 1;
  }

  if (!player) return;
  auto decay = [dt] {
    gameCamera.lookYaw *= 1 - dt;
    gameCamera.lookPitch *= 1 - dt;
  };
  if (Ask(GameAvatars.grabbing) || Ask(GameItems.editorSelection)) {
    dragLook = false;
    decay();
    Mouse.visible(true);
    return;
  }
  if (Mouse.pushed(Left) && !Mouse.on(Right) && OverWorld()) {
    dragLook = true;
    Mouse.visible(false);
  }
  if (dragLook && (Mouse.released(Left) || !Mouse.on(Left) || Mouse.on(Right))) {
    dragLook = false;
    if (!Mouse.on(Right)) Mouse.visible(true);
  }
  if (!dragLook) {
    decay();
    return;
  }
  Flt& yaw = gameCamera.lookYaw;
  yaw += Mouse.delta.x;
  if (yaw > PI2) yaw -= PI2;
  if (yaw < -PI2) yaw += PI2;
  gameCamera.lookPitch = Mid(gameCamera.lookPitch + Mouse.delta.y, -PI / 4, PI / 4);
}

/******************************************************************************/
// Movement and mouse look

// The keys act on the character only while the dispatcher reads them: a
// frame that does not (the menu, a quest dialogue, the dome's name typed,
// an item held) lets go of what they held, or the walk of a key let go
// meanwhile would go on for as long as that lasts.
void playerInputClass::standStill(Game::Chr* c) {
  forward = back = left = right = 0;
  if (!c || demoWalker.active) return;  // the demo walk steers the character itself
  c->inputForward = c->inputTurn = c->inputStrafe = c->inputUp = c->inputDodge = 0;
  c->inputCrouch = c->inputWalk = false;
  c->inputJump = 0;
}

void playerInputClass::movement(Game::Chr& c, Flt dt) {
  Bool both_buttons = Mouse.on(Left) && Mouse.on(Right);  // walks forward, even while typing
  if (typing || TextFieldFocused()) {
    // The keys type: what they held before the line opened stops here, or
    // a key let go while typing would walk on until the typing ends.
    standStill(&c);
    forward = both_buttons;
    c.inputForward = forward;
  } else {
    forward = KeyOn('W') | both_buttons;
    back = KeyOn('S');
    left = KeyOn('A');
    right = KeyOn('D');
    c.inputTurn = KeyOn('Q') - KeyOn('E');
    c.inputStrafe = right - left;
    c.inputForward = forward - back;
    c.inputUp = KeyOn(KB_SPACE) - KeyOn(KB_LSHIFT);
    c.inputDodge = KeyDouble('D') - KeyDouble('A');
    c.inputCrouch = Keyboard.on(KB_LSHIFT);
    c.inputWalk = Keyboard.on(KB_LCTRL);
    c.inputJump = Keyboard.pushed(KB_SPACE) && c.controller.air_time == 0 ? JumpSpeed : 0;
  }

  // However fast the mouse moves, the view turns at most a full turn per
  // second of frame time.
  if (Mouse.on(Right)) {
    Mouse.freeze();
    Mouse.visible(false);
    Flt limit = PI2 * dt;
    c.yaw -= Mid(Mouse.delta.x, -limit, limit);
    Flt pitch = Mid(Mouse.delta.y, -limit, limit);
    c.pitch += config.MouseInvert ? -pitch : pitch;
  }
  if (Mouse.released(Right)) Mouse.visible(true);
}

/******************************************************************************/
// Clicks on the world

// A double click: the nearest thing the ray meets answers, past the
// player's own avatar. A portal (for players who reached its level; with
// whatever else stands in the portals' group) or a blueprint or a
// non-player character (at any distance while the quest editor picks
// one). Every hit uses the click up. A portal behind a character no longer
// answers before it: the portals' group is not asked on its own.
void playerInputClass::clickInteraction(Game::Chr& player) {
  if (!Mouse.doubleClicked(Left) || Mouse.on(Right) || !OverWorld()) return;
  Vec from, move;
  PickRay(from, move);

  Pick p = PickAt(player, from, move);
  if (p.hit && p.group == PortalGroup && GameStats.hasLevel && GameStats.hasLevel(PortalLevel)) {
    if (p.kind == PickPortal && p.dist < PortalRange) GameCall(GameWindows.worldMapOpen);
    EatButtons();
    return;
  }
  static constexpr const char* Kinds[] = {"nothing to use", "a blueprint", "a character", "a portal"};
  LogLine(Str("Double click on the world: ") + (!p.hit ? "no hit" : !p.obj ? "ground" : Kinds[p.kind]) +
      (p.obj ? Str(" ") + p.dist + " m away" : Str()));
  if (!p.hit) {
    Mouse.eat(Left);
    return;
  }
  if (p.kind == PickBlueprint && p.dist < CollectRange) {
    if (GameItems.collectBlueprint) GameItems.collectBlueprint(*p.obj);
  } else if (p.kind == PickNpc && (p.dist < QuestRange || Ask(GameWindows.questNpcPicking))) {
    if (GameWindows.npcQuests) GameWindows.npcQuests(*p.obj);
  }
  EatButtons();
}

void playerInputClass::buildClick() {
  if (!Mouse.pushed(Left) || Mouse.on(Right) || !OverWorld() || !GameItems.buildClick) return;
  Vec from, move;
  PickRay(from, move);
  GameItems.buildClick(from, move, editMode == 1);
}

void playerInputClass::itemDragging() {
  if (Mouse.on(Right) || !Ask(GameAvatars.grabbing)) return;
  if (Mouse.on(Left)) GameCall(GameItems.dragGrab);
  if (Mouse.released(Left)) GameCall(GameAvatars.releaseGrab);
}

// The one thing the player could use: a blueprint within reach, else a
// non-player character near enough to talk to.
void playerInputClass::hoverHighlight(Game::Chr& player) {
  if (!GameItems.highlight) return;
  Vec from, move;
  PickRay(from, move);
  Pick p = PickAt(player, from, move);
  Bool near = (p.kind == PickBlueprint && p.dist < CollectRange) || (p.kind == PickNpc && p.dist < HighlightNpcRange);
  GameItems.highlight(near ? p.obj : nullptr);
}

/******************************************************************************/
// Function and world keys

void playerInputClass::functionKeys() {
  if (Keyboard.pushed(KeyF11)) {
    Display.full(!Display.full(), false);
    Keyboard.eat(KeyF11);
  }
  if (Keyboard.pushed(KB_F1)) {
    editMode = 0;
    GameCall(GameWindows.buildInterface, false);
    GameCall(GameItems.deselectEditors);
  }
  if (Keyboard.pushed(KeyF2)) {
    editMode = 1;
    GameCall(GameWindows.buildInterface, true);
  }
  if (Keyboard.pushed(KB_F4) && Keyboard.on(KB_LCTRL)) GameCall(GameWindows.hudReset);
}

void playerInputClass::worldKeys() {
  if (Keyboard.pushed(KB_DEL) && editMode == 1) GameCall(GameItems.deleteSelected);
  if (Keyboard.pushed('M') && GameStats.hasLevel && GameStats.hasLevel(PortalLevel)) GameCall(GameWindows.worldMapToggle);
}

/******************************************************************************/
// The seams

void joinPlayerInput() {
  GameInput.update = [] { playerInput.update(); };
  GameInput.hideInterface = [] { return playerInput.hideInterface; };
  gameCamera.hooks.headset = [] { return playerInput.vrMode; };
}
