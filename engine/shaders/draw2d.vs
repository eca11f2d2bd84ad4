// 2D vertexes (batcher types 1 to 6): positions in screen units, or in clip
// space with CLIP; DEPTH puts them at the depth "FontDepth" (0 near .. 1
// far), so that text can stand in the scene; FAR at the far plane, so that
// a pass tested "greater" draws only where geometry is. Outputs by location: 0
// texture, 1 vertex colour, 2 the mask's texture, 3 the font shade.
#include "common.glsl"

layout(location = POSITION) in vec2 vtx_pos;
#ifdef TEX
layout(location = TEXCOORD0) in vec2 vtx_uv;
layout(location = 0) out vec2 uv;
#endif
#ifdef VCOLOR
layout(location = COLOR1) in vec4 vtx_col;
layout(location = 1) out vec4 col;
#endif
#ifdef MASK
layout(location = TEXCOORD1) in vec2 vtx_uv1;
layout(location = 2) out vec2 uv1;
#endif
#ifdef FONT
layout(location = PSIZE) in float vtx_shade;
layout(location = 3) out float shade;
#endif

void main() {
#if defined(DEPTH)
  float depth = FontDepth;
#elif defined(FAR)
  float depth = 1.0;
#else
  float depth = 0.0;
#endif
#ifdef CLIP
  gl_Position = vec4(vtx_pos, depth, 1.0);
#else
  gl_Position = vec4(vtx_pos * Coords.xy + Coords.zw, depth, 1.0);
#endif
#ifdef TEX
  uv = vtx_uv;
#endif
#ifdef VCOLOR
  col = vtx_col;
#endif
#ifdef MASK
  uv1 = vtx_uv1;
#endif
#ifdef FONT
  shade = vtx_shade;
#endif
}
