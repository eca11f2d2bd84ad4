// 3D vertexes (batcher types 7 to 10, and 13 with NRM): object space
// through the immediate object matrix and the projection; FOG passes the
// vertex fog amount, NRM the view-space normal and position.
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
#ifdef NRM
layout(location = NORMAL) in vec3 vtx_nrm;
layout(location = 5) out vec3 nrm;
layout(location = 6) out vec3 view_pos;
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
#ifdef NRM
  nrm = mat3(MatrixOC[0]) * vtx_nrm;
  view_pos = view;
#endif
#ifdef FOG
  fog = clamp(length(view) * VertexFogMulAdd.x + VertexFogMulAdd.y, 0.0, 1.0);
#endif
}
