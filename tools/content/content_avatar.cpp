// The avatars' content: a standing skeleton of typed bones (the bone
// "bodyU" that the pitch bends, the points "head" and "shootpoint"), the
// body (the characters' figure, its limbs bound to the skeleton's bones)
// under the local player's template, the body material, the locomotion,
// emote and dance animations that swing those limbs (the run and walk
// cycles carry "step" events, two a cycle), the crouch, still and walked
// forward and sideways, that the template names for the character's
// crouch layers, the 48 footstep and splash
// sounds, eleven tattoo images, the bubbles' particle template, the name
// labels' text style and the demo walk's route.
//
// Sounds are short Ogg Vorbis clips made from noise with a fixed seed:
// footsteps are thuds whose brightness and length differ by ground kind,
// splashes longer washes. Every run writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "math/shapes.h"
#include "mesh/animation.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "renderer/text_style.h"
#include "tools/anim/anim_writer.h"
#include "tools/content/content.h"
#include "tools/content/content_world_objects.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/material/material_writer.h"
#include "tools/sound/sound_writer.h"
#include "tools/text_style/text_style_writer.h"
#include "tools/world/template_params.h"
#include "tools/world/world_writer.h"
#include "world/object.h"
#include "world/param.h"
#include "world/waypoint.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::Picture;

/******************************************************************************/
// Skeleton and body

SkelBone& Typed(Skeleton& s, CChar8* name, Int parent, const Vec& pos, const Vec& dir, Flt length, Byte type,
                Int index = 0, Int sub = 0, Byte flags = BONE_RAGDOLL, Flt width = 0.2f) {
  SkelBone& b = AddBone(s, name, parent, pos, dir, length, flags);
  b.type = type;
  b.type_index = SByte(index);
  b.type_sub = Byte(sub);
  b.width = width;
  return b;
}

// The avatar is the characters' figure (1.73 tall) grown to 1.8, which keeps
// the box, and with it the walking capsule, of the avatar's former body; its
// legs stand closer, touching, so that the body seen from behind is one
// block of the player's colour down to the feet, with no strip of ground
// between the legs.
constexpr Flt FigureScale = 1.8f / 1.73f, AvatarLeg = 0.075f;

// The root bone, which carries the whole body: the crouch lowers it, a
// bouncing cycle lifts it.
constexpr CChar8* Hips = "Hips";

// Standing on its origin, 1.8 tall, facing +z, its left on +x, its joints
// where the figure's limbs meet its body: the legs hang from the hips, the
// arms from the shoulders. The hips are the root, and of no type: the
// character bends its first spine bone by the pitch, and the legs, hanging
// from the hips rather than from the spine, keep the feet where they stand
// while the upper body looks up or down. Bone indexes are the order of the
// calls (the parents come first).
void AvatarSkeleton(Skeleton& s) {
  constexpr Byte R = BONE_RAGDOLL;
  constexpr Flt Leg = AvatarLeg, Arm = 0.291f;
  const Vec up(0, 1, 0), down(0, -1, 0), fwd(0, 0, 1);
  Typed(s, Hips, BoneNone, Vec(0, 0.8f, 0), up, 0.1f, BONE_UNKNOWN, 0, 0, 0);            // 0
  Typed(s, "Spine", 0, Vec(0, 0.9f, 0), up, 0.27f, BONE_SPINE, 0, 0);                     // 1
  Typed(s, "bodyU", 1, Vec(0, 1.17f, 0), up, 0.29f, BONE_SPINE, 0, 1);                    // 2
  Typed(s, "Neck", 2, Vec(0, 1.46f, 0), up, 0.12f, BONE_NECK, 0, 0, R, 0.4f);             // 3
  Typed(s, "Head", 3, Vec(0, 1.58f, 0), up, 0.22f, BONE_HEAD, 0, 0, R, 0.5f);             // 4
  Typed(s, "UpperArm_L", 2, Vec(Arm, 1.43f, 0), down, 0.3f, BONE_UPPER_ARM, -1);          // 5
  Typed(s, "Forearm_L", 5, Vec(Arm, 1.13f, 0), down, 0.28f, BONE_LOWER_ARM, -1);          // 6
  Typed(s, "Hand_L", 6, Vec(Arm, 0.85f, 0), down, 0.1f, BONE_HAND, -1, 0, R, 0.4f);       // 7
  Typed(s, "UpperArm_R", 2, Vec(-Arm, 1.43f, 0), down, 0.3f, BONE_UPPER_ARM, 0);          // 8
  Typed(s, "Forearm_R", 8, Vec(-Arm, 1.13f, 0), down, 0.28f, BONE_LOWER_ARM, 0);          // 9
  Typed(s, "Hand_R", 9, Vec(-Arm, 0.85f, 0), down, 0.1f, BONE_HAND, 0, 0, R, 0.4f);       // 10
  Typed(s, "UpperLeg_L", 0, Vec(Leg, 0.9f, 0), down, 0.45f, BONE_UPPER_LEG, -1);          // 11
  Typed(s, "LowerLeg_L", 11, Vec(Leg, 0.45f, 0), down, 0.37f, BONE_LOWER_LEG, -1);        // 12
  Typed(s, "Foot_L", 12, Vec(Leg, 0.08f, 0), fwd, 0.15f, BONE_FOOT, -1, 0, R, 0.4f);      // 13
  Typed(s, "Toe_L", 13, Vec(Leg, 0.08f, 0.15f), fwd, 0.05f, BONE_TOE, -1, 0, 0);          // 14
  Typed(s, "UpperLeg_R", 0, Vec(-Leg, 0.9f, 0), down, 0.45f, BONE_UPPER_LEG, 0);          // 15
  Typed(s, "LowerLeg_R", 15, Vec(-Leg, 0.45f, 0), down, 0.37f, BONE_LOWER_LEG, 0);        // 16
  Typed(s, "Foot_R", 16, Vec(-Leg, 0.08f, 0), fwd, 0.15f, BONE_FOOT, 0, 0, R, 0.4f);      // 17
  Typed(s, "Toe_R", 17, Vec(-Leg, 0.08f, 0.15f), fwd, 0.05f, BONE_TOE, 0, 0, 0);          // 18
  AddPoint(s, "head", 4, Vec(0, 1.8f, 0), fwd);
  AddPoint(s, "shootpoint", 4, Vec(0, 1.75f, 0.1f), fwd);
}

