// Sections: globals | Material | binding | start-up and shut
// (the "MTRL" reader is material_file.cpp)

#include "mesh/material.h"
#include "core/global_order.h"

#include "core/enum.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader_pass.h"
#include "mesh/cloth_mesh.h"
#include "mesh/mesh.h"

namespace ZR {

/******************************************************************************/
// Globals
// The combinations outlive every material of this file (declared first, so
// destroyed last); a material destroyed after them (another file's global)
// finds them gone.

namespace {
Int CompareCombination(const MaterialCombination& a, const MaterialCombination& b) {
  for (Int i = 0; i < 4; i++) {
    uintptr_t x = uintptr_t(a.m[i]), y = uintptr_t(b.m[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}
Bool CombinationsGone = false;
struct CombinationsGuard {
  ~CombinationsGuard() { CombinationsGone = true; }
} Guard ZR_GLOBAL(Materials);

Bool LoadMaterial(Material& m, const Str& name) { return m.load(name); }

Enum* UserShaders = nullptr;
Enum* UserTypes = nullptr;
} // namespace

// The combinations outlive the cache: a material's release may still look
// one up.
Map<MaterialCombination, MaterialCombinationData> MaterialCombinations ZR_GLOBAL(Materials)(CompareCombination);
Cache<Material> Materials ZR_GLOBAL(Materials)("Material", 64, LoadMaterial);
ZR_GLOBAL_CACHE(Materials);
ZR_CACHE_FRAME_UPDATE(Materials);
Material MaterialDefault ZR_GLOBAL(MaterialDefaults);
Material MaterialDefault2 ZR_GLOBAL(MaterialDefaults);
ZR_GLOBAL_MARK(MaterialDefaults);

const Material* MaterialOverride = nullptr;
const Material* MaterialLast = nullptr;
const Material* MaterialLastMulti[4] = {};

Enum* MaterialUserShaders() { return UserShaders; }
Enum* MaterialUserTypes() { return UserTypes; }

static_assert(offsetof(Material, reflect) - offsetof(Material, color) == 60, "the parameter block is 64 bytes");

// A changed or destroyed material is bound no more: the next bind of
// whatever takes its address uploads.
static void Forget(const Material* m) {
  if (MaterialLast == m) MaterialLast = nullptr;
  for (const Material*& l : MaterialLastMulti)
    if (l == m) l = nullptr;
}

void MaterialClear() {
  MaterialLast = nullptr;
  for (const Material*& l : MaterialLastMulti) l = nullptr;
}

/******************************************************************************/
// Material

Material::Material() { validate(); }

Material::~Material() {
  if (!CombinationsGone) {
    MaterialCombinations.lock();
    for (Int i = MaterialCombinations.elms() - 1; i >= 0; i--) {
      const MaterialCombination& k = MaterialCombinations.key(i);
      if (k.m[0] == this || k.m[1] == this || k.m[2] == this || k.m[3] == this) MaterialCombinations.remove(i);
    }
    MaterialCombinations.unlock();
  }
  Forget(this);
  lum_map.clear();
  rfl_map.clear();
  mac_map.clear();
  det_map.clear();
  nrm_map.clear();
  col_map.clear();
}

Material& Material::reset() {
  *this = MaterialDefault;
  return validate();
}

Material& Material::validate() {
  Forget(this);
  alpha_test = hasAlphaTest() && !hasBlend();
  depth_write = !(hasBlend() && !hasAlphaTest());
  alpha_factor = Color(0, 0, 0, FltToByte(glow));
  MultiMaterialParams& m = multi;
  m.color = color;
  if (nrm_map) {
    m.mul = Vec4(specular, 2 * normal, glow, 2 * normal);
    m.add = Vec4(0, -normal, 0, -normal);
  } else {
    m.mul = Vec4(0, 0, 0, 0);
    m.add = Vec4(specular, 0, glow, 0);
  }
  m.tex_scale = tex_scale;
  m.det_scale = det_scale;
  m.det_mul = det_map ? det_power : 0;
  m.det_add = det_map ? -0.5f * det_power : 0;
  m.bump = (col_map && nrm_map) ? bump : 0;
  m.macro = mac_map ? 1.0f : 0.0f;
  return *this;
}

Bool Material::hasAlphaTest() const { return TechniqueAlphaTest(technique); }
Bool Material::hasBlend() const { return TechniqueBlend(technique); }
Bool Material::hasAlpha() const { return TechniqueAlpha(technique); }
Bool Material::hasBlendVariant() const { return TechniqueBlendVariant(technique); }
Bool Material::hasGroupA() const { return TechniqueGroupA(technique); }
Bool Material::hasGroupB() const { return TechniqueGroupB(technique); }

Bool Material::blendAlphaTest(Bool on) {
  static const Int tested[3] = {1, 3, 4}, blended[3] = {9, 10, 11};
  const Int* from = on ? tested : blended;
  const Int* to = on ? blended : tested;
  for (Int i = 0; i < 3; i++)
    if (technique == from[i]) {
      technique = to[i];
      color.w = on ? 1.0f : 0.5f;
      validate();
      return true;
    }
  return false;
}

/******************************************************************************/
// Binding
// "Images" are the main shader's six: "Col", "Nrm", "Det", "Mac", "Lum",
// "Rfl"; "constants" its "Material" block; the glow flag tells the renderer
// that the frame wrote glow. Without the main shader nothing is uploaded.

namespace {

void Bind(ShaderImage* slot, const ImagePtr& image) {
  if (slot) slot->set(image());
}

void BindImages(const Material& m) {
  const auto& i = MainShader.images;
  Bind(i.Col, m.col_map);
  Bind(i.Nrm, m.nrm_map);
  Bind(i.Det, m.det_map);
  Bind(i.Mac, m.mac_map);
  Bind(i.Lum, m.lum_map);
  Bind(i.Rfl, m.rfl_map);
}

// The images of the alpha-tested passes: the colour image, whose alpha is
// the one tested, and the normal image when there is one. The normal
// image's four channels are specular, normal y, glow and normal x (the
// blended materials' block says so), so it holds no alpha: binding it alone
// would leave the test to read whatever colour image was bound before.
void BindAlphaImage(const Material& m) {
  Bind(MainShader.images.Col, m.col_map);
  if (m.nrm_map) Bind(MainShader.images.Nrm, m.nrm_map);
}

// A parameter declared larger than the block would read past it.
void Upload(ShaderParam* p, CPtr data, Int size) {
  if (p && p->cpu_size <= size) p->set(data);
}

void BindConstants(const Material& m) { Upload(MainShader.params.Material, m.params(), 64); }

void Glow(const Material& m) {
  if (m.alpha_factor.a) RendererSeam.has_glow = true;
}

// Alpha tested and not blended: techniques 1, 3, 4.
Bool AlphaTested(const Material& m) { return m.hasAlphaTest() && !m.hasBlend(); }

} // namespace

void Material::setSolid() const {
  if (MaterialLast == this) return;
  MaterialLast = this;
  MaterialLastMulti[0] = nullptr;
  Glow(*this);
  BindImages(*this);
  BindConstants(*this);
}

void Material::setMulti(Int index) const {
  if (!InRange(index, 4) || MaterialLastMulti[index] == this) return;
  MaterialLastMulti[index] = this;
  if (!index) MaterialLast = nullptr;
  Glow(*this);
  const auto& i = MainShader.images;
  ShaderImage* col[4] = {i.Col, i.Col1, i.Col2, i.Col3};
  ShaderImage* nrm[4] = {i.Nrm, i.Nrm1, i.Nrm2, i.Nrm3};
  ShaderImage* det[4] = {i.Det, i.Det1, i.Det2, i.Det3};
  ShaderImage* mac[4] = {i.Mac, i.Mac1, i.Mac2, i.Mac3};
  Bind(col[index], col_map);
  Bind(nrm[index], nrm_map);
  Bind(det[index], det_map);
  Bind(mac[index], mac_map);
  Upload(MainShader.params.MultiMaterial[index], &multi, Int(sizeof(multi)));
}

void Material::setAmbient() const {
  if (MaterialLast == this) return;
  MaterialLast = this;
  if (AlphaTested(*this)) BindAlphaImage(*this);
  BindConstants(*this);
}

void Material::setShadow() const {
  if (MaterialLast == this) return;
  MaterialLast = this;
  if (hasAlphaTest()) {
    BindAlphaImage(*this);
    BindConstants(*this);
  }
}

void Material::setOutline() const {
  if (MaterialLast == this) return;
  MaterialLast = this;
  if (AlphaTested(*this)) {
    BindAlphaImage(*this);
    BindConstants(*this);
  }
}

void Material::setBehind() const {
  if (MaterialLast == this) return;
  MaterialLast = this;
  const auto& i = MainShader.images;
  Bind(i.Col, col_map);
  Bind(i.Nrm, nrm_map);
  Bind(i.Det, det_map);
  Bind(i.Rfl, rfl_map);
  BindConstants(*this);
}

void Material::setBlend() const {
  if (MaterialLast == this) return;
  MaterialLast = this;
  Display.alphaFactor(alpha_factor);
  Glow(*this);
  BindImages(*this);
  BindConstants(*this);
}

void Material::setBlendImmediate() const {
  // A glowing material without alpha drawn blended at once: the factor
  // must not tint it, and the record must not claim it.
  if (alpha_factor.a && !hasAlpha()) {
    Forget(this);
    Display.alphaFactor(Color(0, 0, 0, 0));
    BindImages(*this);
    BindConstants(*this);
    return;
  }
  setBlend();
}

/******************************************************************************/
// Start-up and shut

static Bool CanDelete(CPtr data) {
  const Material& m = *static_cast<const Material*>(data);
  if (m.draw_count) return false;
  for (Int s : m.draw_slot)
    if (s >= 0) return false;
  return true;
}

void InitMaterial() {
  MaterialDefault.cull = true;
  MaterialDefault.validate();
  MaterialDefault2 = MaterialDefault;
  MaterialDefault2.cull = false;
  MaterialDefault2.validate();
  UserShaders = Enums.get(u"Enum/material_user_shader.enum", nullptr, false);
  UserTypes = Enums.get(u"Enum/material_user_type.enum", nullptr, false);
  Materials.lock();
  Materials.can_remove = CanDelete;
  Materials.unlock();
  DisplayHook.meshesSetShader = MeshesSetShader;
  DisplayHook.clothMeshesSetShader = ClothMeshesSetShader;
  // The batcher binds its own image to "Col" (particles, a world object's
  // immediate draws) between the parts of the blend pass: the material
  // bound before it must upload its images again.
  BatcherHook.forgetBoundMaterials = MaterialClear;
}

void ShutMaterial() {
  DisplayHook.meshesSetShader = DisplayHook.clothMeshesSetShader = nullptr;
  BatcherHook.forgetBoundMaterials = nullptr;
  Materials.del();
}

} // namespace ZR
