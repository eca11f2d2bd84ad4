#pragma once
// The avatar creation window, for a player whose account has no avatar
// yet: a name, a colour slider (red to green to blue and back to red), a
// size slider (0.5 to 1.5), a create button, and a preview of the animated
// avatar lit by a light circling inside a box room, which the player turns
// by dragging in it. Create checks the name with the account name rule and
// sends the name, size and colour; a refused name shows a warning and
// sends nothing.
//
// Every new player starts with a random colour and size: the sliders are
// set from the shared generator at creation, and their actions run after
// the first GUI update.

#include "core/str.h"
#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/slider.h"
#include "gui/text_line.h"
#include "gui/viewport.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "renderer/camera.h"
#include "world/object.h"

namespace gui {

// Where the new avatar goes: the link's character request (message 5).
// Unset, create only closes the window.
struct avatarCreationHooks {
  void (*createCharacter)(const ZR::Str& name, ZR::Flt scale, const ZR::Vec& colour) = nullptr;
};
extern avatarCreationHooks AvatarCreationHooks;

struct avatarCreationWindowClass : gameWindow {
  ZR::TextLine* name = nullptr;
  ZR::Slider* colour = nullptr;
  ZR::Slider* size = nullptr;
  ZR::Button* create = nullptr;
  ZR::Viewport* view = nullptr;
  ZR::ObjectPtr avatarObject;  // the same template as the avatar in the world
  ZR::SkelPose pose;
  ZR::MaterialPtr material;
  ZR::Camera camera;  // its yaw, pitch, roll and distance orbit the avatar
  ZR::Mesh room;      // a box turned inside out around the avatar
  ZR::Vec4 colorValue{1, 0, 0, 0.5f};
  ZR::Flt scale = 1;  // 0.5..1.5
  ZR::Str nameText;   // as last submitted

  static constexpr ZR::Flt PitchMin = -0.5f, PitchMax = 0;

  void make();  // the window built once from its file (the game's start-up)
  void release();
  void show();  // at once, no fade
  void dragCamera();  // each frame of the avatar creation state

  // The slider value's colour: three segments, red, green, blue, red.
  static ZR::Vec colourOf(ZR::Flt v);
  void onColour();
  void onSize();
  void onCreate();
  ZR::Mesh* avatarMesh() const;
  static void drawPreview(ZR::Viewport& viewport);
  static void renderPreview();
};
extern avatarCreationWindowClass avatarCreationWindow;

} // namespace gui
