// The avatars' content: a standing skeleton of typed bones (the bone
// "bodyU" that the pitch bends, the points "head" and "shootpoint"), the
// body mesh bound to it under the local player's template, the body
// material, the locomotion, emote and dance animations (the run and walk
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

// Standing on its origin, 1.8 tall, facing +z, its left on +x. Bone
// indexes are the order of the calls (the parents come first).
void AvatarSkeleton(Skeleton& s) {
  constexpr Byte R = BONE_RAGDOLL;
  const Vec up(0, 1, 0), down(0, -1, 0), left(1, 0, 0), right(-1, 0, 0), fwd(0, 0, 1);
  Typed(s, "Spine", BoneNone, Vec(0, 1, 0), up, 0.3f, BONE_SPINE, 0, 0);             // 0
  Typed(s, "bodyU", 0, Vec(0, 1.3f, 0), up, 0.3f, BONE_SPINE, 0, 1);                 // 1
  Typed(s, "Neck", 1, Vec(0, 1.6f, 0), up, 0.1f, BONE_NECK, 0, 0, R, 0.4f);          // 2
  Typed(s, "Head", 2, Vec(0, 1.7f, 0), up, 0.25f, BONE_HEAD, 0, 0, R, 0.5f);         // 3
  Typed(s, "UpperArm_L", 1, Vec(0.2f, 1.55f, 0), left, 0.3f, BONE_UPPER_ARM, -1);    // 4
  Typed(s, "Forearm_L", 4, Vec(0.5f, 1.55f, 0), left, 0.25f, BONE_LOWER_ARM, -1);    // 5
  Typed(s, "Hand_L", 5, Vec(0.75f, 1.55f, 0), left, 0.1f, BONE_HAND, -1, 0, R, 0.4f);  // 6
  Typed(s, "UpperArm_R", 1, Vec(-0.2f, 1.55f, 0), right, 0.3f, BONE_UPPER_ARM, 0);   // 7
  Typed(s, "Forearm_R", 7, Vec(-0.5f, 1.55f, 0), right, 0.25f, BONE_LOWER_ARM, 0);   // 8
  Typed(s, "Hand_R", 8, Vec(-0.75f, 1.55f, 0), right, 0.1f, BONE_HAND, 0, 0, R, 0.4f);  // 9
  Typed(s, "UpperLeg_L", 0, Vec(0.1f, 1, 0), down, 0.45f, BONE_UPPER_LEG, -1);       // 10
  Typed(s, "LowerLeg_L", 10, Vec(0.1f, 0.55f, 0), down, 0.45f, BONE_LOWER_LEG, -1);  // 11
  Typed(s, "Foot_L", 11, Vec(0.1f, 0.1f, 0), fwd, 0.15f, BONE_FOOT, -1, 0, R, 0.4f);   // 12
  Typed(s, "Toe_L", 12, Vec(0.1f, 0.1f, 0.15f), fwd, 0.05f, BONE_TOE, -1, 0, 0);     // 13
  Typed(s, "UpperLeg_R", 0, Vec(-0.1f, 1, 0), down, 0.45f, BONE_UPPER_LEG, 0);       // 14
  Typed(s, "LowerLeg_R", 14, Vec(-0.1f, 0.55f, 0), down, 0.45f, BONE_LOWER_LEG, 0);  // 15
  Typed(s, "Foot_R", 15, Vec(-0.1f, 0.1f, 0), fwd, 0.15f, BONE_FOOT, 0, 0, R, 0.4f);   // 16
  Typed(s, "Toe_R", 16, Vec(-0.1f, 0.1f, 0.15f), fwd, 0.05f, BONE_TOE, 0, 0, 0);     // 17
  AddPoint(s, "head", 3, Vec(0, 1.8f, 0), fwd);
  AddPoint(s, "shootpoint", 3, Vec(0, 1.75f, 0.1f), fwd);
}

