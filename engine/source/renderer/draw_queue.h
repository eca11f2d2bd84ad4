#pragma once
// The instanced draw queues. The world is not drawn mesh by mesh: while the
// renderer prepares a frame (render mode 16) every visible mesh queues its
// parts into per-frame lists, and each stage of the frame later draws one
// family of them: the solid lists (mode 2), the ambient lists (mode 4), the
// shadow lists once per shadow view (mode 10), the blend list (mode 9), and
// plain lists of world objects and areas for the modes they ask for.
//
// A queued part is a small record; drawing a list sorts its records by a key
// (material group, then technique group, then the order queued; see
// draw_lists.h) and walks them once, binding a material or a technique only
// where it differs from the record before and drawing up to 256 instances
// of one part with one instanced call. Groups are found through back-indexes
// kept in the material, the pose or the multi-material record, so queueing
// the n-th part of a material searches nothing; a record of the same part,
// material and technique as the list's record before (a mesh drawn many
// times in a row) takes that record's group fields without any lookup.
//
// What breaks an instanced batch: another part, highlight, change set or
// stencil value, velocities that differ in any component (moving lists), or
// bone data in the part's vertexes (skinned parts draw alone, except in the
// static list). A part whose buffers cannot draw (no index, no vertex, or a
// vertex size of 0) is dropped when it is queued and counted (`DrawStats`).
//
// Everything here runs on the main thread inside the frame, under the
// display lock. Between frames every list is empty and every back-index -1.
//
// Sections: draw state | change sets | queueing | drawing | statistics

#include "core/mem_c.h"
#include "math/color.h"
#include "math/matrix.h"
#include "math/vec.h"

namespace ZR {

class Material;
struct MeshPart;
struct MeshRender;
struct SkelPose;
struct ShaderTech;
struct ShaderParam;
struct ForwardShaderSet;
struct BlendLightShaderSet;
namespace Game {
class ObjDraw;
class AreaDraw;
}

/******************************************************************************/
// Draw state
// Copied into every record queued afterwards. It persists across frames: a
// caller that changes it around its draws sets it back itself.

void SetDrawMask(UInt mask);            // parts are queued only when their draw-group mask shares a bit (all bits at start)
void SetHighlight(const Color& color);  // "Highlight" of the parts queued (transparent black at start)
void SetStencilFlag(Bool on);           // stencil reference 128 while on, else 0
void SetVariation(Int variation);       // 0: each part's own look; v: variation v where a part has it

// Uploads color to the main shader's "Highlight" unless it was the last one
// uploaded; returns whether it uploaded. Stages end a highlight with 0.
Bool SetHighlightParam(const Color& color);

/******************************************************************************/
// Change sets
// A set of shader parameters to change while some queued parts draw: each
// record sets one parameter to 16 bytes and, with restore, puts its previous
// bytes back when another set is applied. The set linked when a part is
// queued travels with it; the caller keeps the set alive until the frame's
// draws are done.

struct ShaderParamChange {
  ShaderParam* param = nullptr;  // null: changes nothing
  Vec4 value{0, 0, 0, 0};
  Bool restore = false;
};
using ShaderParamChanges = Memc<ShaderParamChange>;

// Links a set to the parts queued until it is unlinked. A frame that ends
// with a set linked is a programming error, fatal at the end of the frame.
void LinkShaderParamChanges(const ShaderParamChanges& changes);
void UnlinkShaderParamChanges(const ShaderParamChanges& changes);
// Makes changes the applied set (null: none): the previous set's saved
// values come back first. False when it was applied already.
Bool ApplyShaderParamChanges(const ShaderParamChanges* changes);

/******************************************************************************/
// Queueing

// Entries of a forward technique set, the index kept in `Renderer.lightTech`.
enum ForwardEntry : Int {
  FORWARD_UNLIT = 0,       // no light
  FORWARD_DIR = 1,
  FORWARD_DIR_SHADOW = 2,  // 1 shadow map; n maps at FORWARD_DIR_SHADOW + n - 1 (n 1..6)
  FORWARD_POINT = 8,
  FORWARD_POINT_SHADOW,
  FORWARD_SQR,
  FORWARD_SQR_SHADOW,
  FORWARD_CONE,
  FORWARD_CONE_SHADOW,
  FORWARD_ENTRIES,
};
ShaderTech* ForwardTech(const ForwardShaderSet& set, Int entry);  // null outside the entries

// The technique a queued part names: one technique, or a table read when it
// draws: a forward set at `Renderer.lightTech`, a lit-blend set at
// `Renderer.blendShadowSplits`. A table entry that is null skips the part.
struct DrawTech {
  enum Kind : Byte { NONE, TECH, FORWARD, LIT_BLEND };
  const void* ptr = nullptr;
  Kind kind = NONE;

  DrawTech() = default;
  DrawTech(ShaderTech* t) : ptr(t), kind(t ? TECH : NONE) {}
  DrawTech(ShaderTech& t) : ptr(&t), kind(TECH) {}
  DrawTech(const ForwardShaderSet* f) : ptr(f), kind(f ? FORWARD : NONE) {}
  DrawTech(const BlendLightShaderSet* b) : ptr(b), kind(b ? LIT_BLEND : NONE) {}

