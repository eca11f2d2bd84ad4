#pragma once
// The records and lists behind the draw queues (renderer/draw_queue.h), for
// the stages that draw them and the tests that read them back.
//
// A list keeps its groups (a material group per material, or per pose and
// material for skinned parts; technique groups inside) and one 64-bit key
// per queued record. Drawing sorts the keys and walks them: the key orders
// the records by group, then technique, then part, then the order they were
// queued, and tells each record's groups and place without any lookup.
//
//   material lists (solid, multi-material, static, ambient, shadow):
//    63        48 47     38 37        22 21               0
//   +------------+---------+------------+------------------+
//   | group (16) | tech(10)| part (16)  | record (22)      |
//   +------------+---------+------------+------------------+
//
//   skinned lists (solid, ambient, shadow):
//    63       48 47        32 31       16 15          0
//   +-----------+------------+-----------+-------------+
//   | pose (16) | mat. (16)  | tech (16) | record (16) |
//   +-----------+------------+-----------+-------------+
//
// Groups are numbered in the order they are made; a material's techniques
// in the order it first used them; parts in the order the frame first
// queued them. Instances of one part thus lie together however the meshes
// interleaved their parts, and draw instanced. A record that would not fit
// its fields is dropped and counted (`DrawStat.dropped`): more than 65,536
// materials or 1,024 techniques of one material in a list, more than 4
// million instances in a frame, or more than 65,536 skinned parts in one
// list. Parts past 65,535 share the last number and keep their order.
//
// Records are plain: no constructor work, no destructor, moved as bytes.

#include <type_traits>

#include "core/mem_c.h"
#include "math/color.h"
#include "math/matrix.h"
#include "renderer/draw_queue.h"

namespace ZR {

struct MaterialCombinationData;

/******************************************************************************/
// Keys

struct DrawKey {
  // material lists
  static constexpr Int GroupBits = 16, TechBits = 10, PartBits = 16, RecordBits = 22;
  static constexpr Int RecordShift = 0, PartShift = RecordBits, TechShift = PartShift + PartBits,
                       GroupShift = TechShift + TechBits;
  static_assert(GroupShift + GroupBits == 64, "the fields fill the key");
  // skinned lists
  static constexpr Int SkelBits = 16;

  static constexpr ULong Mask(Int bits) { return (ULong(1) << bits) - 1; }
  static Bool Fits(Int value, Int bits) { return ULong(UInt(value)) <= Mask(bits); }

  static ULong Make(Int group, Int tech, Int part, Int record) {
    return ULong(UInt(group)) << GroupShift | ULong(UInt(tech)) << TechShift | ULong(UInt(part)) << PartShift |
           ULong(UInt(record));
  }
  static Int Group(ULong k) { return Int(k >> GroupShift); }
  static Int Tech(ULong k) { return Int(k >> TechShift & Mask(TechBits)); }
  static Int Part(ULong k) { return Int(k >> PartShift & Mask(PartBits)); }
  static Int Record(ULong k) { return Int(k & Mask(RecordBits)); }

  static ULong MakeSkel(Int pose, Int material, Int tech, Int record) {
    return ULong(UInt(pose)) << 48 | ULong(UInt(material)) << 32 | ULong(UInt(tech)) << 16 | ULong(UInt(record));
  }
  static Int SkelPart(ULong k, Int field) { return Int(k >> (16 * (3 - field)) & 0xFFFF); }  // 0 pose .. 3 record
};

// Sorts keys ascending (a radix sort over the bytes in which they differ).
void SortDrawKeys(Memc<ULong>& keys, Memc<ULong>& scratch);

// The "Highlight" upload cache forgotten: a main shader made anew holds its
// default (the renderer's start-up).
void ForgetHighlightParam();

/******************************************************************************/
// Records

// A queued instance of the solid, ambient and multi-material lists.
//   Byte stencil | Color highlight | part | Matrix | Vec vel | Vec ang_vel | changes
struct MatrixInstance {
  Byte stencil;        // stencil reference: 128 while the stencil flag was on
  Color highlight;
  const MeshPart* part;
  Matrix matrix;       // the part's world matrix
  Vec vel, ang_vel;    // zero when queued without
  const ShaderParamChanges* changes;
};
static_assert(sizeof(MatrixInstance) == 96 && std::is_trivially_destructible_v<MatrixInstance>, "a plain record");

// A queued instance of the static list.
struct StaticInstance {
  const MeshPart* part;
  Matrix matrix;
};
static_assert(sizeof(StaticInstance) == 56 && std::is_trivially_destructible_v<StaticInstance>, "a plain record");

// A queued instance of the shadow list.
using ShadowInstance = StaticInstance;

// A queued part of a pose in the skinned solid and ambient lists.
struct SkelRecord {
  Color highlight;
  const ShaderParamChanges* changes;
  const MeshRender* render;
};
static_assert(sizeof(SkelRecord) == 24 && std::is_trivially_destructible_v<SkelRecord>, "a plain record");

/******************************************************************************/
// Groups

struct TechGroup {
  DrawTech tech;
  Int prev;   // the parent's technique group made before this one, -1 for its first
  Int local;  // its number among the parent's
};

// A material of a material list, or a material under a pose in a skinned list.
struct MaterialGroup {
  const Material* material;            // null in the multi-material list
  MaterialCombinationData* combination;  // the multi-material list's record
  Int last_tech;  // the newest technique group of this material (-1: none)
  Int prev;       // skinned lists: the pose's material group made before this one
  Int techs;      // its technique groups
};

struct PoseGroup {
  const SkelPose* pose;
  Int last_material;  // the newest material group under this pose
};

// The group, technique and part fields of a list's last key, with what
// they were found for. A mesh drawn many times in a row queues the same
// part, material and technique again and again: such a record takes the
// fields as they are, without walking the back-indexes and the technique
// chain once more. Valid until the list is cleared (groups and part
// numbers only grow in between).
struct KeyRun {
  const void* owner = nullptr;  // the material, or the multi-material record
  DrawTech tech;
  const MeshPart* part = nullptr;
  ULong fields = 0;  // the key with its record field zero
};

// A list of MaterialGroups, TechGroups and keys. slot: which back-index of
// a material finds its group (0 solid, 1 ambient, 2 static, 3 shadow; -1 the
// multi-material list, which uses the combination's).
struct MaterialList {
  Int slot;
  Memc<MaterialGroup> groups;
  Memc<TechGroup> techs;
  Memc<ULong> keys;
  KeyRun run;

