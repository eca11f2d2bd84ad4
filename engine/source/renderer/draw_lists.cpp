// Drawing the draw lists: each list's keys sorted, then one walk that binds a
// material or a technique only where it changes and draws batches of up to
// 256 instances.
//
// Sections: walks | solid | ambient | shadow | blend | objects | clearing

#include "renderer/draw_lists.h"

#include <cstring>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "renderer/object_draw.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"

namespace ZR {

/******************************************************************************/
// Walks

namespace {

// Either component alone makes a part count as skinned, because the test below is for a nonzero
// intersection.
constexpr MeshComponent BoneData = COMP_BONE_INDICES | COMP_BONE_WEIGHTS;
Bool Skinned(const MeshRender& r) { return r.components & BoneData; }

// The parameter is null when the main shader lacks it, and then nothing is set. The value stays
// for later draws, so DrawSolidList puts it back to 0 after the lists that set it.
void Heightmap(Flt value) {
  if (ShaderParam* p = MainShader.params.VtxHeightmap) p->setConditional(value);
}

// The draw count grows by what drawInstanced returns, the instance count by the number asked for.
void Draw(const MeshRender& r, Int instances) {
  r.set();
  DrawStat.draws += r.drawInstanced(instances);
  DrawStat.instances += instances;
}

// A material group's technique group of a number (a short chain).
const TechGroup& TechOf(const MaterialList& list, const MaterialGroup& group, Int local) {
  // The chain is followed through prev with no test for its end, so a key's technique number must
  // already be in its group's chain.
  Int i = group.last_tech;
  while (list.techs[i].local != local) i = list.techs[i].prev;
  return list.techs[i];
}

// A material list in key order: group(g) where the material group changes,
// tech(t) where the technique group changes (null skips its records), then
// records(tech, keys, n) for each run of one group and technique.
template <typename Group, typename Tech, typename Records>
void Walk(MaterialList& list, Group group, Tech tech, Records records) {
  // Sorting brings equal groups, and equal techniques within a group, next to each other; the runs
  // below depend on it. Keys with (group, technique) of (0,0) (0,0) (0,1) (1,0) give two group
  // calls, three tech calls and runs of 2, 1 and 1 records.
  SortDrawKeys(list.keys, DrawLists.scratch);
  const ULong* k = list.keys.data();
  for (Int i = 0, n = list.keys.elms(); i < n;) {
    Int g = DrawKey::Group(k[i]);
    const MaterialGroup& mg = list.groups[g];
    group(mg);
    while (i < n && DrawKey::Group(k[i]) == g) {
      Int t = DrawKey::Tech(k[i]), end = i;
      while (end < n && DrawKey::Group(k[end]) == g && DrawKey::Tech(k[end]) == t) end++;
      // The technique is looked up again for each run, also when a new group starts with the
      // number the last one ended with. A null one still moves on to end, so the walk advances.
      if (ShaderTech* s = tech(TechOf(list, mg, t))) records(*s, k + i, end - i);
      i = end;
    }
  }
}

// A skinned list in key order: pose, material and technique where each
// changes (a null technique skips its records), then record(index).
template <typename Pose, typename Material, typename Tech, typename Record>
void WalkSkel(SkelList& list, Pose pose, Material material, Tech tech, Record record) {
  SortDrawKeys(list.keys, DrawLists.scratch);
  // No index is negative, so -1 makes the first key bind its pose, material and technique.
  Int p = -1, m = -1, t = -1;
  ShaderTech* s = nullptr;
  for (ULong k : list.keys) {
    Int kp = DrawKey::SkelPart(k, 0), km = DrawKey::SkelPart(k, 1), kt = DrawKey::SkelPart(k, 2);
    // A new pose also forgets the material and the technique, and a new material forgets the
    // technique. The technique is therefore begun again after the pose's matrices are set, which
    // matters for the shadow list, whose records only draw and commit nothing themselves.
    if (kp != p) pose(*list.poses[p = kp].pose), m = t = -1;
    if (km != m) material(*list.materials[m = km].material), t = -1;
    if (kt != t) s = tech(list.techs[t = kt]);
    if (s) record(*s, DrawKey::SkelPart(k, 3));
  }
}

// Parts of one material list drawn from its MatrixInstances, batched.
Bool SameBatch(const MatrixInstance& a, const MatrixInstance& b) {
  // The matrix is left out, as it is the one value that each instance of a batch has for itself.
  // The velocities are compared as bytes, so 0 and -0 count as different, which costs a batch but
  // draws the same.
  return a.part == b.part && a.highlight == b.highlight && a.changes == b.changes && a.stencil == b.stencil &&
         !std::memcmp(&a.vel, &b.vel, sizeof(Vec)) && !std::memcmp(&a.ang_vel, &b.ang_vel, sizeof(Vec));
}

// Sets matrix 0 and the state that the whole batch shares. Whatever is set here, apart from the
// matrix, has to be compared in SameBatch too, or later instances would be drawn with the first
// one's value; the heightmap is covered by the equal part.
void MatrixInstanceState(const MatrixInstance& a) {
  SetFastMatrix(a.matrix);
  SetFastVel(a.vel);
  SetObjectAngVel(a.ang_vel);
  SetHighlightParam(a.highlight);
  ApplyShaderParamChanges(a.changes);
  Display.stencilRef(a.stencil);
  Heightmap(a.part->heightmap);
}

// Instances of one part (the run's next ones while join allows, at most
// 256) into one draw: matrices 1.. through SetMatrixIndex.
template <typename Instance, typename Join>
Int Batch(const Instance* pool, const ULong* keys, Int n, Join join) {
  // The first instance only serves for comparison here: the caller has already set its matrix with
  // SetFastMatrix, so counting starts at 1. With MatrixMax at 256, a run of 300 that all join
  // gives 256, and the caller's next round gives 44.
  const Instance& a = pool[DrawKey::Record(keys[0])];
  Int count = 1;
  for (; count < n && count < MatrixMax; count++) {
    const Instance& b = pool[DrawKey::Record(keys[count])];
    if (!join(a, b)) break;
    SetMatrixIndex(count, b.matrix);
  }
  return count;
}

// What a technique group binds before its records: shaders and images (the
// records commit the buffers), or everything.
ShaderTech* BindShaders(const TechGroup& g) {
  ShaderTech* t = g.tech.tech();
  if (t) t->setShadersAndImages();
  return t;
}

// Used where the walk's records send at most changed values afterwards. A null result makes the
// walk skip the records.
ShaderTech* Begin(const TechGroup& g) {
  ShaderTech* t = g.tech.tech();
  if (t) t->begin();
  return t;
}

// The count and the matrices must be set before commitBuffers, which hands the buffers over for
// the draw that follows.
void Commit(ShaderTech& t, const MeshRender& r, Int count) {
  SetMatrixCountCached(count);
  t.commitBuffers();
  Draw(r, count);
}

// Poses leave their matrices and velocities behind; the lists drawn next start again from
// identity, no motion and a single matrix.
void EndSkinned() {
  SetFastMatrix(MatrixIdentity);
  SetFastVel(VecZero);
  SetObjectAngVel(VecZero);
  SetMatrixCountCached(1);
}

// A list of {part, matrix} records: bind(material) per group, then each
// part's instances in batches; parts with bone data alone unless
// skinned_join.
template <typename Bind>
void DrawPartList(MaterialList& list, const StaticInstance* pool, Bind bind, Bool skinned_join) {
  Walk(
      list,
      [&](const MaterialGroup& g) {
        bind(*g.material);
        Display.cull(g.material->cull);
      },
      BindShaders,
      [&](ShaderTech& t, const ULong* keys, Int n) {
        // Each round draws one batch and moves on by its size, which is at least 1, so the loop
        // ends.
        for (Int i = 0; i < n;) {
          const StaticInstance& a = pool[DrawKey::Record(keys[i])];
          a.part->render.set();
          SetFastMatrix(a.matrix);
          Int count = !skinned_join && Skinned(a.part->render)
                          ? 1
                          : Batch(pool, keys + i, n - i,
                                  [](const StaticInstance& x, const StaticInstance& y) { return x.part == y.part; });
          Commit(t, a.part->render, count);
          i += count;
        }
      });
}

// Declared ahead for the draw functions. The unnamed namespaces of one source file are the same
// namespace, so these are the functions defined further down.
void Clear(MaterialList& list);
void Clear(SkelList& list);
void ClearBlend();
void CallObjects(Memc<Game::ObjDraw*>& list, void (Game::ObjDraw::*op)(), Bool clear);

} // namespace

/******************************************************************************/
// Solid

void DrawSolidList(Bool clear) {
  // With clear false the lists stay filled and can be drawn again. Even with clear true, the
  // matrix_instances and skel_records pools are kept, because the ambient lists index them as
  // well; DrawListsClear empties those.
  DrawListsClass& l = DrawLists;
  Display.depth(true);
  SetMatrixCountCached(1);

  // Instanced, by material and technique.
  const MatrixInstance* pool = l.matrix_instances.data();
  Walk(
      l.solid,
      [&](const MaterialGroup& g) {
        g.material->setSolid();
        Display.cull(g.material->cull);
      },
      BindShaders,
      [&](ShaderTech& t, const ULong* keys, Int n) {
        for (Int i = 0; i < n;) {
          const MatrixInstance& a = pool[DrawKey::Record(keys[i])];
          a.part->render.set();
          MatrixInstanceState(a);
          // A skinned part is drawn alone; others take in the following instances for which
          // SameBatch holds, since MatrixInstanceState was applied only for the first.
          Int count = Skinned(a.part->render) ? 1 : Batch(pool, keys + i, n - i, SameBatch);
          Commit(t, a.part->render, count);
          i += count;
        }
      });
  if (clear) Clear(l.solid);
  // The last instance's heightmap and stencil values would otherwise carry over into the skinned
  // and static lists, which do not set them.
  Heightmap(0);
  Display.stencilRef(0);

  // Skinned, by pose, material and technique.
  const SkelRecord* skel = l.skel_records.data();
  WalkSkel(
      l.solid_skel, [](const SkelPose& pose) { pose.setMatrix(); },
      [](const Material& m) {
        m.setSolid();
        Display.cull(m.cull);
      },
      Begin,
      [&](ShaderTech& t, Int index) {
        const SkelRecord& r = skel[index];
        // Begin has already bound everything for this technique, so the buffers are sent again
        // only when a record's values differ from the current ones.
        Bool changed = ApplyShaderParamChanges(r.changes);
        // With |= the call is made even if changed is already true; a short-circuiting || would
        // leave the old highlight in place.
        changed |= SetHighlightParam(r.highlight);
        if (changed) t.updateBuffers();
        Draw(*r.render, 1);
      });
  if (clear) Clear(l.solid_skel);
  EndSkinned();
  SetHighlightParam(Color(0, 0, 0, 0));
  ApplyShaderParamChanges(nullptr);

  // Static: the same part joins whatever its vertexes.
  DrawPartList(l.statics, l.static_instances.data(), [](const Material& m) { m.setSolid(); }, true);
  if (clear) {
    // The keys are record numbers in static_instances, so the list and its pool are emptied
    // together.
    Clear(l.statics);
    l.static_instances.clear();
  }
  SetMatrixCountCached(1);

  // Multi-material: every instance alone, culling only where every material culls.
  Bool cull = true;
  Walk(
      l.multi,
      [&](const MaterialGroup& g) {
        // Culling starts as true for each group and is narrowed by each layer: layers with cull
        // true, false, true give false, so back faces stay visible for the layer that needs them.
        cull = true;
        for (Int i = 0; i < 4; i++) {
          const Material* m = g.combination->m[i];
          if (!m && !i) m = &MaterialDefault;
          if (!m) continue;
          m->setMulti(i);
          cull &= m->cull;
        }
      },
      [&](const TechGroup& g) {
        ShaderTech* t = g.tech.tech();
        if (!t) return t;
        // The group call has run over all four layers by now, so cull is final for this group.
        Display.cull(cull);
        t->begin();
        return t;
      },
      [&](ShaderTech& t, const ULong* keys, Int n) {
        for (Int i = 0; i < n; i++) {
          const MatrixInstance& a = pool[DrawKey::Record(keys[i])];
          MatrixInstanceState(a);
          // The technique was begun before this instance's matrix and parameters were set, so they
          // have to be sent before its draw.
          t.updateBuffers();
          Draw(a.part->render, 1);
        }
      });
  if (clear) Clear(l.multi);
  Heightmap(0);
  Display.stencilRef(0);
  SetHighlightParam(Color(0, 0, 0, 0));
  ApplyShaderParamChanges(nullptr);

  // Objects come last, after the highlight, stencil, heightmap and parameter changes of the lists
  // have been reset.
  CallObjects(l.solid_objects, &Game::ObjDraw::drawSolid, clear);
}

/******************************************************************************/
// Ambient

void DrawAmbientList(Bool clear) {
  DrawListsClass& l = DrawLists;
  Display.depth(true);
  SetMatrixCountCached(1);
  // The same pool as the solid list: the ambient keys hold record numbers in it, so it must still
  // be filled when this runs.
  const MatrixInstance* pool = l.matrix_instances.data();
  Walk(
      l.ambient,
      [](const MaterialGroup& g) {
        g.material->setAmbient();
        Display.cull(g.material->cull);
      },
      Begin,
      [&](ShaderTech& t, const ULong* keys, Int n) {
        for (Int i = 0; i < n; i++) {
          const MatrixInstance& a = pool[DrawKey::Record(keys[i])];
          SetFastMatrix(a.matrix);
          ApplyShaderParamChanges(a.changes);
          // Sent for each instance without a test, because the matrix is set anew each time.
          // Highlight, stencil and velocity are not applied in this stage.
          t.updateBuffers();
          Draw(a.part->render, 1);
        }
      });
  if (clear) Clear(l.ambient);

  const SkelRecord* skel = l.skel_records.data();
  WalkSkel(
      l.ambient_skel, [](const SkelPose& pose) { pose.setMatrix(); },
      [](const Material& m) {
        m.setAmbient();
        Display.cull(m.cull);
      },
      Begin,
      [&](ShaderTech& t, Int index) {
        const SkelRecord& r = skel[index];
        if (ApplyShaderParamChanges(r.changes)) t.updateBuffers();
        Draw(*r.render, 1);
      });
  if (clear) Clear(l.ambient_skel);
  ApplyShaderParamChanges(nullptr);
  CallObjects(l.ambient_objects, &Game::ObjDraw::drawAmbient, clear);
}

/******************************************************************************/
// Shadow

void DrawShadowList() {
  // There is no clear flag: the shadow lists and their pools are emptied after one drawing, so
  // they have to be filled again before the next call.
  DrawListsClass& l = DrawLists;
  SetMatrixCountCached(1);
  DrawPartList(l.shadow, l.shadow_instances.data(), [](const Material& m) { m.setShadow(); }, false);
  Clear(l.shadow);
  l.shadow_instances.clear();

  // The last part of a shadow key is an index into this table of renders, not into skel_records as
  // in the solid and ambient lists, so no per-record parameters are applied.
  const MeshRender* const* renders = l.shadow_renders.data();
  WalkSkel(
      l.shadow_skel, [](const SkelPose& pose) { pose.setMatrix(); },
      [](const Material& m) {
        m.setShadow();
        Display.cull(m.cull);
      },
      Begin,
      [&](ShaderTech&, Int index) { Draw(*renders[index], 1); });
  Clear(l.shadow_skel);
  l.shadow_renders.clear();
  SetFastMatrix(MatrixIdentity);
  SetMatrixCountCached(1);
}

/******************************************************************************/
// Blend

namespace {

// Orders by rising distance; DrawBlendList walks from the end, so the farthest is drawn first. At
// equal distance the subject and then the material decide, by address, which puts entries that may
// join next to each other. The addresses are compared as integers because < between unrelated
// pointers has no specified result.
Int CompareBlend(const BlendEntry& a, const BlendEntry& b) {
  if (a.distance < b.distance) return -1;
  if (a.distance > b.distance) return 1;
  UIntPtr sa = UIntPtr(a.subject), sb = UIntPtr(b.subject);
  if (sa != sb) return sa < sb ? -1 : 1;
  UIntPtr ma = UIntPtr(a.material), mb = UIntPtr(b.material);
  return ma < mb ? -1 : ma > mb ? 1 : 0;
}

// The state each blend entry expects. It is set again after objects and areas, whose own draws may
// change it.
void BlendState() {
  Display.alpha(AlphaMode::BlendFactor);
  Display.depth(true);
}

// Depth writing follows the material, so it is set for each entry instead of once for the list.
void BlendMaterial(const Material& m) {
  m.setBlend();
  Display.cull(m.cull);
  Display.depthWrite(m.depth_write);
}

void Fur(ShaderTech& t, const MeshRender& r, const Matrix& m) {
  if (!r.drawable()) return;
  r.set();
  // Rounds the index count down to whole triangles: 100 indexes become 99.
  MainShader.furDraw(t, r.ib.indexes() / 3 * 3, m);
  DrawStat.draws++;
  DrawStat.instances++;
}

// The blend list is not grouped by material, so material and technique are compared here as well.
// The matrix may differ, and so may the distance, which has done its work in the sort.
Bool JoinBlend(const BlendEntry& a, const BlendEntry& b) {
  return a.kind == b.kind && a.subject == b.subject && a.material == b.material && a.tech == b.tech &&
         a.highlight == b.highlight && a.changes == b.changes && a.stencil == b.stencil;
}

// The part entries from order[i] down that draw as one: returns how many.
Int DrawBlendPart(const Memc<BlendEntry>& blend, const Int* order, Int i) {
  const BlendEntry& e = blend[order[i]];
  ShaderTech* t = e.tech.tech();
  // Returning 1 steps over this entry; 0 would keep DrawBlendList on it forever.
  if (!t) return 1;  // no technique for this shadow count
  const MeshPart& part = *static_cast<const MeshPart*>(e.subject);
  part.render.set();
  Display.stencil(StencilMode(e.stencil));
  SetHighlightParam(e.highlight);
  ApplyShaderParamChanges(e.changes);
  SetFastMatrix(e.matrix);
  BlendMaterial(*e.material);
  t->setShadersAndImages();
  Int count = 1;
  if (!Skinned(part.render))
    for (; count <= i && count < MatrixMax; count++) {
      const BlendEntry& b = blend[order[i - count]];
      if (!JoinBlend(e, b)) break;
      SetMatrixIndex(count, b.matrix);
    }
  Commit(*t, part.render, count);
  return count;
}

// One entry stands for the whole pose; its parts hang on a chain in blend_subs that starts at
// first_sub and ends at a negative index. They are drawn in chain order, not sorted among
// themselves.
void DrawBlendSkel(const BlendEntry& e) {
  const SkelPose& pose = *static_cast<const SkelPose*>(e.subject);
  pose.setMatrix();
  Bool fur_set = false;
  for (Int i = e.first_sub; i >= 0; i = DrawLists.blend_subs[i].next) {
    const BlendSubEntry& s = DrawLists.blend_subs[i];
    ShaderTech* t = s.tech.tech();
    if (!t) continue;
    if (s.kind == BlendKind::Fur) {
      // The fur velocities are set once for the pose, and only if a fur part with a technique
      // turns up.
      if (!fur_set) pose.setFurVel(), fur_set = true;
      Display.stencil(StencilMode::None);
      BlendMaterial(*s.material);
      t->begin();
      Fur(*t, s.part->render, pose.root.matrix);
      continue;
    }
    Display.stencil(StencilMode(s.stencil));
    SetHighlightParam(s.highlight);
    ApplyShaderParamChanges(s.changes);
    BlendMaterial(*s.material);
    // Begun after the highlight, the changes and the material are set, so that it binds this
    // part's values.
    t->begin();
    Draw(s.part->render, 1);
  }
}

void DrawBlendFur(const BlendEntry& e) {
  ShaderTech* t = e.tech.tech();
  if (!t) return;
  Display.stencil(StencilMode::None);
  // Fur is drawn singly, so its matrix and velocity go to index 0 and the count is 1.
  SetMatrixFurVel(0, e.matrix, e.vel);
  SetMatrixCountCached(1);
  BlendMaterial(*e.material);
  t->begin();
  Fur(*t, static_cast<const MeshPart*>(e.subject)->render, e.matrix);
}

// Entries queued after the sort, or a list never sorted: drawn as queued.
void BlendOrder() {
  Memc<Int>& order = DrawLists.blend_order;
  Int n = DrawLists.blend.elms();
  // Only the sizes are compared. An equal size keeps the sorted order; if entries were added since
  // the sort, the whole order is rebuilt from the queue and the sorting is lost, not just for the
  // new ones.
  if (order.elms() == n) return;
  order.setNum(n);
  for (Int i = 0; i < n; i++) order[i] = i;
}

} // namespace

void SortBlendList() {
  // Emptied first because BlendOrder keeps an order of matching size, which could be left from an
  // earlier sort of as many entries.
  DrawLists.blend_order.clear();
  BlendOrder();
  if (!Renderer.blendSort) return;
  const Memc<BlendEntry>& blend = DrawLists.blend;
  // Indexes are sorted and the entries stay where they are. Without blendSort the order remains
  // that of the queue.
  Sort(DrawLists.blend_order.data(), DrawLists.blend_order.elms(),
       [&](const Int& a, const Int& b) { return CompareBlend(blend[a], blend[b]); });
}

void DrawBlendList(Bool clear) {
  BlendState();
  BlendOrder();
  const Memc<BlendEntry>& blend = DrawLists.blend;
  const Int* order = DrawLists.blend_order.data();
  // From the last position to the first, which after the sort means from far to near, as blending
  // needs.
  for (Int i = blend.elms() - 1; i >= 0;) {
    const BlendEntry& e = blend[order[i]];
    Int count = 1;
    switch (e.kind) {
      case BlendKind::Tech:
      case BlendKind::Table: count = DrawBlendPart(blend, order, i); break;
      case BlendKind::Skel: DrawBlendSkel(e); break;
      case BlendKind::Fur: DrawBlendFur(e); break;
      case BlendKind::Object:
      case BlendKind::Area:
        // Objects and areas do their own drawing, so they start without the stencil, highlight and
        // parameter changes of the entry before them.
        Display.stencil(StencilMode::None);
        SetHighlightParam(Color(0, 0, 0, 0));
        ApplyShaderParamChanges(nullptr);
        if (e.kind == BlendKind::Object) static_cast<Game::ObjDraw*>(const_cast<void*>(e.subject))->drawBlend();
        else static_cast<Game::AreaDraw*>(const_cast<void*>(e.subject))->drawBlend();
        BlendState();
        break;
    }
    // A batch has used up count positions, so all of them are passed: at i = 9 with 3 entries
    // drawn, the next is 6.
    i -= count;
  }
  if (clear) ClearBlend();
  Display.stencil(StencilMode::None);
  SetHighlightParam(Color(0, 0, 0, 0));
  ApplyShaderParamChanges(nullptr);
}

/******************************************************************************/
// Objects

namespace {
void CallObjects(Memc<Game::ObjDraw*>& list, void (Game::ObjDraw::*op)(), Bool clear) {
  // The size and the element are read anew each round, so an object added to the same list by one
  // of these calls is reached too.
  for (Int i = 0; i < list.elms(); i++) (list[i]->*op)();
  if (clear) list.clear();
}

void CallAreas(Memc<Game::AreaDraw*>& list, void (Game::AreaDraw::*op)(), Bool clear) {
  for (Int i = 0; i < list.elms(); i++) (list[i]->*op)();
  if (clear) list.clear();
}
} // namespace

void DrawOverlayObjects(Bool clear) { CallObjects(DrawLists.overlay_objects, &Game::ObjDraw::drawOverlay, clear); }
void DrawOutlineObjects(Bool clear) { CallObjects(DrawLists.outline_objects, &Game::ObjDraw::drawOutline, clear); }
void DrawBehindObjects(Bool clear) { CallObjects(DrawLists.behind_objects, &Game::ObjDraw::drawBehind, clear); }

void DrawPaletteObjects(Bool clear) {
  // Objects are drawn before areas, here and in the second palette.
  CallObjects(DrawLists.palette_objects, &Game::ObjDraw::drawPalette, clear);
  CallAreas(DrawLists.palette_areas, &Game::AreaDraw::drawPalette, clear);
}

void DrawPalette1Objects(Bool clear) {
  CallObjects(DrawLists.palette1_objects, &Game::ObjDraw::drawPalette1, clear);
  CallAreas(DrawLists.palette1_areas, &Game::AreaDraw::drawPalette1, clear);
}

/******************************************************************************/
// Clearing
// Emptying a list resets the back-indexes it set and gives back the use
// counts it took; the memory stays for the next frame.

namespace {

void Clear(MaterialList& list) {
  // The groups are walked before they are cleared, as they are the only record here of which
  // materials and combinations hold a number. A number left behind would point into an emptied
  // table. Only this list's slot is reset; the material's slots for other lists stay.
  for (const MaterialGroup& g : list.groups) {
    if (g.material) g.material->draw_slot[list.slot] = -1;
    if (g.combination) g.combination->draw_slot = -1;
  }
  list.groups.clear();
  list.techs.clear();
  list.keys.clear();
  list.run = KeyRun();
}

void Clear(SkelList& list) {
  for (const PoseGroup& p : list.poses) p.pose->list_slot[list.slot] = -1;
  // One use is given back for each material entry of the list, not for each record drawn with it.
  for (const MaterialGroup& m : list.materials) m.material->draw_count--;
  list.poses.clear();
  list.materials.clear();
  list.techs.clear();
  list.keys.clear();
}

void ClearBlend() {
  for (const BlendEntry& e : DrawLists.blend) {
    // An entry may have no material, but each sub-entry must have one, since the loop below uses
    // it without a test.
    if (e.material) e.material->draw_count--;
    // Index 2 is the pose's place in the blend list; once reset, the pose no longer refers to an
    // entry that is gone.
    if (e.kind == BlendKind::Skel) static_cast<const SkelPose*>(e.subject)->list_slot[2] = -1;
  }
  for (const BlendSubEntry& s : DrawLists.blend_subs) s.material->draw_count--;
  DrawLists.blend.clear();
  DrawLists.blend_subs.clear();
  DrawLists.blend_order.clear();
}

} // namespace

// Empties everything, whether or not it was drawn. A list already cleared by its draw function has
// no groups left, so its use counts are not given back twice.
void DrawListsClear() {
  DrawListsClass& l = DrawLists;
  Renderer.hasFur = false;
  l.parts.clear();  // a part's number is checked against this table, never reset
  for (MaterialList* list : {&l.solid, &l.multi, &l.statics, &l.ambient, &l.shadow}) Clear(*list);
  for (SkelList* list : {&l.solid_skel, &l.ambient_skel, &l.shadow_skel}) Clear(*list);
  ClearBlend();
  // The pools go together with the lists above, whose keys are indexes into them; a key that
  // outlived its pool would read past the end.
  l.matrix_instances.clear();
  l.static_instances.clear();
  l.shadow_instances.clear();
  l.skel_records.clear();
  l.shadow_renders.clear();
  for (Memc<Game::ObjDraw*>* list : {&l.solid_objects, &l.ambient_objects, &l.overlay_objects, &l.outline_objects,
                                     &l.behind_objects, &l.palette_objects, &l.palette1_objects})
    list->clear();
  l.palette_areas.clear();
  l.palette1_areas.clear();
}

} // namespace ZR
