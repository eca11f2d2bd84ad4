/*
 * Converts vertexes between the bytes of a packed vertex buffer and an unpacked struct. A
 * VertexPacking is made first from the component mask and render flags; its offsets then steer
 * both reading and writing. Uncompressed fields share one component walk, while compressed normals
 * and tangents take their own branch after it. The bone index rewrite stands apart and works in
 * place on the buffer's bytes.
 */
#include "mesh/mesh_render_packing.h"

#include <cstring>

#include "mesh/mesh_render.h"

namespace ZR {

VertexPacking::VertexPacking(MeshComponent c, Byte render_flags) {
  comps = c & COMP_UPLOADED;
  compressed = render_flags & RENDER_COMPRESSED;
  // Only compressed values can be in the offset form, so the signed flag has no effect on plain
  // floats.
  offset_form = compressed && !(render_flags & RENDER_SIGNED);
  size = VertexSize(comps, compressed ? VertexCompress(VTX_COMPRESS_NRM_TAN) : 0u);
  auto at = [&](MeshComponent bit) { return VertexOffset(comps, compressed, bit); };
  pos = at(COMP_POSITION);
  nrm = at(COMP_NORMAL);
  tan = at(COMP_TANGENT);
  bin = at(COMP_BINORMAL);
  hlp = at(COMP_HELPER_POSITION);
  tex[0] = at(COMP_TEXCOORD0);
  tex[1] = at(COMP_TEXCOORD1);
  tex[2] = at(COMP_TEXCOORD2);
  bone = at(COMP_BONE_INDICES);
  weight = at(COMP_BONE_WEIGHTS);
  psize = at(COMP_SIZE);
  material = at(COMP_MATERIAL_WEIGHTS);
  color = at(COMP_COLOR);
}

namespace {
// A negative offset leaves out untouched, which is why ReadVertex fills in the defaults first.
template <typename T> void Get(const Byte* from, Int offset, T& out) {
  if (offset >= 0) std::memcpy(&out, from + offset, sizeof(T));
}
template <typename T> void Put(Byte* to, Int offset, const T& in) {
  if (offset >= 0) std::memcpy(to + offset, &in, sizeof(T));
}

const Vec Zero3(0, 0, 0);

// The offset form is the signed one plus 128 in every byte.
VecSB4 ToSigned(VecSB4 v) {
  // The cast to Byte comes first so that the subtraction starts from 0..255: a stored 255 becomes
  // 127, 128 becomes 0 and 0 becomes -128.
  return VecSB4{SByte(Byte(v.x) - 128), SByte(Byte(v.y) - 128), SByte(Byte(v.z) - 128), SByte(Byte(v.w) - 128)};
}
} // namespace

void DefaultVertex(UnpackedVertex& v) {
  v.pos = v.nrm = v.tan = v.bin = v.hlp = Vec(0, 0, 0);
  v.tex[0] = v.tex[1] = v.tex[2] = Vec2(0, 0);
  v.bone = ByteVec4(0, 0, 0, 0);
  v.weight = v.material = ByteVec4(255, 0, 0, 0);
  v.size = 0;
  v.color = Color(255, 255, 255, 255);
  v.packed_nrm = PackNormal(Vec(0, 0, 0));
  v.packed_tan = PackTangent(&v.tan, nullptr, nullptr);
}

namespace {
// Every component stored as it is held (normal, tangent and binormal only
// without compression): fn(offset, field of v) for each.
template <typename V, typename FN> void PlainComponents(const VertexPacking& p, V& v, FN fn) {
  fn(p.pos, v.pos);
  fn(p.hlp, v.hlp);
  for (Int i = 0; i < 3; ++i) fn(p.tex[i], v.tex[i]);
  fn(p.bone, v.bone);
  fn(p.weight, v.weight);
  fn(p.psize, v.size);
  fn(p.material, v.material);
  fn(p.color, v.color);
  if (!p.compressed) {
    fn(p.nrm, v.nrm);
    fn(p.tan, v.tan);
    fn(p.bin, v.bin);
  }
}
} // namespace

void ReadVertex(const VertexPacking& p, const Byte* from, UnpackedVertex& v) {
  DefaultVertex(v);
  PlainComponents(p, v, [from](Int offset, auto& field) { Get(from, offset, field); });
  if (!p.compressed) return;
  if (p.nrm >= 0) {
    Get(from, p.nrm, v.packed_nrm);
    if (p.offset_form) v.packed_nrm = ToSigned(v.packed_nrm);
    v.nrm = UnpackNormal(v.packed_nrm);
  }
  if (p.tan >= 0) {  // the binormal's offset is the same
    Get(from, p.tan, v.packed_tan);
    if (p.offset_form) v.packed_tan = ToSigned(v.packed_tan);
    // The normal is handed over already unpacked, so the normal branch above has to run first.
    UnpackTangent(v.packed_tan, (p.comps & COMP_TANGENT) ? &v.tan : nullptr,
                  (p.comps & COMP_BINORMAL) ? &v.bin : nullptr, p.nrm >= 0 ? &v.nrm : nullptr);
  }
}

void WriteVertex(const VertexPacking& p, Byte* to, const UnpackedVertex& v, MeshComponent have, Bool packed) {
  PlainComponents(p, v, [to](Int offset, const auto& field) { Put(to, offset, field); });
  if (!p.compressed) return;
  // Copying the packed value spares it a second rounding through unpack and pack.
  if (p.nrm >= 0) Put(to, p.nrm, (packed && (have & COMP_NORMAL)) ? v.packed_nrm : PackNormal(v.nrm));
  if (p.tan >= 0) {
    VecSB4 t;
    // Real packed values are copied, real vectors are packed, and with neither a zero tangent is
    // packed so that the four bytes are still defined.
    if (packed && (have & (COMP_TANGENT | COMP_BINORMAL)))
      t = v.packed_tan;
    else if (have & (COMP_TANGENT | COMP_BINORMAL))
      t = PackTangent((have & COMP_TANGENT) ? &v.tan : nullptr, (have & COMP_BINORMAL) ? &v.bin : nullptr,
                      (have & COMP_NORMAL) ? &v.nrm : nullptr);
    else
      t = PackTangent(&Zero3, nullptr, nullptr);
    Put(to, p.tan, t);
  }
}

void LocalBonesToMesh(Byte* first, Int stride, Int vtxs, const MeshRenderSplit* splits, Int split_count) {
  Int v = 0;
  for (Int s = 0; s < split_count && v < vtxs; ++s) {
    const MeshRenderSplit& r = splits[s];
    // The clamp keeps v within vtxs: with 100 vertexes and records of 60 and 70, the second covers
    // only 40. A negative count covers none.
    for (Int end = v + Mid(r.vtxs, 0, vtxs - v); v < end; ++v) {
      Byte* b = first + size_t(v) * stride;
      // A byte index cannot leave the 256-entry table, so even a corrupt index reads inside the
      // record.
      for (Int k = 0; k < 4; ++k) b[k] = r.bones[b[k]];
    }
  }
}

} // namespace ZR
