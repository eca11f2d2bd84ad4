#pragma once
// itemGrab: the local player's hold on the item it edits while the left
// button is down. The item hangs on an engine `Grab` (a kinematic ball of
// radius 0.1 and density 100 joined to the item's actor), made under the
// physics lock, and follows the mouse each frame by the building tool:
//
//   tool 1 move      in the horizontal plane, turned by the player's heading a:
//                    60 (cos a dx - sin a dy, 0, sin a dx + cos a dy) per second
//   tool 2 vertical  (0, 60 dy, 0) per second
//   other tools      no move (a held sound block turns itself)
//
// The movement accumulates in `target`. The first dome within 13 units of
// the target, examined from the last to the first, decides: another
// player's refuses the move with the notice "this dome is not yours" (the
// item stays, the target keeps the movement). Otherwise the item goes to
// the target, a sound block with snap on rounded per axis to the nearest
// quarter unit (half away from zero), and is lifted to the terrain when
// the ground under it is higher. Sound balls and DSP objects never snap.
//
// The local player keeps the engine grab and the kind (`avatar::player`);
// the drag state lives here, restarted whenever the player holds another
// actor. Main thread only.

#include "math/matrix.h"
#include "math/vec.h"

namespace ZR {
class Actor;
struct Grab;
}

// One frame of what the drag reads.
struct itemDrag {
  ZR::Vec2 mouse{0, 0};   // this frame's mouse movement
  ZR::Flt heading = 0;    // the local player's heading angle, radians
  ZR::Int tool = 0;       // the building tool: 1 move, 2 vertical
  ZR::Bool snap = false;  // the building tool's snap
  ZR::Flt frameTime = 0;  // seconds
};

struct itemGrab {
  enum Kind : ZR::Int { None = 0, SoundBall = 1, SoundBlock = 2, Dsp = 3 };
  enum Step : ZR::Int { Still, Moved, Refused };
  static constexpr ZR::Flt Speed = 60;  // mouse units to world units per second
  static constexpr ZR::Flt Snap = 0.25f;

  const ZR::Actor* held = nullptr;  // the actor the state below belongs to
  ZR::Vec target{0, 0, 0};          // where the held item is moved to
  ZR::Vec offset{0, 0, 0};          // (0, 0, 0) at each start
  ZR::Matrix startMatrix{};         // the actor's pose when the grab started

  // The engine grab of actor at offset with strength (a held actor let go
  // first), under the physics lock; the state starts from the actor.
  void grab(ZR::Grab& g, ZR::Actor& actor, const ZR::Vec& offset, ZR::Flt strength);
  void start(const ZR::Actor& actor);  // the state alone, from the actor's pose
  // One frame of dragging what g holds as kind.
  Step mouseMove(ZR::Grab& g, ZR::Int kind, const itemDrag& in);
};

// The building tool's quarter-unit grid: each axis rounded half away from zero.
ZR::Vec snapToGrid(const ZR::Vec& v);

// The local player's drag state (`GameItems.dragGrab` moves it).
extern constinit itemGrab ItemGrab;
// One frame of the local player's drag: its grab, its heading, the mouse,
// the building tool and the frame time. Nothing without a local player or
// a held actor.
void dragLocalGrab();