// The figure without its staff, each piece bound to the bone that moves it
// (a bone's matrix is its index + 1, after the body's 0): an arm to its
// upper arm, a hand to its hand, the neck and head to theirs; the body's
// bottom (below the spine's start) to the hips, which the pitch leaves on
// the legs, its middle to the spine and its upper half to "bodyU", so that
// a bow bends it. The legs are the figure's, cut at the knee so that a
// crouch can bend them: the thigh goes with the upper leg, the shin with
// the lower leg but its sole with the foot, which a crouch keeps flat on
// the ground, and a ball the legs' width at the knee fills the bend. The body is one colour,
// the player's: the pieces drop the texture coordinates they have in the
// characters' picture, so no material's picture shades them (the
// avatar-creation preview draws the body with the characters' material,
// whose shirt would darken a red to maroon).
Bool BodyMesh(Skeleton& skel, Memc<Byte>& out) {
  MeshBase pieces[FigurePieceCount];
  FigurePieces(pieces);
  for (MeshBase& piece : pieces) piece.scaleMove(Vec(FigureScale), Vec(0));
  // The legs, each a thigh, a shin and a knee, left then right.
  MeshBase legs[2][3];
  Box leg;
  Int shin = skel.findBoneIndex("LowerLeg_L");
  if (shin < 0 || !pieces[PieceLegL].getBox(leg)) return false;
  const Flt knee = skel.bones[shin].orn.pos.y, top = leg.max.y, radius = (leg.max.x - leg.min.x) / 2;
  for (Int side = 0; side < 2; side++) {
    const Flt x = side ? -AvatarLeg : AvatarLeg;
    legs[side][0].createTube(Tube(radius, top - knee, Vec(x, (top + knee) / 2, 0), Vec(0, 1, 0)), COMP_NORMAL);
    legs[side][1].createTube(Tube(radius, knee, Vec(x, knee / 2, 0), Vec(0, 1, 0)), COMP_NORMAL);
    legs[side][2].createBall(Ball(radius, Vec(x, knee, 0)), COMP_NORMAL);
  }
  // Each piece: the bone of its vertexes, and up to two bones above it,
  // each taking those above the start of the bone named by from (none: its
  // own start).
  struct Above {
    CChar8 *bone = nullptr, *from = nullptr;
  };
  struct Binding {
    MeshBase& piece;
    CChar8* bone;
    Above above[2];
  };
  const Binding bindings[] = {{legs[1][0], "UpperLeg_R", {}},
                              {legs[1][1], "Foot_R", {{"LowerLeg_R", "Foot_R"}}},
                              {legs[1][2], "LowerLeg_R", {}},
                              {legs[0][0], "UpperLeg_L", {}},
                              {legs[0][1], "Foot_L", {{"LowerLeg_L", "Foot_L"}}},
                              {legs[0][2], "LowerLeg_L", {}},
                              {pieces[PieceBody], Hips, {{"Spine"}, {"bodyU"}}},
                              {pieces[PieceArmR], "UpperArm_R", {}},
                              {pieces[PieceArmL], "UpperArm_L", {}},
                              {pieces[PieceHandR], "Hand_R", {}},
                              {pieces[PieceHandL], "Hand_L", {}},
                              {pieces[PieceNeck], "Neck", {}},
                              {pieces[PieceHead], "Head", {}}};
  const MeshBase* bound[sizeof(bindings) / sizeof(bindings[0])] = {};
  Int n = 0;
  for (const Binding& b : bindings) {
    MeshBase& piece = b.piece;
    piece.exclude(COMP_TEXCOORD0);
    Int bones[3] = {skel.findBoneIndex(b.bone), -1, -1}, count = 1;
    Flt above[3] = {};
    if (bones[0] < 0) return false;
    for (const Above& a : b.above) {
      if (!a.bone) break;
      Int bone = skel.findBoneIndex(a.bone), from = a.from ? skel.findBoneIndex(a.from) : bone;
      if (bone < 0 || from < 0) return false;
      bones[count] = bone;
      above[count++] = skel.bones[from].orn.pos.y;
    }
    piece.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
    for (Int i = 0; i < piece.vtx.elms(); i++) {
      Int k = 0;
      for (Int j = 1; j < count; j++)
        if (piece.vtx.pos[i].y > above[j]) k = j;
      piece.vtx.bone[i] = ByteVec4(Byte(bones[k] + 1), 0, 0, 0);
      piece.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
    }
    bound[n++] = &piece;
  }
  Mesh mesh;
  mesh.create(1);
  mesh.parts[0].base.create(bound, n);
  std::snprintf(mesh.parts[0].name, sizeof(mesh.parts[0].name), "%s", "body");
  mesh.skeleton(&skel);
  mesh.setBox();
  File f;
  f.writeMem();
  if (!MeshBuffers(mesh) || !mesh.save(f, nullptr)) return false;
  out = FileBytes(f);
  return true;
}

