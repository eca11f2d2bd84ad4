// Water surfaces: meshes and the plane's quad, in world space through the
// object matrix (the identity: the camera's inverse); with GRID the screen
// grid of the plane with bump waves: each vertex's x runs across the view,
// its y down the band of the screen the plane covers ("WaterYMulAdd"); its
// ray from the eye meets the plane (the horizon where it does not),
// and the bump map ("Nrm1", the height in "WaterBumpDot"'s channel) lifts
// it along the plane's normal by "WaterWave".
#include "view.glsl"
#include "screen.glsl"
#include "water.glsl"

#ifdef GRID
IMAGE(4) uniform sampler2D Nrm1;
#endif

layout(location = POSITION) in vec3 vtx_pos;
layout(location = 0) out vec3 view_pos;

void main() {
#ifdef GRID
  vec2 clip = vec2(vtx_pos.x * 2.0 - 1.0, 1.0 - 2.0 * (vtx_pos.y * WaterYMulAdd.x + WaterYMulAdd.y));
  vec3 ray = vec3((clip.x - MatrixProj[2][0]) / MatrixProj[0][0], (clip.y - MatrixProj[2][1]) / MatrixProj[1][1], 1.0);
  float far_z = LinearZ(0.9999), along = dot(ray, WaterPlnNrm);
  float t = along != 0.0 ? dot(WaterPlnPos, WaterPlnNrm) / along : -1.0;
  vec3 view = ray * t;
  // A ray that misses the plane (the grid's ring above the horizon) or
  // meets it beyond the far plane: the plane's point under its far end,
  // so that those triangles fold onto the horizon.
  if (t <= 0.0 || t > far_z) view = ray * far_z - WaterPlnNrm * dot(ray * far_z - WaterPlnPos, WaterPlnNrm);
  vec3 world = MatrixCam * vec4(view, 1.0);
  float height = dot(SampleLod(Nrm1, 0, world.xz / WaterScaleBump + WaterOfs, 0.0), WaterBumpDot) - 0.5;
  view += WaterPlnNrm * (height * WaterWave * WaterMaps.z);
#else
  vec3 view = MatrixOC[0] * vec4(vtx_pos, 1.0);
#endif
  view_pos = view;
  gl_Position = MatrixProj * vec4(view, 1.0);
}
