// The view: projection and object matrices (part of common.glsl).
#ifndef VIEW_GLSL
#define VIEW_GLSL

BUFFER(2) uniform Camera {
  layout(row_major) mat4 MatrixProj;  // view space to clip space
};

BUFFER(3) uniform Objects {
  layout(row_major) mat4x3 MatrixOC[256];  // object to view space; 0 for immediate draws
};

#endif
