#pragma once
// What the world targets share: every asset a record names loads, whatever
// the name, as a small sample made in code, so that an input loads or fails
// on its own bytes and never reaches the disk or a required load's fatal
// end. The caches' load functions are replaced for the whole run (the same
// for every input); the elements an input made are dropped after it.

#include "core/enum.h"
#include "image/image.h"
#include "mesh/animation.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"
#include "world/environment.h"
#include "world/object.h"
#include "world/physics/phys_body.h"

namespace ZR::Fuzz {

namespace WorldSamples {

// Names in the file-name form of an id, so that records name them by id.
inline Str SampleName(UInt n) { return UID(0x5A3F, n, 0, 1).asFileName(); }

// The sample's names are fixed: they resolve through the same loaders.
inline Bool Template(Object& o, const Str&, Ptr) {
  o.flags = Object::OwnMesh | Object::OwnPhys | Object::OwnAlign;
  o.align = 0;
  o.mesh.require(SampleName(1));
  o.phys.require(SampleName(2));
  return true;
}
inline Bool SampleMesh(Mesh& m, const Str&, Ptr) {
  m.create(1);
  m.parts[0].base.createBox(Box(Vec(-0.5f), Vec(0.5f)));
  m.skeleton(Skeletons.require(SampleName(3)()));
  const Int ids[1] = {3};
  CChar8* const names[1] = {"Lit"};
  m.variationsSet(ids, names, 1);
  m.setBox();
  return true;
}
inline Bool SampleBody(PhysBody& b, const Str&, Ptr) {
  b.parts.setNum(1);
  b.parts[0].type = PHYS_SHAPE;
  b.parts[0].shape = Shape(Box(Vec(-0.5f), Vec(0.5f)));
  b.parts[0].density = 1;
  b.setBox();
  return true;
}
inline Bool SampleSkeleton(Skeleton& s, const Str&, Ptr) {
  ZR::SampleBody(s);
  return true;
}
inline Bool SampleAnim(Animation& a, const Str&, Ptr) {
  SampleAnimation(a);
  return true;
}
inline Bool SampleEnum(Enum& e, const Str&, Ptr) {
  Enum::Elm elms[2] = {{"One", UID(1, 0, 0, 0)}, {"Two", UID(2, 0, 0, 0)}};
  e.create(u"Sample", elms, 2);
  return true;
}
inline Bool SampleImage(Image& img, const Str&, Ptr) {
  img.create(1, 1, 1, ImageType::R8G8B8A8, ImageMode::Soft);
  return true;
}
inline Bool SampleEnvironment(Environment&, const Str&, Ptr) { return true; }

} // namespace WorldSamples

inline void WorldAssetsFromSamples() {
  static Bool done = false;
  if (done) return;
  done = true;
  Objects.setLoadUser(WorldSamples::Template, nullptr);
  Meshes.setLoadUser(WorldSamples::SampleMesh, nullptr);
  PhysBodies.setLoadUser(WorldSamples::SampleBody, nullptr);
  Skeletons.setLoadUser(WorldSamples::SampleSkeleton, nullptr);
  Animations.setLoadUser(WorldSamples::SampleAnim, nullptr);
  Enums.setLoadUser(WorldSamples::SampleEnum, nullptr);
  Images.setLoadUser(WorldSamples::SampleImage, nullptr);
  Environments.setLoadUser(WorldSamples::SampleEnvironment, nullptr);
}

// The elements one input made (its names differ from the next input's).
inline void WorldAssetsDrop() {
  Objects.del();
  Environments.del();
  Meshes.del();
  PhysBodies.del();
  Images.del();
  ShutAnimation();
  Enums.del();
}

} // namespace ZR::Fuzz
