// Shadow volumes for the stencil: the part's vertexes facing away from the
// light pushed away from it by "ShdStencilRange", so that the part and its
// shadow form a closed volume whose faces count in the stencil. DIR: the
// light travels along "ShdStencilVec" (view space); otherwise it stands at
// "ShdStencilVec". SKIN: the bone matrices of "MatrixOC" while
// "VtxSkinning" is on.
//
//   slot  buffer         bytes  parameters (offset)
//   15    ShadowStencil     20  ShdStencilVec vec4 (0), ShdStencilRange (16)
#include "common.glsl"

BUFFER(15) uniform ShadowStencil {
  vec4 ShdStencilVec;
  float ShdStencilRange;
};

layout(location = POSITION) in vec3 vtx_pos;
layout(location = NORMAL) in vec3 vtx_nrm;
#ifdef SKIN
layout(location = BLENDINDICES) in uvec4 vtx_bone;
layout(location = BLENDWEIGHT) in vec4 vtx_weight;
#endif

void main() {
#ifdef SKIN
  mat4x3 m = MatrixOC[0];
  if (VtxSkinning > 0.0)
    m = MatrixOC[vtx_bone.x] * vtx_weight.x + MatrixOC[vtx_bone.y] * vtx_weight.y +
        MatrixOC[vtx_bone.z] * vtx_weight.z + MatrixOC[vtx_bone.w] * vtx_weight.w;
#else
  mat4x3 m = MatrixOC[gl_InstanceID];
#endif
  vec3 view = m * vec4(vtx_pos, 1.0), n = mat3(m) * vtx_nrm;
#ifdef DIR
  vec3 away = normalize(ShdStencilVec.xyz);
#else
  vec3 away = normalize(view - ShdStencilVec.xyz);
#endif
  if (dot(n, away) > 0.0) view += away * ShdStencilRange;
  gl_Position = MatrixProj * vec4(view, 1.0);
}
