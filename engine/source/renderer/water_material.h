#pragma once
// Water materials: how a water surface looks. A small set of colours,
// scales and optical factors (how fast light fades in the water, how much
// it reflects and refracts, the fresnel curve, the waves) with three
// images: the colour map (which is also the bump map of the waves), the
// normal map and the reflection map. The sea plane and every lake or river
// without a material of its own use the default material (`Water.material`);
// the others come from water material files through the "Water Material"
// cache.
//
// `set` binds the images on every call and uploads the values only when the
// material is not the current one already, so a batch of water meshes of
// one material uploads once; `forget` (or a new frame) makes the next `set`
// upload again.
//
// A water material file (no magic, little-endian):
//
//   varint   version, 0
//   17 x f32 density, densityAdd, underDensity, underDensityAdd, scaleColor,
//            scaleNormal, scaleBump, rough, reflectFake, reflect, refract,
//            refractReflection, refractUnder, specular, wave, fresnelPow,
//            fresnelRough
//   4 x 3 f32 fresnelColor, color, underColor0, underColor1
//   3 x str  colour map, normal map, reflection map (image file names,
//            relative to the file's folder; signed-length strings, empty for none)
//
// Main thread only (it binds shader images and uploads values).

#include "core/cache.h"
#include "core/str.h"
#include "image/image.h"
#include "math/vec.h"

namespace ZR {

class File;

// The values of a material, in file order (116 bytes, read and written as
// they are stored).
struct WaterMaterialParams {
  Flt density = 0.3f;           // "WaterDns" x, clamped to 0.01..0.9999
  Flt densityAdd = 0.45f;       // "WaterDns" y
  Flt underDensity = 0.02f;     // underwater "WaterDns" x, clamped to 0..0.9999
  Flt underDensityAdd = 0.6f;   // underwater "WaterDns" y
  Flt scaleColor = 200;         // "WaterScaleDif"
  Flt scaleNormal = 10;         // "WaterScaleNrm"
  Flt scaleBump = 100;          // "WaterScaleBump"
  Flt rough = 1;                // "WaterRgh_2" = rough x 0.5
  Flt reflectFake = 0.1f;       // "WaterRflFake"
  Flt reflect = 0.18f;          // "WaterRfl" (0 without a mirror image)
  Flt refract = 0.1f;           // "WaterRfr"
  Flt refractReflection = 0.06f;  // "WaterRfrRfl" (0 without a mirror image)
  Flt refractUnder = 0.01f;     // underwater refraction
  Flt specular = 1.5f;          // "WaterSpc"
  Flt wave = 0.25f;             // "WaterWave"
  Flt fresnelPow = 5.5f;        // "WaterFresnelPow"
  Flt fresnelRough = 4;         // "WaterFresnelRough"
  Vec fresnelColor{0.1f, 0.1f, 0.1f};  // "WaterFresnelColor"
  Vec color{0.42f, 0.5f, 0.58f};       // "WaterCol"
  Vec underColor0{0.26f, 0.35f, 0.42f};  // underwater "WaterUnderCol0"
  Vec underColor1{0.1f, 0.2f, 0.3f};     // underwater "WaterUnderCol1"
};
static_assert(sizeof(WaterMaterialParams) == 17 * 4 + 4 * 12, "the file's values, read as they are stored");

// The record of a file without touching the image cache: false for another
// version or a short file.
Bool ReadWaterMaterial(File& f, WaterMaterialParams& params, Str (&images)[3]);

class WaterMaterial : public WaterMaterialParams {
 public:
  ImagePtr colorMap;       // shader image "Col"
  ImagePtr normalMap;      // "Nrm"
  ImagePtr reflectionMap;  // "Rfl"
  ImagePtr bumpMap;        // "Nrm1": the colour map once it exists

  WaterMaterial() = default;
  ~WaterMaterial() { forget(); }
  WaterMaterial(const WaterMaterial& src) { *this = src; }
  WaterMaterial& operator=(const WaterMaterial& src);  // values and counted images

  void reset();  // the defaults, no images
  // The colour map, and as bump map too once it has been created.
  void setColorMap(const ImagePtr& image);
  void setNormalMap(const ImagePtr& image);
  void setReflectionMap(const ImagePtr& image);
  // Bump waves: a bump map and waves above 0.0002.
  Bool waves() const { return bumpMap && wave > 0.0002f; }

  // The file (path: the folder relative image names are found in; the
  // images are required once the whole record read well). Failure resets
  // the material and gives false; the name form opens the file through the
  // pak set, then the disk.
  Bool load(File& f, const Str& path);
  Bool load(const Str& name);

  // Binds the images, uploads the values unless this is the current
  // material (it becomes current), and forgets the bound mesh material.
  void set() const;
  // This material is no longer current (the next set uploads).
  void forget() const;
  // No material is current.
  static void ForgetCurrent();
  static const WaterMaterial* Current();
};

extern Cache<WaterMaterial> WaterMaterials;  // "Water Material"
using WaterMaterialPtr = CachePtr<WaterMaterial, WaterMaterials>;

} // namespace ZR