  Bool is() const { return ptr != nullptr; }
  ShaderTech* tech() const;  // the technique it draws with now (null: skipped)
  Bool operator==(const DrawTech& o) const { return ptr == o.ptr && kind == o.kind; }
  Bool operator!=(const DrawTech& o) const { return !(*this == o); }
};
static_assert(sizeof(DrawTech) == 16, "kept in every queued record");

// Parts that draw at once while queueing (`techEarlyShadow`, and the early
// depth of solid parts) share one matrix upload per mesh call: the caller
// passes one EarlyDraw to the parts of a call. Null: each part sets it.
struct EarlyDraw {
  Bool matrix_set = false;
};

// What each operation records (the draw state is copied into each):
//   QueueSolid        an instance in the part's material group of the solid
//                     list (the multi-material list when the part has a
//                     multi-material record); velocities zero when not given
//   QueueAmbient      an instance of the ambient list
//   QueueSolidStatic  an instance of the static list: part and matrix only
//   QueueSolidSkel, QueueAmbientSkel
//                     the part's buffers in the pose's group, under its
//                     material and technique
//   QueueShadow       part and matrix in the shadow list; a part of
//                     `Renderer.techEarlyShadow` draws at once instead
//   QueueShadowSkel   the part's buffers in the pose's shadow group; parts of
//                     `Renderer.techEarlyShadowSkin` group under
//                     MaterialDefault (MaterialDefault2 when the material
//                     does not cull) so that they share binds
//   QueueBlend, QueueBlendFur
//                     a blend entry (counts the material); fur sets `hasFur`
//   QueueBlendSkel, QueueBlendSkelFur
//                     a sub-entry of the pose's blend entry, made with the
//                     distance of the pose's root on first use
//   QueueObject       mask bit 0x200: a blend entry at the object's pos();
//                     the other bits: the object into those modes' lists
//   QueueArea         0x200: a blend entry at the centre of the area (x, z)
//                     of the world's grid; 0x4000, 0x8000: the palette lists
// While the renderer queues again for a further forward light
// (`Renderer.extraLight`), blend entries, objects and areas are not queued.
void QueueSolid(const MeshPart& part, const Material& material, DrawTech tech, const Matrix& matrix,
                const Vec& vel = VecZero, const Vec& ang_vel = VecZero);
void QueueAmbient(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix);
void QueueSolidStatic(const MeshPart& part, const Material& material, DrawTech tech, const Matrix& matrix);
void QueueSolidSkel(const SkelPose& pose, const MeshPart& part, const Material& material, DrawTech tech);
void QueueAmbientSkel(const SkelPose& pose, const MeshPart& part, const Material& material, ShaderTech& tech);
void QueueShadow(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix,
                 EarlyDraw* early = nullptr);
void QueueShadowSkel(const SkelPose& pose, const MeshPart& part, const Material& material, ShaderTech& tech);
void QueueBlend(const MeshPart& part, const Material& material, DrawTech tech, const Matrix& matrix);
void QueueBlendFur(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix,
                   const Vec& vel);
void QueueBlendSkel(const SkelPose& pose, const MeshPart& part, const Material& material, DrawTech tech);
void QueueBlendSkelFur(const SkelPose& pose, const MeshPart& part, const Material& material, ShaderTech& tech);
void QueueObject(Game::ObjDraw& object, UInt mask);
void QueueArea(Game::AreaDraw& area, const IntVec2& area_xz, UInt mask);

// A part drawn at once with a technique already begun (early depth, the
// shadow technique of the view): the object matrix once per EarlyDraw,
// culling as the material asks, the part's buffers, all its indexes.
void DrawPartEarly(const MeshPart& part, const Material& material, ShaderTech& tech, const Matrix& matrix,
                   EarlyDraw* early);

// Begin the early techniques so that parts of them draw while queued:
// `techEarlySolid` before the preparing callback (nothing when unset),
// `techEarlyShadow` before each shadow view's callback.
void BeginEarlySolid();
void BeginEarlyShadow();

/******************************************************************************/
// Drawing
// clear: empty the lists (and reset their back-indexes) after drawing; a
// stage that draws several eyes passes true for the last only.

void DrawSolidList(Bool clear);     // mode 2: solid, skinned, static, multi-material, then the objects' drawSolid
void DrawAmbientList(Bool clear);   // mode 4: ambient, skinned ambient, then drawAmbient
void DrawShadowList();              // mode 10: shadow and skinned shadow lists; always empties them
void SortBlendList();               // the blend stage, before its eyes: by distance while `Renderer.blendSort`
void DrawBlendList(Bool clear);     // mode 9: the farthest entry first
void DrawOverlayObjects(Bool clear);   // mode 5
void DrawOutlineObjects(Bool clear);   // mode 6
void DrawBehindObjects(Bool clear);    // mode 7
void DrawPaletteObjects(Bool clear);   // mode 14: objects, then areas
void DrawPalette1Objects(Bool clear);  // mode 15
void DrawListsClear();                 // end of frame: every list and pool emptied, `hasFur` false

/******************************************************************************/
// Statistics
// Counted since the last reset, for tests and benchmarks.

struct DrawStats {
  Long queued = 0;     // records queued (parts, sub-entries, objects and areas)
  Long dropped = 0;    // parts refused at queueing: buffers that cannot draw, or a list past its key limits
  Long draws = 0;      // draw calls made by the list draws (one per bone split)
  Long instances = 0;  // instances those calls drew
};
extern DrawStats DrawStat;

} // namespace ZR
