#pragma once
// Materials: how a mesh part's surface is shaded. Eleven shader parameters
// in sixteen floats, uploaded unchanged as the main shader's "Material"
// constant; a technique number that classifies the drawing (alpha test,
// blending, the two technique groups); a cull flag; up to six images; and
// two user classifications found by name in two enums.
//
// Each material keeps shader-ready values derived from its parameters
// (`validate` recomputes them after any change). The renderer binds a
// material before drawing with one of the per-pass binders; one record of
// the last bound material makes binding it again free, so sorted draw lists
// upload each material once. Every renderer stage calls `MaterialClear`
// before it draws, and so does the batcher when it closes a batch (its image
// takes the "Col" slot a material bound).
//
// Materials are shared through the "Material" cache and loaded from "MTRL"
// files (versions 0 to 8; the engine writes none):
//
//   4 bytes "MTRL", varint version, then by version (f32 little-endian;
//   names resolved against the material file's folder):
//   0  skip 1; color (4 f32); specular, glow, normal, bump, det_scale,
//      det_power, reflect; cull (u8); technique code (u8: 1 -> 1, 4 -> 2,
//      5 -> 3, else 0); col, nrm, det, rfl names (80-byte fields)
//   1  as 0, but the technique as it stands and the names as StrZ8
//   2  skip 1; color; specular; extra; glow; normal; bump; det_scale;
//      det_power; reflect; cull; technique; col, nrm, det, rfl (StrZ8)
//   3  color; ambient (3 f32); specular; extra; glow; normal; bump;
//      det_scale; det_power; reflect; cull; technique; col, nrm, det, rfl,
//      lum (StrZ8)
//   4  the 64-byte block; cull; technique; col, nrm, det, rfl, lum (Str32)
//   5  as 4, then the user shader name (StrZ8)
//   6  block; cull; technique; col, nrm, det, mac, rfl, lum (Str32); user
//      shader name (StrZ8)
//   7  as 6, but both user names as Str32
//   8  u16 cull | technique << 8; block; the six names and both user names
//      as Str
//   Versions 0 to 2 keep technique 2's detail power in the colour's alpha.
//
// Sections: Material | binding | globals

#include "core/map.h"
#include "image/image.h"
#include "math/color.h"
#include "math/vec.h"

namespace ZR {

struct Enum;
class File;

// The shader's "MultiMaterial0".."MultiMaterial3" block of one material.
struct MultiMaterialParams {
  Vec4 color;
  Vec4 mul, add;       // the normal image's channels times mul, plus add
  Flt tex_scale, det_scale;
  Flt det_mul, det_add;  // the detail image's power and offset, 0 without one
  Flt bump;              // only with both the colour and the normal image
  Flt macro;             // 1 with a macro image
};
static_assert(sizeof(MultiMaterialParams) == 72, "uploaded as the shader's 18 floats");

/******************************************************************************/
// Material

class Material {
 public:
  // The parameter block, 64 bytes in this order: the "Material" constant
  // and the block of "MTRL" files from version 4 on.
  Vec4 color{1, 1, 1, 1};  // its alpha: the blend alpha or the alpha-test level
  Vec ambient{0, 0, 0};
  Flt specular = 0;        // scales the normal image's first channel
  Flt extra = 0;
  Flt glow = 0;            // scales its third channel; its byte form is alpha_factor's alpha
  Flt normal = 1;          // strength of the normal image
  Flt bump = 0.03f;
  Flt tex_scale = 1;
  Flt det_scale = 4;       // must not be 0 for the detail image to count
  Flt det_power = 0.3f;    // must exceed 0.0002 for it to count
  Flt reflect = 0.2f;      // must exceed 0.0002 for the reflection image to count

  Bool cull = true;        // back faces culled while drawing with it
  Int technique = 0;       // 0..11 (graphics/shader_pass.h)
  ImagePtr col_map, nrm_map, det_map, mac_map, rfl_map, lum_map;  // colour, normal, detail, macro, reflection, light
  Int user_shader = 0, user_type = 0;  // indexes in the two user enums; -1 not found, 0 enum or name absent
  Str8 user_shader_name, user_type_name;