/******************************************************************************/
// Animations
//
// An orientation key is the bone's whole orientation in its parent's rest
// frame, not a change of it: each key here is the bone's rest orientation
// turned about the body's axes (x: a positive turn sends a hanging limb
// back and bends the body forward; z: a positive turn swings a hanging limb
// to the avatar's left, +x; y: a positive turn looks left).

Orient Turned(const Skeleton& s, Int bone, const Matrix3& turn) {
  const SkelBone& b = s.bones[bone];
  Orient o(b.orn.dir * turn, b.orn.perp * turn);
  if (b.parent != BoneNone) {
    Matrix3 back;
    Matrix3(s.bones[b.parent].orn).inverse(back, true);
    o.dir *= back;
    o.perp *= back;
  }
  return o;
}

Matrix3 About(Int axis, Flt angle) {
  Matrix3 m;
  if (axis == 0) m.setRotateX(angle);
  else if (axis == 1) m.setRotateY(angle);
  else m.setRotateZ(angle);
  return m;
}

enum : Int { X, Y, Z };

// A bone swinging about one of the body's axes: angle = rest + amplitude *
// sin(2 pi (t / length + phase)).
struct Swing {
  CChar8* bone;
  Int axis;
  Flt rest, amplitude, phase;
};

// The bones the crouch bends that no swing of the standing layers moves.
// The layers hold them at rest: a pose blends each bone over the layers
// that move it, so a bone that only the crouch moved would take the whole
// crouch at any weight of it (the knees bent at the first touch of the key).
constexpr CChar8* CrouchOnly[] = {"Spine", "bodyU", "Neck", "Head", "LowerLeg_L", "LowerLeg_R", "Foot_L", "Foot_R"};

// A looping cycle of swings over length seconds, eight keys a cycle; the
// hips bob up by lift twice a cycle when asked; steps, when asked, at a
// quarter and three quarters; the crouch's own bones held at rest when asked.
Memc<Byte> Loop(const Skeleton& s, Flt length, std::initializer_list<Swing> swings, Bool steps, Flt lift = 0,
                Bool hold = false) {
  Animation a;
  a.length = length;
  a.flags = ANIM_LOOP;
  constexpr Int Keys = 8;
  for (CChar8* name : CrouchOnly) {
    Int bone = hold ? s.findBoneIndex(name) : -1;
    if (bone < 0) continue;
    AddKey(AddAnimBone(a, name).keys.orns, 0, Turned(s, bone, Matrix3().identity()));
  }
  for (const Swing& w : swings) {
    Int bone = s.findBoneIndex(w.bone);
    if (bone < 0) continue;
    AnimBone& b = AddAnimBone(a, w.bone);
    for (Int k = 0; k <= Keys; k++) {
      Flt angle = w.rest + w.amplitude * std::sin(6.2831853f * (Flt(k) / Keys + w.phase));
      AddKey(b.keys.orns, length * k / Keys, Turned(s, bone, About(w.axis, angle)));
    }
  }
  if (lift) {
    AnimBone& root = AddAnimBone(a, Hips);
    for (Int k = 0; k <= 4; k++) AddKey(root.keys.poss, length * k / 4, Vec(0, k % 2 ? lift : 0, 0));
  }
  if (steps) {
    AddEvent(a, "step", length * 0.25f);
    AddEvent(a, "step", length * 0.75f);
  }
  return AnimFile(a);
}

// The legs and arms swinging by amplitude, each arm against its leg, the
// rest of what the crouch bends held at rest.
Memc<Byte> Stride(const Skeleton& s, Flt length, Flt amplitude, Bool steps, Flt lift = 0) {
  return Loop(s, length,
              {{"UpperLeg_L", X, 0, amplitude, 0}, {"UpperLeg_R", X, 0, -amplitude, 0},
               {"UpperArm_L", X, 0, -amplitude, 0}, {"UpperArm_R", X, 0, amplitude, 0}},
              steps, lift, true);
}

