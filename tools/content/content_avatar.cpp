// The avatars' content: a standing skeleton of typed bones (the bone
// "bodyU" that the pitch bends, the points "head" and "shootpoint"), the
// body (the characters' figure, its limbs bound to the skeleton's bones)
// under the local player's template, the body material, the locomotion,
// emote and dance animations that swing those limbs (the run and walk
// cycles carry "step" events, two a cycle), the 48 footstep and splash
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
constexpr Flt FigureScale = 1.8f / 1.73f, FigureLeg = 0.1f * FigureScale, AvatarLeg = 0.075f;

// Standing on its origin, 1.8 tall, facing +z, its left on +x, its joints
// where the figure's limbs meet its body: the legs hang from the hips, the
// arms from the shoulders. Bone indexes are the order of the calls (the
// parents come first).
void AvatarSkeleton(Skeleton& s) {
  constexpr Byte R = BONE_RAGDOLL;
  constexpr Flt Leg = AvatarLeg, Arm = 0.291f;
  const Vec up(0, 1, 0), down(0, -1, 0), fwd(0, 0, 1);
  Typed(s, "Spine", BoneNone, Vec(0, 0.9f, 0), up, 0.27f, BONE_SPINE, 0, 0);                // 0
  Typed(s, "bodyU", 0, Vec(0, 1.17f, 0), up, 0.29f, BONE_SPINE, 0, 1);                      // 1
  Typed(s, "Neck", 1, Vec(0, 1.46f, 0), up, 0.12f, BONE_NECK, 0, 0, R, 0.4f);               // 2
  Typed(s, "Head", 2, Vec(0, 1.58f, 0), up, 0.22f, BONE_HEAD, 0, 0, R, 0.5f);               // 3
  Typed(s, "UpperArm_L", 1, Vec(Arm, 1.43f, 0), down, 0.3f, BONE_UPPER_ARM, -1);            // 4
  Typed(s, "Forearm_L", 4, Vec(Arm, 1.13f, 0), down, 0.28f, BONE_LOWER_ARM, -1);            // 5
  Typed(s, "Hand_L", 5, Vec(Arm, 0.85f, 0), down, 0.1f, BONE_HAND, -1, 0, R, 0.4f);         // 6
  Typed(s, "UpperArm_R", 1, Vec(-Arm, 1.43f, 0), down, 0.3f, BONE_UPPER_ARM, 0);            // 7
  Typed(s, "Forearm_R", 7, Vec(-Arm, 1.13f, 0), down, 0.28f, BONE_LOWER_ARM, 0);            // 8
  Typed(s, "Hand_R", 8, Vec(-Arm, 0.85f, 0), down, 0.1f, BONE_HAND, 0, 0, R, 0.4f);         // 9
  Typed(s, "UpperLeg_L", 0, Vec(Leg, 0.9f, 0), down, 0.45f, BONE_UPPER_LEG, -1);            // 10
  Typed(s, "LowerLeg_L", 10, Vec(Leg, 0.45f, 0), down, 0.37f, BONE_LOWER_LEG, -1);          // 11
  Typed(s, "Foot_L", 11, Vec(Leg, 0.08f, 0), fwd, 0.15f, BONE_FOOT, -1, 0, R, 0.4f);        // 12
  Typed(s, "Toe_L", 12, Vec(Leg, 0.08f, 0.15f), fwd, 0.05f, BONE_TOE, -1, 0, 0);            // 13
  Typed(s, "UpperLeg_R", 0, Vec(-Leg, 0.9f, 0), down, 0.45f, BONE_UPPER_LEG, 0);            // 14
  Typed(s, "LowerLeg_R", 14, Vec(-Leg, 0.45f, 0), down, 0.37f, BONE_LOWER_LEG, 0);          // 15
  Typed(s, "Foot_R", 15, Vec(-Leg, 0.08f, 0), fwd, 0.15f, BONE_FOOT, 0, 0, R, 0.4f);        // 16
  Typed(s, "Toe_R", 16, Vec(-Leg, 0.08f, 0.15f), fwd, 0.05f, BONE_TOE, 0, 0, 0);            // 17
  AddPoint(s, "head", 3, Vec(0, 1.8f, 0), fwd);
  AddPoint(s, "shootpoint", 3, Vec(0, 1.75f, 0.1f), fwd);
}

