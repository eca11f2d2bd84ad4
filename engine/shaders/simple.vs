// Batcher types 14 and 15: textured, coloured 3D vertexes; the normal and
// tangent are there for the renderer's lit techniques.
#include "common.glsl"

layout(location = POSITION) in vec3 vtx_pos;
layout(location = TEXCOORD0) in vec2 vtx_uv;
layout(location = COLOR1) in vec4 vtx_col;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 col;

void main() {
  vec3 view = MatrixOC[0] * vec4(vtx_pos, 1.0);
  gl_Position = MatrixProj * vec4(view, 1.0);
  uv = vtx_uv;
  col = vtx_col;
}