// A gesture played once: each bone turned about its axis through the
// angles given, evenly over length seconds.
struct Move {
  CChar8* bone;
  Int axis;
  std::initializer_list<Flt> angles;
};
Memc<Byte> Gesture(const Skeleton& s, Flt length, std::initializer_list<Move> moves) {
  Animation a;
  a.length = length;
  for (const Move& m : moves) {
    Int bone = s.findBoneIndex(m.bone);
    if (bone < 0) continue;
    AnimBone& b = AddAnimBone(a, m.bone);
    Int k = 0, last = Int(m.angles.size()) - 1;
    for (Flt angle : m.angles) AddKey(b.keys.orns, length * Flt(k++) / Flt(Max(last, 1)), Turned(s, bone, About(m.axis, angle)));
  }
  return AnimFile(a);
}

Memc<Byte> LocomotionAnim(const Skeleton& s, Int i) {
  using namespace assetIds;
  switch (i) {
    case animRun: return Stride(s, 0.6f, 0.8f, true);
    case animWalk: return Stride(s, 1.0f, 0.4f, true);
    case animStrafeLeft:
    case animStrafeRight: return Stride(s, 0.8f, 0.3f, false);
    case animStand: return Stride(s, 4.0f, 0.02f, false);
    case animFidget: return Stride(s, 3.0f, 0.15f, false);
    case animSwim: return Stride(s, 2.0f, 1.0f, false);
    default: return Stride(s, 1.0f, 0.2f * Flt(i - animAir0 + 1), false, 0.05f);  // the air variants
  }
}

// The emotes by animation (avatar_character.h): a wave of the right arm
// held up, a fist shaken forward, a shake of the head, a bow, a nod, both
// arms raised.
Memc<Byte> EmoteAnim(const Skeleton& s, Int i) {
  const Flt up = 2.6f;
  switch (i) {
    case 0: return Gesture(s, 1.5f, {{"UpperArm_R", Z, {0, -up, -up - 0.35f, -up + 0.35f, -up - 0.35f, -up + 0.35f, -up, 0}}});
    case 1: return Gesture(s, 1.5f, {{"UpperArm_L", X, {0, -1.5f, -1.2f, -1.6f, -1.2f, -1.6f, -1.5f, 0}}});
    case 2: return Gesture(s, 1.5f, {{"Head", Y, {0, 0.5f, -0.5f, 0.5f, -0.5f, 0}}});
    case 3: return Gesture(s, 1.5f, {{"bodyU", X, {0, 0.8f, 0.8f, 0}}, {"Head", X, {0, 0.3f, 0.3f, 0}}});
    case 4: return Gesture(s, 1.5f, {{"Head", X, {0, 0.35f, -0.1f, 0.35f, -0.1f, 0}}});
    default:
      return Gesture(s, 1.5f, {{"UpperArm_L", Z, {0, up, up - 0.3f, up, up - 0.3f, up, 0}},
                               {"UpperArm_R", Z, {0, -up, -up + 0.3f, -up, -up + 0.3f, -up, 0}}});
  }
}

// Five dances, each a loop of its own: arms pumped up at the sides, a twist
// with the arms held forward, a march, a sway with the arms overhead, and
// punches up by turns while bouncing.
Memc<Byte> DanceAnim(const Skeleton& s, Int i) {
  switch (i) {
    case 0: return Loop(s, 0.8f, {{"UpperArm_L", Z, 1.4f, 1.0f, 0}, {"UpperArm_R", Z, -1.4f, -1.0f, 0}}, false, 0.08f);
    case 1:
      return Loop(s, 1.0f,
                  {{"bodyU", Y, 0, 0.5f, 0}, {"UpperArm_L", X, -1.3f, 0.2f, 0}, {"UpperArm_R", X, -1.3f, -0.2f, 0},
                   {"UpperLeg_L", Z, 0.15f, 0.1f, 0}, {"UpperLeg_R", Z, -0.15f, 0.1f, 0}},
                  false, 0.05f);
    case 2: return Stride(s, 1.2f, 0.7f, false, 0.1f);
    case 3:
      return Loop(s, 1.4f,
                  {{"Spine", Z, 0, 0.15f, 0}, {"Head", Z, 0, -0.25f, 0}, {"UpperArm_L", Z, 2.7f, 0.3f, 0},
                   {"UpperArm_R", Z, -2.7f, 0.3f, 0}},
                  false);
    default:
      return Loop(s, 1.6f,
                  {{"UpperArm_L", Z, 1.8f, 1.0f, 0}, {"UpperArm_R", Z, -1.8f, 1.0f, 0}, {"bodyU", Z, 0, 0.12f, 0}},
                  false, 0.15f);
  }
}

