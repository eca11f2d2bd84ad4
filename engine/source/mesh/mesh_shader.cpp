// Sections: features | the choices

#include "mesh/mesh_shader.h"

#include "graphics/display.h"
#include "graphics/mesh_component.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "mesh/material.h"

namespace ZR {

/******************************************************************************/
// Features

namespace {

constexpr Flt Small = 0.0002f;  // a parameter at or below it counts as absent

// The five values each blended material contributes.
struct Values {
  Byte textures = 0, bump = 0, detail = 0, macro = 0, reflect = 0;

  // Takes the larger value field by field, so that one shader covers the needs of every blended
  // material: textures 1 and 2 give 2, even if bump is highest in the other material.
  void max(const Values& v) {
    textures = Max(textures, v.textures);
    bump = Max(bump, v.bump);
    detail = Max(detail, v.detail);
    macro = Max(macro, v.macro);
    reflect = Max(reflect, v.reflect);
  }
};

// Gives 0 without texture coordinates or a colour map, 1 with a colour map, 2 with a normal map as
// well. A normal map alone counts as 0.
Byte Textures(const Material& m, UInt flags) {
  if (!(flags & COMP_TEXCOORD0) || !m.col_map) return 0;
  return m.nrm_map ? 2 : 1;
}

Values MaterialValues(const Material& m, UInt flags, Bool hq, Int lod) {
  Values v;
  v.textures = Textures(m, flags);
  if (flags & COMP_NORMAL) {
    Int mode = Display.bumpMode;
    // Bump stays 0 without normals and is 1 when tangents, coordinates, maps or the display mode
    // rule out normal mapping. Above mode 1, with hq and m.bump over Small, it is 5 in mode 3
    // unless the shader model is 4; otherwise m.bump 0.05 gives 4 and 0.02 gives 3. What remains
    // gets 2 or 1 by m.normal.
    if (!((flags & COMP_TANGENT) && (flags & COMP_TEXCOORD0) && mode > 0 && m.col_map && m.nrm_map)) v.bump = 1;
    else if (mode > 1 && m.bump > Small && hq) v.bump = (mode == 3 && Display.shaderModel != 4) ? 5 : m.bump > 0.03f ? 4 : 3;
    else v.bump = m.normal > Small ? 2 : 1;
  }
  v.detail = m.det_map && m.det_power > Small && !(m.det_scale == 0) && (flags & COMP_TEXCOORD0) && hq;
  // Macro needs a level above 0, while detail needs hq, which callers grant only at level 0, so
  // one part never has both.
  v.macro = m.mac_map && (flags & COMP_TEXCOORD0) && lod > 0;
  v.reflect = m.rfl_map && m.reflect > Small && (flags & COMP_NORMAL);
  return v;
}

// Falls back to MaterialDefault when the list or its first slot is null, so callers can use the
// reference without a check.
const Material& First(const ShaderMaterials* materials) {
  return (materials && materials->material[0]) ? *materials->material[0] : MaterialDefault;
}

Bool Has(UInt flags, UInt bits) { return (flags & bits) == bits; }

// The group, skinning and light map of a single material, shared by every choice.
void SingleMaterialFeatures(ShaderFeatures& f, const Material& m0, UInt flags) {
  // Reads f.materials, f.textures and f.size, so callers must set any of these that matter before
  // the call.
  Bool single = f.materials == 1, textured = f.textures >= 1;
  f.group = 0;
  // Group 1 is tested first and wins when a material qualifies for both. Any group other than 0
  // switches off skinning and the light map below.
  if (m0.hasGroupA() && (flags & COMP_NORMAL) && single && textured) f.group = 1;
  else if (m0.hasGroupB() && Has(flags, COMP_NORMAL | COMP_HELPER_POSITION) && single && textured && Display.groupB)
    f.group = f.size ? 3 : 2;
  f.skin = Has(flags, COMP_BONE_INDICES | COMP_BONE_WEIGHTS) && single && !f.group;
  f.light_map = (flags & COMP_TEXCOORD1) && single && textured && m0.lum_map && !f.group;
}

// hq: the part's level is 0 and the pass is not the second deferred one.
ShaderFeatures Features(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow, Bool hq) {
  ShaderFeatures f;
  const Material& m0 = First(materials);
  f.hq = hq;
  Values v;
  // Without a list the five values stay 0, yet m0, then the default material, still supplies
  // technique, ambient and blend further down.
  if (materials) {
    v = MaterialValues(m0, flags, hq, lod);
    const Material *m1 = materials->material[1], *m2 = materials->material[2];
    // A further material counts only if it has a colour map and the vertexes carry material
    // weights. The third is looked at only once the second has counted, so a gap in the list ends
    // the blend.
    if (m1 && m1->col_map && (flags & COMP_MATERIAL_WEIGHTS)) {
      f.materials = 2;
      v.max(MaterialValues(*m1, flags, hq, lod));
      if (m2 && m2->col_map) {
        f.materials = 3;
        v.max(MaterialValues(*m2, flags, hq, lod));
      }
    }
    // The display's limits.
    Bool several = f.materials > 1;
    // Mode 0 turns the feature off, and mode 1 keeps it for a single material only.
    if (Display.detailMode == 0 || (Display.detailMode == 1 && several)) v.detail = 0;
    if (Display.reflectionMode == 0 || (Display.reflectionMode == 1 && several)) v.reflect = 0;
    if (!Display.macro) v.macro = 0;
    // Applied after the maxima are taken, so a bump of 4 from any one of the blended materials is
    // lowered to 3.
    if (several) {
      v.reflect = 0;
      if (v.bump == 4) v.bump = 3;
    }
  }
  f.textures = v.textures, f.bump = v.bump, f.detail = v.detail, f.macro = v.macro, f.reflect = v.reflect;
  Bool single = f.materials == 1;
  f.technique = m0.technique;
  // The brightest channel decides, so ambient light in one colour alone is enough.
  f.ambient = Max(m0.ambient.x, Max(m0.ambient.y, m0.ambient.z)) > Small;
  f.normal = flags & COMP_NORMAL;
  f.vertex_color = flags & COMP_COLOR;
  f.size = (flags & COMP_SIZE) && single;
  f.fur = Has(flags, COMP_NORMAL | COMP_TEXCOORD0) && single && m0.technique == 2;
  f.alpha_test = single && f.textures >= 1 && m0.hasAlphaTest();
  f.blend = m0.hasBlend();
  // Has to follow the textures and size assignments it reads, and precede tess, which depends on
  // the group it picks.
  SingleMaterialFeatures(f, m0, flags);
  f.tess = hq && allow && Display.shaderModel >= 8 && !f.group;
  return f;
}

ShaderMaterials One(const Material* material) {
  ShaderMaterials s;
  s.material[0] = material;
  return s;
}

} // namespace

// Pass 3 loses the hq features even at level 0, so there bump stays at 2 or below and detail and
// tess are off.
ShaderFeatures DefaultShaderFeatures(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow) {
  return Features(materials, flags, lod, allow, lod == 0 && pass != 3);
}

Bool DefaultShaderName(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow, ShaderTechName& out) {
  if (!flags) return false;
  // Passes 2 and 3 have a shader only while the renderer is deferred.
  if ((pass == 2 || pass == 3) && !RendererSeam.deferred()) return false;
  return DefaultShaderName(pass, DefaultShaderFeatures(pass, materials, flags, lod, allow), RendererSeam.shader_flag, out);
}

Bool ForwardShaderKeyOf(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow, ForwardShaderKey& key) {
  if (!flags || !RendererSeam.forward()) return false;
  // Unlike the pass-based choice, hq depends on the level alone here. Macro is then cleared, so
  // levels above 0 do not differ by it in the key.
  ShaderFeatures f = Features(materials, flags, lod, allow, lod == 0);
  f.macro = false;
  return ForwardShaderKeyOf(f, key);
}

// Built from the first material alone, and false without vertex normals.
Bool BlendLightShaderKeyOf(const ShaderMaterials* materials, UInt flags, BlendLightShaderKey& key) {
  if (!flags || !(flags & COMP_NORMAL)) return false;
  const Material& m0 = First(materials);
  ShaderFeatures f;
  f.textures = Textures(m0, flags);
  Byte bump = Has(flags, COMP_TANGENT | COMP_TEXCOORD0) && Display.bumpMode > 0 && m0.col_map && m0.nrm_map &&
                      m0.normal > Small ? 2 : 1;
  // Renderer type 2 caps bump at 1, so normal-mapped and plain materials share a key there.
  bump = Min(bump, Byte(RendererSeam.type == 2 ? 1 : 2));
  f.size = flags & COMP_SIZE;
  SingleMaterialFeatures(f, m0, flags);
  Byte at = f.textures >= 1 && m0.hasAlphaTest(), alpha = f.textures >= 1 && m0.hasAlpha();
  // Tests f.group, so it must come after SingleMaterialFeatures. Any reflection mode but 0 will
  // do, as no materials are blended here.
  Byte reflect = m0.rfl_map && m0.reflect > Small && !f.group && Display.reflectionMode != 0;
  Byte shadows = RendererSeam.type == 2 ? RendererSeam.shader_flag : 1;
  key = BlendLightShaderKey{{f.skin, Byte((flags & COMP_COLOR) != 0), f.textures, bump, at, alpha, f.light_map,
                             reflect, f.group, shadows}};
  return true;
}

/******************************************************************************/
// The choices

ShaderTech* DefaultShader(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow) {
  // Null when no name fits the pass or flags; otherwise the file is fetched first and the
  // technique looked up in it by name.
  ShaderTechName n;
  if (!DefaultShaderName(pass, materials, flags, lod, allow, n)) return nullptr;
  ShaderFile* file = Shaders.require(Str(n.file)());
  return file->getTech(n.name);
}

ShaderTech* GetDefaultShader(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow) {
  if (!flags) return nullptr;
  // An installed hook replaces the built-in choice entirely, and its result, null included, is
  // returned as it is. It is not called for zero flags.
  if (DefaultShaderHook hook = Display.shaderCallback0()) return hook(pass, materials, flags, lod, allow);
  return DefaultShader(pass, materials, flags, lod, allow);
}

ShaderTech* GetDefaultShader(Int pass, const Material* material, UInt flags, Int lod, Bool allow) {
  // The list lives on the stack for this call only, so a hook must not keep the pointer it
  // receives.
  ShaderMaterials s = One(material);
  return GetDefaultShader(pass, &s, flags, lod, allow);
}

ForwardShaderSet* GetForwardShaders(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow) {
  if (!flags) return nullptr;
  // The hook is asked before the check for a forward renderer, which only the built-in choice
  // makes.
  if (ForwardShaderHook hook = Display.shaderCallback1()) return hook(materials, flags, lod, allow);
  ForwardShaderKey key;
  return ForwardShaderKeyOf(materials, flags, lod, allow, key) ? &ForwardShaders(key) : nullptr;
}

ForwardShaderSet* GetForwardShaders(const Material* material, UInt flags, Int lod, Bool allow) {
  ShaderMaterials s = One(material);
  return GetForwardShaders(&s, flags, lod, allow);
}

BlendLightShaderSet* GetBlendLightShaders(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow) {
  if (!flags) return nullptr;
  if (BlendLightShaderHook hook = Display.shaderCallback2()) return hook(materials, flags, lod, allow);
  BlendLightShaderKey key;
  // The level and allow reach only the hook; the built-in key is the same for every level.
  return BlendLightShaderKeyOf(materials, flags, key) ? &BlendLightShaders(key) : nullptr;
}

BlendLightShaderSet* GetBlendLightShaders(const Material* material, UInt flags, Int lod, Bool allow) {
  ShaderMaterials s = One(material);
  return GetBlendLightShaders(&s, flags, lod, allow);
}

} // namespace ZR
