#pragma once
// Meshes: the drawable assets shared through the "Mesh" cache. A mesh has a
// base level of detail (the mesh itself) and further levels, each a list of
// parts. A part couples its CPU geometry (`MeshBase`) and GPU buffers
// (`MeshRender`) with a name, a draw group, up to four materials blended per
// vertex, optional material variations, and the techniques chosen for it
// in every render pass (mesh/mesh_shader.h). Techniques are chosen when a
// part loads or changes (`setShader`), never per frame.
//
// A mesh also keeps its bounds, an uncounted link to its skeleton with the
// map of bone names its parts' bone indices refer to, an uncounted link to
// the enum of its draw groups, and the ids and names of its variations.
//
// Files (mesh_file.cpp): "MESH" (a whole mesh), "MSHB" (geometry), "MSHR"
// (GPU buffers), "MSHL" (one level) and "MSHG" (a group of meshes) are read
// in every version and written in the newest:
//
//   mesh body (6)   varint version; Box box; Vec center; varint further
//                   levels L; L+1 level bodies; bone map; variations
//                   (varint N; when N > 0: varint name bytes S, N x {u32
//                   id, varint name offset}, S bytes of terminated names);
//                   skeleton and draw-group enum as compact asset ids
//   level body (0)  varint 0; u32 parts P; f32 distance; P part bodies
//   part body (5)   varint version; 32-byte name; u8 flags, f32
//                   detailScale, u32 drawMask, u32 drawGroupId; materials
//                   1, 2, 3, then the base one (compact asset ids); varint
//                   variations and one material id each; geometry body;
//                   buffer body
//   buffer body (5) varint version; vertex and index buffer records; when
//                   either holds data: u8 flags, u32 components, u32
//                   splits C, C split records of 268 bytes
//   group body (2)  varint version; Box; varint meshes M; M mesh bodies
//
// Older bodies are drawn in mesh_file.cpp. Every count and size read is
// checked against the bytes left before anything is allocated, and a
// failing load empties the object.
//
// Sections: parts | levels | meshes | groups and files | globals

#include "core/mem_s.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader_pass.h"
#include "math/box.h"
#include "math/random.h"
#include "mesh/bone_map.h"
#include "mesh/material.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_render.h"

namespace ZR {

struct Enum;
class File;
struct Matrix;
class Image;
class Skeleton;
struct MeshGroup;
struct SkelPose;

/******************************************************************************/
// Parts

// One selectable look of a part: its material (null: MaterialDefault) and
// the techniques chosen for it.
struct MeshVariation {
  MaterialPtr material;
  ShaderTech* tech[RenderPasses] = {};  // per pass index, null where the pass does not draw it
  ForwardShaderSet* forward = nullptr;
  BlendLightShaderSet* litBlend = nullptr;

  void clearShaders();
  MeshVariation& operator=(const MeshVariation& src) = default;
};
template <> struct IsRelocatable<MeshVariation> : std::true_type {};

struct MeshPart {
  using Variation = MeshVariation;

  MeshBase base;
  MeshRender render;
  Char8 name[32] = {};      // terminated within the field
  Byte flags = 0;           // two stored bits, kept and saved
  Flt detailScale = 0;      // non-zero: chosen as if with tangents and texture set 0, no tessellation
  UInt drawMask = 1;        // 1 << draw group; 0 for group 32 or more
  UInt drawGroupId = 0;     // last 32 bits of the group's id in the mesh's draw-group enum
  Flt heightmap = 0;        // the height scale a heightmap part's vertex shader reads ("VtxHeightmap"); not stored
  mutable Int draw_slot = -1;  // the renderer's: its number among the parts queued this frame (checked, never reset)
  Variation own;            // the part's own look; its material is the base material
  Mems<Variation> variations;  // variation v (1 based) is element v - 1
  MaterialPtr multi[3];     // materials 1, 2, 3, blended by COMP_MATERIAL_WEIGHTS
  MaterialCombinationData* combination = nullptr;  // of the four materials, while multi[0] is set

  MeshPart() = default;
  ~MeshPart() { del(); }
  MeshPart(const MeshPart&) = delete;
  MeshPart& operator=(const MeshPart&) = delete;

  MeshPart& del();
  // A copy with the components of flag_and; the buffers are copied exactly
  // when they hold nothing outside them, else rebuilt (techniques chosen
  // again). Given itself, only the geometry keeps flag_and.
  MeshPart& create(const MeshPart& src, MeshComponent flag_and = COMP_ALL);
  // Everything but geometry and buffers; keep_techs false nulls every
  // copied technique and set.
  MeshPart& copyParams(const MeshPart& src, Bool keep_techs);