/******************************************************************************/
// The crouch
//
// A crouch is set by where the body goes rather than by angles: the hips
// lowered and drawn back, the back bending forward by turns up the spine,
// the head raised again to look ahead, the arms hanging a little forward,
// and each ankle where the step puts it. Each leg then reaches its ankle
// with the knee ahead and a little out (a thigh and a shin of the
// skeleton's lengths), and the foot stays flat. Still, the ankles stand
// where they stand at rest, so the character's crouch, which holds the
// feet where the standing pose has them, does not slide the body.
//
// The moving cycles are timed for the character's cycle clock, which runs
// at a sixth of the ground speed at full run, while crouched it moves at a
// third of that speed: the body passes 6 / 3 = 2 units a unit of cycle
// time, and a planted foot goes back under it at just that rate.

constexpr Flt CrouchDrop = 0.45f, CrouchBack = 0.1f;  // the hips: down and back
constexpr Flt CrouchTravel = 2;                       // units the body passes a unit of cycle time

// One frame of a crouch, in the avatar's frame at rest (facing +z, its left
// on +x). Leans are turns about x in that frame, not under the parent's:
// the back's, neck's and head's from upright, forward positive; the arms'
// from hanging, forward negative.
struct Crouching {
  Vec hips{0, -CrouchDrop, -CrouchBack};
  Flt spine = 0.35f, chest = 0.7f, neck = 0.4f, head = 0.1f;
  Flt armL = -0.35f, armR = -0.35f;
  Vec ankle[2];  // left, right
};

// The turn that brings direction from onto to (both of length 1).
Matrix3 Arc(const Vec& from, const Vec& to) {
  Vec axis = Cross(from, to);
  Flt sin = axis.normalize(), cos = Dot(from, to);
  Matrix3 m;
  if (sin < 1e-6f) return m.identity();
  return m.setRotate(axis, std::atan2(sin, cos));
}

Vec Unit(Vec v) {
  v.normalize();
  return v;
}

// Where a knee goes for a thigh and a shin of those lengths reaching from
// hip to ankle, bent toward side (as far as the leg reaches).
Vec Knee(const Vec& hip, const Vec& ankle, Flt thigh, Flt shin, const Vec& side) {
  Vec d = ankle - hip;
  Flt reach = Mid(d.normalize(), std::fabs(thigh - shin) + 0.001f, thigh + shin - 0.001f);
  Flt along = (thigh * thigh - shin * shin + reach * reach) / (2 * reach);
  return hip + d * along + Unit(side - d * Dot(side, d)) * std::sqrt(Max(0.0f, thigh * thigh - along * along));
}

// The legs' bones, left then right.
constexpr CChar8* Legs[2][3] = {{"UpperLeg_L", "LowerLeg_L", "Foot_L"}, {"UpperLeg_R", "LowerLeg_R", "Foot_R"}};

// Where a foot's bone stands in the skeleton's rest pose (0 for a
// skeleton without it), side 0 the left.
Vec AnkleAtRest(const Skeleton& s, Int side) {
  Int foot = s.findBoneIndex(Legs[side][2]);
  return foot < 0 ? Vec(0) : s.bones[foot].orn.pos;
}

// Where the frame turns a bone that starts at start (in the avatar's
// frame); false for a bone the crouch leaves to its parent.
Bool CrouchTurn(const Skeleton& s, const Crouching& c, const SkelBone& b, const Vec& start, Matrix3& to) {
  const struct {
    CChar8* bone;
    Flt angle;
  } leans[] = {{Hips, 0},  // upright: the hips carry the drop, the spine leans
               {"Spine", c.spine}, {"bodyU", c.chest},      {"Neck", c.neck},
               {"Head", c.head},   {"UpperArm_L", c.armL}, {"UpperArm_R", c.armR}};
  for (const auto& l : leans)
    if (!Compare(b.name, l.bone)) {
      to.setRotateX(l.angle);
      return true;
    }
  for (Int side = 0; side < 2; side++) {
    const Int thigh = s.findBoneIndex(Legs[side][0]), shin = s.findBoneIndex(Legs[side][1]),
              foot = s.findBoneIndex(Legs[side][2]);
    if (thigh < 0 || shin < 0 || foot < 0) continue;
    const Vec &hip = s.bones[thigh].orn.pos, &knee = s.bones[shin].orn.pos, &ankle = s.bones[foot].orn.pos;
    const Vec& target = c.ankle[side];
    if (&b == &s.bones[thigh]) {
      Vec bent = Knee(start, target, Dist(hip, knee), Dist(knee, ankle), Vec(side ? -0.25f : 0.25f, 0, 1));
      to = Arc(b.orn.dir, Unit(bent - start));
      return true;
    }
    if (&b == &s.bones[shin]) {
      to = Arc(b.orn.dir, Unit(target - start));
      return true;
    }
    if (&b == &s.bones[foot]) {
      to.identity();  // flat
      return true;
    }
  }
  return false;
}

