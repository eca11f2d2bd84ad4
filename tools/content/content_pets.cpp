// The companion pets' content: a bunny and a butterfly, each a small mesh
// over a skeleton of its own under an object template, their animations
// (the bunny's hop and idle, the butterfly's flapping) and their skins.
// The bunny hops by lifting its root and twitches its ears; the
// butterfly's wings turn about its body's long axis.

#include "game/client/asset_ids.h"
#include "math/shapes.h"
#include "mesh/animation.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/material/material_writer.h"

namespace ZR::ContentTool {

namespace {

/******************************************************************************/
// Skeletons and meshes

// Sitting on its origin, facing +z, about 0.35 tall.
void BunnySkeleton(Skeleton& s) {
  const Vec up(0, 1, 0), fwd(0, 0, 1);
  AddBone(s, "body", BoneNone, Vec(0, 0.1f, -0.1f), fwd, 0.25f);  // 0
  AddBone(s, "head", 0, Vec(0, 0.2f, 0.12f), fwd, 0.1f);          // 1
  AddBone(s, "ear_L", 1, Vec(0.04f, 0.27f, 0.12f), up, 0.12f);    // 2
  AddBone(s, "ear_R", 1, Vec(-0.04f, 0.27f, 0.12f), up, 0.12f);   // 3
}

// Its body along +z, the wings spread on x.
void ButterflySkeleton(Skeleton& s) {
  const Vec fwd(0, 0, 1), left(1, 0, 0), right(-1, 0, 0);
  AddBone(s, "body", BoneNone, Vec(0, 0, -0.05f), fwd, 0.1f);  // 0
  AddBone(s, "wing_L", 0, Vec(0.01f, 0, 0), left, 0.1f);       // 1
  AddBone(s, "wing_R", 0, Vec(-0.01f, 0, 0), right, 0.1f);     // 2
}

Bool MeshFile(Skeleton& skel, MeshBase* parts, Int count, CChar8* name, Memc<Byte>& out) {
  Mesh mesh;
  mesh.create(1);
  mesh.parts[0].base.create(parts, count);
  std::snprintf(mesh.parts[0].name, sizeof(mesh.parts[0].name), "%s", name);
  mesh.skeleton(&skel);
  mesh.setBox();
  File f;
  f.writeMem();
  if (!MeshBuffers(mesh) || !mesh.save(f, nullptr)) return false;
  out = FileBytes(f);
  return true;
}

Bool BunnyMesh(Skeleton& skel, Memc<Byte>& out) {
  MeshBase parts[4];
  parts[0].createBall(Ball(0.13f, Vec(0, 0.13f, -0.05f)), COMP_NORMAL);
  parts[1].createBall(Ball(0.08f, Vec(0, 0.24f, 0.1f)), COMP_NORMAL);
  parts[2].createTube(Tube(0.02f, 0.12f, Vec(0.04f, 0.34f, 0.1f), Vec(0, 1, 0)), COMP_NORMAL);
  parts[3].createTube(Tube(0.02f, 0.12f, Vec(-0.04f, 0.34f, 0.1f), Vec(0, 1, 0)), COMP_NORMAL);
  return MeshFile(skel, parts, 4, "bunny", out);
}

Bool ButterflyMesh(Skeleton& skel, Memc<Byte>& out) {
  MeshBase parts[3];
  parts[0].createTube(Tube(0.01f, 0.1f, Vec(0, 0, 0), Vec(0, 0, 1)), COMP_NORMAL);
  parts[1].createBox(Box(Vec(0.01f, -0.003f, -0.05f), Vec(0.11f, 0.003f, 0.05f)), COMP_NORMAL);
  parts[2].createBox(Box(Vec(-0.11f, -0.003f, -0.05f), Vec(-0.01f, 0.003f, 0.05f)), COMP_NORMAL);
  return MeshFile(skel, parts, 3, "butterfly", out);
}

/******************************************************************************/
// Animations

// A looping turn of bones about one axis: angle and back over length.
Memc<Byte> Swing(const std::initializer_list<std::pair<CChar8*, Flt>>& bones, Flt length, Vec axis,
                 Flt lift = 0) {
  Animation a;
  a.length = length;
  a.flags = ANIM_LOOP;
  for (const auto& [name, angle] : bones) {
    AnimBone& b = AddAnimBone(a, name);
    for (Int k = 0; k <= 2; k++) {
      Matrix3 m;
      m.setRotate(axis, k == 1 ? angle : 0);
      AddKey(b.keys.orns, length * k / 2, Orient(m));
    }
  }
  if (lift) {
    AnimBone& root = AddAnimBone(a, "body");
    AddKey(root.keys.poss, 0, Vec(0, 0, 0));
    AddKey(root.keys.poss, length / 2, Vec(0, lift, 0));
    AddKey(root.keys.poss, length, Vec(0, 0, 0));
  }
  return AnimFile(a);
}

Memc<Byte> SkinMaterial(const Vec4& color) {
  MaterialSource m;
  m.color = color;
  m.specular = 0.1f;
  return MaterialFile(m);
}

} // namespace

Bool AddPetContent(PakWriter& pak, Str8& error) {
  using namespace assetIds;
  Skeleton bunny_skel, butterfly_skel;
  BunnySkeleton(bunny_skel);
  ButterflySkeleton(butterfly_skel);
  Memc<Byte> bunny_skel_file = SkelFile(bunny_skel), butterfly_skel_file = SkelFile(butterfly_skel);
  Memc<Byte> bunny_mesh, butterfly_mesh;
  {
    // The meshes name their skeletons by file: both are staged and loaded.
    StagedAssets staged;
    if (!staged.add(bunnySkeleton(), bunny_skel_file, error) ||
        !staged.add(butterflySkeleton(), butterfly_skel_file, error))
      return false;
    Skeleton* b = Skeletons.require(bunnySkeleton().asFileName()());
    Skeleton* f = Skeletons.require(butterflySkeleton().asFileName()());
    Bool made = b && f && BunnyMesh(*b, bunny_mesh) && ButterflyMesh(*f, butterfly_mesh);
    Skeletons.del();  // the staged skeletons go with the staging folder
    if (!made) {
      error = "Can't write the pets' meshes";
      return false;
    }
  }
  if (!AddEntry(pak, IdPath(bunnySkeleton()), bunny_skel_file, error) ||
      !AddEntry(pak, IdPath(butterflySkeleton()), butterfly_skel_file, error) ||
      !AddEntry(pak, IdPath(bunnyMesh()), bunny_mesh, error) ||
      !AddEntry(pak, IdPath(butterflyMesh()), butterfly_mesh, error) ||
      !AddEntry(pak, IdPath(bunnyTemplate()), TemplateFile(bunnyMesh()), error) ||
      !AddEntry(pak, IdPath(butterflyTemplate()), TemplateFile(butterflyMesh()), error) ||
      !AddEntry(pak, IdPath(bunnyHop()), Swing({{"ear_L", -0.4f}, {"ear_R", -0.4f}}, 0.5f, Vec(1, 0, 0), 0.15f),
                error) ||
      !AddEntry(pak, IdPath(bunnyIdle()), Swing({{"ear_L", 0.2f}, {"ear_R", -0.2f}}, 2.0f, Vec(0, 0, 1)), error) ||
      !AddEntry(pak, IdPath(butterflyFlap()), Swing({{"wing_L", 1.2f}, {"wing_R", -1.2f}}, 0.25f, Vec(0, 0, 1)),
                error))
    return false;
  // Browns, greys and white for the bunnies; bright wings.
  const Vec4 bunny_colours[bunnySkins] = {
      {0.55f, 0.4f, 0.25f, 1}, {0.8f, 0.75f, 0.7f, 1}, {0.35f, 0.3f, 0.3f, 1}, {0.95f, 0.95f, 0.95f, 1},
      {0.65f, 0.5f, 0.35f, 1}, {0.5f, 0.5f, 0.5f, 1},  {0.2f, 0.15f, 0.1f, 1},  {0.9f, 0.8f, 0.6f, 1},
      {0.7f, 0.6f, 0.55f, 1},  {0.4f, 0.35f, 0.2f, 1}};
  const Vec4 wing_colours[butterflySkins] = {{1, 0.6f, 0.1f, 1}, {0.3f, 0.5f, 1, 1}, {0.9f, 0.9f, 0.2f, 1}};
  for (Int i = 0; i < bunnySkins; i++)
    if (!AddEntry(pak, IdPath(bunnySkin(i)), SkinMaterial(bunny_colours[i]), error)) return false;
  for (Int i = 0; i < butterflySkins; i++)
    if (!AddEntry(pak, IdPath(butterflySkin(i)), SkinMaterial(wing_colours[i]), error)) return false;
  return true;
}

} // namespace ZR::ContentTool