// The figure without its staff, each piece bound to the bone that moves it
// (a bone's matrix is its index + 1, after the body's 0): a leg to its upper
// leg, an arm to its upper arm, a hand to its hand, the neck and head to
// theirs; the body's lower half to the hips and its upper half to "bodyU",
// so that a bow bends it. The body is one colour, the player's: the pieces
// drop the texture coordinates they have in the characters' picture, so no
// material's picture shades them (the avatar-creation preview draws the body
// with the characters' material, whose shirt would darken a red to maroon).
Bool BodyMesh(Skeleton& skel, Memc<Byte>& out) {
  MeshBase pieces[FigurePieceCount];
  FigurePieces(pieces);
  struct Binding {
    FigurePiece piece;
    CChar8 *bone, *upper;  // upper: the bone of the vertexes above the lower one's top
  };
  const Binding bindings[] = {{PieceLegR, "UpperLeg_R", nullptr}, {PieceLegL, "UpperLeg_L", nullptr},
                              {PieceBody, "Spine", "bodyU"},      {PieceArmR, "UpperArm_R", nullptr},
                              {PieceArmL, "UpperArm_L", nullptr}, {PieceHandR, "Hand_R", nullptr},
                              {PieceHandL, "Hand_L", nullptr},    {PieceNeck, "Neck", nullptr},
                              {PieceHead, "Head", nullptr}};
  const MeshBase* bound[FigurePieceCount] = {};
  Int n = 0;
  for (const Binding& b : bindings) {
    MeshBase& piece = pieces[b.piece];
    piece.exclude(COMP_TEXCOORD0);
    Flt inwards = b.piece == PieceLegR ? FigureLeg - AvatarLeg : b.piece == PieceLegL ? AvatarLeg - FigureLeg : 0;
    piece.scaleMove(Vec(FigureScale), Vec(inwards, 0, 0));
    Int lower = skel.findBoneIndex(b.bone), upper = b.upper ? skel.findBoneIndex(b.upper) : lower;
    if (lower < 0 || upper < 0) return false;
    Flt split = skel.bones[upper].orn.pos.y;
    piece.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
    for (Int i = 0; i < piece.vtx.elms(); i++) {
      Int bone = piece.vtx.pos[i].y > split ? upper : lower;
      piece.vtx.bone[i] = ByteVec4(Byte(bone + 1), 0, 0, 0);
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

// A looping cycle of swings over length seconds, eight keys a cycle; the
// hips bob up by lift twice a cycle when asked; steps, when asked, at a
// quarter and three quarters.
Memc<Byte> Loop(const Skeleton& s, Flt length, std::initializer_list<Swing> swings, Bool steps, Flt lift = 0) {
  Animation a;
  a.length = length;
  a.flags = ANIM_LOOP;
  constexpr Int Keys = 8;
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
    AnimBone& root = AddAnimBone(a, "Spine");
    for (Int k = 0; k <= 4; k++) AddKey(root.keys.poss, length * k / 4, Vec(0, k % 2 ? lift : 0, 0));
  }
  if (steps) {
    AddEvent(a, "step", length * 0.25f);
    AddEvent(a, "step", length * 0.75f);
  }
  return AnimFile(a);
}

// The legs and arms swinging by amplitude, each arm against its leg.
Memc<Byte> Stride(const Skeleton& s, Flt length, Flt amplitude, Bool steps, Flt lift = 0) {
  return Loop(s, length,
              {{"UpperLeg_L", X, 0, amplitude, 0}, {"UpperLeg_R", X, 0, -amplitude, 0},
               {"UpperArm_L", X, 0, -amplitude, 0}, {"UpperArm_R", X, 0, amplitude, 0}},
              steps, lift);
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
      !AddEntry(pak, IdPath(playerTemplate), TemplateFile(playerMesh, UID(), objPlayerType, "OBJ_PLAYER"), error) ||
      !AddEntry(pak, IdPath(avatarMaterial), MaterialFile(m), error) ||
      !AddEntry(pak, IdPath(avatarBubbles), ParticlesTemplate(12, 0.03f, 1.5f, 0.8f, 0.1f), error) ||
      !AddEntry(pak, IdPath(arrivalParticles), ParticlesTemplate(40, 0.05f, 1.0f, 1.5f, 0.5f), error) ||
      !AddEntry(pak, IdPath(beamMaterialInner), BeamMaterial(Vec4(0.8f, 0.9f, 1, 0.5f)), error) ||
      !AddEntry(pak, IdPath(beamMaterialOuter), BeamMaterial(Vec4(0.4f, 0.6f, 1, 0.5f)), error) ||
      !AddEntry(pak, IdPath(avatarNameStyle), TextStyleBytes(TextStyleParams(), Str(u"Gui/Default.font"), 4), error))
    return false;
  for (Int i = 0; i < avatarLocomotionAnims; i++)
    if (!AddEntry(pak, IdPath(avatarLocomotion(i)), LocomotionAnim(skel, i), error)) return false;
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