// A capsule body standing on its origin, bound to the skeleton's root bone.
Bool BodyMesh(Skeleton& skel, Memc<Byte>& out) {
  const Flt r = 0.35f, h = 1.8f;
  MeshBase parts[3];
  parts[0].createTube(Tube(r, h - 2 * r, Vec(0, h / 2, 0), Vec(0, 1, 0)), COMP_NORMAL);
  parts[1].createBall(Ball(r, Vec(0, r, 0)), COMP_NORMAL);
  parts[2].createBall(Ball(r, Vec(0, h - r, 0)), COMP_NORMAL);
  Mesh mesh;
  mesh.create(1);
  MeshBase& body = mesh.parts[0].base;
  body.create(parts, 3);
  // Every vertex on the root bone (matrix 1, after the body's 0): the body
  // moves as the animations move the hips.
  body.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  for (Int i = 0; i < body.vtx.elms(); i++) {
    body.vtx.bone[i] = ByteVec4(1, 0, 0, 0);
    body.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
  }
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

// A looping swing of the limbs over length seconds: the arms and legs
// turn by amplitude about x, the left against the right; steps, when
// asked, at a quarter and three quarters.
Memc<Byte> Cycle(Flt length, Flt amplitude, Bool steps, Flt lift = 0) {
  Animation a;
  a.length = length;
  a.flags = ANIM_LOOP;
  const struct {
    CChar8* name;
    Flt sign;
  } limbs[] = {{"UpperLeg_L", 1}, {"UpperLeg_R", -1}, {"UpperArm_L", -1}, {"UpperArm_R", 1}};
  for (const auto& limb : limbs) {
    AnimBone& b = AddAnimBone(a, limb.name);
    for (Int k = 0; k <= 4; k++) {
      Flt t = length * k / 4, angle = amplitude * limb.sign * std::sin(6.2831853f * k / 4);
      Matrix3 m;
      m.setRotateX(angle);
      AddKey(b.keys.orns, t, Orient(m));
    }
  }
  if (lift) {
    AnimBone& root = AddAnimBone(a, "Spine");
    AddKey(root.keys.poss, 0, Vec(0, 0, 0));
    AddKey(root.keys.poss, length / 2, Vec(0, lift, 0));
    AddKey(root.keys.poss, length, Vec(0, 0, 0));
  }
  if (steps) {
    AddEvent(a, "step", length * 0.25f);
    AddEvent(a, "step", length * 0.75f);
  }
  return AnimFile(a);
}

// A gesture played once: one bone raised by angle and back.
Memc<Byte> Gesture(CChar8* bone, Flt length, Flt angle) {
  Animation a;
  a.length = length;
  AnimBone& b = AddAnimBone(a, bone);
  for (Int k = 0; k <= 2; k++) {
    Matrix3 m;
    m.setRotateZ(k == 1 ? angle : 0);
    AddKey(b.keys.orns, length * k / 2, Orient(m));
  }
  return AnimFile(a);
}

Memc<Byte> LocomotionAnim(Int i) {
  using namespace assetIds;
  switch (i) {
    case animRun: return Cycle(0.6f, 0.8f, true);
    case animWalk: return Cycle(1.0f, 0.4f, true);
    case animStrafeLeft:
    case animStrafeRight: return Cycle(0.8f, 0.3f, false);
    case animStand: return Cycle(4.0f, 0.02f, false);
    case animFidget: return Cycle(3.0f, 0.15f, false);
    case animSwim: return Cycle(2.0f, 1.0f, false);
    default: return Cycle(1.0f, 0.2f * Flt(i - animAir0 + 1), false, 0.05f);  // the air variants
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
    if (!AddEntry(pak, IdPath(avatarLocomotion(i)), LocomotionAnim(i), error)) return false;
  CChar8* const emote_bones[avatarEmoteAnims] = {"UpperArm_R", "UpperArm_L", "Head", "bodyU", "Head", "UpperArm_R"};
  for (Int i = 0; i < avatarEmoteAnims; i++)
    if (!AddEntry(pak, IdPath(avatarEmote(i)), Gesture(emote_bones[i], 1.5f, 0.9f), error)) return false;
  for (Int i = 0; i < avatarDances; i++)
    if (!AddEntry(pak, IdPath(avatarDance(i)), Cycle(0.8f + 0.2f * Flt(i), 0.6f, false, 0.1f), error)) return false;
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