// A frame's keys: each bone the crouch moves with its turn under its
// parent's, as Turned takes it. The bones are walked in the skeleton's
// order (parents first), each carried by its parent as the pose carries
// it, so that a thigh reaches from where the hips went.
std::vector<std::pair<Int, Matrix3>> CrouchKeys(const Skeleton& s, const Crouching& c) {
  const Int n = s.bones.elms();
  std::vector<Matrix> world(static_cast<size_t>(n));  // each bone's rest frame to where it goes
  std::vector<std::pair<Int, Matrix3>> keys;
  for (Int i = 0; i < n; i++) {
    const SkelBone& b = s.bones[i];
    const Bool root = b.parent == BoneNone;
    Matrix3 above;
    if (root) above.identity();
    else above = Matrix3(world[b.parent]);
    const Vec start = root ? b.orn.pos + c.hips : b.orn.pos * world[b.parent];
    Matrix3 to, local;
    if (CrouchTurn(s, c, b, start, to)) {
      Matrix3 back;
      above.inverse(back, true);
      to.mul(back, local);  // to = local, then the parent's
      keys.push_back({i, local});
    } else {
      local.identity();
    }
    Matrix m(local, b.orn.pos - b.orn.pos * local);
    if (root) {
      m.pos += c.hips;
      world[size_t(i)] = m;
    } else {
      m.mul(world[b.parent], world[size_t(i)]);
    }
  }
  return keys;
}

// A looping animation of frames evenly over length (one frame: a still
// pose), with "step" events at the fractions of the cycle given.
Memc<Byte> CrouchAnimation(const Skeleton& s, Flt length, const std::vector<Crouching>& frames,
                           std::initializer_list<Flt> steps = {}) {
  Animation a;
  a.length = length;
  a.flags = ANIM_LOOP;
  std::vector<std::vector<std::pair<Int, Matrix3>>> keys;
  for (const Crouching& c : frames) keys.push_back(CrouchKeys(s, c));
  const size_t count = frames.size();
  auto at = [&](size_t f) { return length * Flt(f) / Flt(count); };
  for (size_t k = 0; k < keys[0].size(); k++) {
    const Int bone = keys[0][k].first;
    AnimBone& b = AddAnimBone(a, s.bones[bone].name);
    for (size_t f = 0; f <= count; f++)  // the last key repeats the first: the loop closes
      AddKey(b.keys.orns, at(f), Turned(s, bone, keys[f % count][k].second));
    if (s.bones[bone].parent == BoneNone)
      for (size_t f = 0; f <= count; f++) AddKey(b.keys.poss, at(f), frames[f % count].hips);
  }
  for (Flt t : steps) AddEvent(a, "step", t * length);
  return AnimFile(a);
}

// Where a foot is, along the way the body goes, over a cycle in which it
// lifts off at lift and is in the air for a fraction swing of the cycle:
// planted, it goes back under the body as fast as the body passes (travel a
// cycle); in the air it comes forward again, easing in and out. Centred on
// where it stands. The second value is its height above the ground.
Vec2 Step(Flt u, Flt lift, Flt swing, Flt travel, Flt height) {
  Flt w = u - lift;
  w -= std::floor(w);
  Flt from = -travel * (1 - swing) / 2;
  if (w >= swing) return Vec2(from + travel * (1 - w), 0);
  Flt x = w / swing;
  return Vec2(from + travel * ((1 - std::cos(PI * x)) / 2 - w), height * std::sin(PI * x));
}

// The crouch, held: the ankles where they stand at rest.
Memc<Byte> CrouchStill(const Skeleton& s) {
  Crouching c;
  for (Int side = 0; side < 2; side++) {
    c.ankle[side] = AnkleAtRest(s, side);
  }
  return CrouchAnimation(s, 1, {c});
}

// Walking crouched: a cycle of 0.5 (cycle time), each foot planted for 0.6
// of it and stepping 0.1 high, the left landing at a quarter and the right
// at three quarters (the "step" events), the arms swinging against the legs.
Memc<Byte> CrouchForward(const Skeleton& s) {
  constexpr Flt Length = 0.5f, Swing = 0.4f, Lift = 0.1f;
  constexpr Int Frames = 24;
  std::vector<Crouching> frames(Frames);
  for (Int f = 0; f < Frames; f++) {
    Crouching& c = frames[size_t(f)];
    const Flt u = Flt(f) / Frames;
    for (Int side = 0; side < 2; side++) {
      const Vec rest = AnkleAtRest(s, side);
      Vec2 step = Step(u, (side ? 0.75f : 0.25f) - Swing, Swing, CrouchTravel * Length, Lift);
      c.ankle[side] = rest + Vec(0, step.y, step.x);
      (side ? c.armR : c.armL) += 0.6f * step.x;  // forward while the foot is back
    }
  }
  return CrouchAnimation(s, Length, frames, {0.25f, 0.75f});
}

