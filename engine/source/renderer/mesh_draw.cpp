// Mesh drawing: the draw entries of meshes, mesh parts, mesh overlays and
// cloth meshes. They are declared with their types in the mesh library and
// defined here, above the queues they fill (renderer/draw_queue.h).
//
// The queueing entries choose, per visible part of the level the matrix
// calls for, the list and the technique by the render type; the others draw
// at once with the technique their pass names. Per part:
//
//   entry          deferred (0)                forward (1)            simple (2)
//   draw(m)        tech[solidPass] -> static   forward set -> static  as deferred
//   draw(m, v, w)  early depth; tech[4] ->     early depth; forward   tech[0] -> solid
//                  ambient; tech[solidPass]    set -> solid (the
//                  -> solid with velocities;   multi list for parts
//                  tech[8] -> blend, fur       of several materials)
//   draw(pose)     tech[4] -> ambient; tech[solidPass] -> solid; tech[8] -> fur;
//                  forward and simple as for draw(m, v, w), skinned
//   drawShadow     tech[10] in every type (at once while it is the
//                  renderer's shadow technique)
// A part with no solid technique goes to the blend list instead: "Blend"
// (tech[9]) when it has one, else its lit-blend set. While the forward pass
// queues again for a further light, unlit forward parts are not queued.
//
// Sections: parts | queueing | immediate draws | overlays | cloth

#include <cstring>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/vertex_format.h"
#include "math/frustum.h"
#include "mesh/cloth_mesh.h"
#include "mesh/mesh.h"
#include "mesh/mesh_overlay.h"
#include "mesh/skel_pose.h"
#include "renderer/draw_queue.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"

