// Mesh overlays: decal geometry laid over a world area's surfaces, in the
// blend pass. The overlay's placement matrix ("OverlayParams") spans its
// image: the x and y axes from -1 to 1 across it, the z axis its depth. The
// vertexes need only positions, in the space of that matrix.
#include "view.glsl"
#include "overlay.glsl"

layout(location = POSITION) in vec3 vtx_pos;
layout(location = 0) out vec2 uv;
layout(location = 1) out float depth;  // -1..1 along the overlay's z axis

void main() {
  vec4 a = OverlayParams[1], b = OverlayParams[2], c = OverlayParams[3];
  vec3 x = a.xyz, y = vec3(a.w, b.xy), z = vec3(b.zw, c.x), pos = c.yzw;
  vec3 d = vtx_pos - pos;
  vec3 local = vec3(dot(d, x) / max(dot(x, x), 1e-12), dot(d, y) / max(dot(y, y), 1e-12),
                    dot(d, z) / max(dot(z, z), 1e-12));
  uv = vec2(local.x * 0.5 + 0.5, 0.5 - local.y * 0.5);
  depth = local.z;
  gl_Position = MatrixProj * vec4(MatrixOC[0] * vec4(vtx_pos, 1.0), 1.0);
}
