// GPU mesh buffers holding outside bytes, as mesh files give them: the
// read-back of their vertexes and triangles, the repair of older data, the
// vertex-cache ordering, merges and a rebuild from what was read back, on
// the headless GPU device. Input, in the order the buffer body of mesh
// files holds the same fields:
//   Byte  flags (RENDER_*)
//   UInt  vertex components
//   UInt  split count, then that many 268-byte split records
//   vertex buffer record, index buffer record
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/memory.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_render.h"
#include "platform/gpu/gpu.h"

using namespace ZR;

// The device stays for the whole run; the buffers need it.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

static Bool Read(File& f, MeshRender& r) {
  r.flags = f.getByte();
  f.get(r.components);
  UInt splits = 0;
  f.get(splits);
  if (!f.ok() || ULong(splits) * sizeof(MeshRenderSplit) > ULong(f.left())) return false;
  r.split_count = Int(splits);
  AllocMeshRenderSplits(r.splits, r.split_count);
  f.get(r.splits, r.split_count * Int(sizeof(MeshRenderSplit)));
  if (!r.vb.load(f) || !r.ib.load(f)) return false;
  r.tris = r.ib.indexes() / 3;
  // As the mesh loader bounds them: vertexes without bytes no more than the
  // indexes, so that the count stands on bytes of the input.
  return r.vb.bytes() || r.vtxs() <= r.ib.indexes();
}

ZR_FUZZ_TARGET(data, size) {
  if (!Device() || size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  MeshRender r;
  if (!Read(f, r)) return;

  MeshBase back;
  back.create(r);
  Box box;
  r.getBox(box);
  MeshRender copy;
  if (copy.create(r)) copy.upgrade().optimize();
  const MeshRender* list[2] = {&r, &copy};
  MeshRender merged;
  merged.create(list, 2, COMP_ALL, true, r.compressed());
  MeshRender rebuilt;
  rebuilt.create(back, COMP_ALL, true, !r.compressed());
}

// Our own writer of the input: a render's fields and buffer records.
static void Write(File& f, MeshRender& r) {
  f.putByte(r.flags);
  f.put(r.components);
  f.put(UInt(r.split_count));
  f.put(r.splits, r.split_count * Int(sizeof(MeshRenderSplit)));
  r.vb.save(f);
  r.ib.save(f);
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Device()) return;
  auto add = [&](const char* name, MeshRender& r) {
    File f;
    f.writeMem();
    Write(f, r);
    seeds.add(name, f);
  };
  MeshBase m;
  MeshRender r;
  m.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3)), COMP_NORMAL | COMP_TANGENT | COMP_TEXCOORD0);
  r.create(m, COMP_ALL, true, true);
  add("compressed box", r);

  // Skinned over 80 bones: split. Then as an older file holds it, with
  // offset-packed normals and bone indices local to their split.
  m.createGrid(6, 6, COMP_NORMAL);
  m.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  for (Int i = 0; i < m.vtx.elms(); ++i) {
    m.vtx.bone[i] = ByteVec4(Byte(i * 7 % 80), Byte(i % 5), 0, 0);
    m.vtx.weight[i] = ByteVec4(200, 55, 0, 0);
  }
  r.create(m, COMP_ALL, false, true);
  add("split", r);
  if (Byte* d = r.vb.lock(LockMode::ReadWrite)) {
    Int nrm = r.vertexOffset(COMP_NORMAL), bone = r.vertexOffset(COMP_BONE_INDICES);
    for (Int s = 0, v = 0; s < r.split_count; ++s)
      for (Int end = v + r.splits[s].vtxs; v < end; ++v) {
        Byte* p = d + v * r.vtxSize();
        for (Int k = 0; k < 4; ++k) {
          p[nrm + k] = Byte(p[nrm + k] + 128);
          for (Int b = 0; b < r.splits[s].bone_count; ++b)
            if (r.splits[s].bones[b] == p[bone + k]) {
              p[bone + k] = Byte(b);
              break;
            }
        }
      }
    r.vb.unlock();
  }
  r.flags = RENDER_COMPRESSED | RENDER_LOCAL_BONES;
  add("older split", r);
}
