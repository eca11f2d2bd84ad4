// 3D vertexes (batcher types 7 to 10): object space through the immediate
// object matrix and the projection; FOG passes the vertex fog amount.
#include "common.glsl"

layout(location = POSITION) in vec3 vtx_pos;
#ifdef TEX
layout(location = TEXCOORD0) in vec2 vtx_uv;
layout(location = 0) out vec2 uv;
#endif
#ifdef VCOLOR
layout(location = COLOR1) in vec4 vtx_col;
layout(location = 1) out vec4 col;
#endif
#ifdef FOG
layout(location = 4) out float fog;
#endif

void main() {
  vec3 view = MatrixOC[0] * vec4(vtx_pos, 1.0);
  gl_Position = MatrixProj * vec4(view, 1.0);
#ifdef TEX
  uv = vtx_uv;
#endif
#ifdef VCOLOR
  col = vtx_col;
#endif
#ifdef FOG
  fog = clamp(length(view) * VertexFogMulAdd.x + VertexFogMulAdd.y, 0.0, 1.0);
#endif
}