// Crouching sideways, toward -x (dir -1), the way the character's strafe to
// the left carries the body, or toward +x (dir 1), to the right: the leading
// foot steps out, then the trailing one follows it, each in the air for a
// quarter of a 0.35 cycle, both planted for its second half. The feet stand
// wider than at rest, so that the trailing foot closing in never reaches
// the leading one.
Memc<Byte> CrouchSideways(const Skeleton& s, Int dir) {
  constexpr Flt Length = 0.35f, Swing = 0.25f, Lift = 0.1f, Wide = 0.18f;
  constexpr Int Frames = 24;
  std::vector<Crouching> frames(Frames);
  for (Int f = 0; f < Frames; f++) {
    Crouching& c = frames[size_t(f)];
    const Flt u = Flt(f) / Frames;
    for (Int side = 0; side < 2; side++) {
      const Vec rest = AnkleAtRest(s, side);
      const Bool leading = (side == 0) == (dir > 0);  // the left bones stand on +x
      Vec2 step = Step(u, leading ? 0 : Swing, Swing, CrouchTravel * Length, Lift);
      c.ankle[side] = Vec((side ? -Wide : Wide) + Flt(dir) * step.x, rest.y + step.y, rest.z);
    }
  }
  return CrouchAnimation(s, Length, frames, {Swing, 2 * Swing});
}

/******************************************************************************/
// Sounds

constexpr Int Rate = 22050;

// A burst of noise through a one-pole low pass of the given brightness,
// falling away over seconds.
std::vector<Short> Burst(UInt seed, Flt seconds, Flt brightness, Flt level) {
  Int n = Int(Rate * seconds);
  std::vector<Short> pcm(static_cast<size_t>(n));
  Flt y = 0;
  for (Int i = 0; i < n; i++) {
    seed = seed * 1664525 + 1013904223;
    Flt white = Flt(seed >> 8) / Flt(1 << 23) - 1;
    y += (white - y) * brightness;
    Flt t = Flt(i) / n, envelope = std::min(1.0f, t * 40) * (1 - t) * (1 - t);
    pcm[size_t(i)] = Short(std::lround(std::clamp(y * envelope * level, -1.0f, 1.0f) * 32767));
  }
  return pcm;
}

// By the sound's group (avatar_character.h): footsteps short, splashes long.
std::vector<Short> AvatarSound(Int i) {
  static constexpr Int Firsts[9] = {0, 8, 15, 20, 25, 30, 34, 38, 44};
  Int group = 0;
  while (group < 8 && i >= Firsts[group + 1]) group++;
  UInt seed = 0xA5A5 + UInt(i) * 7919;
  Flt variant = 0.9f + 0.05f * Flt(i - Firsts[group]);
  if (group >= 7) return Burst(seed, (group == 7 ? 0.7f : 0.5f) * variant, 0.5f, 0.8f);  // entering, leaving water
  static constexpr Flt Brightness[7] = {0.15f, 0.35f, 0.6f, 0.08f, 0.25f, 0.45f, 0.05f};
  return Burst(seed, 0.12f * variant, Brightness[group], 1.5f);
}

/******************************************************************************/
// Pictures, templates, the route

// The local player's template, which the peers' bodies share: the body, its
// type, and the animations the character's layers take by name. The avatar
// plays its own locomotion; the template names the crouch, still, forward,
// left and right, and the stand that the crouch's held feet are measured
// against. Parameters are stored in the order of their names, as the
// template's lookup searches them.
constexpr Int CrouchAnims = 4;
UID CrouchAnim(Int i) { return assetIds::numbered("avatar/crouch", i); }

Memc<Byte> PlayerTemplate() {
  using namespace assetIds;
  OldTemplate t;
  t.version = 6;
  t.flags = Object::OwnMesh | Object::OwnType;
  t.mesh = playerMesh.asFileName();
  t.type = objPlayerType;
  t.type_name = "OBJ_PLAYER";
  t.params = {IdParam(u"anim crouch", CrouchAnim(0)), IdParam(u"anim crouch forward", CrouchAnim(1)),
              IdParam(u"anim crouch left", CrouchAnim(2)), IdParam(u"anim crouch right", CrouchAnim(3)),
              IdParam(u"anim stand", avatarLocomotion(animStand))};
  t.param_enums.resize(t.params.size());
  File f;
  f.writeMem();
  f.put("OBJ", 4);
  SaveOldTemplate(f, t);
  return FileBytes(f);
}

// A tattoo: rings and rays of the tattoo's own pattern, ink on clear.
Picture TattooPicture(Int n) {
  const Int size = 64;
  Picture p(size, size, Color(0, 0, 0, 0));
  for (Int y = 0; y < size; y++)
    for (Int x = 0; x < size; x++) {
      Flt dx = Flt(x) - size / 2 + 0.5f, dy = Flt(y) - size / 2 + 0.5f, r = std::sqrt(dx * dx + dy * dy);
      Flt a = std::atan2(dy, dx);
      Bool ring = std::fmod(r, Flt(4 + n)) < 2 && r < size / 2 - 2;
      Bool ray = std::fabs(std::sin(a * Flt(n + 2))) > 0.97f && r < size / 2 - 2;
      if (ring || ray) p.at(x, y) = Color(20, 20, 60, 255);
    }
  return p;
}

