// Mesh parts, in every technique of the pass files until the renderer gives
// each pass its own shading: object space through "MatrixOC" and
// "MatrixProj". SKIN blends the part over the bone matrices (index 0 the
// root, i + 1 bone i); TEX passes texture set 0, VCOLOR the vertex colour.
#include "view.glsl"
#include "material.glsl"

layout(location = POSITION) in vec3 vtx_pos;
#ifdef SKIN
layout(location = BLENDINDICES) in uvec4 vtx_bone;
layout(location = BLENDWEIGHT) in vec4 vtx_weight;
#endif
#ifdef TEX
layout(location = TEXCOORD0) in vec2 vtx_uv;
layout(location = 0) out vec2 uv;
#endif
#ifdef VCOLOR
layout(location = COLOR1) in vec4 vtx_col;
layout(location = 1) out vec4 col;
#endif

void main() {
  vec4 pos = vec4(vtx_pos, 1.0);
#ifdef SKIN
  vec3 view = (MatrixOC[vtx_bone.x] * pos) * vtx_weight.x + (MatrixOC[vtx_bone.y] * pos) * vtx_weight.y +
              (MatrixOC[vtx_bone.z] * pos) * vtx_weight.z + (MatrixOC[vtx_bone.w] * pos) * vtx_weight.w;
#else
  vec3 view = MatrixOC[0] * pos;
#endif
  gl_Position = MatrixProj * vec4(view, 1.0);
#ifdef TEX
  uv = vtx_uv;
#endif
#ifdef VCOLOR
  col = vtx_col;
#endif
}
