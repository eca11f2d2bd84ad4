// The main shader's constant buffers, declared once for every source that
// includes them, so that each is laid out alike wherever it is used. GL
// keeps every std140 block a source declares, used or not, so sources that
// need only some of them include those files alone.
#ifndef COMMON_GLSL
#define COMMON_GLSL

BUFFER(0) uniform Frame {
  vec4 Coords;    // screen units to clip space: xy scale, zw offset
  vec2 PixSize;   // 1 / the drawn image's size in texels
  float Step;     // the alpha of fades and copies
};

BUFFER(1) uniform Colors {
  vec4 Color[4];  // 0 the batch colour, 1 its addend
};

#include "view.glsl"

BUFFER(4) uniform FontParams {
  float FontShadow, FontContrast, FontShade, FontDepth;
};

BUFFER(5) uniform VertexFog {
  vec2 VertexFogMulAdd;  // fog = distance * x + y
  vec3 VertexFogColor;
};

#include "material.glsl"

#endif
