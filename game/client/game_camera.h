#pragma once
// gameCamera: where the view is while the game is in the world. It keeps a
// camera of its own, `target`: behind and above the local avatar (orbit,
// mode 1) or at its head (first person, mode 0). A ball of radius 0.1 is
// swept from the target's look-at point (raised by half the avatar's size)
// to the target's position, so that walls between the avatar and the
// camera pull the camera in front of them. The renderer's active camera
// then jumps to that place (the first 10 frames in the world, a frame
// longer than a second, first person) or follows it with a lag of about a
// fifth of a second.
//
// The camera never stands in the avatar's own body (its walking capsule):
// a wall close behind the avatar, which stops the ball within the body,
// sends the camera up over the head and back from there; and a following
// step that would end in the body (a quick half turn) jumps instead.
//
// The followed character, the quest dialogue and the headset come through
// `gameCameraHooks`; without a local player the active camera is steered by
// the mouse. Main thread only, once an in-world frame.

#include "math/matrix.h"
#include "math/shapes.h"
#include "renderer/camera.h"

// What the camera follows, from the local player and its avatar.
struct gameCameraPlayer {
  ZR::Vec previousPosition{0, 0, 0};  // the avatar's position of the previous frame
  ZR::Flt yaw = 0, pitch = 0;         // the player's view
  ZR::Flt size = 1;                   // the own avatar's size
  ZR::Matrix head;                    // the skeleton point "head" as animated: pos, up y, forward z
  ZR::Capsule body{0, 0, ZR::Vec(0, 0, 0), ZR::Vec(0, 1, 0)};  // the walking capsule at previousPosition; radius 0: none
};

// The calls out of the camera; null: the answer of an absent part.
struct gameCameraHooks {
  ZR::Bool (*player)(gameCameraPlayer& p) = nullptr;  // false: no local player
  void (*setPitch)(ZR::Flt pitch) = nullptr;          // the first-person clamp writes it back
  ZR::Bool (*questDialogue)() = nullptr;              // a quest dialogue drives the camera itself
  ZR::Bool (*headset)() = nullptr;                    // the head-mounted display is in use
};

class gameCameraClass {
 public:
  static constexpr ZR::Int SnapFramesAtStart = 10;
  static constexpr ZR::Flt SweepRadius = 0.1f, FollowRate = 5;
  static constexpr ZR::Flt HeadClearance = 0.05f;  // between the ball risen over the head and the body
  static constexpr ZR::Flt MinPitch = -1, MaxPitch = 1.4f;  // first person
  static constexpr ZR::Flt MinDistance = 2, MaxDistance = 4;  // orbit, once the wheel was read

  gameCameraHooks hooks;

  ZR::Camera target;
  ZR::Int snapFrames = SnapFramesAtStart;  // frames that jump; counts on below zero
  ZR::UInt collisionGroups = ~0u;          // of the sweep
  ZR::Byte mode = 1;                       // 0 first person, 1 orbit
  ZR::Flt lookYaw = 0, lookPitch = 0;      // offsets from dragging with the left button

  // The in-world start: the active camera orbiting (16, 0, 16), the sweep
  // against every group but 5, 7, 11 and 12.
  void start();
  // Once an in-world frame, after the world; dt the scaled frame time.
  void update();
  void update(ZR::Flt dt);
};

extern gameCameraClass gameCamera;
