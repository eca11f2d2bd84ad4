// The sky's sphere (positions only, radius 1 around the camera) through the
// object matrix: the world direction of each point and its view position.
// Points beyond the far plane are held on it, so that a sphere of the view
// range's radius is never clipped.
#include "common.glsl"

layout(location = POSITION) in vec3 vtx_pos;
layout(location = 0) out vec3 dir;
layout(location = 1) out vec3 view_pos;

void main() {
  vec3 view = MatrixOC[0] * vec4(vtx_pos, 1.0);
  gl_Position = MatrixProj * vec4(view, 1.0);
  gl_Position.z = min(gl_Position.z, gl_Position.w);
  dir = vtx_pos;
  view_pos = view;
}
