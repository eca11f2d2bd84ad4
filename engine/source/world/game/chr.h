#pragma once
// Game::Chr: the engine's walking character. A controller capsule
// (world/physics/controller.h) moves it; an animated skeleton (`pose`) is
// posed every frame from 18 named animations, blended by a small set of
// smoothed state values (`ChrAnimState`); a ragdoll may take the body over,
// briefly for a hit reaction or fully; and two actions move it by
// themselves: to a point along a path of the world's path mesh, or in a
// direction. Whoever drives it sets the input fields (the game's avatars
// from the keyboard or the network, characters and pets from their own
// logic) and may override the ten slots it adds (28..37): how near the
// camera it is, the footstep, the animation layers, the skeleton update and
// the ragdoll operations.
//
// The ragdoll's bodies exist only while a ragdoll mode runs: entering one
// builds them from the pose (a skeleton without ragdoll bones, or bodies
// that can not be made, leave the character animated), leaving one or
// destroying the character deletes them.
//
// Record after the base record (Game::Obj):
//   var    version 0
//   u8     actionWalk
//   Flt    speed, turnSpeed, flySpeed, yaw, pitch
//   ...    the controller's record, then the pose's record
//   cUID   the stored template it came from ("Object" cache)
//   cUID   the mesh ("Mesh" cache)
//   u32    mesh variation id (0 without a mesh)
//   u8     ragdollMode; when not 0: Flt ragdollTime and the ragdoll's record with its bodies
//   Int    dodge; when not 0: Flt dodgeTime
//   Vec2   moveDir
//   84     the animation state (ChrAnimState, 21 Flt)
//   u8     action; when 1: Vec target (the path is searched again on load)

#include "core/mem_c.h"
#include "mesh/skel_pose.h"
#include "world/game/obj.h"
#include "world/object.h"
#include "world/physics/controller.h"
#include "world/physics/ragdoll.h"

namespace ZR::Game {

// The smoothed values the animation layers are weighed by; saved as one
// 84-byte block.
struct ChrAnimState {
  Flt turnLeft = 0, turnLeftTime = 0, turnRight = 0, turnRightTime = 0;
  Flt crouch = 0, move = 0, run = 0, backward = 0, side = 0, strafe = 0, lean = 0, turnLean = 0;
  Flt cycleTime = 0;
  Flt cycleSpeed = 4.1f / 6;  // the walk cycle's pace: speed / 6
  Flt phase = 0;              // 0..1, drawn at construction: idle animations of characters differ
  Flt floating = 0;           // 0..1, toward 1 while flying ("float" is taken by the language)
  Flt floatA = 0, floatB = 0, floatC = 0, floatD = 0, floatE = 0;  // the body's lean while floating
};
static_assert(sizeof(ChrAnimState) == 84, "the animation state is saved as 84 bytes");

// The character's animations, by the template parameter of the same name,
// and the bones its body steps turn: null or -1 when missing.
struct ChrAnims {
  enum Anim {
    FistLeft, FistRight, Stand, Crouch, TurnLeft, TurnRight, Walk, Run, CrouchForward, CrouchLeft, CrouchRight,
    WalkLeft, WalkRight, RunLeft, RunRight, DodgeLeft, DodgeRight, Float, Count
  };
  static const CChar* const Names[Count];  // "anim fist left" ...

  SkelAnim* anim[Count] = {};
  Int head = -1, neck = -1, spine = -1, spineMid = -1, upperArmR = -1, upperArmL = -1, armR = -1, armL = -1,
      legL = -1, legR = -1, lowerLegL = -1, lowerLegR = -1, handL = -1, handR = -1,
      footL = -1, footR = -1;  // the toe bones: the lowest point of each foot

  // From the template's parameters and the pose's skeleton.
  void set(const Object* t, const SkelPose& pose);
};

class Chr : public Obj {
 public:
  enum : Int { ActionNone = 0, ActionMoveTo = 1, ActionMoveDir = 2 };
  enum : Int { RagdollNone = 0, RagdollHit = 1, RagdollFull = 2 };