  explicit MaterialList(Int slot) : slot(slot) {}
  Int elms() const { return keys.elms(); }
};

// A list of poses with their materials and techniques. slot: which
// back-index of the pose (0 solid, 1 ambient, 3 shadow; 2 is the blend list's).
struct SkelList {
  Int slot;
  Memc<PoseGroup> poses;
  Memc<MaterialGroup> materials;
  Memc<TechGroup> techs;
  Memc<ULong> keys;

  explicit SkelList(Int slot) : slot(slot) {}
  Int elms() const { return keys.elms(); }
};

/******************************************************************************/
// The blend list
// Entries draw from the last of the order to the first: sorted by distance
// (when Renderer.blendSort), the farthest draws first.

enum class BlendKind : Byte {
  Tech,     // a part with a technique
  Table,    // a part with a lit-blend table
  Skel,     // a pose's group of sub-entries
  Fur,      // a moving fur part
  Object,   // a world object's drawBlend
  Area,     // an area's blend hook
};

struct BlendEntry {
  BlendKind kind;
  Byte stencil;         // StencilMode
  Color highlight;
  Flt distance;         // from the centre eye's plane; 0 unless blendSort
  const void* subject;  // the part, pose, object or area
  Vec vel;              // fur parts
  Matrix matrix;
  const Material* material;  // counted in its use count; null for poses, objects and areas
  DrawTech tech;
  const ShaderParamChanges* changes;
  Int first_sub, last_sub;  // skinned groups: the chain of sub-entries
};
static_assert(std::is_trivially_destructible_v<BlendEntry>, "a plain record");

struct BlendSubEntry {
  BlendKind kind;  // Tech, Table or Fur
  Byte stencil;
  Color highlight;
  const MeshPart* part;
  const Material* material;  // counted
  DrawTech tech;
  const ShaderParamChanges* changes;
  Int next;  // the next sub-entry of the group, -1 at the end
};
static_assert(std::is_trivially_destructible_v<BlendSubEntry>, "a plain record");

/******************************************************************************/
// The lists

struct DrawListsClass {
  Memc<const MeshPart*> parts;            // this frame's parts, by their draw_slot
  Memc<MatrixInstance> matrix_instances;  // of the solid, ambient and multi-material lists
  Memc<StaticInstance> static_instances;
  Memc<ShadowInstance> shadow_instances;
  Memc<SkelRecord> skel_records;          // of both skinned lists
  Memc<const MeshRender*> shadow_renders;

  MaterialList solid{0}, multi{-1}, statics{2}, ambient{1}, shadow{3};
  SkelList solid_skel{0}, ambient_skel{1}, shadow_skel{3};

  Memc<BlendEntry> blend;
  Memc<BlendSubEntry> blend_subs;
  Memc<Int> blend_order;  // indexes into blend, in drawing order reversed

  Memc<Game::ObjDraw*> solid_objects, ambient_objects, overlay_objects, outline_objects, behind_objects,
      palette_objects, palette1_objects;
  Memc<Game::AreaDraw*> palette_areas, palette1_areas;

  Memc<ULong> scratch;  // for sorting keys
};
extern DrawListsClass DrawLists;

} // namespace ZR
