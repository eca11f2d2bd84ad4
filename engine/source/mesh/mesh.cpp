// Sections: parts | levels | meshes | random points | globals
// (the files are mesh_file.cpp)

#include "mesh/mesh.h"
#include "core/global_order.h"

#include <climits>
#include <cstring>

#include "core/enum.h"
#include "core/file.h"
#include "graphics/display.h"
#include "graphics/renderer_hook.h"
#include "math/matrix.h"
#include "mesh/mesh_index.h"
#include "mesh/mesh_shader.h"
#include "mesh/skeleton.h"

namespace ZR {

namespace {

// The types here are moved as raw bytes (IsRelocatable), so they swap so.
template <typename T> void SwapBytes(T& a, T& b) { Swap(static_cast<Ptr>(&a), static_cast<Ptr>(&b), Int(sizeof(T))); }

// Faces and edges count as well as vertexes. A part that is empty in this sense has its geometry
// read back from its buffers by remapBones and MeshBase::create.
Bool Empty(const MeshBase& b) { return !b.vtx.elms() && !b.edge.elms() && !b.tri.elms() && !b.quad.elms(); }

} // namespace

/******************************************************************************/
// Parts

void MeshVariation::clearShaders() {
  for (ShaderTech*& t : tech) t = nullptr;
  forward = nullptr;
  litBlend = nullptr;
}

// The mask goes back to 1, not 0, so a reused part belongs to group 0 rather than to no group.
// draw_slot is left alone.
MeshPart& MeshPart::del() {
  base.del();
  render.del();
  own.material.clear();
  own.clearShaders();
  variations.del();
  for (MaterialPtr& m : multi) m.clear();
  combination = nullptr;
  name[0] = 0;
  flags = 0;
  detailScale = 0;
  drawMask = 1;
  drawGroupId = 0;
  heightmap = 0;
  return *this;
}

// Geometry, buffers and draw_slot stay as they are, so with keep_techs the caller must make sure
// the copied techniques suit this part's own buffers.
MeshPart& MeshPart::copyParams(const MeshPart& src, Bool keep_techs) {
  if (&src == this) return *this;
  std::memcpy(name, src.name, sizeof(name));
  name[sizeof(name) - 1] = 0;
  drawMask = src.drawMask;
  drawGroupId = src.drawGroupId;
  flags = src.flags;
  detailScale = src.detailScale;
  heightmap = src.heightmap;
  combination = src.combination;
  for (Int i = 0; i < 3; i++) multi[i] = src.multi[i];
  own = src.own;
  variations.setNum(src.variations.elms());
  for (Int i = 0; i < variations.elms(); i++) variations[i] = src.variations[i];
  if (!keep_techs) {
    own.clearShaders();
    for (Variation& v : variations) v.clearShaders();
  }
  return *this;
}

// Geometry is trimmed first, since it is also what the buffers are rebuilt from if neither way of
// taking them from the source works.
MeshPart& MeshPart::create(const MeshPart& src, MeshComponent flag_and) {
  if (&src == this) {
    base.keep(flag_and);
    return *this;
  }
  del();
  copyParams(src, true);
  base.create(src.base, flag_and);
  Bool ok;
  // Tests whether the source buffers hold an uploaded component that was not asked for. Position
  // is added to the allowed set, so buffers of position and normal copied with a flag_and of
  // normal alone still pass and are copied as they are.
  if (!((src.render.components & COMP_UPLOADED) & ~(flag_and | COMP_POSITION))) {
    ok = render.create(src.render);  // the copied techniques still fit
  } else {
    const MeshRender* from = &src.render;
    ok = render.create(&from, 1, flag_and | COMP_POSITION, false, true);
    if (ok) setShader(0);
  }
  if (!ok) {
    // Fallback from the geometry trimmed above. The techniques copied from src were chosen for
    // other buffers, so they are chosen again.
    render.create(base, COMP_ALL, true, true);
    setShader(0);
  }
  return *this;
}

MeshPart& MeshPart::setName(CChar8* text) {
  // strncpy fills the rest of the field with zeros, so no bytes of a longer earlier name remain. A
  // null text gives an empty name.
  std::strncpy(name, text ? text : "", sizeof(name) - 1);
  name[sizeof(name) - 1] = 0;
  return *this;
}

MeshPart& MeshPart::setDrawGroup(Int group, Enum* groups) {
  // The unsigned cast rejects negative groups with the same compare: -1 becomes 4294967295. Group
  // 3 gives mask 8, while group 32 gives mask 0 and id 0, as a shift by 32 would be undefined.
  Bool valid = UInt(group) < 32;
  drawMask = valid ? 1u << group : 0;
  drawGroupId = (valid && groups) ? groups->idLast(group) : 0;
  return *this;
}

MeshPart& MeshPart::setCombination() {
  // The first blended material decides alone whether there is a record. The key is made of the
  // four current pointers, so this has to run again after one of them changes.
  if (multi[0]) {
    MaterialCombination key{{own.material(), multi[0](), multi[1](), multi[2]()}};
    combination = &MaterialCombinations(key);
  } else {
    combination = nullptr;
  }
  return *this;
}

MeshPart& MeshPart::setMaterial(const MaterialPtr& material, Int lod) {
  own.material = material;
  // The blended materials must go before the next two calls, because setCombination tests them and
  // setShader passes them on to the technique choice.
  for (MaterialPtr& m : multi) m.clear();
  setCombination();
  return setShader(lod);
}

MeshPart& MeshPart::setRender(Bool optimize) {
  render.create(base, COMP_ALL, optimize, true);
  return setShader(0);
}

MeshPart& MeshPart::setShader(Int lod) {
  // This local holds vertex components and hides the part's stored flags byte of the same name.
  UInt flags = render.vtxs() ? UInt(render.components) : 0;  // no buffers: nothing is chosen
  if (!(detailScale == 0) && flags) flags |= COMP_TANGENT | COMP_TEXCOORD0;
  Bool allow = detailScale == 0;
  ShaderMaterials set;
  // Slot 0 is the base material and slots 1 to 3 the blended ones. This set serves the part's own
  // look; the variations below are chosen from their single material instead.
  set.material[0] = own.material();
  for (Int i = 0; i < 3; i++) set.material[i + 1] = multi[i]();
  for (Int pass = RenderPasses - 1; pass >= 0; pass--) own.tech[pass] = GetDefaultShader(pass, &set, flags, lod, allow);
  own.forward = GetForwardShaders(&set, flags, lod, allow);
  own.litBlend = GetBlendLightShaders(&set, flags, lod, allow);
  for (Int i = variations.elms() - 1; i >= 0; i--) {
    Variation& v = variations[i];
    for (Int pass = RenderPasses - 1; pass >= 0; pass--) v.tech[pass] = GetDefaultShader(pass, v.material(), flags, lod, allow);
    v.forward = GetForwardShaders(v.material(), flags, lod, allow);
    v.litBlend = GetBlendLightShaders(v.material(), flags, lod, allow);
  }
  return *this;
}

MeshPart& MeshPart::keepVariation(Int v) {
  // The swap must come before the list is freed: the chosen look moves into own, and the former
  // own look is released with the list. With v = 2, element 1 is kept; with 0 or a number out of
  // range, own stays.
  if (v >= 1 && v <= variations.elms()) SwapBytes(own, variations[v - 1]);
  variations.del();
  return *this;
}

Bool MeshPart::getBox(Box& box) const { return base.getBox(box) || render.getBox(box); }

Int MeshPart::vtxs() const { return Empty(base) ? render.vtxs() : base.vtx.elms(); }

// A null material would match an unset slot, so MeshesSetShader handles the case without a filter
// before it asks.
Bool MeshPart::uses(const Material* material) const {
  if (own.material() == material) return true;
  for (const MaterialPtr& m : multi)
    if (m() == material) return true;
  for (const Variation& v : variations)
    if (v.material() == material) return true;
  return false;
}

// Bone indices are changed in the geometry and the buffers rebuilt from it, not patched in place.
// A part with buffers alone gets temporary geometry, which may be dropped only after the rebuild
// has read it. Techniques are not chosen again here.
MeshPart& MeshPart::remapBones(const Memp<Byte>& old_to_new) {
  Bool read = Empty(base);
  if (read) base.create(render);
  base.remapBones(old_to_new);
  if (render.vtxs() || render.tris) render.create(base, COMP_ALL, true, true);
  if (read) base.del();
  return *this;
}

/******************************************************************************/
// Levels

MeshLevel& MeshLevel::del() {
  parts.del();
  distance = 0;
  return *this;
}

MeshLevel& MeshLevel::create(Int n) {
  del();
  parts.setNum(n);
  return *this;
}

MeshLevel& MeshLevel::setMaterial(const MaterialPtr& material, Int lod) {
  for (Int i = parts.elms() - 1; i >= 0; i--) parts[i].setMaterial(material, lod);
  return *this;
}

MeshLevel& MeshLevel::setRender(Bool optimize) {
  for (Int i = parts.elms() - 1; i >= 0; i--) parts[i].setRender(optimize);
  return *this;
}

MeshLevel& MeshLevel::setShader(Int lod) {
  for (Int i = parts.elms() - 1; i >= 0; i--) parts[i].setShader(lod);
  return *this;
}

MeshLevel& MeshLevel::remapBones(const Memp<Byte>& old_to_new) {
  for (Int i = parts.elms() - 1; i >= 0; i--) parts[i].remapBones(old_to_new);
  return *this;
}

// The first box found starts the union, so the origin is not pulled in: a single part spanning 5
// to 6 gives 5 to 6, not 0 to 6.
Bool MeshLevel::getBox(Box& box) const {
  Bool found = false;
  for (Int i = parts.elms() - 1; i >= 0; i--) {
    Box b;
    if (!parts[i].getBox(b)) continue;
    if (found) box.include(b);
    else box = b, found = true;
  }
  if (!found) box.zero();
  return found;
}

// Parts of loaded files may each hold up to INT_MAX vertexes: the sum is
// taken in 64 bits and saturates rather than wrapping to a negative count.
Int MeshLevel::vtxs() const {
  Long n = 0;
  for (Int i = parts.elms() - 1; i >= 0; i--) n += parts[i].vtxs();
  // The limit is applied before the cast: two parts of 2,000,000,000 vertexes give 2,147,483,647,
  // which still passes the greater-than-zero test in Mesh::create.
  return Int(Min(n, Long(INT_MAX)));
}

/******************************************************************************/
// Meshes

Mesh::Mesh() {
  box.zero();
  center.zero();
}

// Owned memory and links change places without allocation or reference counting. This holds only
// while nothing in a mesh points into the mesh object itself.
void Swap(Mesh& a, Mesh& b) { SwapBytes(a, b); }

Mesh& Mesh::del() {
  lods.del();
  MeshLevel::del();
  boneMap.del();
  _variations.del();
  _variation_names.del();
  box.zero();
  center.zero();
  _skeleton = nullptr;
  drawGroups = nullptr;
  return *this;
}

Mesh& Mesh::create(Int n) {
  // The full del is needed here because MeshLevel::create clears just the base level and would
  // leave further levels, bone map and variations behind.
  del();
  MeshLevel::create(n);
  return *this;
}

// Copies by saving to a memory file and loading it back. The file has to be rewound in between, or
// the load would start at the end.
static void CopyBoneMap(BoneMap& dest, const BoneMap& src) {
  File f;
  f.writeMem();
  src.save(f);
  f.pos(0);
  dest.load(f);
}

// The result is built aside and swapped in at the end, so this mesh may itself be among the
// sources; its old content is freed with the local. Further levels are not copied, even for n = 1.
// Bone indices are copied unchanged while the first bone map is kept, so skinned sources must
// share one bone numbering.
Mesh& Mesh::create(const Mesh* meshes, Int n, MeshComponent flag_and) {
  if (n <= 0 || !meshes) return del();
  Mesh out;
  Int total = 0;
  for (Int i = 0; i < n; i++) total += meshes[i].parts.elms();
  out.MeshLevel::create(total);
  const Mesh& first = meshes[0];
  out.box = first.box;
  out.center = first.center;
  out._skeleton = first._skeleton;
  out.drawGroups = first.drawGroups;
  CopyBoneMap(out.boneMap, first.boneMap);
  out._variations.setNum(first._variations.elms());
  for (Int i = 0; i < first._variations.elms(); i++) out._variations[i] = first._variations[i];
  out._variation_names.setNum(first._variation_names.elms());
  if (first._variation_names.elms())
    std::memcpy(out._variation_names.data(), first._variation_names.data(), size_t(first._variation_names.elms()));
  Bool boxed = false;
  // The slot runs on across the meshes: sources of 2 and 3 parts fill slots 0 to 1 and 2 to 4.
  for (Int m = 0, slot = 0; m < n; m++) {
    const Mesh& mesh = meshes[m];
    // A mesh without vertexes adds its parts but not its box, which may be a zero box at the
    // origin. If no mesh has vertexes, the first one's box remains.
    if (mesh.vtxs() > 0) {
      if (boxed) out.box.include(mesh.box);
      else out.box = mesh.box, boxed = true;
    }
    for (const MeshPart& p : mesh.parts) out.parts[slot++].create(p, flag_and);
  }
  // A single source keeps its stored centre, which need not be the middle of its box.
  if (n > 1) out.center = out.box.center();
  Swap(*this, out);
  return *this;
}

// Walks from the farthest level back and takes the first one whose distance is reached, which
// relies on lods being sorted by increasing distance. With squared distances 100 and 400, a value
// of 250 picks lods[0] and a value of 50 the base level.
const MeshLevel& Mesh::lodAt(const Matrix& matrix) const {
  Flt f = LodDist2(center, matrix);
  for (Int i = lods.elms() - 1; i >= 0; i--)
    if (lods[i].distance <= f) return lods[i];
  return *this;
}

Mesh& Mesh::setDrawGroupEnum(Enum* groups, Bool reset) {
  drawGroups = groups;
  for (Int l = 0; l < levels(); l++)
    for (MeshPart& p : level(l).parts) {
      // The stored id, not the old mask, decides the new group, so masks follow an enum whose
      // order has changed. Parts without a match go to group 0 with reset, and keep their mask
      // otherwise.
      Int i = groups ? groups->findByIdLast(p.drawGroupId) : -1;
      if (InRange(i, 32)) p.drawMask = 1u << i;
      else if (reset) p.drawMask = 1;
    }
  return *this;
}

Mesh& Mesh::setMaterial(const MaterialPtr& material) {
  for (Int l = 0; l < levels(); l++) level(l).setMaterial(material, l);
  return *this;
}

Mesh& Mesh::setRender(Bool optimize) {
  for (Int l = 0; l < levels(); l++) level(l).setRender(optimize);
  return *this;
}

Mesh& Mesh::setShader() {
  for (Int l = 0; l < levels(); l++) level(l).setShader(l);
  return *this;
}

Bool Mesh::setBox() {
  // On failure getBox has already zeroed the box, which leaves just the centre to clear.
  if (MeshLevel::getBox(box)) {
    center = box.center();
    return true;
  }
  center.zero();
  return false;
}

Mesh& Mesh::skeleton(Skeleton* skel) {
  _skeleton = skel;
  // The link is set even when this returns early. An empty skeleton leaves the bone map and
  // indices untouched, and equal bones need no renumbering.
  if (!skel || (!skel->bones.elms() && !skel->points.elms()) || boneMap.same(*skel)) return *this;
  // With an empty map there are no names to translate from, so the indices are taken as already
  // being the skeleton's. The table must be made before boneMap.create below replaces the old
  // numbering.
  if (boneMap.bones()) {
    Memc<Byte> table;
    boneMap.setRemap(*skel, table);
    for (Int l = 0; l < levels(); l++) level(l).remapBones(table);
  }
  boneMap.create(*skel);
  return *this;
}

Int Mesh::variationFind(Int id) const {
  if (!id) return 0;
  // The search runs from the end, so the last of several equal ids wins. The result is 1 based, as
  // 0 stands for the part's own look.
  for (Int i = _variations.elms() - 1; i >= 0; i--)
    if (_variations[i].id == id) return i + 1;
  return -1;
}

Int Mesh::variationID(Int variation) const {
  // Variation 0 wraps to 4294967295, so one unsigned compare turns away zero, negative and too
  // large numbers.
  UInt i = UInt(variation) - 1;
  return i < UInt(_variations.elms()) ? _variations[Int(i)].id : 0;
}

CChar8* Mesh::variationName(Int variation) const {
  UInt i = UInt(variation) - 1;
  return i < UInt(_variations.elms()) ? _variation_names.data() + _variations[Int(i)].name : nullptr;
}

// Names are packed end to end with their terminators: "red" and "blue" take 4 + 5 = 9 bytes, at
// offsets 0 and 4. The block is resized before the copy, so names must be non-null and must not
// point into it. The parts' own variation lists are not touched.
Mesh& Mesh::variationsSet(const Int* ids, CChar8* const* names, Int n) {
  n = Max(n, 0);
  _variations.setNum(n);
  Int bytes = 0;
  for (Int i = 0; i < n; i++) bytes += Int(std::strlen(names[i])) + 1;
  _variation_names.setNum(bytes);
  for (Int i = 0, at = 0; i < n; i++) {
    Int len = Int(std::strlen(names[i])) + 1;
    _variations[i] = VariationEntry{ids[i], at};
    std::memcpy(_variation_names.data() + at, names[i], size_t(len));
    at += len;
  }
  return *this;
}

Mesh& Mesh::keepVariation(Int v) {
  // Without a variation table on the mesh, the parts keep their lists.
  if (_variations.elms())
    for (Int l = 0; l < levels(); l++)
      for (MeshPart& p : level(l).parts) p.keepVariation(v);
  _variations.del();
  _variation_names.del();
  return *this;
}

MeshBase& MeshBase::create(const Mesh& mesh, MeshComponent flag_and, Bool set_ids) {
  Int n = mesh.parts.elms();
  Mems<MeshBase> read;  // geometry read back from buffers where a part has none
  Mems<const MeshBase*> bases;
  // Sized once before the loop, because bases keeps pointers to its elements. Both arrays must
  // live until the final create has merged them.
  read.setNum(n);
  bases.setNum(n);
  for (Int i = 0; i < n; i++) {
    const MeshPart& p = mesh.parts[i];
    bases[i] = &p.base;
    if (Empty(p.base) && (p.render.vtxs() || p.render.tris)) bases[i] = &read[i].create(p.render, flag_and);
  }
  return create(bases.data(), n, flag_and, set_ids);
}

/******************************************************************************/
// Random points

Int MeshRandomSource::baseTris(Int part) const { return _mesh.parts[part].base.tri.elms(); }
Int MeshRandomSource::baseQuads(Int part) const { return _mesh.parts[part].base.quad.elms(); }

Bool MeshRandomSource::baseSkinned(Int part) const {
  const MeshBase& b = _mesh.parts[part].base;
  return b.vtx.bone && b.vtx.weight;
}

// Faces are numbered with the triangles first, then the quads: with 10 triangles, face 12 is quad
// 2. A triangle leaves corner[3] unwritten.
void MeshRandomSource::baseFace(Int part, Int face, Corner corner[4]) const {
  const MeshBase& b = _mesh.parts[part].base;
  Int ind[4], n;
  if (face < b.tri.elms()) {
    const IntVec& t = b.tri.ind[face];
    ind[0] = t.x, ind[1] = t.y, ind[2] = t.z, n = 3;
  } else {
    const IntVec4& q = b.quad.ind[face - b.tri.elms()];
    ind[0] = q.x, ind[1] = q.y, ind[2] = q.z, ind[3] = q.w, n = 4;
  }
  for (Int i = 0; i < n; i++) {
    Corner& c = corner[i];
    c.pos = b.vtx.pos[ind[i]];
    c.bone = b.vtx.bone ? b.vtx.bone[ind[i]] : ByteVec4(0, 0, 0, 0);
    // Without skin data the whole weight, 255, goes to the first bone slot, so the weights still
    // add up to full.
    c.weight = b.vtx.weight ? b.vtx.weight[ind[i]] : ByteVec4(255, 0, 0, 0);
  }
}

Int MeshRandomSource::renderTris(Int part) const {
  const MeshRender& r = _mesh.parts[part].render;
  // Buffers without positions report no triangles, since renderTri reads a position from each
  // vertex.
  return r.vertexOffset(COMP_POSITION) >= 0 ? r.tris : 0;
}

// Reading does not change the buffers: the locks are the buffers' only way
// to be read.
Bool MeshRandomSource::renderLock(Int part) const {
  // Either both buffers end up locked or neither. There is one pair of pointers for the whole
  // source, so a part must be unlocked before the next is locked, and renderTri may be called only
  // in between.
  MeshRender& r = const_cast<MeshRender&>(_mesh.parts[part].render);
  _vtx = r.vb.lockRead();
  if (!_vtx) return false;
  _ind = r.ib.lockRead();
  if (_ind) return true;
  r.vb.unlock();
  _vtx = nullptr;
  return false;
}

void MeshRandomSource::renderUnlock(Int part) const {
  MeshRender& r = const_cast<MeshRender&>(_mesh.parts[part].render);
  r.ib.unlock();
  r.vb.unlock();
  _vtx = _ind = nullptr;
}

void MeshRandomSource::renderTri(Int part, Int tri, Corner corner[3], Bool& skinned) const {
  const MeshRender& r = _mesh.parts[part].render;
  Int pos = r.vertexOffset(COMP_POSITION), bone = r.vertexOffset(COMP_BONE_INDICES),
      weight = r.vertexOffset(COMP_BONE_WEIGHTS), size = r.vtxSize(), vtxs = r.vtxs();
  // Both indices and weights are needed; otherwise the corners get bone 0 with full weight.
  skinned = bone >= 0 && weight >= 0;
  // Bones local to a split (older data) name the split's bones.
  const MeshRenderSplit* split = nullptr;
  if (skinned && (r.flags & RENDER_LOCAL_BONES))
    for (Int s = 0, first = 0; s < r.split_count; s++) {
      // Running end of the splits' triangles: with splits of 100 and 50, triangle 120 is not below
      // 100 but is below 150, so it belongs to the second.
      first += r.splits[s].tris;
      if (tri < first) {
        split = &r.splits[s];
        break;
      }
    }
  for (Int i = 0; i < 3; i++) {
    Int at = 3 * tri + i;
    Int v = Int(GetIndex(_ind, r.ib.bit16(), at));
    Corner& c = corner[i];
    if (!InRange(v, vtxs)) v = 0;  // read-back indexes are not trusted
    // The offset is widened before the multiplication, which could overflow 32 bits in a large
    // buffer. The copies below go through memcpy, as a component's place in the vertex need not
    // suit its type's alignment.
    const Byte* vertex = _vtx + ptrdiff_t(v) * size;
    std::memcpy(&c.pos, vertex + pos, sizeof(Vec));
    c.bone = ByteVec4(0, 0, 0, 0);
    c.weight = ByteVec4(255, 0, 0, 0);
    if (skinned) {
      std::memcpy(&c.bone, vertex + bone, 4);
      std::memcpy(&c.weight, vertex + weight, 4);
      if (split)
        for (Byte* b : {&c.bone.x, &c.bone.y, &c.bone.z, &c.bone.w}) *b = split->bones[*b];
    }
  }
}

/******************************************************************************/
// Globals

Cache<Mesh> Meshes ZR_GLOBAL(Meshes)("Mesh", 64, [](Mesh& mesh, const Str& name) { return mesh.load(name); });
ZR_GLOBAL_CACHE(Meshes);
ZR_CACHE_FRAME_UPDATE(Meshes);

void ShutMesh() { Meshes.del(); }

void MeshesSetShader() {
  const Material* filter = Display.setShaderFilter();
  // Held over the whole walk, which goes by index and count. Each part is given its level's index,
  // as Mesh::setShader does.
  Meshes.lock();
  for (Int i = 0; i < Meshes.elms(); i++) {
    Mesh& mesh = *Meshes[i];
    for (Int l = 0; l < mesh.levels(); l++)
      for (MeshPart& p : mesh.level(l).parts)
        if (!filter || p.uses(filter)) p.setShader(l);
  }
  Meshes.unlock();
}

} // namespace ZR
