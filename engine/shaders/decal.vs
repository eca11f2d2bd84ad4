// Decals: the renderer's box (-1..1) through the object matrix, or with
// FULL the quad over the viewport (the camera inside the box). Both hand
// the pixel stage the matrix from view space into the box's space.
#include "view.glsl"

#ifdef FULL
layout(location = POSITION) in vec2 vtx_pos;
#else
layout(location = POSITION) in vec3 vtx_pos;
#endif
layout(location = 0) flat out mat4 to_box;

void main() {
#ifdef FULL
  gl_Position = vec4(vtx_pos, 0.0, 1.0);
#else
  gl_Position = MatrixProj * vec4(MatrixOC[0] * vec4(vtx_pos, 1.0), 1.0);
#endif
  mat4x3 m = MatrixOC[0];
  to_box = inverse(mat4(vec4(m[0], 0.0), vec4(m[1], 0.0), vec4(m[2], 0.0), vec4(m[3], 1.0)));
}