  Int action = ActionNone;
  Byte actionWalk = 0;   // walk instead of run while an action runs
  Flt speed = 4.1f;      // ground speed at full run
  Flt turnSpeed = 3.5f;  // radians per second at full turn
  Flt flySpeed = 25;
  Flt yaw = 0;           // heading; the body faces yaw + pi/2 in the x-z plane
  Flt pitch = 0;         // -pi/2..pi/2
  Bool inputCrouch = false, inputWalk = false;
  Flt inputJump = 0;     // jump speed handed to the controller
  Int inputDodge = 0;    // -1 or 1: a dodge to that side
  Int inputStrafe = 0, inputUp = 0, inputForward = 0, inputTurn = 0, inputLook = 0;  // -1, 0 or 1
  Bool inputMoveOn = true, inputTurnOn = true;  // smooth the movement, the turn and look inputs
  ObjectPtr source;      // the stored template it was created from
  Controller controller;
  SkelPose pose;
  MeshPtr mesh;
  Int variation = 0;
  Ragdoll ragdoll;       // bodies only while a ragdoll mode runs
  Flt moveStrafe = 0, moveUp = 0, moveForward = 0;  // smoothed movement, -1..1
  Flt turnValue = 0, lookValue = 0;                 // smoothed turn and look, -1..1
  Int dodge = 0;         // the running dodge's side, 0 none
  Flt dodgeTime = 0;     // 1 down to 0
  Flt dodgeDelay = 0;    // until the next dodge may start
  Vec2 moveDir{0, 0};    // x-z direction of ActionMoveDir
  Vec target{0, 0, 0};   // of ActionMoveTo
  Memc<Vec> path;        // its remaining way points, the next one last
  Int ragdollMode = RagdollNone;
  Flt ragdollTime = 0;   // since the hit reaction began
  ChrAnimState animState;
  ChrAnims anims;

  Chr();

  // Slots of the base, overridden.
  void create(Object& t) override;
  void pos(const Vec& p) override;
  Vec pos() override { return pose.root.matrix.pos; }
  void matrix(const Matrix& m) override { pos(m.pos); }
  Matrix matrix() override { return pose.root.matrix; }
  void memoryAddressChanged() override;
  Bool update() override;
  UInt drawPrepare() override;
  void drawShadow() override;
  void disable() override;
  void enable() override;
  Bool save(File& f) override;
  Bool load(File& f) override;

  // Slots 28..37.
  virtual Flt nearFade();   // 1 within 3 of the camera, 0 from 4, linear in the squared distance between
  virtual Bool near();      // within 14 of the camera: feet and hands animate
  virtual Flt feetWeight(); // how strongly the feet are set on the capsule's bottom
  virtual void animStep() {}  // a footstep event passed
  virtual void animate();     // the animation layers into the cleared pose
  virtual void updateSkeleton(const Matrix& body);
  virtual void ragdollCreate();  // the bodies from the pose, when there are none
  virtual void ragdollOn();      // the full ragdoll
  virtual void ragdollOff();     // back to the controller
  virtual Bool ragdollHit();     // a short physical hit reaction; false in the full ragdoll

  // Actions.
  void actionBreak();  // no action, no path, every movement, turn and look input 0
  // Along a path of the world's path mesh to p; false (standing) when none is found.
  Bool actionMoveTo(const Vec& p);

  // Turns from angle a toward angle b with turn factor c at speed v for this
  // frame (sets turnValue and inputTurn); true when it faces b closely
  // enough to walk on.
  Bool turnToward(Flt a, Flt b, Flt c, Flt v);

  // The ground speed at full input: (0.67 run + 0.33) times speed, or flySpeed.
  Flt walkSpeed() const;

 private:
  void updateAction();
  void walkToward(const Vec2& dir);
  void followPath();
  Bool searchPath();  // from pos() to target into path, the next point last
  void smoothMove();  // the move values toward their inputs
  void updateAnimState();
  void updateAnimation();
  void updateMovement();
  void footstep(Flt weights[9]);
  Vec crouchFoot();
  Matrix bodyMatrix(const Vec& crouch_foot);
  void floatLegs(const Matrix3& body);
  void feetOnGround();
  void ragdollRelease();  // the bodies deleted, the mode 0
  void controllerActive(Bool on);
};

} // namespace ZR::Game
