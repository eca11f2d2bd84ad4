#pragma once
// playerInput: the keyboard and the mouse while the game is in the world.
// Once a frame, after the GUI took its input, the dispatcher (`update`)
// turns them into the local player's movement and view, the camera's drag
// look, chat typing, the Escape chain, screenshots, hiding the interface,
// the function keys and the clicks on the world's blueprints, portals and
// non-player characters.
//
// The dispatcher's order:
//   a quest dialogue runs          nothing
//   the in-game menu shows         Escape closes the top popup, else the
//                                  menu steps back; nothing else
//   (whenever the movement keys are not read, as in these two, the
//   character lets go of what they held: a key released meanwhile must
//   not leave it walking)
//   the demo walk                  while it walks, only the hour key
//   chat keys, Escape/F9/F12, the building tool's keys, F5/F6 and drag look
//   unless the dome creation shows: movement and mouse look, the double
//   click, the build click, item dragging, the hover highlight
//   not typing, no menu            function keys and world keys
//   (else with the quest editor    function keys only)
//   While a text field of any window holds the keyboard (a quest dialog's
//   as much as the chat line), the letters neither walk nor act as world
//   keys.
//   F8 held                        the hour runs at twice the frame time
//
// Keys are tested in their per-frame state (held, pushed, released, double);
// "eating" one clears all but its held bit, so nothing after sees the push.
// Everything the input reaches that lives elsewhere (the local player, the
// windows, the items) comes through the game shell's seams (game_hooks.h):
// an absent part does nothing. Main thread only.

#include "core/str.h"
#include "math/vec.h"

namespace ZR::Game {
class Chr;
}

// 0 walking, 1 building: F1 and F2 switch.
extern ZR::Int editMode;

class playerInputClass {
 public:
  static constexpr ZR::Flt CollectRange = 2;   // a double-clicked blueprint nearer than this is collected
  static constexpr ZR::Flt QuestRange = 3;     // a non-player character's quests open nearer than this
  static constexpr ZR::Flt PortalRange = 3;    // a portal opens the world map nearer than this
  static constexpr ZR::Flt HighlightNpcRange = 5;
  static constexpr ZR::Flt JumpSpeed = 4.5f;
  static constexpr ZR::Int PortalGroup = 29, PortalLevel = 5;  // portals: their group, the progress they need

  ZR::Int forward = 0, back = 0, left = 0, right = 0;  // movement keys as sampled this frame
  ZR::Bool typing = false;         // the chat line (or another text input) owns the keyboard
  ZR::Bool dragLook = false;       // the left button turns the camera
  ZR::Bool hideInterface = false;  // the 2D interface and the name labels are hidden (F12)
  ZR::Bool vrMode = false;         // the head-mounted display is in use

  void update();  // the dispatcher, once an in-world frame
  ZR::Bool isInterfaceShown() const { return !hideInterface; }

 private:
  void chatKeys();
  ZR::Bool escapeKeys();  // true when Escape was pushed
  void screenKeys();
  void displayKeys(ZR::Game::Chr* player, ZR::Flt dt);
  void movement(ZR::Game::Chr& player, ZR::Flt dt);
  void standStill(ZR::Game::Chr* player);  // the character's key inputs let go
  void clickInteraction(ZR::Game::Chr& player);
  void buildClick();
  void itemDragging();
  void hoverHighlight(ZR::Game::Chr& player);
  void functionKeys();
  void worldKeys();
};

extern playerInputClass playerInput;

// Fills the game shell's input seam (`GameInput`) and the camera's question
// of the headset; the game's start-up calls it once.
void joinPlayerInput();
