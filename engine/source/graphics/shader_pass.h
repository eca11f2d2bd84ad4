#pragma once
// Techniques of mesh parts. A part is drawn in up to eleven render passes,
// and each pass needs a technique that fits the part's materials, vertex
// components, level of detail and the display's settings. No technique is
// written per mesh: each pass has a shader file of its own whose techniques
// are named by decimal numbers, one per feature, so choosing one is
// computing the features (the mesh library does that from the materials)
// and building the name here.
//
// Lights drawn with forward shading, and lit blended surfaces, need one
// technique per light kind and per number of shadow maps. A part's features
// shrink to a short byte key, and each key seen gets one set of techniques
// from the "Forward" or the "Blend Light" file, built once and kept.
//
// Every name that any features can build is enumerated here too: the shader
// tool emits the pass files from it, so loading a mesh never meets a missing
// technique.
//
// Sections: techniques of materials | features and names | forward and
// lit-blend sets | the enumeration

#include "core/map.h"
#include "core/str.h"

namespace ZR {

struct ShaderTech;

constexpr Int RenderPasses = 11;  // 0 "Simple" .. 10 "Position"
constexpr Int ShaderFlagValues = 2;  // the renderer's shader-flag byte is 0 or 1

/******************************************************************************/
// Techniques of materials
// A material's technique number (0..11) classifies how it is drawn; values
// above 11 satisfy no predicate.

inline Bool TechniqueAlphaTest(Int t) { return t == 1 || t == 3 || t == 4 || (t >= 9 && t <= 11); }
inline Bool TechniqueBlend(Int t) { return t >= 5 && t <= 11; }
inline Bool TechniqueAlpha(Int t) { return TechniqueAlphaTest(t) || TechniqueBlend(t); }
inline Bool TechniqueBlendVariant(Int t) { return t >= 6 && t <= 11; }
inline Bool TechniqueGroupA(Int t) { return t == 3 || t == 7 || t == 10; }
inline Bool TechniqueGroupB(Int t) { return t == 4 || t == 8 || t == 11; }

/******************************************************************************/
// Features and names

// The features of one part for one pass.
struct ShaderFeatures {
  Int technique = 0;      // of the first material
  Bool ambient = false;   // the first material's ambient light exceeds 0.0002
  Byte materials = 1;     // 1..3 blended materials
  Byte textures = 0;      // 0 none, 1 colour image, 2 colour and normal images
  Byte bump = 0;          // 0 no normals .. 5 the finest parallax
  Byte group = 0;         // 0; 1, 2 or 3 for the grouped techniques
  Bool hq = false, detail = false, macro = false, reflect = false, normal = false, vertex_color = false,
       size = false, fur = false, skin = false, alpha_test = false, blend = false, tess = false, light_map = false;
};

// What a technique's shading reads of the features: only values that its
// name carries, so that every use of the name agrees. The shader tool turns
// them into the defines of the mesh sources.
struct ShaderShading {
  Byte skin = 0, materials = 1, textures = 0, bump = 0, alpha_test = 0, light_map = 0, detail = 0, macro = 0,
       reflect = 0, vertex_color = 0, group = 0, size = 0;
  Byte alpha_blend = 0;  // an alpha-tested blended material: its alpha blends, the test is at one half
  Byte fur = 0;          // 1 the surface under the fur ("Base"), 2 the fur's shells ("Soft")
  // The forward and lit-blend passes: the light (ShaderLight) and its shadow
  // maps (a directional light's cascades, 1 for the others' one map), and
  // whether the colour image's alpha blends.
  Byte light = 0, shadow_maps = 0, alpha = 0;
};
enum ShaderLight : Byte { SHADER_LIGHT_NONE, SHADER_LIGHT_DIR, SHADER_LIGHT_POINT, SHADER_LIGHT_SQR, SHADER_LIGHT_CONE };

struct ShaderTechName {
  CChar8* file = nullptr;  // the pass file
  Char8 name[48] = {};
  ShaderShading shading;
};

// The pass file of a pass index; null above 10.
CChar8* ShaderPassFile(Int pass);

// The technique of pass for features f, given the renderer's shader-flag
// byte; false when the pass does not draw such a part. Whether the renderer
// uses deferred passes at all is the caller's question.
Bool DefaultShaderName(Int pass, const ShaderFeatures& f, Byte shader_flag, ShaderTechName& out);

/******************************************************************************/
// Forward and lit-blend sets

struct ForwardShaderKey {
  Byte k[11];  // skin, materials, textures, bump (0..2), alpha_test, light_map, detail, reflect, vertex_color, group, tess
};
struct BlendLightShaderKey {
  Byte k[10];  // skin, vertex_color, textures, bump (1..2), alpha_test, alpha, light_map, reflect, group, shadows
};

// Techniques for each light kind. Without normals every field holds the
// same unlit technique; while the shader model is 4 the shadowed ones are null.
struct ForwardShaderSet {
  Bool unlit = false;
  ShaderTech* none = nullptr;
  ShaderTech* dir = nullptr;
  ShaderTech* dir_shadow[6] = {};  // 1..6 shadow maps
  ShaderTech *point = nullptr, *point_shadow = nullptr;  // light given by power
  ShaderTech *sqr = nullptr, *sqr_shadow = nullptr;      // light given by range
  ShaderTech *cone = nullptr, *cone_shadow = nullptr;
};
// Index 0 without shadow, n with n shadow maps.
struct BlendLightShaderSet {
  ShaderTech* tech[7] = {};
};

// The key of features f (computed as for pass 0 of a part with hq for level
// 0): false for blended materials, which have no forward set. Applies the
// forward rules: several materials never have detail or reflection, bump
// stops at 2.
Bool ForwardShaderKeyOf(const ShaderFeatures& f, ForwardShaderKey& key);

// The sets of every key requested so far; a missing key is built from the
// "Forward" or "Blend Light" file (fatal when a technique is missing) and
// kept until ShaderSetsDel.
extern Map<ForwardShaderKey, ForwardShaderSet> ForwardShaders;
extern Map<BlendLightShaderKey, BlendLightShaderSet> BlendLightShaders;
// Forgets every set: the shader files they point into are going.
void ShaderSetsDel();

// Technique names of one key. lights: dir, dir_shadow, dir_shadow_maps,
// point, point_shadow, sqr, sqr_shadow, cone, cone_shadow.
void ForwardTechName(const ForwardShaderKey& key, const Byte (&lights)[9], ShaderTechName& out);
void BlendLightTechName(const BlendLightShaderKey& key, Int shadow_maps, ShaderTechName& out);

/******************************************************************************/
// The enumeration
// Calls add once for every name of every pass file that the selection can
// build under any display settings and renderer state: the ten files of
// the passes ("Simple", "Early Z", "Deferred", "Fur", ...), then "Forward"
// and "Blend Light". Names come in no particular order.
using ShaderNameFunc = void (*)(CChar8* file, CChar8* name, const ShaderShading& shading, Ptr user);
void ShaderPassNames(ShaderNameFunc add, Ptr user);

// The files of the enumeration, in its order.
extern CChar8* const ShaderPassFiles[12];

} // namespace ZR