namespace ZR {

/******************************************************************************/
// Parts

namespace {

// A visible part with the variation it draws and its effective material.
struct PartLook {
  const MeshPart& part;
  const MeshVariation& v;
  const Material& m;
};

const Material& MaterialOf(const MeshVariation& v) {
  if (MaterialOverride) return *MaterialOverride;
  return v.material ? *v.material() : MaterialDefault;
}

// Calls f(PartLook) for each part of the level that the draw mask shows,
// first to last (reverse: last to first).
template <typename F> void EachVisible(const MeshLevel& level, F f, Bool reverse = false) {
  UInt mask = Renderer.drawMask;
  Int n = level.parts.elms();
  for (Int k = 0; k < n; k++) {
    const MeshPart& p = level.parts[reverse ? n - 1 - k : k];
    if (!(p.drawMask & mask)) continue;
    const MeshVariation& v = p.variation();
    f(PartLook{p, v, MaterialOf(v)});
  }
}

// The blended look of a part without a solid technique: "Blend", else
// the lit-blend set (none: the part is skipped).
DrawTech BlendTech(const MeshVariation& v) { return v.tech[9] ? DrawTech(v.tech[9]) : DrawTech(v.litBlend); }

void QueueBlendOf(const PartLook& l, const Matrix& matrix) {
  DrawTech t = BlendTech(l.v);
  if (t.is()) QueueBlend(l.part, l.m, t, matrix);
}
void QueueBlendSkelOf(const SkelPose& pose, const PartLook& l) {
  DrawTech t = BlendTech(l.v);
  if (t.is()) QueueBlendSkel(pose, l.part, l.m, t);
}

// The forward set a part queues with, null when it has none or when the
// pass queues again for a further light and the set is unlit.
const ForwardShaderSet* ForwardOf(const MeshVariation& v, Bool& filtered) {
  filtered = v.forward && v.forward->unlit && Renderer.extraLight;
  return filtered ? nullptr : v.forward;
}

// The angular velocity in the matrix's own axes, over the scale of each:
// what the moving lists hand the shaders.
Vec LocalAngVel(const Vec& ang_vel, const Matrix& m) {
  auto axis = [&](const Vec& a) {
    Flt l2 = Dot(a, a);
    return l2 > 0 ? Dot(ang_vel, a) / l2 : 0.0f;
  };
  return Vec(axis(m.x), axis(m.y), axis(m.z));
}

} // namespace

/******************************************************************************/
// Queueing

void Mesh::draw(const Matrix& matrix) const {
  Int type = Renderer.type;
  EachVisible(getDrawLod(matrix), [&](const PartLook& l) {
    if (type == RT_FORWARD) {
      Bool filtered;
      if (const ForwardShaderSet* f = ForwardOf(l.v, filtered)) QueueSolidStatic(l.part, l.m, f, matrix);
      else if (!filtered) QueueBlendOf(l, matrix);
    } else if (ShaderTech* t = l.v.tech[Renderer.solidPass]) {
      QueueSolidStatic(l.part, l.m, t, matrix);
    } else {
      QueueBlendOf(l, matrix);
    }
  });
}

void Mesh::draw(const Matrix& matrix, const Vec& vel, const Vec& ang_vel, Bool early_z) const {
  Int type = Renderer.type;
  EarlyDraw early;
  Vec local_ang_vel = LocalAngVel(ang_vel, matrix);
  EachVisible(getDrawLod(matrix), [&](const PartLook& l) {
    const MeshVariation& v = l.v;
    // Early depth: only with the technique the renderer has begun.
    if (early_z && type != RT_SIMPLE && v.tech[1] && v.tech[1] == Renderer.techEarlySolid)
      DrawPartEarly(l.part, l.m, *v.tech[1], matrix, &early);
    switch (type) {
      case RT_FORWARD: {
        Bool filtered;
        if (const ForwardShaderSet* f = ForwardOf(v, filtered)) QueueSolid(l.part, l.m, f, matrix);
        else if (!filtered) QueueBlendOf(l, matrix);
      } break;
      case RT_SIMPLE:
        if (v.tech[0]) QueueSolid(l.part, l.m, v.tech[0], matrix, vel, local_ang_vel);
        else QueueBlendOf(l, matrix);
        break;
      default:
        if (v.tech[4]) QueueAmbient(l.part, l.m, *v.tech[4], matrix);
        if (ShaderTech* t = v.tech[Renderer.solidPass]) QueueSolid(l.part, l.m, t, matrix, vel, local_ang_vel);
        else QueueBlendOf(l, matrix);
        if (v.tech[8]) QueueBlendFur(l.part, l.m, *v.tech[8], matrix, vel);
    }
  });
}

void Mesh::draw(const SkelPose& pose) const {
  Int type = Renderer.type;
  EachVisible(getDrawLod(pose.root.matrix), [&](const PartLook& l) {
    const MeshVariation& v = l.v;
    switch (type) {
      case RT_FORWARD: {
        Bool filtered;
        if (const ForwardShaderSet* f = ForwardOf(v, filtered)) QueueSolidSkel(pose, l.part, l.m, f);
        else if (!filtered) QueueBlendSkelOf(pose, l);
      } break;
      case RT_SIMPLE:
        if (v.tech[0]) QueueSolidSkel(pose, l.part, l.m, v.tech[0]);
        else QueueBlendSkelOf(pose, l);
        break;
      default:
        if (v.tech[4]) QueueAmbientSkel(pose, l.part, l.m, *v.tech[4]);
        if (ShaderTech* t = v.tech[Renderer.solidPass]) QueueSolidSkel(pose, l.part, l.m, t);
        else QueueBlendSkelOf(pose, l);
        if (v.tech[8]) QueueBlendSkelFur(pose, l.part, l.m, *v.tech[8]);
    }
  });
}

void Mesh::drawShadow(const Matrix& matrix) const {
  EarlyDraw early;
  EachVisible(getDrawLod(matrix), [&](const PartLook& l) {
    if (ShaderTech* t = l.v.tech[10]) QueueShadow(l.part, l.m, *t, matrix, &early);
  });
}

void Mesh::drawShadow(const SkelPose& pose) const {
  EachVisible(getDrawLod(pose.root.matrix), [&](const PartLook& l) {
    if (ShaderTech* t = l.v.tech[10]) QueueShadowSkel(pose, l.part, l.m, *t);
  });
}

// A group of one mesh skips the group's own test: the mesh's is the same.
template <typename DRAW> static void EachInView(const MeshGroup& group, const Matrix& matrix, DRAW draw) {
  if (group.meshes.elms() > 1 && !Frustum.test(group.box, matrix)) return;
  for (const Mesh& mesh : group.meshes)
    if (Frustum.test(mesh.box, matrix)) draw(mesh);
}

void MeshGroup::draw(const Matrix& matrix, const Vec& vel, const Vec& ang_vel, Bool early_z) const {
  EachInView(*this, matrix, [&](const Mesh& mesh) { mesh.draw(matrix, vel, ang_vel, early_z); });
}

void MeshGroup::drawShadow(const Matrix& matrix) const {
  EachInView(*this, matrix, [&](const Mesh& mesh) { mesh.drawShadow(matrix); });
}

/******************************************************************************/
// Immediate draws
// The caller's object matrix (or pose) is set once per call; each part
// binds its material for the pass, its technique and its buffers, and draws
// all its indexes.

namespace {

void DrawPart(const MeshPart& part, ShaderTech& tech) {
  tech.begin();
  part.render.set();
  part.render.draw();
}

void DrawBlendParts(const MeshLevel& level, const Vec4* color) {
  EachVisible(level, [&](const PartLook& l) {
    ShaderTech* t = l.v.tech[9] ? l.v.tech[9] : DrawTech(l.v.litBlend).tech();
    if (!t) return;
    Display.cull(l.m.cull);
    Display.depth(true);
    Display.depthWrite(l.m.depth_write);
    Display.stencil(Renderer.blendStencilMode);
    l.m.setBlendImmediate();
    if (color || !l.m.hasBlend()) {
      // An opaque material draws fully covering; the caller's colour tints.
      Vec4 c = l.m.color;
      if (!l.m.hasBlend()) c.w = 1;
      if (color) c = Vec4(c.x * color->x, c.y * color->y, c.z * color->z, c.w * color->w);
      if (ShaderParam* p = MainShader.params.Material) p->set(c);
      MaterialClear();  // the uploaded block is no longer the material's own
    }
    DrawPart(l.part, *t);
    Display.stencil(StencilMode::None);
  });
}

void DrawOutlineParts(const MeshLevel& level, const Color& color) {
  EachVisible(
      level,
      [&](const PartLook& l) {
        ShaderTech* t = l.v.tech[6];
        if (!t) return;
        if (Renderer.stages.outlineBegin) Renderer.stages.outlineBegin(color);
        if (ShaderParam* p = MainShader.params.Color[0]) p->set(color);
        Display.depth(true);
        Display.cull(l.m.cull);
        l.m.setOutline();
        DrawPart(l.part, *t);
      },
      true);
}

} // namespace

void Mesh::drawBlend(const Matrix& matrix, const Vec4* color) const {
  SetObjectMatrix(matrix);
  DrawBlendParts(getDrawLod(matrix), color);
}

void Mesh::drawBlend(const SkelPose& pose, const Vec4* color) const {
  pose.setMatrix();
  DrawBlendParts(getDrawLod(pose.root.matrix), color);
}

void Mesh::drawOutline(const Color& color, const Matrix& matrix) const {
  SetObjectMatrix(matrix);
  DrawOutlineParts(getDrawLod(matrix), color);
}

void Mesh::drawOutline(const Color& color, const SkelPose& pose) const {
  pose.setMatrix();
  DrawOutlineParts(getDrawLod(pose.root.matrix), color);
}

void Mesh::drawBehind(const Vec4& color_visible, const Vec4& color_hidden, const Matrix& matrix) const {
  SetObjectMatrix(matrix);
  EachVisible(getDrawLod(matrix), [&](const PartLook& l) {
    ShaderTech* t = l.v.tech[7];
    if (!t) return;
    Display.cull(l.m.cull);
    l.m.setBehind();
    if (ShaderParam* p = MainShader.params.Color[0]) p->set(color_visible);
    if (ShaderParam* p = MainShader.params.Color[1]) p->set(color_hidden);
    DrawPart(l.part, *t);
  });
}

void MeshPart::drawTattoo(const Image* image, const Color& color) const {
  if (!(drawMask & Renderer.drawMask) || Renderer.mode != RM_OVERLAY) return;
  ShaderTech* t = variation().tech[5];
  if (!t) return;
  Display.alphaFactor(Color(0, 0, 0, 0));
  Display.depth(true);
  Display.cull(true);
  if (ShaderParam* p = MainShader.params.Color[0]) p->set(color);
  MainShader.images.Col->set(image);
  MaterialClear();  // "Col" is no longer the last bound material's image
  DrawPart(*this, *t);
}

/******************************************************************************/
// Overlays

void MeshOverlay::draw(Flt alpha) const {
  if (!tech || !levels.elms()) return;
  // "OverlayParams": the share drawn at full strength, the fade, then the
  // placement matrix.
  Flt params[16] = {0.8f, alpha, 0, 0};
  std::memcpy(params + 4, &matrix, sizeof(Matrix));
  static_assert(sizeof(Matrix) == 48, "twelve floats follow the first four");
  if (ShaderParam* p = MainShader.params.OverlayParams) p->set(params);
  if (material) material->setBlend();
  Display.depth(true);
  Display.cull(true);
  Display.alpha(AlphaMode::BlendFactor);
  tech->begin();
  const MeshRender& r = levels[drawLevel(ObjMatrix)].render;
  r.set();
  r.draw();
}

/******************************************************************************/
// Cloth

void ClothMesh::drawSimulated(const ClothObject& object) const {
  const VertexBuffer& vb = object.vertexes();
  // Cloth indexes name vertexes of the rest geometry: a buffer with fewer
  // would be read past its end.
  if (!vb.buffer() || vb.vtxSize() <= 0 || vb.vtxs() < base.vtx.elms() || !clothIndices.buffer() ||
      clothIndices.indexes() < 3)
    return;
  Gpu::setVertexBuffer(0, vb.buffer(), vb.vtxSize(), 0);
  Gpu::setIndexBuffer(clothIndices.buffer(), clothIndices.bit16(), 0);
  Display.setInputLayout(GetVertexFormat(ClothComponents, 0)->layout);
  Gpu::drawIndexed(clothIndices.indexes() / 3 * 3, 0, 0);
}

} // namespace ZR
