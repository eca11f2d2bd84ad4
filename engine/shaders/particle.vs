// Particles: camera-facing sprites from the vertexes of batcher types 11
// and 12 (one quad of four per particle). A vertex holds the particle's
// world position, its velocity and rotation (four half floats), its quad
// corner (texture bytes 0 or 1), its size and colour, and in type 12 its
// sprite-sheet frame. The object matrix is the identity: "MatrixOC" element
// 0 takes the world into view space.
//
// The letters of the "ParticleTex" names are this system's own forms:
//   M  the default form: a square sprite turned by its rotation. Without M
//      the sprite stretches along its velocity as the view sees it (sparks,
//      rain): by the distance it travels in a thirtieth of a second.
//   A  a frame of a sprite sheet: "ParticleFrames" columns by rows, frame
//      index the whole part of the vertex's frame, counted along the rows;
//      AA blends that frame into the next by the fraction (see particle.ps).
//   P  the palette passes; S fades where the sprite meets the scene (both in
//      particle.ps).
#include "view.glsl"
#include "particle.glsl"

layout(location = POSITION) in vec3 vtx_pos;
layout(location = TANGENT) in vec4 vtx_vel_rot;  // velocity xyz, rotation
layout(location = TEXCOORD0) in vec4 vtx_corner;
layout(location = PSIZE) in float vtx_size;
layout(location = COLOR1) in vec4 vtx_col;
#if defined(A) || defined(AA)
layout(location = TEXCOORD1) in float vtx_frame;
#endif

layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 col;
#ifdef AA
layout(location = 2) out vec2 uv1;
layout(location = 3) out float frame_blend;
#endif
#ifdef S
layout(location = 4) out vec2 depth_size;  // the sprite's view depth and size
#endif

// The texture coordinates of corner c in frame f of the sheet.
vec2 SheetUV(vec2 c, float f) {
  vec2 frames = max(ParticleFrames, vec2(1.0));
  float n = frames.x * frames.y;
  f = mod(f, n);
  vec2 cell = vec2(mod(f, frames.x), floor(f / frames.x));
  return (cell + c) / frames;
}

void main() {
  vec3 view = MatrixOC[0] * vec4(vtx_pos, 1.0);
  vec2 c = vtx_corner.xy * 2.0 - 1.0;  // -1..1
#ifdef M
  float s = sin(vtx_vel_rot.w), k = cos(vtx_vel_rot.w);
  view.xy += vec2(c.x * k - c.y * s, c.x * s + c.y * k) * vtx_size;
#else
  vec3 motion = mat3(MatrixOC[0]) * vtx_vel_rot.xyz * (1.0 / 30.0);
  float travel = length(motion.xy);
  vec2 along = travel > 1e-6 ? motion.xy / travel : vec2(1.0, 0.0);
  vec2 side = vec2(-along.y, along.x);
  view.xy += along * (c.x * (vtx_size + travel * 0.5)) + side * (c.y * vtx_size);
#endif
  gl_Position = MatrixProj * vec4(view, 1.0);
  vec2 corner = vec2(vtx_corner.x, 1.0 - vtx_corner.y);  // the image's top at the sprite's top
#if defined(A) || defined(AA)
  float f = floor(vtx_frame);
  uv = SheetUV(corner, f);
#ifdef AA
  uv1 = SheetUV(corner, f + 1.0);
  frame_blend = vtx_frame - f;
#endif
#else
  uv = corner;
#endif
  col = vtx_col;
#ifdef S
  depth_size = vec2(view.z, vtx_size);
#endif
}