// Particles from a point: count, radius, life and rising speed, in the
// order of their names, as the template's lookup searches them.
Memc<Byte> ParticlesTemplate(Int elements, Flt radius, Flt life, Flt rise, Flt spread) {
  OldTemplate t;
  t.version = 6;
  t.params = {IntParam(u"Elements", elements),     RealParam(u"Initial Velocity Y", rise),
              RealParam(u"Life", life),            RealParam(u"Life Random", life / 3),
              RealParam(u"Radius", radius),        RealParam(u"Random Velocity", spread),
              IntParam(u"Source Shape", 1)};
  t.param_enums.resize(t.params.size());
  File f;
  f.writeMem();
  f.put("OBJ", 4);
  SaveOldTemplate(f, t);
  return FileBytes(f);
}

// A beam's material: a blended colour whose alpha the arrival sets.
Memc<Byte> BeamMaterial(const Vec4& color) {
  MaterialSource m;
  m.color = color;
  m.glow = 1;
  m.technique = 5;  // blended
  return MaterialFile(m);
}

// A square round the world's spawn point, walked round and round.
Memc<Byte> DemoRouteFile() {
  Waypoint path;
  const Vec s = WorldSpawn;
  const Vec corners[4] = {{s.x - 12, s.y, s.z - 12}, {s.x + 12, s.y, s.z - 12}, {s.x + 12, s.y, s.z + 12},
                          {s.x - 12, s.y, s.z + 12}};
  for (const Vec& c : corners) path.add(c);
  path.loopMode = 1;
  File f;
  f.writeMem();
  SaveWaypoint(f, path);
  return FileBytes(f);
}

} // namespace

Bool AddAvatarContent(PakWriter& pak, Str8& error) {
  using namespace assetIds;
  Skeleton skel;
  AvatarSkeleton(skel);
  Memc<Byte> skel_file = SkelFile(skel), body;
  StagedAssets staged;
  if (!staged.add(avatarSkeleton, skel_file, error)) return false;
  Skeleton* loaded = Skeletons.require(avatarSkeleton.asFileName()());
  if (!loaded || !BodyMesh(*loaded, body)) {
    error = "Can't write the avatar's body";
    return false;
  }
  MaterialSource m;
  m.specular = 0.3f;
  if (!AddEntry(pak, IdPath(avatarSkeleton), skel_file, error) || !AddEntry(pak, IdPath(playerMesh), body, error) ||
      !AddEntry(pak, IdPath(playerTemplate), PlayerTemplate(), error) ||
      !AddEntry(pak, IdPath(avatarMaterial), MaterialFile(m), error) ||
      !AddEntry(pak, IdPath(avatarBubbles), ParticlesTemplate(12, 0.03f, 1.5f, 0.8f, 0.1f), error) ||
      !AddEntry(pak, IdPath(arrivalParticles), ParticlesTemplate(40, 0.05f, 1.0f, 1.5f, 0.5f), error) ||
      !AddEntry(pak, IdPath(beamMaterialInner), BeamMaterial(Vec4(0.8f, 0.9f, 1, 0.5f)), error) ||
      !AddEntry(pak, IdPath(beamMaterialOuter), BeamMaterial(Vec4(0.4f, 0.6f, 1, 0.5f)), error) ||
      !AddEntry(pak, IdPath(avatarNameStyle), TextStyleBytes(TextStyleParams(), Str(u"Gui/Default.font"), 4), error))
    return false;
  for (Int i = 0; i < avatarLocomotionAnims; i++)
    if (!AddEntry(pak, IdPath(avatarLocomotion(i)), LocomotionAnim(skel, i), error)) return false;
  const Memc<Byte> crouches[CrouchAnims] = {CrouchStill(skel), CrouchForward(skel), CrouchSideways(skel, -1),
                                             CrouchSideways(skel, 1)};
  for (Int i = 0; i < CrouchAnims; i++)
    if (!AddEntry(pak, IdPath(CrouchAnim(i)), crouches[i], error)) return false;
  for (Int i = 0; i < avatarEmoteAnims; i++)
    if (!AddEntry(pak, IdPath(avatarEmote(i)), EmoteAnim(skel, i), error)) return false;
  for (Int i = 0; i < avatarDances; i++)
    if (!AddEntry(pak, IdPath(avatarDance(i)), DanceAnim(skel, i), error)) return false;
  for (Int i = 0; i < avatarSounds; i++) {
    std::vector<Byte> ogg = EncodeVorbis(AvatarSound(i), 1, Rate);
    if (ogg.empty()) {
      error = "Can't encode an avatar sound";
      return false;
    }
    if (!AddEntry(pak, IdPath(avatarSound(i)), ogg.data(), Int(ogg.size()), error)) return false;
  }
  for (Int i = 1; i <= avatarTattoos; i++)
    if (!AddPicture(pak, avatarTattoo(i), TattooPicture(i), error)) return false;
  std::string waypoints = Str8(WorldName())() + std::string("/Waypoint/");
  Bool ok = AddEntry(pak, Str8((waypoints + IdPath(demoRoute)()).c_str()), DemoRouteFile(), error);
  Skeletons.del();  // the staged skeleton goes with the staging folder
  return ok;
}

} // namespace ZR::ContentTool
