// Sections: the cache | values and images | the file | binding

#include "renderer/water_material.h"
#include "core/global_order.h"

#include "core/file.h"
#include "core/log.h"
#include "core/util.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "mesh/material.h"
#include "renderer/renderer.h"

namespace ZR {

/******************************************************************************/
// The cache

namespace {

const WaterMaterial* CurrentMaterial = nullptr;

Bool LoadWaterMaterial(WaterMaterial& m, const Str& file) { return m.load(file); }

} // namespace

Cache<WaterMaterial> WaterMaterials ZR_GLOBAL(WaterMaterials)("Water Material", 64, LoadWaterMaterial);
ZR_GLOBAL_CACHE(WaterMaterials);
ZR_CACHE_FRAME_UPDATE(WaterMaterials);

/******************************************************************************/
// Values and images

WaterMaterial& WaterMaterial::operator=(const WaterMaterial& src) {
  if (&src == this) return *this;
  static_cast<WaterMaterialParams&>(*this) = src;
  colorMap = src.colorMap;
  normalMap = src.normalMap;
  reflectionMap = src.reflectionMap;
  bumpMap = src.bumpMap;
  forget();  // the values may differ from what was uploaded for this material
  return *this;
}

void WaterMaterial::reset() {
  static_cast<WaterMaterialParams&>(*this) = WaterMaterialParams();
  colorMap.clear();
  normalMap.clear();
  reflectionMap.clear();
  bumpMap.clear();
  forget();
}

// The uploaded values depend on the images too: a change uploads again.
void WaterMaterial::setColorMap(const ImagePtr& image) {
  forget();
  colorMap = image;
  if (image && image->type != ImageType::None) bumpMap = image;
  else bumpMap.clear();
}

void WaterMaterial::setNormalMap(const ImagePtr& image) {
  if (!(image == normalMap)) normalMap = image, forget();
}

void WaterMaterial::setReflectionMap(const ImagePtr& image) {
  if (!(image == reflectionMap)) reflectionMap = image, forget();
}

/******************************************************************************/
// The file

Bool ReadWaterMaterial(File& f, WaterMaterialParams& p, Str (&images)[3]) {
  if (f.getVarUInt() != 0) return false;
  f.get(&p, Int(sizeof(p)));
  for (Str& name : images) f.getStr(name);
  return f.ok();
}

// The images are looked up only once the whole record read well: a damaged
// file fails instead of loading what a garbled name happens to name. An
// image the archives lack is told once and the water goes without that map.
Bool WaterMaterial::load(File& f, const Str& path) {
  WaterMaterialParams values;
  Str names[3];
  if (!ReadWaterMaterial(f, values, names)) {
    reset();
    return false;
  }
  static_cast<WaterMaterialParams&>(*this) = values;
  ImagePtr images[3];
  for (Int i = 0; i < 3; i++)
    if (names[i].is() && !images[i].get(names[i], path()))
      LogOnce(Str("water material: Can't load Image \"") + names[i] + "\". Drawn without it.");
  setColorMap(images[0]);
  normalMap = images[1];
  reflectionMap = images[2];
  forget();
  return true;
}

Bool WaterMaterial::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f, GetPath(name));
  reset();
  return false;
}

/******************************************************************************/
// Binding

namespace {

template <typename T> void Push(CChar8* name, const T& value) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(value);
}

} // namespace

void WaterMaterial::set() const {
  MainShaderClass& ms = MainShader;
  ShaderImage* slots[4] = {ms.images.Col, ms.images.Nrm, ms.images.Nrm1, ms.images.Rfl};
  const ImagePtr* images[4] = {&colorMap, &normalMap, &bumpMap, &reflectionMap};
  for (Int i = 0; i < 4; i++)
    if (slots[i]) slots[i]->set((*images[i])());
  if (CurrentMaterial != this) {
    CurrentMaterial = this;
    if (bumpMap) {
      // The channel that holds the height: the first of a one-channel map
      // (L8 and F32), else alpha.
      ImageType t = bumpMap->hw_type;
      Bool one = t == ImageType::L8 || t == ImageType::F32;
      Push("WaterBumpDot", one ? Vec4(1, 0, 0, 0) : Vec4(0, 0, 0, 1));
    }
    Push("WaterDns", Vec2(Mid(density, 0.01f, 0.9999f), densityAdd));
    Push("WaterScaleDif", scaleColor);
    Push("WaterScaleNrm", scaleNormal);
    Push("WaterScaleBump", scaleBump);
    Push("WaterRgh_2", rough * 0.5f);
    Push("WaterRflFake", reflectFake);
    Push("WaterRfr", refract);
    Push("WaterSpc", specular);
    Push("WaterWave", wave);
    Push("WaterFresnelPow", fresnelPow);
    Push("WaterFresnelRough", fresnelRough);
    Push("WaterFresnelColor", fresnelColor);
    Push("WaterCol", color);
    // Which maps are bound: the shader keeps the plain colour and a flat
    // surface where one is missing (an unbound map reads as zero).
    Push("WaterMaps", Vec4(colorMap() != nullptr, normalMap() != nullptr, bumpMap() != nullptr,
                           reflectionMap() != nullptr));
    Bool mirror = Renderer.rtMirror() != nullptr;
    Push("WaterRfl", mirror ? reflect : 0.0f);
    Push("WaterRfrRfl", mirror ? refractReflection : 0.0f);
  }
  MaterialClear();
}

void WaterMaterial::forget() const {
  if (CurrentMaterial == this) CurrentMaterial = nullptr;
}

void WaterMaterial::ForgetCurrent() { CurrentMaterial = nullptr; }
const WaterMaterial* WaterMaterial::Current() { return CurrentMaterial; }

} // namespace ZR
