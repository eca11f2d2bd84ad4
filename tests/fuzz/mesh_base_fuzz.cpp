// The geometry record: on its own (as physical bodies embed it) and behind
// its "MSHB" magic, or a whole "MESH" merged into geometry. A record that
// loads has indexes the algorithms may walk, so they run on it, and what it
// saves loads again.

#include <cstring>

#include "core/file.h"
#include "fuzz/fuzz.h"
#include "mesh/mesh.h"
#include "mesh/mesh_base.h"

using namespace ZR;

namespace {
// MeshBase::load(f, path), except that a "MESH" record's names (materials,
// skeleton, enum) are read and dropped: a damaged record names assets at
// random, and a missing asset that a well-formed file requires ends the
// program on purpose. The fuzzer should explore the reader, not stop there.
Bool LoadWithMagic(File& f, MeshBase& m, const Byte* data, size_t size) {
  if (size < 4 || std::memcmp(data, "MESH", 4) != 0) return m.load(f, nullptr);
  Mesh mesh;
  if (!ReadMeshFile(f, mesh)) return false;
  m.create(mesh, COMP_ALL, false);
  return true;
}
} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  for (Int magic = 0; magic < 2; ++magic) {
    File f(data, Int(size));
    MeshBase m;
    if (!(magic ? LoadWithMagic(f, m, data, size) : m.load(f))) continue;
    m.setNormals().setAdjacencies(true, true).quadToTri(0.5f).weldVtx(COMP_NORMAL, EPS, 0.99f, true);
    File out;
    out.writeMem();
    m.saveData(out);
    out.pos(0);
    MeshBase back;
    if (!back.load(out)) __builtin_trap();
  }
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const char* name, const MeshBase& m, Bool magic) {
    File f;
    f.writeMem();
    if (magic) m.save(f);
    else m.saveData(f);
    seeds.add(name, f);
  };
  MeshBase m;
  add("box", m.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3)), COMP_NORMAL | COMP_TEXCOORD0), true);
  add("tube", m.createTube(Tube(1, 2, Vec(0, 0, 0), Vec(0, 1, 0)), COMP_NONE, 5), false);
  // A box whose volume underflows in float: welding it once built 255 cells a side.
  add("microscopic box", m.createBox(Box(Vec(0, 0, 0), Vec(1e-28f, 1e-28f, 1e-28f)), COMP_NORMAL), true);
  m.createBallLatLong(Ball(1, Vec(0, 0, 0)), COMP_NORMAL, 4, 4).setAdjacencies(true, true);
  m.include(COMP_COLOR | COMP_BONE_INDICES | COMP_BONE_WEIGHTS | COMP_TRI_ID | COMP_QUAD_FLAGS);
  for (Int i = 0; i < m.vtx.elms(); ++i) {
    m.vtx.color[i] = Color(1, 2, 3, 4);
    m.vtx.bone[i] = ByteVec4(1, 0, 0, 0);
    m.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
  }
  for (Int i = 0; i < m.tri.elms(); ++i) m.tri.id[i] = i;
  for (Int i = 0; i < m.quad.elms(); ++i) m.quad.flag[i] = Byte(i);
  add("ball with adjacency", m, false);
  // An old record: version 0, one skipped byte, 32-bit header, float weights.
  File f;
  f.writeMem();
  f.putVarUInt(0);
  f.putByte(0);
  f.put<UInt>(COMP_POSITION | COMP_BONE_WEIGHTS | COMP_COLOR | COMP_TRI_VERTICES);
  for (UInt c : {3u, 0u, 1u, 0u}) f.put<UInt>(c);
  for (Int i = 0; i < 3; ++i) f.put(Vec(Flt(i), Flt(i * i), 0));
  for (Int i = 0; i < 3; ++i) f.put<Flt>(0.25f);
  for (Int i = 0; i < 3; ++i) f.put(Color(30, 20, 10, 40));
  f.putByte(8);
  for (Byte b : {0, 1, 2}) f.putByte(b);
  seeds.add("version 0", f);
}
