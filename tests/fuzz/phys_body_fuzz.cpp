// Physical bodies ("PHYS" of both versions, "PHSB", "PHSP") with every part
// version, in a physics world so that their meshes are built. A body that
// loads saves and loads again, and an actor is made of it.
#include <cstring>

#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/physics_fuzz.h"
#include "mesh/mesh_base.h"
#include "tools/physics/phys_writer.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"

using namespace ZR;

namespace {
// Every material a body names comes from this stand-in of the pak set, so
// that no name reaches the disk.
Bool MaterialEntry(File& f, CChar*, Cipher*, Bool& processed) {
  static Memc<Byte> bytes;
  if (!bytes.elms()) {
    File w;
    w.writeMem();
    SavePhmt(w, PhmtValues());
    bytes = FileBytes(w);
  }
  processed = false;
  return f.readMem(bytes.data(), bytes.elms());
}
} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  Fuzz::NeedPhysics();
  FileHooks saved = FileHook;
  FileHook.pakRead = MaterialEntry;
  {
    File f(data, Int(size));
    PhysBody body;
    if (body.load(f, u"folder\\")) {
      File out;
      out.writeMem();
      if (!body.save(out, u"folder\\")) __builtin_trap();
      out.pos(0);
      PhysBody back;
      if (!back.load(out, u"folder\\")) __builtin_trap();
      Actor actor;
      if (actor.createTry(body)) Fuzz::StepPhysics();
    }
  }
  PhysicsMaterials.del();  // names differ from input to input
  FileHook = saved;
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Physics.created()) Physics.createTry();
  PhysBody body;
  body.parts.setNum(3);
  body.parts[0].type = PHYS_SHAPE;
  body.parts[0].shape = Shape(Ball(0.5f, Vec(1, 2, 3)));
  body.parts[0].density = 1;
  MeshBase box;
  box.createBox(Box(Vec(-1), Vec(1)));
  body.parts[1].createConvex(box, 2, true);
  PhysMesh local;
  local.type = PHYS_MESH;
  local.base = new MeshBase;
  local.base->create(box);
  File cooked;
  cooked.writeMem();
  WriteCookedMesh(cooked, 9, box, 2);
  Memc<Byte> stream = FileBytes(cooked);
  local.physx_data.setNum(stream.elms());
  std::memcpy(local.physx_data.data(), stream.data(), size_t(stream.elms()));
  local.bullet_size = 4;
  local.bullet_data = static_cast<Byte*>(AllocAlign(4));
  std::memset(local.bullet_data, 7, 4);
  local.setBox();
  PhysMesh::publish(local, body.parts[2].mesh);
  body.parts[2].type = PHYS_MESH;
  body.setBox();
  auto add = [&](const char* name, auto write) {
    File f;
    f.writeMem();
    write(f);
    seeds.add(name, f);
  };
  add("phys 1", [&](File& f) { body.save(f, nullptr); });
  for (Int v = 0; v <= 4; ++v) {
    static const char* names[5] = {"phys 0 parts 0", "phys 0 parts 1", "phys 0 parts 2", "phys 0 parts 3", "phys 0 parts 4"};
    add(names[v], [&](File& f) { SaveBodyV0(f, body, v); });
  }
  add("phsb", [&](File& f) { SaveSinglePart(f, "PHSB", body.parts[1], 3); });
  add("phsp", [&](File& f) { SaveSinglePart(f, "PHSP", body.parts[0], 0); });
  body.material = nullptr;
  Physics.del();
}