  MeshPart& setName(CChar8* text);  // cut to 31 characters
  MeshPart& setDrawGroup(Int group, Enum* groups);
  MeshPart& setMaterial(const MaterialPtr& material, Int lod = 0);  // drops the multi materials
  MeshPart& setMulti(const MaterialPtr& m1, const MaterialPtr& m2, const MaterialPtr& m3, Int lod = 0);
  MeshPart& setRender(Bool optimize = true);  // buffers from the geometry (compressed normals)
  MeshPart& setShader(Int lod);               // every pass and variation
  MeshPart& setCombination();                 // the multi-material record of the four materials

  // The variation drawn now (the renderer's draw variation), else own.
  // Inline: every queued instance asks.
  const Variation& variation() const {
    UInt d = UInt(RendererSeam.draw_variation);
    return d < UInt(variations.elms()) ? variations[Int(d)] : own;
  }
  MeshPart& keepVariation(Int v);  // v (1 based) becomes own; every variation freed

  Bool getBox(Box& box) const;  // the geometry's, else the buffers'
  Int vtxs() const;
  Bool uses(const Material* material) const;  // as its own, a blended or a variation's material
  MeshPart& remapBones(const Memp<Byte>& old_to_new);

  // In the tattoo render mode (5) only, and when the part is visible: its
  // "Tattoo" technique drawn at once with image as the colour image and
  // color as the shader colour (renderer/mesh_draw.cpp).
  void drawTattoo(const Image* image, const Color& color) const;
};
template <> struct IsRelocatable<MeshPart> : std::true_type {};

/******************************************************************************/
// Levels

struct MeshLevel {
  Flt distance = 0;  // squared distance at scale 1 and factor 1 from which the level draws
  Mems<MeshPart> parts;

  MeshLevel() = default;
  ~MeshLevel() { del(); }
  MeshLevel(const MeshLevel&) = delete;
  MeshLevel& operator=(const MeshLevel&) = delete;

  MeshLevel& create(Int parts);
  MeshLevel& del();
  MeshLevel& setMaterial(const MaterialPtr& material, Int lod);
  MeshLevel& setRender(Bool optimize = true);
  MeshLevel& setShader(Int lod);
  MeshLevel& remapBones(const Memp<Byte>& old_to_new);
  Bool getBox(Box& box) const;  // union of the parts' boxes; false and zero without any
  Int vtxs() const;  // sum of the parts', at most INT_MAX
};
template <> struct IsRelocatable<MeshLevel> : std::true_type {};

/******************************************************************************/
// Meshes

class Mesh : public MeshLevel {
 public:
  struct VariationEntry {
    Int id;
    Int name;  // offset in the name block
  };

  Box box;      // of the base level
  Vec center;   // of the box: the reference point of the level choice
  Enum* drawGroups = nullptr;  // uncounted link to an "Enum" cache element
  Mems<MeshLevel> lods;        // further levels, by increasing distance
  BoneMap boneMap;             // the bones the parts' bone indices name

  Mesh();
  ~Mesh() { del(); }
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  friend void Swap(Mesh& a, Mesh& b);

  Mesh& del();
  Mesh& create(Int parts);
  // Merge of the base levels of n meshes into one level; links, bone map and
  // variations come from the first.
  Mesh& create(const Mesh* meshes, Int n, MeshComponent flag_and = COMP_ALL);
  Mesh& create(const MeshGroup& group, MeshComponent flag_and = COMP_ALL);

  Int levels() const { return 1 + lods.elms(); }
  MeshLevel& level(Int i) { return i ? lods[i - 1] : static_cast<MeshLevel&>(*this); }
  const MeshLevel& level(Int i) const { return i ? lods[i - 1] : static_cast<const MeshLevel&>(*this); }
  // The level to draw at matrix, from the level-of-detail view (LodCurrent).
  // A mesh without detail levels answers inline: every draw asks.
  const MeshLevel& getDrawLod(const Matrix& matrix) const { return lods.elms() ? lodAt(matrix) : *this; }

  Mesh& setDrawGroupEnum(Enum* groups, Bool reset = true);
  Mesh& setMaterial(const MaterialPtr& material);
  Mesh& setRender(Bool optimize = true);
  Mesh& setShader();  // each level with its index
  Bool setBox();      // false with a zero box and centre without geometry

  /****************************************************************************/
  // Drawing (the renderer's: renderer/mesh_draw.cpp). Every entry works on
  // the level getDrawLod chooses for the matrix (the pose's root matrix)
  // and on the parts whose draw group meets the renderer's draw mask, each
  // with its current variation and material (MaterialOverride, else the
  // variation's, else MaterialDefault). The queueing entries only record
  // the parts in the renderer's lists by render type; the others draw at
  // once. A part without the technique an entry needs is skipped.