  // Derived by validate.
  Bool alpha_test = false;   // alpha tested and not blended: techniques 1, 3, 4
  Bool depth_write = true;   // false for blended techniques without alpha test (5..8)
  Color alpha_factor{0, 0, 0, 0};  // glow as a byte in alpha
  MultiMaterialParams multi;

  // The renderer's: entries of this frame's draw lists using the material,
  // and its group in four of them (solid, ambient, static, shadow; -1: not
  // listed). Kept by the draw queues, which take materials as const.
  mutable Int draw_count = 0;
  mutable Int draw_slot[4] = {-1, -1, -1, -1};

  Material();
  Material(const Material& src) : Material() { *this = src; }
  ~Material();
  // Everything but the last-bound records: images are counted again.
  Material& operator=(const Material& src) = default;

  const Byte* params() const { return reinterpret_cast<const Byte*>(&color); }

  Material& reset();     // a copy of MaterialDefault, validated
  Material& validate();  // the derived values; forgets being the last bound

  // "MTRL" by name (pak set, then disk) or from a file; path: the folder
  // image names are resolved against. A missing file, another magic, a
  // version above 8 or a short file reset the material and give false. A
  // named image that can not be loaded is fatal.
  Bool load(const Str& name);
  Bool load(File& f, CChar* path);

  Bool hasAlphaTest() const;
  Bool hasBlend() const;
  Bool hasAlpha() const;
  Bool hasBlendVariant() const;
  Bool hasGroupA() const;
  Bool hasGroupB() const;
  // Techniques 1, 3, 4 <-> 9, 10, 11; on sets the alpha to 1, off to 0.5.
  // False (and nothing changed) for other techniques.
  Bool blendAlphaTest(Bool on);

  // Binding: each does nothing when the material is the last bound one
  // (see material.cpp for what each uploads).
  void setSolid() const;
  void setMulti(Int index) const;  // 0..3
  void setAmbient() const;
  void setShadow() const;
  void setOutline() const;
  void setBehind() const;
  void setBlend() const;
  void setBlendImmediate() const;
};

// The image names of one "MTRL" file, read but not yet required; has_mac
// and has_lum: the version stores that name (else the image is released).
struct MaterialNames {
  Str col, nrm, det, mac, rfl, lum;
  Bool has_mac = false, has_lum = false;
};
// The version and body of an "MTRL" file after its magic: the parameters,
// cull, technique and user names into m, the image names into names; false
// for a version above 8 or a short file. Nothing is validated or required.
Bool ReadMaterialBody(File& f, Material& m, MaterialNames& names);

/******************************************************************************/
// Globals

extern Cache<Material> Materials;  // "Material"; can delete only what no draw list holds
using MaterialPtr = CachePtr<Material, Materials>;

extern Material MaterialDefault;   // for parts without a material
extern Material MaterialDefault2;  // the same without culling
extern const Material* MaterialOverride;  // while set, every part's material in mesh draws

// The last bound material of single binds and of the four multi slots.
// Read-only outside the binders; MaterialClear empties them.
extern const Material* MaterialLast;
extern const Material* MaterialLastMulti[4];
void MaterialClear();

// The materials of a blended part, compared as four addresses in order, and
// the renderer's record for them (made zero, its back-index -1). A material
// that goes removes every combination naming it.
struct MaterialCombination {
  const Material* m[4];
};
struct MaterialCombinationData {
  const Material* m[4] = {};
  Int draw_slot = -1;
};
extern Map<MaterialCombination, MaterialCombinationData> MaterialCombinations;

// The renderer's start-up and shut of this library: the defaults, the user
// enums ("Enum/material_user_shader.enum", "Enum/material_user_type.enum";
// null when missing), the cache's delete rule, and the display's walks that
// choose the techniques of every cached mesh and cloth mesh again
// (`DisplayHook.meshesSetShader`, `clothMeshesSetShader`); then the walks
// are taken back and every cached material deleted.
void InitMaterial();
void ShutMaterial();
Enum* MaterialUserShaders();
Enum* MaterialUserTypes();

} // namespace ZR
