// Queueing into the draw lists: the draw state, change sets, groups found
// through back-indexes, and the records with their keys.
//
// Sections: draw state | change sets | techniques | groups | queueing |
// early draws | key sort

#include "renderer/draw_queue.h"
#include "core/global_order.h"

#include <cstring>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "graphics/shader_pass.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/object_draw.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"

namespace ZR {

// Queued goes up once per accepted key, blend entry, blend sub-entry and object or area listing;
// dropped once per refused record. The first skinned blend part of a pose therefore counts two:
// the pose's entry and its own sub-entry.
DrawStats DrawStat ZR_GLOBAL(DrawLists);
DrawListsClass DrawLists ZR_GLOBAL(DrawLists);

/******************************************************************************/
// Draw state

void SetDrawMask(UInt mask) { Renderer.drawMask = mask; }
void SetHighlight(const Color& color) { Renderer.highlight = color; }
// The value is copied into a matrix instance when it is queued, so a later change does not touch
// records already in the lists. Blend entries take Renderer.blendStencilMode instead, and skinned
// records carry no stencil at all.
void SetStencilFlag(Bool on) { Renderer.stencilValue = on ? 128 : 0; }
// Callers count from 1 and the renderer from 0: variation 1 is stored as 0, and 0 is stored as -1.
void SetVariation(Int variation) { Renderer.drawVariation = variation - 1; }

namespace {
// The "Highlight" value last uploaded; unknown until the first upload of a
// main shader (the renderer forgets it when it starts).
struct {
  Color color{0, 0, 0, 0};
  Bool known = false;
} HighlightSent ZR_GLOBAL(DrawLists);
} // namespace

// Returns true only when a value was really uploaded. The known flag is tested first because the
// cached colour starts as zeros, which could equal a requested colour that was never sent.
Bool SetHighlightParam(const Color& color) {
  if (HighlightSent.known && color == HighlightSent.color) return false;
  ShaderParam* p = RendererSeam.highlight;
  // The cache stays untouched here, so the same colour is tried again once the parameter exists.
  if (!p) return false;
  p->set(color);
  HighlightSent.color = color;
  HighlightSent.known = true;
  return true;
}

void ForgetHighlightParam() { HighlightSent.known = false; }

/******************************************************************************/
// Change sets

namespace {
struct SavedParam {
  ShaderParam* param;
  Vec4 value;
};
// The set whose values are now in the parameters, compared by address only. Editing a set in place
// while it is applied does not send it again; another set, or null, has to be applied in between.
const ShaderParamChanges* Applied = nullptr;
Memc<SavedParam> Saved ZR_GLOBAL(DrawLists);
ZR_GLOBAL_MARK(DrawLists);
} // namespace

// Only the address is kept, and each record queued meanwhile copies that address. The set must
// outlive the records that name it, not just the link.
void LinkShaderParamChanges(const ShaderParamChanges& changes) { Renderer.paramChanges = &changes; }
void UnlinkShaderParamChanges(const ShaderParamChanges& changes) {
  // The test keeps a newer link alive: if A is linked, then B, unlinking A leaves B in force.
  if (Renderer.paramChanges == &changes) Renderer.paramChanges = nullptr;
}

// Parameters keep 16 spare bytes behind their buffer's last value, so 16
// bytes can be read and written whatever the parameter's size.
Bool ApplyShaderParamChanges(const ShaderParamChanges* changes) {
  if (changes == Applied) return false;
  // Undoes the previous set before the new one goes in, newest save first. If one parameter was
  // saved twice, as 1 and then as 2, the loop writes 2 and then 1, ending on the value from before
  // the set.
  for (Int i = Saved.elms() - 1; i >= 0; i--) Saved[i].param->set(Saved[i].value);
  Saved.clear();
  Applied = changes;
  if (!changes) return true;
  // Walks from the last change to the first, so when a set names a parameter twice the entry with
  // the lower index is written last and wins.
  for (Int i = changes->elms() - 1; i >= 0; i--) {
    const ShaderParamChange& c = (*changes)[i];
    if (!c.param) continue;
    // Without restore the value simply stays in the parameter after this set is replaced. With it,
    // the old value has to be read before the set call below overwrites it.
    if (c.restore) {
      SavedParam& s = Saved.New();
      s.param = c.param;
      std::memcpy(&s.value, c.param->data, sizeof(Vec4));
    }
    c.param->set(c.value);
  }
  return true;
}

/******************************************************************************/
// Techniques

ShaderTech* ForwardTech(const ForwardShaderSet& set, Int entry) {
  switch (entry) {
    case FORWARD_UNLIT: return set.none;
    case FORWARD_DIR: return set.dir;
    case FORWARD_POINT: return set.point;
    case FORWARD_POINT_SHADOW: return set.point_shadow;
    case FORWARD_SQR: return set.sqr;
    case FORWARD_SQR_SHADOW: return set.sqr_shadow;
    case FORWARD_CONE: return set.cone;
    case FORWARD_CONE_SHADOW: return set.cone_shadow;
    default:
      // The six shadowed directional entries are consecutive: FORWARD_DIR_SHADOW + 2 gives
      // dir_shadow[2], while FORWARD_DIR_SHADOW + 6 falls outside and gives null.
      return entry >= FORWARD_DIR_SHADOW && entry < FORWARD_DIR_SHADOW + 6 ? set.dir_shadow[entry - FORWARD_DIR_SHADOW]
                                                                           : nullptr;
  }
}

// Shader sets are resolved when this is called, not when the record is queued: the same queued set
// yields another technique as Renderer.lightTech or blendShadowSplits changes. The result can be
// null, for an empty DrawTech or an entry out of range.
ShaderTech* DrawTech::tech() const {
  switch (kind) {
    case TECH: return const_cast<ShaderTech*>(static_cast<const ShaderTech*>(ptr));
    case FORWARD: return ForwardTech(*static_cast<const ForwardShaderSet*>(ptr), Renderer.lightTech);
    case LIT_BLEND: {
      Int entry = Renderer.blendShadowSplits;
      return InRange(entry, 7) ? static_cast<const BlendLightShaderSet*>(ptr)->tech[entry] : nullptr;
    }
    default: return nullptr;
  }
}

/******************************************************************************/
// Groups
// A back-index is trusted only when the group it names is the object's: a
// copy of a listed material carries the copied back-index.

namespace {

// The slot lives in the material and is not reset here, so it may be left from an earlier filling
// of the list. A leftover 5 in a list of two groups fails the range test; a leftover 1 fails the
// identity test unless group 1 really is this material.
Int MaterialGroupOf(MaterialList& list, const Material& m) {
  Int& slot = m.draw_slot[list.slot];
  if (InRange(slot, list.groups.elms()) && list.groups[slot].material == &m) return slot;
  slot = list.groups.elms();
  list.groups.New() = MaterialGroup{&m, nullptr, -1, -1, 0};
  return slot;
}

// Works like MaterialGroupOf, but the group is known by its combination and its material stays
// null. Parts that share a combination thus share a group whatever material they were queued with.
Int CombinationGroupOf(MaterialList& list, MaterialCombinationData& c) {
  Int& slot = c.draw_slot;
  if (InRange(slot, list.groups.elms()) && list.groups[slot].combination == &c) return slot;
  slot = list.groups.elms();
  list.groups.New() = MaterialGroup{nullptr, &c, -1, -1, 0};
  return slot;
}

// The technique group of tech among a material group's, newest first; made
// when missing.
Int TechGroupOf(Memc<TechGroup>& techs, MaterialGroup& parent, DrawTech tech) {
  // Returns an index into the whole list's techs, while local counts within the parent. If a
  // material's techniques sit at indexes 0 and 3, with another material's between them, their
  // locals are 0 and 1, and entry 3 has prev 0.
  for (Int i = parent.last_tech; i >= 0; i = techs[i].prev)
    if (techs[i].tech == tech) return i;
  Int i = techs.elms();
  // The old last_tech must go into prev before the next line replaces it, or the chain would lose
  // its earlier techniques. The parent lies in another array, so growing techs does not move it.
  techs.New() = TechGroup{tech, parent.last_tech, parent.techs++};
  return parent.last_tech = i;
}

// The part's number this frame; parts past the key's field share its last.
Int PartIndex(const MeshPart& part) {
  Memc<const MeshPart*>& parts = DrawLists.parts;
  Int& slot = part.draw_slot;
  if (!InRange(slot, parts.elms()) || parts[slot] != &part) {
    slot = parts.elms();
    parts.New() = &part;
  }
  // Only the returned number is capped; the slot keeps the real index so the lookup above still
  // finds the part. Part 70,000 gets 65,535 in its key, and the record number then decides its
  // order among the others sharing it.
  return Min(slot, Int(DrawKey::Mask(DrawKey::PartBits)));
}

Int PoseGroupOf(SkelList& list, const SkelPose& pose) {
  Int& slot = pose.list_slot[list.slot];
  if (InRange(slot, list.poses.elms()) && list.poses[slot].pose == &pose) return slot;
  slot = list.poses.elms();
  list.poses.New() = PoseGroup{&pose, -1};
  return slot;
}

// A pose's material group, newest first; a new one counts the material.
Int PoseMaterialOf(SkelList& list, Int pose, const Material& m) {
  Int& last = list.poses[pose].last_material;
  for (Int i = last; i >= 0; i = list.materials[i].prev)
    if (list.materials[i].material == &m) return i;
  Int i = list.materials.elms();
  list.materials.New() = MaterialGroup{&m, nullptr, -1, last, 0};
  // Counted once per group, not per record: ten parts of one material under one pose add 1, while
  // the same material under two poses adds 2.
  m.draw_count++;
  return last = i;
}

// The common gate of the queueing functions. It refuses a part before any group is made for it, so
// an empty technique or an undrawable mesh leaves no trace but the dropped count.
Bool Drawable(const MeshPart& part, const DrawTech& tech) {
  if (tech.is() && part.render.drawable()) return true;
  DrawStat.dropped++;
  return false;
}

// The list's key run made anew for a part, its group (the multi-material
// record's when one is given, else the material's) and technique; false
// (dropped) when the group or the technique does not fit its field. Out of
// line: the queueing path stays short for the records after the first.
[[gnu::noinline]] Bool NewKeyRun(MaterialList& list, const void* owner, const Material& material,
                                 MaterialCombinationData* combination, DrawTech tech, const MeshPart& part) {
  Int group = combination ? CombinationGroupOf(list, *combination) : MaterialGroupOf(list, material);
  Int local = list.techs[TechGroupOf(list.techs, list.groups[group], tech)].local;
  // On a refusal the new group stays in the list and the old run is kept. The next such record
  // finds that same group through its back-index and is dropped again, without growing the list.
  // Group 65,535 still fits; 65,536 does not.
  if (!DrawKey::Fits(group, DrawKey::GroupBits) || !DrawKey::Fits(local, DrawKey::TechBits)) {
    DrawStat.dropped++;
    return false;
  }
  // Group 2, local technique 1 and part 3 give 2 << 48 | 1 << 38 | 3 << 22, that is
  // 0x0002004000C00000. The record bits stay zero so that MaterialKey can OR the number in.
  list.run = KeyRun{owner, tech, &part, DrawKey::Make(group, local, PartIndex(part), 0)};
  return true;
}

// The key of a record of a material list, or false (dropped) past its
// fields. Groups are looked up only when the list's last record was of
// another part, group or technique.
Bool MaterialKey(MaterialList& list, const Material& material, MaterialCombinationData* combination, DrawTech tech,
                 const MeshPart& part, Int record, ULong& key) {
  const KeyRun& run = list.run;
  const void* owner = combination ? static_cast<const void*>(combination) : &material;
  if ((run.part != &part || run.owner != owner || run.tech != tech) &&
      !NewKeyRun(list, owner, material, combination, tech, part))
    return false;
  // Checked for every record, since a run vouches only for the other three fields. The last number
  // that fits is 4,194,303.
  if (!DrawKey::Fits(record, DrawKey::RecordBits)) {
    DrawStat.dropped++;
    return false;
  }
  // run is a reference to list.run, so after NewKeyRun it already shows the new fields.
  key = run.fields | ULong(UInt(record));
  DrawStat.queued++;
  return true;
}

Bool SkelKey(Int pose, Int material, Int tech, Int record, ULong& key) {
  // The technique here is the index into the list's whole techs array, not the number within its
  // material, so all techniques under all poses of a list share one 16-bit range.
  for (Int v : {pose, material, tech, record})
    if (!DrawKey::Fits(v, DrawKey::SkelBits)) {
      DrawStat.dropped++;
      return false;
    }
  key = DrawKey::MakeSkel(pose, material, tech, record);
  DrawStat.queued++;
  return true;
}

// A matrix instance in a material list.
void QueueMatrixInstance(MaterialList& list, const Material& material, MaterialCombinationData* combination,
                         DrawTech tech, const MeshPart& part, const Matrix& matrix, const Vec& vel,
                         const Vec& ang_vel) {
  Memc<MatrixInstance>& pool = DrawLists.matrix_instances;
  ULong key;
  // The key is made from the pool's size before anything is appended. A refused record thus leaves
  // pool and keys as they were, and each key's record field is the index of its instance. The
  // solid, multi-material and ambient lists share this pool and so its numbers.
  if (!MaterialKey(list, material, combination, tech, part, pool.elms(), key)) return;
  const RendererClass& r = Renderer;
  pool.New() = MatrixInstance{r.stencilValue, r.highlight, &part, matrix, vel, ang_vel, r.paramChanges};
  list.keys.New() = key;
}

// A {part, matrix} record of the static or the shadow list.
void QueuePartInstance(MaterialList& list, Memc<StaticInstance>& pool, const MeshPart& part, const Material& material,
                       DrawTech tech, const Matrix& matrix) {
  ULong key;
  if (!MaterialKey(list, material, nullptr, tech, part, pool.elms(), key)) return;
  pool.New() = StaticInstance{&part, matrix};
  list.keys.New() = key;
}

// A record of a skinned list: appended by add(record index) when its key fits.
template <typename Add>
void QueueSkel(SkelList& list, const SkelPose& pose, const Material& material, DrawTech tech, Int record, Add add) {
  // Each step needs the index from the one before: materials hang under the pose, techniques under
  // that pose's material. The record argument must be the index at which add() will append, and
  // add() runs only once the key is accepted.
  Int p = PoseGroupOf(list, pose);
  Int m = PoseMaterialOf(list, p, material);
  Int t = TechGroupOf(list.techs, list.materials[m], tech);
  ULong key;
  if (!SkelKey(p, m, t, record, key)) return;
  add();
  list.keys.New() = key;
}

// The signed distance from the centre eye's plane, while blended entries sort.
Flt BlendDistance(const Vec& pos) {
  return Renderer.blendSort ? DistPointPlane(pos, EyeMatrix[0].pos, EyeMatrix[0].z) : 0.0f;
}

// The returned reference points into DrawLists.blend and holds only until the next entry is added.
// Fields the caller does not set stay zero or null, but the chain ends must be -1, because 0 is a
// valid sub-entry index.
BlendEntry& NewBlendEntry(BlendKind kind, const void* subject, const Vec& pos) {
  BlendEntry& e = DrawLists.blend.New();
  std::memset(static_cast<void*>(&e), 0, sizeof(e));
  e.kind = kind;
  e.subject = subject;
  e.distance = BlendDistance(pos);
  e.first_sub = e.last_sub = -1;
  DrawStat.queued++;
  return e;
}

void NewBlendPart(BlendKind kind, const MeshPart& part, const Material& material, DrawTech tech, const Matrix& matrix,
                  const Vec& vel) {
  const RendererClass& r = Renderer;
  BlendEntry& e = NewBlendEntry(kind, &part, matrix.pos);
  e.stencil = Byte(r.blendStencilMode);
  e.highlight = r.highlight;
  e.vel = vel;
  e.matrix = matrix;
  e.material = &material;
  e.tech = tech;
  e.changes = r.paramChanges;
  // One count per entry, unlike the pose groups of the skinned lists, which count a material once
  // for all their records.
  material.draw_count++;
}

void NewBlendSub(BlendKind kind, const SkelPose& pose, const MeshPart& part, const Material& material, DrawTech tech) {
  Memc<BlendEntry>& blend = DrawLists.blend;
  Int& slot = pose.list_slot[2];
  // A pose gets one entry, at the distance of its root, and its parts hang under it as a chain, so
  // they sort as a unit. The kind is tested as well because a leftover slot may name an entry of
  // another sort, whose subject is only an untyped pointer.
  if (!InRange(slot, blend.elms()) || blend[slot].kind != BlendKind::Skel || blend[slot].subject != &pose) {
    Int index = blend.elms();
    BlendEntry& e = NewBlendEntry(BlendKind::Skel, &pose, pose.root.matrix.pos);
    e.matrix = pose.root.matrix;
    slot = index;
  }
  BlendEntry& group = blend[slot];
  const RendererClass& r = Renderer;
  Int index = DrawLists.blend_subs.elms();
  DrawLists.blend_subs.New() = BlendSubEntry{kind, Byte(r.blendStencilMode), r.highlight, &part, &material, tech,
                                             r.paramChanges, -1};
  // Appending at the tail keeps the parts in queueing order. With sub-entries 4 and 7 for one
  // pose, first_sub is 4, entry 4 has next 7, and last_sub is 7.
  if (group.last_sub >= 0) DrawLists.blend_subs[group.last_sub].next = index;
  else group.first_sub = index;
  group.last_sub = index;
  material.draw_count++;
  DrawStat.queued++;
}

} // namespace

/******************************************************************************/
// Queueing

void QueueSolid(const MeshPart& part, const Material& material, DrawTech tech, const Matrix& matrix, const Vec& vel,
                const Vec& ang_vel) {
  if (!Drawable(part, tech)) return;
  // Only solid parts go by their combination; the ambient, static and shadow lists group the same
  // part by its material.
  MaterialList& list = part.combination ? DrawLists.multi : DrawLists.solid;
  QueueMatrixInstance(list, material, part.combination, tech, part, matrix, vel, ang_vel);
}

void QueueAmbient(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix) {
  if (!Drawable(part, tech)) return;
  QueueMatrixInstance(DrawLists.ambient, material, nullptr, tech, part, matrix, VecZero, VecZero);
}

void QueueSolidStatic(const MeshPart& part, const Material& material, DrawTech tech, const Matrix& matrix) {
  if (!Drawable(part, tech)) return;
  QueuePartInstance(DrawLists.statics, DrawLists.static_instances, part, material, tech, matrix);
}

void QueueSolidSkel(const SkelPose& pose, const MeshPart& part, const Material& material, DrawTech tech) {
  if (!Drawable(part, tech)) return;
  // The pool is shared with QueueAmbientSkel, so solid and ambient skinned parts together draw on
  // one 16-bit range of record numbers.
  Memc<SkelRecord>& records = DrawLists.skel_records;
  QueueSkel(DrawLists.solid_skel, pose, material, tech, records.elms(), [&] {
    records.New() = SkelRecord{Renderer.highlight, Renderer.paramChanges, &part.render};
  });
}

void QueueAmbientSkel(const SkelPose& pose, const MeshPart& part, const Material& material, ShaderTech& tech) {
  if (!Drawable(part, tech)) return;
  Memc<SkelRecord>& records = DrawLists.skel_records;
  QueueSkel(DrawLists.ambient_skel, pose, material, tech, records.elms(), [&] {
    records.New() = SkelRecord{Renderer.highlight, Renderer.paramChanges, &part.render};
  });
}

void QueueShadow(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix,
                 EarlyDraw* early) {
  if (!Drawable(part, tech)) return;
  // Parts with this technique are drawn on the spot and never reach the shadow list.
  // BeginEarlyShadow must have begun the technique, since DrawPartEarly only updates its buffers.
  if (&tech == Renderer.techEarlyShadow) return DrawPartEarly(part, material, tech, matrix, early);
  QueuePartInstance(DrawLists.shadow, DrawLists.shadow_instances, part, material, tech, matrix);
}

void QueueShadowSkel(const SkelPose& pose, const MeshPart& part, const Material& material, ShaderTech& tech) {
  if (!Drawable(part, tech)) return;
  // The plain skinned shadow technique draws the same for every material
  // that culls alike: group such parts under the defaults to share binds.
  const Material& m = &tech == Renderer.techEarlyShadowSkin ? (material.cull ? MaterialDefault : MaterialDefault2)
                                                             : material;
  Memc<const MeshRender*>& renders = DrawLists.shadow_renders;
  QueueSkel(DrawLists.shadow_skel, pose, m, tech, renders.elms(), [&] { renders.New() = &part.render; });
}

void QueueBlend(const MeshPart& part, const Material& material, DrawTech tech, const Matrix& matrix) {
  // The extraLight test comes first, so parts skipped for that reason are not counted as dropped.
  if (Renderer.extraLight || !Drawable(part, tech)) return;
  NewBlendPart(tech.kind == DrawTech::LIT_BLEND ? BlendKind::Table : BlendKind::Tech, part, material, tech, matrix,
               VecZero);
}

void QueueBlendFur(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix,
                   const Vec& vel) {
  if (Renderer.extraLight || !Drawable(part, tech)) return;
  NewBlendPart(BlendKind::Fur, part, material, tech, matrix, vel);
  Renderer.hasFur = true;
}

void QueueBlendSkel(const SkelPose& pose, const MeshPart& part, const Material& material, DrawTech tech) {
  if (Renderer.extraLight || !Drawable(part, tech)) return;
  NewBlendSub(tech.kind == DrawTech::LIT_BLEND ? BlendKind::Table : BlendKind::Tech, pose, part, material, tech);
}

void QueueBlendSkelFur(const SkelPose& pose, const MeshPart& part, const Material& material, ShaderTech& tech) {
  if (Renderer.extraLight || !Drawable(part, tech)) return;
  NewBlendSub(BlendKind::Fur, pose, part, material, tech);
  Renderer.hasFur = true;
}

// One object can land in several lists, once per bit set in mask, and each listing counts as
// queued. The blend bit makes an entry sorted by the object's position; the other lists keep plain
// pointers in queueing order, so the object must live until they are drawn.
void QueueObject(Game::ObjDraw& object, UInt mask) {
  if (Renderer.extraLight || !mask) return;
  DrawListsClass& l = DrawLists;
  if (mask & (1u << RM_BLEND)) NewBlendEntry(BlendKind::Object, &object, object.pos());
  struct {
    UInt bit;
    Memc<Game::ObjDraw*>& list;
  } lists[] = {{1u << RM_SOLID, l.solid_objects},     {1u << RM_AMBIENT, l.ambient_objects},
               {1u << RM_OVERLAY, l.overlay_objects}, {1u << RM_OUTLINE, l.outline_objects},
               {1u << RM_BEHIND, l.behind_objects},   {1u << RM_PALETTE, l.palette_objects},
               {1u << RM_PALETTE1, l.palette1_objects}};
  for (auto& e : lists)
    if (mask & e.bit) {
      e.list.New() = &object;
      DrawStat.queued++;
    }
}

void QueueArea(Game::AreaDraw& area, const IntVec2& area_xz, UInt mask) {
  if (Renderer.extraLight || !mask) return;
  if (mask & (1u << RM_BLEND)) {
    Flt size = WorldDrawHook.areaSize ? WorldDrawHook.areaSize() : 0.0f;
    // The entry sits at the middle of the area: with size 32, area (2, -1) gives x 80 and z -16.
    // Taking the eye's own height means the vertical offset adds nothing to the distance. Without
    // an areaSize hook, x and z are both 0.
    NewBlendEntry(BlendKind::Area, &area, Vec((area_xz.x + 0.5f) * size, EyeMatrix[0].pos.y, (area_xz.y + 0.5f) * size));
  }
  for (Int m : {RM_PALETTE, RM_PALETTE1})
    if (mask & (1u << m)) {
      (m == RM_PALETTE ? DrawLists.palette_areas : DrawLists.palette1_areas).New() = &area;
      DrawStat.queued++;
    }
}

/******************************************************************************/
// Early draws

void DrawPartEarly(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix,
                   EarlyDraw* early) {
  // The parts of one mesh can pass the same EarlyDraw so that the matrix is uploaded for the first
  // part only. It must not be reused for another matrix, which would be ignored. With null, each
  // call uploads.
  if (!early || !early->matrix_set) {
    SetFastMatrix(matrix);
    tech.updateBuffers();
    if (early) early->matrix_set = true;
  }
  Display.cull(material.cull);
  part.render.set();
  DrawStat.draws += part.render.draw();
  DrawStat.instances++;
}

static void BeginEarly(ShaderTech* tech) {
  // A missing early technique makes the whole call do nothing, leaving depth and matrix count as
  // they were.
  if (!tech) return;
  Display.depth(true);
  SetMatrixCount(1);
  tech->begin();
}

void BeginEarlySolid() { BeginEarly(Renderer.techEarlySolid); }
void BeginEarlyShadow() { BeginEarly(Renderer.techEarlyShadow); }

/******************************************************************************/
// Key sort
// Least significant byte first, skipping bytes in which every key agrees:
// a frame's keys differ in a few bytes of group, technique and record.

void SortDrawKeys(Memc<ULong>& keys, Memc<ULong>& scratch) {
  Int n = keys.elms();
  if (n < 2) return;
  Bool sorted = true;
  // Keys queued already in order are left alone, and the scan stops at the first descent, so an
  // unsorted list usually costs little here.
  for (Int i = 1; i < n && sorted; i++) sorted = keys[i - 1] <= keys[i];
  if (sorted) return;
  // All eight histograms come from one pass over the keys. They stay right for every later pass,
  // because moving keys about does not change how often a byte value occurs.
  Int counts[8][256] = {};
  for (ULong k : keys)
    for (Int b = 0; b < 8; b++) counts[b][k >> (8 * b) & 0xFF]++;
  scratch.setNum(n);
  ULong *from = keys.data(), *to = scratch.data();
  for (Int b = 0; b < 8; b++) {
    Int* c = counts[b];
    if (c[from[0] >> (8 * b) & 0xFF] == n) continue;  // every key has this byte
    Int at = 0;
    for (Int v = 0; v < 256; v++) {
      Int count = c[v];
      // Turns counts into start positions: counts 2, 0, 3 for the byte values 0, 1, 2 become 0, 2,
      // 2.
      c[v] = at;
      at += count;
    }
    // Reading from front to back keeps keys with the same byte in their current order. The later
    // passes rely on this, or they would undo the order made by the lower bytes.
    for (Int i = 0; i < n; i++) to[c[from[i] >> (8 * b) & 0xFF]++] = from[i];
    Swap(from, to);
  }
  // Each pass swaps the buffers, so after an odd number of passes the result lies in scratch and
  // has to be copied back.
  if (from != keys.data()) std::memcpy(keys.data(), from, sizeof(ULong) * size_t(n));
}

} // namespace ZR
