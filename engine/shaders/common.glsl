// The main shader's constant buffers, declared once for every source that
// includes them, so that each is laid out alike wherever it is used.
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

BUFFER(2) uniform Camera {
  layout(row_major) mat4 MatrixProj;  // view space to clip space
};

BUFFER(3) uniform Objects {
  layout(row_major) mat4x3 MatrixOC[256];  // object to view space; 0 for immediate draws
};

BUFFER(4) uniform FontParams {
  float FontShadow, FontContrast, FontShade, FontDepth;
};

BUFFER(5) uniform VertexFog {
  vec2 VertexFogMulAdd;  // fog = distance * x + y
  vec3 VertexFogColor;
};

#endif
