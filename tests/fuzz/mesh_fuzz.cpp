// Mesh records of every kind ("MESH", "MSHB", "MSHR", "MSHL", "MSHG"), read
// without requiring what they name, on the headless GPU device so that
// buffers holding data are created, checked, converted and rebuilt; what
// loads is written and must load again.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "platform/gpu/gpu.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

// The device stays for the whole run; the buffers need it.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

ZR_FUZZ_TARGET(data, size) {
  if (!Device() || size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  Mesh m;
  if (!ReadMeshFile(f, m)) return;
  File out;
  out.writeMem();
  m.save(out, nullptr);
  out.pos(0);
  Mesh again;
  if (!ReadMeshFile(out, again)) __builtin_trap();  // what was saved must load
}

namespace {

// A mesh of two levels with names, flags, groups, a bone map, variations
// and buffers: a skinned part over many bones (split), a coloured grid.
void Sample(Mesh& m) {
  m.create(2);
  MeshBase& skinned = m.parts[0].base;
  skinned.createGrid(6, 6, COMP_NORMAL | COMP_TEXCOORD0);
  skinned.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  for (Int i = 0; i < skinned.vtx.elms(); i++) {
    skinned.vtx.bone[i] = ByteVec4(Byte(i * 7 % 80), Byte(i % 5), 0, 0);
    skinned.vtx.weight[i] = ByteVec4(200, 55, 0, 0);
  }
  m.parts[0].setName("Skin");
  m.parts[0].flags = 1;
  m.parts[0].variations.setNum(1);
  m.parts[1].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)), COMP_NORMAL);
  m.parts[1].base.include(COMP_COLOR);
  m.parts[1].setDrawGroup(4, nullptr);
  for (MeshPart& p : m.parts) p.render.create(p.base, COMP_ALL, true, true);
  m.lods.setNum(1);
  m.lods[0].create(1);
  m.lods[0].distance = 10;
  m.lods[0].parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  Skeleton body;
  SampleBody(body);
  m.boneMap.create(body);
  const Int ids[] = {3, 4};
  CChar8* const names[] = {"Red", "Blue"};
  m.variationsSet(ids, names, 2);
  m.setBox();
}

// Buffer bodies of older versions: 1 (raw data of the uncompressed
// packing) and 3 (buffer records, colours b, g, r, a, one float weight).
void OlderBuffers(File& f, UInt version) {
  const MeshComponent comps = COMP_POSITION | COMP_BONE_INDICES | COMP_BONE_WEIGHTS | COMP_COLOR;
  MeshBase tri;
  tri.create(3, 0, 1, 0, comps);
  for (Int v = 0; v < 3; v++) tri.vtx.pos[v] = Vec(Flt(v == 1), Flt(v == 2), 0);
  tri.tri.ind[0] = IntVec(0, 1, 2);
  MeshRender r;
  r.create(tri);
  f.put("MSHR", 4);
  f.putVarUInt(version);
  if (version == 1) {
    f.put(UInt(r.vtxs()));
    f.put(UInt(r.tris));
    f.putByte(0);
    f.put(UInt(r.vtxSize()));
    f.put(UInt(6));
    f.put(UInt(0));  // no splits
    f.put(UInt(r.components));
    f.put(r.vb.lockRead(), r.vb.bytes());
    r.vb.unlock();
    f.put(r.ib.lockRead(), r.ib.bytes());
    r.ib.unlock();
  } else {
    r.vb.save(f);
    r.ib.save(f);
    f.putByte(0);
    f.putByte(1);
    f.put(UInt(r.components));
    f.put(UInt(0));
  }
}

} // namespace

ZR_FUZZ_SEEDS(seeds) {
  if (!Device()) return;
  Mesh m;
  Sample(m);
  File mesh;
  mesh.writeMem();
  m.save(mesh, nullptr);
  seeds.add("mesh", mesh);

  MeshGroup g;
  g.meshes.setNum(2);
  Sample(g.meshes[0]);
  g.meshes[1].create(1);
  g.meshes[1].parts[0].base.createBox(Box(Vec(2, 2, 2), Vec(3, 3, 3)));
  File group;
  group.writeMem();
  g.save(group, nullptr);
  seeds.add("group", group);

  File base;
  base.writeMem();
  m.lods[0].parts[0].base.save(base);
  seeds.add("geometry", base);

  File render;
  render.writeMem();
  m.parts[0].render.save(render);
  seeds.add("split buffers", render);

  File empty;
  empty.writeMem();
  m.lods[0].parts[0].render.save(empty);
  seeds.add("empty buffers", empty);

  for (UInt version : {1u, 3u}) {
    File old;
    old.writeMem();
    OlderBuffers(old, version);
    seeds.add(version == 1 ? "buffers 1" : "buffers 3", old);
  }
}
