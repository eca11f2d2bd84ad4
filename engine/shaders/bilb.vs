// Billboards (batcher type 11): each vertex's corner, from its corner code
// (read as the texture coordinate: u 0 left, 1 right; v 0 top, 1 bottom),
// plus the offset of its half floats, times the size, added in view space
// so that the quad faces the camera.
#include "common.glsl"

layout(location = POSITION) in vec3 vtx_pos;
layout(location = TANGENT) in vec4 vtx_offset;
layout(location = TEXCOORD0) in vec4 vtx_uv;
layout(location = PSIZE) in float vtx_size;
layout(location = COLOR1) in vec4 vtx_col;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 col;

void main() {
  vec3 view = MatrixOC[0] * vec4(vtx_pos, 1.0);
  vec2 corner = vtx_uv.xy * vec2(2.0, -2.0) + vec2(-1.0, 1.0);
  view.xy += (corner + vtx_offset.xy) * vtx_size;
  gl_Position = MatrixProj * vec4(view, 1.0);
  uv = vtx_uv.xy;
  col = vtx_col;
}
