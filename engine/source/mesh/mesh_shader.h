#pragma once
// The choice of techniques for mesh parts: the features of a part (from its
// up to three blended materials, the vertex components of its buffers, its
// level of detail and the display's settings) turned into the technique
// names of graphics/shader_pass.h, looked up in the pass files of the
// "Shader" cache. Parts choose once, when they load or change, never per
// frame. The application may replace each of the three choices with a hook
// of the display (`Display::shaderCallbacks`).
//
// A missing technique stops the program (`ShaderFile::getTech`): the pass
// files the build writes hold every name the choice can make.

#include "graphics/shader_pass.h"

namespace ZR {

class Material;

// The materials of a part: its own, then the three further ones of a
// multi-material part; any may be null. The first three take part.
struct ShaderMaterials {
  const Material* material[4] = {};
};

// flags: the vertex components (MeshComponent) of the part's buffers; lod:
// the level, 0 the most detailed; allow: tessellation allowed. Null for
// flags 0, or when the pass does not draw such a part.
ShaderTech* GetDefaultShader(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
ShaderTech* GetDefaultShader(Int pass, const Material* material, UInt flags, Int lod, Bool allow);
ShaderTech* DefaultShader(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);  // without the hook

// The sets of forward lighting and of lit blending, shared by every part
// of equal features; null where the renderer uses no such drawing, for
// blended materials (forward) and for parts without normals (lit blending).
ForwardShaderSet* GetForwardShaders(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
ForwardShaderSet* GetForwardShaders(const Material* material, UInt flags, Int lod, Bool allow);
BlendLightShaderSet* GetBlendLightShaders(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
BlendLightShaderSet* GetBlendLightShaders(const Material* material, UInt flags, Int lod, Bool allow);

// What the choices compute, without the files: the features of a pass (the
// forward ones with pass 0), the technique name, and the keys.
ShaderFeatures DefaultShaderFeatures(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
Bool DefaultShaderName(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow, ShaderTechName& out);
Bool ForwardShaderKeyOf(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow, ForwardShaderKey& key);
Bool BlendLightShaderKeyOf(const ShaderMaterials* materials, UInt flags, BlendLightShaderKey& key);

} // namespace ZR
