// Sections: the record | techniques | drawing

#include "renderer/decal.h"

#include "core/file.h"
#include "core/log.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "math/frustum.h"
#include "mesh/mesh_render.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"

namespace ZR {

/******************************************************************************/
// The record

Bool ReadDecalRecord(File& f, DecalRecord& r) {
  // The leading number is the record's format, and only 0, which save writes, is accepted. The
  // reads below must keep save's order and sizes.
  if (f.getVarUInt() != 0) return false;
  r.terrain_only = f.getByte() != 0;
  f.get(&r.color, sizeof(r.color));
  f.get(&r.matrix, sizeof(r.matrix));
  f.getUID(r.material);
  return f.ok();
}

Bool Decal::save(File& f) const {
  f.putVarUInt(0);
  f.putByte(terrain_only);
  f.put(&color, sizeof(color));
  f.put(&matrix, sizeof(matrix));
  // Without a material an empty UID is written, which load takes as a decal with none.
  f.putUID(_material ? Materials.id(_material()) : UID());
  return f.ok();
}

Bool Decal::load(File& f) {
  // Read into a local record first, so a failed read leaves a reset decal and not a half-filled
  // one.
  DecalRecord r;
  if (!ReadDecalRecord(f, r)) {
    del();
    return false;
  }
  terrain_only = r.terrain_only;
  color = r.color;
  matrix = r.matrix;
  // A material the archives lack is told once and the decal draws nothing.
  if (!r.material.valid()) _material.clear();
  else if (!_material.get(r.material.asFileName()))
    LogOnce(Str("decal: Can't load Material \"") + r.material.asFileName() + "\". Drawn without it.");
  setTechs();
  return true;
}

void Decal::del() {
  _material.clear();
  terrain_only = false;
  color.set(1, 1, 1, 1);
  matrix = MatrixIdentity;
  // With the material gone this clears every technique, and draw then returns at once.
  setTechs();
}

Decal& Decal::material(const MaterialPtr& material) {
  if (!(material == _material)) {
    _material = material;
    setTechs();
  }
  return *this;
}

/******************************************************************************/
// Techniques

void Decal::setTechs() {
  // Cleared first, so a missing material or colour map leaves nothing to draw. Slots 0 and 1 are
  // for a camera outside, 2 and 3 for one inside; the odd ones serve the palette pass.
  for (ShaderTech*& t : _techs) t = nullptr;
  const Material* m = _material();
  if (!m || !m->col_map) return;
  Bool normal = m->nrm_map() != nullptr;
  MainShaderClass& ms = MainShader;
  _techs[0] = ms.findTech(normal ? "DecalN" : "Decal");
  _techs[1] = ms.findTech("DecalP");
  _techs[2] = ms.findTech(normal ? "DecalFN" : "DecalF");
  _techs[3] = ms.findTech("DecalFP");
}

/******************************************************************************/
// Drawing
// From outside: the renderer's box (-1..1) through the decal's matrix, its
// back faces culled, tested against the depth without writing it. From
// inside: one pass over the viewport.

Bool Decal::cameraInside() const { return Dist(CameraMatrix.pos, matrix.pos) <= radius() + Display.viewFrom(); }

void Decal::draw(Flt alpha) {
  RendererClass& r = Renderer;
  // setTechs fills slot 0 only when there is a material with a colour map, so this test also
  // covers the _material uses below.
  if (!_techs[0] || !r.rtLinearDepth) return;
  if (!Frustum.test(Ball(radius(), matrix.pos))) return;
  Bool inside = cameraInside();
  // Palette 1 with the camera inside gives 1 + 2 = 3, the "DecalFP" technique.
  ShaderTech* t = _techs[r.palette + 2 * inside];
  if (!t) return;
  MainShaderClass& ms = MainShader;
  SetObjectMatrixNoVel(matrix);
  _material->setBlend();
  if (ms.params.DecalParams) ms.params.DecalParams->set(Vec(-5.0000005f, 5.0000005f, alpha));
  if (ms.params.Color[0]) ms.params.Color[0]->set(color);
  // Limits drawing by the stencil for terrain_only decals; it is switched off at the end so that
  // later draws are not restricted.
  if (terrain_only) Display.stencil(StencilMode::Test80);
  Display.alpha(r.palette ? AlphaMode::Add : AlphaMode::BlendFactor);
  // From inside, the box's outward faces are turned away and would be culled, so a pass over the
  // viewport replaces it.
  if (inside) {
    t->draw(_material->col_map());
  } else {
    t->begin();
    Display.cull(true);
    Display.depth(true);
    Display.depthWrite(false);
    const MeshRender& box = LightVolumeBox();
    box.set();
    box.draw();
  }
  if (terrain_only) Display.stencil(StencilMode::None);
}

} // namespace ZR