  // Static instances; with velocities moving ones (their ambient, fur and
  // early-depth draws too: early_z draws the "Early Z" technique at once
  // when it is the renderer's current one); skinned by a pose.
  void draw(const Matrix& matrix) const;
  void draw(const Matrix& matrix, const Vec& vel, const Vec& ang_vel, Bool early_z = false) const;
  void draw(const SkelPose& pose) const;
  // The "Position" technique in the shadow lists, or at once while the
  // renderer draws shadows with that very technique.
  void drawShadow(const Matrix& matrix) const;
  void drawShadow(const SkelPose& pose) const;
  // At once: blended ("Blend", else lit blending), the "Set Color" outline
  // into the renderer's outline target, and the "Behind" colours of what
  // the mesh covers (visible and hidden parts).
  void drawBlend(const Matrix& matrix, const Vec4* color = nullptr) const;
  void drawBlend(const SkelPose& pose, const Vec4* color = nullptr) const;
  void drawOutline(const Color& color, const Matrix& matrix) const;
  void drawOutline(const Color& color, const SkelPose& pose) const;
  void drawBehind(const Vec4& color_visible, const Vec4& color_hidden, const Matrix& matrix) const;

  Skeleton* skeleton() const { return _skeleton; }
  // Links the skeleton and renumbers the parts' bone indices from the bone
  // map to its bones (by name) when they differ; the map becomes its bones.
  Mesh& skeleton(Skeleton* skel);

  // Variations: 1 based; 0 is each part's own look.
  Int variations() const { return _variations.elms(); }
  Int variationFind(Int id) const;  // 0 for id 0, -1 when none
  Int variationID(Int variation) const;
  CChar8* variationName(Int variation) const;  // null out of range
  Mesh& variationsSet(const Int* ids, CChar8* const* names, Int n);
  Mesh& keepVariation(Int v);

  // Files (mesh_file.cpp). load by magic: "MESH", "MSHB" (one part without
  // buffers), "MSHR" (one part without geometry), "MSHL" (the base level),
  // "MSHG" (every mesh merged into one level). path: the folder names are
  // resolved against. save: "MESH" and the newest mesh body.
  Bool load(File& f, CChar* path);
  Bool load(const Str& name);
  Bool save(File& f, CChar* path) const;
  Bool loadData(File& f, CChar* path);  // the mesh body
  Bool saveData(File& f, CChar* path) const;

 private:
  const MeshLevel& lodAt(const Matrix& matrix) const;  // getDrawLod with detail levels

  Skeleton* _skeleton = nullptr;
  Mems<VariationEntry> _variations;
  Mems<Char8> _variation_names;

  friend struct MeshFileReader;
};
template <> struct IsRelocatable<Mesh> : std::true_type {};

// The base level's parts as a surface for random points (Randomizer::point).
class MeshRandomSource : public RandomMeshSource {
 public:
  explicit MeshRandomSource(const Mesh& mesh) : _mesh(mesh) {}

  Int parts() const override { return _mesh.parts.elms(); }
  Int baseTris(Int part) const override;
  Int baseQuads(Int part) const override;
  Bool baseSkinned(Int part) const override;
  void baseFace(Int part, Int face, Corner corner[4]) const override;
  Int renderTris(Int part) const override;
  Bool renderLock(Int part) const override;
  void renderUnlock(Int part) const override;
  void renderTri(Int part, Int tri, Corner corner[3], Bool& skinned) const override;

 private:
  const Mesh& _mesh;
  mutable const Byte* _vtx = nullptr;
  mutable const Byte* _ind = nullptr;
};

/******************************************************************************/
// Groups and files

// Meshes of a world area, kept together.
struct MeshGroup {
  Box box;
  Mems<Mesh> meshes;

  MeshGroup& del();
  // "MSHG", or "MESH" as a group of that one mesh; a failure empties it.
  Bool load(File& f, CChar* path);
  // Loads another group and appends its meshes (moved); load when empty.
  Bool loadAdd(File& f, CChar* path);
  Bool save(File& f, CChar* path) const;
  MeshGroup& setShader();  // every mesh, from the last

  // Drawing (renderer/mesh_draw.cpp): every mesh whose box the frustum sees
  // under matrix, first to last, through Mesh::draw or Mesh::drawShadow. A
  // group of several meshes first tests its own box, so that a group out of
  // view costs one test.
  void draw(const Matrix& matrix, const Vec& vel, const Vec& ang_vel, Bool early_z = false) const;
  void drawShadow(const Matrix& matrix) const;
};

// Any of the record kinds as Mesh::load reads them, but what they name
// (materials, skeleton, enum) is read and dropped, not required: checking
// files whose names may not exist. Parts choose no techniques.
Bool ReadMeshFile(File& f, Mesh& mesh);


/******************************************************************************/
// Globals

extern Cache<Mesh> Meshes;  // "Mesh"
using MeshPtr = CachePtr<Mesh, Meshes>;
void ShutMesh();  // empties the cache (the renderer's shut)
// The display's re-selection of techniques (`Display::setShader`): in every
// cached mesh, the parts that use the display's filter material (all parts
// without a filter) choose theirs again.
void MeshesSetShader();

} // namespace ZR
